// Times the cost side of the profit figures on a large store and prints one figure per line: loading the cost
// table, the profit of the whole store and of its last 30 days through the in-memory lookup (what ComputeProfit
// does) and through the SQL expression of an order's goods cost, and the list of sold items without a cost.
//
//   bench_costs DATABASE_FILE [ORDERS [ITEMS_PER_ORDER]]
//
// The file is a store of the shop BENCH with items, as `bench_mainwindow COUNT --db FILE --items K` leaves it;
// a file with fewer orders (1,000,000 by default) is made afresh with that many synthetic orders and as many
// items of each (3 by default) as bench_mainwindow fills. Its items get 商家编码 (3,000 codes) where they have
// none, and the cost table is filled anew: two costs, the second from the store's middle date, for two codes of
// three, and one cost for every order title. The file is changed; use a copy of one that matters.
#include "SyntheticOrders.h"
#include "store/CostTable.h"
#include "store/DataModule1.h"
#include "store/ItemTables.h"
#include "store/OrderCosts.h"
#include "store/OrderSelection.h"
#include "store/OrderTable.h"
#include "store/Sqlite.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>

namespace {
double LastCpuMs = 0;

/// Wall time; the process's CPU time is kept in LastCpuMs (on a busy machine the two part).
double Milliseconds(const std::function<void()>& work)
{
    QElapsedTimer timer;
    const std::clock_t cpu = std::clock();
    timer.start();
    work();
    LastCpuMs = double(std::clock() - cpu) * 1000.0 / CLOCKS_PER_SEC;
    return timer.nsecsElapsed() / 1e6;
}

void Print(const char* name, double ms, const QString& note = QString())
{
    std::printf("%-60s %9.1f ms (cpu %9.1f ms)  %s\n", name, ms, LastCpuMs, qPrintable(note));
    std::fflush(stdout);
}

QString Yuan(qint64 cents)
{
    return TCostTable::CostText(cents);
}

/// Fills the item table with `perOrder` items of every order, as bench_mainwindow --items does.
bool FillItems(TSqliteDatabase& db, const QString& table, int perOrder)
{
    const QString items = TItemTables::ItemsTable(table);
    TSqliteTransaction transaction(db);
    if (!TItemTables(db, table).Create() || !db.Exec(QStringLiteral("delete from %1").arg(items)))
        return false;
    for (int place = 1; place <= perOrder; ++place) {
        TSqliteStatement fill(db,
            QStringLiteral("insert into %1 (ItemKey, SubOrderID, MainOrderID, Title, Sku, Price, Quantity, Paid, "
                           "Refund, Status, CreateDate, PayDate, LastRun) select OrderID || '-' || ?1, OrderID || "
                           "'-' || ?1, OrderID, ItemTitle, '颜色分类:黑色;尺码:M', round(TotalAmount / ?2, 2), 1, "
                           "round(ActuallyPaid / ?2, 2), null, OrderStatus, OrderCreateDate, OrderPayDate, 1 from %2")
                .arg(items, table));
        fill.Bind(1, place);
        fill.Bind(2, perOrder);
        if (!fill.Exec())
            return false;
    }
    return transaction.Commit();
}

bool Prepare(TSqliteDatabase& db, const QString& table, QString& middle)
{
    const QString items = TItemTables::ItemsTable(table);
    const QString costs = TCostTable::CostsTable(table);
    TSqliteTransaction transaction(db);
    TCostTable costTable(db, table);
    if (!costTable.Create())
        return false;
    TSqliteStatement done(db, QStringLiteral("select count(*), min(FromDate) from %1 where FromDate <> ''").arg(costs));
    if (done.Next() && done.Int64(0) > 0) {
        middle = done.Text(1); // set up by an earlier run
        return true;
    }
    if (!db.Exec(QStringLiteral("update %1 set MerchantCode = 'SKU-' || (rowid % 3000) "
                                "where MerchantCode is null or MerchantCode = ''")
                     .arg(items)))
        return false;
    TSqliteStatement mid(db,
        QStringLiteral("select substr(OrderCreateDate, 1, 10) from %1 order by OrderCreateDate limit 1 "
                       "offset (select count(*) / 2 from %1)")
            .arg(table));
    middle = mid.Next() ? mid.Text(0) : QStringLiteral("2020-01-01");
    TSqliteStatement add(db,
        QStringLiteral("insert into %1 (KeyKind, KeyText, UnitCost, FromDate, Note) values (?, ?, ?, ?, '')")
            .arg(costs));
    for (int code = 0; code < 3000; ++code) {
        if (code % 3 == 2)
            continue;
        for (const QString& from : {QString(), middle}) {
            add.Reset();
            add.Bind(1, int(TCostKind::MerchantCode));
            add.Bind(2, QStringLiteral("SKU-%1").arg(code));
            add.Bind(3, qint64(500 + code + (from.isEmpty() ? 0 : 100)));
            add.Bind(4, from);
            if (!add.Exec())
                return false;
        }
    }
    if (!db.Exec(
            QStringLiteral("insert or ignore into %1 (KeyKind, KeyText, UnitCost, FromDate, Note) "
                           "select 2, ItemTitle, 800, '', '' from %2 where ItemTitle is not null group by ItemTitle")
                .arg(costs, table)))
        return false;
    return db.Exec(QStringLiteral("analyze %1").arg(costs)) && transaction.Commit();
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: bench_costs DATABASE_FILE [ORDERS [ITEMS_PER_ORDER]]\n");
        return 2;
    }
    SetShopIdentity(QStringLiteral("BENCH"));
    const QString file = QString::fromLocal8Bit(argv[1]);
    const int orders = argc > 2 ? std::atoi(argv[2]) : 1000000;
    const int perOrder = argc > 3 ? std::atoi(argv[3]) : 3;
    {
        QTextStream out(stdout);
        if (EnsureSyntheticStore(file, orders, out) != 0)
            return 4;
        TDataModule1 filled;
        filled.OpenShopTable(file);
        TSqliteStatement any(filled.Database(),
            QStringLiteral("select count(*) from %1").arg(TItemTables::ItemsTable(GetOrderTableName())));
        if (!(any.Next() && any.Int64(0) > 0)) {
            any.Reset();
            Print("Filling the items",
                Milliseconds([&] { FillItems(filled.Database(), GetOrderTableName(), perOrder); }));
            FlushToDisk(file);
        }
    }
    TDataModule1 store;
    if (!store.OpenShopForReading(file).isEmpty()) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 4;
    }
    TSqliteDatabase& db = store.Database();
    const QString table = GetOrderTableName();
    QString middle;
    bool prepared = false;
    Print("Setting codes and costs up", Milliseconds([&] { prepared = Prepare(db, table, middle); }));
    if (!prepared) {
        std::fprintf(stderr, "%s\n", qPrintable(db.LastError()));
        return 5;
    }
    TSqliteStatement counts(db,
        QStringLiteral("select (select count(*) from %1), (select count(*) from %2), (select count(*) from %3), "
                       "(select max(OrderCreateDate) from %1)")
            .arg(table, TItemTables::ItemsTable(table), TCostTable::CostsTable(table)));
    counts.Next();
    const QString last = counts.Text(3);
    std::printf("%lld orders, %lld items, %lld cost rows; costs change on %s\n", counts.Int64(0), counts.Int64(1),
        counts.Int64(2), qPrintable(middle));

    TCostLookup lookup;
    Print("Loading the cost lookup", Milliseconds([&] { lookup.Load(db, table); }));

    const TDateTime end = StoreTextToDateTime(last);
    struct TRange
    {
        const char* Name;
        TOrderSelection Selection;
    } ranges[2] = {{"whole store", TOrderSelection()}, {"last 30 days", TOrderSelection()}};
    ranges[1].Selection.AddRange(TOrderSelection::TTimeColumn::OrderCreateDate, end - 30, end);

    for (TRange& range : ranges) {
        TProfitFigures figures;
        QString error;
        const double ms = Milliseconds([&] {
            if (!ComputeProfit(db, table, range.Selection, TProfitOptions(), figures, &error))
                std::fprintf(stderr, "%s\n", qPrintable(error));
        });
        Print(qPrintable(QStringLiteral("ComputeProfit (memory lookup), %1").arg(QLatin1String(range.Name))), ms,
            QStringLiteral("%1 orders, net %2, goods %3, %4 items without cost")
                .arg(figures.Orders)
                .arg(Yuan(figures.NetCents), Yuan(figures.GoodsCents))
                .arg(figures.UncostedItems));

        qint64 goods = 0, uncosted = 0;
        const double sqlMs = Milliseconds([&] {
            TSqliteStatement q(db,
                QStringLiteral("select sum(c), sum(c is null) from (select %1 c from %2 o where "
                               "o.OrderPayDate is not null and o.OrderPayDate <> '' %3)")
                    .arg(OrderCosts::OrderGoodsCostExpression(table, QStringLiteral("o")), table,
                        range.Selection.Conditions()));
            range.Selection.Bind(q);
            if (q.Next()) {
                goods = q.Int64(0);
                uncosted = q.Int64(1);
            }
        });
        Print(qPrintable(QStringLiteral("Order goods cost in SQL, %1").arg(QLatin1String(range.Name))), sqlMs,
            QStringLiteral("goods of fully costed orders %1, %2 orders lacking a cost").arg(Yuan(goods)).arg(uncosted));
    }

    QList<TUncostedKey> keys;
    TCostTable costs(db, table);
    Print("Sold items without a cost (the window's line)", Milliseconds([&] { costs.Uncosted(keys); }),
        QStringLiteral("%1 keys").arg(keys.size()));
    return 0;
}
