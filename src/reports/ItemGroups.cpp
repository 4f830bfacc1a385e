#include "ItemGroups.h"

#include "store/ItemTables.h"
#include "store/OrderMoney.h"
#include "store/Sqlite.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string_view>
#include <unordered_map>

namespace {
using TType = TSqliteStatement::TType;

constexpr int kProgressEvery = 8192;

/// Distinct texts, NULL a value of its own, numbered in order of appearance.
class TTexts
{
public:
    int Find(bool isNull, QByteArrayView bytes)
    {
        if (isNull) {
            if (FNull < 0) {
                FNull = int(FValues.size());
                FValues.push_back({true, {}});
            }
            return FNull;
        }
        const auto it = FIds.find(std::string_view(bytes.data(), size_t(bytes.size())));
        if (it != FIds.end())
            return it->second;
        const int id = int(FValues.size());
        FValues.push_back({false, bytes.toByteArray()});
        const QByteArray& kept = FValues.back().second;
        FIds.emplace(std::string_view(kept.constData(), size_t(kept.size())), id);
        return id;
    }
    bool IsNull(int id) const { return FValues[size_t(id)].first; }
    const QByteArray& Bytes(int id) const { return FValues[size_t(id)].second; }
    int Count() const { return int(FValues.size()); }
    /// NULL first, then texts byte by byte, as SQLite orders them.
    bool Less(int a, int b) const
    {
        if (IsNull(a) != IsNull(b))
            return IsNull(a);
        return Bytes(a) < Bytes(b);
    }

private:
    std::vector<std::pair<bool, QByteArray>> FValues;
    std::unordered_map<std::string_view, int> FIds;
    int FNull = -1;
};

struct TSums
{
    qint64 Quantity = 0;
    qint64 Orders = 0;
    qint64 PaidCents = 0;
    qint64 RefundCents = 0;
};

/// A selected order as the item rows need it.
struct TOrder
{
    int TitleId = -1; ///< its ItemTitle among the group keys (for an order without item rows)
    qint64 Count = 0;
    qint64 PaidCents = 0;
    qint64 RefundCents = 0;
    bool HasRefund = false; ///< the order report's refund, or any of its items' refunds
    bool HasItems = false;
};

qint64 CentsOf(const TSqliteStatement& row, int column)
{
    switch (row.Type(column)) {
    case TType::Null:
        return 0;
    case TType::Integer:
        return row.Int64(column) * 100;
    default:
        return std::llround(row.Double(column) * 100);
    }
}

TReportQueryResult Fail(TSqliteDatabase& db, QString* error)
{
    if (error)
        *error = db.LastError();
    return TReportQueryResult::Failed;
}

/// Which orders hold a group: each (order, group) pair once, from a list with repeats.
void CountOrders(std::vector<quint64>& pairs, std::vector<TSums>& sums)
{
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    for (quint64 pair : pairs)
        ++sums[size_t(pair & 0xffffffffu)].Orders;
}

int CompareNumber(qint64 a, qint64 b)
{
    return a < b ? -1 : a > b ? 1 : 0;
}

qint64 Figure(const TSums& s, TReportRole role)
{
    switch (role) {
    case TReportRole::Count:
        return s.Quantity;
    case TReportRole::Orders:
        return s.Orders;
    case TReportRole::Paid:
        return s.PaidCents;
    case TReportRole::Refund:
        return s.RefundCents;
    case TReportRole::Net:
        return s.PaidCents - s.RefundCents;
    default:
        return 0;
    }
}

void AppendRow(TReportDataset& set, const QList<TReportRole>& roles, const TTexts& keys, int key, const TSums& s)
{
    for (TReportRole role : roles) {
        if (role != TReportRole::Key) {
            if (role == TReportRole::Count || role == TReportRole::Orders)
                set.AppendInteger(Figure(s, role));
            else
                set.AppendCents(Figure(s, role));
        } else if (keys.IsNull(key)) {
            set.AppendNull();
        } else {
            set.AppendText(QString::fromUtf8(keys.Bytes(key)));
        }
    }
}
} // namespace

