#include "DataModuleFixture.h"
#include "ItemRows.h"
#include "store/ImportRuns.h"
#include "store/OrderTableSetup.h"

#include <QtTest>

// Taking an import back leaves the store as it was before the import: orders, their extra fields, items and
// the running totals.
class TImportRunsTest : public QObject
{
    Q_OBJECT

    static TItemRow Item(const QString& order, int place, const QString& title, double paid, const QVariant& refund)
    {
        TItemRow item;
        item.Key = TItemTables::ItemKeyWithoutSubOrder(order, place, title, QStringLiteral("颜色分类:黑色"));
        item.MainOrder = order;
        item.Title = title;
        item.Sku = QStringLiteral("颜色分类:黑色");
        item.Price = paid;
        item.Quantity = 1;
        item.Paid = paid;
        item.Refund = refund;
        return item;
    }

    // Every row of the table, in key order, as text.
    static QStringList Rows(TSqliteDatabase& db, const QString& table, const QString& order)
    {
        QStringList rows;
        TSqliteStatement q(db, QStringLiteral("select * from %1 order by %2").arg(table, order));
        while (q.Next()) {
            QStringList values;
            for (int c = 0; c < q.ColumnCount(); ++c)
                values << (q.IsNull(c) ? QStringLiteral("<null>") : q.Text(c));
            rows << values.join(QLatin1Char('|'));
        }
        return rows;
    }

    static QList<QStringList> Snapshot(TSqliteDatabase& db)
    {
        const QString t = GetOrderTableName();
        return {Rows(db, t, QStringLiteral("OrderID, OrderCreateDate")),
            Rows(db, TItemTables::OrderInfoTable(t), QStringLiteral("OrderID, OrderCreateDate")),
            Rows(db, TItemTables::ItemsTable(t), QStringLiteral("ItemKey"))};
    }

    // The running totals (rows with orders) against the sums over the orders themselves.
    static void CheckTotals(TSqliteDatabase& db)
    {
        const QString t = GetOrderTableName();
        QCOMPARE(Rows(db,
                     QStringLiteral("(select OrderStatus, ItemTitle, OrderCount, ItemCount, TotalCents from %1 "
                                    "where OrderCount <> 0)")
                         .arg(TOrderTableSetup::TotalsTableName(t)),
                     QStringLiteral("1, 2")),
            Rows(db,
                QStringLiteral("(select coalesce(OrderStatus,'') s, coalesce(ItemTitle,'') i, count(*), "
                               "sum(ItemCount), sum(%2) from %1 group by s, i)")
                    .arg(t, TOrderTableSetup::CentsExpression("TotalAmount")),
                QStringLiteral("1, 2")));
    }

