// Times the reports on a store of synthetic orders over three years and prints the figures with their targets:
// every grouping kind over the whole range, the sales list of 100,000 and of all orders (time and peak memory,
// each in a process of its own), turning a page, exporting a 1,000-page report to PDF and Excel, and the
// headless command writing the by-day CSV.
//
//   bench_reports [COUNT] [--db FILE] [--grouping] [--costs] [--cold]
//
// COUNT defaults to 1,000,000. Without --db the store is built in a temporary folder; with --db an existing
// file of at least COUNT orders is reused (and a missing one is built there). --grouping times the grouping kinds
// only (and the by-day and by-month kinds over the last 30 and 365 days); their figures read the store's refunds and
// the item kinds its item rows, so give it a store with items (bench_mainwindow --items) for the figures that count.
// --costs fills the shop's cost table first (a cost for every 商家编码 and title sold, so every row has its 成本, 毛利
// and 毛利率) to time the reports with costs; without it the cost table is emptied, so the figures are those of a shop
// without costs. Either way the file is changed. --cold runs each grouping kind once more first, with the page cache
// dropped (as after a restart; it takes root), and prints that time against three times the warm one.
#include "BenchMain.h"
#include "SyntheticOrders.h"
#include "reports/PreparedReport.h"
#include "reports/ReportExport.h"
#include "reports/ReportPainter.h"
#include "reports/ReportRun.h"
#include "store/CostTable.h"
#include "store/DataModule1.h"
#include "store/ItemTables.h"
#include "store/OrderTable.h"
#include "store/ReportDays.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <cmath>
#include <ctime>
#include <random>

namespace {
QTextStream out(stdout);

// The processor time this process has used so far, every thread together.
double ProcessCpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

QString TemplateFolder()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("ReportSource"));
}

void Line(const QString& what, double value, const char* unit, double target)
{
    out << qSetFieldWidth(10) << Qt::right << QString::number(value, 'f', value < 10 ? 2 : 0) << qSetFieldWidth(0)
        << ' ' << unit << "  " << what;
    if (target > 0)
        out << "  (target " << target << ' ' << unit << (value <= target ? ")" : ", over)");
    out << Qt::endl;
}

// The machine's load average over 1, 5 and 15 minutes: the figures are only as good as the machine was idle.
QString LoadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    const QList<QByteArray> parts = file.readAll().split(' ');
    return parts.size() >= 3 ? QString::fromLatin1(parts[0] + ' ' + parts[1] + ' ' + parts[2])
                             : QStringLiteral("unknown");
}

// The start of a range that holds the newest `orders` orders, to the end of the store.
void NewestRange(TDataModule1& store, int orders, TDateTime& start, TDateTime& end)
{
    TDateTime first = 0;
    store.GetFirstLastOrderDate(first, end);
    TSqliteStatement q(store.Database(),
        QStringLiteral("select OrderCreateDate from %1 order by OrderCreateDate desc limit 1 offset ?")
            .arg(GetOrderTableName()));
    q.Bind(1, orders - 1);
    start = q.Next() ? StoreTextToDateTime(q.Text(0)) : first;
}

// The cost table filled (a cost for every code and title sold) or emptied.
bool SetCosts(TDataModule1& store, bool filled)
{
    TSqliteDatabase& db = store.Database();
    const QString table = GetOrderTableName();
    const QString costs = TCostTable::CostsTable(table);
    const QString items = TItemTables::ItemsTable(table);
    TCostTable costTable(db, table);
    if (!costTable.Create() || !db.Exec(QStringLiteral("delete from %1").arg(costs)))
        return false;
    if (!filled)
        return true;
    const QString insert = QStringLiteral(
        "insert or ignore into %1 (KeyKind, KeyText, UnitCost, FromDate, Note) select %2, %3, %4, '', '' from %5 "
        "where %3 is not null and %3 <> '' group by %3");
    bool ok = db.Exec(
        insert.arg(costs).arg(int(TCostKind::Title)).arg(QStringLiteral("ItemTitle"), QStringLiteral("800"), table));
    if (ok && db.HasTable(items)) {
        ok = db.Exec(insert.arg(costs)
                         .arg(int(TCostKind::MerchantCode))
                         .arg(QStringLiteral("MerchantCode"), QStringLiteral("500 + length(MerchantCode)"), items))
            && db.Exec(insert.arg(costs)
                           .arg(int(TCostKind::Title))
                           .arg(QStringLiteral("Title"), QStringLiteral("700"), items));
    }
    return ok && db.Exec(QStringLiteral("analyze %1").arg(costs));
}

