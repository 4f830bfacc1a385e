/*
 * Drives the order import dialog against an order store opened in a temporary folder. Message
 * boxes are recorded instead of shown, and the file chooser is a lambda that hands out FChosen in
 * turn. The tests check control names and texts, the refusal of a wrongly shaped file, the run's
 * states from start to "enter system", the events another subscriber hears, stopping when the
 * window is closed mid-run, and the help request. init builds the store, the recorder and the form
 * in that order, and cleanup deletes the form before the store.
 */
#include "base/EventManager.h"
#include "base/MessageBox.h"
#include "base/TextCodec.h"
#include "import/CSVReader.h"
#include "import/ImportCVSForm.h"
#include "store/DataModule1.h"
#include "store/OrderTable.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The test data folder comes from a build-time macro, and export_2017.csv and export_2019.csv are
// read from it.
const QString kData = QStringLiteral(QM_TEST_DATA_DIR);

/// A long export: 25 quoted columns, numbered orders.
QString writeLongExport(const QString& path, int orders)
{
    // The header is every name from TCSVReader::ColumnNames, each quoted, joined by "," and ended
    // with CRLF, matching the body rows.
    const QString header = QLatin1Char('"') + TCSVReader::ColumnNames().join(QLatin1String("\",\"")) + "\"\r\n";
    QString text = header;
    // Each order is one line of 25 quoted cells whose first cell is the loop index, so the orders
    // are numbered 0 to orders−1 and never repeat.
    for (int i = 0; i < orders; ++i)
        text += QStringLiteral("\"%1\",\"买家\",\"a@b.c\",\"10.00\",\"0.00\",\"0\",\"10.00\",\"0\",\"10.00\",\"0\","
                               "\"交易成功\",\"\",\"王伟\",\"北京市\",\"快递\",\"\",\"'138\",\"2011-05-10 08:03:07\","
                               "\"\",\"T恤\",\"1\",\"\",\"\",\"\",\"1\"\r\n")
                    .arg(i);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(ToGbk(text));
    return path;
}
} // namespace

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
    void closingDuringRunStopsItFirst();
    void helpButtonAsksForExportHelp();

private:
    // Controls are found by objectName, so renaming one in the form breaks these lookups and the
    // pointer comes back null.
    template <typename T> T* child(const char* name) { return FForm->findChild<T*>(QLatin1String(name)); }
    void click(const char* button) { QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton); }

    QTemporaryDir* FDir = nullptr;
    TDataModule1* FStore = nullptr;
    TImportCVSForm* FForm = nullptr;
    // Every message box the form raises ends up here, and none of them blocks the test.
    QList<TMessageBox::TRecord> FMessages;
    QStringList FChosen; ///< paths the file chooser returns, in turn
    // Counts how often the form asked for a file, including when the answer was empty.
    int FChooserCalls = 0;
};

void tst_ImportCVSForm::init()
{
    FDir = new QTemporaryDir;
    SetShopIdentity(QStringLiteral("TEST"));
    // The store is opened and its order table created and prepared before the form is built on it.
    FStore = new TDataModule1;
    QVERIFY(FStore->Open(FDir->filePath("Orders_1.dat")));
    QVERIFY(FStore->CreateOrderTable(GetOrderTableName()));
    FStore->PrepareOrderTable(GetOrderTableName());
    FMessages.clear();
    TMessageBox::SetRecorder([this](const TMessageBox::TRecord& record) {
        FMessages << record;
        // Every recorded box answers Ok.
        return QMessageBox::Ok;
    });
    FChosen.clear();
    FChooserCalls = 0;
    FForm = new TImportCVSForm(FStore);
    FForm->SetFileChooser([this] {
        ++FChooserCalls;
        // When the list runs out the chooser returns an empty string, which the form treats as a
        // cancel.
        return FChosen.isEmpty() ? QString() : FChosen.takeFirst();
    });
    FForm->show();
}

