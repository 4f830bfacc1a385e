// The main window on a real store in a temporary folder: paging, panels, columns, sorting, filters, quick
// ranges, notices, the copy menu and the details window.
#include "base/EventManager.h"
#include "base/MessageBox.h"
#include "base/Utils2.h"
#include "browse/MainWindowState.h"
#include "common/OrderBuilders.h"
#include "store/Config.h"
#include "store/DataModule1.h"
#include "store/DayTotals.h"
#include "store/OrderTable.h"
#include "store/ReportDays.h"
#include "store/SearchIndex.h"
#include "store/Sqlite.h"
#include "ui/common/PopupMenuDate.h"
#include "ui/export/ExportDataForm.h"
#include "ui/main/AppMainForm.h"
#include "ui/main/OrderDetailsForm.h"
#include "ui/main/OrderListModel.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <memory>

namespace {
// The month of sales with what the details window, the copy menu and the columns show besides.
TDBOrderDetailModel makeOrder(int i)
{
    // Scores 1, 2 and 3 per order give 25 应付, 50 返点 and 75 实付 over 25 orders in the totals panel.
    TDBOrderDetailModel o = MarchOrder(i);
    o.UserPayID = QStringLiteral("buyer%1@example.com").arg(i);
    o.PayScore = 1;
    o.BackScore = 2;
    o.ActualScore = 3;
    o.recvUserName = QStringLiteral("收货人");
    o.addressee = QStringLiteral("浙江省 杭州市 西湖区");
    o.DeliveryType = QStringLiteral("快递");
    o.ContactPhone = QStringLiteral("13800000000");
    o.ItemCategory = QStringLiteral("1");
    o.LogisticsCompany = QStringLiteral("顺丰");
    return o;
}
} // namespace

// Each slot gets a new temporary folder, config and unopened store; most slots write orders first
// through store() and then open the form.
class tst_AppMainForm : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startsOnPageOneWithCountsAndChoices();
    void dayTotalsOfAnOlderStoreFollowTheFirstPage();
    void upkeepFollowsTheFirstPageAndEachImport();
    void pagingRulesAndJumpList();
    void filterMatchingNothing();
    void exactlyOnePageOfOrders();
    void hiddenColumnsAndBlueCells();
    void headerSortsTheWholeSelection();
    void textSearchHoldsForItsPages();
    void searchPrecedenceAndDateRange();
    void itemAndStatusChoices();
    void searchEditPlaceholders();
    void quickRangeLoadsPageOne();
    void emptyStoreOpensImportThenFinishedImportShowsOrders();
    void allOrdersCleared();
    void copyMenu();
    void detailsWindow();
    void exportButtonAndMenuOpenTheExportWindow();
    void panelsFitAMillionOrders();
    void columnsFitTheirValues();
    void layoutKeptBetweenRuns();
    void sortArrowShowsTheSort();
    void typedPageNumber_data();
    void typedPageNumber();
    void keyboard();
    void narrowWindowKeepsEveryControl_data();
    void narrowWindowKeepsEveryControl();

private:
    void store(const QList<TDBOrderDetailModel>& orders);
    void storeOrders(int count);
    void openForm();
    // Returns nullptr when no descendant of the form has that name.
    template <typename T> T* child(const char* name) { return FForm->findChild<T*>(QLatin1String(name)); }
    // Text of the status bar panel at index i: 0 is the shop, 1 the counts and pages, 2 the
    // totals, 3 empty after a load.
    QString panel(int i) { return FForm->StatusPanel(i)->text(); }
    QTableView* list() { return child<QTableView>("lvData"); }
    void selectRow(int row) { list()->selectRow(row); }
    int sectionOf(const QString& caption);
    void showForm();
    QHeaderView* header() { return list()->horizontalHeader(); }
    QStringList captions();

    // Destroyed in cleanup in the reverse of the order in which each one depends on the one
    // before.
    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TConfig> FConfig;
    std::unique_ptr<TDataModule1> FStore;
    std::unique_ptr<TAppMainForm> FForm;
    // Counts calls to the import window opener, which replaces the real window.
    int FImportWindowsOpened = 0;
    QList<TMessageBox::TRecord> FMessages;
};

void tst_AppMainForm::initTestCase()
{
    // A fixed Chinese locale keeps the money text in the panels, such as ¥999,999,900.00, the same
    // on every machine.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    // Installed once for the whole case and answered Ok; FMessages is emptied again in each init.
    TMessageBox::SetRecorder([this](const TMessageBox::TRecord& r) {
        FMessages << r;
        return QMessageBox::Ok;
    });
}

void tst_AppMainForm::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    // The documents folder points at the temporary folder, where the window state file is kept
    // (see layoutKeptBetweenRuns).
    TUtils2::SetDocumentsFolderOverride(FDir->path());
    FConfig = std::make_unique<TConfig>(FDir->filePath("dbconfig.ini"));
    // Ten orders a page: 25 orders make pages of 10, 10 and 5.
    FConfig->PageSize = 10;
    FConfig->DataSource = FDir->filePath("orders.dat");
    TConfig::SetInstance(FConfig.get());
    // Shown in panel 0 as 店铺: 测试小店.
    SetShopIdentity(QStringLiteral("测试小店"));
    // Left unopened here; the form works with it from FormCreate on.
    FStore = std::make_unique<TDataModule1>();
    FImportWindowsOpened = 0;
    FMessages.clear();
}

void tst_AppMainForm::cleanup()
{
    // The form goes before the store it was given, the config instance is cleared before the
    // config is destroyed, and the override is cleared before the folder is removed.
    FForm.reset();
    FStore.reset();
    TConfig::SetInstance(nullptr);
    FConfig.reset();
    TUtils2::SetDocumentsFolderOverride(QString());
    FDir.reset();
}

void tst_AppMainForm::store(const QList<TDBOrderDetailModel>& orders)
{
    // A separate writer on the same file; it is closed when this function returns, before any form
    // opens the store.
    TDataModule1 writer;
    QVERIFY(writer.Open(FConfig->DataSource));
    const QString table = GetOrderTableName();
    // The table is created only when missing, so store() can be called more than once on one file.
    if (!writer.TableExists(table))
        QVERIFY(writer.CreateOrderTable(table));
    writer.PrepareOrderTable(table);
    for (const TDBOrderDetailModel& o : orders)
        QVERIFY(writer.InsertOrder(o));
}

void tst_AppMainForm::storeOrders(int count)
{
    QList<TDBOrderDetailModel> orders;
    for (int i = 1; i <= count; ++i)
        orders << makeOrder(i);
    store(orders);
}

void tst_AppMainForm::showForm()
{
    // Active and focused, as the keyboard and header mouse tests need.
    FForm->show();
    QApplication::setActiveWindow(FForm.get());
    QVERIFY(QTest::qWaitForWindowActive(FForm.get()));
}

QStringList tst_AppMainForm::captions()
{
    // Captions in model column order; after columns are moved, this follows the display order (see
    // layoutKeptBetweenRuns).
    QStringList result;
    for (int c = 0; c < FForm->ListModel()->columnCount(); ++c)
        result << FForm->ListModel()->headerData(c, Qt::Horizontal).toString();
    return result;
}

void tst_AppMainForm::openForm()
{
    // The opener is replaced by a counter so no real import window opens; FormCreate must succeed
    // on the store as it stands.
    FForm = std::make_unique<TAppMainForm>(FStore.get());
    FForm->SetImportWindowOpener([this](TAppMainForm*) { ++FImportWindowsOpened; });
    QVERIFY(FForm->FormCreate());
}

int tst_AppMainForm::sectionOf(const QString& caption)
{
    for (int i = 0; i < FForm->ListModel()->columnCount(); ++i) {
        if (FForm->ListModel()->headerData(i, Qt::Horizontal).toString() == caption)
            return i;
    }
    // -1 when no shown column has that caption.
    return -1;
}