TReportRunInput Input(int kind, TDateTime start, TDateTime end)
{
    TReportRunInput input;
    input.Choices.Kind = TReportKind(kind);
    input.Choices.SortItem = ReportKindInfo(TReportKind(kind)).DefaultSort;
    input.Choices.Ascending = ReportKindInfo(TReportKind(kind)).DefaultAscending;
    input.Choices.StartDateTime = start;
    input.Choices.EndDateTime = end;
    input.Table = GetOrderTableName();
    input.TemplateFolder = TemplateFolder();
    input.ShopTitle = QStringLiteral("基准测试店");
    input.PickerStart = start;
    input.PickerEnd = end;
    return input;
}

// The first page as the preview draws it at 100 %.
double ShowPage(const TPreparedReport& report, int page)
{
    QElapsedTimer timer;
    timer.start();
    const double dotsPerMm = 96 / 25.4;
    QImage image(int(210 * dotsPerMm), int(297 * dotsPerMm), QImage::Format_RGB32);
    image.setDotsPerMeterX(int(dotsPerMm * 1000));
    image.setDotsPerMeterY(int(dotsPerMm * 1000));
    QPainter painter(&image);
    ReportPainter::PaintPage(painter, report, page, dotsPerMm);
    return timer.nsecsElapsed() / 1e6;
}

