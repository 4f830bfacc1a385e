#include "OrderSums.h"

#include "OrderMoney.h"
#include "Sqlite.h"

#include <cmath>

namespace {
using TType = TSqliteStatement::TType;

// A money column of one order in cents; false for NULL. A text reads as SQLite's sum() reads it.
bool RowCents(const TSqliteStatement& row, int column, qint64& cents)
{
    switch (row.Type(column)) {
    case TType::Null:
        return false;
    case TType::Integer:
        cents = row.Int64(column) * 100;
        return true;
    default:
        cents = std::llround(row.Double(column) * 100);
        return true;
    }
}
} // namespace

void TOrderSums::Add(const TOrderSums& other)
{
    Count += other.Count;
    CountFraction += other.CountFraction;
    PostageCents += other.PostageCents;
    TotalCents += other.TotalCents;
    Orders += other.Orders;
    PaidOrders += other.PaidOrders;
    PaidCents += other.PaidCents;
    RefundCents += other.RefundCents;
    NoRefund += other.NoRefund;
    CostCents += other.CostCents;
    UncostedItems += other.UncostedItems;
    Seen |= other.Seen;
}

TOrderSums TOrderSums::OfOrder(const TSqliteStatement& row)
{
    TOrderSums sums;
    sums.Orders = 1;
    qint64 paid = 0;
    if (RowCents(row, 7, paid))
        sums.PaidCents = paid;
    sums.PaidOrders = OrderMoney::IsPaid(row.TextView(8), row.IsNull(8)) ? 1 : 0;
    switch (row.Type(2)) {
    case TType::Null:
        break;
    case TType::Integer:
        sums.Count = row.Int64(2);
        sums.Seen |= kCount;
        break;
    default:
        sums.CountFraction = row.Double(2);
        sums.Seen |= kCount | kCountReal;
        break;
    }
    if (RowCents(row, 3, sums.PostageCents))
        sums.Seen |= kPostage;
    if (RowCents(row, 4, sums.TotalCents))
        sums.Seen |= kTotal;
    return sums;
}