void tst_AppMainForm::dayTotalsOfAnOlderStoreFollowTheFirstPage()
{
    // A large store an older program made has no day totals: the first page comes first, the totals are built in
    // steps after it while the window is open.
    storeOrders(25);
    {
        TDataModule1 writer;
        QVERIFY(writer.Open(FConfig->DataSource));
        // The day totals table and its three triggers are dropped and the table made again with
        // Create(10), which leaves it not ready.
        const QString totals = TDayTotals::TableName(GetOrderTableName());
        for (const char* kind : {"Insert", "Delete", "Update"})
            QVERIFY(writer.Database().Exec(QStringLiteral("drop trigger %1_%2").arg(totals, QLatin1String(kind))));
        QVERIFY(writer.Database().Exec(QStringLiteral("drop table %1").arg(totals)));
        QVERIFY(TDayTotals(writer.Database(), GetOrderTableName()).Create(10));
    }
    openForm();
    // The first page is shown at once, with the full counts, although the totals are not built
    // yet.
    QCOMPARE(panel(1), QStringLiteral("记录数: 10/25  页数: 1/3"));
    TDayTotals days(FStore->Database(), GetOrderTableName());
    QVERIFY(!days.IsReady());
    // The steps run from the event loop while QTRY_VERIFY waits.
    QTRY_VERIFY(days.IsReady());
    bool agrees = false;
    // Agrees reports success through its result and the comparison through its argument.
    QVERIFY(days.Agrees(agrees));
    QVERIFY(agrees);
}

void tst_AppMainForm::upkeepFollowsTheFirstPageAndEachImport()
{
    // The import leaves its orders above the search index's mark and their days' summaries stale: the window
    // brings both up to date after the first page and after each import.
    storeOrders(25);
    auto upToDate = [this] {
        // A row comes back only when the search index mark equals the highest order rowid and the
        // stale days table is empty, that is, when both are up to date.
        TSqliteStatement q(FStore->Database(),
            QStringLiteral("select Indexed from %1 where Indexed = (select max(rowid) from %2) and not exists "
                           "(select 1 from %3)")
                .arg(TSearchIndex::MarkTable(GetOrderTableName()), GetOrderTableName(),
                    TReportDays::StaleTable(GetOrderTableName())));
        return q.Next();
    };
    openForm();
    QTRY_VERIFY(upToDate());
    // Five orders inserted straight into the store raise the highest rowid above the mark.
    for (int i = 26; i <= 30; ++i)
        QVERIFY(FStore->InsertOrder(makeOrder(i)));
    QVERIFY(!upToDate());
    // The window catches up after this kind 5 import notice.
    TEventManager::Instance()->Send(WM_ORDER_IMPORT, 5, 0);
    QTRY_VERIFY(upToDate());
}

void tst_AppMainForm::startsOnPageOneWithCountsAndChoices()
{
    storeOrders(25);
    openForm();
    // A store with orders opens no import window.
    QCOMPARE(FImportWindowsOpened, 0);
    QCOMPARE(FForm->CurrentPage(), 1);
    QCOMPARE(panel(0), QStringLiteral("店铺: 测试小店"));
    QCOMPARE(panel(1), QStringLiteral("记录数: 10/25  页数: 1/3"));
    // 25 orders at 10.20 … 15.00 yuan and 5 yuan postage each.
    QCOMPARE(panel(2), QStringLiteral("销量:25 销售额:¥315.00 邮费:¥125.00 应付积分:25 实付积分:75 返点积分:50"));
    QCOMPARE(panel(3), QString());
    QCOMPARE(FForm->ListModel()->rowCount(), 10);
    // Newest order first: 900025 heads page 1.
    QCOMPARE(FForm->PageOrders().first().OrderID, QStringLiteral("900025"));
    QCOMPARE(FForm->ListModel()->index(0, 0).data().toString(), QStringLiteral("900025"));

    auto* jump = child<QComboBox>("cbJumpPage");
    // One entry per page, written 第n页.
    QCOMPARE(jump->count(), 3);
    QCOMPARE(jump->itemText(2), QStringLiteral("第3页"));
    QCOMPARE(jump->currentIndex(), 0);

    auto* items = child<QComboBox>("cbItemTitle");
    QCOMPARE(items->count(), 3);
    QCOMPARE(items->itemText(0), QStringLiteral("全部商品"));
    QCOMPARE(items->currentIndex(), 0);
    auto* statuses = child<QComboBox>("cbOrderStatus");
    QCOMPARE(statuses->itemText(0), QStringLiteral("所有状态"));
    QCOMPARE(statuses->count(), 3);

    // The first date is that of the oldest order, 1 March at 10:00.
    QCOMPARE(child<QDateEdit>("dtpStartDate")->date(), QDate(2014, 3, 1));
    QCOMPARE(child<QTimeEdit>("dtpStartTime")->time(), QTime(10, 0));
    // The last date is the newest order's payment time.
    QCOMPARE(child<QDateEdit>("dtpEndDate")->date(), QDate(2014, 3, 25));
    QCOMPARE(child<QTimeEdit>("dtpEndTime")->time(), QTime(10, 5));
    QCOMPARE(child<QLineEdit>("edtOrderId")->text(), QString());
    QCOMPARE(child<QLineEdit>("edtOrderId")->placeholderText(), QStringLiteral("订单号码"));
    for (const char* bar : {"ToolBar1", "ToolBar2", "ToolBar3"})
        QVERIFY(child<QToolBar>(bar)->isEnabled());
}

void tst_AppMainForm::pagingRulesAndJumpList()
{
    storeOrders(25);
    openForm();
    const QString totals = panel(2);
    // Each page load resets the model, so the spy counts loads.
    QSignalSpy loads(FForm->ListModel(), &QAbstractItemModel::modelReset);

    // Back and first on page 1 change nothing and do not load again.
    FForm->btnPrevClick();
    FForm->btnFirstClick();
    QCOMPARE(loads.count(), 0);

    child<QPushButton>("btnNext")->click();
    QCOMPARE(FForm->CurrentPage(), 2);
    QCOMPARE(panel(1), QStringLiteral("记录数: 10/25  页数: 2/3"));
    // The totals cover the whole selection, not the page, so paging leaves them as they were.
    QCOMPARE(panel(2), totals);
    QCOMPARE(child<QComboBox>("cbJumpPage")->currentIndex(), 1);
    // Newest first, page 2 holds orders 900015 down to 900006.
    QCOMPARE(FForm->PageOrders().first().OrderID, QStringLiteral("900015"));

    child<QPushButton>("btnLast")->click();
    QCOMPARE(panel(1), QStringLiteral("记录数: 5/25  页数: 3/3"));
    QCOMPARE(FForm->ListModel()->rowCount(), 5);
    loads.clear();
    // Next, last and a jump to the shown page, all on the last page, cause no load.
    FForm->btnNextClick();
    FForm->btnLastClick();
    FForm->cbJumpPageChange(2);
    QCOMPARE(loads.count(), 0);

    FForm->btnPrevClick();
    QCOMPARE(FForm->CurrentPage(), 2);
    // Index 0 of the jump list is page 1.
    FForm->cbJumpPageChange(0);
    QCOMPARE(FForm->CurrentPage(), 1);
    QCOMPARE(panel(2), totals);
    QCOMPARE(child<QComboBox>("cbJumpPage")->count(), 3);
}

