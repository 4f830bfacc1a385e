// bench_import [ORDERS] [--into STORE] [--seed N]: imports a generated export of ORDERS orders (100,000 by default) as
// the seller runs it: through the import window's path (a worker thread, notices handled on this thread) and as the
// whole `quillmark --import` process, on a newest-first export and on a shuffled one; also in-process into an empty
// store and again (every order updated). Prints the times and the peak memory. Then the current order report of as many
// orders, as an xlsx workbook and as UTF-8 CSV, each into an empty store, with the xlsx run's own peak memory. Then the
// pair of an order report and its item report (see benchPair). With --into, only the newest-first export through
// `quillmark --import`, into an empty store and into STORE (which it changes), and the share of STORE's file its
// summaries take (see benchIntoStore); --seed N makes other order numbers, new to a store an earlier run filled.
#include "ExportGenerator.h"
#include "SyntheticOrders.h"
#include "base/EventManager.h"
#include "import/CSVReader.h"
#include "import/CSVStream.h"
#include "import/ImportNotices.h"
#include "import/XlsxSheet.h"
#include "store/DataModule1.h"
#include "store/OrderTable.h"
#include "store/Sqlite.h"
#include "store/StoreCheck.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <ctime>

namespace {
/// Peak resident memory of the process so far, in MB.
double peakMemoryMB()
{
    const qint64 kb = ProcStatusKb("VmHWM:");
    return kb < 0 ? -1 : kb / 1024.0;
}

/// CPU time of the whole process (every thread), in seconds: less disturbed than the wall clock when other
/// programs share the machine.
double cpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

/// "target <= N s", or "reference" for a run that others are measured against (a target of 0).
QByteArray targetText(double target)
{
    return target > 0 ? QStringLiteral("target <= %1 s").arg(target, 0, 'f', 1).toUtf8() : QByteArray("reference");
}

/// Starts the peak memory (VmHWM) afresh, so that the next figure is of what follows alone.
void resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

/// A fresh database file with the current shop's empty table.
bool createStore(TDataModule1& store, const QString& file)
{
    if (store.Open(file) && store.CreateOrderTable(GetOrderTableName()) && store.PrepareOrderTable(GetOrderTableName()))
        return true;
    std::fprintf(stderr, "cannot create the store: %s\n", qPrintable(store.LastError()));
    return false;
}

bool runImport(
    const QString& file, TDataModule1& store, const char* label, double target, int& notices, double* elapsed = nullptr)
{
    notices = 0;
    TImportNotices progress;
    TCSVReader reader(file, store.DatabaseFile(), &progress);
    QElapsedTimer timer;
    timer.start();
    const double cpuStart = cpuSeconds();
    reader.Execute();
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (elapsed)
        *elapsed = seconds;
    std::printf("%-34s %6.2f s  (%s; CPU %.2f s)  new %d, updated %d, failed %d, notices %d, peak "
                "memory so far %.1f MB%s\n",
        label, seconds, targetText(target).constData(), cpuSeconds() - cpuStart, reader.NewCount(),
        reader.UpdateCount(), reader.FailCount(), notices, peakMemoryMB(),
        reader.ErrorText().isEmpty() ? "" : qPrintable(QStringLiteral("  ERROR: ") + reader.ErrorText()));
    return reader.ErrorText().isEmpty() && seconds <= target;
}
/// The import window's path: the run on a worker thread, its notices handled on this thread.
bool runThroughWindowPath(
    QCoreApplication& app, const QString& file, const QString& database, const char* label, double target, int& notices)
{
    notices = 0;
    auto* worker = new QThread;
    TImportNotices progress;
    TCSVReader reader(file, database, &progress);
    reader.moveToThread(worker);
    QObject::connect(worker, &QThread::started, &reader, &TCSVReader::Execute);
    QObject::connect(&reader, &TCSVReader::Finished, worker, &QThread::quit);
    QObject::connect(worker, &QThread::finished, &app, &QCoreApplication::quit);
    QElapsedTimer timer;
    timer.start();
    worker->start();
    app.exec();
    worker->wait();
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::printf("%-34s %6.2f s  (%s)  new %d, updated %d, failed %d, notices handled %d\n", label, seconds,
        targetText(target).constData(), reader.NewCount(), reader.UpdateCount(), reader.FailCount(), notices);
    delete worker;
    return reader.ErrorText().isEmpty() && seconds <= target;
}

/// The peak resident memory (VmHWM) of another running process, in MB; -1 once it is gone.
double processPeakMemoryMB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() / 1024.0;
    return -1;
}

