/*
 * Drives the order import dialog end to end on a fresh store in a temporary folder, with message
 * boxes and file choosers replaced by recorders so each test scripts the answers and reads back
 * what was shown. init builds the store and its order table, installs the message recorder and the
 * chooser, then creates and shows the form. cleanup deletes the form, the store and the folder in
 * that order and removes the recorder. Tests click the form's buttons by object name, then wait
 * with QTRY_* or a QSignalSpy for the background run to reach its end caption 进入系统. Generated
 * exports of thousands of orders keep a run going long enough to be closed or questioned mid-way.
 */
#include "base/EventManager.h"
#include "base/MessageBox.h"
#include "base/TextCodec.h"
#include "common/TestFiles.h"
#include "import/CSVReader.h"
#include "store/Config.h"
#include "store/DataModule1.h"
#include "store/OrderTable.h"
#include "store/ShopRegistry.h"
#include "ui/import/ImportCVSForm.h"

#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {
// Folder of the shipped sample exports, fixed at build time through QM_TEST_DATA_DIR;
// export_2017.csv and export_2019.csv are read from here.
const QString kData = QStringLiteral(QM_TEST_DATA_DIR);

/// A long export: 25 quoted columns, numbered orders.
QString writeLongExport(const QString& path, int orders)
{
    // The header names every column TCSVReader::ColumnNames() returns, each one quoted, so the
    // generated file never fails the column check.
    const QString header = QLatin1Char('"') + TCSVReader::ColumnNames().join(QLatin1String("\",\"")) + "\"\r\n";
    QString text = header;
    // Only the first cell changes from row to row: orders = 5000 gives order numbers 0 … 4999, all
    // distinct, so each row is a new order rather than an update.
    for (int i = 0; i < orders; ++i)
        text += QStringLiteral("\"%1\",\"买家\",\"a@b.c\",\"10.00\",\"0.00\",\"0\",\"10.00\",\"0\",\"10.00\",\"0\","
                               "\"交易成功\",\"\",\"王伟\",\"北京市\",\"快递\",\"\",\"'138\",\"2011-05-10 08:03:07\","
                               "\"\",\"T恤\",\"1\",\"\",\"\",\"\",\"1\"\r\n")
                    .arg(i);
    // A failed open is not reported: the path is returned either way and nothing is written.
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(ToGbk(text));
    return path;
}
} // namespace

// Each slot below runs between init and cleanup, so every test starts with an empty store and a
// newly shown form.
class tst_ImportCVSForm : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void controlsAndTexts();
    void choosingFiles();
    void importWithoutFileOpensTheChooser();
    void fromChoosingAFileToEnterSystem();
    void runErrorIsShownAndOffersEnterSystem();
    void closingDuringRunAsksFirst_data();
    void closingDuringRunAsksFirst();
    void stopAnsweredAfterTheRunEnded_data();
    void stopAnsweredAfterTheRunEnded();
    void helpButtonAsksForExportHelp();
    void missingColumnsAskedAndFailuresShown();
    void anotherShopsFileAskedFirst();
    void severalFilesOneAfterAnother();
    void backupThatCannotBeMadeIsSaid();

private:
    // Looks a widget up among all of the form's descendants by object name and returns nullptr
    // when none matches; callers dereference the result directly, so the object names are part of
    // what these tests hold fixed.
    template <typename T> T* child(const char* name) { return FForm->findChild<T*>(QLatin1String(name)); }
    // Sends a real left click to the centre of the named button, the way a user would press it.
    void click(const char* button) { QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton); }

    // Owns the folder that holds the store file; deleting it removes the file.
    QTemporaryDir* FDir = nullptr;
    TDataModule1* FStore = nullptr;
    TImportCVSForm* FForm = nullptr;
    // Every box the form raised during the test, in the order it was raised.
    QList<TMessageBox::TRecord> FMessages;
    QMessageBox::StandardButton FAnswer = QMessageBox::Ok; ///< what the recorded boxes answer
    QStringList FChosen; ///< paths the file chooser returns, in turn
    // Counts each call to the chooser, including calls made after FChosen has run out.
    int FChooserCalls = 0;
};