void tst_AppMainForm::filterMatchingNothing()
{
    storeOrders(25);
    openForm();
    child<QLineEdit>("edtOrderId")->setText("no such order");
    FForm->btnQueryOrderClick();
    QCOMPARE(FForm->ListModel()->rowCount(), 0);
    // An empty result reads page 1/1, not 1/0.
    QCOMPARE(panel(1), QStringLiteral("记录数: 0/0  页数: 1/1"));
    QCOMPARE(panel(2), QStringLiteral("销量:0 销售额:¥0.00 邮费:¥0.00 应付积分:0 实付积分:0 返点积分:0"));
    // Orders are there, just none that matches: the list stays, empty, and says so.
    QVERIFY(!FForm->EmptyHintShown());
    QVERIFY(!child<QLabel>("lbNoMatch")->isHidden());
    QCOMPARE(child<QLabel>("lbNoMatch")->text(), QStringLiteral("没有找到符合条件的订单"));
    auto* jump = child<QComboBox>("cbJumpPage");
    QCOMPARE(jump->count(), 1);
    QCOMPARE(jump->currentText(), QStringLiteral("第1页"));
    // Showing all orders again hides the label.
    FForm->btnShowAllRecordClick();
    QVERIFY(child<QLabel>("lbNoMatch")->isHidden());
}

void tst_AppMainForm::exactlyOnePageOfOrders()
{
    // Exactly one page size of orders is one page, with no empty page after it: 末页 shows the orders and
    // 下一页 stays there.
    storeOrders(10);
    openForm();
    QCOMPARE(FForm->ListModel()->rowCount(), 10);
    // 10 orders at 10 a page are exactly one page; no empty second page follows.
    QCOMPARE(FForm->PageCount(), 1);
    QCOMPARE(child<QComboBox>("cbJumpPage")->count(), 1);
    FForm->btnLastClick();
    QCOMPARE(FForm->CurrentPage(), 1);
    QCOMPARE(FForm->ListModel()->rowCount(), 10);
    FForm->btnNextClick();
    QCOMPARE(FForm->CurrentPage(), 1);
    QCOMPARE(FForm->ListModel()->rowCount(), 10);
}

void tst_AppMainForm::hiddenColumnsAndBlueCells()
{
    storeOrders(3);
    openForm();
    TOrderListModel* model = FForm->ListModel();
    // All 24 columns are shown by default.
    QCOMPARE(model->columnCount(), 24);
    auto blue = [model]() {
        QStringList captions;
        for (int c = 0; c < model->columnCount(); ++c) {
            // A column counts as blue when its cell in the first row is drawn in pure blue.
            if (model->index(0, c).data(Qt::ForegroundRole).value<QColor>() == QColor(0, 0, 255))
                captions << model->headerData(c, Qt::Horizontal).toString();
        }
        return captions;
    };
    QCOMPARE(blue(), QStringList({"宝贝标题", "数量", "总金额", "会员名", "应付邮费", "实付积分"}));
    QCOMPARE(model->index(0, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 0));
    // The title column starts 160 pixels wide.
    QCOMPARE(list()->horizontalHeader()->sectionSize(1), 160);

    // Saving the settings rebuilds the columns at once, without reloading the page.
    QSignalSpy loads(child<QComboBox>("cbJumpPage"), &QComboBox::currentIndexChanged);
    FConfig->Columns[lcTitle] = false;
    // Code 102 rebuilds the columns from the config at once.
    TEventManager::Instance()->Send(WM_SETTINGS_CHANGED, 102, 0);
    QCOMPARE(model->columnCount(), 23);
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("数量"));
    QCOMPARE(blue().mid(0, 2), QStringList({"数量", "创建时间"}));
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("1"));
    // The column now at position 1 is 数量, 60 pixels wide.
    QCOMPARE(list()->horizontalHeader()->sectionSize(1), 60);
    QCOMPARE(loads.count(), 0);

    // Another code leaves the columns alone.
    FConfig->Columns[lcTitle] = true;
    // Columns[lcTitle] is true again, but code 104 does not rebuild, so 23 columns remain.
    TEventManager::Instance()->Send(WM_SETTINGS_CHANGED, 104, 0);
    QCOMPARE(model->columnCount(), 23);
}

void tst_AppMainForm::headerSortsTheWholeSelection()
{
    // 25 orders on three pages; amounts rise with the order's day, except a few put at the top or bottom.
    QList<TDBOrderDetailModel> orders;
    for (int i = 1; i <= 25; ++i) {
        TDBOrderDetailModel o = makeOrder(i);
        // Order 13 gets the largest amount and order 7 the smallest, so neither follows the day
        // order.
        if (i == 13)
            o.TotalAmount = 999.5;
        if (i == 7)
            o.TotalAmount = 0.5;
        // The letter is 'a' + (i × 7) mod 26; 7 and 26 share no factor, so the 25 names are
        // distinct. For i = 11, 77 mod 26 = 25 gives 买家z, the largest name.
        o.Username = QStringLiteral("买家%1").arg(QChar(char16_t(u'a' + (i * 7) % 26)));
        orders << o;
    }
    store(orders);
    // The same orders sorted here, for comparison.
    auto sortedIds = [&orders](bool descending, const std::function<bool(const TDBOrderDetailModel&)>& keep) {
        QList<TDBOrderDetailModel> kept;
        for (const TDBOrderDetailModel& o : orders)
            if (keep(o))
                kept << o;
        std::sort(kept.begin(), kept.end(), [descending](const auto& a, const auto& b) {
            return descending ? a.TotalAmount > b.TotalAmount : a.TotalAmount < b.TotalAmount;
        });
        return OrderIds(kept);
    };
    // Keeps every order, for sorts over the whole store.
    auto every = [](const TDBOrderDetailModel&) { return true; };
    openForm();
    QHeaderView* header = FForm->findChild<QTableView*>("lvData")->horizontalHeader();
    QCOMPARE(OrderIds(FForm->PageOrders()).first(), QStringLiteral("900025"));
    QCOMPARE(header->sortIndicatorSection(), -1);
    // Page 2 is shown before the sort, to check that sorting starts again from page 1.
    FForm->btnNextClick();

    // The first click: every order of the store, largest first, from page 1 on; ▼ (Qt's AscendingOrder).
    const int amount = sectionOf("总金额");
    FForm->lvDataColumnClick(amount);
    QCOMPARE(FForm->CurrentPage(), 1);
    QCOMPARE(OrderIds(FForm->PageOrders()), sortedIds(true, every).mid(0, 10));
    QCOMPARE(FForm->ListModel()->index(0, 0).data().toString(), QStringLiteral("900013"));
    QCOMPARE(header->sortIndicatorSection(), amount);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    FForm->btnNextClick();
    QCOMPARE(OrderIds(FForm->PageOrders()), sortedIds(true, every).mid(10, 10));
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    FForm->cbJumpPageChange(2);
    // Page 3 holds the last five of the sorted store.
    QCOMPARE(OrderIds(FForm->PageOrders()), sortedIds(true, every).mid(20));

    // A column without a comparison changes nothing, arrow included.
    FForm->lvDataColumnClick(sectionOf("宝贝种类"));
    QCOMPARE(FForm->CurrentPage(), 3);
    QCOMPARE(header->sortIndicatorSection(), amount);

    // The same header again: smallest first, ▲; a filter change keeps the sort.
    FForm->lvDataColumnClick(amount);
    QCOMPARE(OrderIds(FForm->PageOrders()), sortedIds(false, every).mid(0, 10));
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    auto* statuses = child<QComboBox>("cbOrderStatus");
    const int closed = statuses->findText(QStringLiteral("交易关闭"));
    statuses->setCurrentIndex(closed);
    // The handler is called by hand after the combo box is set, standing in for the combo box's
    // own signal.
    FForm->cbOrderStatusChange(closed);
    QCOMPARE(OrderIds(FForm->PageOrders()),
        sortedIds(false, [](const TDBOrderDetailModel& o) { return o.OrderStatus == QStringLiteral("交易关闭"); }));
    QCOMPARE(header->sortIndicatorSection(), amount);
    FForm->btnShowAllRecordClick();
    // Showing all orders again keeps the smallest-first sort.
    QCOMPARE(OrderIds(FForm->PageOrders()), sortedIds(false, every).mid(0, 10));

    // Another header sorts by its column, largest first.
    FForm->lvDataColumnClick(sectionOf("会员名"));
    // Order 11's 买家z is the largest name, so it comes first.
    QCOMPARE(FForm->PageOrders().first().Username, QStringLiteral("买家z"));
    QCOMPARE(header->sortIndicatorSection(), sectionOf("会员名"));
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
}

