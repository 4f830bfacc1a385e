#include "ReportQuery.h"

#include "ItemGroups.h"
#include "ReportGroups.h"
#include "store/ConnectionThread.h"
#include "store/CostTable.h"
#include "store/OrderCosts.h"
#include "store/OrderFields.h"
#include "store/OrderMoney.h"
#include "store/ReportDays.h"
#include "store/Sqlite.h"

#include <QDate>
#include <QHash>
#include <QTime>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

namespace {
using T = TReportColumnType;

constexpr int kProgressEvery = 8192;

TReportColumnType FormType(TValueForm form)
{
    switch (form) {
    case TValueForm::Text:
        return T::Text;
    case TValueForm::DateTime:
        return T::DateTime;
    case TValueForm::Integer:
        return T::Integer;
    case TValueForm::Money:
        return T::Money;
    }
    return T::Text;
}

QList<TReportColumnType> MasterTypes(const TReportKindInfo& info)
{
    QList<TReportColumnType> types;
    if (!info.Groups()) {
        // The sales list's columns are order fields.
        for (const QString& column : info.MasterColumns) {
            const TOrderField* field = TOrderFields::ByColumn(column);
            types << (field ? FormType(field->Form) : T::Text);
        }
        return types;
    }
    for (TReportRole role : info.MasterRoles)
        types << (role == TReportRole::Key || IsPercentRole(role)           ? T::Text
                : role == TReportRole::Count || role == TReportRole::Orders ? T::Integer
                                                                            : T::Money);
    return types;
}

QList<TReportColumnType> DetailTypes(const TReportKindInfo& info)
{
    if (info.ByItemRows())
        return {T::Text, T::Integer, T::Integer, T::Money, T::Money, T::Money, T::Money, T::Money, T::Text};
    if (!info.TimeFormat.isEmpty())
        return {T::Text, T::Money, T::Money, T::Integer, T::Text};
    return {T::Money, T::Money, T::Integer, T::Text};
}

TReportQueryResult Fail(TSqliteDatabase& db, QString* error)
{
    if (error)
        *error = db.LastError();
    return TReportQueryResult::Failed;
}
} // namespace

void AppendReportCell(TReportDataset& set, TReportColumnType type, const TSqliteStatement& q, int column)
{
    if (q.IsNull(column)) {
        set.AppendNull();
        return;
    }
    switch (type) {
    case T::Text:
        set.AppendText(q.Text(column));
        break;
    case T::DateTime:
        set.AppendDateTime(q.Text(column));
        break;
    case T::Integer:
        set.AppendInteger(q.Int64(column));
        break;
    case T::Money:
        // Amounts are stored with two decimals; a sum of them only drifts below the cent.
        set.AppendCents(std::llround(q.Double(column) * 100));
        break;
    }
}

TReportData EmptyReportData(TReportKind kind)
{
    TReportData data;
    const TReportKindInfo& info = ReportKindInfo(kind);
    data.Master = TReportDataset(info.MasterDataset, info.MasterColumns, MasterTypes(info));
    if (info.HasDetail())
        data.Detail = TReportDataset(info.DetailDataset, info.DetailColumns, DetailTypes(info));
    return data;
}

TReportDataset EmptyStatementMaster(TReportKind kind)
{
    const TReportKindInfo& info = ReportKindInfo(kind);
    const QList<TReportColumnType> all = MasterTypes(info);
    if (!info.Groups())
        return TReportDataset(info.MasterDataset, info.MasterColumns, all);
    QStringList columns;
    QList<TReportColumnType> types;
    for (int c = 0; c < info.MasterRoles.size(); ++c) {
        if (IsFigureRole(info.MasterRoles.at(c)))
            continue;
        columns << info.MasterColumns.at(c);
        types << all.at(c);
    }
    return TReportDataset(info.MasterDataset, columns, types);
}

QString ReportNoteText(const TReportData& data, TReportKind kind)
{
    const TReportKindInfo& info = ReportKindInfo(kind);
    if (!info.Groups())
        return {};
    QStringList notes;
    if (data.OrdersWithoutItems > 0)
        notes << QStringLiteral("%1 笔订单没有商品明细, 按订单的宝贝标题和数量计入").arg(data.OrdersWithoutItems);
    if (data.OrdersWithoutRefund > 0)
        notes << QStringLiteral("%1 笔订单没有退款数据, 退款按 0 计").arg(data.OrdersWithoutRefund);
    if (data.HasCosts && data.UncostedItems > 0)
        notes << QStringLiteral("%1 件商品没有成本 (%2), 含它们的行不计成本、毛利和毛利率")
                     .arg(data.UncostedItems)
                     .arg(data.UncostedNames.join(QStringLiteral("、")));
    if (data.HasCosts && data.OrderCostsLeftOut)
        notes << QStringLiteral("包装成本和邮费按订单计, 不在商品的成本中");
    return notes.join(QStringLiteral("; "));
}

