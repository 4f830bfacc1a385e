// The export window on a real store in a temporary folder: controls and defaults, the statement from the
// controls, a run to Done, the closing question, a failed run, and how the window is shown.
#include "base/EventManager.h"
#include "base/MessageBox.h"
#include "base/TextCodec.h"
#include "export/ExportFixture.h"
#include "export/ExportQuery.h"
#include "store/ItemRows.h"
#include "store/OrderTable.h"
#include "ui/common/PopupMenuDate.h"
#include "ui/export/ExportDataForm.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimeEdit>
#include <QTimer>
#include <csignal>
#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace {
// Collects the item texts in list order; with checkedOnly set, only the ticked items are kept.
QStringList entries(const QListWidget* list, bool checkedOnly = false)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        if (!checkedOnly || list->item(i)->checkState() == Qt::Checked)
            texts << list->item(i)->text();
    return texts;
}

// Ticks or unticks every item whose text matches; a text that is not in the list changes nothing.
void check(QListWidget* list, const QString& text, bool on)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == text)
            list->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// Counts CRLF line ends, so the header and each row count once; a last line without CRLF would not
// be counted.
int lineCount(const QString& path)
{
    return int(ReadAll(path).count("\r\n"));
}
} // namespace

// Each test gets a fresh store in a temporary folder and a fresh export window from init. Message
// boxes are recorded rather than shown, and the file chooser and file shower are replaced by
// lambdas that count calls and record results.
class tst_ExportDataForm : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void controlsCaptionsAndDefaults();
    void tickButtons();
    void noColumnTickedIsRefused();
    void statementFromTheControls();
    void runToDone();
    void itemRows();
    void workbookFilterAndReplacingAFileUnderTheFinalName();
    void noMatchingOrderSaysSo();
    void closingDuringWritingAsks_data();
    void closingDuringWritingAsks();
    void closingWhileStartingStopsWithoutQuestionOrFile();
    void failedRunShowsItsErrorAndLeavesNoFile();
    void shownModallyWhileOpen();

private:
    // Finds a named child of the current form, or null if there is none.
    template <typename T> T* child(const char* name) { return FForm->findChild<T*>(QLatin1String(name)); }
    // Simulates a left click on the named push button.
    void click(const char* button) { QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton); }
    void recreate();
    bool addOrders(int count);

    // Owned by the test and deleted in cleanup after the form that points into it.
    TExportStore* FStore = nullptr;
    TExportDataForm* FForm = nullptr;
    // Each message box the window raised, in order.
    QList<TMessageBox::TRecord> FMessages;
    // The answer the recorder gives to every question; a test sets it before the click that asks.
    QMessageBox::StandardButton FAnswer = QMessageBox::Yes;
    // What the replaced file chooser returns: a path and a format.
    TExportDataForm::TChosenFile FChosen;
    int FChooserCalls = 0;
    QStringList FShown;
};

void tst_ExportDataForm::init()
{
    // The shop identity ends up in exported shop-name cells; see itemRows.
    SetShopIdentity(QStringLiteral("TEST"));
    FStore = new TExportStore;
    QVERIFY(FStore->Fill());
    FMessages.clear();
    FAnswer = QMessageBox::Yes;
    // The recorder stands in for every message box: it keeps the record and returns FAnswer
    // without showing anything.
    TMessageBox::SetRecorder([this](const TMessageBox::TRecord& record) {
        FMessages << record;
        return FAnswer;
    });
    // The chosen path has no extension; a CSV run writes 订单.csv.
    FChosen = {FStore->Dir.filePath("订单"), TExportFormat::CsvGbk};
    FChooserCalls = 0;
    FShown.clear();
    recreate();
}

