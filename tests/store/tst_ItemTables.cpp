#include "DataModuleFixture.h"
#include "store/ItemTables.h"
#include "store/OrderMoney.h"
#include "store/ShopRegistry.h"
#include "store/Sqlite.h"

#include <QtTest>

// What sits beside the orders table leaves with the orders, however they are removed, and the shop registry.
class TItemTablesTest : public QObject
{
    Q_OBJECT

    TSqliteDatabase& Db(TStoreFixture& f) { return f.Store.Database(); }

    // Orders 900001…900003, two items of each of the first two, one of an order not stored yet, the extra fields
    // of the first two and a run of the shop.
    void Fill(TStoreFixture& f)
    {
        QVERIFY(f.Open());
        for (int i = 1; i <= 3; ++i)
            QVERIFY(f.Store.InsertOrder(MarchOrder(i)));
        const QString t = GetOrderTableName();
        const QString items = TItemTables::ItemsTable(t);
        for (const char* order : {"900001", "900002", "900099"})
            for (int place = 1; place <= (QByteArray(order) == "900099" ? 1 : 2); ++place) {
                TSqliteStatement add(Db(f),
                    QStringLiteral("insert into %1 (ItemKey, MainOrderID, Title, Quantity) values (?, ?, ?, 1)")
                        .arg(items));
                add.Bind(
                    1, TItemTables::ItemKeyWithoutSubOrder(QLatin1String(order), place, QStringLiteral("围巾"), {}));
                add.Bind(2, QLatin1String(order));
                add.Bind(3, QStringLiteral("围巾"));
                QVERIFY(add.Exec());
            }
        for (int i = 1; i <= 2; ++i) {
            const TDBOrderDetailModel o = MarchOrder(i);
            TSqliteStatement info(Db(f),
                QStringLiteral("insert into %1 (OrderID, OrderCreateDate, Refund) values (?, ?, 1.5)")
                    .arg(TItemTables::OrderInfoTable(t)));
            info.Bind(1, o.OrderID);
            info.Bind(2, o.OrderCreateDate);
            QVERIFY(info.Exec());
        }
        TSqliteStatement run(Db(f),
            QStringLiteral("insert into %1 (OrdersTable, FileName) values (?, 'a.csv')").arg(TItemTables::RunsTable()));
        run.Bind(1, t);
        QVERIFY(run.Exec());
        QVERIFY(TShopRegistry(Db(f)).SetSellerName(ShopIdentity(), QStringLiteral("小店")));
    }

    int Count(TStoreFixture& f, const QString& table, const QString& where = QStringLiteral("1"))
    {
        TSqliteStatement q(Db(f), QStringLiteral("select count(*) from %1 where %2").arg(table, where));
        return q.Next() ? q.Int(0) : -1;
    }

    // Rows of the items, extra fields, runs and registry.
    QList<int> Beside(TStoreFixture& f)
    {
        const QString t = GetOrderTableName();
        return {Count(f, TItemTables::ItemsTable(t)), Count(f, TItemTables::OrderInfoTable(t)),
            Count(f, TItemTables::RunsTable()), Count(f, TItemTables::ShopsTable())};
    }

private slots:
    void refundsReadAlikeWithOrWithoutTheirIndexes()
    {
        // The order report's refund wins over its items'; an item's counts for an order not stored yet.
        TStoreFixture f;
        Fill(f);
        const QString t = GetOrderTableName();
        QVERIFY(Db(f).Exec(QStringLiteral("update %1 set Refund = 2 where MainOrderID in ('900002', '900099')")
                               .arg(TItemTables::ItemsTable(t))));
        const auto found = [&] {
            TOrderRefunds refunds;
            QStringList seen;
            if (!refunds.LoadOrderRefunds(Db(f), t) || !refunds.LoadItemRefunds(Db(f), t))
                return QStringList {QStringLiteral("failed")};
            for (int i : {1, 2, 3, 99}) {
                const TDBOrderDetailModel o = MarchOrder(i);
                const QByteArray id = QByteArray::number(900000 + i);
                qint64 cents = -1;
                seen << (refunds.Find(id, o.OrderCreateDate.toUtf8(), cents) ? QString::number(cents)
                                                                             : QStringLiteral("-"));
            }
            return seen;
        };
        const QStringList expected {"150", "150", "-", "200"};
        // A new shop's tables are empty when made, so they get the indexes at once.
        QVERIFY(TOrderRefunds::HasItemRefundIndex(Db(f), t));
        QCOMPARE(found(), expected);
        for (const QString& index : {TItemTables::ItemRefundsIndex(t), TItemTables::OrderRefundsIndex(t)})
            QVERIFY(Db(f).Exec(QStringLiteral("drop index %1").arg(index)));
        QCOMPARE(found(), expected);
        // Over rows already stored, only an import makes them: a window's start would wait for it.
        QVERIFY(TItemTables(Db(f), t).Create());
        QVERIFY(!TOrderRefunds::HasItemRefundIndex(Db(f), t));
        QVERIFY(TItemTables(Db(f), t).CreateRefundIndexes());
        QVERIFY(TOrderRefunds::HasItemRefundIndex(Db(f), t));
        QVERIFY(Db(f).HasIndex(TItemTables::OrderRefundsIndex(t)));
        QCOMPARE(found(), expected);
    }
    void removingOrdersRemovesWhatIsBesideThem()
    {
        TStoreFixture f;
        Fill(f);
        const QString t = GetOrderTableName();
        QCOMPARE(Beside(f), (QList<int> {5, 2, 1, 1}));

        // One order by a plain statement, as an older copy of the program or the data check removes one: its
        // items and extra fields go, the waiting item of an order not stored stays.
        QVERIFY(Db(f).Exec(QStringLiteral("delete from %1 where OrderID = '900001'").arg(t)));
        QCOMPARE(Beside(f), (QList<int> {3, 1, 1, 1}));
        QCOMPARE(Count(f, TItemTables::ItemsTable(t), QStringLiteral("MainOrderID = '900099'")), 1);

        // A repaired creation time takes the extra fields along.
        QVERIFY(Db(f).Exec(
            QStringLiteral("update %1 set OrderCreateDate = '2014-03-02 11:00:00' where OrderID = '900002'").arg(t)));
        QCOMPARE(
            Count(f, TItemTables::OrderInfoTable(t), QStringLiteral("OrderCreateDate = '2014-03-02 11:00:00'")), 1);

        // The last order gone by the older program's 清空: nothing beside the table is left; the registry stays.
        QVERIFY(Db(f).Exec(QStringLiteral("delete from %1").arg(t)));
        QCOMPARE(Beside(f), (QList<int> {0, 0, 0, 1}));
    }

