#include "ExportGenerator.h"
#include "common/FreshStore.h"
#include "common/ImportRun.h"
#include "store/CostTable.h"
#include "store/ImportRuns.h"
#include "store/ItemTables.h"
#include "store/ReportDays.h"
#include "store/Sqlite.h"

#include <QtTest>
#include <functional>

// The day summaries never disagree with the orders and their refunds, whatever changes the store: after every change
// below, each day not marked stale holds what a build from the orders gives, and once the stale days are built
// again, every day does.
class tst_ReportDays : public QObject
{
    Q_OBJECT

private slots:
    void agreeAfterEveryChange_data();
    void agreeAfterEveryChange();
    void lostTriggerBuildsThemAgain();
    void builtFromTheNewestDayWhileTheStoreChanges_data();
    void builtFromTheNewestDayWhileTheStoreChanges();
    void orderCostsPackedAndReadBack();
};

namespace {
using TChange = std::function<bool(TFreshStore&, const QString& orders, const QString& items)>;

// {orders}, {items}, {info} and {costs} name the shop's tables.
bool Exec(TFreshStore& s, QString sql)
{
    const QString t = GetOrderTableName();
    sql.replace(QStringLiteral("{orders}"), t)
        .replace(QStringLiteral("{items}"), TItemTables::ItemsTable(t))
        .replace(QStringLiteral("{info}"), TItemTables::OrderInfoTable(t))
        .replace(QStringLiteral("{costs}"), TCostTable::CostsTable(t));
    return s.Store.Database().Exec(sql);
}

// Costs for every 商家编码 but the first, one of them higher from a day in the store on; none by title, so orders
// without item rows and items without a code have no cost.
bool SetCosts(TFreshStore& s)
{
    return TCostTable(s.Store.Database(), GetOrderTableName()).Create()
        && Exec(s,
            "insert into {costs} (KeyKind, KeyText, UnitCost) select 1, MerchantCode, 100 + length(MerchantCode) * 7 "
            "from {items} where MerchantCode <> '' group by MerchantCode order by MerchantCode limit -1 offset 1")
        && Exec(s,
            "insert into {costs} (KeyKind, KeyText, UnitCost, FromDate) select KeyKind, KeyText, UnitCost + 30, "
            "(select substr(OrderCreateDate, 1, 10) from {orders} order by OrderCreateDate limit 1 offset 150) "
            "from {costs} order by KeyText limit 1");
}

// An order report and its item report of 300 orders over `days` days, shuffled, both imported.
bool ImportPair(TFreshStore& s, int days, QString& orders, QString& items)
{
    TExportGenerator::TOptions options;
    options.Count = 300;
    options.Days = days;
    options.Shuffled = true;
    options.Layout = TExportGenerator::Layout2025;
    orders = s.Dir.filePath(QStringLiteral("orders.csv"));
    items = s.Dir.filePath(QStringLiteral("items.csv"));
    return TExportGenerator::WritePair(orders, items, options) && ImportInBatches(s, orders)
        && ImportInBatches(s, items);
}

void VerifyAgrees(TReportDays& days)
{
    bool agrees = false;
    QVERIFY(days.Agrees(agrees));
    QVERIFY(agrees);
}
} // namespace