void tst_ImportCVSForm::cleanup()
{
    // The form goes first because it was built on FStore. Clearing the recorder keeps later tests
    // from writing into a finished test's list.
    delete FForm;
    delete FStore;
    delete FDir;
    TMessageBox::SetRecorder({});
}

void tst_ImportCVSForm::controlsAndTexts()
{
    QCOMPARE(FForm->windowTitle(), QStringLiteral("导入订单数据"));
    QCOMPARE(FForm->size(), QSize(647, 360));
    QVERIFY(child<QLabel>("Image1"));
    QCOMPARE(child<QLabel>("Label1")->text(), QStringLiteral("导入淘宝销售订单数据(*.CSV)"));
    QCOMPARE(child<QLabel>("Label2")->text(), QStringLiteral("选择淘宝销售订单文件(*.CSV)"));
    QCOMPARE(child<QPushButton>("btnHelp")->text(), QStringLiteral("查看如何获得淘宝订单文件"));
    QCOMPARE(child<QPushButton>("btnSelectFile")->text(), QStringLiteral("选择订单文件"));
    QVERIFY(child<QLineEdit>("edtFile")->isReadOnly());
    QCOMPARE(child<QLabel>("lbInformation")->text(), QString());
    QCOMPARE(child<QPushButton>("btnImport")->text(), QStringLiteral("开始导入"));
    QVERIFY(child<QPushButton>("btnImport")->isDefault());
    QVERIFY(child<QPushButton>("btnImport")->isEnabled());
}

void tst_ImportCVSForm::choosingFiles()
{
    // This file has only two header columns, which is a shape the form refuses.
    const QString bad = FDir->filePath("bad.csv");
    QFile file(bad);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(ToGbk(QStringLiteral("订单编号,买家会员名\r\n")));
    file.close();
    const QString good = kData + "/export_2017.csv";

    // Three answers are taken in order: the valid export is accepted, the bad file is refused with
    // an error box, and the empty string cancels.
    FChosen = {good, bad, QString()};
    click("btnSelectFile");
    QCOMPARE(child<QLineEdit>("edtFile")->text(), good);
    QVERIFY(FMessages.isEmpty());
    click("btnSelectFile"); // refused: the previous choice stays
    QCOMPARE(child<QLineEdit>("edtFile")->text(), good);
    QCOMPARE(FMessages.size(), 1);
    QCOMPARE(FMessages[0].Text, QStringLiteral("您选择的文件格式不正确,请参看帮助如何导出数据!"));
    QCOMPARE(FMessages[0].Caption, QStringLiteral("提示信息"));
    QCOMPARE(FMessages[0].Icon, TMessageBox::miError);
    click("btnSelectFile"); // cancelled: nothing changes
    QCOMPARE(child<QLineEdit>("edtFile")->text(), good);
    QCOMPARE(FMessages.size(), 1);
}

void tst_ImportCVSForm::importWithoutFileOpensTheChooser()
{
    // With no file chosen, Import asks the chooser once. FChosen is empty here, so nothing starts.
    click("btnImport");
    QCOMPARE(FChooserCalls, 1);
    QVERIFY(!FForm->IsRunning());
    QCOMPARE(child<QPushButton>("btnImport")->text(), QStringLiteral("开始导入"));
}

