#include "ReportDays.h"

#include "ItemLineSums.h"
#include "ItemTables.h"
#include "OrderCosts.h"
#include "OrderMoney.h"
#include "OrderSelection.h"
#include "OrderSums.h"
#include "Sqlite.h"

#include <QDate>
#include <QRegularExpression>
#include <QSet>
#include <QTime>
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <string_view>
#include <tuple>
#include <unordered_map>

namespace {
using TType = TSqliteStatement::TType;

// The rows' layout: an older program's summaries (another number, or none) are made again when the shop opens.
constexpr int kLayout = 4;

const char* const kTriggers[] = {"Insert", "InsertStray", "Delete", "DeleteStray", "Update", "InfoInsert", "InfoDelete",
    "InfoUpdate", "ItemInsert", "ItemDelete", "ItemUpdate", "NumberUpdate"};

// An order whose creation time lies in no day's range ("day 00:00:00" to "day 23:59:59" of its own first ten
// characters): no day's rows hold it. The time shares its first ten characters with both ends, so the rest decides.
QString Stray(const QString& value)
{
    return QStringLiteral("not (typeof(%1) = 'text' and substr(%1,11) between ' 00:00:00' and ' 23:59:59')").arg(value);
}

// A status, title or label as stored: NULL, a text or a blob.
struct TStoredValue
{
    int Type = 0;
    QByteArray Bytes;
    bool operator<(const TStoredValue& other) const
    {
        return std::tie(Type, Bytes) < std::tie(other.Type, other.Bytes);
    }
};

TStoredValue ValueAt(const TSqliteStatement& row, int column)
{
    switch (row.Type(column)) {
    case TType::Null:
        return {0, {}};
    case TType::Blob:
        return {2, row.BlobView(column).toByteArray()};
    default:
        return {1, row.TextView(column).toByteArray()};
    }
}

/// A day's values numbered as they come, NULL 0: its groups are keyed by numbers, compared at no cost.
class TValueIds
{
public:
    TValueIds() { FValues.emplace_back(); }
    int Find(const TSqliteStatement& row, int column)
    {
        switch (row.Type(column)) {
        case TType::Null:
            return 0;
        case TType::Blob:
            return Find(2, row.BlobView(column));
        default:
            return Find(1, row.TextView(column));
        }
    }
    /// A text (1) or blob (2).
    int Find(int type, QByteArrayView bytes)
    {
        auto& ids = FIds[size_t(type - 1)];
        const auto it = ids.find(std::string_view(bytes.data(), size_t(bytes.size())));
        if (it != ids.end())
            return it->second;
        const int id = int(FValues.size());
        FValues.push_back({type, bytes.toByteArray()});
        const QByteArray& kept = FValues.back().Bytes; // its buffer stays where it is when the vector grows
        ids.emplace(std::string_view(kept.constData(), size_t(kept.size())), id);
        return id;
    }
    const TStoredValue& Value(int id) const { return FValues[size_t(id)]; }

private:
    std::vector<TStoredValue> FValues;
    std::array<std::unordered_map<std::string_view, int>, 2> FIds;
};

void BindValue(TSqliteStatement& q, int index, const TStoredValue& value)
{
    if (value.Type == 0)
        q.BindNull(index);
    else if (value.Type == 2)
        q.BindBlob(index, value.Bytes);
    else
        q.BindRawText(index, value.Bytes);
}

const QString kSumColumns = QStringLiteral(
    "Day, PaidOnly, LabelDay, OrderStatus, ItemTitle, Orders, PaidOrders, ItemCount, CountFraction, PostageCents, "
    "TotalCents, PaidCents, RefundCents, NoRefund, Seen");
const QString kColumns = kSumColumns
    + QStringLiteral(", GoodsCents, UncostedItems, CostPostageCents, Grouping, Province, Sku, NoItems, Twins, Costs, "
                     "RankNetCents");

/// A summary row's sums: the report's, goods and uncosted items in CostCents and UncostedItems, and the postage
/// of the orders that cost (kept apart: a report adds it only where the seller counts it).
struct TDaySums
{
    TOrderSums Sums;
    qint64 CostPostageCents = 0;
    qint64 NoItems = 0; ///< orders without item rows
    qint64 Twins = 0; ///< orders whose number an order of a smaller rowid also holds
    qint64 RankNetCents = 0; ///< the item lines' net as the shop figures rank items (a TDayLine's Rank figures)
    void Add(const TDaySums& other)
    {
        Sums.Add(other.Sums);
        CostPostageCents += other.CostPostageCents;
        NoItems += other.NoItems;
        Twins += other.Twins;
        RankNetCents += other.RankNetCents;
    }
    /// An item line's sums, in the columns an order's have (ItemCount the quantity, CostCents the goods).
    void AddLine(const TItemLineSums& line)
    {
        Sums.Count += line.Quantity;
        Sums.PaidCents += line.PaidCents;
        Sums.RefundCents += line.RefundCents;
        Sums.CostCents += line.CostCents;
        Sums.UncostedItems += line.Uncosted;
    }
};

/// One line an order adds to the item groupings: an item row's, or an order's own without any.
struct TDayLine
{
    int Title;
    int Sku; ///< a text; NULL and empty alike
    int Code; ///< the 商家编码, or the order's title for an order without item rows
    TItemLineSums Sums;
    /// As the shop figures rank items: paid (else payable) and refund, in cents.
    qint64 RankPaidCents = 0;
    qint64 RankRefundCents = 0;
};

qint64 RankCents(const TSqliteStatement& row, int column)
{
    return std::llround(row.Double(column) * 100);
}
} // namespace

TReportDays::TReportDays(TSqliteDatabase& db, const QString& ordersTable)
    : FDb(db)
    , FTable(ordersTable)
    , FDays(TableName(ordersTable))
    , FStale(StaleTable(ordersTable))
    , FState(StateTable(ordersTable))
{ }

QString TReportDays::TableName(const QString& ordersTable)
{
    return QStringLiteral("QmReportDays_") + ordersTable;
}