// A sales list of the newest `orders` orders, in this process: preparing, memory, turning pages, exports.
int SalesList(const QString& file, int orders, bool exports)
{
    TDataModule1 store;
    if (!store.Open(file))
        return 1;
    TDateTime start = 0, end = 0;
    NewestRange(store, orders, start, end);
    TReportRunInput input = Input(0, start, end);
    QElapsedTimer timer;
    timer.start();
    TReportJob job(file, input);
    const TReportRunOutcome outcome = job.Run();
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (!outcome.Report)
        return 1;
    const TPreparedReport& report = *outcome.Report;
    out << "Sales list (kind 0) of " << report.Data().Master.RowCount() << " orders, " << report.PageCount() << " pages"
        << Qt::endl;
    Line(QStringLiteral("every page prepared"), seconds, "s", orders <= 100000 ? 5 : 0);
    const double first = ShowPage(report, 0);
    Line(QStringLiteral("first page drawn"), first, "ms", 0);
    std::mt19937 random(7);
    double worst = 0, sum = 0;
    const int turns = 50;
    for (int i = 0; i < turns; ++i) {
        const double ms = ShowPage(report, int(random() % report.PageCount()));
        worst = std::max(worst, ms);
        sum += ms;
    }
    Line(QStringLiteral("turning to a page (mean of %1 random pages)").arg(turns), sum / turns, "ms", 100);
    Line(QStringLiteral("turning to a page (slowest)"), worst, "ms", 100);
    Line(QStringLiteral("rows held by the report"), report.Data().Master.MemoryUse() / 1048576.0, "MB", 0);
    Line(QStringLiteral("peak memory of the process"), ProcStatusKb("VmHWM:") / 1024.0, "MB",
        orders <= 100000 ? 400 : 0);
    if (!exports)
        return 0;
    // A 1,000-page report: the newest orders that fill 1,000 pages of the sales list.
    const int perPage = report.PageCount() > 1 ? report.Data().Master.RowCount() / report.PageCount() : 34;
    NewestRange(store, perPage * 1000, start, end);
    TReportJob thousand(file, Input(0, start, end));
    const TReportRunOutcome big = thousand.Run();
    if (!big.Report)
        return 1;
    QTemporaryDir dir;
    for (const char* name : {"report.pdf", "report.xlsx"}) {
        timer.restart();
        QString error;
        if (!ReportExport::Export(*big.Report, TReportKind::SalesList, dir.filePath(QLatin1String(name)), &error)) {
            out << error << Qt::endl;
            return 1;
        }
        Line(QStringLiteral("%1 pages exported to %2 (%3 MB)")
                 .arg(big.Report->PageCount())
                 .arg(QLatin1String(name))
                 .arg(QFileInfo(dir.filePath(QLatin1String(name))).size() / 1048576.0, 0, 'f', 1),
            timer.nsecsElapsed() / 1e9, "s", QLatin1String(name).endsWith(QLatin1String("pdf")) ? 15 : 10);
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    QStringList args;
    if (const std::optional<int> filled = StartBench(argc, argv, args))
        return *filled;
    QApplication app(argc, argv);
    if (args.size() == 4 && args[0] == QLatin1String("--sales"))
        return SalesList(args[1], args[2].toInt(), args[3] == QLatin1String("exports"));

    const bool groupingOnly = args.removeAll(QStringLiteral("--grouping")) > 0;
    const bool withCosts = args.removeAll(QStringLiteral("--costs")) > 0;
    const bool cold = args.removeAll(QStringLiteral("--cold")) > 0;
    const TBenchOptions options = ParseBenchArgs(args);
    const int count = options.Count;
    QString file = options.Database;
    QTemporaryDir dir;
    if (file.isEmpty())
        file = dir.filePath(QStringLiteral("orders.dat"));
    const QString self = QCoreApplication::applicationFilePath();
    if (QProcess::execute(self, {QStringLiteral("--fill"), file, QString::number(count)}) != 0) {
        out << "Filling the store failed." << Qt::endl;
        return 1;
    }

    TDataModule1 store;
    if (!store.Open(file))
        return 1;
    if (!SetCosts(store, withCosts)) {
        out << "Setting the costs failed: " << store.Database().LastError() << Qt::endl;
        return 1;
    }
    {
        // The day summaries hold the costs they were made with, as the window's upkeep leaves them: made again
        // where the costs differ from the last run's.
        QElapsedTimer timer;
        timer.start();
        if (!TReportDays(store.Database(), GetOrderTableName()).BuildWhole()) {
            out << "Building the day summaries failed: " << store.Database().LastError() << Qt::endl;
            return 1;
        }
        Line(QStringLiteral("day summaries brought up to date for these costs"), timer.nsecsElapsed() / 1e9, "s", 0);
    }
    TDateTime first = 0, last = 0;
    store.GetFirstLastOrderDate(first, last);
    out << "Reports on " << store.GetOrderCount() << " orders, " << DateTimeToStoreText(first) << " to "
        << DateTimeToStoreText(last) << (withCosts ? ", with costs" : ", without costs") << ", load average "
        << LoadAverage() << Qt::endl;
    out << "Every grouping kind over the whole range:" << Qt::endl;
    for (TReportKind reportKind : ReportKinds()) {
        if (!ReportKindInfo(reportKind).Groups())
            continue;
        const int kind = int(reportKind);
        // The item kinds read the item table beside the orders: 2 s; the others 1 s with the seller's figures.
        const double target = ReportKindInfo(reportKind).ByItemRows() ? 2 : 1;
        double coldSeconds = -1;
        if (cold) {
            if (!DropPageCache()) {
                out << "The page cache cannot be dropped here (it takes root)." << Qt::endl;
                return 1;
            }
            QElapsedTimer coldTimer;
            coldTimer.start();
            TReportJob coldJob(file, Input(kind, first, last));
            if (!coldJob.Run().Report) {
                out << "The report failed from a cold cache." << Qt::endl;
                return 1;
            }
            coldSeconds = coldTimer.nsecsElapsed() / 1e9;
        }
        QElapsedTimer timer;
        timer.start();
        const double cpuBefore = ProcessCpuSeconds();
        TReportJob job(file, Input(kind, first, last));
        const TReportRunOutcome outcome = job.Run();
        const double prepared = timer.nsecsElapsed() / 1e9;
        const double cpu = ProcessCpuSeconds() - cpuBefore;
        if (!outcome.Report) {
            out << outcome.Message << Qt::endl;
            return 1;
        }
        ShowPage(*outcome.Report, 0);
        const double firstPage = timer.nsecsElapsed() / 1e9;
        out << "  kind " << kind << " (" << ReportKindInfo(TReportKind(kind)).Caption
            << "): " << outcome.Report->Data().Master.RowCount() << " rows, "
            << outcome.Report->Data().Detail.RowCount() << " detail rows, " << outcome.Report->PageCount() << " pages"
            << Qt::endl;
        Line(QStringLiteral("whole report prepared"), prepared, "s", target);
        // On a machine shared with other work the wall clock waits for the processor; the time the report's
        // threads ran, summed, is what it costs.
        Line(QStringLiteral("processor time of the report's threads, summed"), cpu, "s", 0);
        Line(QStringLiteral("生成报表 to the first page drawn"), firstPage, "s", 2);
        if (coldSeconds >= 0)
            Line(QStringLiteral("whole report prepared from a cold cache, run before (target: 3 × warm)"), coldSeconds,
                "s", std::round(300 * prepared) / 100);
    }
    // A range reads the year before it too, for the 环比 and 同比 of its first rows.
    out << "The comparing kinds over a part of the range:" << Qt::endl;
    for (const auto& [kind, days] : {std::pair {2, 30}, std::pair {3, 365}}) {
        QElapsedTimer timer;
        timer.start();
        const double cpuBefore = ProcessCpuSeconds();
        TReportJob job(file, Input(kind, last - days, last));
        const TReportRunOutcome outcome = job.Run();
        if (!outcome.Report) {
            out << outcome.Message << Qt::endl;
            return 1;
        }
        Line(QStringLiteral("kind %1, the last %2 days (%3 rows), prepared")
                 .arg(kind)
                 .arg(days)
                 .arg(outcome.Report->Data().Master.RowCount()),
            timer.nsecsElapsed() / 1e9, "s", 1);
        Line(QStringLiteral("processor time, summed"), ProcessCpuSeconds() - cpuBefore, "s", 0);
    }
    store.Close();
    if (groupingOnly)
        return 0;
    out << Qt::endl;
    QProcess::execute(self, {QStringLiteral("--sales"), file, QStringLiteral("100000"), QStringLiteral("exports")});
    out << Qt::endl;
    QProcess::execute(self, {QStringLiteral("--sales"), file, QString::number(count), QStringLiteral("none")});
    out << Qt::endl;

    // The headless command as a script runs it: a whole process.
    const QString config = dir.filePath(QStringLiteral("bench.ini"));
    QFile ini(config);
    if (ini.open(QIODevice::WriteOnly))
        ini.write(QStringLiteral("[DB]\r\nDataSource=%1\r\n").arg(file).toLocal8Bit());
    ini.close();
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("quillmark"));
    QElapsedTimer timer;
    timer.start();
    const int code = QProcess::execute(program,
        {QStringLiteral("--config"), config, QStringLiteral("--shop"), QStringLiteral("BENCH"),
            QStringLiteral("--report"), QStringLiteral("2"), QStringLiteral("--out"),
            dir.filePath(QStringLiteral("byday.csv"))});
    Line(
        QStringLiteral("quillmark --report 2 --out byday.csv (exit %1)").arg(code), timer.nsecsElapsed() / 1e9, "s", 3);
    out << "Load average at the end: " << LoadAverage() << Qt::endl;
    return 0;
}
