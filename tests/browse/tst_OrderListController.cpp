// The main list's controller on a real store in a temporary folder, without a window: paging, the search
// that holds for its pages, the filter, the sort and what a load hands the window.
#include "browse/OrderListController.h"
#include "common/OrderBuilders.h"
#include "store/Config.h"
#include "store/DataModule1.h"
#include "store/OrderTable.h"

#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>

namespace {
// The month of sales; every third order's amount falls as the others rise, so amount order is not date order.
TDBOrderDetailModel makeOrder(int i)
{
    TDBOrderDetailModel o = MarchOrder(i);
    if (i % 3 == 0)
        o.TotalAmount = 100 - i;
    return o;
}

/// The controls as the window shows them after start-up: every status, the store's whole date span.
TFilterControls allOrders()
{
    TFilterControls c;
    c.StartDate = QDate(2014, 3, 1);
    c.StartTime = QTime(10, 0);
    c.EndDate = QDate(2014, 3, 31);
    c.EndTime = QTime(23, 59, 59);
    return c;
}
} // namespace

class tst_OrderListController : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void pagesCountsAndTotals();
    void searchHoldsForItsPages();
    void controlsAndItemTitleMakeTheFilter();
    void sortCoversTheSelectionAndHolds();
    void emptyStoreAndStoreChoices();

private:
    void storeOrders(int count);

    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TConfig> FConfig;
    std::unique_ptr<TDataModule1> FStore;
    std::unique_ptr<TOrderListController> FList;
};

void tst_OrderListController::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    FConfig = std::make_unique<TConfig>(FDir->filePath("dbconfig.ini"));
    FConfig->PageSize = 10;
    TConfig::SetInstance(FConfig.get());
    SetShopIdentity(QStringLiteral("测试小店"));
    FStore = std::make_unique<TDataModule1>();
    QCOMPARE(FStore->OpenShopTable(FDir->filePath("orders.dat")), TDataModule1::TOpenShop::Ready);
    FList = std::make_unique<TOrderListController>(FStore.get());
}

void tst_OrderListController::cleanup()
{
    FList.reset();
    FStore.reset();
    TConfig::SetInstance(nullptr);
    FConfig.reset();
    FDir.reset();
}

void tst_OrderListController::storeOrders(int count)
{
    for (int i = 1; i <= count; ++i)
        QVERIFY(FStore->InsertOrder(makeOrder(i)));
}

void tst_OrderListController::pagesCountsAndTotals()
{
    storeOrders(25);
    QCOMPARE(FList->CurrentPage(), 0);
    FList->Restart();
    TOrderPage page = FList->LoadCurrentPage(allOrders());
    QCOMPARE(page.Rows, 10);
    QCOMPARE(page.Total, 25);
    QVERIFY(page.TotalsRead);
    QCOMPARE(page.Totals.TotalItemCount, 25);
    QCOMPARE(page.Totals.TotalPostage, 125.0);
    QVERIFY(!page.StoreEmpty);
    QCOMPARE(FList->PageCount(), 3);
    QCOMPARE(FList->PageOrders().first().OrderID, QStringLiteral("900025"));

    // The paging rules' "stay" (0) changes nothing.
    QVERIFY(FList->SetPage(3));
    QVERIFY(!FList->SetPage(0));
    QCOMPARE(FList->CurrentPage(), 3);
    page = FList->LoadCurrentPage(allOrders());
    QCOMPARE(page.Rows, 5);
    QCOMPARE(page.Total, 25);
    // Only page 1 reads the totals; the window keeps those it shows.
    QVERIFY(!page.TotalsRead);
    QCOMPARE(OrderIds(FList->PageOrders()).last(), QStringLiteral("900001"));

    // A new filter starts again on page 1 with one page until the load counts them.
    FList->Restart();
    QCOMPARE(FList->CurrentPage(), 1);
    QCOMPARE(FList->PageCount(), 1);
}

void tst_OrderListController::searchHoldsForItsPages()
{
    storeOrders(25);
    const TFilterControls shown = FList->Search(QStringLiteral(" 900007 "), QStringLiteral(" 买家1 "), QString());
    QCOMPARE(shown.OrderIdText, QStringLiteral("900007"));
    QCOMPARE(shown.UsernameText, QStringLiteral("买家1"));
    FList->Search(QString(), shown.UsernameText, QString());
    FList->Restart();
    QCOMPARE(FList->LoadCurrentPage(allOrders()).Total, 11);
    QCOMPARE(FList->Filter().Username, QStringLiteral("买家1"));

    // Whatever the controls say on the next page, the search of the last 查询 holds.
    TFilterControls controls = allOrders();
    controls.UsernameText = QStringLiteral("买家2");
    QVERIFY(FList->SetPage(2));
    QCOMPARE(FList->LoadCurrentPage(controls).Rows, 1);
    QCOMPARE(FList->Filter().Username, QStringLiteral("买家1"));
    QCOMPARE(OrderIds(FList->PageOrders()), QStringList {"900001"});

    FList->ClearSearch();
    FList->Restart();
    QCOMPARE(FList->LoadCurrentPage(allOrders()).Total, 25);
    QCOMPARE(FList->Filter().Username, QString());

    FList->Search(QString(), QString(), QStringLiteral("SF7"));
    FList->Restart();
    QCOMPARE(FList->LoadCurrentPage(allOrders()).Total, 1);
    FList->ResetFilter();
    QCOMPARE(FList->LoadCurrentPage(allOrders()).Total, 25);
}