QString TReportDays::StaleTable(const QString& ordersTable)
{
    return QStringLiteral("QmReportDaysStale_") + ordersTable;
}

QString TReportDays::StateTable(const QString& ordersTable)
{
    return QStringLiteral("QmReportDaysState_") + ordersTable;
}

bool TReportDays::Run(const QString& sql)
{
    return FDb.Exec(sql);
}

QStringList TReportDays::TriggerNames() const
{
    QStringList names;
    for (const char* kind : kTriggers)
        names << FDays + QLatin1Char('_') + QLatin1String(kind);
    return names;
}

QStringList TReportDays::Parts() const
{
    return QStringList {FDays, FStale, FState} + TriggerNames();
}

bool TReportDays::Create(qint64 buildWholeBelow)
{
    bool inPlace = false;
    if (!FDb.HasAll(Parts(), inPlace))
        return false;
    // An older program's summary has no costs or provinces: made again.
    if (inPlace && HasCurrentLayout())
        return true;
    TCostLookup costs;
    if (!costs.Load(FDb, FTable))
        return false;
    qint64 first = 0, last = -1;
    const bool small = !FDb.RowIdSpan(FTable, first, last) || last - first + 1 < buildWholeBelow;
    {
        TSqliteTransaction transaction(FDb);
        // Without rowid: the rows lie in the order a report reads them (all or paid, by title or by province, then
        // by day; Seq numbers a day's rows), so a report reads them straight through; the stale days are their own
        // key.
        if (!transaction.IsActive() || !Drop()
            || !Run(
                QStringLiteral("create table %1 (Day text not null, PaidOnly integer not null, Seq integer not "
                               "null, LabelDay text, OrderStatus text, ItemTitle text, Orders integer not null, "
                               "PaidOrders integer not null, ItemCount integer not null, CountFraction real not "
                               "null, PostageCents integer not null, TotalCents integer not null, PaidCents "
                               "integer not null, RefundCents integer not null, NoRefund integer not null, Seen "
                               "integer not null, GoodsCents integer not null, UncostedItems integer not null, "
                               "CostPostageCents integer not null, Grouping integer not null, Province text, "
                               "Sku text, NoItems integer not null, Twins integer not null, Costs blob, RankNetCents "
                               "integer not null, primary key "
                               "(PaidOnly, Grouping, Day, Seq)) without rowid")
                    .arg(FDays))
            || !Run(QStringLiteral("create table %1 (Day text primary key) without rowid").arg(FStale))
            || !Run(QStringLiteral(
                "create table %1 (Walking integer not null, Below, Strays integer not null, CostPrint text, Layout "
                "integer)")
                        .arg(FState))
            || !Run(QStringLiteral("insert into %1 values (1, null, 0, null, %2)").arg(FState).arg(kLayout))
            || !SetCostPrint(costs.Print()) || !CreateTriggers() || !transaction.Commit())
            return false;
    }
    return !small || BuildWhole();
}

bool TReportDays::Drop()
{
    for (const QString& trigger : TriggerNames())
        if (!Run(QStringLiteral("drop trigger if exists %1").arg(trigger)))
            return false;
    return Run(QStringLiteral("drop table if exists %1").arg(FDays))
        && Run(QStringLiteral("drop table if exists %1").arg(FStale))
        && Run(QStringLiteral("drop table if exists %1").arg(FState));
}