bool ShopHasCosts(TSqliteDatabase& db, const QString& table)
{
    const QString costs = TCostTable::CostsTable(table);
    if (!db.HasTable(costs))
        return false;
    TSqliteStatement q(db, QStringLiteral("select exists (select 1 from %1 where UnitCost is not null)").arg(costs));
    return q.Next() && q.Int(0) != 0;
}

void SetCostTotals(TReportData& data, qint64 costCents, qint64 uncostedItems, qint64 netCents)
{
    data.HasCosts = true;
    if (uncostedItems > 0)
        return;
    data.CostTotalCents = costCents;
    data.ProfitTotalCents = netCents - costCents;
    data.MarginTotalText = ReportMarginText(netCents - costCents, netCents);
}

void SetUncosted(TReportData& data, qint64 uncostedItems, const QList<TMissingCost>& missing)
{
    // Enough names to recognise the commonest; the 成本设置 window lists them all.
    constexpr int kNamed = 3;
    data.UncostedItems = uncostedItems;
    data.UncostedNames.clear();
    for (const TMissingCost& m : missing) {
        if (data.UncostedNames.size() == kNamed) {
            data.UncostedNames.last() += QStringLiteral(" 等");
            break;
        }
        data.UncostedNames << (m.Kind == TCostKind::MerchantCode ? QStringLiteral("商家编码 %1").arg(m.Key) : m.Key);
    }
}

TReportQueryResult QueryReportMaster(TSqliteDatabase& db, const QString& table, const TReportChoices& choices,
    TReportDataset& set, const TReportProgress& progress, QString* error)
{
    TSqliteStatement master(db, MasterSql(choices, table));
    if (!master.IsValid())
        return Fail(db, error);
    BuildReportWhere(choices).Bind(master);
    const int columns = set.ColumnCount();
    QList<TReportColumnType> types;
    for (int c = 0; c < columns; ++c)
        types << set.Type(c);
    int rows = 0;
    while (master.Next()) {
        for (int c = 0; c < columns; ++c)
            AppendReportCell(set, types[c], master, c);
        if (++rows % kProgressEvery == 0) {
            if (progress.Stopped())
                return TReportQueryResult::Cancelled;
            progress.Advance(rows);
        }
    }
    if (master.HasError())
        return progress.Stopped() ? TReportQueryResult::Cancelled : Fail(db, error);
    return TReportQueryResult::Ok;
}

bool LoadRefunds(
    TSqliteDatabase& db, const QString& table, TOrderRefunds& refunds, TSqliteDatabase* secondDb, QString* error)
{
    // The item table is the larger read: its two halves on the two connections, the order report's refunds
    // beside the first.
    qint64 first = 0, last = -1;
    const bool split = secondDb && !TOrderRefunds::HasItemRefundIndex(db, table)
        && TOrderRefunds::ItemRowIdSpan(db, table, first, last) && last > first;
    TOrderRefunds other;
    bool otherOk = true;
    QString otherError;
    TConnectionThread thread;
    if (split) {
        const qint64 middle = first + (last - first) / 2;
        const qint64 end = last;
        thread.Start(*secondDb, [&, middle, end](TSqliteDatabase& on) {
            otherOk = other.LoadItemRefunds(on, table, middle + 1, end);
            if (!otherOk)
                otherError = on.LastError();
        });
        last = middle;
    }
    bool ok = refunds.LoadOrderRefunds(db, table)
        && (split ? refunds.LoadItemRefunds(db, table, first, last) : refunds.LoadItemRefunds(db, table));
    if (!ok && error)
        *error = db.LastError();
    if (split) {
        thread.Join();
        if (ok && !otherOk && error)
            *error = otherError;
        ok = ok && otherOk;
        refunds.Merge(other);
    }
    return ok;
}

