/*
 * Generate draws 600 orders from a QRandomGenerator seeded with its argument, so a given seed
 * yields the same list on every call. Write then stores that list through three reused prepared
 * statements: one each for the order table, its order-info table and its items table, all inside
 * one transaction. Amounts stay in whole cents in the structs and are divided by 100 only when
 * bound, so tests can add them up exactly. Write first has TItemTables create the tables and stops
 * with false if that or any insert fails.
 */
#pragma once

// A small generated shop for the dashboard's figures: orders over two Novembers and the October between, with
// items, refunds from the order report, from the item report, from both and from neither, several buyers who come
// back, unpaid and closed orders. Written with plain statements; the tests add up the same orders themselves.
#include "common/FreshStore.h"
#include "store/ItemTables.h"
#include "store/Sqlite.h"

#include <QDateTime>
#include <QList>
#include <QRandomGenerator>
#include <optional>

// One item row of an order: its share of the order's paid cents and, when set, a refund no larger
// than that share.
struct TFixtureItem
{
    QString Title;
    qint64 PaidCents;
    // Empty when the item report gives no refund for this item; Write then stores NULL in the
    // Refund column.
    std::optional<qint64> RefundCents;
};

struct TFixtureOrder
{
    QString Id;
    QDateTime Created;
    bool Paid = true;
    // Zero for unpaid orders; otherwise 500 plus bounded(50000), so 500 to 50499 cents.
    qint64 PaidCents = 0;
    QString Status;
    QString Buyer;
    QString Province;
    QString Title;
    std::optional<qint64> OrderRefundCents; ///< the order report's refund
    // Empty for refund kinds 0 and 1; otherwise one to three items whose paid cents add up exactly
    // to PaidCents.
    QList<TFixtureItem> Items;
};