bool TReportDays::CreateTriggers()
{
    const QString info = TItemTables::OrderInfoTable(FTable);
    const QString items = TItemTables::ItemsTable(FTable);
    // A day is marked where a text's first ten characters can be one; whatever else it is, building it finds
    // no order.
    auto markDay = [this](const QString& value) {
        // An upsert: a trigger's "or ignore" gives way to the outer statement's conflict rule.
        return QStringLiteral("insert into %1 (Day) select substr(%2,1,10) where typeof(%2) = 'text' and "
                              "length(substr(%2,1,10)) = 10 on conflict do nothing; ")
            .arg(FStale, value);
    };
    auto markOrderDays = [this](const QString& number) {
        return QStringLiteral("insert into %1 (Day) select substr(OrderCreateDate,1,10) from %2 where "
                              "OrderID = %3 and typeof(OrderCreateDate) = 'text' and "
                              "length(substr(OrderCreateDate,1,10)) = 10 on conflict do nothing; ")
            .arg(FStale, FTable, number);
    };
    // Strays are counted where the walk has been (all of the store once it is done); the walk counts the rest.
    auto strays = [this](const QString& value, const char* sign) {
        return QStringLiteral("update %1 set Strays = Strays %2 1 where %3 and (Walking = 0 or %4 >= Below); ")
            .arg(FState, QLatin1String(sign), Stray(value), value);
    };
    const QString orderColumns = QStringLiteral("OrderCreateDate, OrderStatus, ItemTitle, ItemCount, Postage, "
                                                "TotalAmount, ActuallyPaid, OrderPayDate, OrderID, province");
    const QString statements[] = {
        // Strays apart, under a condition of their own: an import's orders then pay for no statement on them.
        QStringLiteral("create trigger %1_Insert after insert on %2 begin ").arg(FDays, FTable)
            + markDay(QStringLiteral("new.OrderCreateDate")) + QStringLiteral("end"),
        QStringLiteral("create trigger %1_InsertStray after insert on %2 when %3 begin ")
                .arg(FDays, FTable, Stray(QStringLiteral("new.OrderCreateDate")))
            + strays(QStringLiteral("new.OrderCreateDate"), "+") + QStringLiteral("end"),
        // The orders left with its number count their twins apart (Twins).
        QStringLiteral("create trigger %1_Delete after delete on %2 begin ").arg(FDays, FTable)
            + markDay(QStringLiteral("old.OrderCreateDate")) + markOrderDays(QStringLiteral("old.OrderID"))
            + QStringLiteral("end"),
        QStringLiteral("create trigger %1_DeleteStray after delete on %2 when %3 begin ")
                .arg(FDays, FTable, Stray(QStringLiteral("old.OrderCreateDate")))
            + strays(QStringLiteral("old.OrderCreateDate"), "-") + QStringLiteral("end"),
        QStringLiteral("create trigger %1_Update after update of %3 on %2 begin ").arg(FDays, FTable, orderColumns)
            + markDay(QStringLiteral("old.OrderCreateDate")) + markDay(QStringLiteral("new.OrderCreateDate"))
            + strays(QStringLiteral("old.OrderCreateDate"), "-") + strays(QStringLiteral("new.OrderCreateDate"), "+")
            + QStringLiteral("end"),
        QStringLiteral("create trigger %1_InfoInsert after insert on %2 when new.Refund is not null begin ")
                .arg(FDays, info)
            + markDay(QStringLiteral("new.OrderCreateDate")) + QStringLiteral("end"),
        QStringLiteral("create trigger %1_InfoDelete after delete on %2 when old.Refund is not null begin ")
                .arg(FDays, info)
            + markDay(QStringLiteral("old.OrderCreateDate")) + QStringLiteral("end"),
        QStringLiteral("create trigger %1_InfoUpdate after update on %2 when old.Refund is not null or new.Refund is "
                       "not null begin ")
                .arg(FDays, info)
            + markDay(QStringLiteral("old.OrderCreateDate")) + markDay(QStringLiteral("new.OrderCreateDate"))
            + QStringLiteral("end"),
        // Every item counts in the item lines.
        QStringLiteral("create trigger %1_ItemInsert after insert on %2 begin ").arg(FDays, items)
            + markOrderDays(QStringLiteral("new.MainOrderID")) + QStringLiteral("end"),
        QStringLiteral("create trigger %1_ItemDelete after delete on %2 begin ").arg(FDays, items)
            + markOrderDays(QStringLiteral("old.MainOrderID")) + QStringLiteral("end"),
        QStringLiteral("create trigger %1_ItemUpdate after update on %2 begin ").arg(FDays, items)
            + markOrderDays(QStringLiteral("old.MainOrderID")) + markOrderDays(QStringLiteral("new.MainOrderID"))
            + QStringLiteral("end"),
        QStringLiteral("create trigger %1_NumberUpdate after update of OrderID on %2 when old.OrderID is not "
                       "new.OrderID begin ")
                .arg(FDays, FTable)
            + markOrderDays(QStringLiteral("old.OrderID")) + markOrderDays(QStringLiteral("new.OrderID"))
            + QStringLiteral("end"),
    };
    for (const QString& statement : statements)
        if (!Run(statement))
            return false;
    return true;
}

bool TReportDays::HasCurrentLayout()
{
    TSqliteStatement layout(FDb, QStringLiteral("select Layout = %2 from %1").arg(FState).arg(kLayout));
    return layout.Next() && layout.Int(0) == 1;
}

bool TReportDays::IsUsable()
{
    bool inPlace = false;
    if (!FDb.HasAll(Parts(), inPlace) || !inPlace || !HasCurrentLayout())
        return false;
    TSqliteStatement state(FDb, QStringLiteral("select Walking = 0 and Strays = 0 from %1").arg(FState));
    return state.Next() && state.Int(0) == 1;
}