void tst_AppMainForm::textSearchHoldsForItsPages()
{
    storeOrders(25);
    openForm();
    // The spaces around the name are trimmed before the search.
    child<QLineEdit>("edtUsername")->setText(QStringLiteral(" 买家1 "));
    FForm->btnQueryOrderClick();
    // 买家1 and 买家10 … 买家19; the box shows what was searched.
    QCOMPARE(panel(1), QStringLiteral("记录数: 10/11  页数: 1/2"));
    QCOMPARE(FForm->Filter().Username, QStringLiteral("买家1"));
    QCOMPARE(child<QLineEdit>("edtUsername")->text(), QStringLiteral("买家1"));
    const QString searchTotals = panel(2);

    // Paging stays inside the search's result, with its count and totals.
    FForm->btnNextClick();
    QCOMPARE(FForm->Filter().Username, QStringLiteral("买家1"));
    QCOMPARE(panel(1), QStringLiteral("记录数: 1/11  页数: 2/2"));
    // 买家1 is the oldest of the matches, so it is alone on the last page.
    QCOMPARE(OrderIds(FForm->PageOrders()), QStringList({"900001"}));
    FForm->btnFirstClick();
    QCOMPARE(panel(1), QStringLiteral("记录数: 10/11  页数: 1/2"));
    QCOMPARE(panel(2), searchTotals);

    // A change of another filter drops the search and counts afresh.
    FForm->btnQueryDateTimeClick();
    QCOMPARE(FForm->Filter().Username, QString());
    QCOMPARE(child<QLineEdit>("edtUsername")->text(), QString());
    QCOMPARE(panel(1), QStringLiteral("记录数: 10/25  页数: 1/3"));
    QVERIFY(panel(2) != searchTotals);
}

void tst_AppMainForm::searchPrecedenceAndDateRange()
{
    storeOrders(25);
    openForm();
    child<QLineEdit>("edtUsername")->setText(QStringLiteral("买家"));
    child<QLineEdit>("edtOrderId")->setText(QStringLiteral("900007"));
    // With both boxes filled, the order number wins: the name 买家 alone would match every order.
    FForm->btnQueryOrderClick();
    QCOMPARE(OrderIds(FForm->PageOrders()), QStringList({"900007"}));

    // The pickers always limit the list, an order number search included.
    child<QDateEdit>("dtpStartDate")->setDate(QDate(2014, 3, 10));
    child<QLineEdit>("edtOrderId")->setText(QStringLiteral("900007"));
    FForm->btnQueryOrderClick();
    QCOMPARE(FForm->ListModel()->rowCount(), 0);

    FForm->btnQueryDateTimeClick();
    // Days 10 to 25 hold 16 orders.
    QCOMPARE(panel(1), QStringLiteral("记录数: 10/16  页数: 1/2"));
    // The start time stays that of the time picker, 10:00.
    QCOMPARE(FForm->Filter().StartDateTime, StoreTextToDateTime("2014-03-10 10:00:00"));

    FForm->btnShowAllRecordClick();
    // Showing all orders puts the start date back on the oldest order.
    QCOMPARE(child<QDateEdit>("dtpStartDate")->date(), QDate(2014, 3, 1));
    QCOMPARE(panel(1), QStringLiteral("记录数: 10/25  页数: 1/3"));
    child<QLineEdit>("edtLogisticsID")->setText(QStringLiteral("SF7"));
    FForm->btnQueryOrderClick();
    QCOMPARE(OrderIds(FForm->PageOrders()), QStringList({"900007"}));
}

void tst_AppMainForm::itemAndStatusChoices()
{
    storeOrders(25);
    openForm();
    auto* items = child<QComboBox>("cbItemTitle");
    auto* statuses = child<QComboBox>("cbOrderStatus");
    const int closed = statuses->findText(QStringLiteral("交易关闭"));
    QVERIFY(closed > 0);
    // From page 2, a status change goes back to page 1.
    FForm->btnNextClick();
    statuses->setCurrentIndex(closed);
    FForm->cbOrderStatusChange(closed);
    QCOMPARE(FForm->CurrentPage(), 1);
    // 5 of the 25 orders are closed.
    QCOMPARE(panel(1), QStringLiteral("记录数: 5/5  页数: 1/1"));

    const int dress = items->findText(QStringLiteral("连衣裙"));
    items->setCurrentIndex(dress);
    FForm->cbItemTitleChange(dress);
    QCOMPARE(FForm->Filter().ItemTitle, QStringLiteral("连衣裙"));
    // Orders 10 and 20 are both closed and dresses.
    QCOMPARE(panel(1), QStringLiteral("记录数: 2/2  页数: 1/1"));

    // The item choice is held between loads; the status is read from the list at each load.
    statuses->setCurrentIndex(0);
    FForm->cbOrderStatusChange(0);
    // The dress choice alone matches 12 orders.
    QCOMPARE(panel(1), QStringLiteral("记录数: 10/12  页数: 1/2"));
    items->setCurrentIndex(0);
    FForm->cbItemTitleChange(0);
    QCOMPARE(FForm->Filter().ItemTitle, QString());
    QCOMPARE(panel(1), QStringLiteral("记录数: 10/25  页数: 1/3"));

    // Called without moving the combo box; showing all orders then clears both the filter and the
    // box.
    FForm->cbItemTitleChange(dress);
    FForm->btnShowAllRecordClick();
    QCOMPARE(FForm->Filter().ItemTitle, QString());
    QCOMPARE(items->currentIndex(), 0);
    QCOMPARE(panel(1), QStringLiteral("记录数: 10/25  页数: 1/3"));
}

void tst_AppMainForm::searchEditPlaceholders()
{
    storeOrders(25);
    openForm();
    FForm->show();
    QApplication::setActiveWindow(FForm.get());
    QVERIFY(QTest::qWaitForWindowActive(FForm.get()));
    auto* tracking = child<QLineEdit>("edtLogisticsID");
    QCOMPARE(tracking->placeholderText(), QStringLiteral("快递单号"));
    QCOMPARE(tracking->text(), QString());

    // Enter searches; the box keeps the searched text and the focus, and what is typed next is the search.
    tracking->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(tracking->hasFocus());
    QTest::keyClicks(tracking, "SF12");
    QTest::keyClick(tracking, Qt::Key_Return);
    QCOMPARE(OrderIds(FForm->PageOrders()), QStringList({"900012"}));
    QCOMPARE(tracking->text(), QStringLiteral("SF12"));
    // The box keeps focus after the search, so the next search can be typed at once.
    QVERIFY(tracking->hasFocus());
    // All of the old text is selected, so the new typing replaces it.
    tracking->selectAll();
    QTest::keyClicks(tracking, "SF7");
    QTest::keyClick(tracking, Qt::Key_Return);
    QCOMPARE(FForm->Filter().LogisticsID, QStringLiteral("SF7"));
    QCOMPARE(OrderIds(FForm->PageOrders()), QStringList({"900007"}));

    // A text typed but not searched changes nothing until 查询.
    // Typing into another box clears this one: one search at a time.
    auto* name = child<QLineEdit>("edtUsername");
    name->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(name->hasFocus());
    // Typing a single character into the name box clears the other search boxes.
    QTest::keyClicks(name, "x");
    QCOMPARE(tracking->text(), QString());
    QCOMPARE(child<QLineEdit>("edtOrderId")->text(), QString());
    // Set but not searched: paging keeps the filter of the last search, so the name is not
    // applied.
    name->setText(QStringLiteral("买家2"));
    FForm->btnNextClick();
    QCOMPARE(FForm->Filter().Username, QString());
}

