#include "ItemGroups.h"

#include "store/ConnectionThread.h"
#include "store/CostTable.h"
#include "store/ItemLineSums.h"
#include "store/ItemTables.h"
#include "store/OrderCosts.h"
#include "store/OrderMoney.h"
#include "store/ReportDays.h"
#include "store/Sqlite.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <memory>
#include <numeric>
#include <string_view>
#include <unordered_map>

namespace {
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

using TSums = TItemLineSums;

/// A selected order as the item rows need it.
struct TOrder
{
    quint64 Number = 0; ///< its number + 1 where that is digits alone (TOrderNumberMap::Digits), else 0
    int TitleId = -1; ///< its ItemTitle among the group keys (for an order without item rows)
    qint64 Count = 0;
    bool CountNull = false;
    qint64 PaidCents = 0;
    qint64 RefundCents = 0;
    bool HasRefund = false; ///< the order report's refund, or any of its items' refunds
    bool HasItems = false;
    /// Where the shop has costs: whether it cost anything (a payment time) and its date.
    bool Paid = false;
    QByteArray Date;
};

/// The items of a read that lack a cost, by the name the seller gives the cost (ItemLineSums.h has the rule): its
/// 商家编码, else its title.
class TItemCosts
{
public:
    bool Load(TSqliteDatabase& db, const QString& table) { return FLookup.Load(db, table); }
    const TCostLookup* Lookup() const { return &FLookup; }
    /// `quantity` items of that code and title without a cost.
    void Note(QByteArrayView code, QByteArrayView title, qint64 quantity)
    {
        const TCostKind kind = code.isEmpty() ? TCostKind::Title : TCostKind::MerchantCode;
        const QByteArrayView name = code.isEmpty() ? title : code;
        Note(
            kind, name, [title] { return QString::fromUtf8(title); }, quantity);
    }
    /// Adds the items another read found without a cost.
    void Merge(const TItemCosts& other)
    {
        for (const TMissingCost& m : other.FMissing)
            Note(
                m.Kind, m.Key.toUtf8(), [&m] { return m.Title; }, m.Quantity);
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
    template <typename TTitle> void Note(TCostKind kind, QByteArrayView name, TTitle title, qint64 quantity)
    {
        const QByteArray key = (kind == TCostKind::Title ? QByteArray("t") : QByteArray("c")) + name.toByteArray();
        auto it = FIndex.constFind(key);
        if (it == FIndex.constEnd()) {
            it = FIndex.insert(key, int(FMissing.size()));
            FMissing << TMissingCost {kind, QString::fromUtf8(name), title(), 0};
        }
        FMissing[*it].Quantity += quantity;
    }

    TCostLookup FLookup;
    QHash<QByteArray, int> FIndex;
    QList<TMissingCost> FMissing;
};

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

/// The index of the selected order with that number, -1 for none (NearbyOrderIndex: `last` is the row before's).
qint64 NearbyOrder(
    QByteArrayView number, const std::vector<TOrder>& orders, const TOrderNumberMap& byNumber, qint64& last)
{
    quint64 digits = 0;
    const bool numeric = TOrderNumberMap::Digits(number, digits);
    return NearbyOrderIndex(
        last, orders.size(), [&](size_t i) { return numeric && orders[i].Number == digits + 1; },
        [&] {
            const qint64* found = byNumber.Find(number);
            return found ? *found - 1 : -1;
        });
}

/// What one read of item rows adds up, with key and SKU numbers of its own: two reads on two connections run at
/// once and are merged into the report's afterwards.
struct TItemPart
{
    TTexts Keys, Skus;
    std::vector<TSums> Groups;
    std::unordered_map<quint64, int> DetailIds; ///< key id << 32 | SKU id
    std::vector<std::pair<int, int>> DetailKeys;
    std::vector<TSums> Details;
    std::vector<quint64> GroupOrders, DetailOrders; ///< order << 32 | group or detail
    std::vector<quint8> OrderFlags; ///< per selected order: kHasItems, kItemRefunded
    std::unique_ptr<TItemCosts> Costs;

    static constexpr quint8 kHasItems = 1;
    static constexpr quint8 kItemRefunded = 2;

