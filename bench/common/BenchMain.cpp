/*
 * Shared start of the benchmarks: StartBench collects the arguments and serves the --fill child
 * mode before any application object exists, ParseBenchArgs reads count and file, and
 * DropPageCache empties the kernel's caches.
 */
#include "BenchMain.h"

#include "SyntheticOrders.h"
#include "store/OrderTable.h"

#include <QFile>
#include <QTextStream>
#include <unistd.h>

std::optional<int> StartBench(int argc, char** argv, QStringList& args)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    args.clear();
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    SetShopIdentity(QStringLiteral("BENCH"));
    if (args.size() == 3 && args[0] == QLatin1String("--fill")) {
        QTextStream out(stdout);
        return EnsureSyntheticStore(args[1], args[2].toInt(), out);
    }
    return std::nullopt;
}

TBenchOptions ParseBenchArgs(const QStringList& args)
{
    TBenchOptions options;
    for (int i = 0; i < args.size(); ++i) {
        // Any argument other than --db and its file is read as the count, so the last one wins and
        // a non-number gives 0.
        if (args[i] == QLatin1String("--db") && i + 1 < args.size())
            options.Database = args[++i];
        else
            options.Count = args[i].toInt();
    }
    return options;
}

bool DropPageCache()
{
    sync();
    QFile control(QStringLiteral("/proc/sys/vm/drop_caches"));
    return control.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && control.write("3\n") == 2;
}
