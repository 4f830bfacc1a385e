#include "OrderCosts.h"

#include "Config.h"
#include "ConnectionThread.h"
#include "ItemTables.h"
#include "OrderMoney.h"
#include "OrderSelection.h"
#include "Sqlite.h"
#include "base/WorkerProgress.h"

#include <QCryptographicHash>
#include <algorithm>
#include <cmath>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {
QString CostLookupSql(const QString& costs, TCostKind kind, const QString& keyExpr, const QString& dateExpr)
{
    return QStringLiteral("(select qmc.UnitCost from %1 qmc where qmc.KeyKind = %2 and qmc.KeyText = %3 "
                          "and qmc.FromDate <= %4 and qmc.UnitCost is not null order by qmc.FromDate desc limit 1)")
        .arg(costs)
        .arg(int(kind))
        .arg(keyExpr, dateExpr);
}

// Byte order, as SQLite compares texts: a date alone sorts before the same date with a time.
bool Before(QByteArrayView a, QByteArrayView b)
{
    const auto* x = reinterpret_cast<const unsigned char*>(a.data());
    const auto* y = reinterpret_cast<const unsigned char*>(b.data());
    return std::lexicographical_compare(x, x + a.size(), y, y + b.size());
}

qint64 Cents(double yuan)
{
    return std::llround(yuan * 100);
}
} // namespace

namespace OrderCosts {
QString UnitCostExpression(
    const QString& ordersTable, const QString& codeExpr, const QString& titleExpr, const QString& dateExpr)
{
    const QString costs = TCostTable::CostsTable(ordersTable);
    return QStringLiteral("coalesce(%1, %2)")
        .arg(CostLookupSql(costs, TCostKind::MerchantCode, codeExpr, dateExpr),
            CostLookupSql(costs, TCostKind::Title, titleExpr, dateExpr));
}

QString OrderGoodsCostExpression(const QString& ordersTable, const QString& alias)
{
    const QString items = TItemTables::ItemsTable(ordersTable);
    const QString itemCost =
        UnitCostExpression(ordersTable, QStringLiteral("qmi.MerchantCode"), QStringLiteral("qmi.Title"),
            QStringLiteral("coalesce(nullif(qmi.CreateDate, ''), %1.OrderCreateDate)").arg(alias));
    const QString orderCost = UnitCostExpression(ordersTable, QStringLiteral("null"),
        QStringLiteral("%1.ItemTitle").arg(alias), QStringLiteral("%1.OrderCreateDate").arg(alias));
    // count(x) skips NULLs: the order has a cost only when every item's lookup found one.
    return QStringLiteral("(case when exists (select 1 from %1 qmi where qmi.MainOrderID = %2.OrderID) "
                          "then (select case when count(*) = count(%3) then sum(coalesce(qmi.Quantity, 1) * %3) end "
                          "from %1 qmi where qmi.MainOrderID = %2.OrderID) "
                          "else coalesce(%2.ItemCount, 1) * %4 end)")
        .arg(items, alias, itemCost, orderCost);
}
} // namespace OrderCosts

bool TCostLookup::Load(TSqliteDatabase& db, const QString& ordersTable)
{
    FByCode.clear();
    FByTitle.clear();
    FPrint.clear();
    const QString table = TCostTable::CostsTable(ordersTable);
    if (!db.HasTable(table))
        return true;
    QCryptographicHash print(QCryptographicHash::Sha256);
    bool any = false;
    TSqliteStatement q(db,
        QStringLiteral("select KeyKind, KeyText, FromDate, UnitCost from %1 where UnitCost is not null "
                       "order by KeyKind, KeyText, FromDate")
            .arg(table));
    while (q.Next()) {
        auto& map = q.Int(0) == int(TCostKind::Title) ? FByTitle : FByCode;
        map[q.Bytes(1)].push_back(TStep {q.Bytes(2), q.Int64(3)});
        // Each value with its length: no two tables run together into the same bytes.
        for (const QByteArray& part :
            {QByteArray::number(q.Int(0)), q.Bytes(1), q.Bytes(2), QByteArray::number(q.Int64(3))}) {
            print.addData(QByteArray::number(part.size()) + ':');
            print.addData(part);
        }
        any = true;
    }
    if (q.HasError()) {
        FByCode.clear();
        FByTitle.clear();
        return false;
    }
    if (any)
        FPrint = print.result().toHex();
    return true;
}