/// `quillmark --import FILE` as a scheduled job runs it, in a home of its own: on an empty database there, or, with
/// `database`, into the shop BENCH of that file, with a backup of today already made (the day's backup of a large
/// store would be most of the time, and it is made once a day whatever is imported). Its peak memory is read from
/// the running process: the kernel's figure for a finished child also counts the pages it shared with this process
/// before it started the program.
bool runCommand(const QString& file, const char* label, double target, double& peakMB,
    const QString& database = QString(), double* secondsOut = nullptr)
{
    QTemporaryDir home;
    QDir(home.path()).mkpath(QStringLiteral("runtime"));
    // A settings file of its own (empty without a database): a --config that cannot be read stops the command.
    const QString config = home.filePath(QStringLiteral("dbconfig.ini"));
    QFile settings(config);
    settings.open(QIODevice::WriteOnly);
    QStringList shop;
    if (!database.isEmpty()) {
        const QString backups = home.filePath(QStringLiteral("backups"));
        QDir().mkpath(backups);
        const QFileInfo store(database);
        QFile(
            QDir(backups).filePath(QStringLiteral("%1-%2-000000.%3")
                                       .arg(store.completeBaseName(),
                                           QDate::currentDate().toString(QStringLiteral("yyyyMMdd")), store.suffix())))
            .open(QIODevice::WriteOnly);
        settings.write(QStringLiteral("[DB]\r\nDataSource=%1\r\n[Quillmark]\r\nBackupFolder=%2\r\n")
                           .arg(database, backups)
                           .toUtf8());
        shop << QStringLiteral("--shop") << QStringLiteral("BENCH");
    }
    settings.close();
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
    process.setProcessEnvironment(env);
    QElapsedTimer timer;
    timer.start();
    process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/quillmark"),
        QStringList {QStringLiteral("--import"), file, QStringLiteral("--config"), config} + shop);
    const qint64 pid = process.processId();
    while (!process.waitForFinished(10))
        peakMB = qMax(peakMB, processPeakMemoryMB(pid));
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (secondsOut)
        *secondsOut = seconds;
    const QString last = QString::fromUtf8(process.readAllStandardOutput()).trimmed().section(QLatin1Char('\n'), -1);
    std::printf("%-34s %6.2f s  (%s)  exit %d: %s\n", label, seconds, targetText(target).constData(),
        process.exitCode(), qPrintable(last));
    return process.exitCode() == 0 && seconds <= target;
}

