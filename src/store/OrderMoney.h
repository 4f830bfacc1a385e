#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <vector>

class TSqliteDatabase;
class TSqliteStatement;

/// How the seller's figures read an order's money, in one place for the reports, the dashboard, the summary
/// command and the status bar, so that they never disagree:
/// - 实付 (paid) is the order's ActuallyPaid;
/// - 退款 (refunded) is the refund the order report gave for the order, otherwise the sum of its items' refunds
///   from the item report, never both; an order with neither has no refund data and counts as 0;
/// - 净额 (net) is paid minus refunded;
/// - 只计已付款订单 (paid-only) takes the orders with a payment time: an order closed before payment has none.
/// Plain text builders: any thread.
namespace OrderMoney {
/// The paid-only condition on the orders table (aliased `alias`, or unaliased when empty), written to follow
/// another condition: " and ... ".
QString PaidOnlyCondition(const QString& alias = QString());
/// The refund of the order aliased `alias` in the shop's orders table `ordersTable`, as an SQL expression: NULL
/// when the store has no refund data for it. The tables beside the orders table must exist (opening the shop
/// creates them).
QString RefundExpression(const QString& ordersTable, const QString& alias);
/// The key in the settings file's [Quillmark] section that remembers 只计已付款订单 ("1" on), shared by the
/// report window and the main window's status bar.
QString PaidOnlySettingKey();
/// Whether an order with this payment time is paid as PaidOnlyCondition reads it (the column's text; NULL is
/// an empty view with `isNull`).
inline bool IsPaid(QByteArrayView payTime, bool isNull)
{
    return !isNull && !payTime.isEmpty();
}
/// An item row's paid amount as the shop figures rank items, in cents: its Paid column (`paidColumn`), else its
/// Payable (`payableColumn`), else 0.
qint64 RankedItemPaidCents(const TSqliteStatement& row, int paidColumn, int payableColumn);
/// An item's share of a refund only the order report gives (`orderRefundCents`), as the shop figures rank items: by
/// what it was paid of what the order's items were paid, or evenly among `itemCount` items where they were paid
/// nothing.
qint64 SharedRefundCents(qint64 orderRefundCents, qint64 itemPaidCents, qint64 itemsPaidCents, qint64 itemCount);
} // namespace OrderMoney

/// The index of an item row's order among the orders a scan read before the items: items mostly come in their
/// orders' order, or in its reverse (orders in a date range come newest first through the list index), an order's
/// together, so the order of the item before (`last`) and its two neighbours are tried before `find`, a search that
/// misses the processor's cache on a large store. `isOrder(i)`: whether order i is the item's; `find()`: its index
/// by search, -1 for none. `last` becomes the index found, and stays for none.
template <typename TIsOrder, typename TFind>
qint64 NearbyOrderIndex(qint64& last, size_t count, TIsOrder isOrder, TFind find)
{
    for (const qint64 guess : {last, last + 1, last - 1})
        if (guess >= 0 && size_t(guess) < count && isOrder(size_t(guess)))
            return last = guess;
    const qint64 found = find();
    if (found >= 0)
        last = found;
    return found;
}

/// Order numbers to numbers (an index, cents), for jobs that look up a million orders: the marketplace's order
/// numbers are up to 19 digits, kept as one integer each in an open table (one memory read a search where a
/// table of texts takes several); any other text (an older copy's odd number) in a table of texts beside it.
/// One thread writes; reading from several threads at once is safe once writing is done.
class TOrderNumberMap
{
public:
    /// The value of a number, or null.
    const qint64* Find(QByteArrayView number) const;
    /// The value of a number, made 0 when the number is new.
    qint64& Value(QByteArrayView number);
    int Count() const { return FCount + int(FTexts.size()); }
    template <typename F> void ForEach(F visit) const
    {
        for (const TSlot& slot : FSlots)
            if (slot.Key != 0)
                visit(Text(slot.Key - 1), slot.Value);
        for (const auto& [text, value] : FTexts)
            visit(QByteArray(text.data(), qsizetype(text.size())), value);
    }

    /// The number of a text of 1 to 19 digits without a leading zero (or "0"); false for any other text.
    static bool Digits(QByteArrayView text, quint64& number);

private:
    static QByteArray Text(quint64 number) { return QByteArray::number(number); }
    size_t Slot(quint64 key) const;
    void Grow();

    struct TSlot
    {
        quint64 Key = 0; ///< number + 1; 0 for a free slot
        qint64 Value = 0;
    };
    /// A key beside its value: a search of a table too large for the cache then misses it once, not twice.
    std::vector<TSlot> FSlots;
    int FCount = 0;
    int FShift = 64; ///< 64 less the table's size in bits
    std::vector<QByteArray> FKept; ///< the other texts' bytes (a QByteArray keeps its buffer when moved)
    std::unordered_map<std::string_view, qint64> FTexts;
};

/// The refunds of a shop's orders read into memory in one pass over the tables beside the orders table, for a
/// job that reads many orders: looking each order's refund up in the store (RefundExpression) costs several
/// index searches an order, this one hash search. Find gives what RefundExpression gives, in cents.
/// Loaded on one thread (its own connection), then read-only: Find from any number of threads.
class TOrderRefunds
{
public:
    /// The order report's refunds. False when SQLite failed; a store without the table has none.
    bool LoadOrderRefunds(TSqliteDatabase& db, const QString& ordersTable);
    /// The refunds of the items whose rowid lies from `from` to `to` (both inclusive), added up per order; with the
    /// refund index (HasItemRefundIndex), of every item whatever the span. False when SQLite failed; a store
    /// without the item table has none.
    bool LoadItemRefunds(TSqliteDatabase& db, const QString& ordersTable,
        qint64 from = std::numeric_limits<qint64>::min(), qint64 to = std::numeric_limits<qint64>::max());
    /// The refunds of the orders created from `from` to `to` (stored texts, both inclusive) alone, both kinds, for a
    /// job that reads a few days of a large store: Find then gives for those orders what it gives after the two
    /// loads above. False when SQLite failed.
    bool LoadForCreated(TSqliteDatabase& db, const QString& ordersTable, const QString& from, const QString& to);
    /// Whether the store has the index of refunded items: reading them then takes no second connection.
    static bool HasItemRefundIndex(TSqliteDatabase& db, const QString& ordersTable);
    /// The first and last rowid of the item table, to split LoadItemRefunds between connections; false when it is
    /// empty or missing.
    static bool ItemRowIdSpan(TSqliteDatabase& db, const QString& ordersTable, qint64& first, qint64& last);
    /// Adds what another part loaded (items of the same order in both parts add up).
    void Merge(const TOrderRefunds& other);

    /// The refund of the order with that number and creation time (the stored texts), in cents; false when the
    /// store has no refund data for it.
    bool Find(QByteArrayView orderId, QByteArrayView created, qint64& cents) const;
    /// The order report's refund of that order alone (its items' left out); false where that report gives none.
    bool FindOrderRefund(QByteArrayView orderId, QByteArrayView created, qint64& cents) const;

private:
    struct TOrderRefund
    {
        QByteArray Created;
        qint64 Cents = 0;
        int Next = -1; ///< another order of the same number, -1 for none
    };
    void AddOrder(QByteArrayView id, QByteArrayView created, qint64 cents);

    std::vector<TOrderRefund> FOrders;
    TOrderNumberMap FOrderIds; ///< number -> first entry of FOrders
    TOrderNumberMap FItems; ///< number -> sum of its items' refunds, cents
};
