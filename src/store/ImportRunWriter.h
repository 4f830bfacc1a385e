#pragma once

#include "ItemFields.h"
#include "OrderFields.h"
#include "OrderWriter.h"

#include <QDateTime>
#include <QString>
#include <memory>
#include <vector>

class TDataModule1;
class TSqliteStatement;

/// The counts an import run ends with, for its record.
struct TRunCounts
{
    int New = 0;
    int Updated = 0;
    int Failed = 0;
};

/// Writes what one import run stores beside the orders table and keeps its record, so that the newest run can
/// be taken back:
/// - Begin empties the shop's prior tables (only the newest run keeps what it overwrote) and adds the run's row
///   to QuillmarkImportRuns; End gives it its end time and counts, also for a run stopped or failed.
/// - WriteOrder stores an order with its extra fields (one row in QmOrderInfo_<table> per order, with LastRun);
///   before it first overwrites a stored order that differs, it copies the stored order and its extra fields to
///   the run's prior tables. An order that already holds every value is left alone, run and all, so a file
///   imported again changes nothing.
/// - WriteItem does the same for an item (sub-order) by its ItemKey.
/// Statements are kept across calls; the caller holds the transactions (the run's batches). Threads: the
/// store's.
class TImportRunWriter
{
public:
    enum TFileKind { fkOrders, fkItems };

    explicit TImportRunWriter(TDataModule1& store);
    ~TImportRunWriter();
    TImportRunWriter(const TImportRunWriter&) = delete;
    TImportRunWriter& operator=(const TImportRunWriter&) = delete;

    /// Starts the run's record, in a transaction of its own. False when it cannot be written.
    bool Begin(const QString& fileName, TFileKind kind, const QDateTime& started);
    qint64 RunId() const { return FRunId; }

    /// Which columns the file carries: those it lacks are stored NULL on a new row and left as they are on a
    /// stored one.
    void SetOrderFields(const TOrderFieldSet& fields, const TInfoFieldSet& info);
    void SetItemFields(const TItemFieldSet& fields);

    /// Stores the order and its extra fields: wrDone with *inserted saying whether it was new, or a failure.
    TWriteResult WriteOrder(const TDBOrderDetailModel& order, const TOrderInfoRecord& info, bool& inserted);
    TWriteResult WriteItem(const TItemRecord& item, bool& inserted);

    /// Ends the run's record. False when it cannot be written.
    bool End(const QDateTime& ended, const TRunCounts& counts);
    /// Finalizes the kept statements (before the connection closes).
    void ResetStatements();

private:
    TWriteResult Failure(int code = -1) const;
    bool Ready(std::unique_ptr<TSqliteStatement>& statement, const QString& sql);

    TDataModule1& FStore;
    QString FTable;
    TFileKind FKind = fkOrders;
    qint64 FRunId = 0;
    TOrderFieldSet FOrderFields = AllOrderFields();
    TInfoFieldSet FInfoFields;
    TItemFieldSet FItemFields;
    std::vector<int> FOrderDiffParams; ///< order fields bound, in parameter order, by the order's difference test
    std::vector<int> FInfoDiffParams; ///< likewise the extra fields
    std::vector<int> FItemDiffParams; ///< likewise the item's fields, after RunId and ItemKey
    std::unique_ptr<TSqliteStatement> FOrderDiffers;
    std::unique_ptr<TSqliteStatement> FPriorOrder;
    std::unique_ptr<TSqliteStatement> FPriorInfo;
    std::unique_ptr<TSqliteStatement> FInfoUpsert;
    std::unique_ptr<TSqliteStatement> FItemInsert;
    std::unique_ptr<TSqliteStatement> FPriorItem;
    std::unique_ptr<TSqliteStatement> FItemUpdate;
};