    // Run 1 stores orders 900001 and 900002 with their extra fields, run 2 an item report: two items of
    // 900001 and one of 900003, whose order is not stored yet. With `empty`, neither has run.
    static void Earlier(TStoreFixture& f, bool empty)
    {
        QVERIFY(f.Open());
        if (empty)
            return;
        TSqliteDatabase& db = f.Store.Database();
        const qint64 orders = ItemRows::StartRun(db, "a.csv", "orders", "2014-04-01 09:00:00");
        QVERIFY(ItemRows::WriteOrder(f.Store, orders, MarchOrder(1), {}, "2014-03-02 08:00:00"));
        QVERIFY(ItemRows::WriteOrder(f.Store, orders, MarchOrder(2), 0.0));
        QVERIFY(ItemRows::EndRun(db, orders, "2014-04-01 09:00:05", {2, 0, 0}));
        const qint64 items = ItemRows::StartRun(db, "b.xlsx", "items", "2014-04-02 09:00:00");
        QVERIFY(ItemRows::WriteItem(db, items, Item("900001", 1, "羊毛围巾", 6, {})));
        QVERIFY(ItemRows::WriteItem(db, items, Item("900001", 2, "手套", 4.2, {})));
        QVERIFY(ItemRows::WriteItem(db, items, Item("900003", 1, "连衣裙", 10.6, {})));
        QVERIFY(ItemRows::EndRun(db, items, "2014-04-02 09:00:01", {0, 0, 0, 3, 0, 0}));
    }

private slots:
    void takenBackToTheStoreBefore_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<QList<int>>("plan"); // orders removed, restored, items removed, restored
        // Overwrites 900001 (closed, refunded) and adds 900003, whose waiting item stays after the undo.
        QTest::newRow("order report") << "orders" << false << QList<int> {1, 1, 0, 0};
        // Overwrites an item of 900001, adds one to 900002 and one of an order not stored.
        QTest::newRow("item report") << "items" << false << QList<int> {0, 0, 2, 1};
        // The shop's first import: taking it back empties the shop, its record stays.
        QTest::newRow("first import") << "orders" << true << QList<int> {2, 0, 0, 0};
        // An order report whose run was killed halfway, having overwritten 900002 only.
        QTest::newRow("killed run") << "killed" << false << QList<int> {0, 1, 0, 0};
    }
    void takenBackToTheStoreBefore()
    {
        QFETCH(QString, kind);
        QFETCH(bool, empty);
        QFETCH(QList<int>, plan);
        TStoreFixture f;
        Earlier(f, empty);
        TSqliteDatabase& db = f.Store.Database();
        const QList<QStringList> before = Snapshot(db);

        const qint64 run = ItemRows::StartRun(db, "c.csv", kind == "items" ? "items" : "orders", "2014-04-03 09:00:00");
        if (kind == "orders" && !empty) {
            TDBOrderDetailModel changed = MarchOrder(1);
            changed.OrderStatus = QStringLiteral("交易关闭");
            changed.ItemTitle = QStringLiteral("羊毛围巾 手套");
            changed.TotalAmount = 99;
            QVERIFY(ItemRows::WriteOrder(f.Store, run, changed, 10.2, "2014-03-02 08:00:00"));
            QVERIFY(ItemRows::WriteOrder(f.Store, run, MarchOrder(3), {}));
        } else if (kind == "orders") {
            QVERIFY(ItemRows::WriteOrder(f.Store, run, MarchOrder(1)));
            QVERIFY(ItemRows::WriteOrder(f.Store, run, MarchOrder(2)));
        } else if (kind == "items") {
            QVERIFY(ItemRows::WriteItem(db, run, Item("900001", 1, "羊毛围巾", 6, 6.0)));
            QVERIFY(ItemRows::WriteItem(db, run, Item("900002", 1, "连衣裙", 10.4, {})));
            QVERIFY(ItemRows::WriteItem(db, run, Item("900007", 1, "帽子", 3, {})));
        } else {
            TDBOrderDetailModel changed = MarchOrder(2);
            changed.ActuallyPaid = 1;
            QVERIFY(ItemRows::WriteOrder(f.Store, run, changed, 9.4));
        }
        if (kind != "killed")
            QVERIFY(ItemRows::EndRun(db, run, "2014-04-03 09:00:02", {}));
        QVERIFY(Snapshot(db) != before);

        TImportRuns runs(db, GetOrderTableName());
        const TUndoPlan asked = runs.Plan();
        QCOMPARE(asked.RunId, run);
        QCOMPARE(
            (QList<int> {asked.OrdersRemoved, asked.OrdersRestored, asked.ItemsRemoved, asked.ItemsRestored}), plan);
        TUndoPlan done;
        QVERIFY2(runs.Undo(run, "2014-04-03 10:00:00", &done), qPrintable(runs.ErrorText()));
        QCOMPARE(done.OrdersRemoved, asked.OrdersRemoved);

        const QList<QStringList> after = Snapshot(db);
        QCOMPARE(after[0], before[0]);
        QCOMPARE(after[1], before[1]);
        QCOMPARE(after[2], before[2]);
        CheckTotals(db);
        // Marked, and spent: no second time, and the record of what it overwrote is gone.
        const QList<TImportRun> listed = runs.List();
        QCOMPARE(listed.size(), empty ? 1 : 3);
        QCOMPARE(listed[0].RunId, run);
        QCOMPARE(listed[0].UndoneAt, QStringLiteral("2014-04-03 10:00:00"));
        QCOMPARE(listed[0].Ended(), kind != "killed");
        QCOMPARE(runs.Plan().RunId, 0);
        QVERIFY(!runs.Undo(run, "2014-04-03 10:00:01"));
        const QString t = GetOrderTableName();
        for (const QString& prior :
            {TItemTables::PriorOrdersTable(t), TItemTables::PriorInfoTable(t), TItemTables::PriorItemsTable(t)})
            QCOMPARE(Rows(db, prior, QStringLiteral("1")), QStringList());

        // The triggers are back: a plain delete still takes an order's items along.
        if (!empty) {
            QVERIFY(db.Exec(QStringLiteral("delete from %1 where OrderID = '900001'").arg(t)));
            QCOMPARE(Rows(db, TItemTables::ItemsTable(t), QStringLiteral("1")).filter("|900001|").size(), 0);
            CheckTotals(db);
        }
    }

    void onlyTheNewestRun()
    {
        TStoreFixture f;
        Earlier(f, false);
        TSqliteDatabase& db = f.Store.Database();
        TImportRuns runs(db, GetOrderTableName());
        const QList<TImportRun> listed = runs.List();
        QCOMPARE(listed.size(), 2);
        QCOMPARE(listed[0].FileName, QStringLiteral("b.xlsx"));
        QCOMPARE(listed[0].FileKind, QStringLiteral("items"));
        QCOMPARE(listed[0].NewItems, 3);
        QCOMPARE(listed[1].NewCount, 2);
        // The older run's overwritten rows are no longer kept: it cannot be taken back, and nothing changes.
        const QList<QStringList> before = Snapshot(db);
        QVERIFY(!runs.Undo(listed[1].RunId, "2014-04-03 10:00:00"));
        QCOMPARE(runs.ErrorText(), QStringLiteral("只能撤销最近一次导入"));
        QCOMPARE(Snapshot(db), before);
        QCOMPARE(runs.List()[1].UndoneAt, QString());
        // Another shop's runs are not this shop's.
        QVERIFY(ItemRows::Exec(db,
            QStringLiteral("insert into %1 (OrdersTable, FileName) values ('Order_0000000000', 'x.csv')")
                .arg(TItemTables::RunsTable())));
        QCOMPARE(runs.Plan().RunId, listed[0].RunId);
    }

    void storeWithoutTheTables()
    {
        TStoreFixture f;
        QVERIFY(f.Open());
        TSqliteDatabase& db = f.Store.Database();
        QVERIFY(db.Exec(QStringLiteral("drop table %1").arg(TItemTables::RunsTable())));
        TImportRuns runs(db, GetOrderTableName());
        QCOMPARE(runs.List().size(), 0);
        QCOMPARE(runs.Plan().RunId, 0);
        QVERIFY(!runs.Undo(1, "2014-04-03 10:00:00"));
    }
};

QTEST_GUILESS_MAIN(TImportRunsTest)
#include "tst_ImportRuns.moc"
