#pragma once

#include <QByteArrayView>
#include <QtGlobal>

class TCostLookup;
class TSqliteStatement;

/// What the item kinds (商品明细汇总, 商家编码汇总) add up for a line: its items' quantity, paid amount and refunds,
/// the orders holding it, and where the shop has costs the cost of its items that have one and how many lack one.
/// One rule for the reports' read of the item table and for the day summaries built per day. A plain value: any
/// thread.
struct TItemLineSums
{
    qint64 Quantity = 0;
    qint64 Orders = 0; ///< counted apart: an order holds a line once however many of its rows it has
    qint64 PaidCents = 0;
    qint64 RefundCents = 0;
    qint64 CostCents = 0; ///< of its items that have a cost
    qint64 Uncosted = 0; ///< items without a cost: no 成本 for the line then

    /// Adds another's sums but its orders.
    void Add(const TItemLineSums& other)
    {
        Quantity += other.Quantity;
        PaidCents += other.PaidCents;
        RefundCents += other.RefundCents;
        CostCents += other.CostCents;
        Uncosted += other.Uncosted;
    }
    /// Adds another's sums and orders (lines of different orders, counted apart).
    void AddCounted(const TItemLineSums& other)
    {
        Add(other);
        Orders += other.Orders;
    }
};

/// The item table's columns an item line reads, in this order.
inline constexpr const char* kItemLineColumns = "Title, Sku, MerchantCode, Quantity, Paid, Refund, CreateDate";

/// An amount column in whole cents (NULL as 0).
qint64 ItemLineCents(const TSqliteStatement& row, int column);

/// One item row's sums, its columns kItemLineColumns from `first` on. Where `costs` is given and its order was
/// paid (an unpaid order's items never left the shop), its cost on its own date (its order's where it has none),
/// by 商家编码 first, else by title; without one its quantity (1 where it has none) counts as items without a cost.
TItemLineSums ItemRowSums(
    const TSqliteStatement& row, int first, const TCostLookup* costs, bool orderPaid, QByteArrayView orderDate);

/// The line of an order without item rows: under its own title, with its ItemCount, ActuallyPaid and refund, and
/// where `costs` is given and it was paid the cost of its title on its date for ItemCount items (1 where that is
/// empty).
TItemLineSums OrderLineSums(qint64 count, bool countNull, qint64 paidCents, qint64 refundCents,
    const TCostLookup* costs, bool paid, QByteArrayView title, QByteArrayView date);