    TSums& Group(int key)
    {
        if (key >= int(Groups.size()))
            Groups.resize(size_t(key) + 1);
        return Groups[size_t(key)];
    }
    int Detail(int key, int sku)
    {
        const quint64 at = quint64(key) << 32 | quint32(sku);
        const auto it = DetailIds.find(at);
        if (it != DetailIds.end())
            return it->second;
        const int id = int(Details.size());
        DetailIds.emplace(at, id);
        DetailKeys.emplace_back(key, sku);
        Details.emplace_back();
        return id;
    }

    /// Adds one item row of the selected order `at`, its columns MainOrderID and then kItemLineColumns.
    /// `lastGroupPair` and `lastDetailPair` keep the pairs noted for the row before: an order's rows mostly come
    /// together, and a pair already noted is not noted again.
    void AddItem(const TSqliteStatement& row, qint64 at, const TOrder& order, bool bySku, quint64& lastGroupPair,
        quint64& lastDetailPair)
    {
        OrderFlags[size_t(at)] |= kHasItems | (row.IsNull(6) ? 0 : kItemRefunded);
        const int keyColumn = bySku ? 1 : 3;
        const int key = Keys.Find(row.IsNull(keyColumn), row.TextView(keyColumn));
        const TSums sums = ItemRowSums(row, 1, Costs ? Costs->Lookup() : nullptr, order.Paid, order.Date);
        if (sums.Uncosted > 0)
            Costs->Note(row.TextView(3), row.TextView(1), sums.Uncosted);
        Group(key).Add(sums);
        const quint64 pair = quint64(at) << 32 | quint32(key);
        if (pair != lastGroupPair)
            GroupOrders.push_back(lastGroupPair = pair);
        if (!bySku)
            return;
        // No SKU and an empty one are one line: the seller sees no difference.
        const int d = Detail(key, Skus.Find(false, row.TextView(2)));
        Details[size_t(d)].Add(sums);
        const quint64 detailPair = quint64(at) << 32 | quint32(d);
        if (detailPair != lastDetailPair)
            DetailOrders.push_back(lastDetailPair = detailPair);
    }

    /// Adds up the item rows of the rowids `from` to `to` whose order is selected; orders and byNumber are read only.
    TReportQueryResult Read(TSqliteDatabase& db, const QString& items, qint64 from, qint64 to, bool bySku,
        const std::vector<TOrder>& orders, const TOrderNumberMap& byNumber, const TReportProgress& progress)
    {
        OrderFlags.assign(orders.size(), 0);
        TSqliteStatement scan(db,
            QStringLiteral("select MainOrderID, %1 from %2 not indexed where rowid between ? and ?")
                .arg(QLatin1String(kItemLineColumns), items));
        if (!scan.IsValid())
            return TReportQueryResult::Failed;
        scan.Bind(1, from);
        scan.Bind(2, to);
        quint64 lastGroupPair = ~quint64(0), lastDetailPair = ~quint64(0);
        int rows = 0;
        qint64 last = -1; // the order of the row before
        while (scan.Next()) {
            if (++rows % kProgressEvery == 0 && progress.Stopped())
                return TReportQueryResult::Cancelled;
            const qint64 at = NearbyOrder(scan.TextView(0), orders, byNumber, last);
            if (at >= 0)
                AddItem(scan, at, orders[size_t(at)], bySku, lastGroupPair, lastDetailPair);
        }
        if (scan.HasError())
            return progress.Stopped() ? TReportQueryResult::Cancelled : TReportQueryResult::Failed;
        return TReportQueryResult::Ok;
    }

    /// Adds up each selected order's item rows, found by its number: a few days' orders of a large store.
    TReportQueryResult ReadByOrder(TSqliteDatabase& db, const QString& items, const QByteArrayList& numbers, bool bySku,
        const std::vector<TOrder>& orders, const TReportProgress& progress)
    {
        OrderFlags.assign(orders.size(), 0);
        TSqliteStatement q(db,
            QStringLiteral("select MainOrderID, %1 from %2 where MainOrderID = ?")
                .arg(QLatin1String(kItemLineColumns), items));
        if (!q.IsValid())
            return TReportQueryResult::Failed;
        quint64 lastGroupPair = ~quint64(0), lastDetailPair = ~quint64(0);
        for (size_t at = 0; at < orders.size(); ++at) {
            if ((at + 1) % kProgressEvery == 0 && progress.Stopped())
                return TReportQueryResult::Cancelled;
            q.Reset();
            q.BindRawText(1, numbers[qsizetype(at)]);
            while (q.Next())
                AddItem(q, qint64(at), orders[at], bySku, lastGroupPair, lastDetailPair);
            if (q.HasError())
                return TReportQueryResult::Failed;
        }
        return TReportQueryResult::Ok;
    }