void tst_ImportCVSForm::fromChoosingAFileToEnterSystem()
{
    // The main window subscribed first and hears the end of the run too.
    QObject mainWindow;
    TEventSource mainSource(&mainWindow);
    QList<int> mainKinds;
    // ImportInserted is left out because it fires for every order, which leaves only the run's
    // start and end.
    mainSource.OnImportEvent = [&mainKinds](TEventSource*, quint8 kind, int) {
        if (kind != ImportInserted)
            mainKinds << kind;
    };
    // Recreate the window so that it subscribes after the main window.
    delete FForm;
    FForm = new TImportCVSForm(FStore);
    FForm->SetFileChooser([] { return kData + "/export_2019.csv"; });
    FForm->show();

    click("btnSelectFile");
    click("btnImport");
    // During a run Import is disabled but file selection stays enabled. After the run this is
    // reversed and Import becomes "enter system".
    QVERIFY(FForm->IsRunning());
    QVERIFY(!child<QPushButton>("btnImport")->isEnabled());
    QVERIFY(child<QPushButton>("btnSelectFile")->isEnabled());
    QTRY_COMPARE(child<QPushButton>("btnImport")->text(), QStringLiteral("进入系统"));
    QVERIFY(child<QPushButton>("btnImport")->isEnabled());
    QVERIFY(!child<QPushButton>("btnSelectFile")->isEnabled());
    // The export holds 30 orders, all new to the empty table.
    QCOMPARE(child<QLabel>("lbInformation")->text(), QStringLiteral("导入完毕...新增30条,更新0条,失败0条"));
    QCOMPARE(mainKinds, QList<int>({ImportStarted, ImportFinished}));
    QCOMPARE(FStore->GetOrderCount(), 30);

    QSignalSpy finished(FForm, &QDialog::finished);
    // The second click, now "enter system", ends the dialog: finished fires once and the worker
    // stops afterwards.
    click("btnImport");
    QTRY_COMPARE(finished.count(), 1);
    QVERIFY(!FForm->isVisible());
    QTRY_VERIFY(!FForm->IsRunning());
}

void tst_ImportCVSForm::runErrorIsShownAndOffersEnterSystem()
{
    // A store that was never opened names no database file: the run cannot open one.
    TDataModule1 closedStore;
    delete FForm;
    FForm = new TImportCVSForm(&closedStore);
    FForm->SetFileChooser([] { return kData + "/export_2017.csv"; });
    FForm->show();
    click("btnSelectFile");
    click("btnImport");
    QTRY_COMPARE(child<QPushButton>("btnImport")->text(), QStringLiteral("进入系统"));
    QVERIFY(child<QLabel>("lbInformation")->text().startsWith(QStringLiteral("导入中断: 无法打开数据库文件")));
    QTRY_VERIFY(!FForm->IsRunning());
    delete FForm;
    // Setting the pointer to null makes cleanup's delete FForm do nothing.
    FForm = nullptr;
}

void tst_ImportCVSForm::closingDuringRunStopsItFirst()
{
    // With 5000 orders the run is still going when the 1500th insertion is reported.
    const QString path = writeLongExport(FDir->filePath("long.csv"), 5000);
    QObject mainWindow;
    TEventSource mainSource(&mainWindow);
    // The value of ImportInserted is the running count, so the close happens exactly after order
    // 1500.
    mainSource.OnImportEvent = [this](TEventSource*, quint8 kind, int value) {
        if (kind == ImportInserted && value == 1500)
            FForm->close(); // the user closes the window mid-run
    };
    FChosen = {path};
    click("btnSelectFile");
    QSignalSpy finished(FForm, &QDialog::finished);
    click("btnImport");
    // A real event loop: QTRY_* would sleep between handling the worker's notices.
    QVERIFY(finished.wait(60000));
    QVERIFY(!FForm->IsRunning()); // closed only after the worker ended
    QVERIFY(!FForm->isVisible());
    // Stopped before the next order, everything read so far committed, no transaction left open.
    QCOMPARE(FStore->GetOrderCount(), 1500);
    auto transaction = FStore->StartTransaction();
    QVERIFY(transaction && transaction->Commit());
}

void tst_ImportCVSForm::helpButtonAsksForExportHelp()
{
    QSignalSpy help(FForm, &TImportCVSForm::HelpRequested);
    click("btnHelp");
    QCOMPARE(help.count(), 1);
    // The help signal carries one integer argument, and this test fixes it at 10100.
    QCOMPARE(help.at(0).at(0).toInt(), 10100);
}

// QTEST_MAIN, unlike the GUI-less macro, creates an application object that the dialog's widgets
// need.
QTEST_MAIN(tst_ImportCVSForm)
#include "tst_ImportCVSForm.moc"
