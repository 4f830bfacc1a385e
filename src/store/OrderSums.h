#pragma once

#include <QtGlobal>

class TSqliteStatement;

/// What a group of orders adds up to, as the reports give it: item count, postage and amount as sum() gives them
/// (NULL where every value is NULL), and the seller's figures. Money in whole cents, so parts added up apart and
/// merged give the same sums. A plain value: any thread.
struct TOrderSums
{
    static constexpr quint8 kCount = 1;
    static constexpr quint8 kCountReal = 2;
    static constexpr quint8 kPostage = 4;
    static constexpr quint8 kTotal = 8;

    qint64 Count = 0;
    double CountFraction = 0; ///< item counts that are no whole number (SQLite then sums as real)
    qint64 PostageCents = 0;
    qint64 TotalCents = 0;
    qint64 Orders = 0;
    qint64 PaidOrders = 0; ///< orders with a payment time, 客单价's divisor
    qint64 PaidCents = 0;
    qint64 RefundCents = 0;
    qint64 NoRefund = 0; ///< orders the store has no refund data for
    qint64 CostCents = 0;
    qint64 UncostedItems = 0;
    quint8 Seen = 0; ///< which sums have a value that is not NULL; kCountReal: CountFraction is in use
    void Add(const TOrderSums& other);

    /// One order's sums but its refund and cost, from a row whose columns 2 to 8 are ItemCount, Postage,
    /// TotalAmount, OrderID, OrderCreateDate, ActuallyPaid and OrderPayDate (a report's scan).
    static TOrderSums OfOrder(const TSqliteStatement& row);
};