namespace ShopFixture {
inline QList<TFixtureOrder> Generate(quint32 seed = 7)
{
    QRandomGenerator random(seed);
    const QStringList statuses {QStringLiteral("交易成功"), QStringLiteral("卖家已发货，等待买家确认"),
        QStringLiteral("交易关闭"), QStringLiteral("等待买家付款")};
    const QStringList buyers {QStringLiteral("tb_alice"), QStringLiteral("王小明"), QStringLiteral("李红"),
        QStringLiteral("zhao99"), QStringLiteral("陈静"), QStringLiteral("周杰")};
    const QStringList provinces {
        QStringLiteral("浙江省"), QStringLiteral("广东省"), QStringLiteral("上海"), QStringLiteral("四川省")};
    const QStringList titles {QStringLiteral("羊毛围巾"), QStringLiteral("连衣裙"), QStringLiteral("棉袜 5 双装")};
    QList<TFixtureOrder> orders;
    // From 2025-10-20 to 2026-12-05: around both Novembers and the October before the second.
    const QDateTime first(QDate(2025, 10, 20), QTime(0, 0));
    // Seconds from the first moment to 2026-12-05 00:00; bounded(span) gives an offset strictly
    // below it, so no order falls on or after that midnight.
    const qint64 span = first.secsTo(QDateTime(QDate(2026, 12, 5), QTime(0, 0)));
    for (int i = 0; i < 600; ++i) {
        TFixtureOrder o;
        // Denser in the periods the tests compare.
        qint64 at = random.bounded(span);
        // Every third order (i = 0, 3, 6, …) is moved into the 60 days from 2026-10-02, up to
        // 2026-12-01. The draw for `at` above still happens, so the generator's sequence is the
        // same whichever branch is taken.
        if (i % 3 == 0)
            at = first.secsTo(QDateTime(QDate(2026, 10, 2), QTime(0, 0))) + random.bounded(qint64(60) * 86400);
        o.Created = first.addSecs(at);
        // Ids run from 3000000000 to 3000000599, one per index, so they are unique and all of the
        // same length.
        o.Id = QString::number(3000000000LL + i);
        o.Status = statuses.at(random.bounded(statuses.size()));
        // An order with the fourth status is never paid. Any other status is paid unless
        // bounded(8) gives 0, which happens once in eight on average.
        o.Paid = o.Status != statuses.at(3) && random.bounded(8) != 0;
        o.PaidCents = o.Paid ? 500 + random.bounded(50000) : 0;
        o.Buyer = buyers.at(random.bounded(buyers.size()));
        o.Province = provinces.at(random.bounded(provinces.size()));
        o.Title = titles.at(random.bounded(titles.size()));
        const int refundKind = random.bounded(5); // 0 none, 1 order report, 2 items, 3 both, 4 items without refunds
        if (refundKind == 1 || refundKind == 3)
            o.OrderRefundCents = random.bounded(o.PaidCents + 1);
        if (refundKind >= 2) {
            const int count = 1 + random.bounded(3);
            qint64 left = o.PaidCents;
            for (int k = 0; k < count; ++k) {
                // The last item takes what is left, so the items sum to PaidCents. For example,
                // PaidCents 1000 and count 2: the first draws from 0..1000, say 300, and the last
                // gets 700. An unpaid order's items are all 0 cents.
                const qint64 paid = k + 1 == count ? left : random.bounded(left + 1);
                left -= paid;
                TFixtureItem item {
                    titles.at(random.bounded(titles.size())) + QStringLiteral(" 款%1").arg(k), paid, std::nullopt};
                // Kind 4 keeps every item without a refund; kinds 2 and 3 refund each item with
                // even odds, up to the item's own paid cents.
                if (refundKind != 4 && random.bounded(2) == 0)
                    item.RefundCents = random.bounded(paid + 1);
                o.Items << item;
            }
        }
        orders << o;
    }
    return orders;
}

// The store's text form of a timestamp, to the second.
inline QString Time(const QDateTime& t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

/// Writes the orders, their extra fields and items to the shop's tables.
inline bool Write(TSqliteDatabase& db, const QList<TFixtureOrder>& orders)
{
    const QString table = GetOrderTableName();
    // The tables must exist before any statement below is prepared against them.
    if (!TItemTables(db, table).Create())
        return false;
    // Groups every insert. An early return of false skips Commit, so a failed write commits
    // nothing.
    TSqliteTransaction transaction(db);
    TSqliteStatement order(db,
        QStringLiteral("insert into %1 (OrderID, OrderCreateDate, OrderPayDate, ActuallyPaid, OrderStatus, Username, "
                       "province, ItemTitle) values (?, ?, ?, ?, ?, ?, ?, ?)")
            .arg(table));
    // One info row per order, keyed by the same OrderID and created time as its order row.
    TSqliteStatement info(db,
        QStringLiteral("insert into %1 (OrderID, OrderCreateDate, Refund) values (?, ?, ?)")
            .arg(TItemTables::OrderInfoTable(table)));
    TSqliteStatement item(db,
        QStringLiteral("insert into %1 (ItemKey, MainOrderID, Title, Paid, Refund) values (?, ?, ?, ?, ?)")
            .arg(TItemTables::ItemsTable(table)));
    for (const TFixtureOrder& o : orders) {
        // Reset before binding so the one prepared statement serves every order.
        order.Reset();
        order.Bind(1, o.Id);
        order.Bind(2, Time(o.Created));
        // Paid orders are paid two minutes after they were created; unpaid ones get an empty pay
        // date.
        order.Bind(3, o.Paid ? Time(o.Created.addSecs(120)) : QString());
        // Cents become yuan as a double, e.g. 12345 becomes 123.45.
        order.Bind(4, o.PaidCents / 100.0);
        order.Bind(5, o.Status);
        order.Bind(6, o.Buyer);
        order.Bind(7, o.Province);
        order.Bind(8, o.Title);
        if (!order.Exec())
            return false;
        info.Reset();
        info.Bind(1, o.Id);
        info.Bind(2, Time(o.Created));
        if (o.OrderRefundCents)
            info.Bind(3, *o.OrderRefundCents / 100.0);
        else
            info.BindNull(3);
        if (!info.Exec())
            return false;
        for (int k = 0; k < o.Items.size(); ++k) {
            const TFixtureItem& it = o.Items.at(k);
            item.Reset();
            // ItemKey is the order id, a dash and the item's index, e.g. 3000000004-1, so it is
            // unique per item.
            item.Bind(1, o.Id + QLatin1Char('-') + QString::number(k));
            item.Bind(2, o.Id);
            item.Bind(3, it.Title);
            item.Bind(4, it.PaidCents / 100.0);
            if (it.RefundCents)
                item.Bind(5, *it.RefundCents / 100.0);
            else
                item.BindNull(5);
            if (!item.Exec())
                return false;
        }
    }
    // The inserted rows become visible only when this commit succeeds; its result is Write's
    // result.
    return transaction.Commit();
}
} // namespace ShopFixture
