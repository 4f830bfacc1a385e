/*
 * Tests the seller's cost table, the unit cost that held on an order's date, and the profit
 * figures of an order selection. Fill loads a small fixed shop: the orders in kOrders, their item
 * rows in kItems, refunds in the order info table and the cost rows in kCosts. ReferenceCost
 * re-derives each unit cost by a linear search over kCosts. That result is compared with three
 * routes: TCostLookup in memory, the SQL expression from OrderCosts, and ComputeProfit.
 * ComputeProfit is also checked in three scan modes, per order, in one pass, and in one pass split
 * across two database connections.
 */
#include "DataModuleFixture.h"
#include "store/Config.h"
#include "store/CostTable.h"
#include "store/ItemTables.h"
#include "store/OrderCosts.h"
#include "store/OrderSelection.h"
#include "store/Sqlite.h"

#include <QtTest>
#include <optional>

namespace {
// One order as the fixture inserts it: amounts in yuan, the creation time as store text, and a
// title and count that are used for costing when the order has no item rows.
struct TShopOrder
{
    const char* Id;
    const char* Created;
    bool Paid;
    double ActuallyPaid;
    double Postage;
    double Refund; ///< the order report's refund; 0 for none
    const char* Title;
    int Count;
};
// One item row, linked to its order only by the order number in Order; an empty Code means the
// item has no merchant code.
struct TShopItem
{
    const char* Order;
    const char* Code;
    const char* Title;
    int Quantity;
};
// One cost row: a key of the given kind, the date it applies from (empty for always) and the cost
// in cents, where nullopt means a row still waiting for its cost.
struct TCostRow
{
    TCostKind Kind;
    const char* Key;
    const char* From;
    std::optional<qint64> Cents;
};

// A small shop: a scarf whose cost rose on 1 March, gloves and hats costed by title, a new item without a cost.
const TShopOrder kOrders[] = {
    {"A1", "2024-02-10 10:00:00", true, 100.00, 8.00, 0, "羊毛围巾 手套", 3},
    {"A2", "2024-03-05 09:00:00", true, 60.00, 0, 20.00, "羊毛围巾", 1},
    {"A3", "2024-03-06 12:00:00", true, 30.00, 6.00, 0, "帽子", 3}, // no item rows
    {"A4", "2024-03-07 08:00:00", false, 0, 0, 0, "帽子", 1}, // closed unpaid
    {"A5", "2024-03-08 20:00:00", true, 50.00, 0, 0, "新品", 1},
};
// A3 and A4 have no item rows here, so they are costed by their order title 帽子 and count.
const TShopItem kItems[] = {
    {"A1", "WJ-1", "羊毛围巾", 2},
    {"A1", "", "手套", 1},
    {"A2", "WJ-1", "羊毛围巾", 1},
    {"A5", "XX-9", "新品", 1},
};
const TCostRow kCosts[] = {
    {TCostKind::MerchantCode, "WJ-1", "", 2000}, {TCostKind::MerchantCode, "WJ-1", "2024-03-01", 2500},
    {TCostKind::Title, "羊毛围巾", "", 9900}, // never used for WJ-1: its code has a cost
    {TCostKind::Title, "手套", "", 800}, {TCostKind::Title, "帽子", "2024-01-01", 500},
    {TCostKind::MerchantCode, "XX-9", "", std::nullopt}, // still to fill in
};

// Yuan to whole cents, rounding off binary floating-point error: 8.00 gives 800.
qint64 Cents(double yuan)
{
    return qRound64(yuan * 100);
}

// The reference the figures are checked against: the cost rows searched one by one.
std::optional<qint64> ReferenceCost(const QString& code, const QString& title, const QString& date)
{
    // A merchant code is tried before a title, and a title is used only when no code row with a
    // cost matches. Within one kind, the row with the latest From not after the date wins; ""
    // sorts before every date, so it applies always. For WJ-1 on "2024-02-29 23:59:59",
    // "2024-03-01" is later than the date, so only the "" row counts and the cost is 2000. On
    // "2024-03-01 00:00:00" the shorter "2024-03-01" sorts first, so 2500 applies.
    for (TCostKind kind : {TCostKind::MerchantCode, TCostKind::Title}) {
        const QString key = kind == TCostKind::MerchantCode ? code : title;
        std::optional<qint64> best;
        QString bestFrom;
        for (const TCostRow& c : kCosts)
            if (c.Kind == kind && c.Cents && key == QString::fromUtf8(c.Key) && QString::fromUtf8(c.From) <= date
                && (!best || QString::fromUtf8(c.From) >= bestFrom)) {
                best = c.Cents;
                bestFrom = QString::fromUtf8(c.From);
            }
        if (best)
            return best;
    }
    return std::nullopt;
}
} // namespace