/// The item report against its order report: the pair of the same orders (as many as give 300,000 sub-orders
/// for 100,000 orders asked), as the seller centre writes both (xlsx), each imported in process, through the
/// window's path and as a process; the item report may take at most 1.5 times its order report's time, in at
/// most 120 MB.
bool benchPair(QCoreApplication& app, QTemporaryDir& dir, int orders, int& notices)
{
    TExportGenerator::TOptions options;
    // The generator's orders hold 2.6 items on average.
    options.Count = int(orders * 3 / 2.6);
    options.Layout = TExportGenerator::Layout2025;
    options.Form = TExportGenerator::FormXlsx;
    options.ItemsForm = TExportGenerator::FormXlsx;
    const QString ordersFile = dir.filePath(QStringLiteral("PairOrders.xlsx"));
    const QString itemsFile = dir.filePath(QStringLiteral("PairItems.xlsx"));
    if (!TExportGenerator::WritePair(ordersFile, itemsFile, options)) {
        std::fprintf(stderr, "cannot write the pair\n");
        return false;
    }
    std::printf("\npair: %d orders; order report %.1f MB, item report %.1f MB (xlsx)\n", options.Count,
        QFileInfo(ordersFile).size() / 1e6, QFileInfo(itemsFile).size() / 1e6);
    bool ok = true;
    double orderSeconds = 0, itemSeconds = 0;
    {
        resetPeakMemory();
        TDataModule1 pairStore;
        if (!createStore(pairStore, dir.filePath(QStringLiteral("Pair.dat"))))
            return false;
        runImport(ordersFile, pairStore, "order report into an empty store", 0, notices, &orderSeconds);
        runImport(itemsFile, pairStore, "its item report", 1.5 * orderSeconds, notices, &itemSeconds);
        const double peak = peakMemoryMB();
        std::printf("item report / order report: %.2f  (target <= 1.5); peak memory %.1f MB  (target <= 120 MB)\n",
            itemSeconds / orderSeconds, peak);
        ok = itemSeconds <= 1.5 * orderSeconds && peak <= 120;
        TDataModule1 itemsFirst;
        if (!createStore(itemsFirst, dir.filePath(QStringLiteral("ItemsFirst.dat"))))
            return false;
        double firstSeconds = 0;
        runImport(itemsFile, itemsFirst, "item report into an empty store", 1.5 * orderSeconds, notices, &firstSeconds);
        ok = ok && firstSeconds <= 1.5 * orderSeconds;
    }
    {
        TDataModule1 windowStore;
        const QString windowDatabase = dir.filePath(QStringLiteral("PairWindow.dat"));
        windowStore.OpenShopTable(windowDatabase);
        QElapsedTimer timer;
        timer.start();
        runThroughWindowPath(app, ordersFile, windowDatabase, "window path, order report", 0, notices);
        const double windowOrders = timer.nsecsElapsed() / 1e9;
        timer.restart();
        runThroughWindowPath(app, itemsFile, windowDatabase, "window path, item report", 1.5 * windowOrders, notices);
        const double windowItems = timer.nsecsElapsed() / 1e9;
        std::printf("window path, item / order report: %.2f  (target <= 1.5)\n", windowItems / windowOrders);
        ok = ok && windowItems <= 1.5 * windowOrders;
    }
    double ordersPeak = 0, itemsPeak = 0;
    QElapsedTimer timer;
    timer.start();
    runCommand(ordersFile, "quillmark --import, order report", 0, ordersPeak);
    const double commandOrders = timer.nsecsElapsed() / 1e9;
    timer.restart();
    runCommand(itemsFile, "quillmark --import, item report", 1.5 * commandOrders, itemsPeak);
    const double commandItems = timer.nsecsElapsed() / 1e9;
    std::printf("quillmark --import, item / order report: %.2f  (target <= 1.5); peak memory %.1f MB (orders "
                "%.1f MB)  (target <= 120 MB)\n",
        commandItems / commandOrders, itemsPeak, ordersPeak);
    return ok && commandItems <= 1.5 * commandOrders && itemsPeak <= 120;
}