void tst_ImportCVSForm::init()
{
    // A new folder per test, so Orders_1.dat always starts out empty.
    FDir = new QTemporaryDir;
    // The identity is set before the store and the form exist; anotherShopsFileAskedFirst reads it
    // back through ShopIdentity().
    SetShopIdentity(QStringLiteral("TEST"));
    FStore = new TDataModule1;
    // Open, create and prepare must all happen before the form is built on FStore, or the form
    // would find no order table.
    QVERIFY(FStore->Open(FDir->filePath("Orders_1.dat")));
    QVERIFY(FStore->CreateOrderTable(GetOrderTableName()));
    FStore->PrepareOrderTable(GetOrderTableName());
    FMessages.clear();
    FAnswer = QMessageBox::Ok;
    // FAnswer is read each time a box is shown, not when the recorder is installed, so a test can
    // change the answer between two clicks.
    TMessageBox::SetRecorder([this](const TMessageBox::TRecord& record) {
        FMessages << record;
        return FAnswer;
    });
    FChosen.clear();
    FChooserCalls = 0;
    FForm = new TImportCVSForm(FStore);
    // The chooser hands out FChosen's paths front to back and then an empty string, which the form
    // treats as a cancelled choice (see choosingFiles).
    FForm->SetFileChooser([this] {
        ++FChooserCalls;
        return FChosen.isEmpty() ? QString() : FChosen.takeFirst();
    });
    // Shown, so that isVisible checks and close() act on a real window.
    FForm->show();
}

void tst_ImportCVSForm::cleanup()
{
    // The form goes first, because it was built on FStore; the folder goes last, because the
    // store's file lies in it.
    delete FForm;
    delete FStore;
    delete FDir;
    // Removes the recorder so it cannot call into this fixture after the fixture is gone.
    TMessageBox::SetRecorder({});
}

void tst_ImportCVSForm::controlsAndTexts()
{
    QCOMPARE(FForm->windowTitle(), QStringLiteral("导入订单数据"));
    // The dialog has a fixed size of 647 × 360.
    QCOMPARE(FForm->size(), QSize(647, 360));
    QVERIFY(child<QLabel>("Image1"));
    QCOMPARE(child<QLabel>("Label1")->text(), QStringLiteral("导入淘宝销售订单数据(*.csv *.xlsx)"));
    QCOMPARE(child<QLabel>("Label2")->text(), QStringLiteral("选择淘宝订单文件或宝贝报表(*.csv *.xlsx)"));
    QCOMPARE(child<QPushButton>("btnHelp")->text(), QStringLiteral("查看如何获得淘宝订单文件"));
    QCOMPARE(child<QPushButton>("btnSelectFile")->text(), QStringLiteral("选择订单文件"));
    QVERIFY(!child<QLineEdit>("edtFile")->isReadOnly()); // a path can be pasted
    QCOMPARE(child<QLabel>("lbInformation")->text(), QString());
    QCOMPARE(child<QPushButton>("btnImport")->text(), QStringLiteral("开始导入"));
    // Being the default button, 开始导入 is what Enter presses.
    QVERIFY(child<QPushButton>("btnImport")->isDefault());
    QVERIFY(child<QPushButton>("btnImport")->isEnabled());
}

void tst_ImportCVSForm::choosingFiles()
{
    // bad.csv holds only two header columns, so the chooser's check refuses it for the columns it
    // lacks, 订单创建时间 among them.
    const QString bad = FDir->filePath("bad.csv");
    QFile file(bad);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(ToGbk(QStringLiteral("订单编号,买家会员名\r\n")));
    file.close();
    const QString good = kData + "/export_2017.csv";

    // Three turns of the chooser: the good file is taken, the bad one is refused, and the empty
    // path stands for a cancelled dialog.
    FChosen = {good, bad, QString()};
    click("btnSelectFile");
    QCOMPARE(child<QLineEdit>("edtFile")->text(), good);
    QVERIFY(FMessages.isEmpty());
    click("btnSelectFile"); // refused: the previous choice stays
    QCOMPARE(child<QLineEdit>("edtFile")->text(), good);
    QCOMPARE(FMessages.size(), 1);
    // The refusal says why, in the box and in the window.
    QCOMPARE(FMessages[0].Text.section('\n', 0, 0), QStringLiteral("您选择的文件格式不正确,请参看帮助如何导出数据!"));
    QVERIFY2(FMessages[0].Text.contains(QStringLiteral("缺少这些列"))
            && FMessages[0].Text.contains(QStringLiteral("订单创建时间")),
        qPrintable(FMessages[0].Text));
    // The information label shows the same reason without the first line, from the second line to
    // the end.
    QCOMPARE(child<QLabel>("lbInformation")->text(), FMessages[0].Text.section('\n', 1));
    QCOMPARE(FMessages[0].Caption, QStringLiteral("提示信息"));
    QCOMPARE(FMessages[0].Icon, TMessageBox::miError);
    click("btnSelectFile"); // cancelled: nothing changes
    QCOMPARE(child<QLineEdit>("edtFile")->text(), good);
    QCOMPARE(FMessages.size(), 1);
}