bool TReportDays::BuildDay(const QString& day, const QString& into, qint64& orders)
{
    const QString from = day + QStringLiteral(" 00:00:00");
    const QString to = day + QStringLiteral(" 23:59:59");
    TOrderRefunds refunds;
    if (!refunds.LoadForCreated(FDb, FTable, from, to))
        return false;
    // All orders (0) and the paid ones (1), by status, title and the calendar day strftime reads the time as
    // (an odd time of the day's range can read as another day, or as none).
    // Paid-only, grouping, then by title: label, status and title (all statuses together: label and title); by
    // province: province and status; by item title and SKU: status, title and SKU; by item title or by code: status
    // and title or code. The values numbered by TValueIds.
    using TKey = std::array<int, 5>;
    std::map<TKey, TDaySums> groups;
    TValueIds values;
    // The orders' costs by the seller's cost table as it stands (CostPrint): one profit scan of the day.
    std::unordered_map<qint64, TDaySums> costs; ///< by rowid, only the cost side filled
    std::vector<TReportDays::TOrderCostEntry> paidCosts; ///< of the orders that cost, by rowid
    if (!FCostPrint.isEmpty()) {
        TOrderSelection selection;
        selection.AddStoreCondition(QStringLiteral(" and OrderCreateDate between ? and ? "), {from, to});
        TProfitOptions options;
        options.PostageIsCost = true;
        TProfitFigures figures;
        if (!ComputeProfit(FDb, FTable, selection, options, figures, nullptr, nullptr, [&](const TOrderCost& cost) {
                TDaySums& side = costs[cost.RowId];
                side.Sums.CostCents = cost.GoodsCents;
                side.Sums.UncostedItems = cost.UncostedItems;
                side.CostPostageCents = cost.PostageCents;
                if (cost.Paid) {
                    paidCosts.push_back({cost.RowId, cost.GoodsCents, cost.UncostedItems, cost.PostageCents});
                }
            }))
            return false;
        std::sort(paidCosts.begin(), paidCosts.end(),
            [](const TReportDays::TOrderCostEntry& a, const TReportDays::TOrderCostEntry& b) {
                return a.RowId < b.RowId;
            });
    }
    TSqliteStatement scan(FDb,
        QStringLiteral("select OrderStatus, ItemTitle, ItemCount, Postage, TotalAmount, OrderID, OrderCreateDate, "
                       "ActuallyPaid, OrderPayDate, date(OrderCreateDate), rowid, province from %1 where "
                       "OrderCreateDate between ? and ?")
            .arg(FTable));
    scan.Bind(1, from);
    scan.Bind(2, to);
    // Each order's item rows by its number, as the item kinds link them, and whether an order of a smaller rowid
    // has its number too (the item kinds take a number's items once, so a report over both reads the orders).
    const QString itemTable = TItemTables::ItemsTable(FTable);
    std::unique_ptr<TSqliteStatement> items;
    if (FDb.HasTable(itemTable))
        items = std::make_unique<TSqliteStatement>(FDb,
            QStringLiteral("select %1, Payable from %2 where MainOrderID = ?")
                .arg(QLatin1String(kItemLineColumns), itemTable));
    TSqliteStatement twin(
        FDb, QStringLiteral("select exists (select 1 from %1 where OrderID = ? and rowid < ?)").arg(FTable));
    const TCostLookup* lookup = FCostPrint.isEmpty() ? nullptr : FCosts.get();
    std::vector<TDayLine> lines;
    std::vector<TKey> held;
    while (scan.Next()) {
        ++orders;
        TDaySums sums;
        sums.Sums = TOrderSums::OfOrder(scan);
        if (!refunds.Find(scan.TextView(5), scan.TextView(6), sums.Sums.RefundCents))
            sums.Sums.NoRefund = 1;
        if (const auto cost = costs.find(scan.Int64(10)); cost != costs.end()) {
            sums.Sums.CostCents = cost->second.Sums.CostCents;
            sums.Sums.UncostedItems = cost->second.Sums.UncostedItems;
            sums.CostPostageCents = cost->second.CostPostageCents;
        }
        const int status = values.Find(scan, 0), title = values.Find(scan, 1), label = values.Find(scan, 9),
                  province = values.Find(scan, 11);
        const TStoredValue number = ValueAt(scan, 5);
        const bool paid = OrderMoney::IsPaid(scan.TextView(8), scan.IsNull(8));
        lines.clear();
        // The shop figures' item ranking: an item's paid (else payable) less its own refund, or, where only the
        // order report gives the order a refund, its share of that by what each item was paid.
        qint64 itemsPaid = 0;
        bool itemRefundGiven = false;
        if (items) {
            items->Reset();
            BindValue(*items, 1, number);
            while (items->Next()) {
                const qint64 rankPaid = OrderMoney::RankedItemPaidCents(*items, 4, 7);
                const bool refunded = !items->IsNull(5);
                itemsPaid += rankPaid;
                itemRefundGiven = itemRefundGiven || refunded;
                lines.push_back({values.Find(*items, 0), values.Find(1, items->TextView(1)), values.Find(*items, 2),
                    ItemRowSums(*items, 0, lookup, paid, scan.TextView(6)), rankPaid,
                    refunded ? RankCents(*items, 5) : 0});
            }
            if (!items->IsValid() || items->HasError())
                return false;
        }
        qint64 orderRefund = 0;
        const bool orderRefundGiven = refunds.FindOrderRefund(scan.TextView(5), scan.TextView(6), orderRefund);
        if (lines.empty()) {
            sums.NoItems = 1;
            lines.push_back({title, values.Find(1, {}), title,
                OrderLineSums(scan.Int64(2), scan.IsNull(2), ItemLineCents(scan, 7), sums.Sums.RefundCents, lookup,
                    paid, scan.TextView(1), scan.TextView(6)),
                RankCents(scan, 7), orderRefundGiven ? orderRefund : 0});
        } else if (orderRefundGiven && !itemRefundGiven) {
            for (TDayLine& line : lines)
                line.RankRefundCents =
                    OrderMoney::SharedRefundCents(orderRefund, line.RankPaidCents, itemsPaid, qint64(lines.size()));
        }
        twin.Reset();
        BindValue(twin, 1, number);
        twin.Bind(2, scan.Int64(10));
        if (!twin.Next())
            return false;
        sums.Twins = twin.Int(0);
        for (const int paidOnly : {0, 1}) {
            if (paidOnly == 1 && !paid)
                continue;
            groups[TKey {paidOnly, kByTitle, label, status, title}].Add(sums);
            groups[TKey {paidOnly, kByLabelTitle, label, 0, title}].Add(sums);
            groups[TKey {paidOnly, kByProvince, province, status, 0}].Add(sums);
            held.clear();
            for (const TDayLine& line : lines) {
                for (const TKey& key : {TKey {paidOnly, kByItemSku, status, line.Title, line.Sku},
                         TKey {paidOnly, kByItem, status, line.Title, 0},
                         TKey {paidOnly, kByCode, status, line.Code, 0}}) {
                    groups[key].AddLine(line.Sums);
                    if (key[1] == kByItem)
                        groups[key].RankNetCents += line.RankPaidCents - line.RankRefundCents;
                    held.push_back(key);
                }
            }
            // An order holds each of its lines once.
            std::sort(held.begin(), held.end());
            held.erase(std::unique(held.begin(), held.end()), held.end());
            for (const TKey& key : held)
                ++groups[key].Sums.Orders;
        }
    }
    if (!scan.IsValid() || scan.HasError())
        return false;
    // Every value of PaidOnly and Grouping named: the key leads with them.
    TSqliteStatement clear(FDb,
        QStringLiteral("delete from %1 where PaidOnly in (0, 1) and Grouping in (0, 1, 2, 3, 4, 5, 7) and Day = ?")
            .arg(into));
    clear.Bind(1, day);
    if (!clear.Exec())
        return false;
    TSqliteStatement insert(FDb,
        QStringLiteral("insert into %1 (%2, Seq) values (%3?)")
            .arg(into, kColumns, QStringLiteral("?, ").repeated(25)));
    qint64 seq = 0;
    // The rows in the order of their values, as a report reads them.
    std::vector<const std::pair<const TKey, TDaySums>*> sorted;
    sorted.reserve(groups.size());
    for (const auto& group : groups)
        sorted.push_back(&group);
    std::sort(sorted.begin(), sorted.end(), [&values](const auto* a, const auto* b) {
        const TKey& x = a->first;
        const TKey& y = b->first;
        if (x[0] != y[0] || x[1] != y[1])
            return std::tie(x[0], x[1]) < std::tie(y[0], y[1]);
        for (size_t i = 2; i < 5; ++i)
            if (x[i] != y[i])
                return values.Value(x[i]) < values.Value(y[i]);
        return false;
    });
    for (const auto* group : sorted) {
        const TKey& key = group->first;
        const TDaySums& row = group->second;
        const TOrderSums& sums = row.Sums;
        const int grouping = key[1];
        insert.Reset();
        insert.Bind(26, ++seq);
        insert.BindNull(24);
        insert.Bind(25, row.RankNetCents);
        insert.Bind(1, day);
        insert.Bind(2, key[0]);
        insert.Bind(19, grouping);
        // LabelDay, OrderStatus, ItemTitle, Province and Sku by the grouping's key.
        const bool byTitle = grouping == kByTitle || grouping == kByLabelTitle, byProvince = grouping == kByProvince;
        BindValue(insert, 3, values.Value(byTitle ? key[2] : 0));
        BindValue(insert, 4, values.Value(byTitle || byProvince ? key[3] : key[2]));
        BindValue(insert, 5, values.Value(byTitle ? key[4] : byProvince ? 0 : key[3]));
        BindValue(insert, 20, values.Value(byProvince ? key[2] : 0));
        BindValue(insert, 21, values.Value(grouping == kByItemSku ? key[4] : 0));
        insert.Bind(22, row.NoItems);
        insert.Bind(23, row.Twins);
        insert.Bind(6, sums.Orders);
        insert.Bind(7, sums.PaidOrders);
        insert.Bind(8, sums.Count);
        insert.Bind(9, sums.CountFraction);
        insert.Bind(10, sums.PostageCents);
        insert.Bind(11, sums.TotalCents);
        insert.Bind(12, sums.PaidCents);
        insert.Bind(13, sums.RefundCents);
        insert.Bind(14, sums.NoRefund);
        insert.Bind(15, int(sums.Seen));
        insert.Bind(16, sums.CostCents);
        insert.Bind(17, sums.UncostedItems);
        insert.Bind(18, row.CostPostageCents);
        if (!insert.Exec())
            return false;
    }
    // The orders that cost, packed into one row: 区域汇总 and 下单时段汇总 group orders by what no row above holds, and
    // read every order's cost (a row each would weigh more than the day's other rows together).
    if (!paidCosts.empty()) {
        insert.Reset();
        insert.Bind(26, ++seq);
        insert.Bind(1, day);
        insert.Bind(2, 0);
        insert.Bind(19, kOrderCost);
        for (int column : {3, 4, 5, 20, 21})
            insert.BindNull(column);
        insert.Bind(6, qint64(paidCosts.size()));
        for (int column : {7, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 22, 23, 25})
            insert.Bind(column, 0);
        insert.Bind(9, 0.0);
        insert.BindBlob(24, PackOrderCosts(paidCosts));
        if (!insert.Exec())
            return false;
    }
    return true;
}

