#include "OrderMoney.h"

#include "ItemTables.h"
#include "Sqlite.h"

#include <cmath>

namespace OrderMoney {
QString PaidOnlyCondition(const QString& alias)
{
    const QString column = (alias.isEmpty() ? QString() : alias + QLatin1Char('.')) + QStringLiteral("OrderPayDate");
    return QStringLiteral(" and %1 is not null and %1 <> '' ").arg(column);
}

QString PaidOnlySettingKey()
{
    return QStringLiteral("PaidOnly");
}

QString RefundExpression(const QString& ordersTable, const QString& alias)
{
    // The order report's figure covers the whole order; the items' refunds are only added up where it is absent,
    // so a refund the two reports both give is never counted twice. Items link to their order by number alone.
    return QStringLiteral("coalesce((select r.Refund from %1 r where r.OrderID = %3.OrderID "
                          "and r.OrderCreateDate = %3.OrderCreateDate and r.Refund is not null), "
                          "(select sum(i.Refund) from %2 i where i.MainOrderID = %3.OrderID))")
        .arg(TItemTables::OrderInfoTable(ordersTable), TItemTables::ItemsTable(ordersTable), alias);
}
} // namespace OrderMoney

namespace {
std::string_view View(QByteArrayView bytes)
{
    return std::string_view(bytes.data(), size_t(bytes.size()));
}

qint64 Cents(const TSqliteStatement& row, int column)
{
    return row.Type(column) == TSqliteStatement::TType::Integer ? row.Int64(column) * 100
                                                                : std::llround(row.Double(column) * 100);
}
} // namespace

std::string_view TOrderRefunds::Keep(QByteArrayView bytes)
{
    FKeys.push_back(bytes.toByteArray());
    return View(FKeys.back());
}

void TOrderRefunds::AddOrder(QByteArrayView id, QByteArrayView created, qint64 cents)
{
    const int entry = int(FOrders.size());
    FOrders.push_back({created.toByteArray(), cents, -1});
    const auto it = FOrderIds.find(View(id));
    if (it == FOrderIds.end()) {
        FOrderIds.emplace(Keep(id), entry);
        return;
    }
    FOrders.back().Next = it->second;
    it->second = entry;
}

void TOrderRefunds::AddItems(QByteArrayView id, qint64 cents)
{
    const auto it = FItems.find(View(id));
    if (it == FItems.end())
        FItems.emplace(Keep(id), cents);
    else
        it->second += cents;
}

bool TOrderRefunds::LoadOrderRefunds(TSqliteDatabase& db, const QString& ordersTable)
{
    const QString table = TItemTables::OrderInfoTable(ordersTable);
    if (!db.HasTable(table))
        return true; // a store no import of that kind has reached yet
    TSqliteStatement q(
        db, QStringLiteral("select OrderID, OrderCreateDate, Refund from %1 where Refund is not null").arg(table));
    if (!q.IsValid())
        return false;
    while (q.Next())
        AddOrder(q.TextView(0), q.TextView(1), Cents(q, 2));
    return !q.HasError();
}

bool TOrderRefunds::LoadItemRefunds(TSqliteDatabase& db, const QString& ordersTable, qint64 from, qint64 to)
{
    const QString table = TItemTables::ItemsTable(ordersTable);
    if (!db.HasTable(table))
        return true; // a store no import of that kind has reached yet
    // Straight through the table: most items have no refund, and an index would be read for every one of them.
    TSqliteStatement q(db,
        QStringLiteral("select MainOrderID, Refund from %1 not indexed where Refund is not null "
                       "and rowid between ? and ?")
            .arg(table));
    if (!q.IsValid())
        return false;
    q.Bind(1, from);
    q.Bind(2, to);
    while (q.Next())
        AddItems(q.TextView(0), Cents(q, 1));
    return !q.HasError();
}

bool TOrderRefunds::ItemRowIdSpan(TSqliteDatabase& db, const QString& ordersTable, qint64& first, qint64& last)
{
    const QString table = TItemTables::ItemsTable(ordersTable);
    if (!db.HasTable(table))
        return false;
    TSqliteStatement span(
        db, QStringLiteral("select (select min(rowid) from %1), (select max(rowid) from %1)").arg(table));
    if (!span.Next() || span.IsNull(0) || span.IsNull(1))
        return false;
    first = span.Int64(0);
    last = span.Int64(1);
    return true;
}

void TOrderRefunds::Merge(const TOrderRefunds& other)
{
    for (const auto& [id, first] : other.FOrderIds)
        for (int e = first; e >= 0; e = other.FOrders[size_t(e)].Next)
            AddOrder(QByteArrayView(id.data(), qsizetype(id.size())), other.FOrders[size_t(e)].Created,
                other.FOrders[size_t(e)].Cents);
    for (const auto& [id, cents] : other.FItems)
        AddItems(QByteArrayView(id.data(), qsizetype(id.size())), cents);
}

bool TOrderRefunds::Find(QByteArrayView orderId, QByteArrayView created, qint64& cents) const
{
    const std::string_view id = View(orderId);
    if (!FOrderIds.empty()) {
        const auto it = FOrderIds.find(id);
        if (it != FOrderIds.end()) {
            for (int e = it->second; e >= 0; e = FOrders[size_t(e)].Next) {
                if (FOrders[size_t(e)].Created == created) {
                    cents = FOrders[size_t(e)].Cents;
                    return true;
                }
            }
        }
    }
    if (FItems.empty())
        return false;
    const auto it = FItems.find(id);
    if (it == FItems.end())
        return false;
    cents = it->second;
    return true;
}