void tst_AppMainForm::quickRangeLoadsPageOne()
{
    storeOrders(25);
    openForm();
    // A fixed clock half a second past 16:00 on 31 March 2014, after the newest order.
    FForm->SetClock([] { return QDateTime(QDate(2014, 3, 31), QTime(16, 0, 0, 500)); });
    FForm->btnNextClick();
    TPopupMenuDate* menu = FForm->DateMenu();
    menu->PopupMenuDatePopup();
    // The menu defaults to the whole store, and its last entry is the year the orders fall in.
    QCOMPARE(menu->defaultAction()->objectName(), QStringLiteral("s_DALL"));
    QCOMPARE(menu->actions().last()->objectName(), QStringLiteral("pop_CYear2014"));

    QAction* week = menu->findChild<QAction*>("pop_Week");
    QVERIFY(week);
    // The quick range goes back to page 1, from the page 2 shown before.
    week->trigger();
    QCOMPARE(FForm->CurrentPage(), 1);
    QCOMPARE(child<QDateEdit>("dtpStartDate")->date(), QDate(2014, 3, 24));
    QCOMPARE(child<QTimeEdit>("dtpEndTime")->time(), QTime(23, 59, 59));
    // Orders of 24 and 25 March.
    QCOMPARE(panel(1), QStringLiteral("记录数: 2/2  页数: 1/1"));

    // 本月 ends at the clock, fraction included; the filter sees whole seconds.
    QVERIFY(menu->ApplyEntry("pop_Tomonth"));
    QCOMPARE(child<QTimeEdit>("dtpEndTime")->time(), QTime(16, 0, 0, 500));
    // The picker keeps the 500 ms, but the filter drops them.
    QCOMPARE(FForm->Filter().EndDateTime, StoreTextToDateTime("2014-03-31 16:00:00"));

    QVERIFY(menu->ApplyEntry("s_D1"));
    // No order falls in s_D1's range at this clock.
    QCOMPARE(panel(1), QStringLiteral("记录数: 0/0  页数: 1/1"));
    QVERIFY(menu->ApplyEntry("s_DALL"));
    QCOMPARE(panel(1), QStringLiteral("记录数: 10/25  页数: 1/3"));
}

void tst_AppMainForm::emptyStoreOpensImportThenFinishedImportShowsOrders()
{
    openForm();
    // FormCreate on an empty store opens the import window once by itself.
    QCOMPARE(FImportWindowsOpened, 1);
    // No load has happened: page and page count are both 0.
    QCOMPARE(FForm->CurrentPage(), 0);
    QCOMPARE(FForm->PageCount(), 0);
    QCOMPARE(panel(1), QString());
    QCOMPARE(panel(0), QStringLiteral("店铺: 测试小店"));
    // Where the list would be: what to do first, and the way to do it; the pickers hold no 1899 date.
    QVERIFY(FForm->EmptyHintShown());
    QCOMPARE(child<QLabel>("lbEmptyHint")->text(), QStringLiteral("还没有订单数据, 点击 导入淘宝销售订单 开始"));
    child<QPushButton>("btnEmptyImport")->click();
    QCOMPARE(FImportWindowsOpened, 2);
    // The date pickers are blank rather than showing a default date.
    QCOMPARE(child<QDateEdit>("dtpStartDate")->text().trimmed(), QString());
    QCOMPARE(child<QDateEdit>("dtpEndDate")->text().trimmed(), QString());
    QCOMPARE(child<QComboBox>("cbItemTitle")->currentText(), QStringLiteral("所有宝贝"));
    // Before the first load the combo boxes show 所有宝贝 and 交易成功; after it they change to 全部商品 and
    // 所有状态, as checked below.
    QCOMPARE(child<QComboBox>("cbOrderStatus")->currentText(), QStringLiteral("交易成功"));
    QCOMPARE(child<QComboBox>("cbJumpPage")->count(), 0);
    // Before the first load only 首页 does anything.
    FForm->btnNextClick();
    FForm->btnLastClick();
    QCOMPARE(FForm->CurrentPage(), 0);

    // The quick range with no order dates read: the single year 1899 and a zero range.
    FForm->DateMenu()->PopupMenuDatePopup();
    QCOMPARE(FForm->DateMenu()->actions().last()->text(), QStringLiteral("1899年"));

    for (int i = 1; i <= 12; ++i)
        QVERIFY(FStore->InsertOrder(makeOrder(i)));
    // Kinds 1 to 4, even with a count of 12, do not load a page.
    for (quint8 kind : {1, 2, 3, 4})
        TEventManager::Instance()->Send(WM_ORDER_IMPORT, kind, 12);
    QCOMPARE(FForm->CurrentPage(), 0);
    // The kind 5 notice loads page 1 and hides the hint.
    TEventManager::Instance()->Send(WM_ORDER_IMPORT, 5, 0);
    QCOMPARE(FForm->CurrentPage(), 1);
    QVERIFY(!FForm->EmptyHintShown());
    QCOMPARE(child<QDateEdit>("dtpStartDate")->text(), QStringLiteral("2014-03-01"));
    QCOMPARE(panel(1), QStringLiteral("记录数: 10/12  页数: 1/2"));
    QCOMPARE(child<QComboBox>("cbItemTitle")->itemText(0), QStringLiteral("全部商品"));
    QCOMPARE(child<QComboBox>("cbOrderStatus")->currentText(), QStringLiteral("所有状态"));
    QCOMPARE(child<QDateEdit>("dtpStartDate")->date(), QDate(2014, 3, 1));
    // The last date is that of the newest of the 12 orders, 12 March.
    QCOMPARE(child<QDateEdit>("dtpEndDate")->date(), QDate(2014, 3, 12));
    QCOMPARE(FForm->FirstOrderDate(), StoreTextToDateTime("2014-03-01 10:00:00"));

    // 所有时间范围 now spans the store.
    FForm->DateMenu()->PopupMenuDatePopup();
    QCOMPARE(FForm->DateMenu()->actions().last()->objectName(), QStringLiteral("pop_CYear2014"));
    child<QDateEdit>("dtpStartDate")->setDate(QDate(2014, 3, 11));
    FForm->btnQueryDateTimeClick();
    // The 11th and 12th of March leave 2 orders.
    QCOMPARE(panel(1), QStringLiteral("记录数: 2/2  页数: 1/1"));
    QVERIFY(FForm->DateMenu()->ApplyEntry("s_DALL"));
    QCOMPARE(panel(1), QStringLiteral("记录数: 10/12  页数: 1/2"));
}

void tst_AppMainForm::allOrdersCleared()
{
    storeOrders(25);
    openForm();
    FForm->btnNextClick();
    const int titles = child<QComboBox>("cbItemTitle")->count();
    QVERIFY(FStore->DeleteAllOrders());
    // After all orders are deleted, code 103 reloads to an empty page 1 and brings back the
    // empty-store hint.
    TEventManager::Instance()->Send(WM_SETTINGS_CHANGED, 103, 0);
    QCOMPARE(FForm->CurrentPage(), 1);
    QCOMPARE(FForm->ListModel()->rowCount(), 0);
    QCOMPARE(panel(1), QStringLiteral("记录数: 0/0  页数: 1/1"));
    QCOMPARE(panel(2), QStringLiteral("销量:0 销售额:¥0.00 邮费:¥0.00 应付积分:0 实付积分:0 返点积分:0"));
    QVERIFY(FForm->EmptyHintShown());
    // Choices and dates stay as they were.
    QCOMPARE(child<QComboBox>("cbItemTitle")->count(), titles);
    QCOMPARE(FForm->FirstOrderDate(), StoreTextToDateTime("2014-03-01 10:00:00"));
}

