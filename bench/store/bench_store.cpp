// Times the order store on a large synthetic shop and prints one figure per line.
// Usage: bench_store [ORDERS [DATABASE_FILE]]; ORDERS defaults to 1000000, the file to a temporary one.
// A given file that already holds the orders is reused as it is (and left upgraded from an "older" state).
#include "SyntheticOrders.h"
#include "store/Config.h"
#include "store/DataModule1.h"
#include "store/OrderTable.h"
#include "store/Sqlite.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>
#include <functional>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {
double Milliseconds(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

// One figure per line: what was timed, the time, the target when there is one, and what came out.
void Print(const char* name, double ms, double targetMs, const QString& note = QString())
{
    const QString target = targetMs > 0 ? QStringLiteral("(target <= %1 ms)").arg(targetMs) : QString();
    std::printf("%-58s %9.1f ms  %-20s %s\n", name, ms, qPrintable(target), qPrintable(note));
    std::fflush(stdout);
}

// Takes away what PrepareOrderTable adds, so the table looks as an older program left it.
void MakeOld(TDataModule1& store, const QString& table)
{
    TSqliteDatabase& db = store.Database();
    for (const char* kind : {"Insert", "Delete", "Update"})
        db.Exec(QStringLiteral("drop trigger if exists QmTotals_%1_%2").arg(table, QLatin1String(kind)));
    db.Exec(QStringLiteral("drop table if exists QmTotals_%1").arg(table));
    db.Exec(QStringLiteral("drop index if exists QmIdx_%1_List").arg(table));
    db.Exec(QStringLiteral("drop index if exists QmIdx_%1_Logistics").arg(table));
    db.Exec(QStringLiteral("delete from QuillmarkTables where TableName = '%1'").arg(table));
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 1000000;
    QTemporaryDir dir;
    const QString file = argc > 2 ? QString::fromLocal8Bit(argv[2]) : dir.filePath(QStringLiteral("Orders_1.dat"));
    TConfig config(dir.filePath(QStringLiteral("dbconfig.ini")));
    config.PageSize = 100;
    SetShopIdentity(QStringLiteral("bench-shop"));
    const QString table = GetOrderTableName();

    std::printf("orders: %d, page size: %d, file: %s\n", count, config.PageSize, qPrintable(file));
    {
        TDataModule1 store;
        store.SetConfig(&config);
        if (!store.Open(file)) {
            std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(file), qPrintable(store.LastError()));
            return 1;
        }
        if (!store.TableExists(table)) {
            store.CreateOrderTable(table);
            store.PrepareOrderTable(table);
            int stored = 0;
            const double ms = Milliseconds([&] { stored = FillSyntheticOrders(store, count, 20261201); });
            Print("filling the table (InsertOrder, 1000 per transaction)", ms, 0,
                QStringLiteral("%1 orders, %2 orders/s").arg(stored).arg(qRound(stored / (ms / 1000))));
        }
    }
    // Write out what filling left in the system's cache, so that the first commits timed below do not
    // pay for it.
    FlushToDisk(file);
    TDataModule1 store;
    store.SetConfig(&config);
    Print("opening the store (Open, TableExists, PrepareOrderTable)", Milliseconds([&] {
        store.Open(file);
        if (store.TableExists(table))
            store.PrepareOrderTable(table);
    }),
        0);
    int orders = 0;
    double ms = Milliseconds([&] { orders = store.GetOrderCount(); });
    Print("GetOrderCount", ms, 100, QString::number(orders));
    QStringList titles;
    ms = Milliseconds([&] { store.GetItemTitles(titles); });
    Print("GetItemTitles", ms, 100, QStringLiteral("%1 titles").arg(titles.size()));
    QStringList statuses;
    ms = Milliseconds([&] { store.GetOrderStatusList(statuses); });
    Print("GetOrderStatusList", ms, 100, QStringLiteral("%1 entries").arg(statuses.size()));
    TDateTime first = 0, last = 0;
    ms = Milliseconds([&] { store.GetFirstLastOrderDate(first, last); });
    Print("GetFirstLastOrderDate", ms, 100,
        DateTimeToStoreText(first) + QStringLiteral(" .. ") + DateTimeToStoreText(last));

    auto page = [&](const char* name, int number, const TOrderFilter& filter, double targetMs) {
        QList<TDBOrderDetailModel> records;
        int matches = 0;
        TOrderTotals totals;
        int got = 0;
        const double pageMs =
            Milliseconds([&] { got = store.QueryOrderPage(records, number, filter, matches, totals); });
        Print(name, pageMs, targetMs,
            QStringLiteral("page %1: %2 records of %3, total pay %4")
                .arg(number)
                .arg(got)
                .arg(matches)
                .arg(totals.TotalPay, 0, 'f', 2));
        return matches;
    };
    const TOrderFilter none;
    TOrderFilter byStatus;
    byStatus.OrderStatus = QString::fromUtf8(SyntheticStatuses[0]);
    TOrderFilter byTitle;
    byTitle.ItemTitle = titles.value(titles.size() / 2);
    TOrderFilter byName;
    byName.Username = QStringLiteral("王小");
    TOrderFilter byRange;
    byRange.StartDateTime = StoreTextToDateTime(QStringLiteral("2025-01-01 00:00:00"));
    byRange.EndDateTime = StoreTextToDateTime(QStringLiteral("2025-03-31 23:59:59"));
    // What the main window passes after start-up: the range from the first to the last order date.
    TOrderFilter wholeRange;
    wholeRange.StartDateTime = first;
    wholeRange.EndDateTime = last;
    TOrderFilter wholeRangeByStatus = wholeRange;
    wholeRangeByStatus.OrderStatus = byStatus.OrderStatus;

    const int all = page("page 1 with totals, unfiltered", 1, none, 100);
    page("page 1 with totals, by status", 1, byStatus, 400);
    page("page 1 with totals, by item title", 1, byTitle, 400);
    page("page 1 with totals, by buyer-name substring", 1, byName, 400);
    page("page 1 with totals, by a three-month range", 1, byRange, 400);
    page("page 1 with totals, the window's whole-store range", 1, wholeRange, 100);
    page("page 1 with totals, whole-store range and status", 1, wholeRangeByStatus, 400);
    page("middle page, the window's whole-store range", store.GetPageCount(all) / 2, wholeRange, 100);
    const int pages = store.GetPageCount(all);
    page("middle page, unfiltered", pages / 2, none, 100);
    page("last page, unfiltered", pages, none, 100);
    int statusMatches = 0;
    {
        QList<TDBOrderDetailModel> records;
        TOrderTotals totals;
        store.QueryOrderPage(records, 2, byStatus, statusMatches, totals);
    }
    const int statusPages = store.GetPageCount(statusMatches);
    page("middle page, by status", statusPages / 2, byStatus, 400);
    page("last page, by status", statusPages, byStatus, 400);
    page("middle page, by buyer-name substring",
        qMax(1, store.GetPageCount(page("page 2, by buyer-name substring", 2, byName, 400)) / 2), byName, 400);
    std::printf("private memory after the page queries: %lld KiB\n", (long long)ProcStatusKb("RssAnon:"));

    // New orders, newer than every stored one, in the import's 1000-order transactions; numbered by the
    // clock so that a rerun on the same file adds new orders again.
    QDateTime newest = QDateTimeFromDateTime(last).addDays(1);
    newest.setTimeSpec(Qt::UTC); // the same wall-clock texts without a time-zone lookup per order
    const qint64 firstId = 900000000000LL + (QDateTime::currentSecsSinceEpoch() % 100000) * 1000000;
    const int extra = 100000;
    int inserted = 0;
    std::unique_ptr<TSqliteTransaction> transaction;
    const std::clock_t cpuStart = std::clock();
    ms = Milliseconds([&] {
        for (int i = 0; i < extra; ++i) {
            if (i % 1000 == 0)
                transaction = store.StartTransaction();
            TDBOrderDetailModel o;
            o.OrderID = QString::number(firstId + i);
            o.Username = QStringLiteral("新买家%1").arg(i % 5000);
            o.OrderStatus = QString::fromUtf8(SyntheticStatuses[i % 6]);
            o.ItemTitle = titles.value(i % qMax(1, titles.size()));
            o.OrderCreateDate = newest.addSecs(i).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            o.OrderPayDate = o.OrderCreateDate;
            o.TotalAmount = 88.8;
            o.ItemCount = 1;
            if (store.InsertOrder(o))
                ++inserted;
            if (i % 1000 == 999 && transaction) {
                transaction->Commit();
                transaction.reset();
            }
        }
    });
    const double cpuMs = double(std::clock() - cpuStart) * 1000 / CLOCKS_PER_SEC;
    std::printf("%-58s %9d /s  %-20s %d stored in %.1f ms, CPU %.1f ms\n",
        "InsertOrder of 100,000 new orders, 1000 per transaction", qRound(inserted / (ms / 1000)),
        "(target >= 50000 /s)", inserted, ms, cpuMs);
    page("page 1 with totals, unfiltered, after the inserts", 1, none, 100);
    // The store reads the file through a memory map: those pages count as resident but are the system's file
    // cache, shared and given back under pressure, not memory of the program's own.
    std::printf("private memory at the end: %lld KiB; resident in all: %lld KiB\n", (long long)ProcStatusKb("RssAnon:"),
        (long long)ProcStatusKb("VmRSS:"));
    // Last, the one-time upgrade: take away what the store adds, as if an older program had left the table.
    MakeOld(store, table);
    store.Close();
    FlushToDisk(file);
    {
        TDataModule1 upgraded;
        upgraded.SetConfig(&config);
        Print("first open of a table an older program left", Milliseconds([&] {
            upgraded.Open(file);
            upgraded.PrepareOrderTable(table);
        }),
            0, QStringLiteral("once per table: text check, indexes, running totals"));
    }
    return 0;
}