void tst_ReportDays::agreeAfterEveryChange_data()
{
    QTest::addColumn<TChange>("change");
    QTest::addColumn<bool>("costs"); ///< the shop has costs: the summaries hold them too
    QList<std::pair<const char*, TChange>> changes;
    const auto nothing = [](TFreshStore&, const QString&, const QString&) { return true; };
    changes.append({"orders, then their items", nothing});
    changes.append({"items first, then their orders", [](TFreshStore& s, const QString& o, const QString& i) {
                        return s.Store.DeleteAllOrders() && ImportInBatches(s, i) && ImportInBatches(s, o);
                    }});
    changes.append({"the same files again", [](TFreshStore& s, const QString& o, const QString& i) {
                        return ImportInBatches(s, o) && ImportInBatches(s, i);
                    }});
    changes.append(
        {"statuses, amounts, titles and payment times updated", [](TFreshStore& s, const QString&, const QString&) {
             return Exec(s,
                 "update {orders} set OrderStatus = '交易关闭', TotalAmount = TotalAmount + 1.25, ItemTitle = 'x', "
                 "ActuallyPaid = 3, OrderPayDate = null where rowid % 3 = 0");
         }});
    changes.append({"provinces changed", [](TFreshStore& s, const QString&, const QString&) {
                        return Exec(s, "update {orders} set province = '海南省' where rowid % 6 = 0");
                    }});
    changes.append(
        {"creation times moved to other days", [](TFreshStore& s, const QString&, const QString&) {
             return Exec(
                 s, "update {orders} set OrderCreateDate = datetime(OrderCreateDate, '+36 hours') where rowid % 4 = 0");
         }});
    changes.append(
        {"item refunds changed, added and removed", [](TFreshStore& s, const QString&, const QString&) {
             return Exec(s, "update {items} set Refund = Refund + 1 where Refund is not null and rowid % 2 = 0")
                 && Exec(s, "update {items} set Refund = 0.5 where Refund is null and rowid % 9 = 0")
                 && Exec(s, "update {items} set Refund = null where Refund is not null and rowid % 2 = 1")
                 && Exec(s, "delete from {items} where rowid % 17 = 0");
         }});
    changes.append({"order report refunds changed and removed", [](TFreshStore& s, const QString&, const QString&) {
                        return Exec(s, "update {info} set Refund = 7 where rowid % 5 = 0")
                            && Exec(s, "delete from {info} where rowid % 7 = 0");
                    }});
    changes.append({"title merge", [](TFreshStore& s, const QString&, const QString&) {
                        TSqliteStatement q(s.Store.Database(),
                            QStringLiteral("select ItemTitle from %1 where ItemTitle is not null limit 1")
                                .arg(GetOrderTableName()));
                        return q.Next() && s.Store.UpdateItemTitle(q.Text(0), QStringLiteral("合并后的标题")) > 0;
                    }});
    changes.append({"orders deleted by another program", [](TFreshStore& s, const QString&, const QString&) {
                        return Exec(s, "delete from {orders} where rowid % 5 = 1");
                    }});
    changes.append({"清空", [](TFreshStore& s, const QString&, const QString&) { return s.Store.DeleteAllOrders(); }});
    changes.append({"清空, then an import", [](TFreshStore& s, const QString& o, const QString&) {
                        return s.Store.DeleteAllOrders() && ImportInBatches(s, o);
                    }});
    changes.append({"import stopped partway", [](TFreshStore& s, const QString& o, const QString&) {
                        return s.Store.DeleteAllOrders() && ImportInBatches(s, o, 120) && s.Store.GetOrderCount() > 0
                            && s.Store.GetOrderCount() < 300;
                    }});
    changes.append(
        {"newest import taken back", [](TFreshStore& s, const QString& o, const QString&) {
             if (!Exec(s, "update {orders} set TotalAmount = 1 where rowid % 2 = 0") || !ImportInBatches(s, o))
                 return false;
             TImportRuns runs(s.Store.Database(), GetOrderTableName());
             const QList<TImportRun> list = runs.List();
             return !list.isEmpty() && runs.Undo(list.first().RunId, QStringLiteral("2026-01-01 00:00:00"));
         }});
    // Without a refund an item counts only for the costs.
    changes.append({"item quantities, codes and titles changed", [](TFreshStore& s, const QString&, const QString&) {
                        return Exec(s, "update {items} set Quantity = coalesce(Quantity, 1) + 2 where rowid % 31 = 0")
                            && Exec(s, "update {items} set MerchantCode = null where rowid % 37 = 0")
                            && Exec(s, "update {items} set Title = 'x' where rowid % 41 = 0");
                    }});
    changes.append({"items removed", [](TFreshStore& s, const QString&, const QString&) {
                        return Exec(s, "delete from {items} where Refund is null and rowid % 29 = 0");
                    }});
    changes.append({"items added", [](TFreshStore& s, const QString&, const QString&) {
                        return Exec(s,
                            "insert into {items} (ItemKey, MainOrderID, Title, Quantity) select ItemKey || '-b', "
                            "MainOrderID, 'y', 2 from {items} where rowid % 43 = 0");
                    }});
    changes.append({"costs added, changed and removed", [](TFreshStore& s, const QString&, const QString&) {
                        return TCostTable(s.Store.Database(), GetOrderTableName()).Create()
                            && Exec(s, "update {costs} set UnitCost = UnitCost + 5 where Id % 3 = 0")
                            && Exec(s, "delete from {costs} where Id % 4 = 0")
                            && Exec(s,
                                "insert into {costs} (KeyKind, KeyText, UnitCost) select 2, ItemTitle, 77 from "
                                "{orders} limit 1");
                    }});
    for (const auto& [name, change] : changes) {
        QTest::addRow("%s", name) << change << false;
        QTest::addRow("%s, with costs", name) << change << true;
    }
}

