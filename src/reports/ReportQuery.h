#pragma once

#include "ReportDataset.h"
#include "ReportSelection.h"
#include "base/WorkerProgress.h"

#include <QString>
#include <utility>
#include <vector>

class TSqliteDatabase;
class TSqliteStatement;

/// The rows of one report: the master rows in the chosen order and, for kinds with detail rows, each
/// master row's detail rows (its orders split by item title, largest amount first).
struct TReportData
{
    TReportDataset Master;
    TReportDataset Detail;
    /// Per master row, the first and one-past-last row of its detail rows in Detail.
    std::vector<std::pair<int, int>> DetailRange;

    int DetailBegin(int masterRow) const { return DetailRange.empty() ? 0 : DetailRange[masterRow].first; }
    int DetailEnd(int masterRow) const { return DetailRange.empty() ? 0 : DetailRange[masterRow].second; }
};

/// Feedback while rows are read: how many so far, and the flag that asks the run to stop. Rows is advanced
/// on the reading thread only (a second reading thread gets a copy without it).
struct TReportProgress
{
    TWorkerProgress* Rows = nullptr;
    const TStopFlag* Stop = nullptr;

    bool Stopped() const { return Stop && Stop->Requested(); }
    void Advance(int rows) const
    {
        if (Rows)
            Rows->Advance(rows);
    }
};

enum class TReportQueryResult { Ok, Failed, Cancelled };

/// Appends the value of a statement's column to a dataset's current row, in the column's type (NULL stays
/// NULL; an amount becomes whole cents).
void AppendReportCell(TReportDataset& set, TReportColumnType type, const TSqliteStatement& q, int column);

/// The empty master and detail datasets of a kind, with their names, columns and types.
TReportData EmptyReportData(TReportKind kind);

/// Reads the master rows of the choices and their detail rows on the calling thread's connection `db`. The
/// master rows come in the order of BuildOrderBy; each master row's detail rows are those of its key (also of a
/// master row whose key is NULL), largest amount first, so they add up to it. The grouping kinds read the
/// selected orders once (ScanSql) and add them up here, with the rows and order the master statement (MasterSql)
/// gives; the sales list reads MasterSql. On failure `error` holds SQLite's message. With `secondDb` (a second
/// connection to the same file, used by no other thread meanwhile) half of the reading is done on a thread of
/// its own.
TReportQueryResult QueryReportData(TSqliteDatabase& db, const QString& table, const TReportChoices& choices,
    TReportData& data, const TReportProgress& progress = {}, QString* error = nullptr,
    TSqliteDatabase* secondDb = nullptr);
/// The master rows of the choices as the master statement (MasterSql) gives them, appended to `set`: the sales
/// list, and the grouping kinds whose chosen order only that statement can give.
TReportQueryResult QueryReportMaster(TSqliteDatabase& db, const QString& table, const TReportChoices& choices,
    TReportDataset& set, const TReportProgress& progress = {}, QString* error = nullptr);
