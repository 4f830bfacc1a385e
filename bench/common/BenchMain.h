#pragma once

#include <QString>
#include <QStringList>
#include <optional>

/// The start every window benchmark shares, before its application object: the offscreen platform unless one
/// is set, the program's arguments after its name in `args`, and the shop "BENCH". Started as
/// `--fill FILE COUNT`, the program is the child a benchmark runs so that filling its store counts in none of
/// its own figures: FILE is made to hold COUNT synthetic orders (EnsureSyntheticStore) and the exit code to
/// return from main() comes back. Otherwise nothing comes back and the benchmark goes on.
std::optional<int> StartBench(int argc, char** argv, QStringList& args);

/// The usual command line `[COUNT] [--db FILE]`.
struct TBenchOptions
{
    int Count = 1000000;
    QString Database; ///< empty: a store in a temporary folder
};
TBenchOptions ParseBenchArgs(const QStringList& args);

/// Writes the file system's dirty pages out and drops the page cache (root only), so that what follows reads the
/// store from the disk as after a restart. False where it cannot (not root, no /proc): the figures stay warm.
bool DropPageCache();