namespace {
// Whether the month's rows can be made: "dddd-dd". Its days are the texts from it to MonthEnd.
bool IsDigitMonth(const QString& month)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{4}-[0-9]{2}$"));
    return digits.match(month).hasMatch();
}

} // namespace

QString TReportDays::MonthEnd(const QString& month)
{
    QString end = month;
    end[end.size() - 1] = QChar(end.at(end.size() - 1).unicode() + 1);
    return end;
}

bool TReportDays::RollUpMonth(const QString& month, const QString& into)
{
    TSqliteStatement clear(FDb,
        QStringLiteral("delete from %1 where PaidOnly in (0, 1) and Grouping = %2 and Day = ?")
            .arg(into)
            .arg(kByTitleMonth));
    clear.Bind(1, month);
    if (!clear.Exec())
        return false;
    // Seen's bits each where a day had it; the rows in the order the days' rows are.
    TSqliteStatement roll(FDb,
        QStringLiteral(
            "insert into %1 (%2, Seq) select ?1, PaidOnly, substr(LabelDay, 1, 7), OrderStatus, ItemTitle, "
            "sum(Orders), sum(PaidOrders), sum(ItemCount), sum(CountFraction), sum(PostageCents), "
            "sum(TotalCents), sum(PaidCents), sum(RefundCents), sum(NoRefund), max(Seen & 1) | max(Seen & 2) "
            "| max(Seen & 4) | max(Seen & 8), sum(GoodsCents), sum(UncostedItems), sum(CostPostageCents), "
            "%3, null, null, sum(NoItems), sum(Twins), null, 0, row_number() over (partition by PaidOnly order "
            "by substr(LabelDay, 1, 7), OrderStatus, ItemTitle) from %1 where PaidOnly in (0, 1) and "
            "Grouping = %4 and Day >= ?1 and Day < ?2 group by PaidOnly, substr(LabelDay, 1, 7), OrderStatus, "
            "ItemTitle")
            .arg(into, kColumns)
            .arg(kByTitleMonth)
            .arg(kByTitle));
    roll.Bind(1, month);
    roll.Bind(2, MonthEnd(month));
    return roll.Exec();
}

bool TReportDays::RollUpMonths(int count, bool& done)
{
    done = false;
    // From month to month through the days' rows, a look-up each.
    TSqliteStatement nextDay(FDb,
        QStringLiteral("select Day from %1 where PaidOnly = 0 and Grouping = %2 and Day >= ? order by Day limit 1")
            .arg(FDays)
            .arg(kByTitle));
    TSqliteStatement made(FDb,
        QStringLiteral("select exists (select 1 from %1 where PaidOnly = 0 and Grouping = %2 and Day = ?)")
            .arg(FDays)
            .arg(kByTitleMonth));
    QString from;
    while (true) {
        nextDay.Reset();
        nextDay.Bind(1, from);
        if (!nextDay.Next())
            break;
        const QString month = nextDay.Text(0).left(7);
        if (!IsDigitMonth(month)) {
            from = nextDay.Text(0) + QChar(1); // the day after it, whatever it is
            continue;
        }
        from = MonthEnd(month);
        made.Reset();
        made.Bind(1, month);
        if (!made.Next())
            return false;
        if (made.Int(0) != 0)
            continue;
        if (count-- == 0)
            return true;
        if (!RollUpMonth(month, FDays))
            return false;
    }
    if (!nextDay.IsValid() || nextDay.HasError())
        return false;
    done = true;
    return true;
}