void tst_ReportDays::agreeAfterEveryChange()
{
    QFETCH(TChange, change);
    QFETCH(bool, costs);
    TFreshStore s;
    QString orders, items;
    QVERIFY(ImportPair(s, 20, orders, items));
    TReportDays days(s.Store.Database(), GetOrderTableName());
    if (costs)
        QVERIFY(SetCosts(s));
    QVERIFY(days.BuildWhole());
    QVERIFY(days.CostsCurrent());
    QVERIFY(change(s, orders, items));
    VerifyAgrees(days);
    QVERIFY(days.BuildWhole());
    QStringList stale;
    QVERIFY(days.StaleDays(QString(), QString(), stale));
    QCOMPARE(stale, QStringList());
    VerifyAgrees(days);
    QVERIFY(days.IsUsable());
    QVERIFY(days.CostsCurrent());
}

void tst_ReportDays::lostTriggerBuildsThemAgain()
{
    TFreshStore s;
    QString orders, items;
    QVERIFY(ImportPair(s, 10, orders, items));
    TSqliteDatabase& db = s.Store.Database();
    TReportDays days(db, GetOrderTableName());
    QVERIFY(days.BuildWhole());
    // A program that knows nothing of the triggers dropped one and wrote on.
    QVERIFY(db.Exec(QStringLiteral("drop trigger %1_ItemUpdate").arg(TReportDays::TableName(GetOrderTableName()))));
    QVERIFY(!days.IsUsable());
    QVERIFY(Exec(s, "update {items} set Refund = 99 where rowid % 3 = 0"));
    bool agrees = true;
    QVERIFY(days.Agrees(agrees));
    QVERIFY(!agrees);
    // Opening the shop again finds the trigger missing and makes everything again (built at once, a small store).
    QVERIFY(days.Create());
    QVERIFY(days.IsUsable());
    VerifyAgrees(days);
    // An older program's summaries, without the costs' digest: set aside until the open makes them again.
    const QString state = TReportDays::StateTable(GetOrderTableName());
    QVERIFY(db.Exec(QStringLiteral("drop table %1").arg(state))
        && db.Exec(
            QStringLiteral("create table %1 (Walking integer not null, Below, Strays integer not null)").arg(state))
        && db.Exec(QStringLiteral("insert into %1 values (0, null, 0)").arg(state)));
    QVERIFY(!days.IsUsable());
    QVERIFY(days.Create());
    QVERIFY(days.IsUsable());
    VerifyAgrees(days);
}

void tst_ReportDays::builtFromTheNewestDayWhileTheStoreChanges_data()
{
    QTest::addColumn<bool>("changes");
    QTest::addColumn<QString>("stray"); ///< a creation time given to one order, empty for none
    QTest::newRow("alone") << false << QString();
    QTest::newRow("orders and refunds changed between the steps") << true << QString();
    QTest::newRow("a creation time that is no date") << true << QStringLiteral("unknown");
    QTest::newRow("a time between two days") << true << QStringLiteral("2025-06-20 23:59:59.5");
    QTest::newRow("a date without a time") << false << QStringLiteral("2025-06-21");
}

