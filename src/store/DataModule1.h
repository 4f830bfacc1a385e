#pragma once

#include "OrderDetailModel.h"
#include "OrderFields.h"
#include "OrderListQuery.h"
#include "OrderWriter.h"
#include "ShopConnection.h"
#include "Sqlite.h"
#include "base/DateTimeValue.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TConfig;

/// The orders database as the rest of the program uses it: one connection with the current shop's orders
/// table (TShopConnection), the order writer on it (TOrderWriter) and the main list's queries on it
/// (TOrderListQuery), with every operation of the three forwarded under one name.
/// Operations show no messages; each returns its failure value (false, 0, empty) when the connection is
/// closed or its statement fails, and the caller decides what to tell the user.
/// Threads: the thread that opens it. A worker (import run, export writer) opens a data module of its own on
/// the same file.
class TDataModule1
{
public:
    TDataModule1();
    TDataModule1(const TDataModule1&) = delete;
    TDataModule1& operator=(const TDataModule1&) = delete;

    /// Opens (creating when missing) the database file. False when it cannot be opened or is no database.
    bool Open(const QString& fileName) { return FConnection.Open(fileName); }
    void Close() { FConnection.Close(); }
    bool Connected() const { return FConnection.Connected(); }
    QString LastError() const { return FConnection.LastError(); }
    QString DatabaseFile() const { return FConnection.DatabaseFile(); }

    /// Called with the connection each time it opens, before anything else runs on it (tests use it to limit
    /// the file's size or the wait for locks).
    void SetOpenHook(std::function<void(TSqliteDatabase&)> hook) { FConnection.SetOpenHook(std::move(hook)); }
    /// The settings that give PageSize; TConfig::Instance() when not set.
    void SetConfig(const TConfig* config) { FListQuery.SetConfig(config); }
    int PageSize() const { return FListQuery.PageSize(); }

    /// Begins a transaction (a savepoint inside an open one); null when it cannot begin. Committed by its
    /// Commit, rolled back when destroyed uncommitted.
    std::unique_ptr<TSqliteTransaction> StartTransaction() { return FConnection.StartTransaction(); }
    /// Rows changed by the last statement.
    int RowsAffected() const { return FConnection.RowsAffected(); }