    void clearingTheShopClearsWhatIsBesideIt()
    {
        TStoreFixture f;
        Fill(f);
        QVERIFY(f.Store.DeleteAllOrders());
        QCOMPARE(Beside(f), (QList<int> {0, 0, 0, 1}));
        // The triggers are back for what comes after.
        QVERIFY(f.Store.InsertOrder(MarchOrder(1)));
        QVERIFY(Db(f).Exec(QStringLiteral("insert into %1 (ItemKey, MainOrderID) values ('k', '900001')")
                               .arg(TItemTables::ItemsTable(GetOrderTableName()))));
        QVERIFY(Db(f).Exec(QStringLiteral("delete from %1").arg(GetOrderTableName())));
        QCOMPARE(Beside(f), (QList<int> {0, 0, 0, 1}));
    }

    void registryListsEveryShop()
    {
        TStoreFixture f;
        Fill(f);
        // A table an older program made, with no entry.
        const QString other = GetOrderTableName(QStringLiteral("老店"));
        QVERIFY(Db(f).Exec(CreateOrderTableStatement(other)));
        TShopRegistry registry(Db(f));
        QVERIFY(registry.RecordMarketShop(ShopIdentity(), QStringLiteral("101"), QStringLiteral("甲店")));
        // The first file's shop stays recorded.
        QVERIFY(registry.RecordMarketShop(ShopIdentity(), QStringLiteral("202"), QStringLiteral("乙店")));

        const QList<TShopEntry> shops = registry.List(true);
        QCOMPARE(shops.size(), 2);
        QCOMPARE(shops[0].OrdersTable, GetOrderTableName());
        QCOMPARE(shops[0].MarketShopId, QStringLiteral("101"));
        QCOMPARE(shops[0].Orders, qint64(3));
        QCOMPARE(TShopRegistry::DisplayName(shops[0]), QStringLiteral("小店"));
        QCOMPARE(shops[1].OrdersTable, other);
        QCOMPARE(TShopRegistry::DisplayName(shops[1]), other);
        QCOMPARE(shops[1].Orders, qint64(0));

        TShopEntry entry;
        QVERIFY(!registry.Find(QStringLiteral("老店"), entry));
        QCOMPARE(entry.OrdersTable, other);
        QVERIFY(registry.Find(ShopIdentity(), entry));
        entry.SellerName.clear();
        QCOMPARE(TShopRegistry::DisplayName(entry), QStringLiteral("甲店"));
    }

    void conflicts_data()
    {
        QTest::addColumn<QString>("recordedId");
        QTest::addColumn<QString>("recordedName");
        QTest::addColumn<QString>("fileId");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("conflicts");
        QTest::newRow("nothing recorded") << ""
                                          << ""
                                          << "7"
                                          << "丙店" << false;
        QTest::newRow("same id") << "7"
                                 << "甲店"
                                 << "7"
                                 << "改名的甲店" << false;
        QTest::newRow("other id") << "7"
                                  << "甲店"
                                  << "8"
                                  << "甲店" << true;
        QTest::newRow("file without id, other name") << "7"
                                                     << "甲店"
                                                     << ""
                                                     << "乙店" << true;
        QTest::newRow("file without either") << "7"
                                             << "甲店"
                                             << ""
                                             << "" << false;
    }
    void conflicts()
    {
        QFETCH(QString, recordedId);
        QFETCH(QString, recordedName);
        QFETCH(QString, fileId);
        QFETCH(QString, fileName);
        QFETCH(bool, conflicts);
        TShopEntry recorded;
        recorded.MarketShopId = recordedId;
        recorded.MarketShopName = recordedName;
        QCOMPARE(TShopRegistry::Conflicts(recorded, fileId, fileName), conflicts);
    }
};

QTEST_GUILESS_MAIN(TItemTablesTest)
#include "tst_ItemTables.moc"