void tst_AppMainForm::copyMenu()
{
    TDBOrderDetailModel shortName = makeOrder(1);
    shortName.Username = QStringLiteral("张三");
    shortName.TotalAmount = 12.5;
    TDBOrderDetailModel longName = makeOrder(2);
    longName.Username = QStringLiteral("张三丰");
    longName.TotalAmount = 100.5;
    store({shortName, longName});
    openForm();
    auto names = [this]() {
        // Object names of the menu's entries, leaving out separators.
        QStringList result;
        for (QAction* a : FForm->CopyMenu()->actions()) {
            if (!a->isSeparator())
                result << a->objectName();
        }
        return result;
    };

    // No row selected: an empty menu, which is not shown.
    FForm->PopupMenuItemPopup();
    // With no row selected, the menu is left empty and not shown.
    QVERIFY(FForm->CopyMenu()->isEmpty());

    selectRow(1); // 张三, one item, 12.5 yuan
    FForm->PopupMenuItemPopup();
    const QStringList shortEntries = names();
    QVERIFY(!shortEntries.contains("pmi_2")); // 数量 "1"
    QVERIFY(!shortEntries.contains("pmi_6")); // 总金额 "12.5"
    QVERIFY(!shortEntries.contains("pmi_7")); // 会员名 "张三"
    // The menu starts with pmi_00, a disabled caption, followed by entries numbered by column.
    QCOMPARE(shortEntries.mid(0, 3), QStringList({"pmi_00", "pmi_0", "pmi_1"}));
    QVERIFY(!FForm->CopyMenu()->actions().first()->isEnabled());
    QCOMPARE(FForm->CopyMenu()->actions().first()->text(), QStringLiteral("点击菜单项进行复制"));

    selectRow(0); // 张三丰, 100.5 yuan
    FForm->PopupMenuItemPopup();
    QVERIFY(names().contains("pmi_6"));
    QAction* member = FForm->CopyMenu()->findChild<QAction*>("pmi_7");
    QVERIFY(member);
    QCOMPARE(member->text(), QStringLiteral("张三丰"));
    // Triggering puts the entry's text on the clipboard and raises one information box.
    member->trigger();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("张三丰"));
    QCOMPARE(FMessages.size(), 1);
    QCOMPARE(FMessages[0].Text, QStringLiteral("数据已经成功复制,请需要的位置CTRL+V粘贴"));
    QCOMPARE(FMessages[0].Caption, QStringLiteral("复制数据"));
    QCOMPARE(FMessages[0].Icon, TMessageBox::miInformation);

    // With columns hidden the entries follow the display positions.
    FConfig->Columns[lcTitle] = false;
    // With the title column hidden, the member name moves from display position 7 to 6, and the
    // entry names move with it.
    FForm->WMSettingsChanged(102);
    selectRow(0);
    FForm->PopupMenuItemPopup();
    QCOMPARE(FForm->CopyMenu()->findChild<QAction*>("pmi_6")->text(), QStringLiteral("张三丰"));
}

void tst_AppMainForm::detailsWindow()
{
    storeOrders(3);
    openForm();
    // Nothing selected: no window.
    bool opened = false;
    // A zero timer fires inside the modal window's own event loop, so it can read and close a
    // details window that is blocking lvDataDblClick.
    QTimer::singleShot(0, this, [&opened] {
        if (QApplication::activeModalWidget()) {
            opened = true;
            QApplication::activeModalWidget()->close();
        }
    });
    FForm->lvDataDblClick();
    // With nothing selected no window opened, so the timer only fires here, finding no modal
    // widget.
    QTest::qWait(10);
    QVERIFY(!opened);

    // Three orders, newest first: row 1 is 900002.
    selectRow(1);
    QString shownId;
    QTimer::singleShot(0, this, [&shownId] {
        auto* details = qobject_cast<TOrderDetailsForm*>(QApplication::activeModalWidget());
        if (!details)
            return;
        shownId = details->findChild<QLineEdit*>("edtOrderId")->text();
        details->findChild<QPushButton*>("btnClose")->click();
    });
    FForm->lvDataDblClick();
    QCOMPARE(shownId, QStringLiteral("900002"));
    QVERIFY(!QApplication::activeModalWidget());
    // After closing, no details window is left among the top-level widgets.
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<TOrderDetailsForm*>(w));
}

void tst_AppMainForm::exportButtonAndMenuOpenTheExportWindow()
{
    storeOrders(5);
    openForm();
    FForm->show();
    auto* button = child<QPushButton>("btnReport_Export");
    auto* menuEntry = child<QAction>("miExportData");
    QVERIFY(button->isEnabled());
    QVERIFY(menuEntry->isEnabled());
    int opened = 0;
    // Arms a zero timer that fires inside the export window's modal loop; only a modal window
    // listing exactly two statuses is counted.
    const auto closeWhenShown = [&opened] {
        QTimer::singleShot(0, [&opened] {
            if (TExportDataForm* form = ExportDataForm()) {
                // The window reads the main window's store: its statuses are the shop's.
                if (form->isModal() && form->findChild<QListWidget*>("cbStatusItems")->count() == 2)
                    ++opened;
                form->close();
            }
        });
    };
    closeWhenShown();
    button->click();
    closeWhenShown();
    menuEntry->trigger();
    QCOMPARE(opened, 2);
    // After closing, ExportDataForm() finds no window.
    QVERIFY(!ExportDataForm());
}

void tst_AppMainForm::panelsFitAMillionOrders()
{
    // A million orders at 100 a page are 10,000 pages; one order a page gives as many from 10,000 orders,
    // whose amounts and scores sum past what a million usual orders come to.
    FConfig->PageSize = 1;
    {
        TDataModule1 writer;
        QVERIFY(writer.Open(FConfig->DataSource));
        QVERIFY(writer.CreateOrderTable(GetOrderTableName()));
        writer.PrepareOrderTable(GetOrderTableName());
        // All 10,000 inserts go in one transaction.
        auto transaction = writer.StartTransaction();
        QVERIFY(transaction);
        TDBOrderDetailModel o = makeOrder(1);
        o.ItemCount = 150;
        o.TotalAmount = 99999.99;
        o.Postage = 999.99;
        o.PayScore = o.ActualScore = o.BackScore = 9999;
        for (int i = 0; i < 10000; ++i) {
            // Order numbers 10^18 + i are 19 digits long and all distinct.
            o.OrderID = QString::number(1000000000000000000LL + i);
            QVERIFY(writer.InsertOrder(o));
        }
        QVERIFY(transaction->Commit());
    }
    openForm();
    showForm();
    QCOMPARE(FForm->size(), QSize(TAppMainForm::DefaultWidth, TAppMainForm::DefaultHeight));
    QCOMPARE(FForm->PageCount(), 10000);
    FForm->btnLastClick();
    // Panel 1 is written by hand with the million-order counts.
    FForm->ShowPageInfo(100, 1000000);
    QCOMPARE(panel(1), QStringLiteral("记录数: 100/1000000  页数: 10000/10000"));
    // Each total is over the 10,000 stored orders: 150 × 10,000 = 1,500,000 items, 99,999.99 ×
    // 10,000 = ¥999,999,900.00 and 999.99 × 10,000 = ¥9,999,900.00.
    QVERIFY(panel(2).startsWith(QStringLiteral("销量:1500000 销售额:¥999,999,900.00 邮费:¥9,999,900.00")));
    // The status bar layout is applied first, so the widths read below are final.
    FForm->statusBar()->layout()->activate();
    QApplication::processEvents();

    for (int i = 0; i < 3; ++i) {
        const QLabel* label = FForm->StatusPanel(i);
        QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width(),
            qPrintable(QStringLiteral("%1: %2 px for %3")
                           .arg(label->text())
                           .arg(label->contentsRect().width())
                           .arg(label->fontMetrics().horizontalAdvance(label->text()))));
    }
    // The shop panel is only as wide as its text.
    const QLabel* shop = FForm->StatusPanel(0);
    // 8 pixels of slack are allowed beyond the text width.
    QVERIFY(shop->contentsRect().width() <= shop->fontMetrics().horizontalAdvance(shop->text()) + 8);

    auto* jump = child<QComboBox>("cbJumpPage");
    QCOMPARE(jump->currentText(), QStringLiteral("第10000页"));
    // Within the tool bar, not pushed into its overflow menu.
    QVERIFY(jump->isVisible());
    QVERIFY(jump->mapTo(FForm.get(), QPoint(jump->width(), 0)).x() <= FForm->width());
    const QLineEdit* jumpEdit = jump->lineEdit();
    // The edit draws its text 2 pixels in from each side.
    QVERIFY(jumpEdit->fontMetrics().horizontalAdvance(jump->currentText()) <= jumpEdit->contentsRect().width() - 4);
    // The edit lies within the combo box, so the drop-down arrow does not cover its text.
    QVERIFY(jumpEdit->geometry().right() < jump->width());

    // A narrower window shortens the totals; it is never widened by them.
    FForm->resize(640, TAppMainForm::DefaultHeight);
    QApplication::processEvents();
    // The panels do not set a minimum width that would hold the window open at 640 pixels.
    QCOMPARE(FForm->width(), 640);
}

