#pragma once

#include "OrderDetailModel.h"
#include "OrderFields.h"
#include "Sqlite.h"

#include <QByteArray>
#include <QString>
#include <memory>

class TShopConnection;

/// What became of one order written to the store.
struct TWriteResult
{
    enum TKind {
        wrDone, ///< inserted, or updated (also when the stored order already held every value)
        wrKeyExists, ///< an insert found the order's key (OrderID, OrderCreateDate) stored already
        wrFailed, ///< nothing written; Code says why (0: an update found no order with that key)
    };
    TKind Kind = wrFailed;
    int Code = 0; ///< SQLite's extended result code of the failure
    explicit operator bool() const { return Kind == wrDone; }
    /// The failure concerns the database as a whole (read-only, full, locked, I/O), not this order.
    bool IsDatabaseFailure() const { return Kind == wrFailed && TSqliteDatabase::IsDatabaseFailure(Code); }
};

/// Writes orders to the current shop's table of a connection: one order at a time, each value bound from
/// the field table, with the insert and update statements kept across calls (an import writes thousands of
/// orders in a row). The connection's owner calls ResetStatements before the connection closes or opens
/// again (TShopConnection::SetReleaseStatements). TBulkWrite readies the connection for long runs of writes.
/// Threads: the thread of its connection.
class TOrderWriter
{
public:
    explicit TOrderWriter(TShopConnection& connection);
    ~TOrderWriter();
    TOrderWriter(const TOrderWriter&) = delete;
    TOrderWriter& operator=(const TOrderWriter&) = delete;

    /// Stores a new order: wrKeyExists when its key (OrderID, OrderCreateDate) is stored already. Fields not
    /// in `fields` (columns the export file lacks) are stored as NULL.
    TWriteResult InsertOrder(const TDBOrderDetailModel& order, const TOrderFieldSet& fields = AllOrderFields());
    /// Overwrites the stored order with the record's key with the record's values of `fields` (the key
    /// always); the other columns keep what they hold. wrFailed (Code 0) when no order has that key.
    TWriteResult UpdateOrder(const TDBOrderDetailModel& order, const TOrderFieldSet& fields = AllOrderFields());
    /// Renames an item title in every order; the number of orders changed.
    int UpdateItemTitle(const QString& oldTitle, const QString& newTitle);

    /// Finalizes the kept statements.
    void ResetStatements();

private:
    using TSlot = std::unique_ptr<TSqliteStatement> TOrderWriter::*;
    /// The statement kept in `slot` for the current table, prepared on first use; null when it fails.
    TSqliteStatement* KeptStatement(TSlot slot, const char* sql);

    TShopConnection& FConnection;
    std::unique_ptr<TSqliteStatement> FInsert;
    std::unique_ptr<TSqliteStatement> FUpdate;
    std::unique_ptr<TSqliteStatement> FExists;
    QString FStatementTable; ///< the table the kept statements were prepared for
    TOrderFieldSet FUpdateFields; ///< the fields FUpdate writes
    QByteArray FUpdateSql; ///< its text, with %1 for the table
};