// The cost table, the cost an order's items had on its date, and the profit of a selection.
class TCostTableTest : public QObject
{
    Q_OBJECT

    static TSqliteDatabase& Db(TStoreFixture& f) { return f.Store.Database(); }

    // The order table and its item tables are created before any insert. Every cost row has a
    // distinct key and from-date, so all six count as added.
    void Fill(TStoreFixture& f)
    {
        QVERIFY(f.Open());
        const QString t = GetOrderTableName();
        QVERIFY(TItemTables(Db(f), t).Create());
        for (const TShopOrder& o : kOrders) {
            TDBOrderDetailModel m = BuildOrder(QLatin1String(o.Id), QLatin1String(o.Created), o.ActuallyPaid,
                o.Paid ? QStringLiteral("交易成功") : QStringLiteral("交易关闭"), QString::fromUtf8(o.Title));
            m.ActuallyPaid = o.ActuallyPaid;
            m.Postage = o.Postage;
            m.ItemCount = o.Count;
            // Paid orders get a pay time five minutes after creation: "2024-02-10 10:00:00"
            // becomes "2024-02-10 10:05:00".
            if (o.Paid)
                m.OrderPayDate =
                    QString::fromLatin1(o.Created).replace(QStringLiteral(":00:00"), QStringLiteral(":05:00"));
            QCOMPARE(f.Store.InsertOrder(m).Kind, TWriteResult::wrDone);
            if (o.Refund > 0) {
                // The refund goes into the order info side table, keyed by order number and
                // creation time, since the order record built here carries none.
                TSqliteStatement q(Db(f),
                    QStringLiteral("insert into %1 (OrderID, OrderCreateDate, Refund) values (?, ?, ?)")
                        .arg(TItemTables::OrderInfoTable(t)));
                q.Bind(1, m.OrderID);
                q.Bind(2, m.OrderCreateDate);
                q.Bind(3, o.Refund);
                QVERIFY(q.Exec());
            }
        }
        int n = 0;
        for (const TShopItem& i : kItems) {
            TSqliteStatement q(Db(f),
                QStringLiteral("insert into %1 (ItemKey, MainOrderID, Title, MerchantCode, Quantity) "
                               "values (?, ?, ?, ?, ?)")
                    .arg(TItemTables::ItemsTable(t)));
            // Item keys k1, k2, … only need to be unique.
            q.Bind(1, QStringLiteral("k%1").arg(++n));
            q.Bind(2, QLatin1String(i.Order));
            q.Bind(3, QString::fromUtf8(i.Title));
            q.Bind(4, QString::fromUtf8(i.Code));
            q.Bind(5, i.Quantity);
            QVERIFY(q.Exec());
        }
        QList<TCostEntry> entries;
        for (const TCostRow& c : kCosts)
            entries << TCostEntry {0, c.Kind, QString::fromUtf8(c.Key), c.Cents, QLatin1String(c.From), {}};
        TCostTable costs(Db(f), t);
        TCostTable::TStoreCounts counts;
        QVERIFY(costs.StoreAll(entries, counts));
        QCOMPARE(counts.Added, int(std::size(kCosts)));
    }

private slots:
    // Add takes the entry by reference and writes the trimmed key back into it, which is why
    // scarf.Key is checked afterwards.
    void rowsAreAddedChangedDeletedAndSurviveClearing()
    {
        TStoreFixture f;
        QVERIFY(f.Open());
        TCostTable costs(Db(f), GetOrderTableName());
        TCostEntry scarf {0, TCostKind::MerchantCode, QStringLiteral(" WJ-1 "), 2000, {}, QStringLiteral("春季")};
        QVERIFY(costs.Add(scarf));
        QCOMPARE(scarf.Key, QStringLiteral("WJ-1"));
        TCostEntry again = scarf;
        // A second row with the same kind, key and from-date is refused, with a message saying it
        // already exists.
        QVERIFY(!costs.Add(again)); // same key and from-date
        QVERIFY(costs.LastError().contains(QStringLiteral("已经有了")));
        TCostEntry later {0, TCostKind::MerchantCode, QStringLiteral("WJ-1"), 2500, QStringLiteral("2024-03-01"), {}};
        QVERIFY(costs.Add(later));
        TCostEntry noKey {0, TCostKind::Title, QStringLiteral("  "), 100, {}, {}};
        // A key that is only spaces trims to nothing and is refused.
        QVERIFY(!costs.Add(noKey));

        later.UnitCost = 2600;
        later.Note = QStringLiteral("涨价");
        QVERIFY(costs.Change(later));
        TCostEntry clash = later;
        clash.FromDate.clear(); // would become the first row's key
        // Change applies the same uniqueness rule as Add, so moving a row onto another row's key
        // is refused.
        QVERIFY(!costs.Change(clash));

        // A file's rows: one replaces a stored cost, one is the same, one is new.
        TCostTable::TStoreCounts counts;
        // StoreAll matches rows by kind, key and from-date. 2100 differs from the stored 2000 and
        // counts as updated, 2600 equals the changed row and counts as unchanged, and the 手套 title
        // is new.
        QVERIFY(costs.StoreAll(
            {{0, TCostKind::MerchantCode, QStringLiteral("WJ-1"), 2100, {}, {}},
                {0, TCostKind::MerchantCode, QStringLiteral("WJ-1"), 2600, QStringLiteral("2024-03-01"), {}},
                {0, TCostKind::Title, QStringLiteral("手套"), 800, {}, {}}},
            counts));
        QCOMPARE((QList<int> {counts.Added, counts.Updated, counts.Unchanged}), (QList<int> {1, 1, 1}));

        // The seller's costs stay when the orders are cleared.
        QVERIFY(f.Store.InsertOrder(BuildOrder(QStringLiteral("1"), QStringLiteral("2024-03-01 10:00:00"))).Kind
            == TWriteResult::wrDone);
        QVERIFY(f.Store.DeleteAllOrders());
        QList<TCostEntry> rows;
        QVERIFY(costs.List(rows));
        // The three rows come back ordered as code rows by from-date, then the title row.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].Key, QStringLiteral("WJ-1"));
        QCOMPARE(rows[0].UnitCost, std::optional<qint64>(2100));
        QCOMPARE(rows[0].Note, QStringLiteral("春季")); // an empty note of a file keeps the stored one
        QCOMPARE(rows[1].UnitCost, std::optional<qint64>(2600));
        QCOMPARE(rows[1].Note, QStringLiteral("涨价"));
        QCOMPARE(rows[2].Kind, TCostKind::Title);

        // Rows are deleted by the Id that List filled in.
        QVERIFY(costs.Delete(rows[1].Id));
        QVERIFY(costs.List(rows));
        QCOMPARE(rows.size(), 2);
    }

