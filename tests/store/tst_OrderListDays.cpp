// Pages of the list's own order placed by the day totals must be exactly the pages a walk from the newest order
// gives: at day edges, among many orders of one second, with a status, a range and the filters the day totals
// cannot answer, whichever way the pages are reached.
#include "DataModuleFixture.h"

#include <QRandomGenerator>
#include <QTest>
#include <algorithm>

namespace {
struct TStored
{
    QString Id, Created, Status, Title, Username;
};

// About 700 orders over nine days with a day left empty: many in the same second, others on the first and last
// second of their day, three statuses, two titles. Order numbers are random, so only they order one second's orders.
bool FillDays(TDataModule1& store)
{
    QRandomGenerator random(25);
    const QStringList times {QStringLiteral("00:00:00"), QStringLiteral("00:00:01"), QStringLiteral("09:30:00"),
        QStringLiteral("12:00:00"), QStringLiteral("12:00:01"), QStringLiteral("23:59:59")};
    const QStringList statuses {QStringLiteral("交易成功"), QStringLiteral("交易关闭"), QStringLiteral("等待买家付款")};
    auto transaction = store.StartTransaction();
    if (!transaction)
        return false;
    for (int i = 0; i < 700; ++i) {
        int day = 1 + random.bounded(9);
        if (day == 5)
            day = 6; // a day without orders
        const QString created =
            QStringLiteral("2024-03-%1 %2").arg(day, 2, 10, QLatin1Char('0')).arg(times.at(random.bounded(6)));
        TDBOrderDetailModel o =
            MakeOrder(QStringLiteral("%1%2").arg(random.bounded(100000)).arg(i, 3, 10, QLatin1Char('0')), created);
        o.OrderStatus = statuses.at(random.bounded(3));
        o.ItemTitle = random.bounded(2) ? QStringLiteral("围巾") : QStringLiteral("帽子");
        o.Username = random.bounded(3) ? QStringLiteral("王五") : QStringLiteral("李四");
        if (!store.InsertOrder(o))
            return false;
    }
    return transaction->Commit();
}

// The matches newest first, then by order number, worked out from every stored row.
QStringList ListOrder(TDataModule1& store, const TOrderFilter& f)
{
    TSqliteStatement all(store.Database(),
        QStringLiteral("select OrderID, OrderCreateDate, OrderStatus, ItemTitle, Username from %1")
            .arg(GetOrderTableName()));
    QList<TStored> rows;
    while (all.Next()) {
        const TStored o {all.Text(0), all.Text(1), all.Text(2), all.Text(3), all.Text(4)};
        if ((f.OrderStatus.isEmpty() || o.Status == f.OrderStatus) && (f.ItemTitle.isEmpty() || o.Title == f.ItemTitle)
            && (f.Username.isEmpty() || o.Username.contains(f.Username))
            && (f.StartDateTime == 0 || o.Created >= DateTimeToStoreText(f.StartDateTime))
            && (f.EndDateTime == 0 || o.Created <= DateTimeToStoreText(f.EndDateTime)))
            rows.append(o);
    }
    std::sort(rows.begin(), rows.end(), [](const TStored& a, const TStored& b) {
        return a.Created != b.Created ? a.Created > b.Created : a.Id < b.Id;
    });
    QStringList ids;
    for (const TStored& o : qAsConst(rows))
        ids.append(o.Id);
    return ids;
}

// One page read through that query, as order numbers; a note instead when the count is wrong.
QStringList Page(TOrderListQuery& query, int page, const TOrderFilter& filter, int expectedCount)
{
    QList<TDBOrderDetailModel> orders;
    int count = 0;
    TOrderTotals totals;
    query.QueryOrderPage(orders, page, filter, count, totals);
    if (count != expectedCount)
        return {QStringLiteral("count %1 on page %2").arg(count).arg(page)};
    QStringList ids;
    for (const TDBOrderDetailModel& o : qAsConst(orders))
        ids.append(o.OrderID);
    return ids;
}

TDateTime At(const char* text)
{
    return StoreTextToDateTime(QString::fromLatin1(text));
}
} // namespace

class tst_OrderListDays : public QObject
{
    Q_OBJECT

private slots:
    void init() { SetShopIdentity(QStringLiteral("测试小店")); }
    void cleanup() { SetShopIdentity(QString()); }