void tst_ReportDays::builtFromTheNewestDayWhileTheStoreChanges()
{
    // A store without the summaries (an older program's) gets them empty with their triggers and built from the
    // newest day down a few orders a step, while imports and other programs go on changing orders and refunds of
    // days built and not yet built. A stray time keeps the reports from the summaries while it is there.
    QFETCH(bool, changes);
    QFETCH(QString, stray);
    TFreshStore s;
    QString orders, items;
    QVERIFY(ImportPair(s, 40, orders, items));
    TSqliteDatabase& db = s.Store.Database();
    const QString table = GetOrderTableName();
    if (!stray.isEmpty())
        QVERIFY(Exec(s, QStringLiteral("update {orders} set OrderCreateDate = '%1' where rowid = 7").arg(stray)));
    QVERIFY(db.Exec(QStringLiteral("drop table %1").arg(TReportDays::StateTable(table))));

    TReportDays days(db, table);
    QVERIFY(days.Create(100));
    QVERIFY(!days.IsUsable());
    bool done = false;
    int steps = 0;
    while (!done) {
        QVERIFY(days.BuildStep(done, 20));
        VerifyAgrees(days);
        QVERIFY(++steps < 400);
        // Each change makes days stale again; the steps catch up once the changes stop.
        if (!changes || steps > 40)
            continue;
        switch (steps % 4) {
        case 0:
            QVERIFY(Exec(
                s, "update {orders} set OrderStatus = '交易关闭', TotalAmount = TotalAmount + 1 where rowid % 7 = 1"));
            break;
        case 1:
            QVERIFY(Exec(
                s, "update {orders} set OrderCreateDate = datetime(OrderCreateDate, '-9 days') where rowid % 11 = 2"));
            break;
        case 2:
            QVERIFY(Exec(s, "delete from {orders} where rowid % 13 = 3")
                && Exec(s, "update {items} set Refund = 1 where rowid % 19 = 4"));
            break;
        default:
            QVERIFY(ImportInBatches(s, orders)); // the deleted come back, the rest are updated
            break;
        }
    }
    QVERIFY(steps >= 5);
    VerifyAgrees(days);
    QCOMPARE(days.IsUsable(), stray.isEmpty());
    if (!stray.isEmpty()) {
        QVERIFY(Exec(s, QStringLiteral("delete from {orders} where OrderCreateDate = '%1'").arg(stray)));
        QVERIFY(days.BuildWhole());
        QVERIFY(days.IsUsable());
        VerifyAgrees(days);
    }
}

// A day's order costs survive their packing whatever the numbers: gaps and steps back between rowids, the byte
// lengths' edges, negative and extreme values; and bytes cut short are refused rather than read as costs.
void tst_ReportDays::orderCostsPackedAndReadBack()
{
    using TEntry = TReportDays::TOrderCostEntry;
    constexpr qint64 kMax = std::numeric_limits<qint64>::max(), kMin = std::numeric_limits<qint64>::min();
    const std::vector<TEntry> costs {{1, 0, 0, 0}, {2, 63, 1, 64}, {130, 127, 0, 128}, {129, -1, 0, -64},
        {kMax, 16383, 2, 16384}, {kMin, kMax, kMax, kMin}, {-5, kMin, 0, 1}};
    const QByteArray packed = TReportDays::PackOrderCosts(costs);
    std::vector<TEntry> read {{7, 7, 7, 7}};
    QVERIFY(TReportDays::UnpackOrderCosts(packed, read));
    QCOMPARE(read.size(), costs.size() + 1);
    for (size_t i = 0; i < costs.size(); ++i) {
        const TEntry& a = costs[i];
        const TEntry& b = read[i + 1];
        QVERIFY2(a.RowId == b.RowId && a.GoodsCents == b.GoodsCents && a.UncostedItems == b.UncostedItems
                && a.PostageCents == b.PostageCents,
            qPrintable(QStringLiteral("entry %1").arg(i)));
    }
    std::vector<TEntry> cut;
    QVERIFY(!TReportDays::UnpackOrderCosts(packed.chopped(1), cut));
    std::vector<TEntry> none;
    QVERIFY(TReportDays::UnpackOrderCosts(QByteArray(), none) && none.empty());
}

QTEST_GUILESS_MAIN(tst_ReportDays)
#include "tst_ReportDays.moc"