// Replaces the window with a new one on the same store, so a window opened after addOrders sees
// the added orders; the chooser and shower must be set again on it.
void tst_ExportDataForm::recreate()
{
    delete FForm;
    FForm = new TExportDataForm(&FStore->Store);
    FForm->SetFileChooser([this] {
        ++FChooserCalls;
        return FChosen;
    });
    FForm->SetFileShower([this](const QString& file) { FShown << file; });
    FForm->show();
}

void tst_ExportDataForm::cleanup()
{
    // The form is deleted before the store because it holds a pointer to the store's Store.
    delete FForm;
    FForm = nullptr;
    delete FStore;
    FStore = nullptr;
    // Clears the recorder so that message boxes after this test are no longer routed into this
    // object.
    TMessageBox::SetRecorder({});
}

// Inserts count orders all created at 2018-01-01 00:00:00, with keys L000000, L000001 and so on,
// in one transaction. It returns false at the first failed insert without committing.
bool tst_ExportDataForm::addOrders(int count)
{
    auto transaction = FStore->Store.StartTransaction();
    for (int i = 0; i < count; ++i)
        if (!FStore->Store.InsertOrder(
                MakeOrder(QStringLiteral("L%1").arg(i, 6, 10, QChar('0')), QStringLiteral("2018-01-01 00:00:00"))))
            return false;
    // A null transaction or a failed commit also gives false.
    return transaction && transaction->Commit();
}