namespace {
// One read of the selected orders: through whatever index SQLite picks, or straight through a rowid range.
struct TScanPart
{
    bool ByRowId = false;
    qint64 From = 0;
    qint64 To = -1;
};

TReportQueryResult ScanOrders(TSqliteDatabase& db, const QString& table, const TReportChoices& choices,
    const TScanPart& part, TReportGroups& groups, const TReportProgress& progress, std::atomic_int& rowsRead,
    bool tells, QString* error)
{
    TSqliteStatement scan(db, ScanSql(choices, table, part.ByRowId));
    if (!scan.IsValid())
        return Fail(db, error);
    const int next = BuildReportWhere(choices).Bind(scan);
    if (part.ByRowId) {
        scan.Bind(next, part.From);
        scan.Bind(next + 1, part.To);
    }
    int rows = 0;
    while (scan.Next()) {
        if (!groups.Add(scan))
            return progress.Stopped() ? TReportQueryResult::Cancelled : Fail(db, error);
        if (++rows % kProgressEvery == 0) {
            if (progress.Stopped())
                return TReportQueryResult::Cancelled;
            const int read = rowsRead.fetch_add(kProgressEvery) + kProgressEvery;
            if (tells)
                progress.Advance(read);
        }
    }
    if (scan.HasError())
        return progress.Stopped() ? TReportQueryResult::Cancelled : Fail(db, error);
    return TReportQueryResult::Ok;
}

// How the selected orders are best read.
struct TScanWay
{
    /// Straight through the table rather than walking the creation-time index and looking each order up in
    /// the table: for a range over a quarter of the store's span or more, or no range on the creation time at
    /// all (which no index serves).
    bool StraightThrough = true;
    /// Every stored creation time lies in the range, so the range holds for every order and need not be
    /// tested (SQLite tries both ends as numbers on every order: the column is declared a date-time).
    bool RangeHoldsForAll = false;
};

TScanWay ChooseScanWay(TSqliteDatabase& db, const QString& table, const TReportChoices& choices)
{
    TScanWay way;
    if (choices.ByPayTime || choices.StartDateTime == 0 || choices.EndDateTime == 0)
        return way;
    // Without an index that leads with the creation time (a file never prepared) the store's span would be a
    // read of its own, and the orders are read straight through anyway.
    TSqliteStatement index(db,
        QStringLiteral("select count(*) from pragma_index_list(?) as l, pragma_index_info(l.name) as c "
                       "where c.seqno = 0 and c.name = 'OrderCreateDate' collate nocase"));
    index.Bind(1, table);
    if (!index.Next() || index.Int(0) == 0)
        return way;
    TSqliteStatement span(db,
        QStringLiteral("select (select min(OrderCreateDate) from %1), (select max(OrderCreateDate) from %1)")
            .arg(table));
    // Numbers come before texts and blobs after them: a text at both ends means every value is a text,
    // compared with the range's ends as texts.
    if (!span.Next() || span.Type(0) != TSqliteStatement::TType::Text || span.Type(1) != TSqliteStatement::TType::Text)
        return way;
    const QByteArray firstText = span.Bytes(0);
    const QByteArray lastText = span.Bytes(1);
    way.RangeHoldsForAll = DateTimeToStoreText(choices.StartDateTime).toUtf8() <= firstText
        && lastText <= DateTimeToStoreText(choices.EndDateTime).toUtf8();
    const TDateTime first = StoreTextToDateTime(QString::fromUtf8(firstText));
    const TDateTime last = StoreTextToDateTime(QString::fromUtf8(lastText));
    if (first == 0 || last <= first)
        return way;
    const TDateTime taken = std::min(last, choices.EndDateTime) - std::max(first, choices.StartDateTime);
    way.StraightThrough = taken >= (last - first) / 4;
    return way;
}

// The selection of the year before a time kind's range, to its first period's start: every period a row of the range
// compares with that is not itself a row. False for a kind without comparisons and for no range.
bool EarlierChoices(const TReportChoices& choices, TReportChoices& before)
{
    const TReportKindInfo& info = ReportKindInfo(choices.Kind);
    if (!info.MasterRoles.contains(TReportRole::NetChange) || choices.StartDateTime == 0 || choices.EndDateTime == 0)
        return false;
    QDate day;
    QTime time;
    SplitDateTime(choices.StartDateTime, day, time);
    day = day.addYears(-1);
    if (info.TimeFormat == QLatin1String("%Y-%m"))
        day = QDate(day.year(), day.month(), 1);
    else if (info.TimeFormat == QLatin1String("%Y"))
        day = QDate(day.year(), 1, 1);
    if (!day.isValid())
        return false;
    before = choices;
    before.StartDateTime = DateTimeFromParts(day, QTime(0, 0));
    // The range's ends are whole seconds, both inclusive.
    before.EndDateTime = WholeSeconds(choices.StartDateTime - 1.0 / 86400);
    return before.EndDateTime >= before.StartDateTime;
}

// Whether the kind's groups can come from the day summaries: groups by a calendar day, month or year of the creation
// time, by status or by title, or by province without rows by title under them and without titles chosen, with the
// costs the summaries were made with where the shop has costs.
bool SummaryServes(
    TSqliteDatabase& db, const QString& table, const TReportChoices& choices, const TReportKindInfo& info)
{
    const bool byDate = info.Group == TReportGroup::Time
        && (info.TimeFormat == QLatin1String("%Y-%m-%d") || info.TimeFormat == QLatin1String("%Y-%m")
            || info.TimeFormat == QLatin1String("%Y"));
    const bool byProvince = info.Group == TReportGroup::Province && !info.HasDetail() && choices.ItemList.isEmpty();
    if (!byDate && !byProvince && info.Group != TReportGroup::ItemTitle && info.Group != TReportGroup::OrderStatus)
        return false;
    if (choices.ByPayTime || !TReportGroups::OrdersMaster(choices))
        return false;
    TReportDays summary(db, table);
    return summary.IsUsable() && (!ShopHasCosts(db, table) || summary.CostsCurrent());
}

// The cost side of a report made from the summaries: the seller's options, and the items without a cost among the
// orders read beside the summaries (a summary row with any makes the report read the orders: it cannot name them).
struct TPieceCosts
{
    TProfitOptions Options;
    qint64 UncostedItems = 0;
    QList<TMissingCost> Missing;

