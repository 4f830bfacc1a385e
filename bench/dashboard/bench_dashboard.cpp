// Times the dashboard's figures (经营概况) on a store of synthetic orders and prints them with their targets: the
// 30 days up to the newest order and the whole store (each with its 环比 and 同比 periods), computed on their own
// and as the window opens.
//
//   bench_dashboard [COUNT] [--db FILE] [--cold]
//
// COUNT defaults to 1,000,000. Without --db the store is built in a temporary folder; with --db an existing file
// of at least COUNT orders is reused (and a missing one is built there). Items are whatever the file holds: fill
// them first with `bench_mainwindow --fill-items FILE 3` for three items an order. With --cold the page cache is
// dropped before each first run (as after a restart; it takes root), so the first run is cold and the second warm.
#include "BenchMain.h"
#include "SyntheticOrders.h"
#include "reports/ShopFigures.h"
#include "store/DataModule1.h"
#include "store/ItemTables.h"
#include "store/OrderTable.h"
#include "store/Sqlite.h"
#include "ui/reports/DashboardForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <sys/resource.h>

namespace {
QTextStream out(stdout);

// The processor time this process has used (all its threads, user and system), in milliseconds: on a machine
// shared with other work the wall time says as much about the others as about this program.
double CpuMs()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

void Line(const QString& what, double ms, double cpuMs, double target)
{
    out << qSetFieldWidth(9) << Qt::right << QString::number(ms, 'f', 1) << qSetFieldWidth(0) << " ms wall, "
        << qSetFieldWidth(7) << QString::number(cpuMs, 'f', 0) << qSetFieldWidth(0) << " ms CPU  " << what
        << "  (target " << target << " ms" << (ms <= target ? ")" : ", over)") << Qt::endl;
}

QString LoadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(file.readAll().trimmed());
}
} // namespace

int main(int argc, char** argv)
{
    QStringList args;
    if (const std::optional<int> filled = StartBench(argc, argv, args))
        return *filled;
    QApplication app(argc, argv);
    const bool cold = args.removeAll(QStringLiteral("--cold")) > 0;
    const TBenchOptions options = ParseBenchArgs(args);
    QTemporaryDir dir;
    const QString file = options.Database.isEmpty() ? dir.filePath(QStringLiteral("bench.dat")) : options.Database;
    if (EnsureSyntheticStore(file, options.Count, out) != 0)
        return 1;
    TDataModule1 store;
    if (store.OpenShopTable(file) != TDataModule1::TOpenShop::Ready)
        return 1;
    const QString table = GetOrderTableName();
    TDateTime first = 0, last = 0;
    store.GetFirstLastOrderDate(first, last);
    {
        TSqliteStatement count(store.Database(),
            QStringLiteral("select (select count(*) from %1), (select count(*) from %2)")
                .arg(table, TItemTables::ItemsTable(table)));
        count.Next();
        out << "Store: " << count.Int64(0) << " orders, " << count.Int64(1) << " items; load average " << LoadAverage()
            << Qt::endl;
    }
    // "Now" is the day after the newest order, so 最近30天 holds the newest orders.
    const QDateTime now = QDateTimeFromDateTime(last).addDays(1);
    const TDateRange last30 = TShopFigures::LastThirtyDays(now);
    struct TCase
    {
        QString Name;
        TDateTime Start, End;
        double Target;
    };
    const TCase cases[] = {
        {QStringLiteral("最近30天"), last30.Start, last30.End, 1000},
        {QStringLiteral("whole store"), first, last, 2000},
    };
    // A second connection, as the window's worker opens.
    TSqliteDatabase second;
    if (!second.Open(file)) {
        out << second.LastError() << Qt::endl;
        return 1;
    }
    for (const TCase& c : cases) {
        for (int run = 0; run < 2; ++run) {
            TShopFigureChoices choices;
            choices.Start = c.Start;
            choices.End = c.End;
            TShopFigures figures;
            if (cold && run == 0 && !DropPageCache()) {
                out << "The page cache cannot be dropped here (it takes root)." << Qt::endl;
                return 1;
            }
            QElapsedTimer timer;
            const double cpu = CpuMs();
            timer.start();
            if (!figures.Compute(store.Database(), table, choices, nullptr, &second)) {
                out << figures.ErrorText() << Qt::endl;
                return 1;
            }
            Line(QStringLiteral("figures, %1 (%2 orders, %3 before, %4 a year before)%5")
                     .arg(c.Name)
                     .arg(figures.Period(TShopFigures::TPeriod::Current).Orders)
                     .arg(figures.Period(TShopFigures::TPeriod::Previous).Orders)
                     .arg(figures.Period(TShopFigures::TPeriod::YearBefore).Orders)
                     .arg(run == 0 ? (cold ? QStringLiteral(", first run, cold cache") : QStringLiteral(", first run"))
                                   : QStringLiteral(", again")),
                timer.nsecsElapsed() / 1e6, CpuMs() - cpu, c.Target);
        }
    }
    {
        // The window, from its creation until its figures show.
        QElapsedTimer timer;
        const double cpu = CpuMs();
        timer.start();
        TDashboardForm form(&store);
        form.SetClock([now] { return now; });
        form.show();
        form.FormCreate();
        while (form.Running())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        form.repaint();
        Line(QStringLiteral("window opened on 最近30天, figures shown"), timer.nsecsElapsed() / 1e6, CpuMs() - cpu,
            1000);
    }
    return 0;
}
