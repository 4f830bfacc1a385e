#include "OrderCosts.h"

#include "Config.h"
#include "ItemTables.h"
#include "OrderMoney.h"
#include "OrderSelection.h"
#include "Sqlite.h"
#include "base/WorkerProgress.h"

#include <algorithm>
#include <cmath>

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
    const QString table = TCostTable::CostsTable(ordersTable);
    if (!db.HasTable(table))
        return true;
    TSqliteStatement q(db,
        QStringLiteral("select KeyKind, KeyText, FromDate, UnitCost from %1 where UnitCost is not null "
                       "order by KeyKind, KeyText, FromDate")
            .arg(table));
    while (q.Next()) {
        auto& map = q.Int(0) == int(TCostKind::Title) ? FByTitle : FByCode;
        map[q.Bytes(1)].push_back(TStep {q.Bytes(2), q.Int64(3)});
    }
    if (q.HasError()) {
        FByCode.clear();
        FByTitle.clear();
        return false;
    }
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
    TCostLookup lookup;
    if (!lookup.Load(db, ordersTable))
        return fail(db.LastError());
    const QString items = TItemTables::ItemsTable(ordersTable);
    const bool hasItems = db.HasTable(items);
    const bool hasInfo = db.HasTable(TItemTables::OrderInfoTable(ordersTable));
    const QString refund =
        hasItems && hasInfo ? OrderMoney::RefundExpression(ordersTable, QStringLiteral("o")) : QStringLiteral("null");
    // A left join keeps the orders table the outer loop, so an order's item rows come one after another. No item
    // column shares a name with an order column a selection tests, so its conditions need no alias.
    const QString statement =
        QStringLiteral("select o.rowid, o.OrderCreateDate, o.ItemTitle, o.ItemCount, o.Postage, o.ActuallyPaid, "
                       "%1, o.OrderPayDate, %2 from %3 o %4 where 1=1 %5 %6")
            .arg(refund,
                hasItems ? QStringLiteral("i.ItemKey, i.MerchantCode, i.Title, i.Quantity, i.CreateDate")
                         : QStringLiteral("null, null, null, null, null"),
                ordersTable,
                hasItems ? QStringLiteral("left join %1 i on i.MainOrderID = o.OrderID").arg(items) : QString(),
                selection.Conditions(), options.PaidOnly ? OrderMoney::PaidOnlyCondition() : QString());
    TSqliteStatement q(db, statement);
    if (!q.IsValid())
        return fail(db.LastError());
    selection.Bind(q);

    struct TSeen
    {
        int Index;
        qint64 LastOrder;
    };
    QHash<QByteArray, TSeen> missingByCode, missingByTitle;
    auto noteMissing = [&](TCostKind kind, QByteArrayView key, QByteArrayView title, qint64 quantity, qint64 order) {
        auto& index = kind == TCostKind::MerchantCode ? missingByCode : missingByTitle;
        const QByteArray k(key.data(), key.size());
        auto it = index.find(k);
        if (it == index.end()) {
            it = index.insert(k, TSeen {int(figures.Missing.size()), 0});
            figures.Missing << TMissingCost {kind, QString::fromUtf8(key), QString::fromUtf8(title), 0, 0};
        }
        TMissingCost& m = figures.Missing[it->Index];
        m.Quantity += quantity;
        if (it->LastOrder != order) {
            ++m.Orders;
            it->LastOrder = order;
        }
    };
    TOrderCost current;
    bool started = false;
    auto flush = [&] {
        if (!started)
            return;
        figures.GoodsCents += current.GoodsCents;
        figures.PackagingCents += current.PackagingCents;
        figures.PostageCents += current.PostageCents;
        figures.UncostedItems += current.UncostedItems;
        if (perOrder)
            perOrder(current);
    };
    auto addItem = [&](QByteArrayView code, QByteArrayView title, QByteArrayView date, qint64 quantity) {
        if (auto cost = lookup.UnitCost(code, title, date)) {
            current.GoodsCents += quantity * *cost;
            return;
        }
        current.UncostedItems += quantity;
        noteMissing(code.isEmpty() ? TCostKind::Title : TCostKind::MerchantCode, code.isEmpty() ? title : code, title,
            quantity, current.RowId);
    };
    long rows = 0;
    while (q.Next()) {
        if (stop && (++rows & 0xFFF) == 0 && stop->Requested())
            return fail(QStringLiteral("已停止"));
        const qint64 order = q.Int64(0);
        if (!started || order != current.RowId) {
            flush();
            started = true;
            current = TOrderCost();
            current.RowId = order;
            current.NetCents = Cents(q.Double(5)) - Cents(q.Double(6));
            current.Paid = !q.TextView(7).isEmpty();
            ++figures.Orders;
            figures.NetCents += current.NetCents;
            if (!current.Paid)
                continue;
            ++figures.PaidOrders;
            current.PackagingCents = options.PackagingCents;
            if (options.PostageIsCost)
                current.PostageCents = Cents(q.Double(4));
            if (q.Type(8) == TSqliteStatement::TType::Null) {
                // An order without item rows: its own title and count.
                addItem(QByteArrayView(), q.TextView(2), q.TextView(1), q.IsNull(3) ? 1 : q.Int64(3));
                continue;
            }
        } else if (!current.Paid) {
            continue;
        }
        const QByteArrayView date = q.TextView(12).isEmpty() ? q.TextView(1) : q.TextView(12);
        addItem(q.TextView(9), q.TextView(10), date, q.IsNull(11) ? 1 : q.Int64(11));
    }
    if (q.HasError())
        return fail(db.LastError());
    flush();
    std::stable_sort(figures.Missing.begin(), figures.Missing.end(),
        [](const TMissingCost& a, const TMissingCost& b) { return a.Quantity > b.Quantity; });
    return true;
}
