#pragma once

#include "ReportDataset.h"
#include "ReportSelection.h"
#include "base/WorkerProgress.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

class TOrderRefunds;
struct TMissingCost;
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
    /// Selected orders the store has no refund data for (their refund counts as 0), told in the report's note.
    qint64 OrdersWithoutRefund = 0;
    /// The item kinds: selected orders without item rows, counted under their order's title.
    qint64 OrdersWithoutItems = 0;
    /// The shop has costs: the cost columns are filled where every item of a group has a cost.
    bool HasCosts = false;
    /// Items (quantities) of the selection without a cost, and the first few of their 商家编码 or titles.
    qint64 UncostedItems = 0;
    QStringList UncostedNames;
    /// The item kinds: packaging or postage the seller counts as cost is per order and in none of their lines.
    bool OrderCostsLeftOut = false;
    /// The 合计 row's 成本, 毛利 and 毛利率, where every item of the selection has a cost.
    std::optional<qint64> CostTotalCents;
    std::optional<qint64> ProfitTotalCents;
    QString MarginTotalText;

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

/// One read transaction around the day summaries and the orders read beside them, so an import meanwhile is seen
/// by both or by neither (none of its own where the connection is in a transaction already).
class TReadSnapshot
{
public:
    explicit TReadSnapshot(TSqliteDatabase& db);
    ~TReadSnapshot();
    TReadSnapshot(const TReadSnapshot&) = delete;
    TReadSnapshot& operator=(const TReadSnapshot&) = delete;

private:
    TSqliteDatabase& FDb;
    const bool FOwn;
};

/// Appends the value of a statement's column to a dataset's current row, in the column's type (NULL stays
/// NULL; an amount becomes whole cents).
void AppendReportCell(TReportDataset& set, TReportColumnType type, const TSqliteStatement& q, int column);

/// The empty master and detail datasets of a kind, with their names, columns and types.
TReportData EmptyReportData(TReportKind kind);
/// The empty dataset of the master statement's columns (MasterSql) of a kind: all of the master's columns but the
/// seller's figures.
TReportDataset EmptyStatementMaster(TReportKind kind);
/// The note under a report: how many orders had no refund data or, for the item kinds, no item rows, and which
/// items have no cost; empty when there is nothing to tell.
QString ReportNoteText(const TReportData& data, TReportKind kind);

/// Whether the shop has a cost row with a cost: without one the cost columns stay blank and nothing more is read.
bool ShopHasCosts(TSqliteDatabase& db, const QString& table);
/// The 合计 row's cost figures of a selection that costs `costCents` with `uncostedItems` items lacking a cost.
void SetCostTotals(TReportData& data, qint64 costCents, qint64 uncostedItems, qint64 netCents);
/// The note's list of items lacking a cost: how many, and the first few by their 商家编码 or title.
void SetUncosted(TReportData& data, qint64 uncostedItems, const QList<TMissingCost>& missing);

/// Reads the master rows of the choices and their detail rows on the calling thread's connection `db`. The
/// master rows come in the order of BuildOrderBy; each master row's detail rows are those of its key (also of a
/// master row whose key is NULL), largest amount first, so they add up to it. The grouping kinds read the
/// selected orders once (ScanSql) and add them up here, with the rows and order the master statement (MasterSql)
/// gives; the sales list reads MasterSql. Where the shop has costs, the selection's profit scan (ComputeProfit)
/// runs first and gives each order's cost. The by-day, by-month and by-year kinds with a range also read the year
/// before the range with the same selection, for the 环比 and 同比 of rows whose earlier period lies before it. On
/// failure `error` holds SQLite's message. With `secondDb` (a second connection to the same file, used by no other
/// thread meanwhile) half of the reading is done on a thread of its own.
TReportQueryResult QueryReportData(TSqliteDatabase& db, const QString& table, const TReportChoices& choices,
    TReportData& data, const TReportProgress& progress = {}, QString* error = nullptr,
    TSqliteDatabase* secondDb = nullptr);
/// The store's refunds into `refunds`, the item table read in two halves when there is a second connection
/// (used by no other thread meanwhile). False with SQLite's message in `error` when reading failed.
bool LoadRefunds(TSqliteDatabase& db, const QString& table, TOrderRefunds& refunds, TSqliteDatabase* secondDb = nullptr,
    QString* error = nullptr);
/// The master rows of the choices as the master statement (MasterSql) gives them, appended to `set` (for a
/// grouping kind, a dataset of EmptyStatementMaster): the sales list, and the grouping kinds whose chosen order
/// only that statement can give.
TReportQueryResult QueryReportMaster(TSqliteDatabase& db, const QString& table, const TReportChoices& choices,
    TReportDataset& set, const TReportProgress& progress = {}, QString* error = nullptr);