void tst_ExportDataForm::controlsCaptionsAndDefaults()
{
    QCOMPARE(FForm->windowTitle(), QStringLiteral("导出数据到CSV文件"));
    // The window opens at 815 by 672 with a minimize button but no maximize button.
    QCOMPARE(FForm->size(), QSize(815, 672));
    QVERIFY(FForm->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!FForm->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(child<QLabel>("Label1")->text(), QStringLiteral("导出数据到CSV文件(可以使用Excel,WPS等软件打开)"));
    QVERIFY(child<QLabel>("Label1")->font().bold());
    QCOMPARE(child<QLabel>("Label8")->text(),
        QStringLiteral("可以方便的导出任意数据项(包括用户名,电话,联系方式,支付宝账号,宝贝列表等信息)"));
    QCOMPARE(child<QGroupBox>("GroupBox1")->title(), QStringLiteral("导出范围"));
    // Each label and button caption is checked against its object name.
    const std::pair<const char*, const char16_t*> texts[] = {{"Label3", u"时间范围:"}, {"Label6", u"至"},
        {"Label4", u"订单状态:"}, {"Label5", u"宝贝列表:"}, {"Label7", u"排序规则"}, {"Label2", u"导出的列:"}};
    for (const auto& [name, text] : texts)
        QCOMPARE(child<QLabel>(name)->text(), QString::fromUtf16(text));
    const std::pair<const char*, const char16_t*> buttons[] = {{"btnSelectDate", u"自定义日期"},
        {"btnStatusSelAll", u"全选"}, {"btnStatusUnSelAll", u"全不选"}, {"Button2", u"全选"}, {"Button1", u"全不选"},
        {"btnSelectAll", u"全选"}, {"btnUnSelectAll", u"全不选"}, {"btnExport", u"开始导出"}};
    for (const auto& [name, text] : buttons)
        QCOMPARE(child<QPushButton>(name)->text(), QString::fromUtf16(text));
    QVERIFY(child<QPushButton>("btnExport")->isDefault());
    QVERIFY(child<QPushButton>("btnExport")->font().bold());
    QCOMPARE(child<QDateEdit>("dtpStartDate")->displayFormat(), QStringLiteral("yyyy-MM-dd"));

    // The store's first order to its last payment.
    QCOMPARE(child<QDateEdit>("dtpStartDate")->date(), QDate(2019, 3, 5));
    QCOMPARE(child<QTimeEdit>("dtpStartTime")->time(), QTime(8, 3, 7));
    QCOMPARE(child<QDateEdit>("dtpEndDate")->date(), QDate(2019, 4, 1));
    QCOMPARE(child<QTimeEdit>("dtpEndTime")->time(), QTime(0, 0, 1));
    // By default every status and every item title in the store is ticked, and every column
    // caption too.
    QCOMPARE(entries(child<QListWidget>("cbStatusItems"), true), QStringList({"交易关闭", "交易成功", "等待买家付款"}));
    QCOMPARE(entries(child<QListWidget>("cbItemList"), true), QStringList({"ItemTitle", "羊毛围巾 \"加厚\""}));
    QCOMPARE(entries(child<QListWidget>("cbItems"), true), ExportCaptions());
    // There are 23 sort columns; the default is descending by 创建时间.
    QCOMPARE(child<QComboBox>("cbSortItem")->count(), 23);
    QCOMPARE(child<QComboBox>("cbSortItem")->currentText(), QStringLiteral("创建时间"));
    QCOMPARE(child<QComboBox>("cbSortItem")->itemText(15), QStringLiteral("收货地址"));
    QCOMPARE(child<QComboBox>("cbSortType")->count(), 2);
    QCOMPARE(child<QComboBox>("cbSortType")->currentText(), QStringLiteral("降序"));
    QCOMPARE(child<QComboBox>("cbSortType")->itemText(1), QStringLiteral("升序"));
    QVERIFY(!child<QProgressBar>("ProgressBar1")->isVisible());
    QCOMPARE(FForm->State(), TExportState::Idle);
    QCOMPARE(TExportDataForm::FileFilters(),
        QStringList({"Excel  CSV 文件 (*.csv)", "CSV UTF-8 文件 (*.csv)", "Excel 工作簿 (*.xlsx)"}));
    // The columns of cbItems fill top to bottom: 订单数量 under 宝贝标题, 实际支付 beside 订单ID; the last
    // caption shows without scrolling.
    auto* items = child<QListWidget>("cbItems");
    // Items 0 and 2 share a column, and item 5 starts the next column on item 0's row, so each
    // column holds five captions.
    QCOMPARE(items->visualItemRect(items->item(2)).x(), items->visualItemRect(items->item(0)).x());
    QVERIFY(items->visualItemRect(items->item(5)).x() > items->visualItemRect(items->item(0)).x());
    QCOMPARE(items->visualItemRect(items->item(5)).y(), items->visualItemRect(items->item(0)).y());
    QVERIFY(items->viewport()->rect().contains(items->visualItemRect(items->item(items->count() - 1))));
    // The quick range menu gives the window's own span.
    QVERIFY(FForm->DateMenu()->ApplyEntry(QStringLiteral("pop_Today")));
    QVERIFY(FForm->DateMenu()->ApplyEntry(QStringLiteral("s_DALL")));
    QCOMPARE(child<QDateEdit>("dtpEndDate")->date(), QDate(2019, 4, 1));
}

void tst_ExportDataForm::tickButtons()
{
    // Each list is paired with its tick-all and untick-all buttons.
    const std::tuple<const char*, const char*, const char*> lists[] = {
        {"cbItems", "btnSelectAll", "btnUnSelectAll"},
        {"cbStatusItems", "btnStatusSelAll", "btnStatusUnSelAll"},
        {"cbItemList", "Button2", "Button1"},
    };
    for (const auto& [list, all, none] : lists) {
        click(none);
        QCOMPARE(entries(child<QListWidget>(list), true), QStringList());
        click(all);
        // After tick-all, the ticked items are the whole list.
        QCOMPARE(entries(child<QListWidget>(list), true), entries(child<QListWidget>(list)));
    }
}

void tst_ExportDataForm::noColumnTickedIsRefused()
{
    // With every column unticked, the export is refused before the file chooser is asked, and the
    // window stays Idle.
    click("btnUnSelectAll");
    click("btnExport");
    QCOMPARE(FMessages.size(), 1);
    QCOMPARE(FMessages[0].Text, QStringLiteral("请至少选择一个列"));
    QCOMPARE(FMessages[0].Caption, QStringLiteral("错误"));
    QCOMPARE(FMessages[0].Icon, TMessageBox::miError);
    QCOMPARE(FChooserCalls, 0);
    QCOMPARE(FForm->State(), TExportState::Idle);
}

// Statuses, titles, sort and end time are taken straight from the controls into the statement and
// its bound values.
void tst_ExportDataForm::statementFromTheControls()
{
    check(child<QListWidget>("cbStatusItems"), "交易关闭", false);
    click("Button1"); // no title ticked: every title
    // Sort index 22 is OrderRemark and type index 1 is ascending, which gives "order by
    // OrderRemark Asc".
    child<QComboBox>("cbSortItem")->setCurrentIndex(22);
    child<QComboBox>("cbSortType")->setCurrentIndex(1);
    child<QTimeEdit>("dtpEndTime")->setTime(QTime(23, 59, 59, 900)); // milliseconds dropped
    // The placeholders are filled in order: the two ticked statuses, then the start and end times.
    // No title filter appears when no title is ticked.
    const TExportStatement statement = FForm->BuildExportSQL();
    QCOMPARE(statement.Sql,
        QStringLiteral("select * from   %1  where 1=1  and OrderStatus in (?,?)  and OrderCreateDate between ? and ? "
                       "  order by OrderRemark  Asc ")
            .arg(GetOrderTableName()));
    QCOMPARE(statement.Values, QStringList({"交易成功", "等待买家付款", "2019-03-05 08:03:07", "2019-04-01 23:59:59"}));
    QCOMPARE(FForm->Choice().ItemList, QStringList());
    // The window's Choice keeps the same second-precise end time as the statement.
    QCOMPARE(DateTimeToStoreText(FForm->Choice().EndDateTime), QStringLiteral("2019-04-01 23:59:59"));
}

void tst_ExportDataForm::runToDone()
{
    QList<int> kinds;
    QObject observer;
    // Subscribes to export events so the test can check the first and last event kinds of the run.
    TEventSource source(&observer);
    source.OnExportEvent = [&kinds](TEventSource*, quint8 kind, int) { kinds << kind; };
    click("btnUnSelectAll");
    check(child<QListWidget>("cbItems"), "总金额", true);
    check(child<QListWidget>("cbItems"), "订单ID", true);
    click("btnExport");
    // The run is Starting right after the click; the column list and its buttons are disabled
    // while the status list stays enabled.
    QCOMPARE(FForm->State(), TExportState::Starting);
    for (const char* control : {"cbItems", "btnSelectAll", "btnUnSelectAll", "btnExport"})
        QVERIFY(!child<QWidget>(control)->isEnabled());
    QVERIFY(child<QWidget>("cbStatusItems")->isEnabled());
    // The run finishes asynchronously, so the test waits for Done and then for the run to stop.
    QTRY_COMPARE(FForm->State(), TExportState::Done);
    QTRY_VERIFY(!FForm->IsRunning());
    for (const char* control : {"cbItems", "btnSelectAll", "btnUnSelectAll", "btnExport"})
        QVERIFY(child<QWidget>(control)->isEnabled());
    const QString written = FStore->Dir.filePath("订单.csv"); // ".csv" added to the typed name
    // The written path is what FileName reports and what the shower received.
    QCOMPARE(FForm->FileName(), written);
    QCOMPARE(FShown, QStringList {written});
    QVERIFY(FMessages.isEmpty());
    QCOMPARE(kinds.first(), int(ExportStarted));
    QCOMPARE(kinds.last(), int(ExportFinished));
    QVERIFY(child<QProgressBar>("ProgressBar1")->isVisible());
    // The progress bar stays visible after the run and ends at 3.
    QCOMPARE(child<QProgressBar>("ProgressBar1")->value(), 3);
    // The file must match the stored golden copy byte for byte.
    QVERIFY(MatchesGolden(written, "export_two_columns.csv"));

    // From Done a new export starts, in the same file.
    check(child<QListWidget>("cbStatusItems"), "交易关闭", false);
    // With two of the three statuses unticked, the second run rewrites the same file: header plus
    // one row.
    check(child<QListWidget>("cbStatusItems"), "交易成功", false);
    click("btnExport");
    QTRY_COMPARE(FForm->State(), TExportState::Done);
    QTRY_VERIFY(!FForm->IsRunning());
    QCOMPARE(lineCount(written), 2);
    QCOMPARE(FShown.size(), 2);
}

// 宝贝明细: the item columns, and a row per item of the chosen orders; a store without items says so.
void tst_ExportDataForm::itemRows()
{
    // Index 0 of cbExportKind is 订单 and index 1 is 宝贝明细.
    auto* kind = child<QComboBox>("cbExportKind");
    QCOMPARE(kind->currentText(), QStringLiteral("订单"));
    // Before any item is imported: no file, and the seller is told why.
    kind->setCurrentIndex(1);
    // Dropping the items table leaves the store without item rows, so the item export is refused
    // before any file is chosen.
    QVERIFY(FStore->Store.Database().Exec(
        QStringLiteral("drop table %1").arg(TItemTables::ItemsTable(GetOrderTableName()))));
    click("btnExport");
    QCOMPARE(FChooserCalls, 0);
    QCOMPARE(FMessages.size(), 1);
    QCOMPARE(FMessages[0].Text, QStringLiteral("店铺还没有导入宝贝明细, 请先导入宝贝报表"));

    TSqliteDatabase& db = FStore->Store.Database();
    // Both items are written into one import run and both belong to the same main order.
    const qint64 run = ItemRows::StartRun(db, "items.csv", "items", "2019-05-01 09:00:00");
    for (const char* key : {"1001", "1002"}) {
        TItemRow item;
        item.Key = item.SubOrder = QLatin1String(key);
        item.MainOrder = "35153131473293579";
        item.Title = QStringLiteral("围巾%1").arg(QLatin1String(key));
        QVERIFY(ItemRows::WriteItem(db, run, item));
    }
    // Switching the kind swaps the column list between the order captions and the item captions,
    // all ticked.
    kind->setCurrentIndex(0);
    QCOMPARE(entries(child<QListWidget>("cbItems")), ExportCaptions());
    kind->setCurrentIndex(1);
    QCOMPARE(entries(child<QListWidget>("cbItems"), true), ItemExportCaptions());
    // In item mode the statement is flagged Items.
    QVERIFY(FForm->BuildExportSQL().Items);
    click("btnUnSelectAll");
    // The columns are ticked title first, yet the file puts 店铺名称 first.
    check(child<QListWidget>("cbItems"), "商品标题", true);
    check(child<QListWidget>("cbItems"), "店铺名称", true);
    click("btnExport");
    QTRY_COMPARE(FForm->State(), TExportState::Done);
    QTRY_VERIFY(!FForm->IsRunning());
    // The successful run adds no message to the one from the refusal.
    QCOMPARE(FMessages.size(), 1);
    // The shop has no name but its identity.
    QCOMPARE(FromGbk(ReadAll(FStore->Dir.filePath("订单.csv"))),
        QStringLiteral("\"店铺名称\",\"商品标题\",\r\n\"TEST\",\"围巾1001\",\r\n\"TEST\",\"围巾1002\",\r\n"));
}

void tst_ExportDataForm::workbookFilterAndReplacingAFileUnderTheFinalName()
{
    // A file already sits at the workbook name, orders.xlsx.
    const QString workbook = FStore->Dir.filePath("orders.xlsx");
    QFile old(workbook);
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
    old.close();
    // The chooser gives a .csv name with the Xlsx format, so the run writes orders.xlsx.
    FChosen = {FStore->Dir.filePath("orders.csv"), TExportFormat::Xlsx};
    // Answering No to the replace question leaves the window Idle and the old file untouched.
    FAnswer = QMessageBox::No;
    click("btnExport");
    QCOMPARE(FMessages.size(), 1);
    // The question names the final path with native separators.
    QCOMPARE(FMessages[0].Text, QStringLiteral("%1 已存在。\n要替换它吗?").arg(QDir::toNativeSeparators(workbook)));
    QCOMPARE(FForm->State(), TExportState::Idle);
    QCOMPARE(ReadAll(workbook), QByteArray("old"));

    FAnswer = QMessageBox::Yes;
    click("btnExport");
    QTRY_COMPARE(FForm->State(), TExportState::Done);
    QCOMPARE(FShown, QStringList {workbook});
    // A workbook is a zip archive, so the new file starts with the zip signature "PK".
    QVERIFY(ReadAll(workbook).startsWith("PK"));
}

void tst_ExportDataForm::noMatchingOrderSaysSo()
{
    // A range in 2030 matches no order: the run still ends in Done, but it only shows a message
    // and writes no file.
    child<QDateEdit>("dtpStartDate")->setDate(QDate(2030, 1, 1));
    child<QDateEdit>("dtpEndDate")->setDate(QDate(2030, 12, 31));
    click("btnExport");
    QTRY_COMPARE(FForm->State(), TExportState::Done);
    QTRY_COMPARE(FMessages.size(), 1);
    QCOMPARE(FMessages[0].Text, QStringLiteral("没有符合条件的订单, 没有导出文件"));
    QVERIFY(!child<QProgressBar>("ProgressBar1")->isVisible());
    QVERIFY(FShown.isEmpty());
    QVERIFY(!QFile::exists(FStore->Dir.filePath("订单.csv")));
    QVERIFY(child<QPushButton>("btnExport")->isEnabled());
}

void tst_ExportDataForm::closingDuringWritingAsks_data()
{
    QTest::addColumn<bool>("giveUp");
    QTest::newRow("Yes: stops and closes") << true;
    QTest::newRow("No: goes on") << false;
}

void tst_ExportDataForm::closingDuringWritingAsks()
{
    QFETCH(bool, giveUp);
    // The 3000 added orders make the run long enough to close the window halfway; recreate lets
    // the window see them.
    QVERIFY(addOrders(3000));
    recreate();
    // With a progress interval of 0, the test relies on a row-written event carrying exactly 1500.
    FForm->SetProgressInterval(0);
    QObject observer;
    TEventSource source(&observer); // subscribed after the window, so the window has shown 1500 already
    source.OnExportEvent = [this](TEventSource*, quint8 kind, int value) {
        if (kind == ExportRowWritten && value == 1500)
            FForm->close(); // the user closes the window mid-run
    };
    // Yes gives up the run and closes the window; No lets the run finish.
    FAnswer = giveUp ? QMessageBox::Yes : QMessageBox::No;
    QSignalSpy finished(FForm, &QDialog::finished);
    click("btnExport");
    const QString written = FStore->Dir.filePath("订单.csv");
    if (giveUp) {
        // A real event loop: QTRY_* would sleep between handling the writer's notices.
        QVERIFY(finished.wait(60000));
        QVERIFY(!FForm->IsRunning()); // closed only after the writer ended
        QVERIFY(!FForm->isVisible());
        QCOMPARE(lineCount(written), 1 + 1500); // the header and the rows written so far
        QVERIFY(FShown.isEmpty());
    } else {
        // The run's thread is a child of the form named ExportRun; its finished signal marks the
        // end of writing.
        QSignalSpy ended(FForm->findChild<QThread*>("ExportRun"), &QThread::finished);
        QVERIFY(ended.wait(60000));
        QCOMPARE(FForm->State(), TExportState::Done);
        QTRY_VERIFY(!FForm->IsRunning());
        QVERIFY(FForm->isVisible());
        QCOMPARE(finished.count(), 0);
        // The header plus 3003 rows: the 3000 added orders and the 3 the store was filled with.
        QCOMPARE(lineCount(written), 1 + 3003);
    }
    // In both cases the close brings up exactly one warning question.
    QCOMPARE(FMessages.size(), 1);
    QCOMPARE(FMessages[0].Text, QStringLiteral("正在导出数据,是否现在放弃"));
    QCOMPARE(FMessages[0].Caption, QStringLiteral("提示"));
    QCOMPARE(FMessages[0].Icon, TMessageBox::miWarning);
}

void tst_ExportDataForm::closingWhileStartingStopsWithoutQuestionOrFile()
{
    // Closing while the run is still Starting ends it with no question, no file and no call to the
    // shower.
    QSignalSpy finished(FForm, &QDialog::finished);
    click("btnExport");
    QCOMPARE(FForm->State(), TExportState::Starting);
    FForm->close();
    QVERIFY(finished.wait(60000));
    QVERIFY(!FForm->IsRunning());
    QVERIFY(FMessages.isEmpty());
    QVERIFY(FShown.isEmpty());
    QVERIFY(!QFile::exists(FStore->Dir.filePath("订单.csv")));
}

void tst_ExportDataForm::failedRunShowsItsErrorAndLeavesNoFile()
{
    QVERIFY(addOrders(3000));
    recreate();
#ifndef Q_OS_UNIX
    QSKIP("a full disk is made with a file size limit");
#else
    // The disk fills after 4 KB.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit limit = old;
    // Only the soft limit is lowered, to 4096 bytes; the hard limit is kept so the old limit can
    // be restored.
    limit.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &limit);
    click("btnExport");
    QTRY_COMPARE(FForm->State(), TExportState::Done);
    QTRY_VERIFY(!FForm->IsRunning());
    // The limit is restored as soon as the run stops, so later file writes in the process are not
    // cut short.
    setrlimit(RLIMIT_FSIZE, &old);
    QCOMPARE(FMessages.size(), 1);
    // The message text is printed if the check fails.
    QVERIFY2(FMessages[0].Text.startsWith(QStringLiteral("导出失败: 写入文件出错: ")), qPrintable(FMessages[0].Text));
    QCOMPARE(FMessages[0].Icon, TMessageBox::miError);
    QVERIFY(FShown.isEmpty());
    // The open store's write-ahead log and its index are the store's own, not files the run wrote.
    const auto storeFiles = [](QStringList names) {
        names.removeIf([](const QString& name) { return name.endsWith("-wal") || name.endsWith("-shm"); });
        return names;
    };
    // After the failed run the folder holds only the store's own file; the partial export is gone.
    QCOMPARE(storeFiles(QDir(FStore->Dir.path()).entryList(QDir::Files | QDir::Hidden)), QStringList {"Orders_1.dat"});
    for (const char* control : {"cbItems", "btnSelectAll", "btnUnSelectAll", "btnExport"})
        QVERIFY(child<QWidget>(control)->isEnabled());
#endif
}

void tst_ExportDataForm::shownModallyWhileOpen()
{
    // The test's own form is deleted so that ExportDataForm() reports no window before
    // ShowExportForm runs.
    delete FForm;
    FForm = nullptr;
    QWidget owner;
    owner.show();
    bool seen = false;
    // The zero timer fires inside ShowExportForm's modal loop: it checks that the window is
    // visible and modal, then closes it so that ShowExportForm returns.
    QTimer::singleShot(0, [&seen] {
        TExportDataForm* form = ExportDataForm();
        seen = form && form->isVisible() && form->isModal();
        if (form)
            form->close();
    });
    QVERIFY(!ExportDataForm());
    ShowExportForm(&FStore->Store, &owner);
    QVERIFY(seen);
    // Once the window closes, ExportDataForm() reports no window again.
    QVERIFY(!ExportDataForm());
}

QTEST_MAIN(tst_ExportDataForm)
#include "tst_ExportDataForm.moc"
