#pragma once

#include "Sqlite.h"

#include <QSet>
#include <QString>
#include <functional>
#include <memory>

/// The orders database's connection and the current shop's orders table on it: opening and closing,
/// creating and preparing the table, emptying it, transactions. The table is named by GetOrderTableName()
/// afresh for every use, so a change of shop takes effect at once.
/// Operations show no messages; each returns its failure value (false, 0) when the connection is closed or
/// its statement fails.
/// Threads: the thread that opens it. A worker (import run, export writer, report run) opens a connection of
/// its own on the same file.
class TShopConnection
{
public:
    TShopConnection() = default;
    TShopConnection(const TShopConnection&) = delete;
    TShopConnection& operator=(const TShopConnection&) = delete;

    /// Opens (creating when missing) the database file. False when it cannot be opened or is no database.
    bool Open(const QString& fileName);
    void Close();
    bool Connected() const { return FDb.IsOpen(); }
    QString LastError() const { return FDb.LastError(); }
    /// SQLite's extended result code of the last failure (see TSqliteDatabase::IsDatabaseFailure).
    int LastErrorCode() const { return FDb.LastErrorCode(); }
    QString DatabaseFile() const { return FDatabaseFile; }

    /// Called with the connection each time it opens, before anything else runs on it.
    void SetOpenHook(std::function<void(TSqliteDatabase&)> hook) { FOpenHook = std::move(hook); }
    /// Called before the connection closes or opens afresh, so that statements kept on it by their owner (the
    /// order writer) are finalized while it is still theirs.
    void SetReleaseStatements(std::function<void()> release) { FReleaseStatements = std::move(release); }

    /// Begins a transaction (a savepoint inside an open one), opening the file again when the connection was
    /// closed; null when it cannot begin. Committed by its Commit, rolled back when destroyed uncommitted.
    std::unique_ptr<TSqliteTransaction> StartTransaction();
    /// Rows changed by the last statement.
    int RowsAffected() const;

    /// The current shop's orders table.
    QString TableName();
    /// Whether PrepareOrderTable has put the table's running totals in place on this connection.
    bool IsPrepared(const QString& tableName) const { return FPreparedTables.contains(tableName); }

    /// Whether the schema holds a table of that name (compared without regard to case).
    bool TableExists(const QString& tableName);
    bool CreateOrderTable(const QString& tableName);
    enum class TOpenShop { Ready, OpenFailed, CreateFailed };
    /// The start-up steps of the store: opens the database file (creating its folder and the file when
    /// missing), creates the current shop's table when missing and prepares it.
    TOpenShop OpenShopTable(const QString& fileName);
    /// Makes an existing orders table ready for use: indexes, one-time upgrade of old files. Start-up
    /// calls it after the table exists.
    bool PrepareOrderTable(const QString& tableName);
    /// Whether the current shop's table may take new orders: it holds no text of an older program's
    /// encoding still waiting to be converted (new rows would otherwise be mixed with old ones).
    bool IsReadyForImport();
    bool DeleteAllOrders();

    TSqliteDatabase& Database() { return FDb; }

private:
    /// Forgets what belonged to the previous connection.
    void Reset();

    TSqliteDatabase FDb;
    QString FDatabaseFile;
    std::function<void(TSqliteDatabase&)> FOpenHook;
    std::function<void()> FReleaseStatements;
    /// The table name of the last shop identity seen.
    QString FIdentity;
    QString FTableName;
    bool FHasTableName = false;
    QSet<QString> FPreparedTables; ///< tables whose running totals PrepareOrderTable has put in place
};
