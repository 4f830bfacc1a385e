#include "OrderMoney.h"

#include "ItemTables.h"
#include "Sqlite.h"

#include <algorithm>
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

qint64 RankedItemPaidCents(const TSqliteStatement& row, int paidColumn, int payableColumn)
{
    for (const int column : {paidColumn, payableColumn})
        if (!row.IsNull(column))
            return std::llround(row.Double(column) * 100);
    return 0;
}

qint64 SharedRefundCents(qint64 orderRefundCents, qint64 itemPaidCents, qint64 itemsPaidCents, qint64 itemCount)
{
    return itemsPaidCents != 0 ? std::llround(double(orderRefundCents) * double(itemPaidCents) / double(itemsPaidCents))
                               : std::llround(double(orderRefundCents) / double(itemCount));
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

bool TOrderNumberMap::Digits(QByteArrayView text, quint64& number)
{
    if (text.isEmpty() || text.size() > 19 || (text.size() > 1 && text[0] == '0'))
        return false;
    number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + quint64(c - '0');
    }
    return true;
}

size_t TOrderNumberMap::Slot(quint64 key) const
{
    // Fibonacci hashing, the product's top bits: order numbers that differ in a few digits alone would crowd
    // together in any part of the number itself.
    const size_t mask = FSlots.size() - 1;
    size_t at = size_t((key * 0x9E3779B97F4A7C15ull) >> FShift);
    while (FSlots[at].Key != 0 && FSlots[at].Key != key)
        at = (at + 1) & mask;
    return at;
}

void TOrderNumberMap::Grow()
{
    const std::vector<TSlot> old = std::move(FSlots);
    FSlots.assign(std::max<size_t>(64, old.size() * 2), TSlot());
    FShift = 64;
    for (size_t size = FSlots.size(); size > 1; size >>= 1)
        --FShift;
    for (const TSlot& slot : old)
        if (slot.Key != 0)
            FSlots[Slot(slot.Key)] = slot;
}

const qint64* TOrderNumberMap::Find(QByteArrayView number) const
{
    quint64 n = 0;
    if (Digits(number, n)) {
        if (FSlots.empty())
            return nullptr;
        const TSlot& slot = FSlots[Slot(n + 1)];
        return slot.Key == 0 ? nullptr : &slot.Value;
    }
    const auto it = FTexts.find(View(number));
    return it == FTexts.end() ? nullptr : &it->second;
}

qint64& TOrderNumberMap::Value(QByteArrayView number)
{
    quint64 n = 0;
    if (Digits(number, n)) {
        // At most half full, so a search ends soon at a free slot.
        if (2 * (FCount + 1) > int(FSlots.size()))
            Grow();
        TSlot& slot = FSlots[Slot(n + 1)];
        if (slot.Key == 0) {
            slot = {n + 1, 0};
            ++FCount;
        }
        return slot.Value;
    }
    const auto it = FTexts.find(View(number));
    if (it != FTexts.end())
        return it->second;
    FKept.push_back(number.toByteArray());
    return FTexts.emplace(View(FKept.back()), 0).first->second;
}

void TOrderRefunds::AddOrder(QByteArrayView id, QByteArrayView created, qint64 cents)
{
    // Entries are numbered from 1 in the map: 0 is a number's value before its first entry.
    FOrders.push_back({created.toByteArray(), cents, -1});
    qint64& first = FOrderIds.Value(id);
    FOrders.back().Next = int(first) - 1;
    first = qint64(FOrders.size());
}