void tst_ImportCVSForm::importWithoutFileOpensTheChooser()
{
    // With no file chosen yet, 开始导入 opens the chooser instead of running; FChosen is empty, so the
    // chooser returns nothing and no run starts.
    click("btnImport");
    QCOMPARE(FChooserCalls, 1);
    QVERIFY(!FForm->IsRunning());
    QCOMPARE(child<QPushButton>("btnImport")->text(), QStringLiteral("开始导入"));
}

void tst_ImportCVSForm::fromChoosingAFileToEnterSystem()
{
    // The main window subscribed first and hears the end of the run too.
    QObject mainWindow;
    // This source stands in for the main window. Its handler keeps every notice kind except
    // ImportInserted and ImportPosition, which arrive many times in one run, so mainKinds records
    // only the start and the end.
    TEventSource mainSource(&mainWindow);
    QList<int> mainKinds;
    mainSource.OnImportEvent = [&mainKinds](TEventSource*, quint8 kind, int) {
        if (kind != ImportInserted && kind != ImportPosition)
            mainKinds << kind;
    };
    // Recreate the window so that it subscribes after the main window.
    delete FForm;
    FForm = new TImportCVSForm(FStore);
    FForm->SetFileChooser([] { return kData + "/export_2019.csv"; });
    FForm->show();

    click("btnSelectFile");
    click("btnImport");
    // The run has started by the time the click returns, but it finishes in the background, which
    // is why its end is awaited with QTRY_COMPARE.
    QVERIFY(FForm->IsRunning());
    QVERIFY(!child<QPushButton>("btnImport")->isEnabled());
    // No other file can be chosen while this one is imported.
    QVERIFY(!child<QPushButton>("btnSelectFile")->isEnabled());
    QVERIFY(!child<QLineEdit>("edtFile")->isEnabled());
    QTRY_COMPARE(child<QPushButton>("btnImport")->text(), QStringLiteral("进入系统"));
    QVERIFY(child<QPushButton>("btnImport")->isEnabled());
    // Another file can be chosen now, without reopening the window.
    QVERIFY(child<QPushButton>("btnSelectFile")->isEnabled());
    const QStringList done = child<QLabel>("lbInformation")->text().split('\n');
    // export_2019.csv holds 30 orders: all are new in this empty store, and GetOrderCount agrees
    // below.
    QCOMPARE(done.value(0), QStringLiteral("导入完毕...新增30条,更新0条,失败0条"));
    QVERIFY2(done.value(1).startsWith(QStringLiteral("用时 ")), qPrintable(done.value(1)));
    QCOMPARE(mainKinds, QList<int>({ImportStarted, ImportFinished}));
    QCOMPARE(FStore->GetOrderCount(), 30);
    // The bar went over the whole file.
    const auto* bar = child<QProgressBar>("ProgressBar1");
    QVERIFY(bar->isVisible());
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());

    // The next file, dropped on the window, runs in the same window.
    QMimeData dropped;
    // Only the local file of the two URLs is taken; the web address is dropped, as the Files()
    // check below shows.
    dropped.setUrls({QUrl::fromLocalFile(kData + "/export_2019.csv"), QUrl("https://www.example.com/a.csv")});
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    // The event is handed straight to QObject::event, which is public, so no drag session is
    // needed for the window to see the drop.
    static_cast<QObject*>(FForm)->event(&drop); // as the drag manager delivers it
    QVERIFY(drop.isAccepted());
    // A new choice brings the button back from 进入系统 to 开始导入 without reopening the window.
    QTRY_COMPARE(child<QPushButton>("btnImport")->text(), QStringLiteral("开始导入"));
    QCOMPARE(FForm->Files(), QStringList {kData + "/export_2019.csv"});
    // A path pasted into the box, quoted as a file manager copies it, and Enter.
    auto* path = child<QLineEdit>("edtFile");
    // The quotes and the trailing "; " separator are stripped when Enter is pressed: Files() holds
    // the one path, and the box is rewritten to show it bare.
    path->setText('"' + kData + "/export_2019.csv\"; ");
    QTest::keyClick(path, Qt::Key_Return);
    QCOMPARE(FForm->Files(), QStringList {kData + "/export_2019.csv"});
    QCOMPARE(path->text(), kData + "/export_2019.csv");
    click("btnImport");
    QTRY_COMPARE(child<QPushButton>("btnImport")->text(), QStringLiteral("进入系统"));
    // The same 30 orders imported a second time are all updates and none are new, so orders
    // already in the store are matched and replaced.
    QVERIFY2(child<QLabel>("lbInformation")->text().startsWith(QStringLiteral("导入完毕...新增0条,更新30条")),
        qPrintable(child<QLabel>("lbInformation")->text()));

    QSignalSpy finished(FForm, &QDialog::finished);
    // This third press is on 进入系统, which closes the dialog and emits finished once.
    click("btnImport");
    QTRY_COMPARE(finished.count(), 1);
    QVERIFY(!FForm->isVisible());
    // Polled, because the worker can still be ending after the window has closed.
    QTRY_VERIFY(!FForm->IsRunning());
}