    void costTextsAreRead_data()
    {
        QTest::addColumn<QString>("text");
        // The yuan sign in both widths, a trailing 元 and thousands commas are accepted. Text is
        // rounded to the nearest cent: 3.456 gives 346, and 12.499999999 gives 1250. Negative,
        // non-numeric and too-large values are refused.
        QTest::addColumn<qint64>("cents"); // -1: refused
        QTest::newRow("plain") << "12.5" << qint64(1250);
        QTest::newRow("yuan sign") << "¥12.50" << qint64(1250);
        QTest::newRow("full-width sign") << "￥ 3" << qint64(300);
        QTest::newRow("yuan after") << "12.50元" << qint64(1250);
        QTest::newRow("thousands") << "1,234" << qint64(123400);
        QTest::newRow("rounded to the cent") << "3.456" << qint64(346);
        QTest::newRow("spreadsheet float") << "12.499999999" << qint64(1250);
        QTest::newRow("zero") << "0" << qint64(0);
        QTest::newRow("word") << "abc" << qint64(-1);
        QTest::newRow("negative") << "-1" << qint64(-1);
        QTest::newRow("too large") << "200000000" << qint64(-1);
    }
    void costTextsAreRead()
    {
        QFETCH(QString, text);
        QFETCH(qint64, cents);
        QString reason;
        const std::optional<qint64> read = TCostTable::ParseCost(text, &reason);
        QCOMPARE(read.value_or(-1), cents);
        // A reason is expected exactly when the text is refused.
        QCOMPARE(reason.isEmpty(), cents >= 0);
        if (read)
            QCOMPARE(TCostTable::ParseCost(TCostTable::CostText(read), nullptr), read);
    }

