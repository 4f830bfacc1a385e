/*
 * Reads one order's item rows and its extra-field row from the side tables named after the orders
 * table. Both readers return an empty result when that name is not plain or the side table is
 * absent, so a store without them reads as an order without items.
 */
#include "ItemQuery.h"

#include "ItemTables.h"
#include "OrderTableSetup.h"
#include "Sqlite.h"

namespace {
// NULL becomes no value, so an amount the file left empty stays apart from 0.
std::optional<double> Amount(const TSqliteStatement& q, int column)
{
    if (q.IsNull(column))
        return std::nullopt;
    return q.Double(column);
}

} // namespace

TItemQuery::TItemQuery(TSqliteDatabase& db, const QString& ordersTable)
    : FDb(db)
    , FTable(ordersTable)
{ }

QList<TOrderItem> TItemQuery::Items(const QString& orderId)
{
    QList<TOrderItem> items;
    const QString table = TItemTables::ItemsTable(FTable);
    // The table name is spliced into the SQL text, so it must pass IsPlainName first.
    if (!TOrderTableSetup::IsPlainName(FTable) || !FDb.HasTable(table))
        return items;
    // The row order is the order the imports stored them in, which is the files' order.
    TSqliteStatement q(FDb,
        QStringLiteral("select SubOrderID, Title, Sku, Price, Quantity, Paid, Refund, RefundStatus from %1 "
                       "where MainOrderID = ? order by rowid")
            .arg(table));
    q.Bind(1, orderId);
    while (q.Next()) {
        TOrderItem item;
        item.SubOrderId = q.Text(0);
        item.Title = q.Text(1);
        item.Sku = q.Text(2);
        item.Price = Amount(q, 3);
        if (!q.IsNull(4))
            item.Quantity = q.Int64(4);
        item.Paid = Amount(q, 5);
        item.Refund = Amount(q, 6);
        item.RefundStatus = q.Text(7);
        items << item;
    }
    return items;
}

TOrderExtra TItemQuery::Extra(const QString& orderId)
{
    TOrderExtra extra;
    const QString table = TItemTables::OrderInfoTable(FTable);
    if (!TOrderTableSetup::IsPlainName(FTable) || !FDb.HasTable(table))
        return extra;
    // Dates stored as yyyy-MM-dd hh:mm:ss sort as text in time order, so descending order takes
    // the latest creation time.
    TSqliteStatement q(FDb,
        QStringLiteral("select Refund, ShipDate from %1 where OrderID = ? order by OrderCreateDate desc limit 1")
            .arg(table));
    q.Bind(1, orderId);
    if (!q.Next())
        return extra;
    extra.Known = true;
    extra.Refund = Amount(q, 0);
    extra.ShipDate = q.Text(1).trimmed();
    return extra;
}
