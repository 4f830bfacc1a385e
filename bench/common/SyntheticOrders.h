#pragma once

#include <QString>
#include <QTextStream>
#include <QtGlobal>

class TDataModule1;

/// Fills the current shop's orders table with `count` realistic synthetic orders, streaming (one record at
/// a time, committed every 1000 orders): about 200 item titles, the marketplace's six usual statuses,
/// creation times spread over the three years before 2026-12-01, ascending in insertion order, with order
/// numbers that grow with them. The same seed gives the same orders. The number of orders stored.
int FillSyntheticOrders(TDataModule1& store, int count, quint32 seed);

/// The six statuses the synthetic orders carry, most frequent first.
extern const char* const SyntheticStatuses[6];

/// Writes the file's dirty pages to disk, so a benchmark that follows the filling does not time the
/// system's write-back of it.
void FlushToDisk(const QString& file);
/// A database file holding at least `count` synthetic orders in the current shop's prepared table: kept when
/// it already does, made afresh (and flushed to disk) otherwise, with a line on `out`. 0, or 1 on failure.
int EnsureSyntheticStore(const QString& file, int count, QTextStream& out);

/// A "kB" field of /proc/self/status ("VmHWM:", "VmRSS:", "RssAnon:"), in KiB; -1 where it cannot be read.
qint64 ProcStatusKb(const char* field);