bool TOrderRefunds::LoadOrderRefunds(TSqliteDatabase& db, const QString& ordersTable)
{
    const QString table = TItemTables::OrderInfoTable(ordersTable);
    if (!db.HasTable(table))
        return true; // a store no import of that kind has reached yet
    // The partial index holds the refunded orders alone; without it every order's row is read.
    const QString index = TItemTables::OrderRefundsIndex(ordersTable);
    TSqliteStatement q(db,
        QStringLiteral("select OrderID, OrderCreateDate, Refund from %1 %2 where Refund is not null")
            .arg(table, db.HasIndex(index) ? QStringLiteral("indexed by ") + index : QStringLiteral("not indexed")));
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
    // The partial index holds the refunded items alone. Without it, straight through the table: most items have
    // no refund, and the order index would be read for every one of them.
    const bool indexed = HasItemRefundIndex(db, ordersTable);
    TSqliteStatement q(db,
        indexed ? QStringLiteral("select MainOrderID, Refund from %1 indexed by %2 where Refund is not null")
                      .arg(table, TItemTables::ItemRefundsIndex(ordersTable))
                : QStringLiteral("select MainOrderID, Refund from %1 not indexed where Refund is not null "
                                 "and rowid between ? and ?")
                      .arg(table));
    if (!q.IsValid())
        return false;
    if (!indexed) {
        q.Bind(1, from);
        q.Bind(2, to);
    }
    while (q.Next())
        FItems.Value(q.TextView(0)) += Cents(q, 1);
    return !q.HasError();
}

bool TOrderRefunds::LoadForCreated(
    TSqliteDatabase& db, const QString& ordersTable, const QString& from, const QString& to)
{
    // Items link to their order by number alone: every item of a number that one of the orders has, as the
    // whole load adds them up.
    const QString numbers =
        QStringLiteral("(select OrderID from %1 where OrderCreateDate between ?1 and ?2)").arg(ordersTable);
    // Each table's refunded rows of those numbers, handed to `add`; a table no import has made yet has none.
    auto read = [&](const QString& table, const char* columns, const char* number, auto add) {
        if (!db.HasTable(table))
            return true;
        TSqliteStatement q(db,
            QStringLiteral("select %1 from %2 where Refund is not null and %3 in %4")
                .arg(QLatin1String(columns), table, QLatin1String(number), numbers));
        q.Bind(1, from);
        q.Bind(2, to);
        while (q.Next())
            add(q);
        return q.IsValid() && !q.HasError();
    };
    return read(TItemTables::OrderInfoTable(ordersTable), "OrderID, OrderCreateDate, Refund", "OrderID",
               [this](const TSqliteStatement& q) { AddOrder(q.TextView(0), q.TextView(1), Cents(q, 2)); })
        && read(TItemTables::ItemsTable(ordersTable), "MainOrderID, Refund", "MainOrderID",
            [this](const TSqliteStatement& q) { FItems.Value(q.TextView(0)) += Cents(q, 1); });
}

bool TOrderRefunds::HasItemRefundIndex(TSqliteDatabase& db, const QString& ordersTable)
{
    return db.HasIndex(TItemTables::ItemRefundsIndex(ordersTable));
}

bool TOrderRefunds::ItemRowIdSpan(TSqliteDatabase& db, const QString& ordersTable, qint64& first, qint64& last)
{
    const QString table = TItemTables::ItemsTable(ordersTable);
    return db.HasTable(table) && db.RowIdSpan(table, first, last);
}

void TOrderRefunds::Merge(const TOrderRefunds& other)
{
    other.FOrderIds.ForEach([&](const QByteArray& id, qint64 first) {
        for (int e = int(first) - 1; e >= 0; e = other.FOrders[size_t(e)].Next)
            AddOrder(id, other.FOrders[size_t(e)].Created, other.FOrders[size_t(e)].Cents);
    });
    other.FItems.ForEach([&](const QByteArray& id, qint64 cents) { FItems.Value(id) += cents; });
}

bool TOrderRefunds::FindOrderRefund(QByteArrayView orderId, QByteArrayView created, qint64& cents) const
{
    if (FOrderIds.Count() == 0)
        return false;
    if (const qint64* first = FOrderIds.Find(orderId)) {
        for (int e = int(*first) - 1; e >= 0; e = FOrders[size_t(e)].Next) {
            if (FOrders[size_t(e)].Created == created) {
                cents = FOrders[size_t(e)].Cents;
                return true;
            }
        }
    }
    return false;
}

bool TOrderRefunds::Find(QByteArrayView orderId, QByteArrayView created, qint64& cents) const
{
    if (FindOrderRefund(orderId, created, cents))
        return true;
    if (FItems.Count() == 0)
        return false;
    const qint64* items = FItems.Find(orderId);
    if (!items)
        return false;
    cents = *items;
    return true;
}