    /// Adds another part whose orders are counted (CountOrders) and of other orders: its sums and orders.
    void MergeCounted(const TItemPart& other)
    {
        std::vector<int> keyOf(size_t(other.Keys.Count()));
        for (int k = 0; k < other.Keys.Count(); ++k)
            keyOf[size_t(k)] = Keys.Find(other.Keys.IsNull(k), other.Keys.Bytes(k));
        for (size_t k = 0; k < other.Groups.size(); ++k)
            Group(keyOf[k]).AddCounted(other.Groups[k]);
        for (size_t d = 0; d < other.Details.size(); ++d) {
            const auto [key, sku] = other.DetailKeys[d];
            Details[size_t(Detail(keyOf[size_t(key)], Skus.Find(false, other.Skus.Bytes(sku))))].AddCounted(
                other.Details[d]);
        }
        if (Costs && other.Costs)
            Costs->Merge(*other.Costs);
    }

    /// Adds another part's sums, pairs and flags under this part's numbers.
    void Merge(const TItemPart& other)
    {
        std::vector<int> keyOf(size_t(other.Keys.Count())), skuOf(size_t(other.Skus.Count()));
        for (int k = 0; k < other.Keys.Count(); ++k)
            keyOf[size_t(k)] = Keys.Find(other.Keys.IsNull(k), other.Keys.Bytes(k));
        for (int k = 0; k < other.Skus.Count(); ++k)
            skuOf[size_t(k)] = Skus.Find(other.Skus.IsNull(k), other.Skus.Bytes(k));
        for (size_t k = 0; k < other.Groups.size(); ++k)
            Group(keyOf[k]).Add(other.Groups[k]);
        std::vector<int> detailOf(other.Details.size());
        for (size_t d = 0; d < other.Details.size(); ++d) {
            const auto [key, sku] = other.DetailKeys[d];
            detailOf[d] = Detail(keyOf[size_t(key)], skuOf[size_t(sku)]);
            Details[size_t(detailOf[d])].Add(other.Details[d]);
        }
        const auto renumbered = [](quint64 pair, const std::vector<int>& to) {
            return (pair & ~quint64(0xffffffffu)) | quint32(to[size_t(pair & 0xffffffffu)]);
        };
        for (quint64 pair : other.GroupOrders)
            GroupOrders.push_back(renumbered(pair, keyOf));
        for (quint64 pair : other.DetailOrders)
            DetailOrders.push_back(renumbered(pair, detailOf));
        if (OrderFlags.size() < other.OrderFlags.size())
            OrderFlags.resize(other.OrderFlags.size(), 0);
        for (size_t o = 0; o < other.OrderFlags.size(); ++o)
            OrderFlags[o] |= other.OrderFlags[o];
        if (Costs && other.Costs)
            Costs->Merge(*other.Costs);
    }
};

/// Adds up the item rows of the orders `choices` selects into `total` (each line's orders counted), with the
/// selection's orders without refund data or without item rows in `data`: the item table read straight through,
/// in two halves where there is a second connection, or with `byOrder` each order's rows by its number and the
/// refunds of the range's orders alone (a few days of a large store).
TReportQueryResult ReadSelection(TSqliteDatabase& db, const QString& table, const TReportChoices& choices, bool bySku,
    bool hasCosts, bool byOrder, TItemPart& total, TReportData& data, const TReportProgress& progress, QString* error,
    TSqliteDatabase* secondDb)
{
    TOrderRefunds refunds;
    if (byOrder ? !refunds.LoadForCreated(
            db, table, DateTimeToStoreText(choices.StartDateTime), DateTimeToStoreText(choices.EndDateTime))
                : !refunds.LoadOrderRefunds(db, table))
        return Fail(db, error);
    // This read's own sums; the item rows are read into parts of their own and merged into it.
    TItemPart selection;
    // The cost columns only where the shop has costs: otherwise nothing more is read.
    std::unique_ptr<TItemCosts>& costs = selection.Costs;
    if (hasCosts) {
        costs = std::make_unique<TItemCosts>();
        if (!costs->Load(db, table))
            return Fail(db, error);
    }

    // The selected orders, found by number.
    TTexts& keys = selection.Keys;
    std::vector<TOrder> orders;
    QByteArrayList numbers; // byOrder: each order's number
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
            if (quint64 digits = 0; TOrderNumberMap::Digits(number, digits))
                order.Number = digits + 1;
            order.TitleId = keys.Find(scan.IsNull(2), scan.TextView(2));
            order.Count = scan.Int64(3);
            order.CountNull = scan.IsNull(3);
            order.PaidCents = ItemLineCents(scan, 4);
            order.HasRefund = refunds.Find(number, scan.TextView(1), order.RefundCents);
            if (costs) {
                order.Paid = OrderMoney::IsPaid(scan.TextView(5), scan.IsNull(5));
                order.Date = scan.Bytes(1);
            }
            orders.push_back(order);
            if (byOrder)
                numbers << number.toByteArray();
            if (orders.size() % kProgressEvery == 0) {
                if (progress.Stopped())
                    return TReportQueryResult::Cancelled;
                progress.Advance(int(orders.size()));
            }
        }
        if (scan.HasError())
            return progress.Stopped() ? TReportQueryResult::Cancelled : Fail(db, error);
    }

