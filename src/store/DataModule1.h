#pragma once

#include "OrderDetailModel.h"
#include "OrderFields.h"
#include "Sqlite.h"
#include "base/DateTimeValue.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TConfig;
class TOrderSelection;

/// What the main list is narrowed to; every text empty and both date-times 0 when nothing is chosen.
struct TOrderFilter
{
    QString ItemTitle; ///< exact item title
    QString OrderID; ///< exact order number
    QString OrderStatus; ///< exact status
    QString Username; ///< part of the buyer's member name
    QString UserPayID; ///< part of the buyer's Alipay account
    TDateTime StartDateTime = 0; ///< creation-time range, both ends inclusive; no range when either is 0
    TDateTime EndDateTime = 0;
    QString OrderRemark; ///< part of the seller's remark
    QString LogisticsID; ///< exact tracking number
};

/// Totals over every order that matches a filter.
struct TOrderTotals
{
    int TotalItemCount = 0;
    double TotalPay = 0;
    double TotalPostage = 0;
    int TotalActualScore = 0;
    int TotalPayScore = 0;
    int TotalBackScore = 0;
};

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

/// The orders database: one connection and every statement against the current shop's orders table
/// (named by GetOrderTableName() afresh for every statement).
/// Operations show no messages; each returns its failure value (false, 0, empty) when the connection is
/// closed or its statement fails, and the caller decides what to tell the user.
/// Threads: the thread that opens it. A worker (import run, export writer) opens a data module of its own on
/// the same file.
class TDataModule1
{
public:
    TDataModule1();
    ~TDataModule1();
    TDataModule1(const TDataModule1&) = delete;
    TDataModule1& operator=(const TDataModule1&) = delete;

    /// Opens (creating when missing) the database file. False when it cannot be opened or is no database.
    bool Open(const QString& fileName);
    void Close();
    bool Connected() const { return FDb.IsOpen(); }
    QString LastError() const { return FDb.LastError(); }
    QString DatabaseFile() const { return FDatabaseFile; }

    /// Called with the connection each time it opens, before anything else runs on it (tests use it to limit
    /// the file's size or the wait for locks).
    void SetOpenHook(std::function<void(TSqliteDatabase&)> hook) { FOpenHook = std::move(hook); }
    /// The settings that give PageSize; TConfig::Instance() when not set.
    void SetConfig(const TConfig* config) { FConfig = config; }
    int PageSize() const;

    /// Begins a transaction (a savepoint inside an open one); null when it cannot begin. Committed by its
    /// Commit, rolled back when destroyed uncommitted.
    std::unique_ptr<TSqliteTransaction> StartTransaction();
    /// Rows changed by the last statement.
    int RowsAffected() const;

    /// Whether the schema holds a table of that name (compared without regard to case).
    bool TableExists(const QString& tableName);
    bool CreateOrderTable(const QString& tableName);
    enum class TOpenShop { Ready, OpenFailed, CreateFailed };
    /// SQLite's extended result code of the last failure (see TSqliteDatabase::IsDatabaseFailure).
    int LastErrorCode() const { return FDb.LastErrorCode(); }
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
    int GetOrderCount();
    /// Stores a new order: wrKeyExists when its key (OrderID, OrderCreateDate) is stored already. Fields not
    /// in `fields` (columns the export file lacks) are stored as NULL.
    TWriteResult InsertOrder(const TDBOrderDetailModel& order, const TOrderFieldSet& fields = AllOrderFields());
    /// Overwrites the stored order with the record's key with the record's values of `fields` (the key
    /// always); the other columns keep what they hold. wrFailed (Code 0) when no order has that key.
    TWriteResult UpdateOrder(const TDBOrderDetailModel& order, const TOrderFieldSet& fields = AllOrderFields());
    /// Renames an item title in every order; the number of orders changed.
    int UpdateItemTitle(const QString& oldTitle, const QString& newTitle);
    /// Adds the distinct trimmed titles not yet in the list (compared without case); the number of groups.
    int GetItemTitles(QStringList& titles);
    /// The titles GetItemTitles lists (titles is emptied first), each with the number of orders whose title
    /// is exactly that text, as UpdateItemTitle would change them. The number of titles.
    int GetItemTitleCounts(QStringList& titles, QList<int>& counts);
    /// "所有状态" followed by the distinct trimmed statuses.
    int GetOrderStatusList(QStringList& statuses);
    int GetOrderStatuses(QStringList& statuses);
    /// The oldest creation time and the newest order's payment time (its creation time when unpaid).
    /// Both left as they were on an empty table.
    bool GetFirstLastOrderDate(TDateTime& first, TDateTime& last);

    /// Appends one page (1-based) of the orders matching the filter, newest first and then by order number;
    /// sets the match count and, on page 1, the totals. The records' creation and payment times are
    /// LocaleDateTimeText, their province empty. The number of records appended.
    int QueryOrderPage(QList<TDBOrderDetailModel>& orders, int page, const TOrderFilter& filter, int& matchCount,
        TOrderTotals& totals);
    /// Pages needed for that many rows, at least 1.
    int GetPageCount(int rowCount) const;
    /// A stored "yyyy-MM-dd hh:mm:ss" text as the list shows it: the user's short date, a space, the time
    /// with seconds. Other texts are returned unchanged, an empty text stays empty.
    static QString LocaleDateTimeText(const QString& storeText);

    /// The connection itself, for code of the store that runs its own statements.
    TSqliteDatabase& Database() { return FDb; }

private:
    struct TCache;
    QString TableName();
    void ResetCache();
    void ResetStatements();
    /// The insert or update statement kept for the current table, prepared on first use; null when it fails.
    TSqliteStatement* KeptStatement(std::unique_ptr<TSqliteStatement> TCache::*slot, const char* sql);
    int ListGroups(const QString& column, QStringList& list);
    bool RangeHoldsEveryOrder(const QString& table, const TOrderFilter& filter);
    /// Count and totals of a filter without a search whose creation-time range is `start` to `end`; `where`
    /// is the whole filter, `groups` its status and title alone.
    bool RangeCountAndTotals(const QString& table, const TOrderSelection& where, const TOrderSelection& groups,
        TDateTime start, TDateTime end, bool withTotals, int& count, TOrderTotals& totals);
    bool ScanOrderPage(const QString& source, const TOrderSelection& where, int page, bool withTotals,
        QList<qint64>& rowIds, int& matchCount, TOrderTotals& totals);
    int FetchOrderPage(const QString& table, const QList<qint64>& rowIds, QList<TDBOrderDetailModel>& orders);

    std::unique_ptr<TCache> FCache;
    TSqliteDatabase FDb;
    QString FDatabaseFile;
    const TConfig* FConfig = nullptr;
    std::function<void(TSqliteDatabase&)> FOpenHook;
};
