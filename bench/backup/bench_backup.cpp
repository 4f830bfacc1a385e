// Times a backup of a large store against copying its file with cp, both in this run on the same file, and
// the quick check the window and a scheduled import run on it. Prints one figure per line. The backup is
// timed both ways it runs: the store closed everywhere else (a copy of the file's bytes under a read lock)
// and the store open in another connection (SQLite's online backup, page by page).
// Usage: bench_backup [ORDERS] [--db FILE]; ORDERS defaults to 1000000. A given file is only read: it is
// copied with cp first, and the backup and the check work on that copy. Without --db a store of ORDERS
// synthetic orders is made in a temporary folder (which takes a while for a million).
#include "BenchMain.h"
#include "SyntheticOrders.h"
#include "store/Sqlite.h"
#include "store/StoreBackup.h"
#include "store/StoreCheck.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {
double secondsOf(const std::function<bool()>& work, bool& ok)
{
    QElapsedTimer timer;
    timer.start();
    ok = work();
    return timer.nsecsElapsed() / 1e9;
}

/// Reads the whole file once, so that neither timed copy pays for the first read from the disk.
void warm(const QString& file)
{
    QFile f(file);
    if (f.open(QIODevice::ReadOnly))
        while (!f.read(1 << 20).isEmpty()) { }
}

bool runCp(const QString& from, const QString& to)
{
    return QProcess::execute(QStringLiteral("cp"), {from, to}) == 0;
}

bool syncFile(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadWrite) && ::fsync(f.handle()) == 0;
}
} // namespace

int main(int argc, char** argv)
{
    QStringList args;
    if (const auto code = StartBench(argc, argv, args))
        return *code;
    QCoreApplication app(argc, argv);
    const TBenchOptions options = ParseBenchArgs(args);
    QTemporaryDir dir;
    QTextStream out(stdout);
    QString source = options.Database;
    if (source.isEmpty()) {
        source = dir.filePath(QStringLiteral("made.dat"));
        if (EnsureSyntheticStore(source, options.Count, out) != 0)
            return 1;
    }
    const double megabytes = QFileInfo(source).size() / 1e6;
    std::printf("store %s, %.0f MB\n", qPrintable(source), megabytes);

    // The store the backup reads: a copy, so a given file stays as it was.
    const QString store = dir.filePath(QStringLiteral("Orders_1.dat"));
    const QString copied = dir.filePath(QStringLiteral("copied.dat"));
    const QString target = dir.filePath(QStringLiteral("backup.dat"));
    bool ok = runCp(source, store);
    FlushToDisk(store);
    // Three rounds, cp and backup in turn from the same file in the page cache, each after the disk has
    // taken what the one before wrote; the medians count.
    QList<double> cps;
    QList<double> syncedCps;
    QList<double> backups;
    TStoreBackup backup(store);
    for (int round = 0; ok && round < 3; ++round) {
        warm(store);
        QFile::remove(copied);
        ::sync();
        cps << secondsOf([&] { return runCp(store, copied); }, ok);
        QFile::remove(copied);
        ::sync();
        syncedCps << secondsOf([&] { return runCp(store, copied) && syncFile(copied); }, ok);
        QFile::remove(target);
        ::sync();
        backups << secondsOf([&] { return backup.MakeTo(target) == TStoreBackup::brDone; }, ok);
    }
    if (!ok) {
        std::printf("ERROR: %s\n", qPrintable(backup.ErrorText()));
        return 1;
    }
    const auto median = [](QList<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    const double cp = median(cps);
    const double made = median(backups);
    std::printf("%-40s %7.2f s  (rounds %.2f %.2f %.2f)\n", "cp of the file", cp, cps[0], cps[1], cps[2]);
    std::printf("%-40s %7.2f s\n", "cp of the file, then fsync", median(syncedCps));
    std::printf("%-40s %7.2f s  (target <= 3 x cp = %.2f s; %.2f x cp; rounds %.2f %.2f %.2f)\n",
        "backup, store closed elsewhere", made, 3 * cp, made / cp, backups[0], backups[1], backups[2]);

    // While another connection has the store open (the window), it is on the write-ahead log and the backup
    // copies it page by page through SQLite's online backup.
    double shared = 0;
    {
        TSqliteDatabase window;
        ok = window.Open(store);
        QFile::remove(target);
        ::sync();
        if (ok)
            shared = secondsOf([&] { return backup.MakeTo(target) == TStoreBackup::brDone; }, ok);
    }
    std::printf("%-40s %7.2f s  (%.2f x cp)%s\n", "backup while the store is open elsewhere", shared, shared / cp,
        ok ? "" : qPrintable(QStringLiteral("  ERROR: ") + backup.ErrorText()));

    TStoreCheck check(store);
    TStoreCheck::TState state = TStoreCheck::csUnknown;
    const double checked = secondsOf([&] { return (state = check.Run()) == TStoreCheck::csWhole; }, ok);
    std::printf("%-40s %7.2f s  (%s)\n", "quick check", checked, ok ? "whole" : qPrintable(check.Reason()));
    const double remembered = secondsOf([&] { return TStoreCheck(store).Remembered() == TStoreCheck::csWhole; }, ok);
    std::printf("%-40s %7.4f s\n", "remembered result of an unchanged file", remembered);
    return made <= 3 * cp ? 0 : 1;
}
