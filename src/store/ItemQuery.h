#pragma once

#include <QList>
#include <QString>
#include <optional>

class TSqliteDatabase;

/// One item (sub-order) of an order as the details window and its copy show it. An amount the file left empty
/// has no value.
struct TOrderItem
{
    QString SubOrderId;
    QString Title;
    QString Sku;
    std::optional<double> Price;
    std::optional<qint64> Quantity;
    std::optional<double> Paid;
    std::optional<double> Refund;
    QString RefundStatus;
};

/// The fields of an order kept beside the orders table that the details window shows.
struct TOrderExtra
{
    bool Known = false; ///< a row of extra fields exists for the order
    std::optional<double> Refund;
    QString ShipDate; ///< as stored, "yyyy-MM-dd hh:mm:ss"; empty when not known
};

/// Reads an order's items and extra fields from the tables beside a shop's orders table (TItemTables). A store no
/// program of this version has written to lacks those tables: it reads as one without items. Threads: the
/// connection's.
class TItemQuery
{
public:
    TItemQuery(TSqliteDatabase& db, const QString& ordersTable);

    /// The items of the order number in the order the files listed them.
    QList<TOrderItem> Items(const QString& orderId);
    /// The order number's extra fields (the list's records carry the creation time in the user's format, and
    /// an order number has one creation time but where an old file's time was repaired: the latest is taken).
    TOrderExtra Extra(const QString& orderId);

private:
    TSqliteDatabase& FDb;
    QString FTable;
};