    void Add(const TProfitFigures& profit)
    {
        UncostedItems += profit.UncostedItems;
        for (const TMissingCost& m : profit.Missing) {
            auto same = std::find_if(Missing.begin(), Missing.end(),
                [&](const TMissingCost& kept) { return kept.Kind == m.Kind && kept.Key == m.Key; });
            if (same == Missing.end())
                Missing << m;
            else
                same->Quantity += m.Quantity;
        }
        std::stable_sort(Missing.begin(), Missing.end(),
            [](const TMissingCost& a, const TMissingCost& b) { return a.Quantity > b.Quantity; });
    }
};

// Adds the orders `choices` selects to `groups` read from the orders themselves, with the refunds of those orders
// alone, and with `costs` their profit scan: a few days of a large store (an order number's items are added up once
// a read).
TReportQueryResult AddFromOrders(TSqliteDatabase& db, const QString& table, const TReportChoices& choices,
    const TReportKindInfo& info, TReportGroups& groups, bool groupsOnly, const TReportProgress& progress,
    QString* error, TPieceCosts* costs = nullptr)
{
    TOrderRefunds refunds;
    if (!refunds.LoadForCreated(
            db, table, DateTimeToStoreText(choices.StartDateTime), DateTimeToStoreText(choices.EndDateTime)))
        return Fail(db, error);
    TOrderCostShares shares;
    if (costs) {
        TProfitFigures profit;
        if (!ComputeProfit(db, table, BuildReportWhere(choices), costs->Options, profit, error, progress.Stop,
                [&](const TOrderCost& cost) { shares.Add(cost); }))
            return progress.Stopped() ? TReportQueryResult::Cancelled : TReportQueryResult::Failed;
        shares.Seal();
        costs->Add(profit);
    }
    TReportGroups part(info, db, refunds, costs ? &shares : nullptr);
    if (groupsOnly)
        part.SetGroupsOnly();
    std::atomic_int rowsRead {0};
    const TReportQueryResult result = ScanOrders(db, table, choices, {}, part, progress, rowsRead, false, error);
    if (result == TReportQueryResult::Ok)
        groups.Merge(part);
    return result;
}

// Adds the orders `choices` selects to `groups` from the day summaries where whole days allow: the summary rows of
// the whole days that are not stale, and the orders of the partial days at the range's ends and of the stale days
// read as the scan reads them. `served` false where that would not read less than one scan of the range (no whole
// day, many stale days), or with `costs` where a summary row has items without a cost: the groups are incomplete
// then.
TReportQueryResult AddFromSummary(TSqliteDatabase& db, const QString& table, const TReportChoices& choices,
    const TReportKindInfo& info, TReportGroups& groups, const TReportProgress& progress, QString* error, bool& served,
    TPieceCosts* costs = nullptr)
{
    served = false;
    TDaySplit split;
    bool worth = false;
    if (!TReportDays(db, table).Split(choices.StartDateTime, choices.EndDateTime, split, worth))
        return Fail(db, error);
    if (!worth)
        return TReportQueryResult::Ok;
    const bool ranged = !split.FirstDay.isEmpty();

    // date()'s text is "yyyy-MM-dd", so a day's, month's or year's label is its first 10, 7 or 4 characters:
    // strftime would take a third of the read.
    const int labelLength = info.TimeFormat == QLatin1String("%Y-%m-%d") ? 10
        : info.TimeFormat == QLatin1String("%Y-%m")                      ? 7
                                                                         : 4;
    const QString key = info.Group == TReportGroup::Time ? QStringLiteral("substr(LabelDay, 1, %1)").arg(labelLength)
        : info.Group == TReportGroup::ItemTitle          ? QStringLiteral("ItemTitle")
        : info.Group == TReportGroup::Province           ? QStringLiteral("Province")
                                                         : QStringLiteral("OrderStatus");
    const int grouping = info.Group == TReportGroup::Province                     ? TReportDays::kByProvince
        : info.Group != TReportGroup::OrderStatus && choices.StatusList.isEmpty() ? TReportDays::kByLabelTitle
                                                                                  : TReportDays::kByTitle;
    // Whole months by their own rows where no day is needed.
    QStringList months;
    if (grouping != TReportDays::kByProvince && labelLength < 10 && !TReportDays(db, table).WholeMonths(split, months))
        return Fail(db, error);
    TOrderSelection where;
    where.AddIn(TOrderSelection::TColumn::OrderStatus, choices.StatusList)
        .AddIn(TOrderSelection::TColumn::ItemTitle, choices.ItemList);
    const QString monthList = QStringLiteral("?, ").repeated(months.size()).chopped(months.isEmpty() ? 0 : 2);
    // The days outside those months: the spans between them, each read through the key (a day is ten characters,
    // so a day's text with one more character after it ends a span at that day).
    std::vector<std::pair<QString, QString>> gaps;
    {
        QString from = split.FirstDay;
        for (const QString& month : months) {
            if (from < month)
                gaps.emplace_back(from, month);
            from = TReportDays::MonthEnd(month);
        }
        const QString end = ranged ? split.LastDay + QChar(1) : QString();
        if (end.isEmpty() || from < end)
            gaps.emplace_back(from, end);
    }
    // The rows of the days (or of the months) read, as TReportGroups::AddSummaryRow takes them; `complete` false at
    // a row with items without a cost.
    bool complete = true;
    // `gap` -1 for the months' rows, else the days of that gap (a statement each: an "or" of spans reads them all).
    auto read = [&](int gap) {
        const bool byMonth = gap < 0;
        if (byMonth && months.isEmpty())
            return TReportQueryResult::Ok;
        const QString span = byMonth || gaps[size_t(gap)].second.isEmpty() ? QStringLiteral("Day >= ?")
                                                                           : QStringLiteral("Day >= ? and Day < ?");
        const QString days = byMonth
            ? QStringLiteral(" and Day in (%1)").arg(monthList)
            : QStringLiteral(" and %1 and Day not in (select Day from %2)").arg(span, TReportDays::StaleTable(table));
        TSqliteStatement rows(db,
            QStringLiteral(
                "select %1, ItemTitle, Orders, PaidOrders, ItemCount, CountFraction, PostageCents, TotalCents, "
                "PaidCents, RefundCents, NoRefund, Seen, GoodsCents, UncostedItems, CostPostageCents from %2 "
                "where PaidOnly = ? and Grouping = ?%3")
                    .arg(key, TReportDays::TableName(table), days)
                + where.Conditions());
        int next = 1;
        rows.Bind(next++, choices.PaidOnly ? 1 : 0);
        rows.Bind(next++, byMonth ? TReportDays::kByTitleMonth : grouping);
        if (byMonth) {
            for (const QString& month : months)
                rows.Bind(next++, month);
        } else {
            const auto& [from, to] = gaps[size_t(gap)];
            rows.Bind(next++, from);
            if (!to.isEmpty())
                rows.Bind(next++, to);
        }
        where.Bind(rows, next);
        int count = 0;
        while (rows.Next()) {
            if (costs && rows.Int64(13) != 0) {
                complete = false;
                return TReportQueryResult::Ok;
            }
            groups.AddSummaryRow(rows);
            if (++count % kProgressEvery == 0 && progress.Stopped())
                return TReportQueryResult::Cancelled;
        }
        if (!rows.IsValid() || rows.HasError())
            return progress.Stopped() ? TReportQueryResult::Cancelled : Fail(db, error);
        return TReportQueryResult::Ok;
    };
    for (int gap = -1; gap < int(gaps.size()); ++gap) {
        const TReportQueryResult result = read(gap);
        if (result != TReportQueryResult::Ok || !complete)
            return result;
    }
    served = true;
    for (const auto& [from, to] : split.Pieces) {
        TReportChoices piece = choices;
        piece.StartDateTime = from;
        piece.EndDateTime = to;
        const TReportQueryResult result = AddFromOrders(db, table, piece, info, groups, false, progress, error, costs);
        if (result != TReportQueryResult::Ok)
            return result;
    }
    return TReportQueryResult::Ok;
}

// The grouping kinds from the day summaries (SummaryServes): the report's groups and those of the periods before
// it, each read as AddFromSummary reads them. `served` false where the summaries would not help.
TReportQueryResult QueryBySummary(TSqliteDatabase& db, const QString& table, const TReportChoices& choices,
    const TReportKindInfo& info, TReportData& data, const TReportProgress& progress, QString* error, bool& served)
{
    TReadSnapshot snapshot(db);
    const TOrderRefunds none; // every refund comes from the summaries or from a piece's own load
    // Costs come from the summary rows and each piece's own profit scan.
    std::unique_ptr<TPieceCosts> costs;
    TOrderCostShares noShares;
    if (ShopHasCosts(db, table)) {
        costs = std::make_unique<TPieceCosts>();
        costs->Options = TProfitOptions::Current(choices.PaidOnly);
    }
    TReportGroups groups(info, db, none, costs ? &noShares : nullptr);
    if (costs)
        groups.SetSummaryCosts(costs->Options);
    TReportQueryResult result = AddFromSummary(db, table, choices, info, groups, progress, error, served, costs.get());
    if (result != TReportQueryResult::Ok || !served)
        return result;
    std::unique_ptr<TReportGroups> earlier;
    TReportChoices before;
    if (EarlierChoices(choices, before)) {
        earlier = std::make_unique<TReportGroups>(info, db, none);
        earlier->SetGroupsOnly();
        bool beforeServed = false;
        result = AddFromSummary(db, table, before, info, *earlier, progress, error, beforeServed);
        // Too short or too stale for the summaries: the year before read from the orders.
        if (result == TReportQueryResult::Ok && !beforeServed)
            result = AddFromOrders(db, table, before, info, *earlier, true, progress, error);
        if (result != TReportQueryResult::Ok)
            return result;
        groups.SetEarlier(earlier.get());
    }
    groups.Fill(choices, data);
    data.OrdersWithoutRefund = groups.OrdersWithoutRefund();
    if (costs) {
        groups.FillCostTotals(data);
        SetUncosted(data, costs->UncostedItems, costs->Missing);
    }
    return TReportQueryResult::Ok;
}

// Each selected order's cost from the day summaries' rows of the orders that cost (TReportDays::kOrderCost) for the
// whole days, and from the profit scan of each part of a day and stale day, instead of the profit scan of the whole
// selection. `served` false where the summaries hold other costs, the range would not be read quicker, or a row holds
// items without a cost (only the profit scan names them).
TReportQueryResult SummaryOrderCosts(TSqliteDatabase& db, const QString& table, const TReportChoices& choices,
    const TProfitOptions& options, TOrderCostShares& shares, TProfitFigures& profit, const TReportProgress& progress,
    QString* error, bool& served)
{
    served = false;
    TReportDays days(db, table);
    if (choices.ByPayTime || !days.IsUsable() || !days.CostsCurrent())
        return TReportQueryResult::Ok;
    TDaySplit split;
    bool worth = false;
    if (!days.Split(choices.StartDateTime, choices.EndDateTime, split, worth))
        return Fail(db, error);
    if (!worth)
        return TReportQueryResult::Ok;
    const bool ranged = !split.FirstDay.isEmpty();
    TSqliteStatement rows(db,
        QStringLiteral(
            "select Costs from %1 where PaidOnly = 0 and Grouping = %2%3 and Day not in (select Day from %4)")
            .arg(TReportDays::TableName(table))
            .arg(TReportDays::kOrderCost)
            .arg(ranged ? QStringLiteral(" and Day between ? and ?") : QString(), TReportDays::StaleTable(table)));
    if (ranged) {
        rows.Bind(1, split.FirstDay);
        rows.Bind(2, split.LastDay);
    }
    std::vector<TReportDays::TOrderCostEntry> day;
    while (rows.Next()) {
        day.clear();
        if (!TReportDays::UnpackOrderCosts(rows.BlobView(0), day))
            return TReportQueryResult::Ok; // not this program's: the profit scan
        for (const TReportDays::TOrderCostEntry& cost : day) {
            if (cost.UncostedItems != 0)
                return TReportQueryResult::Ok;
            shares.Add(cost.RowId, options.CostCents(cost.GoodsCents, 1, cost.PostageCents), 0);
        }
        if (progress.Stopped())
            return TReportQueryResult::Cancelled;
    }
    if (!rows.IsValid() || rows.HasError())
        return progress.Stopped() ? TReportQueryResult::Cancelled : Fail(db, error);
    TPieceCosts pieces;
    for (const auto& [from, to] : split.Pieces) {
        TReportChoices piece = choices;
        piece.StartDateTime = from;
        piece.EndDateTime = to;
        TProfitFigures pieceProfit;
        if (!ComputeProfit(db, table, BuildReportWhere(piece), options, pieceProfit, error, progress.Stop,
                [&](const TOrderCost& cost) { shares.Add(cost); }))
            return progress.Stopped() ? TReportQueryResult::Cancelled : TReportQueryResult::Failed;
        pieces.Add(pieceProfit);
    }
    profit.UncostedItems = pieces.UncostedItems;
    profit.Missing = pieces.Missing;
    served = true;
    return TReportQueryResult::Ok;
}

// The grouping kinds: the selected orders read once (in two halves on two connections where there are two)
// and added up here. Where the chosen order is by a table column that only the master statement can give,
// that statement reads the master rows meanwhile.
TReportQueryResult QueryByScan(TSqliteDatabase& db, const QString& table, const TReportChoices& choices,
    const TReportKindInfo& info, TReportData& data, const TReportProgress& progress, QString* error,
    TSqliteDatabase* secondDb)
{
    if (SummaryServes(db, table, choices, info)) {
        bool served = false;
        const TReportQueryResult result = QueryBySummary(db, table, choices, info, data, progress, error, served);
        if (served || result != TReportQueryResult::Ok)
            return result;
    }
    const bool masterBySql = !TReportGroups::OrdersMaster(choices);
    TOrderRefunds refunds;
    if (!LoadRefunds(db, table, refunds, secondDb, error))
        return progress.Stopped() ? TReportQueryResult::Cancelled : TReportQueryResult::Failed;
    if (progress.Stopped())
        return TReportQueryResult::Cancelled;
    // The orders' costs first, by the one definition of 成本 and 毛利; a shop without costs reads nothing more.
    std::unique_ptr<TOrderCostShares> costs;
    TProfitFigures profit;
    if (ShopHasCosts(db, table)) {
        costs = std::make_unique<TOrderCostShares>();
        TProfitOptions options = TProfitOptions::Current(choices.PaidOnly);
        bool cached = false;
        const TReportQueryResult fromSummary =
            SummaryOrderCosts(db, table, choices, options, *costs, profit, progress, error, cached);
        if (fromSummary != TReportQueryResult::Ok)
            return fromSummary;
        if (!cached) {
            *costs = TOrderCostShares();
            profit = TProfitFigures();
            options.SecondDb = secondDb; // free until the orders are read
            if (!ComputeProfit(db, table, BuildReportWhere(choices), options, profit, error, progress.Stop,
                    [&](const TOrderCost& cost) { costs->Add(cost); }))
                return progress.Stopped() ? TReportQueryResult::Cancelled : TReportQueryResult::Failed;
        }
        costs->Seal();
    }
    TReportDataset sqlMaster = EmptyStatementMaster(info.Kind);
    const TScanWay way = ChooseScanWay(db, table, choices);
    TReportChoices scanChoices = choices;
    if (way.RangeHoldsForAll)
        scanChoices.StartDateTime = scanChoices.EndDateTime = 0;
    std::vector<TScanPart> parts;
    qint64 first = 0, last = -1;
    if (way.StraightThrough && db.RowIdSpan(table, first, last)) {
        if (secondDb && !masterBySql && last > first) {
            const qint64 middle = first + (last - first) / 2;
            parts = {{true, first, middle}, {true, middle + 1, last}};
        } else {
            parts = {{true, first, last}};
        }
    } else {
        parts = {{}};
    }

    std::atomic_int rowsRead {0};
    TReportGroups groups(info, db, refunds, costs.get());
    std::unique_ptr<TReportGroups> otherGroups;
    TReportQueryResult result = TReportQueryResult::Ok;
    TReportQueryResult otherResult = TReportQueryResult::Ok;
    QString otherError;
    TReportProgress quiet; // the other thread only watches for stopping; this one tells the rows
    quiet.Stop = progress.Stop;
    auto other = [&](TSqliteDatabase& otherDb) {
        if (masterBySql)
            return QueryReportMaster(otherDb, table, choices, sqlMaster, quiet, &otherError);
        otherGroups = std::make_unique<TReportGroups>(info, otherDb, refunds, costs.get());
        return ScanOrders(otherDb, table, scanChoices, parts[1], *otherGroups, quiet, rowsRead, false, &otherError);
    };
    if (secondDb && (masterBySql || parts.size() == 2)) {
        TConnectionThread thread(*secondDb, [&](TSqliteDatabase& on) { otherResult = other(on); });
        result = ScanOrders(db, table, scanChoices, parts[0], groups, progress, rowsRead, true, error);
        thread.Join();
    } else {
        result = ScanOrders(db, table, scanChoices, parts[0], groups, progress, rowsRead, true, error);
        if (result == TReportQueryResult::Ok && masterBySql)
            otherResult = other(db);
    }
    if (result != TReportQueryResult::Ok)
        return result;
    if (otherResult != TReportQueryResult::Ok) {
        if (error)
            *error = otherError;
        return otherResult;
    }
    if (otherGroups)
        groups.Merge(*otherGroups);
    // The periods before the range, for the comparisons of the rows whose earlier period lies there. Without a
    // range the report's own rows hold every earlier period the selection has.
    std::unique_ptr<TReportGroups> earlier;
    TReportChoices before;
    if (EarlierChoices(choices, before)) {
        earlier = std::make_unique<TReportGroups>(info, db, refunds);
        earlier->SetGroupsOnly();
        const TScanWay beforeWay = ChooseScanWay(db, table, before);
        TScanPart part;
        qint64 from = 0, to = -1;
        if (beforeWay.StraightThrough && db.RowIdSpan(table, from, to))
            part = {true, from, to};
        result = ScanOrders(db, table, before, part, *earlier, progress, rowsRead, false, error);
        if (result != TReportQueryResult::Ok)
            return result;
        groups.SetEarlier(earlier.get());
    }
    if (masterBySql)
        groups.FillFromMaster(sqlMaster, data);
    else
        groups.Fill(choices, data);
    data.OrdersWithoutRefund = groups.OrdersWithoutRefund();
    if (costs) {
        groups.FillCostTotals(data);
        SetUncosted(data, profit.UncostedItems, profit.Missing);
    }
    return TReportQueryResult::Ok;
}
} // namespace

TReadSnapshot::TReadSnapshot(TSqliteDatabase& db)
    : FDb(db)
    , FOwn(!db.InTransaction() && db.Exec(QStringLiteral("begin")))
{ }

TReadSnapshot::~TReadSnapshot()
{
    if (FOwn)
        FDb.Exec(QStringLiteral("commit"));
}

TReportQueryResult QueryReportData(TSqliteDatabase& db, const QString& table, const TReportChoices& choices,
    TReportData& data, const TReportProgress& progress, QString* error, TSqliteDatabase* secondDb)
{
    const TReportKindInfo& info = ReportKindInfo(choices.Kind);
    data = EmptyReportData(choices.Kind);
    if (!info.Groups())
        return QueryReportMaster(db, table, choices, data.Master, progress, error);
    if (info.ByItemRows())
        return QueryItemRows(db, table, choices, data, progress, error, secondDb);
    return QueryByScan(db, table, choices, info, data, progress, error, secondDb);
}