void tst_AppMainForm::columnsFitTheirValues()
{
    QList<TDBOrderDetailModel> orders;
    for (int i = 1; i <= 3; ++i) {
        TDBOrderDetailModel o = makeOrder(i);
        // 18 digits plus i make 19-digit order numbers, checked below.
        o.OrderID = QStringLiteral("450378912345678901%1").arg(i);
        o.OrderCreateDate = QStringLiteral("2024-12-2%1 23:58:59").arg(i);
        o.OrderPayDate = QStringLiteral("2024-12-2%1 23:59:59").arg(i);
        o.LogisticsID = QStringLiteral("JDVA2841092735612%1").arg(i);
        o.ContactPhone = QStringLiteral("0571-88886666-120");
        orders << o;
    }
    store(orders);
    openForm();
    showForm();
    QCOMPARE(FForm->ListModel()->index(0, 0).data().toString().size(), 19);
    const QAbstractItemView* view = list();
    for (const QString& caption : QStringList {"订单ID", "创建时间", "付款时间", "物流单号", "联系手机"}) {
        const int c = sectionOf(caption);
        // Each column is at least as wide as its widest value.
        QVERIFY2(view->sizeHintForColumn(c) <= header()->sectionSize(c), qPrintable(caption));
    }
    // Every caption with room for the sort arrow.
    for (int c = 0; c < header()->count(); ++c)
        QVERIFY2(header()->sectionSizeHint(c) <= header()->sectionSize(c), qPrintable(captions()[c]));
}

void tst_AppMainForm::layoutKeptBetweenRuns()
{
    storeOrders(3);
    // The settings are saved once with a new identity, so their bytes can be compared after the
    // window closes.
    FConfig->Identity = QStringLiteral("小店");
    QVERIFY(FConfig->Save());
    QFile settings(FConfig->FileName());
    QVERIFY(settings.open(QIODevice::ReadOnly));
    const QByteArray settingsBefore = settings.readAll();
    settings.close();

    openForm();
    showForm();
    // The window state file is kept in the documents folder, which init points at the temporary
    // folder.
    const QString stateFile = FDir->filePath("quillmark-window.ini");
    QCOMPARE(FForm->WindowStateFile(), stateFile);
    header()->resizeSection(sectionOf("宝贝标题"), 300);
    // Dragging 会员名 to second place moves the column: the blue cells go by what stands where.
    const int member = sectionOf("会员名");
    const int y = header()->height() / 2;
    const QPoint from(header()->sectionViewportPosition(member) + 10, y);
    const QPoint to(header()->sectionViewportPosition(1) + 10, y);
    QTest::mousePress(header()->viewport(), Qt::LeftButton, {}, from);
    // The pointer moves in four steps, as a dragging hand would, not in one jump.
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(header()->viewport(), from + (to - from) * step / 4);
    QTest::mouseRelease(header()->viewport(), Qt::LeftButton, {}, to);
    QCOMPARE(captions().mid(0, 3), QStringList({"订单ID", "会员名", "宝贝标题"}));
    // Row 0 is the newest of three orders, 900003, whose member name is 买家3; in its new place it
    // is still blue.
    QCOMPARE(FForm->ListModel()->index(0, 1).data().toString(), QStringLiteral("买家3"));
    QCOMPARE(FForm->ListModel()->index(0, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 255));
    // The order number stays first.
    header()->moveSection(0, 4);
    header()->moveSection(5, 0);
    QCOMPARE(captions().first(), QStringLiteral("订单ID"));
    for (int c = 0; c < header()->count(); ++c)
        QCOMPARE(header()->visualIndex(c), c);
    FForm->setGeometry(40, 60, 700, 500);
    // Closing writes the layout and geometry to the state file; the settings file stays byte for
    // byte as it was.
    FForm->close();

    QVERIFY(QFile::exists(stateFile));
    QVERIFY(settings.open(QIODevice::ReadOnly));
    QCOMPARE(settings.readAll(), settingsBefore);
    settings.close();

    FForm.reset();
    openForm();
    // The next window reads back the column order and the 300-pixel width; the geometry applies
    // once shown.
    QCOMPARE(captions().mid(0, 3), QStringList({"订单ID", "会员名", "宝贝标题"}));
    QCOMPARE(header()->sectionSize(sectionOf("宝贝标题")), 300);
    showForm();
    QCOMPARE(FForm->geometry(), QRect(40, 60, 700, 500));

    // Hiding a column in the settings keeps the others' order; showing it again puts it back by its neighbour.
    FConfig->Columns[lcTitle] = false;
    FForm->WMSettingsChanged(102);
    // Hiding the title keeps 会员名 in second place; showing it again puts it back after 会员名.
    QCOMPARE(captions().mid(0, 3), QStringList({"订单ID", "会员名", "数量"}));
    FConfig->Columns[lcTitle] = true;
    FForm->WMSettingsChanged(102);
    QCOMPARE(captions().mid(0, 3), QStringList({"订单ID", "会员名", "宝贝标题"}));

    // Another file, as a test or a second setup gives it: the usual layout.
    FForm.reset();
    FForm = std::make_unique<TAppMainForm>(FStore.get());
    FForm->SetImportWindowOpener([](TAppMainForm*) {});
    // A state file that does not exist yet gives the default columns and size.
    FForm->SetWindowStateFile(FDir->filePath("other/window.ini"));
    QVERIFY(FForm->FormCreate());
    QCOMPARE(captions().mid(0, 2), QStringList({"订单ID", "宝贝标题"}));
    QCOMPARE(FForm->size(), QSize(TAppMainForm::DefaultWidth, TAppMainForm::DefaultHeight));
}

