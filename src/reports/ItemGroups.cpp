#include "ItemGroups.h"

#include "store/Config.h"
#include "store/CostTable.h"
#include "store/ItemTables.h"
#include "store/OrderCosts.h"
#include "store/OrderMoney.h"
#include "store/Sqlite.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <memory>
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
    qint64 CostCents = 0; ///< of its items that have a cost
    qint64 Uncosted = 0; ///< items without a cost: no 成本 for the line then

    void Add(const TSums& row)
    {
        Quantity += row.Quantity;
        PaidCents += row.PaidCents;
        RefundCents += row.RefundCents;
        CostCents += row.CostCents;
        Uncosted += row.Uncosted;
    }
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
    /// Where the shop has costs: whether it cost anything (a payment time), its date and its items for the cost
    /// of an order without item rows (1 where ItemCount is empty, as the profit scan counts it).
    bool Paid = false;
    QByteArray Date;
    qint64 CostCount = 1;
};

/// The costs of item lines, by the profit scan's rules (OrderCosts.h) but per item rather than per order: the
/// packaging and postage the seller counts as cost belong to no one item.
class TItemCosts
{
public:
    bool Load(TSqliteDatabase& db, const QString& table) { return FLookup.Load(db, table); }
    /// `quantity` items of that code and title on `date`, into `row`: their cost, or as items without one.
    void Add(TSums& row, QByteArrayView code, QByteArrayView title, QByteArrayView date, qint64 quantity)
    {
        if (const auto cost = FLookup.UnitCost(code, title, date)) {
            row.CostCents += quantity * *cost;
            return;
        }
        row.Uncosted += quantity;
        const TCostKind kind = code.isEmpty() ? TCostKind::Title : TCostKind::MerchantCode;
        const QByteArrayView name = code.isEmpty() ? title : code;
        const QByteArray key = (kind == TCostKind::Title ? QByteArray("t") : QByteArray("c")) + name.toByteArray();
        auto it = FIndex.constFind(key);
        if (it == FIndex.constEnd()) {
            it = FIndex.insert(key, int(FMissing.size()));
            FMissing << TMissingCost {kind, QString::fromUtf8(name), QString::fromUtf8(title), 0};
        }
        FMissing[*it].Quantity += quantity;
    }
    /// Most items first.
    QList<TMissingCost> Missing() const
    {
        QList<TMissingCost> missing = FMissing;
        std::stable_sort(missing.begin(), missing.end(),
            [](const TMissingCost& a, const TMissingCost& b) { return a.Quantity > b.Quantity; });
        return missing;
    }

private:
    TCostLookup FLookup;
    QHash<QByteArray, int> FIndex;
    QList<TMissingCost> FMissing;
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

// 成本, 毛利 and 毛利率 of a line: NULL without costs or where an item of it has none.
void AppendCost(TReportDataset& set, bool costs, const TSums& s, TReportRole role)
{
    const qint64 net = s.PaidCents - s.RefundCents;
    const QString margin = role == TReportRole::Margin ? ReportMarginText(net - s.CostCents, net) : QString();
    if (!costs || s.Uncosted > 0 || (role == TReportRole::Margin && margin.isEmpty()))
        set.AppendNull();
    else if (role == TReportRole::Margin)
        set.AppendText(margin);
    else
        set.AppendCents(role == TReportRole::Cost ? s.CostCents : net - s.CostCents);
}

void AppendRow(
    TReportDataset& set, const QList<TReportRole>& roles, const TTexts& keys, int key, const TSums& s, bool costs)
{
    for (TReportRole role : roles) {
        if (role == TReportRole::Cost || role == TReportRole::Profit || role == TReportRole::Margin) {
            AppendCost(set, costs, s, role);
        } else if (role != TReportRole::Key) {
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
    // The cost columns only where the shop has costs: otherwise nothing more is read.
    std::unique_ptr<TItemCosts> costs;
    if (ShopHasCosts(db, table)) {
        costs = std::make_unique<TItemCosts>();
        if (!costs->Load(db, table))
            return Fail(db, error);
    }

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
            if (costs) {
                order.Paid = OrderMoney::IsPaid(scan.TextView(5), scan.IsNull(5));
                order.Date = scan.Bytes(1);
                order.CostCount = scan.IsNull(3) ? 1 : order.Count;
            }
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
            QStringLiteral("select MainOrderID, Title, Sku, MerchantCode, Quantity, Paid, Refund%1 from %2 not indexed")
                .arg(costs ? QStringLiteral(", CreateDate") : QString(), items));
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
            // An unpaid order's items never left the shop; an item without its own date has its order's.
            if (costs && order.Paid)
                costs->Add(row, scan.TextView(3), scan.TextView(1),
                    scan.TextView(7).isEmpty() ? QByteArrayView(order.Date) : scan.TextView(7),
                    scan.IsNull(4) ? 1 : row.Quantity);
            group(key).Add(row);
            const quint64 pair = quint64(at) << 32 | quint32(key);
            if (pair != lastGroupPair)
                groupOrders.push_back(lastGroupPair = pair);
            if (!bySku)
                continue;
            // No SKU and an empty one are one line: the seller sees no difference.
            const int d = detail(key, skus.Find(false, scan.TextView(2)));
            details[size_t(d)].Add(row);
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
        if (costs && order.Paid)
            costs->Add(row, {}, keys.Bytes(order.TitleId), order.Date, order.CostCount);
        group(order.TitleId).Add(row);
        groupOrders.push_back(quint64(o) << 32 | quint32(order.TitleId));
        if (!bySku)
            continue;
        const int d = detail(order.TitleId, noSku);
        details[size_t(d)].Add(row);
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
        AppendRow(data.Master, roles, keys, key, groups[size_t(key)], bool(costs));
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
            for (TReportRole costRole : {TReportRole::Cost, TReportRole::Profit, TReportRole::Margin})
                AppendCost(data.Detail, bool(costs), s, costRole);
        }
        data.DetailRange.emplace_back(begin, data.Detail.RowCount());
    }
    if (costs) {
        TSums all;
        for (const TSums& sums : groups)
            all.Add(sums);
        SetCostTotals(data, all.CostCents, all.Uncosted, all.PaidCents - all.RefundCents);
        SetUncosted(data, all.Uncosted, costs->Missing());
        const TProfitOptions options =
            TConfig::Instance() ? TProfitOptions::FromConfig(*TConfig::Instance()) : TProfitOptions();
        data.OrderCostsLeftOut = options.PackagingCents != 0 || options.PostageIsCost;
    }
    return TReportQueryResult::Ok;
}