    // Their item rows: by number, or straight through the item table, in two halves of its rowids on two
    // connections where there is a second one (used by no other thread meanwhile), each half's sums merged.
    const QString items = TItemTables::ItemsTable(table);
    qint64 first = 0, last = -1;
    if (db.HasTable(items) && db.RowIdSpan(items, first, last)) {
        const bool split = !byOrder && secondDb && last > first;
        const qint64 middle = split ? first + (last - first) / 2 : last;
        std::array<TItemPart, 2> parts;
        TReportQueryResult otherResult = TReportQueryResult::Ok;
        QString otherError;
        TConnectionThread other;
        if (split) {
            other.Start(*secondDb, [&](TSqliteDatabase& on) {
                if (hasCosts) {
                    parts[1].Costs = std::make_unique<TItemCosts>();
                    if (!parts[1].Costs->Load(on, table))
                        otherResult = TReportQueryResult::Failed;
                }
                if (otherResult == TReportQueryResult::Ok)
                    otherResult = parts[1].Read(on, items, middle + 1, last, bySku, orders, byNumber, progress);
                if (otherResult == TReportQueryResult::Failed)
                    otherError = on.LastError();
            });
        }
        if (hasCosts)
            parts[0].Costs = std::make_unique<TItemCosts>();
        TReportQueryResult result = hasCosts && !parts[0].Costs->Load(db, table) ? TReportQueryResult::Failed
            : byOrder ? parts[0].ReadByOrder(db, items, numbers, bySku, orders, progress)
                      : parts[0].Read(db, items, first, middle, bySku, orders, byNumber, progress);
        if (result == TReportQueryResult::Failed && error)
            *error = db.LastError();
        if (other.IsRunning()) {
            other.Join();
            if (result == TReportQueryResult::Ok) {
                result = otherResult;
                if (error)
                    *error = otherError;
            }
        }
        if (result != TReportQueryResult::Ok)
            return progress.Stopped() ? TReportQueryResult::Cancelled : result;
        for (const TItemPart& part : parts)
            selection.Merge(part);
        for (size_t o = 0; o < orders.size() && o < selection.OrderFlags.size(); ++o) {
            orders[o].HasItems = selection.OrderFlags[o] & TItemPart::kHasItems;
            orders[o].HasRefund = orders[o].HasRefund || (selection.OrderFlags[o] & TItemPart::kItemRefunded);
        }
    }