    void pagesMatchTheWalkedList_data();
    void pagesMatchTheWalkedList();
};

void tst_OrderListDays::pagesMatchTheWalkedList_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("buyer");
    QTest::addColumn<TDateTime>("start");
    QTest::addColumn<TDateTime>("end");
    const QString paid = QStringLiteral("交易成功");
    QTest::newRow("everything") << QString() << QString() << QString() << TDateTime(0) << TDateTime(0);
    QTest::newRow("a status") << paid << QString() << QString() << TDateTime(0) << TDateTime(0);
    QTest::newRow("whole days") << QString() << QString() << QString() << At("2024-03-02 00:00:00")
                                << At("2024-03-08 23:59:59");
    QTest::newRow("partial first and last day")
        << QString() << QString() << QString() << At("2024-03-02 00:00:01") << At("2024-03-08 12:00:00");
    QTest::newRow("partial days and a status")
        << paid << QString() << QString() << At("2024-03-01 09:30:00") << At("2024-03-09 00:00:00");
    QTest::newRow("within one day") << QString() << QString() << QString() << At("2024-03-03 00:00:01")
                                    << At("2024-03-03 23:59:59");
    QTest::newRow("from the empty day") << QString() << QString() << QString() << At("2024-03-05 00:00:00")
                                        << At("2024-03-07 23:59:59");
    // What the day totals cannot count: the pages come from the known ones alone, and must be as right.
    QTest::newRow("a title") << QString() << QStringLiteral("围巾") << QString() << TDateTime(0) << TDateTime(0);
    QTest::newRow("a title in a range") << paid << QStringLiteral("围巾") << QString() << At("2024-03-02 12:00:00")
                                        << At("2024-03-08 12:00:00");
    QTest::newRow("a buyer search") << QString() << QString() << QStringLiteral("王") << At("2024-03-02 12:00:00")
                                    << At("2024-03-08 12:00:00");
}

void tst_OrderListDays::pagesMatchTheWalkedList()
{
    QFETCH(QString, status);
    QFETCH(QString, title);
    QFETCH(QString, buyer);
    QFETCH(TDateTime, start);
    QFETCH(TDateTime, end);
    TStoreFixture fixture;
    fixture.Config.PageSize = 7; // pages that begin and end inside days and seconds
    QVERIFY(fixture.Open());
    TDataModule1& store = fixture.Store;
    QVERIFY(FillDays(store));
    TOrderFilter filter;
    filter.OrderStatus = status;
    filter.ItemTitle = title;
    filter.Username = buyer;
    filter.StartDateTime = start;
    filter.EndDateTime = end;
    const QStringList expected = ListOrder(store, filter);
    QVERIFY(expected.size() > 60);
    const int count = int(expected.size());
    const int pages = (count + 6) / 7;
    const auto expectedPage = [&expected](int page) { return expected.mid((page - 1) * 7, 7); };

    // Each page read first, with no page known before it.
    for (int page = 1; page <= pages; ++page) {
        TOrderListQuery fresh(store.Connection());
        fresh.SetConfig(&fixture.Config);
        QCOMPARE(Page(fresh, page, filter, count), expectedPage(page));
    }
    // Forwards, backwards and jumps on one query, which also reads on from the pages it has seen.
    TOrderListQuery query(store.Connection());
    query.SetConfig(&fixture.Config);
    for (int page = 1; page <= pages; ++page)
        QCOMPARE(Page(query, page, filter, count), expectedPage(page));
    for (int page = pages; page >= 1; --page)
        QCOMPARE(Page(query, page, filter, count), expectedPage(page));
    TOrderListQuery jumping(store.Connection());
    jumping.SetConfig(&fixture.Config);
    QRandomGenerator random(count);
    for (int i = 0; i < 3 * pages; ++i) {
        const int page = 1 + random.bounded(pages);
        QCOMPARE(Page(jumping, page, filter, count), expectedPage(page));
    }
    // A page past the end is empty.
    QCOMPARE(Page(jumping, pages + 1, filter, count), QStringList());
}

QTEST_GUILESS_MAIN(tst_OrderListDays)
#include "tst_OrderListDays.moc"
