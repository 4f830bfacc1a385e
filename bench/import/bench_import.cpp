// bench_import [ORDERS]: imports a generated export of ORDERS orders (100,000 by default) into an empty
// store, then the same file again (every order updated), with every notice delivered to a subscriber, and
// prints the times and the peak memory of the process. Then the current order report of as many orders, as
// an xlsx workbook and as UTF-8 CSV, each into an empty store, with the xlsx run's own peak memory.
#include "ExportGenerator.h"
#include "SyntheticOrders.h"
#include "base/EventManager.h"
#include "import/CSVReader.h"
#include "import/CSVStream.h"
#include "import/XlsxSheet.h"
#include "store/DataModule1.h"
#include "store/OrderTable.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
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

/// Every notice through the dispatcher, as the import window forwards them.
class TDispatchProgress : public TImportListener
{
public:
    void Started() override { TEventManager::Instance()->Send(WM_ORDER_IMPORT, ImportStarted, 0); }
    void Progress(quint8 kind, const TImportCounts& counts) override
    {
        TEventManager::Instance()->Send(WM_ORDER_IMPORT, kind, counts.New + counts.Updated + counts.Failed);
    }
    void Ended(const TImportCounts&, const QString&) override
    {
        TEventManager::Instance()->Send(WM_ORDER_IMPORT, ImportFinished, 0);
    }
};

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
    TDispatchProgress progress;
    TCSVReader reader(file, store.DatabaseFile(), &progress);
    QElapsedTimer timer;
    timer.start();
    const double cpuStart = cpuSeconds();
    reader.Execute();
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (elapsed)
        *elapsed = seconds;
    std::printf("%-34s %6.2f s  (target <= %.1f s; CPU %.2f s)  new %d, updated %d, failed %d, notices %d, peak "
                "memory so far %.1f MB%s\n",
        label, seconds, target, cpuSeconds() - cpuStart, reader.NewCount(), reader.UpdateCount(), reader.FailCount(),
        notices, peakMemoryMB(),
        reader.ErrorText().isEmpty() ? "" : qPrintable(QStringLiteral("  ERROR: ") + reader.ErrorText()));
    return reader.ErrorText().isEmpty() && seconds <= target;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int orders = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("orders.csv"));
    TExportGenerator::TOptions options;
    options.Count = orders;
    options.Layout = TExportGenerator::Layout2019;
    if (!TExportGenerator::Write(file, options)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return 1;
    }
    std::printf("export: %d orders, %.1f MB, GBK, 56 columns\n", orders, QFileInfo(file).size() / 1e6);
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

    // As the import window runs it: a worker thread, each notice handled on this thread while the worker
    // waits. Not a target; it shows what the hand-over between threads costs.
    {
        auto* worker = new QThread;
        TDispatchProgress progress;
        TCSVReader reader(file, store.DatabaseFile(), &progress);
        reader.moveToThread(worker);
        QObject::connect(worker, &QThread::started, &reader, &TCSVReader::Execute);
        QObject::connect(&reader, &TCSVReader::Finished, worker, &QThread::quit);
        QObject::connect(worker, &QThread::finished, &app, &QCoreApplication::quit);
        notices = 0;
        QElapsedTimer timer;
        timer.start();
        worker->start();
        app.exec();
        worker->wait();
        std::printf("%-34s %6.2f s  updated %d, notices %d\n", "again on a worker thread", timer.nsecsElapsed() / 1e9,
            reader.UpdateCount(), notices);
        delete worker;
    }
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
    std::printf("%s\n", ok ? "all targets met" : "TARGET MISSED");
    // A missed target is a figure to read, not a failure: the other benchmarks still run after this one.
    return 0;
}