bool TReportDays::RefreshDay(const QString& day, qint64& orders)
{
    TSqliteStatement unstale(FDb, QStringLiteral("delete from %1 where Day = ?").arg(FStale));
    unstale.Bind(1, day);
    // Its month's rows are made again once no day is stale.
    TSqliteStatement month(FDb,
        QStringLiteral("delete from %1 where PaidOnly in (0, 1) and Grouping = %2 and Day = ?")
            .arg(FDays)
            .arg(kByTitleMonth));
    month.Bind(1, day.left(7));
    return BuildDay(day, FDays, orders) && unstale.Exec() && month.Exec();
}

bool TReportDays::WalkStep(qint64& orders, bool& done)
{
    done = false;
    TSqliteStatement state(FDb, QStringLiteral("select Walking, Below from %1").arg(FState));
    if (!state.Next())
        return false;
    if (state.Int(0) == 0) {
        done = true;
        return true;
    }
    auto setBelow = [this](const QString& text, qint64 strays) {
        TSqliteStatement q(FDb, QStringLiteral("update %1 set Below = ?, Strays = Strays + ?").arg(FState));
        q.Bind(1, text);
        q.Bind(2, strays);
        return q.Exec();
    };
    // The orders meeting a condition on their creation time, with at most one value; -1 when SQLite failed.
    auto count = [this](const QString& condition, const QString& value = QString()) {
        TSqliteStatement q(FDb, QStringLiteral("select count(*) from %1 where %2").arg(FTable, condition));
        if (!value.isNull())
            q.Bind(1, value);
        return q.Next() ? q.Int64(0) : -1;
    };
    if (state.IsNull(1)) {
        // The first step: any blob lies above every text, and no day holds it.
        const qint64 above = count(QStringLiteral("OrderCreateDate >= x''"));
        return above >= 0
            && Run(QStringLiteral("update %1 set Below = x'', Strays = Strays + %2").arg(FState).arg(above));
    }
    // The newest creation time below the walk; a text (numbers lie below every text) begins a day or is a stray.
    TSqliteStatement newest(FDb,
        QStringLiteral("select max(OrderCreateDate) from %1 where OrderCreateDate < (select Below from %2)")
            .arg(FTable, FState));
    if (!newest.Next())
        return false;
    if (newest.Type(0) != TType::Text) {
        // Only numbers and NULL left: all strays. The walk ends.
        const qint64 rest =
            count(QStringLiteral("OrderCreateDate < (select Below from %1) or OrderCreateDate is null").arg(FState));
        done = true;
        return rest >= 0
            && Run(
                QStringLiteral("update %1 set Walking = 0, Below = null, Strays = Strays + %2").arg(FState).arg(rest));
    }
    const QString top = newest.Text(0);
    const QString day = top.left(10);
    const QString from = day + QStringLiteral(" 00:00:00");
    const QString to = day + QStringLiteral(" 23:59:59");
    if (day.size() < 10 || top < from) {
        // No day holds it: every order of that time is a stray.
        const qint64 strays = count(QStringLiteral("OrderCreateDate = ?1"), top);
        return strays >= 0 && setBelow(top, strays);
    }
    // Times between the day's end and the walk's last bound lie in no day.
    const qint64 strays =
        count(QStringLiteral("OrderCreateDate > ?1 and OrderCreateDate < (select Below from %1)").arg(FState), to);
    return strays >= 0 && RefreshDay(day, orders) && setBelow(from, strays);
}

bool TReportDays::BuildStep(bool& done, qint64 orders)
{
    done = false;
    if (!FDb.HasTable(FState) || !HasCurrentLayout()) {
        done = true; // none to build (the shop could not make them, or an older program's wait for the shop's open)
        return true;
    }
    TSqliteTransaction transaction(FDb);
    if (!transaction.IsActive())
        return false;
    // Costs changed since the summary was made: every day's costs are wrong, so it is all made again.
    QByteArray stored;
    if (!CostPrints(FCostPrint, stored, &FCosts))
        return false;
    if (FCostPrint != stored
        && (!Run(QStringLiteral("delete from %1").arg(FDays)) || !Run(QStringLiteral("delete from %1").arg(FStale))
            || !Run(QStringLiteral("update %1 set Walking = 1, Below = null, Strays = 0").arg(FState))
            || !SetCostPrint(FCostPrint)))
        return false;
    qint64 read = 0;
    bool walked = false;
    while (read < orders) {
        if (!WalkStep(read, walked))
            return false;
        if (walked)
            break;
    }
    while (walked && read < orders) {
        QStringList days;
        {
            TSqliteStatement stale(FDb, QStringLiteral("select Day from %1 order by Day desc limit 16").arg(FStale));
            while (stale.Next())
                days << stale.Text(0);
            if (!stale.IsValid() || stale.HasError())
                return false;
        }
        if (days.isEmpty()) {
            // A step's worth of months made from their days.
            if (!RollUpMonths(1, done))
                return false;
            break;
        }
        for (const QString& day : days) {
            if (!RefreshDay(day, read))
                return false;
            if (read >= orders)
                break;
        }
    }
    return transaction.Commit();
}

bool TReportDays::CostPrints(QByteArray& current, QByteArray& stored, std::shared_ptr<const TCostLookup>* keep)
{
    auto costs = std::make_shared<TCostLookup>();
    TSqliteStatement state(FDb, QStringLiteral("select CostPrint from %1").arg(FState));
    if (!costs->Load(FDb, FTable) || !state.Next())
        return false;
    current = costs->Print();
    if (keep)
        *keep = std::move(costs);
    stored = state.TextView(0).toByteArray();
    return true;
}

