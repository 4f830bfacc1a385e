#include "OrderSums.h"

#include "OrderMoney.h"
#include "Sqlite.h"

#include <cmath>
#include <limits>

namespace {
using TType = TSqliteStatement::TType;
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

// A money column of one order in cents; false for NULL. A text reads as SQLite's sum() reads it.
bool RowCents(const TSqliteStatement& row, int column, qint64& cents)
{
    switch (row.Type(column)) {
    case TType::Null:
        return false;
    case TType::Integer: {
        const qint64 value = row.Int64(column);
        cents = value > kMax / 100 ? kMax : value < kMin / 100 ? kMin : value * 100;
        return true;
    }
    default: {
        // An older store may hold an amount no import takes any more (1e300): held at the ends of the range.
        const double value = row.Double(column) * 100;
        constexpr double kLimit = 9.2e18;
        cents = value >= kLimit ? kMax : value <= -kLimit ? kMin : std::llround(value);
        return true;
    }
    }
}

// A sum that stops at the ends of the range rather than wrapping round.
qint64 Plus(qint64 a, qint64 b)
{
    if (b > 0 && a > kMax - b)
        return kMax;
    if (b < 0 && a < kMin - b)
        return kMin;
    return a + b;
}
} // namespace

void TOrderSums::Add(const TOrderSums& other)
{
    Count = Plus(Count, other.Count);
    CountFraction += other.CountFraction;
    PostageCents = Plus(PostageCents, other.PostageCents);
    TotalCents = Plus(TotalCents, other.TotalCents);
    Orders += other.Orders;
    PaidOrders += other.PaidOrders;
    PaidCents = Plus(PaidCents, other.PaidCents);
    RefundCents = Plus(RefundCents, other.RefundCents);
    NoRefund += other.NoRefund;
    CostCents = Plus(CostCents, other.CostCents);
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
