// Times the order store on a large synthetic shop and prints one figure per line.
// Usage: bench_store [ORDERS [DATABASE_FILE]]; ORDERS defaults to 1000000, the file to a temporary one.
// A given file that already holds the orders is reused as it is.
#include "SyntheticOrders.h"
#include "store/Config.h"
#include "store/DataModule1.h"
#include "store/OrderTable.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>
#include <functional>

namespace {
double Milliseconds(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

void Print(const char* name, double ms, const QString& note = QString())
{
    std::printf("%-58s %10.1f ms%s\n", name, ms, note.isEmpty() ? "" : qPrintable(QStringLiteral("  ") + note));
    std::fflush(stdout);
}

long PeakResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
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
            Print("filling the table (InsertOrder, 1000 per transaction)", ms,
                QStringLiteral("%1 orders, %2 orders/s").arg(stored).arg(qRound(stored / (ms / 1000))));
        }
    }

    TDataModule1 store;
    store.SetConfig(&config);
    Print("opening the store (Open, TableExists, PrepareOrderTable)", Milliseconds([&] {
        store.Open(file);
        if (store.TableExists(table))
            store.PrepareOrderTable(table);
    }));
    int orders = 0;
    double ms = Milliseconds([&] { orders = store.GetOrderCount(); });
    Print("GetOrderCount", ms, QString::number(orders));
    QStringList titles;
    ms = Milliseconds([&] { store.GetItemTitles(titles); });
    Print("GetItemTitles", ms, QStringLiteral("%1 titles").arg(titles.size()));
    QStringList statuses;
    ms = Milliseconds([&] { store.GetOrderStatusList(statuses); });
    Print("GetOrderStatusList", ms, QStringLiteral("%1 entries").arg(statuses.size()));
    TDateTime first = 0, last = 0;
    ms = Milliseconds([&] { store.GetFirstLastOrderDate(first, last); });
    Print("GetFirstLastOrderDate", ms, DateTimeToStoreText(first) + QStringLiteral(" .. ") + DateTimeToStoreText(last));

    auto page = [&](const char* name, int number, const TOrderFilter& filter) {
        QList<TDBOrderDetailModel> records;
        int matches = 0;
        TOrderTotals totals;
        int got = 0;
        const double ms = Milliseconds([&] { got = store.QueryOrderPage(records, number, filter, matches, totals); });
        Print(name, ms,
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

    const int all = page("page 1 with totals, unfiltered", 1, none);
    page("page 1 with totals, by status", 1, byStatus);
    page("page 1 with totals, by item title", 1, byTitle);
    page("page 1 with totals, by buyer-name substring", 1, byName);
    page("page 1 with totals, by a three-month range", 1, byRange);
    const int pages = store.GetPageCount(all);
    page("middle page, unfiltered", pages / 2, none);
    page("last page, unfiltered", pages, none);
    int statusMatches = 0;
    {
        QList<TDBOrderDetailModel> records;
        TOrderTotals totals;
        store.QueryOrderPage(records, 2, byStatus, statusMatches, totals);
    }
    const int statusPages = store.GetPageCount(statusMatches);
    page("middle page, by status", statusPages / 2, byStatus);
    page("last page, by status", statusPages, byStatus);
    page("middle page, by buyer-name substring",
        qMax(1, store.GetPageCount(page("page 2, by buyer-name substring", 2, byName)) / 2), byName);
    std::printf("peak resident memory so far: %ld KiB\n", PeakResidentKb());

    // New orders, newer than every stored one, in the import's 1000-order transactions.
    const int extra = 100000;
    int inserted = 0;
    const std::clock_t cpuStart = std::clock();
    ms = Milliseconds([&] {
        for (int i = 0; i < extra; ++i) {
            if (i % 1000 == 0)
                store.StartTransaction();
            TDBOrderDetailModel o;
            o.OrderID = QString::number(900000000000LL + i + qint64(QDateTime::currentSecsSinceEpoch() % 100000) * 1000000);
            o.Username = QStringLiteral("新买家%1").arg(i % 5000);
            o.OrderStatus = QString::fromUtf8(SyntheticStatuses[i % 6]);
            o.ItemTitle = titles.value(i % qMax(1, titles.size()));
            o.OrderCreateDate =
                QDateTime(QDate(2026, 12, 2), QTime(0, 0), Qt::UTC).addSecs(i).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            o.OrderPayDate = o.OrderCreateDate;
            o.TotalAmount = 88.8;
            o.ItemCount = 1;
            if (store.InsertOrder(o))
                ++inserted;
            if (i % 1000 == 999)
                store.Commit();
        }
    });
    const double cpuMs = double(std::clock() - cpuStart) * 1000 / CLOCKS_PER_SEC;
    Print("InsertOrder of 100,000 new orders, 1000 per transaction", ms,
        QStringLiteral("%1 stored, %2 orders/s; CPU %3 ms")
            .arg(inserted)
            .arg(qRound(inserted / (ms / 1000)))
            .arg(qRound(cpuMs)));
    page("page 1 with totals, unfiltered, after the inserts", 1, none);
    std::printf("peak resident memory: %ld KiB\n", PeakResidentKb());
    return 0;
}