bool TReportDays::SetCostPrint(const QByteArray& print)
{
    TSqliteStatement q(FDb, QStringLiteral("update %1 set CostPrint = ?").arg(FState));
    q.BindRawText(1, print);
    return q.Exec();
}

bool TReportDays::CostsCurrent()
{
    QByteArray current, stored;
    return CostPrints(current, stored) && current == stored;
}

bool TReportDays::BuildWhole()
{
    for (bool done = false; !done;)
        if (!BuildStep(done, qint64(1) << 40))
            return false;
    return true;
}

bool TReportDays::StaleDays(const QString& firstDay, const QString& lastDay, QStringList& days)
{
    const bool all = firstDay.isEmpty() && lastDay.isEmpty();
    TSqliteStatement q(FDb,
        QStringLiteral("select Day from %1%2 order by Day")
            .arg(FStale, all ? QString() : QStringLiteral(" where Day between ? and ?")));
    if (!all) {
        q.Bind(1, firstDay);
        q.Bind(2, lastDay);
    }
    while (q.Next())
        days << q.Text(0);
    return q.IsValid() && !q.HasError();
}

bool TReportDays::Split(TDateTime start, TDateTime end, TDaySplit& split, bool& worth)
{
    split = TDaySplit();
    worth = false;
    if (start != 0 && end != 0) {
        QDate first, last;
        QTime startTime, endTime;
        SplitDateTime(start, first, startTime);
        SplitDateTime(end, last, endTime);
        if (!first.isValid() || !last.isValid())
            return true;
        if (startTime != QTime(0, 0)) {
            split.Pieces.emplace_back(start, DateTimeFromParts(first, QTime(23, 59, 59)));
            first = first.addDays(1);
        }
        if (endTime.second() != 59 || endTime.minute() != 59 || endTime.hour() != 23) {
            split.Pieces.emplace_back(DateTimeFromParts(last, QTime(0, 0)), end);
            last = last.addDays(-1);
        }
        if (first > last)
            return true; // no whole day: one read of the range's orders reads as little
        split.FirstDay = first.toString(QStringLiteral("yyyy-MM-dd"));
        split.LastDay = last.toString(QStringLiteral("yyyy-MM-dd"));
    }
    QStringList stale;
    if (!StaleDays(split.FirstDay, split.LastDay, stale))
        return false;
    if (stale.size() > kStaleDaysReadAtMost)
        return true;
    for (const QString& day : stale) {
        const QDate date = QDate::fromString(day, QStringLiteral("yyyy-MM-dd"));
        if (!date.isValid())
            return true; // a day only a stray text names: the summary holds none of it
        split.Pieces.emplace_back(DateTimeFromParts(date, QTime(0, 0)), DateTimeFromParts(date, QTime(23, 59, 59)));
    }
    worth = true;
    return true;
}

std::unique_ptr<TSqliteStatement> TReportDays::WholeDayRows(const QString& columns, const QString& groupings,
    const TDaySplit& split, bool paidOnly, const TOrderSelection& where)
{
    const bool ranged = !split.FirstDay.isEmpty();
    auto rows = std::make_unique<TSqliteStatement>(FDb,
        QStringLiteral(
            "select %1 from %2 where PaidOnly = ? and Grouping in (%3)%4 and Day not in (select Day from %5)")
                .arg(columns, FDays, groupings, ranged ? QStringLiteral(" and Day between ? and ?") : QString(), FStale)
            + where.Conditions());
    int next = 1;
    rows->Bind(next++, paidOnly ? 1 : 0);
    if (ranged) {
        rows->Bind(next++, split.FirstDay);
        rows->Bind(next++, split.LastDay);
    }
    where.Bind(*rows, next);
    return rows;
}

bool TReportDays::WholeMonths(const TDaySplit& split, QStringList& months)
{
    months.clear();
    QStringList stale;
    if (!StaleDays(QString(), QString(), stale))
        return false;
    QSet<QString> staleMonths;
    for (const QString& day : stale)
        staleMonths.insert(day.left(7));
    const bool ranged = !split.FirstDay.isEmpty();
    const QString firstMonth = split.FirstDay.left(7), lastMonth = split.LastDay.left(7);
    TSqliteStatement made(FDb,
        QStringLiteral("select distinct Day from %1 where PaidOnly = 0 and Grouping = %2 order by Day")
            .arg(FDays)
            .arg(kByTitleMonth));
    // A month at the range's ends is whole where its days' rows all lie within the range.
    TSqliteStatement span(FDb,
        QStringLiteral(
            "select min(Day), max(Day) from %1 where PaidOnly = 0 and Grouping = %2 and Day >= ? and Day < ?")
            .arg(FDays)
            .arg(kByTitle));
    while (made.Next()) {
        const QString month = made.Text(0);
        if (staleMonths.contains(month) || !IsDigitMonth(month))
            continue;
        if (ranged && (month < firstMonth || month > lastMonth))
            continue;
        if (ranged && (month == firstMonth || month == lastMonth)) {
            span.Reset();
            span.Bind(1, month);
            span.Bind(2, MonthEnd(month));
            if (!span.Next())
                return false;
            if (span.Text(0) < split.FirstDay || span.Text(1) > split.LastDay)
                continue;
        }
        months << month;
    }
    return made.IsValid() && !made.HasError();
}