/// --into STORE: the same newest-first export imported by `quillmark --import` into an empty store and into STORE
/// (a store of many orders, which it changes: give it a copy), the time against the empty store's; and how much of
/// STORE's file the summaries beside its orders take.
int benchIntoStore(const QString& file, const QString& store, QTemporaryDir& dir)
{
    auto orderCount = [&store] {
        TSqliteDatabase db;
        if (!db.Open(store, TSqliteDatabase::TOpenMode::ReadOnly))
            return qint64(-1);
        TSqliteStatement count(db, QStringLiteral("select count(*) from Order_B6F52B2C14"));
        return count.Next() ? count.Int64(0) : qint64(-1);
    };
    const qint64 before = orderCount();
    std::printf("%s: %lld orders, %.2f GB\n", qPrintable(store), before, QFileInfo(store).size() / 1e9);
    // Read only here: a shared connection's log, begun and ended, changes the file, which makes it a store not
    // known whole to the next run. A store the program has not yet seen whole (a copy, one another program changed) is
    // checked before the first change, once: that check is timed apart, as it is not the import's.
    TStoreCheck check(store);
    if (check.Remembered() != TStoreCheck::csWhole) {
        QElapsedTimer timer;
        timer.start();
        const TStoreCheck::TState state = check.Run();
        std::printf("%-34s %6.2f s  (%s)\n", "the store's check, once", timer.nsecsElapsed() / 1e9,
            state == TStoreCheck::csWhole ? "whole" : "not whole");
        if (state != TStoreCheck::csWhole)
            return 1;
    }
    double peak = 0, empty = 0, into = 0;
    bool ok =
        runCommand(file, "quillmark --import, empty store", 0, peak, dir.filePath(QStringLiteral("Empty.dat")), &empty);
    ok = runCommand(file, "quillmark --import, into STORE", 0, peak, store, &into) && ok;
    std::printf("into STORE / into an empty store: %.2f  (target <= 1.5); %lld new orders; peak memory %.1f MB\n",
        into / empty, orderCount() - before, peak);
    ok = ok && into <= 1.5 * empty;

    // The summaries: the running totals by status and title, and by day and status, and the reports' day summaries.
    TSqliteDatabase db;
    if (!db.Open(store, TSqliteDatabase::TOpenMode::ReadOnly))
        return 1;
    TSqliteStatement pages(db,
        QStringLiteral("select sum(pgsize) from dbstat where name like 'QmDayTotals%' or name like 'QmTotals%' "
                       "or name like 'QmReportDays%'"));
    if (pages.Next()) {
        const double bytes = double(pages.Int64(0));
        const double whole = double(QFileInfo(store).size());
        std::printf("summaries: %.1f MB of %.2f GB, %.3f%% of the file  (target <= 15%%)\n", bytes / 1e6, whole / 1e9,
            100 * bytes / whole);
    }
    return ok ? 0 : 1;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString intoStore;
    if (const qsizetype at = args.indexOf(QStringLiteral("--into")); at >= 0 && at + 1 < args.size()) {
        intoStore = args[at + 1];
        args.remove(at, 2);
    }
    // Another seed makes other order numbers: new orders for a store a run with the first seed filled.
    quint32 seed = 1;
    if (const qsizetype at = args.indexOf(QStringLiteral("--seed")); at >= 0 && at + 1 < args.size()) {
        seed = args[at + 1].toUInt();
        args.remove(at, 2);
    }
    const int orders = !args.isEmpty() ? args[0].toInt() : 100000;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("orders.csv"));
    const QString shuffled = dir.filePath(QStringLiteral("shuffled.csv"));
    TExportGenerator::TOptions options;
    options.Count = orders;
    options.Seed = seed;
    options.Layout = TExportGenerator::Layout2019;
    TExportGenerator::TOptions shuffledOptions = options;
    shuffledOptions.Shuffled = true;
    if (!TExportGenerator::Write(file, options) || !TExportGenerator::Write(shuffled, shuffledOptions)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return 1;
    }
    std::printf("export: %d orders, %.1f MB, GBK, 56 columns\n", orders, QFileInfo(file).size() / 1e6);
    if (!intoStore.isEmpty())
        return benchIntoStore(file, intoStore, dir);
    std::printf("peak memory after writing the export: %.1f MB\n", peakMemoryMB());

    // The reader alone, for scale.
    {
        QElapsedTimer timer;
        timer.start();
        TCSVStream stream;
        stream.Open(file);
        qint64 records = 0;
        while (stream.Next() == TCSVStream::crRecord)
            ++records;
        std::printf("%-34s %6.2f s  (%lld records)\n", "split records only", timer.nsecsElapsed() / 1e9, records);
    }
    {
        QElapsedTimer timer;
        timer.start();
        TCSVStream stream;
        stream.Open(file);
        stream.Next();
        QStringList header;
        for (int i = 0; i < stream.FieldCount(); ++i)
            header << stream.Field(i);
        TCSVReader::TColumns columns;
        TCSVReader::FindColumns(header, columns);
        const QLocale locale = QLocale::system();
        const auto field = [&stream](int i) { return stream.Field(i); };
        TDBOrderDetailModel order;
        int read = 0;
        while (stream.Next() == TCSVStream::crRecord)
            read += TCSVReader::ReadOrder(stream.FieldCount(), field, columns, locale, order) == TCSVReader::lkOrder;
        std::printf("%-34s %6.2f s  (%d orders)\n", "read orders, no store", timer.nsecsElapsed() / 1e9, read);
    }

    SetShopIdentity(QStringLiteral("TEST"));
    TDataModule1 store;
    if (!createStore(store, dir.filePath(QStringLiteral("Orders_1.dat"))))
        return 1;
    QObject window;
    TEventSource source(&window);
    int notices = 0;
    source.OnImportEvent = [&notices](TEventSource*, quint8, int) { ++notices; };

    double classicSeconds = 0;
    bool ok = runImport(file, store, "import into an empty store", 2.0, notices, &classicSeconds);
    ok = runImport(file, store, "same file again (all updates)", 3.0, notices) && ok;

    // As the seller runs it: through the import window's path, and as a whole process.
    std::printf("-- as the seller runs it --\n");
    {
        TDataModule1 windowStore;
        const QString windowDatabase = dir.filePath(QStringLiteral("Window.dat"));
        windowStore.OpenShopTable(windowDatabase);
        ok = runThroughWindowPath(app, file, windowDatabase, "window path, newest first", 2.0, notices) && ok;
        TDataModule1 shuffledStore;
        const QString shuffledDatabase = dir.filePath(QStringLiteral("Shuffled.dat"));
        shuffledStore.OpenShopTable(shuffledDatabase);
        ok = runThroughWindowPath(app, shuffled, shuffledDatabase, "window path, shuffled", 3.0, notices) && ok;
    }
    double childPeak = 0;
    ok = runCommand(file, "quillmark --import, newest first", 2.0, childPeak) && ok;
    ok = runCommand(shuffled, "quillmark --import, shuffled", 3.0, childPeak) && ok;
    std::printf("peak memory of quillmark --import: %.1f MB  (target <= 100 MB)\n", childPeak);
    ok = ok && childPeak <= 100;
    const double peak = peakMemoryMB();
    std::printf("peak memory (VmHWM): %.1f MB  (target <= 100 MB)\n", peak);
    ok = ok && peak <= 100;

    // The current order report: the same orders as an xlsx workbook (inline strings, as the seller centre
    // writes it) and as UTF-8 CSV.
    options.Layout = TExportGenerator::Layout2025;
    const QString currentCsv = dir.filePath(QStringLiteral("current.csv"));
    const QString workbook = dir.filePath(QStringLiteral("ExportOrderList.xlsx"));
    options.Form = TExportGenerator::FormCsv;
    bool written = TExportGenerator::Write(currentCsv, options);
    options.Form = TExportGenerator::FormXlsx;
    written = written && TExportGenerator::Write(workbook, options);
    if (!written) {
        std::fprintf(stderr, "cannot write the current report\n");
        return 1;
    }
    std::printf("\ncurrent report: %d orders, 28 columns; xlsx %.1f MB, UTF-8 CSV %.1f MB\n", orders,
        QFileInfo(workbook).size() / 1e6, QFileInfo(currentCsv).size() / 1e6);
    {
        QElapsedTimer timer;
        timer.start();
        TXlsxSheet sheet;
        sheet.Open(workbook);
        qint64 records = 0;
        while (sheet.Next() == TRecordSource::crRecord)
            ++records;
        std::printf(
            "%-34s %6.2f s  (%lld rows)\n", "xlsx: inflate and parse rows only", timer.nsecsElapsed() / 1e9, records);
    }
    double xlsxSeconds = 0;
    {
        resetPeakMemory();
        TDataModule1 xlsxStore;
        if (!createStore(xlsxStore, dir.filePath(QStringLiteral("Orders_xlsx.dat"))))
            return 1;
        ok =
            runImport(workbook, xlsxStore, "xlsx into an empty store", 2 * classicSeconds, notices, &xlsxSeconds) && ok;
        const double xlsxPeak = peakMemoryMB();
        std::printf("peak memory of the xlsx import (VmHWM): %.1f MB  (target <= 120 MB)\n", xlsxPeak);
        ok = ok && xlsxPeak <= 120;
    }
    {
        TDataModule1 csvStore;
        if (!createStore(csvStore, dir.filePath(QStringLiteral("Orders_current.dat"))))
            return 1;
        runImport(currentCsv, csvStore, "same orders, UTF-8 CSV", 2 * classicSeconds, notices);
    }
    std::printf("xlsx / classic CSV: %.2f  (target <= 2)\n", xlsxSeconds / classicSeconds);

    ok = benchPair(app, dir, orders, notices) && ok;
    std::printf("%s\n", ok ? "all targets met" : "TARGET MISSED");
    // A missed target is a figure to read, not a failure: the other benchmarks still run after this one.
    return 0;
}
