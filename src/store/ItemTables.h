#pragma once

#include <QString>
#include <QStringList>

class TSqliteDatabase;

/// The tables that sit beside a shop's orders table, whose own columns never change (older files and other
/// copies of the program read it):
/// - QmItems_<table>: one row per item (sub-order), keyed by ItemKey: the marketplace's 子订单编号 where the file
///   has one, otherwise the order number with the item's place among that order's rows, its title and SKU
///   (ItemKeyWithoutSubOrder), so that overlapping monthly files store each item once. Linked to its order by
///   MainOrderID alone; an item whose order is not stored yet waits there until the order report arrives.
/// - QmOrderInfo_<table>: the order fields the orders table has no column for (refund, shipping and receipt
///   times, settlement, the marketplace's shop id and name, SKU text, payment number, compensation), keyed like
///   the orders table, and the import run that last wrote the order.
/// - QmRunPriorOrders_<table>, QmRunPriorInfo_<table>, QmRunPriorItems_<table>: an order's, its extra fields' and
///   an item's stored values as they were before an import run overwrote them, so the run can be taken back.
/// - QuillmarkImportRuns (one for the database): each import run, its file, time and counts.
/// - QuillmarkShops (one for the database): see TShopRegistry.
/// Amounts the file leaves empty are NULL. Triggers on the orders table remove an order's items and extra fields
/// with the order, and everything beside the table when its last order goes, so a plain `delete from` the orders
/// table (as older copies of the program clear a shop) leaves nothing behind.
/// Every statement here is one SQLite 3.24 reads. Threads: the connection's.
class TItemTables
{
public:
    TItemTables(TSqliteDatabase& db, const QString& ordersTable);

    static QString ItemsTable(const QString& ordersTable);
    static QString OrderInfoTable(const QString& ordersTable);
    static QString PriorOrdersTable(const QString& ordersTable);
    static QString PriorInfoTable(const QString& ordersTable);
    static QString PriorItemsTable(const QString& ordersTable);
    static const QString& RunsTable();
    static const QString& ShopsTable();
    /// The indexes of only the refunded items (MainOrderID, Refund) and refunded orders (OrderID, OrderCreateDate,
    /// Refund): a report reads the store's refunds from them instead of every item and order. Few items are
    /// refunded, so both stay small.
    static QString ItemRefundsIndex(const QString& ordersTable);
    static QString OrderRefundsIndex(const QString& ordersTable);

    /// The item columns after ItemKey, in table order.
    static const QStringList& ItemColumns();
    /// The extra order columns after the key (OrderID, OrderCreateDate), in table order.
    static const QStringList& OrderInfoColumns();
    /// The key of an item the file gives no sub-order number for: `place` counts the order's rows from 1 in the
    /// file's order.
    static QString ItemKeyWithoutSubOrder(const QString& orderId, int place, const QString& title, const QString& sku);

    /// Creates whatever is missing (tables, indexes, triggers); true when all is in place. The refund indexes
    /// only while the tables are empty: on a large store they cost a second or more, which the window's start
    /// must not pay; an import makes them (CreateRefundIndexes) and the readers do without until then.
    bool Create();
    /// Creates the refund indexes where they are missing, reading the tables once.
    bool CreateRefundIndexes();
    /// Whether the item table is there (a file no import of items has touched yet may lack it).
    bool Exists();
    /// Empties every table beside the orders table and its runs' records in one go, without a trigger per row.
    /// For the caller that empties the orders table in the same transaction, with DropTriggers before the
    /// orders' delete and CreateTriggers after it.
    bool DeleteAll();
    bool DropTriggers();
    bool CreateTriggers();

private:
    bool Run(const QString& sql);

    TSqliteDatabase& FDb;
    QString FTable;
};