    void unitCostIsTheOneThatHeldOnTheDate_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("date");
        QTest::addColumn<qint64>("cents"); // -1: unknown
        QTest::newRow("before the change") << "WJ-1"
                                           << "羊毛围巾"
                                           << "2024-02-29 23:59:59" << qint64(2000);
        QTest::newRow("from the change on") << "WJ-1"
                                            << "羊毛围巾"
                                            << "2024-03-01 00:00:00" << qint64(2500);
        // A bare date sorts before the same date with a time, yet still matches a from-date equal
        // to it.
        QTest::newRow("date alone") << "WJ-1"
                                    << ""
                                    << "2024-03-01" << qint64(2500);
        // The code wins although the title 手套 has a cost of its own.
        QTest::newRow("code before title") << "WJ-1"
                                           << "手套"
                                           << "2024-01-01 00:00:00" << qint64(2000);
        // The 9900 title cost is reached only when the item has no code.
        QTest::newRow("title without a code") << ""
                                              << "羊毛围巾"
                                              << "2024-02-01 00:00:00" << qint64(9900);
        QTest::newRow("unknown code, title") << "ZZ"
                                             << "手套"
                                             << "2024-01-01 00:00:00" << qint64(800);
        // 帽子's only row starts on 2024-01-01, so a day earlier has no cost.
        QTest::newRow("before its first date") << ""
                                               << "帽子"
                                               << "2023-12-31 23:59:59" << qint64(-1);
        QTest::newRow("row still to fill in") << "XX-9"
                                              << "新品"
                                              << "2024-03-08 00:00:00" << qint64(-1);
        QTest::newRow("blank code row, title") << "XX-9"
                                               << "手套"
                                               << "2024-03-08 00:00:00" << qint64(800);
        QTest::newRow("nothing") << ""
                                 << ""
                                 << "2024-03-08 00:00:00" << qint64(-1);
    }
    void unitCostIsTheOneThatHeldOnTheDate()
    {
        QFETCH(QString, code);
        QFETCH(QString, title);
        QFETCH(QString, date);
        QFETCH(qint64, cents);
        TStoreFixture f;
        Fill(f);
        // The reference is checked first, so a wrong expected value in the table shows up as its
        // own failure.
        QCOMPARE(ReferenceCost(code, title, date).value_or(-1), cents);

        TCostLookup lookup;
        QVERIFY(lookup.Load(Db(f), GetOrderTableName()));
        QCOMPARE(lookup.UnitCost(code, title, date).value_or(-1), cents);

        // The expression is built with ?1, ?2 and ?3 as its code, title and date inputs, so the
        // same three bindings test it in a bare select.
        TSqliteStatement q(Db(f),
            QStringLiteral("select %1")
                .arg(OrderCosts::UnitCostExpression(
                    GetOrderTableName(), QStringLiteral("?1"), QStringLiteral("?2"), QStringLiteral("?3"))));
        q.Bind(1, code);
        q.Bind(2, title);
        q.Bind(3, date);
        QVERIFY(q.Next());
        QCOMPARE(q.IsNull(0) ? qint64(-1) : q.Int64(0), cents);
    }

    // Per order in kOrders: A1 is 2×2000 for the scarf plus 800 for the gloves, 4800. A2 is 2500
    // after the March change, A3 is 3×500 and A4 is 1×500 by title.
    void orderGoodsCostInSqlAndPerOrder()
    {
        TStoreFixture f;
        Fill(f);
        const QString t = GetOrderTableName();
        TSqliteStatement q(Db(f),
            QStringLiteral("select o.rowid, o.OrderID, %1 from %2 o order by o.OrderID")
                .arg(OrderCosts::OrderGoodsCostExpression(t, QStringLiteral("o")), t));
        QStringList got;
        QHash<qint64, QString> byRow;
        while (q.Next()) {
            byRow.insert(q.Int64(0), q.Text(1));
            got << q.Text(1) + QLatin1Char('=') + (q.IsNull(2) ? QStringLiteral("?") : q.Text(2));
        }
        // A5's item has no cost, so neither has the order; the expression counts the unpaid A4 too.
        QCOMPARE(got, (QStringList {"A1=4800", "A2=2500", "A3=1500", "A4=500", "A5=?"}));

        // The scan tells each order once, and its parts add up to the whole.
        QStringList perOrder;
        qint64 goods = 0, other = 0;
        TProfitOptions options;
        options.PackagingCents = 100;
        options.PostageIsCost = true;
        TProfitFigures figures;
        QVERIFY(
            ComputeProfit(Db(f), t, TOrderSelection(), options, figures, nullptr, nullptr, [&](const TOrderCost& c) {
                perOrder << byRow.value(c.RowId) + QLatin1Char('=')
                        + (c.UncostedItems ? QStringLiteral("?") : QString::number(c.GoodsCents))
                        + (c.Paid ? QString() : QStringLiteral(" unpaid"));
                goods += c.GoodsCents;
                // Packaging of 100 per order and postage as a cost go into the other costs, so
                // goods plus other must equal CostCents.
                other += c.PackagingCents + c.PostageCents;
            }));
        perOrder.sort();
        QCOMPARE(perOrder, (QStringList {"A1=4800", "A2=2500", "A3=1500", "A4=0 unpaid", "A5=?"}));
        QCOMPARE(goods, figures.GoodsCents);
        QCOMPARE(goods + other, figures.CostCents());
    }

    void profitOfSelections_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("paidOnly");
        QTest::addColumn<qint64>("packaging");
        QTest::addColumn<bool>("postage");
        // 0: each order's items by its number; 1: every item read in one pass, as for a large selection; 2: that
        // pass in two halves on two connections.
        QTest::addColumn<int>("scanAll");
        for (int scanAll : {0, 1, 2}) {
            const char* how = scanAll == 2 ? ", two connections" : scanAll == 1 ? ", one pass" : ", by order";
            const QString none;
            const QString march = QStringLiteral("2024-03-01 00:00:00");
            const QString march7 = QStringLiteral("2024-03-07 23:59:59");
            // Whole store: 5 orders, net 100+60−20+30+0+50 = 220 yuan, i.e. 22000 cents. A5's item
            // has no cost, so these rows take the uncosted branch.
            QTest::addRow("whole store%s", how) << none << none << false << qint64(0) << false << scanAll;
            QTest::addRow("whole store, packaging and postage%s", how)
                << none << none << false << qint64(150) << true << scanAll;
            QTest::addRow("March to the 7th, every item costed%s", how)
                << march << march7 << false << qint64(0) << false << scanAll;
            // March to the 7th covers A2, A3 and A4. With paid only, A2 and A3 remain: net
            // 6000−2000+3000 = 7000 and goods 2500+1500 = 4000. Packaging is 2×200 = 400 and
            // postage 600, so the profit is 2000.
            QTest::addRow("March to the 7th, paid only, packaging%s", how)
                << march << march7 << true << qint64(200) << true << scanAll;
            QTest::addRow("February%s", how)
                << QStringLiteral("2024-02-01 00:00:00") << QStringLiteral("2024-02-29 23:59:59") << false << qint64(0)
                << true << scanAll;
        }
    }
    void profitOfSelections()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, paidOnly);
        QFETCH(qint64, packaging);
        QFETCH(bool, postage);
        QFETCH(int, scanAll);
        TStoreFixture f;
        Fill(f);
        // A second connection to the same file, used only by the two-connection mode.
        TSqliteDatabase second;
        QVERIFY(second.Open(f.Store.DatabaseFile()));
        // The settings the window writes are the ones the figures read.
        f.Config.SetPackagingCostCents(packaging);
        f.Config.SetPostageIsCost(postage);
        TProfitOptions options = TProfitOptions::FromConfig(f.Config);
        options.PaidOnly = paidOnly;
        // A threshold of 0 sends even this small selection to the one-pass scan, and 1000 keeps it
        // per order.
        options.ScanAllItemsFrom = scanAll > 0 ? 0 : 1000;
        options.SecondDb = scanAll == 2 ? &second : nullptr;
        QCOMPARE(options.PackagingCents, packaging);
        QCOMPARE(options.PostageIsCost, postage);

        // The expected figures, from the fixture's own lists.
        qint64 orders = 0, net = 0, goods = 0, pack = 0, post = 0, uncosted = 0;
        for (const TShopOrder& o : kOrders) {
            const QString created = QLatin1String(o.Created);
            // Empty bounds leave that side open, matching the 0 passed to AddRange for an empty
            // bound.
            if ((!from.isEmpty() && created < from) || (!to.isEmpty() && created > to) || (paidOnly && !o.Paid))
                continue;
            ++orders;
            net += Cents(o.ActuallyPaid) - Cents(o.Refund);
            // Unpaid orders count toward the order total and net but carry no goods, packaging or
            // postage cost.
            if (!o.Paid)
                continue;
            pack += packaging;
            post += postage ? Cents(o.Postage) : 0;
            bool hasItems = false;
            for (const TShopItem& i : kItems)
                if (QLatin1String(i.Order) == QLatin1String(o.Id)) {
                    hasItems = true;
                    const auto cost = ReferenceCost(QString::fromUtf8(i.Code), QString::fromUtf8(i.Title), created);
                    // Each item's quantity is multiplied by its unit cost on the order's creation
                    // date; an item with no cost adds its quantity to the uncosted count instead.
                    cost ? goods += i.Quantity** cost : uncosted += i.Quantity;
                }
            // An order without item rows is costed by its title alone, with no code, for its item
            // count.
            if (!hasItems) {
                const auto cost = ReferenceCost({}, QString::fromUtf8(o.Title), created);
                cost ? goods += o.Count** cost : uncosted += o.Count;
            }
        }

        TOrderSelection selection;
        selection.AddRange(TOrderSelection::TTimeColumn::OrderCreateDate,
            from.isEmpty() ? 0 : StoreTextToDateTime(from), to.isEmpty() ? 0 : StoreTextToDateTime(to));
        TProfitFigures figures;
        QString error;
        QVERIFY2(ComputeProfit(Db(f), GetOrderTableName(), selection, options, figures, &error), qPrintable(error));
        QCOMPARE(figures.Orders, orders);
        QCOMPARE(figures.NetCents, net);
        QCOMPARE(figures.GoodsCents, goods);
        QCOMPARE(figures.PackagingCents, pack);
        QCOMPARE(figures.PostageCents, post);
        QCOMPARE(figures.UncostedItems, uncosted);
        QCOMPARE(figures.CostCents(), goods + pack + post);
        if (uncosted == 0) {
            // Profit and margin exist only when every item has a cost; the margin is profit
            // divided by net.
            QCOMPARE(figures.GrossProfitCents(), std::optional<qint64>(net - goods - pack - post));
            QVERIFY(figures.GrossMargin().has_value());
            QVERIFY(qAbs(*figures.GrossMargin() - double(net - goods - pack - post) / double(net)) < 1e-12);
            QVERIFY(figures.Missing.isEmpty());
        } else {
            // One uncosted item makes profit and margin unknown, and the missing list names the
            // single key XX-9 with its title and quantity.
            QVERIFY(!figures.GrossProfitCents());
            QVERIFY(!figures.GrossMargin());
            QCOMPARE(figures.Missing.size(), 1);
            QCOMPARE(figures.Missing[0].Kind, TCostKind::MerchantCode);
            QCOMPARE(figures.Missing[0].Key, QStringLiteral("XX-9"));
            QCOMPARE(figures.Missing[0].Title, QStringLiteral("新品"));
            QCOMPARE(figures.Missing[0].Quantity, qint64(1));
        }
    }

    void itemsFindTheirOrdersInAnyOrder()
    {
        // Numbers of digits, one of them on two orders (items link by number alone: both take its items), and
        // items that come in no order: read one by one or in one pass, every order costs its own items.
        TStoreFixture f;
        QVERIFY(f.Open());
        const QString t = GetOrderTableName();
        const char* const orders[][2] = {{"1101", "2024-03-01 10:00:00"}, {"1102", "2024-03-02 10:00:00"},
            {"1101", "2024-03-03 10:00:00"}, {"1103", "2024-03-04 10:00:00"}};
        QHash<qint64, QString> byRow;
        // The rowid of each newly inserted order is read back, so the callback's RowId can be
        // mapped to a readable label.
        for (const auto& [id, created] : orders) {
            TDBOrderDetailModel o = BuildOrder(QLatin1String(id), QLatin1String(created), 10, {}, "帽子");
            o.OrderPayDate = QLatin1String(created);
            QCOMPARE(f.Store.InsertOrder(o).Kind, TWriteResult::wrDone);
            TSqliteStatement row(Db(f), QStringLiteral("select max(rowid) from %1").arg(t));
            QVERIFY(row.Next());
            byRow.insert(row.Int64(0), QLatin1String(id) + QLatin1Char('@') + QLatin1String(created).left(10));
        }
        int key = 0;
        // Items arrive in no order of their order numbers. 1101 has two items and 1103 three, so
        // each 1101 order costs 2×100 and 1103 costs 3×100.
        for (const char* id : {"1103", "1101", "1102", "1101", "1103", "1103"}) {
            TSqliteStatement q(Db(f),
                QStringLiteral("insert into %1 (ItemKey, MainOrderID, Title, Quantity) values (?, ?, '帽子', 1)")
                    .arg(TItemTables::ItemsTable(t)));
            q.Bind(1, QString::number(++key));
            q.Bind(2, QLatin1String(id));
            QVERIFY(q.Exec());
        }
        TCostEntry hat {0, TCostKind::Title, QStringLiteral("帽子"), 100, {}, {}};
        QVERIFY(TCostTable(Db(f), t).Add(hat));
        // In one pass, one by one, and in one pass in two halves on two connections (an order's items on both
        // sides of the middle).
        TSqliteDatabase second;
        QVERIFY(second.Open(f.Store.DatabaseFile()));
        // The three modes are one pass, one by one, and one pass split across two connections.
        for (const auto& [scanAllFrom, onTwo] :
            {std::pair {size_t(0), false}, {size_t(1000), false}, {size_t(0), true}}) {
            TProfitOptions options;
            options.ScanAllItemsFrom = scanAllFrom;
            options.SecondDb = onTwo ? &second : nullptr;
            QStringList costs;
            TProfitFigures figures;
            QVERIFY(ComputeProfit(
                Db(f), t, TOrderSelection(), options, figures, nullptr, nullptr, [&](const TOrderCost& c) {
                    costs << byRow.value(c.RowId) + QLatin1Char('=') + QString::number(c.GoodsCents);
                }));
            costs.sort();
            QCOMPARE(costs,
                (QStringList {
                    "1101@2024-03-01=200", "1101@2024-03-03=200", "1102@2024-03-02=100", "1103@2024-03-04=300"}));
        }
    }

    // The order title 帽子 at 500 times the item count of 2 gives goods of 1000, and 40 yuan paid
    // minus that gives a gross profit of 3000 cents.
    void profitWithoutSideTables()
    {
        // A store as an older program left it, without the tables beside the orders: costed by titles, no refunds.
        TStoreFixture f;
        // Opening with false leaves out the tables beside the orders, which the HasTable check
        // below confirms.
        QVERIFY(f.Open(false));
        TDBOrderDetailModel o = BuildOrder(QStringLiteral("B1"), QStringLiteral("2024-05-01 10:00:00"), 40, {}, "帽子");
        o.ActuallyPaid = 40;
        o.ItemCount = 2;
        o.OrderPayDate = QStringLiteral("2024-05-01 10:01:00");
        QCOMPARE(f.Store.InsertOrder(o).Kind, TWriteResult::wrDone);
        TCostTable costs(Db(f), GetOrderTableName());
        TCostEntry hat {0, TCostKind::Title, QStringLiteral("帽子"), 500, {}, {}};
        QVERIFY(costs.Add(hat));
        QVERIFY(!Db(f).HasTable(TItemTables::ItemsTable(GetOrderTableName())));
        TProfitFigures figures;
        QVERIFY(ComputeProfit(Db(f), GetOrderTableName(), TOrderSelection(), TProfitOptions(), figures));
        QCOMPARE(figures.GoodsCents, qint64(1000));
        QCOMPARE(figures.GrossProfitCents(), std::optional<qint64>(3000));
    }

    void uncostedKeysAreListedAndAddedOnce()
    {
        TStoreFixture f;
        Fill(f);
        TCostTable costs(Db(f), GetOrderTableName());
        QList<TUncostedKey> keys;
        // After Fill, only XX-9 lacks a cost: its row exists but is empty, and every other key
        // resolves.
        QVERIFY(costs.Uncosted(keys));
        QCOMPARE(keys.size(), 1);
        QCOMPARE(keys[0].Key, QStringLiteral("XX-9"));
        QCOMPARE(keys[0].Title, QStringLiteral("新品"));
        // XX-9 has its row to fill in already.
        QCOMPARE(costs.AddUncosted(keys), 0);

        // Without any row, a title of an order without items is missed too, and both are added once.
        QVERIFY(Db(f).Exec(QStringLiteral("delete from %1 where KeyText in ('XX-9', '帽子')")
                               .arg(TCostTable::CostsTable(GetOrderTableName()))));
        QVERIFY(costs.Uncosted(keys));
        QStringList names;
        for (const TUncostedKey& k : keys)
            names << TCostTable::KindText(k.Kind) + QLatin1Char(':') + k.Key + QLatin1Char(':')
                    + QString::number(k.Quantity);
        // 帽子 counts 4: A3's 3 plus the unpaid A4's 1, both costed by title. XX-9 counts 1; the
        // title kind is listed first.
        QCOMPARE(names, (QStringList {"宝贝标题:帽子:4", "商家编码:XX-9:1"}));
        // The first call adds one empty row per key, and a repeat adds nothing because the rows
        // now exist.
        QCOMPARE(costs.AddUncosted(keys), 2);
        QCOMPARE(costs.AddUncosted(keys), 0);
        QVERIFY(costs.Uncosted(keys));
        // Rows added without a cost do not count as costed, so both keys are still listed.
        QCOMPARE(keys.size(), 2); // rows without a cost still lack one
    }
};

QTEST_GUILESS_MAIN(TCostTableTest)
#include "tst_CostTable.moc"