bool TReportDays::Agrees(bool& agrees)
{
    agrees = false;
    TSqliteStatement state(FDb, QStringLiteral("select Walking, Strays from %1").arg(FState));
    if (!state.Next())
        return false;
    const bool walking = state.Int(0) != 0;
    const qint64 strays = state.Int64(1);
    state.Reset();
    // Costs changed since the days were built are the next build step's to mend: only the rest compares then.
    QByteArray stored;
    if (!CostPrints(FCostPrint, stored, &FCosts))
        return false;
    const QString& compared = FCostPrint == stored ? kColumns : kSumColumns;
    // The orders' own cost rows hold nothing but costs.
    const QString costRows = FCostPrint == stored ? QString() : QStringLiteral(" and Grouping <> %1").arg(kOrderCost);
    // Every day an order lies in, and every day the summary holds, built again beside it; stale days are
    // still to be built and compare with nothing.
    const QString fresh = QStringLiteral("temp.QmReportDaysCheck");
    if (!Run(QStringLiteral("drop table if exists %1").arg(fresh))
        || !Run(QStringLiteral("create table %1 as select * from %2 where 0").arg(fresh, FDays)))
        return false;
    QStringList days;
    {
        TSqliteStatement q(FDb,
            QStringLiteral("select substr(OrderCreateDate,1,10) from %1 where not %3 union select Day from %2 "
                           "except select Day from %4")
                .arg(FTable, FDays, Stray(QStringLiteral("OrderCreateDate")), FStale));
        while (q.Next())
            days << q.Text(0);
        if (!q.IsValid() || q.HasError())
            return false;
    }
    qint64 orders = 0;
    for (const QString& day : days)
        if (!BuildDay(day, fresh, orders))
            return false;
    // The months made so far made again from the days built beside them.
    QStringList months;
    {
        TSqliteStatement q(FDb,
            QStringLiteral("select distinct Day from %1 where PaidOnly = 0 and Grouping = %2")
                .arg(FDays)
                .arg(kByTitleMonth));
        while (q.Next())
            months << q.Text(0);
        if (!q.IsValid() || q.HasError())
            return false;
    }
    for (const QString& month : months)
        if (!RollUpMonth(month, fresh))
            return false;
    // A summary being walked holds only the days above the walk.
    // A month with a stale day is made again once none is.
    const QString walkedDays = QStringLiteral(" where Day not in (select Day from %1) and (Grouping <> %2 or Day not "
                                              "in (select substr(Day, 1, 7) from %1))")
                                   .arg(FStale)
                                   .arg(kByTitleMonth)
        + (walking ? QStringLiteral(" and Day||' 00:00:00' >= (select Below from %1) and typeof((select Below from "
                                    "%1)) = 'text'")
                         .arg(FState)
                   : QString());
    const QString kept = QStringLiteral("select %1 from %2%3%4").arg(compared, FDays, walkedDays, costRows);
    const QString built = QStringLiteral("select %1 from %2%3%4").arg(compared, fresh, walkedDays, costRows);
    TSqliteStatement differ(
        FDb, QStringLiteral("select exists (%1 except %2) or exists (%2 except %1)").arg(kept, built));
    if (!differ.Next())
        return false;
    bool same = differ.Int(0) == 0;
    differ.Reset();
    if (!walking) {
        TSqliteStatement count(FDb,
            QStringLiteral("select count(*) from %1 where %2").arg(FTable, Stray(QStringLiteral("OrderCreateDate"))));
        if (!count.Next())
            return false;
        same = same && count.Int64(0) == strays;
    }
    agrees = same;
    return Run(QStringLiteral("drop table %1").arg(fresh));
}

bool TReportDays::Rebuild(qint64 buildWholeBelow)
{
    TSqliteTransaction transaction(FDb);
    return transaction.IsActive() && Drop() && Create(buildWholeBelow) && transaction.Commit();
}

bool TReportDays::DropTriggers()
{
    for (const QString& trigger : TriggerNames())
        if (!Run(QStringLiteral("drop trigger if exists %1").arg(trigger)))
            return false;
    return true;
}

bool TReportDays::Clear()
{
    // No orders left: nothing to walk, nothing stale, no stray.
    return Run(QStringLiteral("delete from %1").arg(FDays)) && Run(QStringLiteral("delete from %1").arg(FStale))
        && Run(QStringLiteral("update %1 set Walking = 0, Below = null, Strays = 0").arg(FState)) && CreateTriggers();
}

namespace {
void PutVarint(QByteArray& out, qint64 value)
{
    // Zigzag, so that small negative numbers stay short too.
    quint64 bits = (quint64(value) << 1) ^ quint64(value >> 63);
    while (bits >= 0x80) {
        out.append(char(bits | 0x80));
        bits >>= 7;
    }
    out.append(char(bits));
}

bool GetVarint(const char*& at, const char* end, qint64& value)
{
    quint64 bits = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (at == end)
            return false;
        const quint64 byte = quint8(*at++);
        bits |= (byte & 0x7f) << shift;
        if (!(byte & 0x80)) {
            value = qint64(bits >> 1) ^ -qint64(bits & 1);
            return true;
        }
    }
    return false;
}
} // namespace

QByteArray TReportDays::PackOrderCosts(const std::vector<TOrderCostEntry>& costs)
{
    QByteArray out;
    out.reserve(qsizetype(costs.size()) * 8);
    qint64 rowId = 0;
    for (const TOrderCostEntry& cost : costs) {
        // The step wraps around as unsigned: any two rowids, read back by the same wrap.
        PutVarint(out, qint64(quint64(cost.RowId) - quint64(rowId)));
        rowId = cost.RowId;
        PutVarint(out, cost.GoodsCents);
        PutVarint(out, cost.UncostedItems);
        PutVarint(out, cost.PostageCents);
    }
    return out;
}

bool TReportDays::UnpackOrderCosts(QByteArrayView packed, std::vector<TOrderCostEntry>& costs)
{
    const char* at = packed.data();
    const char* const end = at + packed.size();
    qint64 rowId = 0;
    while (at != end) {
        TOrderCostEntry cost;
        qint64 step = 0;
        if (!GetVarint(at, end, step) || !GetVarint(at, end, cost.GoodsCents) || !GetVarint(at, end, cost.UncostedItems)
            || !GetVarint(at, end, cost.PostageCents))
            return false;
        rowId = qint64(quint64(rowId) + quint64(step));
        cost.RowId = rowId;
        costs.push_back(cost);
    }
    return true;
}