std::optional<qint64> TCostLookup::Find(const QHash<QByteArray, TSteps>& map, QByteArrayView key, QByteArrayView date)
{
    if (key.isEmpty())
        return std::nullopt;
    const auto it = map.constFind(QByteArray::fromRawData(key.data(), key.size()));
    if (it == map.constEnd())
        return std::nullopt;
    const TSteps& steps = *it;
    // The last step from on or before the date.
    const auto after = std::upper_bound(
        steps.begin(), steps.end(), date, [](QByteArrayView d, const TStep& s) { return Before(d, s.From); });
    if (after == steps.begin())
        return std::nullopt;
    return std::prev(after)->Cents;
}

std::optional<qint64> TCostLookup::UnitCost(QByteArrayView code, QByteArrayView title, QByteArrayView date) const
{
    if (auto cost = Find(FByCode, code, date))
        return cost;
    return Find(FByTitle, title, date);
}

TProfitOptions TProfitOptions::FromConfig(const TConfig& config)
{
    TProfitOptions options;
    options.PackagingCents = config.PackagingCostCents();
    options.PostageIsCost = config.PostageIsCost();
    return options;
}

TProfitOptions TProfitOptions::Current(bool paidOnly)
{
    TProfitOptions options = TConfig::Instance() ? FromConfig(*TConfig::Instance()) : TProfitOptions();
    options.PaidOnly = paidOnly;
    return options;
}

namespace {
// What an order's item rows add up to.
struct TItemSums
{
    qint64 GoodsCents = 0; ///< of the items that have a cost
    qint64 Uncosted = 0;
    qint64 RefundCents = 0;
    bool HasItems = false;
    bool HasRefund = false;

    void Add(const TItemSums& other)
    {
        GoodsCents += other.GoodsCents;
        Uncosted += other.Uncosted;
        RefundCents += other.RefundCents;
        HasItems = HasItems || other.HasItems;
        HasRefund = HasRefund || other.HasRefund;
    }
};

// One selected order while the scan adds its items up.
struct TOrderRow
{
    qint64 RowId = 0;
    qint64 PostageCents = 0; ///< where it costs (a payment time, and the seller counts postage)
    TItemSums Items;
    qint64 PaidCents = 0;
    qint64 InfoRefund = 0;
    qint64 Count = 1;
    int Next = -1; ///< the next selected order of the same number (items link by number alone)
    quint64 Number = 0; ///< the number + 1 where it is digits alone, else 0
    bool Chained = false; ///< an earlier selected order has the same number: its chain holds this one
    bool HasInfoRefund = false;
    bool Paid = false; ///< a payment time: it costs
    int TitleId = -1; ///< its ItemTitle among TOrderTexts' titles
    quint32 DateSize = 0;
    size_t DateAt = 0; ///< its OrderCreateDate in TOrderTexts' dates
};

// The selected orders' creation times one after another and their titles each once: a text of its own per order
// would be two allocations an order and more than a hundred bytes (a third of the scan's memory at a million).
class TOrderTexts
{
public:
    void Keep(TOrderRow& o, QByteArrayView date, QByteArrayView title)
    {
        o.DateAt = FDates.size();
        o.DateSize = quint32(date.size());
        FDates.append(date.data(), size_t(date.size()));
        const std::string_view key(title.data(), size_t(title.size()));
        auto it = FTitleIds.find(key);
        if (it == FTitleIds.end()) {
            FTitles.push_back(title.toByteArray());
            const QByteArray& kept = FTitles.back();
            it = FTitleIds.emplace(std::string_view(kept.constData(), size_t(kept.size())), int(FTitles.size()) - 1)
                     .first;
        }
        o.TitleId = it->second;
    }
    /// Valid while this lives and keeps no more.
    QByteArrayView Date(const TOrderRow& o) const { return QByteArrayView(FDates.data() + o.DateAt, o.DateSize); }
    QByteArrayView Title(const TOrderRow& o) const { return FTitles[size_t(o.TitleId)]; }

private:
    std::string FDates;
    std::deque<QByteArray> FTitles; ///< a deque: the views FTitleIds keeps stay where they are
    std::unordered_map<std::string_view, int> FTitleIds;
};

// The keys of the selection lacking a cost, as the scan meets them.
class TMissingNotes
{
public:
    void Note(TCostKind kind, QByteArrayView key, QByteArrayView title, qint64 quantity)
    {
        auto& index = kind == TCostKind::MerchantCode ? FByCode : FByTitle;
        const QByteArray k(key.data(), key.size());
        auto it = index.constFind(k);
        if (it == index.constEnd()) {
            it = index.insert(k, int(FList.size()));
            FList << TMissingCost {kind, QString::fromUtf8(key), QString::fromUtf8(title), 0};
        }
        FList[*it].Quantity += quantity;
    }
    void Merge(const TMissingNotes& other)
    {
        for (const TMissingCost& missing : other.FList) {
            const QByteArray key = missing.Key.toUtf8();
            const QByteArray title = missing.Title.toUtf8();
            Note(missing.Kind, key, title, missing.Quantity);
        }
    }
    const QList<TMissingCost>& List() const { return FList; }

private:
    QHash<QByteArray, int> FByCode, FByTitle;
    QList<TMissingCost> FList;
};
} // namespace