    // Orders without item rows: under their own title, on the line of no SKU.
    const int noSku = selection.Skus.Find(false, {});
    for (size_t o = 0; o < orders.size(); ++o) {
        const TOrder& order = orders[o];
        data.OrdersWithoutRefund += order.HasRefund ? 0 : 1;
        if (order.HasItems)
            continue;
        ++data.OrdersWithoutItems;
        const TSums row = OrderLineSums(order.Count, order.CountNull, order.PaidCents, order.RefundCents,
            costs ? costs->Lookup() : nullptr, order.Paid, keys.Bytes(order.TitleId), order.Date);
        if (row.Uncosted > 0)
            costs->Note({}, keys.Bytes(order.TitleId), row.Uncosted);
        selection.Group(order.TitleId).Add(row);
        selection.GroupOrders.push_back(quint64(o) << 32 | quint32(order.TitleId));
        if (!bySku)
            continue;
        const int d = selection.Detail(order.TitleId, noSku);
        selection.Details[size_t(d)].Add(row);
        selection.DetailOrders.push_back(quint64(o) << 32 | quint32(d));
    }
    CountOrders(selection.GroupOrders, selection.Groups);
    CountOrders(selection.DetailOrders, selection.Details);
    total.MergeCounted(selection);
    return TReportQueryResult::Ok;
}

/// Whether a read of the day summaries can give the item kinds' lines: built, no titles chosen (their rows have
/// no order title), by creation time, and where the shop has costs made with its cost table as it stands.
bool ItemSummaryServes(TSqliteDatabase& db, const QString& table, const TReportChoices& choices, bool hasCosts)
{
    if (choices.ByPayTime || !choices.ItemList.isEmpty())
        return false;
    TReportDays summary(db, table);
    return summary.IsUsable() && (!hasCosts || summary.CostsCurrent());
}

/// Adds up the item lines of the selection from the day summaries into `total` and `data`: the rows of the whole
/// days that are not stale, and the orders of the parts of days and the stale days by number (ReadSelection).
/// `served` false, and `total` and `data` incomplete, where that would not read less than the orders, where an
/// order number the selection may hold twice would count its items twice (the reads of the orders take them once),
/// or with costs where a summary row holds items without a cost (only the orders can name them).
TReportQueryResult AddItemSummary(TSqliteDatabase& db, const QString& table, const TReportChoices& choices, bool bySku,
    bool hasCosts, TItemPart& total, TReportData& data, const TReportProgress& progress, QString* error, bool& served)
{
    served = false;
    TReportDays days(db, table);
    TDaySplit split;
    bool worth = false;
    if (!days.Split(choices.StartDateTime, choices.EndDateTime, split, worth))
        return Fail(db, error);
    if (!worth)
        return TReportQueryResult::Ok;
    TOrderSelection where;
    where.AddIn(TOrderSelection::TColumn::OrderStatus, choices.StatusList);
    // The rows of `groupings` of the whole days not stale, with `columns`.
    auto rows = [&](const QString& columns, const QString& groupings) {
        return days.WholeDayRows(columns, groupings, split, choices.PaidOnly, where);
    };
    {
        const auto orders = rows(
            QStringLiteral("total(NoRefund), total(NoItems), total(Twins)"), QString::number(TReportDays::kByTitle));
        if (!orders->Next())
            return Fail(db, error);
        if (orders->Int64(2) > 0)
            return TReportQueryResult::Ok;
        data.OrdersWithoutRefund += orders->Int64(0);
        data.OrdersWithoutItems += orders->Int64(1);
    }
    const QString groupings = bySku ? QStringLiteral("%1, %2").arg(TReportDays::kByItemSku).arg(TReportDays::kByItem)
                                    : QString::number(TReportDays::kByCode);
    const auto lines =
        rows(QStringLiteral(
                 "Grouping, ItemTitle, Sku, Orders, ItemCount, PaidCents, RefundCents, GoodsCents, UncostedItems"),
            groupings);
    int read = 0;
    while (lines->Next()) {
        if (hasCosts && lines->Int64(8) != 0)
            return TReportQueryResult::Ok;
        TSums sums;
        sums.Orders = lines->Int64(3);
        sums.Quantity = lines->Int64(4);
        sums.PaidCents = lines->Int64(5);
        sums.RefundCents = lines->Int64(6);
        sums.CostCents = lines->Int64(7);
        const int key = total.Keys.Find(lines->IsNull(1), lines->TextView(1));
        if (lines->Int(0) == TReportDays::kByItemSku)
            total.Details[size_t(total.Detail(key, total.Skus.Find(false, lines->TextView(2))))].AddCounted(sums);
        else
            total.Group(key).AddCounted(sums);
        if (++read % kProgressEvery == 0 && progress.Stopped())
            return TReportQueryResult::Cancelled;
    }
    if (!lines->IsValid() || lines->HasError())
        return progress.Stopped() ? TReportQueryResult::Cancelled : Fail(db, error);
    // An order of a piece whose number an order of a smaller rowid holds too (the summary rows count the other way
    // round).
    TSqliteStatement twins(db,
        QStringLiteral("select exists (select 1 from %1 a where OrderCreateDate between ? and ? and exists (select 1 "
                       "from %1 b where b.OrderID = a.OrderID and b.rowid < a.rowid))")
            .arg(table));
    for (const auto& [from, to] : split.Pieces) {
        twins.Reset();
        twins.Bind(1, DateTimeToStoreText(from));
        twins.Bind(2, DateTimeToStoreText(to));
        if (!twins.Next())
            return Fail(db, error);
        if (twins.Int(0) != 0)
            return TReportQueryResult::Ok;
        TReportChoices piece = choices;
        piece.StartDateTime = from;
        piece.EndDateTime = to;
        const TReportQueryResult result =
            ReadSelection(db, table, piece, bySku, hasCosts, true, total, data, progress, error, nullptr);
        if (result != TReportQueryResult::Ok)
            return result;
    }
    served = true;
    return TReportQueryResult::Ok;
}