void tst_AppMainForm::sortArrowShowsTheSort()
{
    storeOrders(4);
    openForm();
    showForm();
    QCOMPARE(header()->sortIndicatorSection(), -1);
    // Clicks at the middle of a section through the header's viewport, as the mouse would.
    auto click = [this](const QString& caption) {
        const int c = sectionOf(caption);
        QTest::mouseClick(header()->viewport(), Qt::LeftButton, {},
            QPoint(header()->sectionViewportPosition(c) + header()->sectionSize(c) / 2, header()->height() / 2));
    };
    // Qt draws ▼ for its AscendingOrder: the first click sorts largest first and shows ▼; a second click on
    // the same header turns both; another header starts largest first again.
    click("总金额");
    QCOMPARE(header()->sortIndicatorSection(), sectionOf("总金额"));
    QCOMPARE(header()->sortIndicatorOrder(), Qt::AscendingOrder);
    // Amounts rise with the day, so the largest is order 4's.
    QCOMPARE(OrderIds(FForm->PageOrders()), QStringList({"900004", "900003", "900002", "900001"}));
    click("会员名");
    QCOMPARE(header()->sortIndicatorSection(), sectionOf("会员名"));
    QCOMPARE(header()->sortIndicatorOrder(), Qt::AscendingOrder);
    QCOMPARE(OrderIds(FForm->PageOrders()), QStringList({"900004", "900003", "900002", "900001"}));
    click("会员名");
    QCOMPARE(header()->sortIndicatorOrder(), Qt::DescendingOrder);
    // The second click sorts smallest first: 买家1 leads.
    QCOMPARE(OrderIds(FForm->PageOrders()), QStringList({"900001", "900002", "900003", "900004"}));
    // A column that sorts nothing leaves the arrow where it was.
    click("宝贝种类");
    QCOMPARE(header()->sortIndicatorSection(), sectionOf("会员名"));
    QCOMPARE(header()->sortIndicatorOrder(), Qt::DescendingOrder);
    // A new load keeps the sort and its arrow.
    FForm->btnQueryDateTimeClick();
    QCOMPARE(header()->sortIndicatorSection(), sectionOf("会员名"));
    QCOMPARE(header()->sortIndicatorOrder(), Qt::DescendingOrder);
    QCOMPARE(OrderIds(FForm->PageOrders()), QStringList({"900001", "900002", "900003", "900004"}));
}

void tst_AppMainForm::typedPageNumber_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("page");
    // 25 orders, 3 pages, page 2 shown.
    QTest::newRow("a number") << "3" << 3;
    QTest::newRow("as the list writes it") << "第1页" << 1;
    // 40 is beyond the 3 pages, so the last page is taken; letters and an empty box leave page 2.
    QTest::newRow("beyond the last page") << "40" << 3;
    QTest::newRow("letters are not taken") << "abc" << 2;
    QTest::newRow("nothing") << "" << 2;
}

void tst_AppMainForm::typedPageNumber()
{
    QFETCH(QString, typed);
    QFETCH(int, page);
    storeOrders(25);
    openForm();
    showForm();
    FForm->btnNextClick();
    auto* jump = child<QComboBox>("cbJumpPage");
    // A click into the box selects the page shown, so what is typed replaces it.
    QTest::mouseClick(jump->lineEdit(), Qt::LeftButton, {}, jump->lineEdit()->rect().center());
    QTRY_VERIFY(jump->lineEdit()->hasSelectedText());
    // Typed as the input method would give it; the list's own checks apply.
    jump->lineEdit()->insert(typed);
    QTest::keyClick(jump->lineEdit(), Qt::Key_Return);
    QCOMPARE(FForm->CurrentPage(), page);
    QCOMPARE(jump->currentText(), QStringLiteral("第%1页").arg(page));
    // The typed text is not added to the list as a new entry.
    QCOMPARE(jump->count(), 3);

    // Typed after the page shown, the cursor left at its end.
    jump->lineEdit()->end(false);
    QTest::keyClicks(jump->lineEdit(), "2");
    QTest::keyClick(jump->lineEdit(), Qt::Key_Return);
    QCOMPARE(FForm->CurrentPage(), 2);
}

void tst_AppMainForm::keyboard()
{
    storeOrders(25);
    openForm();
    showForm();
    list()->setFocus();
    QTRY_VERIFY(list()->hasFocus());

    // Ctrl+PageDown goes to the next page; on the last page an extra press stays there.
    QTest::keyClick(list(), Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(FForm->CurrentPage(), 2);
    QTest::keyClick(list(), Qt::Key_PageDown, Qt::ControlModifier);
    QTest::keyClick(list(), Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(FForm->CurrentPage(), 3);
    QTest::keyClick(list(), Qt::Key_PageUp, Qt::ControlModifier);
    QCOMPARE(FForm->CurrentPage(), 2);

    // Ctrl+C: the row as the list shows it, tab-separated, in the columns' shown order.
    FConfig->Columns[lcTitle] = false;
    FForm->WMSettingsChanged(102);
    // With the title hidden and 会员名 moved to position 1, the copied cells follow what is shown.
    header()->moveSection(sectionOf("会员名"), 1);
    selectRow(0);
    QTest::keyClick(list(), Qt::Key_C, Qt::ControlModifier);
    const QStringList cells = QApplication::clipboard()->text().split('\t');
    QCOMPARE(cells.size(), 23);
    // Page 2's first row is 900015.
    QCOMPARE(cells.mid(0, 3), QStringList({"900015", QStringLiteral("买家15"), "1"}));
    QCOMPARE(cells, FForm->ListModel()->RowTexts(0));
    // Ctrl+C raises no box, unlike the copy menu.
    QVERIFY(FMessages.isEmpty());

    // Enter opens the selected row's details.
    QString shownId;
    QTimer::singleShot(0, this, [&shownId] {
        if (auto* details = qobject_cast<TOrderDetailsForm*>(QApplication::activeModalWidget())) {
            shownId = details->findChild<QLineEdit*>("edtOrderId")->text();
            details->close();
        }
    });
    selectRow(1);
    QTest::keyClick(list(), Qt::Key_Return);
    // Row 1 of page 2 is 900014.
    QCOMPARE(shownId, QStringLiteral("900014"));
}

void tst_AppMainForm::narrowWindowKeepsEveryControl_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("800") << 800;
    QTest::newRow("1024") << 1024;
    QTest::newRow("1366") << 1366;
    QTest::newRow("back to 1600") << 1600;
}

void tst_AppMainForm::narrowWindowKeepsEveryControl()
{
    QFETCH(int, width);
    storeOrders(25);
    openForm();
    showForm();
    // Each width is set after 800, so the 1600 row widens a narrowed window back.
    FForm->resize(800, 600);
    FForm->resize(width, 600);
    QApplication::processEvents();
    QCOMPARE(FForm->width(), width);
    // Every control of the tool bars is on a row of its own, within the window: none in a "»" menu.
    const char* controls[] = {"btnReport_Details", "btnReport_OrderHours", "btnReport_Export", "edtOrderId",
        "btnQueryOrder", "dtpStartDate", "btnQueryDateTime", "btnFastQueryDate", "btnShowAllRecord", "cbItemTitle",
        "cbOrderStatus", "btnFirst", "btnNext", "btnLast", "cbJumpPage"};
    for (const char* name : controls) {
        const QWidget* w = child<QWidget>(name);
        QVERIFY2(w && w->isVisible(), name);
        const QRect inWindow(w->mapTo(FForm.get(), QPoint(0, 0)), w->size());
        QVERIFY2(inWindow.left() >= 0 && inWindow.right() < width,
            qPrintable(
                QStringLiteral("%1 at %2..%3").arg(QLatin1String(name)).arg(inWindow.left()).arg(inWindow.right())));
    }
    // Qt names a tool bar's overflow button qt_toolbar_ext_button; none of them may be visible.
    for (QToolButton* more : FForm->findChildren<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
        QVERIFY(!more->isVisible());
    // The shop and the counts stay whole; only the totals give way.
    FForm->statusBar()->layout()->activate();
    // Only the shop and count panels are held to their full text; the totals panel may be cut
    // short.
    for (int i = 0; i < 2; ++i) {
        const QLabel* label = FForm->StatusPanel(i);
        QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width(),
            qPrintable(label->text()));
    }
}

QTEST_MAIN(tst_AppMainForm)
#include "tst_AppMainForm.moc"