TReportQueryResult QueryItemRows(TSqliteDatabase& db, const QString& table, const TReportChoices& choices,
    TReportData& data, const TReportProgress& progress, QString* error, TSqliteDatabase*)
{
    const TReportKindInfo& info = ReportKindInfo(choices.Kind);
    const bool bySku = info.HasDetail();
    TOrderRefunds refunds;
    if (!refunds.LoadOrderRefunds(db, table))
        return Fail(db, error);

    // The selected orders, found by number.
    TTexts keys;
    std::vector<TOrder> orders;
    TOrderNumberMap byNumber; // order index + 1
    {
        const TOrderSelection where = BuildReportWhere(choices);
        TSqliteStatement scan(db,
            QStringLiteral("select OrderID, OrderCreateDate, ItemTitle, ItemCount, ActuallyPaid, OrderPayDate from %1")
                    .arg(table)
                + where.Where() + (choices.ByPayTime ? QStringLiteral(" and OrderPayDate <> '' ") : QString()));
        if (!scan.IsValid())
            return Fail(db, error);
        where.Bind(scan);
        while (scan.Next()) {
            const QByteArrayView number = scan.TextView(0);
            qint64& index = byNumber.Value(number);
            if (index != 0)
                continue;
            index = qint64(orders.size()) + 1;
            TOrder order;
            order.TitleId = keys.Find(scan.IsNull(2), scan.TextView(2));
            order.Count = scan.Int64(3);
            order.PaidCents = CentsOf(scan, 4);
            order.HasRefund = refunds.Find(number, scan.TextView(1), order.RefundCents);
            orders.push_back(order);
            if (orders.size() % kProgressEvery == 0) {
                if (progress.Stopped())
                    return TReportQueryResult::Cancelled;
                progress.Advance(int(orders.size()));
            }
        }
        if (scan.HasError())
            return progress.Stopped() ? TReportQueryResult::Cancelled : Fail(db, error);
    }

    // Their item rows, straight through the item table.
    std::vector<TSums> groups;
    TTexts skus;
    std::unordered_map<quint64, int> detailIds; // key id << 32 | SKU id
    std::vector<std::pair<int, int>> detailKeys;
    std::vector<TSums> details;
    std::vector<quint64> groupOrders, detailOrders; // order << 32 | group or detail
    // An order's rows mostly come together: a pair already noted for the row before is not noted again.
    quint64 lastGroupPair = ~quint64(0), lastDetailPair = ~quint64(0);
    auto group = [&](int key) -> TSums& {
        if (key >= int(groups.size()))
            groups.resize(size_t(key) + 1);
        return groups[size_t(key)];
    };
    auto detail = [&](int key, int sku) -> int {
        const quint64 at = quint64(key) << 32 | quint32(sku);
        const auto it = detailIds.find(at);
        if (it != detailIds.end())
            return it->second;
        const int id = int(details.size());
        detailIds.emplace(at, id);
        detailKeys.emplace_back(key, sku);
        details.emplace_back();
        return id;
    };
    const QString items = TItemTables::ItemsTable(table);
    if (db.HasTable(items)) {
        const int keyColumn = bySku ? 1 : 3;
        TSqliteStatement scan(db,
            QStringLiteral("select MainOrderID, Title, Sku, MerchantCode, Quantity, Paid, Refund from %1 not indexed")
                .arg(items));
        if (!scan.IsValid())
            return Fail(db, error);
        int rows = 0;
        while (scan.Next()) {
            if (++rows % kProgressEvery == 0 && progress.Stopped())
                return TReportQueryResult::Cancelled;
            const qint64* found = byNumber.Find(scan.TextView(0));
            if (!found)
                continue;
            const qint64 at = *found - 1;
            TOrder& order = orders[size_t(at)];
            order.HasItems = true;
            const bool refunded = !scan.IsNull(6);
            order.HasRefund = order.HasRefund || refunded;
            const int key = keys.Find(scan.IsNull(keyColumn), scan.TextView(keyColumn));
            TSums row;
            row.Quantity = scan.Int64(4);
            row.PaidCents = CentsOf(scan, 5);
            row.RefundCents = CentsOf(scan, 6);
            TSums& sums = group(key);
            sums.Quantity += row.Quantity;
            sums.PaidCents += row.PaidCents;
            sums.RefundCents += row.RefundCents;
            const quint64 pair = quint64(at) << 32 | quint32(key);
            if (pair != lastGroupPair)
                groupOrders.push_back(lastGroupPair = pair);
            if (!bySku)
                continue;
            // No SKU and an empty one are one line: the seller sees no difference.
            const int d = detail(key, skus.Find(false, scan.TextView(2)));
            TSums& line = details[size_t(d)];
            line.Quantity += row.Quantity;
            line.PaidCents += row.PaidCents;
            line.RefundCents += row.RefundCents;
            const quint64 detailPair = quint64(at) << 32 | quint32(d);
            if (detailPair != lastDetailPair)
                detailOrders.push_back(lastDetailPair = detailPair);
        }
        if (scan.HasError())
            return progress.Stopped() ? TReportQueryResult::Cancelled : Fail(db, error);
    }

    // Orders without item rows: under their own title, on the line of no SKU.
    const int noSku = skus.Find(false, {});
    for (size_t o = 0; o < orders.size(); ++o) {
        const TOrder& order = orders[o];
        data.OrdersWithoutRefund += order.HasRefund ? 0 : 1;
        if (order.HasItems)
            continue;
        ++data.OrdersWithoutItems;
        TSums row;
        row.Quantity = order.Count;
        row.PaidCents = order.PaidCents;
        row.RefundCents = order.RefundCents;
        TSums& sums = group(order.TitleId);
        sums.Quantity += row.Quantity;
        sums.PaidCents += row.PaidCents;
        sums.RefundCents += row.RefundCents;
        groupOrders.push_back(quint64(o) << 32 | quint32(order.TitleId));
        if (!bySku)
            continue;
        const int d = detail(order.TitleId, noSku);
        TSums& line = details[size_t(d)];
        line.Quantity += row.Quantity;
        line.PaidCents += row.PaidCents;
        line.RefundCents += row.RefundCents;
        detailOrders.push_back(quint64(o) << 32 | quint32(d));
    }
    CountOrders(groupOrders, groups);
    CountOrders(detailOrders, details);

    // The master rows in the chosen order, the key breaking ties; descending is ascending reversed.
    const QList<TReportRole>& roles = info.MasterRoles;
    const int sortColumn = info.Sort(choices.SortItem).MasterColumn;
    const TReportRole role = sortColumn >= 0 ? roles.at(sortColumn) : TReportRole::Key;
    std::vector<int> order;
    for (int key = 0; key < int(groups.size()); ++key)
        if (groups[size_t(key)].Orders > 0)
            order.push_back(key);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        if (role != TReportRole::Key) {
            const int c = CompareNumber(Figure(groups[size_t(a)], role), Figure(groups[size_t(b)], role));
            if (c != 0)
                return c < 0;
        }
        return keys.Less(a, b);
    });
    if (!choices.Ascending)
        std::reverse(order.begin(), order.end());

    std::vector<std::vector<int>> linesOf(bySku ? groups.size() : 0);
    for (int d = 0; d < int(details.size()); ++d)
        linesOf[size_t(detailKeys[size_t(d)].first)].push_back(d);
    for (int key : order) {
        AppendRow(data.Master, roles, keys, key, groups[size_t(key)]);
        if (!bySku)
            continue;
        std::vector<int>& lines = linesOf[size_t(key)];
        // Largest paid amount first, then by SKU.
        std::sort(lines.begin(), lines.end(), [&](int a, int b) {
            if (details[size_t(a)].PaidCents != details[size_t(b)].PaidCents)
                return details[size_t(a)].PaidCents > details[size_t(b)].PaidCents;
            return skus.Less(detailKeys[size_t(a)].second, detailKeys[size_t(b)].second);
        });
        const int begin = data.Detail.RowCount();
        for (int d : lines) {
            const TSums& s = details[size_t(d)];
            const int sku = detailKeys[size_t(d)].second;
            if (skus.IsNull(sku))
                data.Detail.AppendNull();
            else
                data.Detail.AppendText(QString::fromUtf8(skus.Bytes(sku)));
            data.Detail.AppendInteger(s.Quantity);
            data.Detail.AppendInteger(s.Orders);
            data.Detail.AppendCents(s.PaidCents);
            data.Detail.AppendCents(s.RefundCents);
            data.Detail.AppendCents(s.PaidCents - s.RefundCents);
        }
        data.DetailRange.emplace_back(begin, data.Detail.RowCount());
    }
    return TReportQueryResult::Ok;
}
