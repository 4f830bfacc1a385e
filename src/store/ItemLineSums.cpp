/*
 * Turns one item-table row, or an order without item rows, into a TItemLineSums: quantity, paid
 * and refund in whole cents and, for a paid order with a cost lookup, its goods cost or its count
 * of uncosted items. Both entry points cost through AddCost.
 */
#include "ItemLineSums.h"

#include "OrderCosts.h"
#include "Sqlite.h"

#include <cmath>

namespace {
// A found unit cost is in cents, so 3 items at 1250 add 3750 to CostCents; without one all 3 go to
// Uncosted.
void AddCost(TItemLineSums& sums, const TCostLookup& costs, QByteArrayView code, QByteArrayView title,
    QByteArrayView date, qint64 quantity)
{
    if (const auto cost = costs.UnitCost(code, title, date))
        sums.CostCents += quantity * *cost;
    else
        sums.Uncosted += quantity;
}
} // namespace

qint64 ItemLineCents(const TSqliteStatement& row, int column)
{
    // An integer amount is whole yuan (12 gives 1200); a real rounds to the nearest cent (19.9
    // gives 1990).
    switch (row.Type(column)) {
    case TSqliteStatement::TType::Null:
        return 0;
    case TSqliteStatement::TType::Integer:
        return row.Int64(column) * 100;
    default:
        return std::llround(row.Double(column) * 100);
    }
}

TItemLineSums ItemRowSums(
    const TSqliteStatement& row, int first, const TCostLookup* costs, bool orderPaid, QByteArrayView orderDate)
{
    TItemLineSums sums;
    sums.Quantity = row.Int64(first + 3);
    sums.PaidCents = ItemLineCents(row, first + 4);
    sums.RefundCents = ItemLineCents(row, first + 5);
    if (costs && orderPaid) {
        const QByteArrayView date = row.TextView(first + 6);
        AddCost(sums, *costs, row.TextView(first + 2), row.TextView(first), date.isEmpty() ? orderDate : date,
            row.IsNull(first + 3) ? 1 : sums.Quantity);
    }
    return sums;
}

TItemLineSums OrderLineSums(qint64 count, bool countNull, qint64 paidCents, qint64 refundCents,
    const TCostLookup* costs, bool paid, QByteArrayView title, QByteArrayView date)
{
    TItemLineSums sums;
    sums.Quantity = count;
    sums.PaidCents = paidCents;
    sums.RefundCents = refundCents;
    if (costs && paid)
        AddCost(sums, *costs, {}, title, date, countNull ? 1 : count);
    return sums;
}