void tst_ImportCVSForm::runErrorIsShownAndOffersEnterSystem()
{
    // A store that was never opened names no database file: the run cannot open one.
    TDataModule1 closedStore;
    // closedStore lives on this stack frame, so the form built on it is deleted and FForm reset to
    // null before the function returns; cleanup then deletes a null pointer, which does nothing.
    delete FForm;
    FForm = new TImportCVSForm(&closedStore);
    FForm->SetFileChooser([] { return kData + "/export_2017.csv"; });
    FForm->show();
    click("btnSelectFile");
    click("btnImport");
    QTRY_COMPARE(child<QPushButton>("btnImport")->text(), QStringLiteral("进入系统"));
    // A failed run still ends on 进入系统, with the reason after the 导入中断 prefix.
    QVERIFY(child<QLabel>("lbInformation")->text().startsWith(QStringLiteral("导入中断: 无法打开数据库文件")));
    QTRY_VERIFY(!FForm->IsRunning());
    delete FForm;
    FForm = nullptr;
}

void tst_ImportCVSForm::closingDuringRunAsksFirst_data()
{
    // One row answers the stop question with Yes, the other with No.
    QTest::addColumn<bool>("stop");
    QTest::newRow("stop") << true;
    QTest::newRow("go on") << false;
}

void tst_ImportCVSForm::closingDuringRunAsksFirst()
{
    QFETCH(bool, stop);
    // 5000 orders make the run long enough to still be going when the window is closed at 1500.
    const QString path = writeLongExport(FDir->filePath("long.csv"), 5000);
    // Only questions get the row's answer; every other box is answered Ok.
    TMessageBox::SetRecorder([this, stop](const TMessageBox::TRecord& record) {
        FMessages << record;
        return record.Icon == TMessageBox::miQuestion ? (stop ? QMessageBox::Yes : QMessageBox::No) : QMessageBox::Ok;
    });
    QObject mainWindow;
    TEventSource mainSource(&mainWindow);
    bool closed = false;
    // The close comes from the import notices themselves once 1500 orders are in; closed stops
    // later notices from closing the window again.
    mainSource.OnImportEvent = [&](TEventSource*, quint8 kind, int value) {
        if (kind == ImportInserted && value >= 1500 && !closed) {
            closed = true;
            FForm->close(); // the user closes the window mid-run
        }
    };
    FChosen = {path};
    click("btnSelectFile");
    QSignalSpy finished(FForm, &QDialog::finished);
    click("btnImport");
    // No box has been raised right after the click: the question only comes when the notice
    // handler closes the window.
    QCOMPARE(FMessages.size(), 0);
    if (!stop) {
        // Answered No: the run goes on to its end and the window stays.
        QTRY_COMPARE_WITH_TIMEOUT(child<QPushButton>("btnImport")->text(), QStringLiteral("进入系统"), 60000);
        QCOMPARE(FMessages.size(), 1);
        QCOMPARE(FMessages[0].Text, QStringLiteral("正在导入数据,是否停止导入?"));
        QCOMPARE(finished.count(), 0);
        QVERIFY(FForm->isVisible());
        // With No as the answer the close is dropped, so all 5000 orders arrive.
        QCOMPARE(FStore->GetOrderCount(), 5000);
        return;
    }
    // A real event loop: QTRY_* would sleep between handling the worker's notices.
    QVERIFY(finished.wait(60000));
    QVERIFY(!FForm->IsRunning()); // closed only after the worker ended
    QVERIFY(!FForm->isVisible());
    // Stopped before the next order, everything read so far committed, and the seller told how far it got.
    const int stored = FStore->GetOrderCount();
    // At least the 1500 orders counted before the close are stored, and fewer than the whole file.
    QVERIFY(stored >= 1500 && stored < 5000);
    QCOMPARE(FMessages.size(), 2);
    QCOMPARE(FMessages[0].Text, QStringLiteral("正在导入数据,是否停止导入?"));
    // The stop report carries the count actually stored, so the orders reported and the orders
    // committed agree.
    QCOMPARE(FMessages[1].Text, QStringLiteral("导入已停止: 新增%1条,更新0条,失败0条, 文件其余部分未导入").arg(stored));
    // After the stop the store still starts and commits a new transaction.
    auto transaction = FStore->StartTransaction();
    QVERIFY(transaction && transaction->Commit());
}