    /// Whether the schema holds a table of that name (compared without regard to case).
    bool TableExists(const QString& tableName) { return FConnection.TableExists(tableName); }
    bool CreateOrderTable(const QString& tableName) { return FConnection.CreateOrderTable(tableName); }
    using TOpenShop = TShopConnection::TOpenShop;
    /// SQLite's extended result code of the last failure (see TSqliteDatabase::IsDatabaseFailure).
    int LastErrorCode() const { return FConnection.LastErrorCode(); }
    /// The start-up steps of the store: opens the database file (creating its folder and the file when
    /// missing), creates the current shop's table when missing and prepares it.
    TOpenShop OpenShopTable(const QString& fileName) { return FConnection.OpenShopTable(fileName); }
    /// Makes an existing orders table ready for use: indexes, one-time upgrade of old files. Start-up
    /// calls it after the table exists.
    bool PrepareOrderTable(const QString& tableName) { return FConnection.PrepareOrderTable(tableName); }
    /// Whether the current shop's table may take new orders: it holds no text of an older program's
    /// encoding still waiting to be converted (new rows would otherwise be mixed with old ones).
    bool IsReadyForImport() { return FConnection.IsReadyForImport(); }
    /// Opens an existing database file for a command that reads the current shop's orders: never creates the
    /// file, and refuses a file without the shop's table or whose table still waits for its one-time
    /// conversion. Empty when open; otherwise why not, in words for the seller (naming the file).
    QString OpenShopForReading(const QString& fileName);
    bool DeleteAllOrders() { return FConnection.DeleteAllOrders(); }
    int GetOrderCount() { return FListQuery.GetOrderCount(); }
    /// Stores a new order: wrKeyExists when its key (OrderID, OrderCreateDate) is stored already. Fields not
    /// in `fields` (columns the export file lacks) are stored as NULL.
    TWriteResult InsertOrder(const TDBOrderDetailModel& order, const TOrderFieldSet& fields = AllOrderFields())
    {
        return FWriter.InsertOrder(order, fields);
    }
    /// Overwrites the stored order with the record's key with the record's values of `fields` (the key
    /// always); the other columns keep what they hold. wrFailed (Code 0) when no order has that key.
    TWriteResult UpdateOrder(const TDBOrderDetailModel& order, const TOrderFieldSet& fields = AllOrderFields())
    {
        return FWriter.UpdateOrder(order, fields);
    }
    /// Renames an item title in every order; the number of orders changed.
    int UpdateItemTitle(const QString& oldTitle, const QString& newTitle)
    {
        return FWriter.UpdateItemTitle(oldTitle, newTitle);
    }
    /// Adds the distinct trimmed titles not yet in the list (compared without case); the number of groups.
    int GetItemTitles(QStringList& titles) { return FListQuery.GetItemTitles(titles); }
    /// The titles GetItemTitles lists (titles is emptied first), each with the number of orders whose title
    /// is exactly that text, as UpdateItemTitle would change them. The number of titles.
    int GetItemTitleCounts(QStringList& titles, QList<int>& counts)
    {
        return FListQuery.GetItemTitleCounts(titles, counts);
    }
    /// "所有状态" followed by the distinct trimmed statuses.
    int GetOrderStatusList(QStringList& statuses) { return FListQuery.GetOrderStatusList(statuses); }
    int GetOrderStatuses(QStringList& statuses) { return FListQuery.GetOrderStatuses(statuses); }
    /// The oldest creation time and the newest order's payment time (its creation time when unpaid).
    /// Both left as they were on an empty table.
    bool GetFirstLastOrderDate(TDateTime& first, TDateTime& last)
    {
        return FListQuery.GetFirstLastOrderDate(first, last);
    }
    /// The oldest and newest payment times; both left as they were when no order is paid.
    bool GetFirstLastPayDate(TDateTime& first, TDateTime& last) { return FListQuery.GetFirstLastPayDate(first, last); }

    /// Appends one page (1-based) of the orders matching the filter in that order (the list's own order, newest
    /// first and then by order number, by default), every matching order sorted; sets the match count and, on
    /// page 1, the totals. The records' creation and payment times are LocaleDateTimeText, their province
    /// empty. The number of records appended.
    int QueryOrderPage(QList<TDBOrderDetailModel>& orders, int page, const TOrderFilter& filter, int& matchCount,
        TOrderTotals& totals, const TOrderListOrder& order = TOrderListOrder())
    {
        return FListQuery.QueryOrderPage(orders, page, filter, matchCount, totals, order);
    }
    /// Pages needed for that many rows, at least 1.
    int GetPageCount(int rowCount) const { return FListQuery.GetPageCount(rowCount); }
    /// A stored "yyyy-MM-dd hh:mm:ss" text as the list shows it: the user's short date, a space, the time
    /// with seconds. Other texts are returned unchanged, an empty text stays empty.
    static QString LocaleDateTimeText(const QString& storeText)
    {
        return TOrderListQuery::LocaleDateTimeText(storeText);
    }

    /// The connection itself, for code of the store that runs its own statements.
    TSqliteDatabase& Database() { return FConnection.Database(); }
    /// The pieces, for code that needs only one of them.
    TShopConnection& Connection() { return FConnection; }
    TOrderWriter& Writer() { return FWriter; }
    TOrderListQuery& ListQuery() { return FListQuery; }

private:
    // Declared in this order so that the writer's statements are finalized before the connection closes.
    TShopConnection FConnection;
    TOrderWriter FWriter {FConnection};
    TOrderListQuery FListQuery {FConnection};
};