void tst_OrderListController::controlsAndItemTitleMakeTheFilter()
{
    storeOrders(25);
    TFilterControls controls = allOrders();
    controls.StartDate = QDate(2014, 3, 10);
    controls.StatusIndex = 1;
    controls.StatusText = QStringLiteral("交易关闭");
    FList->Restart();
    // 10, 15, 20, 25 closed from the 10th on.
    QCOMPARE(FList->LoadCurrentPage(controls).Total, 4);
    QCOMPARE(FList->Filter().OrderStatus, QStringLiteral("交易关闭"));

    // The item title comes from the item list's choice, not from the controls, and survives a reload.
    FList->ChooseItemTitle(2, QStringLiteral("连衣裙"));
    QCOMPARE(FList->LoadCurrentPage(controls).Total, 2);
    QCOMPARE(FList->Filter().ItemTitle, QStringLiteral("连衣裙"));
    FList->ChooseItemTitle(0, QStringLiteral("全部商品"));
    QCOMPARE(FList->Filter().ItemTitle, QString());

    FList->ChooseItemTitle(1, QStringLiteral("羊毛围巾"));
    FList->ResetFilter();
    QCOMPARE(FList->Filter().ItemTitle, QString());
    QCOMPARE(FList->LoadCurrentPage(allOrders()).Total, 25);
}

void tst_OrderListController::sortCoversTheSelectionAndHolds()
{
    storeOrders(25);
    // The same orders sorted here by amount, largest first; equal amounts do not occur.
    auto byAmount = [](bool descending, bool closedOnly) {
        QList<TDBOrderDetailModel> orders;
        for (int i = 1; i <= 25; ++i)
            if (!closedOnly || i % 5 == 0)
                orders << makeOrder(i);
        std::sort(orders.begin(), orders.end(), [descending](const auto& a, const auto& b) {
            return descending ? a.TotalAmount > b.TotalAmount : a.TotalAmount < b.TotalAmount;
        });
        return OrderIds(orders);
    };
    FList->Restart();
    FList->LoadCurrentPage(allOrders());
    QVERIFY(FList->SetPage(2));
    FList->LoadCurrentPage(allOrders());

    // A header click sorts every order, not the page shown, and starts again on page 1.
    QVERIFY(FList->SortBy(QStringLiteral("总金额"), 5));
    QCOMPARE(FList->CurrentPage(), 1);
    QCOMPARE(FList->SortedColumn(), 5);
    QCOMPARE(FList->SortedOrder(), Qt::DescendingOrder);
    FList->LoadCurrentPage(allOrders());
    QCOMPARE(OrderIds(FList->PageOrders()), byAmount(true, false).mid(0, 10));
    QVERIFY(FList->SetPage(2));
    FList->LoadCurrentPage(allOrders());
    QCOMPARE(OrderIds(FList->PageOrders()), byAmount(true, false).mid(10, 10));

    // A column that does not sort changes nothing.
    QVERIFY(!FList->SortBy(QStringLiteral("宝贝种类"), 9));
    QCOMPARE(FList->SortedColumn(), 5);
    QCOMPARE(FList->CurrentPage(), 2);

    // The same header again turns the order; a filter change keeps it.
    QVERIFY(FList->SortBy(QStringLiteral("总金额"), 5));
    QCOMPARE(FList->SortedOrder(), Qt::AscendingOrder);
    TFilterControls closed = allOrders();
    closed.StatusIndex = 1;
    closed.StatusText = QStringLiteral("交易关闭");
    QCOMPARE(FList->LoadCurrentPage(closed).Total, 5);
    QCOMPARE(OrderIds(FList->PageOrders()), byAmount(false, true));
    FList->ResetFilter();
    FList->Restart();
    FList->LoadCurrentPage(allOrders());
    QCOMPARE(OrderIds(FList->PageOrders()), byAmount(false, false).mid(0, 10));

    // Another header starts largest first again.
    QVERIFY(FList->SortBy(QStringLiteral("会员名"), 7));
    QCOMPARE(FList->SortedOrder(), Qt::DescendingOrder);
    FList->LoadCurrentPage(allOrders());
    QCOMPARE(OrderIds(FList->PageOrders()).first(), QStringLiteral("900009")); // 买家9 has the largest bytes
}

void tst_OrderListController::emptyStoreAndStoreChoices()
{
    QVERIFY(!FList->StoreHasOrders());
    FList->Restart();
    TOrderPage page = FList->LoadCurrentPage(allOrders());
    QVERIFY(page.StoreEmpty);
    QCOMPARE(page.Rows, 0);
    QCOMPARE(FList->PageCount(), 1);
    QCOMPARE(FList->ItemTitleChoices(), QStringList {QStringLiteral("全部商品")});

    storeOrders(3);
    QVERIFY(FList->StoreHasOrders());
    // Orders are there, just none that matches: no empty-store hint.
    FList->Search(QStringLiteral("no such order"), QString(), QString());
    page = FList->LoadCurrentPage(allOrders());
    QCOMPARE(page.Total, 0);
    QVERIFY(!page.StoreEmpty);

    const QStringList titles = FList->ItemTitleChoices();
    QCOMPARE(titles.first(), QStringLiteral("全部商品"));
    QCOMPARE(titles.size(), 3);
    QCOMPARE(FList->FirstOrderDate(), 0.0);
    const QStringList statuses = FList->ReadStoreChoices();
    QCOMPARE(statuses.first(), QStringLiteral("所有状态"));
    QCOMPARE(FList->FirstOrderDate(), StoreTextToDateTime("2014-03-01 10:00:00"));
    QCOMPARE(*FList->LastOrderDateValue(), StoreTextToDateTime("2014-03-03 10:05:00"));
}

QTEST_GUILESS_MAIN(tst_OrderListController)
#include "tst_OrderListController.moc"