/// The report's rows from the lines added up: the master rows in the chosen order (the key breaking ties), SKU
/// lines under each by paid amount, and the cost totals.
void FillItemData(const TItemPart& total, const TReportChoices& choices, bool bySku, TReportData& data)
{
    const TReportKindInfo& info = ReportKindInfo(choices.Kind);
    const std::vector<TSums>& groups = total.Groups;
    const std::vector<TSums>& details = total.Details;
    const TTexts& keys = total.Keys;
    const TTexts& skus = total.Skus;
    const std::vector<std::pair<int, int>>& detailKeys = total.DetailKeys;
    const bool costs = bool(total.Costs);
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
        AppendRow(data.Master, roles, keys, key, groups[size_t(key)], costs);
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
                AppendCost(data.Detail, costs, s, costRole);
        }
        data.DetailRange.emplace_back(begin, data.Detail.RowCount());
    }
    if (costs) {
        TSums all;
        for (const TSums& sums : groups)
            all.Add(sums);
        SetCostTotals(data, all.CostCents, all.Uncosted, all.PaidCents - all.RefundCents);
        SetUncosted(data, all.Uncosted, total.Costs->Missing());
        const TProfitOptions options = TProfitOptions::Current();
        data.OrderCostsLeftOut = options.PackagingCents != 0 || options.PostageIsCost;
    }
}
} // namespace

TReportQueryResult QueryItemRows(TSqliteDatabase& db, const QString& table, const TReportChoices& choices,
    TReportData& data, const TReportProgress& progress, QString* error, TSqliteDatabase* secondDb)
{
    const bool bySku = ReportKindInfo(choices.Kind).HasDetail();
    const bool hasCosts = ShopHasCosts(db, table);
    auto withCosts = [hasCosts] {
        TItemPart total;
        if (hasCosts)
            total.Costs = std::make_unique<TItemCosts>();
        return total;
    };
    if (ItemSummaryServes(db, table, choices, hasCosts)) {
        TReadSnapshot snapshot(db);
        TItemPart total = withCosts();
        TReportData summed = data;
        bool served = false;
        const TReportQueryResult result =
            AddItemSummary(db, table, choices, bySku, hasCosts, total, summed, progress, error, served);
        if (result != TReportQueryResult::Ok)
            return result;
        if (served) {
            data = std::move(summed);
            FillItemData(total, choices, bySku, data);
            return TReportQueryResult::Ok;
        }
    }
    TItemPart total = withCosts();
    const TReportQueryResult result =
        ReadSelection(db, table, choices, bySku, hasCosts, false, total, data, progress, error, secondDb);
    if (result == TReportQueryResult::Ok)
        FillItemData(total, choices, bySku, data);
    return result;
}