bool ComputeProfit(TSqliteDatabase& db, const QString& ordersTable, const TOrderSelection& selection,
    const TProfitOptions& options, TProfitFigures& figures, QString* error, const TStopFlag* stop,
    const std::function<void(const TOrderCost&)>& perOrder)
{
    figures = {};
    auto fail = [&](const QString& reason) {
        if (error)
            *error = reason;
        figures = {};
        return false;
    };
    auto stopped = [&, rows = 0L]() mutable { return stop && (++rows & 0xFFF) == 0 && stop->Requested(); };
    TCostLookup lookup;
    if (!lookup.Load(db, ordersTable))
        return fail(db.LastError());
    const QString items = TItemTables::ItemsTable(ordersTable);
    const QString info = TItemTables::OrderInfoTable(ordersTable);
    const bool hasItems = db.HasTable(items);
    const bool hasInfo = db.HasTable(info);

    // 1. The selected orders. Sequential reads beat a join here: a join fetches each order's items and refund
    // from all over the file, which on a whole store of millions of items takes a minute rather than seconds.
    std::vector<TOrderRow> orders;
    TOrderTexts texts;
    std::string ids; // every selected order number, one after another
    std::vector<std::pair<size_t, size_t>> idSpans;
    {
        TSqliteStatement q(db,
            QStringLiteral("select rowid, OrderID, OrderCreateDate, ItemTitle, ItemCount, Postage, ActuallyPaid, "
                           "OrderPayDate from %1 where 1=1 %2 %3")
                .arg(ordersTable, selection.Conditions(),
                    options.PaidOnly ? OrderMoney::PaidOnlyCondition() : QString()));
        if (!q.IsValid())
            return fail(db.LastError());
        selection.Bind(q);
        while (q.Next()) {
            if (stopped())
                return fail(QStringLiteral("已停止"));
            TOrderRow o;
            o.RowId = q.Int64(0);
            const QByteArrayView id = q.TextView(1);
            idSpans.emplace_back(ids.size(), size_t(id.size()));
            ids.append(id.data(), size_t(id.size()));
            texts.Keep(o, q.TextView(2), q.TextView(3));
            o.Count = q.IsNull(4) ? 1 : q.Int64(4);
            o.Paid = !q.TextView(7).isEmpty();
            if (o.Paid) {
                o.PostageCents = options.PostageIsCost ? Cents(q.Double(5)) : 0;
            }
            o.PaidCents = Cents(q.Double(6));
            orders.push_back(std::move(o));
        }
        if (q.HasError())
            return fail(db.LastError());
    }
    // Order numbers are digits: found by their value, without hashing or comparing texts.
    TOrderNumberMap byId; ///< number -> the index + 1 of its first order; the others chained by Next
    for (size_t i = orders.size(); i-- > 0;) {
        const QByteArrayView id(ids.data() + idSpans[i].first, qsizetype(idSpans[i].second));
        if (quint64 digits = 0; TOrderNumberMap::Digits(id, digits))
            orders[i].Number = digits + 1;
        qint64& first = byId.Value(id);
        if (first != 0) {
            orders[i].Next = int(first - 1);
            orders[size_t(first - 1)].Chained = true;
        }
        first = qint64(i) + 1;
    }
    // An item's order found beside the last one first (NearbyOrderIndex). Each reading thread keeps its own
    // `lastFound`; the orders and the map are only read here.
    qint64 lastFound = -1;
    auto eachOrderIndex = [&](QByteArrayView id, qint64& last, auto&& act) {
        quint64 digits = 0;
        const bool numeric = TOrderNumberMap::Digits(id, digits);
        const qint64 first = NearbyOrderIndex(
            last, orders.size(),
            [&](size_t i) { return numeric && orders[i].Number == digits + 1 && !orders[i].Chained; },
            [&] {
                const qint64* found = byId.Find(id);
                return found ? *found - 1 : -1;
            });
        for (qint64 i = first; i >= 0; i = orders[size_t(i)].Next)
            act(size_t(i));
    };
    auto eachOrder = [&](QByteArrayView id, auto&& act) {
        eachOrderIndex(id, lastFound, [&](size_t i) { act(orders[i]); });
    };
    const bool scanAll = orders.size() >= options.ScanAllItemsFrom;

    // 2. The order report's refunds.
    if (hasInfo) {
        auto take = [&](TSqliteStatement& q) {
            eachOrder(q.TextView(0), [&](TOrderRow& o) {
                if (texts.Date(o) == q.TextView(1)) {
                    o.HasInfoRefund = true;
                    o.InfoRefund = Cents(q.Double(2));
                }
            });
        };
        const QString sql =
            QStringLiteral("select OrderID, OrderCreateDate, Refund from %1 where Refund is not null").arg(info);
        if (scanAll) {
            TSqliteStatement q(db, sql);
            while (q.Next())
                take(q);
            if (q.HasError())
                return fail(db.LastError());
        } else {
            TSqliteStatement q(db, sql + QStringLiteral(" and OrderID = ?"));
            for (size_t i = 0; i < orders.size(); ++i) {
                q.Reset();
                q.Bind(1, QString::fromUtf8(ids.data() + idSpans[i].first, qsizetype(idSpans[i].second)));
                while (q.Next())
                    if (texts.Date(orders[i]) == q.TextView(1)) {
                        orders[i].HasInfoRefund = true;
                        orders[i].InfoRefund = Cents(q.Double(2));
                    }
                if (q.HasError())
                    return fail(db.LastError());
            }
        }
    }

    // 3. The items, each costed on its date (its order's when it has none).
    TMissingNotes missing;
    auto addItem = [&](const TOrderRow& o, TItemSums& sums, TMissingNotes& notes, QByteArrayView code,
                       QByteArrayView title, QByteArrayView date, qint64 quantity) {
        if (auto cost = lookup.UnitCost(code, title, date.isEmpty() ? texts.Date(o) : date)) {
            sums.GoodsCents += quantity * *cost;
            return;
        }
        sums.Uncosted += quantity;
        notes.Note(code.isEmpty() ? TCostKind::Title : TCostKind::MerchantCode, code.isEmpty() ? title : code, title,
            quantity);
    };
    auto takeItem = [&](const TOrderRow& o, TItemSums& sums, TMissingNotes& notes, TSqliteStatement& q, int first) {
        sums.HasItems = true;
        if (!q.IsNull(first + 4)) {
            sums.HasRefund = true;
            sums.RefundCents += Cents(q.Double(first + 4));
        }
        if (o.Paid)
            addItem(o, sums, notes, q.TextView(first), q.TextView(first + 1), q.TextView(first + 3),
                q.IsNull(first + 2) ? 1 : q.Int64(first + 2));
    };
    if (hasItems && !orders.empty()) {
        const QString columns = QStringLiteral("MerchantCode, Title, Quantity, CreateDate, Refund");
        if (scanAll) {
            // Straight through the item table; with a second connection, its second half there meanwhile, added up
            // apart and added in after.
            qint64 firstRow = 0, lastRow = -1;
            const bool split = options.SecondDb && db.RowIdSpan(items, firstRow, lastRow) && lastRow > firstRow;
            const qint64 middle = firstRow + (lastRow - firstRow) / 2;
            const QString sql = QStringLiteral("select MainOrderID, %1 from %2").arg(columns, items)
                + (split ? QStringLiteral(" where rowid between ? and ?") : QString());
            auto scanPart = [&](TSqliteDatabase& on, qint64 from, qint64 to, std::vector<TItemSums>* apart,
                                TMissingNotes& notes, QString& partError) {
                TSqliteStatement q(on, sql);
                if (split) {
                    q.Bind(1, from);
                    q.Bind(2, to);
                }
                qint64 found = -1;
                auto stoppedHere = stopped; // a count of rows of this thread's own
                while (q.Next()) {
                    if (stoppedHere()) {
                        partError = QStringLiteral("已停止");
                        return false;
                    }
                    eachOrderIndex(q.TextView(0), found,
                        [&](size_t i) { takeItem(orders[i], apart ? (*apart)[i] : orders[i].Items, notes, q, 1); });
                }
                if (q.HasError()) {
                    partError = on.LastError();
                    return false;
                }
                return true;
            };
            std::vector<TItemSums> otherSums;
            TMissingNotes otherMissing;
            QString partError, otherError;
            bool otherOk = true;
            TConnectionThread other;
            if (split) {
                otherSums.resize(orders.size());
                other.Start(*options.SecondDb, [&](TSqliteDatabase& second) {
                    otherOk = scanPart(second, middle + 1, lastRow, &otherSums, otherMissing, otherError);
                });
            }
            const bool ok = scanPart(db, firstRow, split ? middle : lastRow, nullptr, missing, partError);
            other.Join();
            if (!ok)
                return fail(partError);
            if (!otherOk)
                return fail(otherError);
            for (size_t i = 0; i < otherSums.size(); ++i)
                orders[i].Items.Add(otherSums[i]);
            missing.Merge(otherMissing);
        } else {
            TSqliteStatement q(db, QStringLiteral("select %1 from %2 where MainOrderID = ?").arg(columns, items));
            for (size_t i = 0; i < orders.size(); ++i) {
                if (stopped())
                    return fail(QStringLiteral("已停止"));
                q.Reset();
                q.Bind(1, QString::fromUtf8(ids.data() + idSpans[i].first, qsizetype(idSpans[i].second)));
                while (q.Next())
                    takeItem(orders[i], orders[i].Items, missing, q, 0);
                if (q.HasError())
                    return fail(db.LastError());
            }
        }
    }

    // 4. Each order's whole: an order without item rows by its own title and count.
    for (TOrderRow& o : orders) {
        if (o.Paid && !o.Items.HasItems)
            addItem(o, o.Items, missing, QByteArrayView(), texts.Title(o), texts.Date(o), o.Count);
        TOrderCost cost;
        cost.RowId = o.RowId;
        cost.Paid = o.Paid;
        cost.PackagingCents = o.Paid ? options.PackagingCents : 0;
        cost.PostageCents = o.PostageCents;
        cost.GoodsCents = o.Items.GoodsCents;
        cost.UncostedItems = o.Items.Uncosted;
        const qint64 refund = o.HasInfoRefund ? o.InfoRefund : (o.Items.HasRefund ? o.Items.RefundCents : 0);
        cost.NetCents = o.PaidCents - refund;
        ++figures.Orders;
        figures.PaidOrders += cost.Paid ? 1 : 0;
        figures.NetCents += cost.NetCents;
        figures.GoodsCents += cost.GoodsCents;
        figures.PackagingCents += cost.PackagingCents;
        figures.PostageCents += cost.PostageCents;
        figures.UncostedItems += cost.UncostedItems;
        if (perOrder) {
            cost.Created = texts.Date(o);
            perOrder(cost);
        }
    }
    figures.Missing = missing.List();
    std::stable_sort(figures.Missing.begin(), figures.Missing.end(),
        [](const TMissingCost& a, const TMissingCost& b) { return a.Quantity > b.Quantity; });
    return true;
}
