// bench_import [ORDERS]: imports a generated export of ORDERS orders (100,000 by default) into an empty
// store, then the same file again (every order updated), with every notice delivered to a subscriber, and
// prints the times and the peak memory of the process.
#include "ExportGenerator.h"
#include "SyntheticOrders.h"
#include "base/EventManager.h"
#include "import/CSVReader.h"
#include "import/CSVStream.h"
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

bool runImport(const QString& file, TDataModule1& store, const char* label, double target, int& notices)
{
    notices = 0;
    TDispatchProgress progress;
    TCSVReader reader(file, store.DatabaseFile(), &progress);
    QElapsedTimer timer;
    timer.start();
    const double cpuStart = cpuSeconds();
    reader.Execute();
    const double seconds = timer.nsecsElapsed() / 1e9;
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
    if (!store.Open(dir.filePath(QStringLiteral("Orders_1.dat"))) || !store.CreateOrderTable(GetOrderTableName())
        || !store.PrepareOrderTable(GetOrderTableName())) {
        std::fprintf(stderr, "cannot create the store: %s\n", qPrintable(store.LastError()));
        return 1;
    }
    QObject window;
    TEventSource source(&window);
    int notices = 0;
    source.OnImportEvent = [&notices](TEventSource*, quint8, int) { ++notices; };

    bool ok = runImport(file, store, "import into an empty store", 2.0, notices);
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
    std::printf("%s\n", ok ? "all targets met" : "TARGET MISSED");
    // A missed target is a figure to read, not a failure: the other benchmarks still run after this one.
    return 0;
}