void tst_ImportCVSForm::stopAnsweredAfterTheRunEnded_data()
{
    QTest::addColumn<bool>("workerGone");
    QTest::newRow("worker deleted") << true;
    QTest::newRow("end notice only") << false;
}

// The recorder holds the question open: it keeps running the event loop, for up to 60 s, until the
// run has ended (worker gone, or only the 进入系统 caption shown), and only then answers Yes, so the
// answer arrives with nothing left to stop.
void tst_ImportCVSForm::stopAnsweredAfterTheRunEnded()
{
    // The question is modal: the run goes on behind it, and may end (even be cleaned up) before 是 is pressed.
    QFETCH(bool, workerGone);
    const QString path = writeLongExport(FDir->filePath("long.csv"), 5000);
    TMessageBox::SetRecorder([this, workerGone](const TMessageBox::TRecord& record) {
        FMessages << record;
        if (record.Icon != TMessageBox::miQuestion)
            return QMessageBox::Ok;
        auto ended = [this, workerGone] {
            return workerGone ? !FForm->IsRunning()
                              : child<QPushButton>("btnImport")->text() == QStringLiteral("进入系统");
        };
        QElapsedTimer clock;
        clock.start();
        while (!ended() && clock.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return QMessageBox::Yes;
    });
    QObject mainWindow;
    TEventSource mainSource(&mainWindow);
    bool closed = false;
    mainSource.OnImportEvent = [&](TEventSource*, quint8 kind, int value) {
        if (kind == ImportInserted && value >= 100 && !closed) {
            closed = true;
            FForm->close();
        }
    };
    FChosen = {path};
    click("btnSelectFile");
    QSignalSpy finished(FForm, &QDialog::finished);
    click("btnImport");
    // finished may already have fired inside the recorder's event loop, so the count is checked
    // before waiting.
    QVERIFY(finished.count() == 1 || finished.wait(60000));
    QVERIFY(!FForm->isVisible());
    QTRY_VERIFY(!FForm->IsRunning());
    // Nothing was stopped: every order is stored, and the seller is told so, once.
    QCOMPARE(FStore->GetOrderCount(), 5000);
    QCOMPARE(FMessages.size(), 2);
    QCOMPARE(FMessages[0].Text, QStringLiteral("正在导入数据,是否停止导入?"));
    // The second box reports a completed run, not a stopped one, and it is raised once.
    QCOMPARE(FMessages[1].Text, QStringLiteral("导入已完成: 新增5000条,更新0条,失败0条"));
    QCOMPARE(finished.count(), 1);
}

void tst_ImportCVSForm::helpButtonAsksForExportHelp()
{
    QSignalSpy help(FForm, &TImportCVSForm::HelpRequested);
    click("btnHelp");
    QCOMPARE(help.count(), 1);
    // HelpRequested carries one int argument, and the help button sends 10100 in it.
    QCOMPARE(help.at(0).at(0).toInt(), 10100);
}

void tst_ImportCVSForm::anotherShopsFileAskedFirst()
{
    // The store records market shop "101" for its own identity, while the file's rows name shop
    // 202, so the form asks before importing.
    QVERIFY(TShopRegistry(FStore->Database()).RecordMarketShop(ShopIdentity(), "101", QStringLiteral("老王的围巾店")));
    const QString path = FDir->filePath("other.csv");
    // This file is UTF-8 with LF line ends, unlike the GBK files elsewhere, and the later run
    // still imports its order.
    QVERIFY(WriteBytes(path,
        QStringLiteral("订单编号,订单创建时间,订单付款时间,买家实付金额,总金额,买家应付邮费,订单状态,宝贝标题,"
                       "宝贝总数量,店铺ID,店铺名称\n4000000000000000001,2025-03-06 09:05:07,2025-03-06 09:06:00,"
                       "12.50,12.50,0,交易成功,帽子,1,202,隔壁的帽子店\n")
            .toUtf8()));
    FChosen = {path};
    click("btnSelectFile");
    // No to the shop question: nothing runs and the store stays empty.
    FAnswer = QMessageBox::No;
    click("btnImport");
    QCOMPARE(FMessages.size(), 1);
    QVERIFY2(FMessages[0].Text.startsWith(QStringLiteral("文件中的订单属于淘宝店铺 隔壁的帽子店 (店铺ID 202)")),
        qPrintable(FMessages[0].Text));
    QVERIFY(!FForm->IsRunning());
    QCOMPARE(FStore->GetOrderCount(), 0);

    FAnswer = QMessageBox::Yes;
    // The same press answered Yes imports the file's single order.
    click("btnImport");
    QTRY_COMPARE(child<QPushButton>("btnImport")->text(), QStringLiteral("进入系统"));
    QCOMPARE(FStore->GetOrderCount(), 1);
}

void tst_ImportCVSForm::missingColumnsAskedAndFailuresShown()
{
    // No status column: the reports would count these orders under no status, so the window asks first.
    const QString path = FDir->filePath("orders.csv");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file lacks 订单状态, and its second data row has 昨天 in place of a creation time, so that row
    // fails while the first is stored.
    file.write(ToGbk(QStringLiteral("订单编号,订单创建时间,总金额,宝贝标题\r\n1,2019-03-06 09:05:07,1,T\r\n"
                                    "2,昨天,1,T\r\n")));
    file.close();
    FChosen = {path};
    click("btnSelectFile");
    FAnswer = QMessageBox::No;
    // Declining the missing-column question starts no run and keeps the failures button hidden.
    click("btnImport");
    QCOMPARE(FMessages.size(), 1);
    QVERIFY2(FMessages[0].Text.startsWith(QStringLiteral("文件缺少报表要用的列: "))
            && FMessages[0].Text.section('\n', 0, 0).contains(QStringLiteral("订单状态")),
        qPrintable(FMessages[0].Text));
    QVERIFY(!FForm->IsRunning());
    QCOMPARE(FStore->GetOrderCount(), 0);
    QVERIFY(!child<QPushButton>("btnFailures")->isVisible());

    FAnswer = QMessageBox::Yes;
    click("btnImport");
    QTRY_COMPARE(child<QPushButton>("btnImport")->text(), QStringLiteral("进入系统"));
    // One of the two rows is stored; the other is counted as a failure in the result line.
    QCOMPARE(FStore->GetOrderCount(), 1);
    const QString result = child<QLabel>("lbInformation")->text();
    QVERIFY2(result.startsWith(QStringLiteral("导入完毕...新增1条,更新0条,失败1条\n文件缺少报表要用的列: "))
            && result.section('\n', 1, 1).contains(QStringLiteral("订单状态")),
        qPrintable(result));
    // 失败明细 opens the log: the line and why.
    QVERIFY(child<QPushButton>("btnFailures")->isVisible());
    click("btnFailures");
    auto* view = FForm->findChild<QDialog*>(QStringLiteral("FailureView"));
    QVERIFY(view && view->isVisible());
    const QString listed = view->findChild<QPlainTextEdit*>(QStringLiteral("memFailures"))->toPlainText();
    QVERIFY2(listed.contains(QStringLiteral("第3行: 订单创建时间无法识别: \"昨天\"")), qPrintable(listed));
    // The failure log is written into the temporary folder that holds the store.
    QCOMPARE(QFileInfo(FForm->FailureLog()).absolutePath(), QFileInfo(FDir->path()).absoluteFilePath());
    QTRY_VERIFY(!FForm->IsRunning());
}

void tst_ImportCVSForm::severalFilesOneAfterAnother()
{
    const QString more = writeLongExport(FDir->filePath("more.csv"), 5);
    // No status column: the seller declines it, the files after it are still imported.
    const QString partial = FDir->filePath("partial.csv");
    QFile file(partial);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(ToGbk(QStringLiteral("订单编号,订单创建时间,总金额,宝贝标题\r\n1,2019-03-06 09:05:07,1,T\r\n")));
    file.close();
    const QString bad = FDir->filePath("bad.csv");
    QFile badFile(bad);
    QVERIFY(badFile.open(QIODevice::WriteOnly));
    badFile.write(ToGbk(QStringLiteral("订单编号,买家会员名\r\n")));
    badFile.close();
    const QString first = kData + "/export_2019.csv";
    // The first choice takes three files; the second choice mixes a good file with bad.csv.
    QList<QStringList> chosen {{first, partial, more}, {more, bad}};
    // The several-files chooser takes the place of the single-file one set in init.
    FForm->SetFilesChooser([&chosen] { return chosen.isEmpty() ? QStringList() : chosen.takeFirst(); });

    click("btnSelectFile");
    QCOMPARE(FForm->Files(), QStringList({first, partial, more}));
    // The path box joins the chosen paths with "; ".
    QVERIFY(child<QLineEdit>("edtFile")->text().contains(QStringLiteral("partial.csv; ")));
    // One file of a choice refused: the whole choice is, naming that file; the previous choice stays.
    click("btnSelectFile");
    QCOMPARE(FMessages.size(), 1);
    // Below the first line the refusal names the file that failed the check.
    QVERIFY2(FMessages[0].Text.section('\n', 1).startsWith(QStringLiteral("bad.csv: ")), qPrintable(FMessages[0].Text));
    QCOMPARE(FForm->Files(), QStringList({first, partial, more}));

    // No declines partial.csv at its question; the other two files are still imported.
    FAnswer = QMessageBox::No;
    click("btnImport");
    QTRY_COMPARE_WITH_TIMEOUT(child<QPushButton>("btnImport")->text(), QStringLiteral("进入系统"), 20000);
    QTRY_VERIFY(!FForm->IsRunning());
    // 30 orders from export_2019.csv and 5 from more.csv, with none from partial.csv.
    QCOMPARE(FStore->GetOrderCount(), 35);
    const QString result = child<QLabel>("lbInformation")->text();
    const qsizetype one = result.indexOf(QStringLiteral("1/3 export_2019.csv: 导入完毕...新增30条,更新0条,失败0条"));
    const qsizetype two = result.indexOf(QStringLiteral("2/3 partial.csv: 未导入"));
    const qsizetype three = result.indexOf(QStringLiteral("3/3 more.csv: 导入完毕...新增5条,更新0条,失败0条"));
    // One summary line per file, numbered i/n and in the order chosen, starting at the very start
    // of the label.
    QVERIFY2(one == 0 && two > one && three > two, qPrintable(result));
    // The earlier refusal of bad.csv and the question on partial.csv.
    QCOMPARE(FMessages.size(), 2); // the question on the file without statuses

    // 进入系统 after the last file.
    click("btnImport");
    QVERIFY(!FForm->isVisible());
}

void tst_ImportCVSForm::backupThatCannotBeMadeIsSaid()
{
    // The day's backup goes to a folder that cannot be made (a file stands in its way): the import still runs,
    // and the seller is told the backup is missing.
    QFile blocker(FDir->filePath("blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TConfig config(FDir->filePath("dbconfig.ini"));
    config.SetExtra(QStringLiteral("BackupFolder"), QStringLiteral("blocker/备份"));
    // The form's run reads the backup folder from this instance; it is cleared again once the run
    // has ended.
    TConfig::SetInstance(&config);
    FForm->SetFileChooser([] { return kData + "/export_2019.csv"; });
    click("btnSelectFile");
    click("btnImport");
    QTRY_COMPARE(child<QPushButton>("btnImport")->text(), QStringLiteral("进入系统"));
    TConfig::SetInstance(nullptr);
    const QStringList done = child<QLabel>("lbInformation")->text().split('\n');
    QCOMPARE(done.value(0), QStringLiteral("导入完毕...新增30条,更新0条,失败0条"));
    // The second line of the result mentions the backup.
    QVERIFY2(done.value(1).contains(QStringLiteral("备份")), qPrintable(done.join('|')));
    QCOMPARE(FStore->GetOrderCount(), 30);
}

// Creates the application and runs each slot, each one wrapped by init and cleanup.
QTEST_MAIN(tst_ImportCVSForm)
#include "tst_ImportCVSForm.moc"
