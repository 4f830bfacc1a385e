// The main list's page, count and totals in one piece (its sorted and keyset paging is OrderListQueryPaging.cpp):
// the ways of counting and summing share the filter's built conditions and the choice of the index to read.
#include "OrderListQuery.h"

#include "Config.h"
#include "DayTotals.h"
#include "OrderFields.h"
#include "OrderSelection.h"
#include "OrderTableSetup.h"
#include "SearchIndex.h"
#include "ShopConnection.h"

#include <QHash>
#include <algorithm>
#include <optional>

TOrderListQuery::TOrderListQuery(TShopConnection& connection)
    : FConnection(connection)
{ }

TSqliteDatabase& TOrderListQuery::Db()
{
    return FConnection.Database();
}

int TOrderListQuery::PageSize() const
{
    const TConfig* config = FConfig ? FConfig : TConfig::Instance();
    return config && config->PageSize > 0 ? config->PageSize : TConfig::DefaultPageSize;
}

int TOrderListQuery::GetOrderCount()
{
    if (!FConnection.Connected())
        return 0;
    const QString table = FConnection.TableName();
    // The running totals know the count without walking a million rows.
    TSqliteStatement query(Db(),
        FConnection.IsPrepared(table)
            ? QStringLiteral("select sum(OrderCount) as Count from %1").arg(TOrderTableSetup::TotalsTableName(table))
            : QStringLiteral("Select Count(*) as Count from  %1  ").arg(table));
    return query.Next() ? query.Int(0) : 0;
}

namespace {
// Adds the trimmed, non-empty values of column 0 not yet in the list (without regard to case);
// the number of rows read, or -1 when the statement failed.
int AddDistinctTrimmed(TSqliteStatement& query, QStringList& list)
{
    int rows = 0;
    while (query.Next()) {
        ++rows;
        const QString value = query.Text(0).trimmed();
        if (!value.isEmpty() && !list.contains(value, Qt::CaseInsensitive))
            list.append(value);
    }
    return query.HasError() ? -1 : rows;
}
} // namespace

int TOrderListQuery::ListGroups(const QString& column, QStringList& list)
{
    const QString table = FConnection.TableName();
    if (!FConnection.IsPrepared(table)) {
        TSqliteStatement query(Db(), QStringLiteral("Select %1 from %2 group by %1").arg(column, table));
        return qMax(0, AddDistinctTrimmed(query, list));
    }
    // The running totals hold every value once, in the same order as grouping the orders gives.
    const QString totalsTable = TOrderTableSetup::TotalsTableName(table);
    TSqliteStatement query(
        Db(), QStringLiteral("select %1 from %2 where OrderCount > 0 group by %1").arg(column, totalsTable));
    int rows = AddDistinctTrimmed(query, list);
    if (rows <= 0)
        return 0;
    // They keep NULL and '' as one group; grouping the orders counts each that occurs.
    TSqliteStatement blank(
        Db(), QStringLiteral("select 1 from %1 where %2 = '' and OrderCount > 0").arg(totalsTable, column));
    if (blank.Next()) {
        TSqliteStatement hasNull(Db(), QStringLiteral("select 1 from %1 where %2 is null limit 1").arg(table, column));
        TSqliteStatement hasEmpty(Db(), QStringLiteral("select 1 from %1 where %2 = '' limit 1").arg(table, column));
        if (hasNull.Next() && hasEmpty.Next())
            ++rows;
    }
    return rows;
}

int TOrderListQuery::GetItemTitles(QStringList& titles)
{
    if (!FConnection.Connected())
        return 0;
    return ListGroups(QStringLiteral("ItemTitle"), titles);
}

int TOrderListQuery::GetItemTitleCounts(QStringList& titles, QList<int>& counts)
{
    titles.clear();
    counts.clear();
    if (!FConnection.Connected())
        return 0;
    ListGroups(QStringLiteral("ItemTitle"), titles);
    const QString table = FConnection.TableName();
    // The running totals count every title without a walk over the orders.
    const QString sql = FConnection.IsPrepared(table)
        ? QStringLiteral("select ItemTitle, sum(OrderCount) from %1 group by ItemTitle")
              .arg(TOrderTableSetup::TotalsTableName(table))
        : QStringLiteral("select ItemTitle, count(*) from %1 group by ItemTitle").arg(table);
    TSqliteStatement query(Db(), sql);
    QHash<QString, int> byTitle;
    while (query.Next())
        byTitle.insert(query.Text(0), query.Int(1));
    for (const QString& title : qAsConst(titles))
        counts.append(byTitle.value(title));
    return int(titles.size());
}

int TOrderListQuery::GetOrderStatusList(QStringList& statuses)
{
    statuses = QStringList {QStringLiteral("所有状态")};
    if (!FConnection.Connected())
        return 0;
    return ListGroups(QStringLiteral("OrderStatus"), statuses);
}

int TOrderListQuery::GetOrderStatuses(QStringList& statuses)
{
    statuses.clear();
    if (!FConnection.Connected())
        return 0;
    return ListGroups(QStringLiteral("OrderStatus"), statuses);
}

bool TOrderListQuery::GetFirstLastOrderDate(TDateTime& first, TDateTime& last)
{
    if (!FConnection.Connected())
        return false;
    const QString table = FConnection.TableName();
    TSqliteStatement newest(Db(),
        QStringLiteral("Select ordercreatedate,orderpaydate from %1 order by ordercreatedate desc, OrderID limit 1")
            .arg(table));
    if (!newest.Next())
        return !newest.HasError();
    const TDateTime created = StoreTextToDateTime(newest.Text(0));
    const TDateTime paid = StoreTextToDateTime(newest.Text(1));
    TSqliteStatement oldest(Db(), QStringLiteral("Select min(ordercreatedate) from %1").arg(table));
    if (!oldest.Next())
        return false;
    first = StoreTextToDateTime(oldest.Text(0));
    // An unpaid newest order would otherwise give the zero date-time as the end of every range.
    last = paid != 0 ? paid : created;
    return true;
}

bool TOrderListQuery::GetFirstLastPayDate(TDateTime& first, TDateTime& last)
{
    if (!FConnection.Connected())
        return false;
    TSqliteStatement span(Db(),
        QStringLiteral("Select min(orderpaydate),max(orderpaydate) from %1 where orderpaydate <> ''")
            .arg(FConnection.TableName()));
    if (!span.Next())
        return false;
    const TDateTime oldest = StoreTextToDateTime(span.Text(0));
    const TDateTime newest = StoreTextToDateTime(span.Text(1));
    if (oldest == 0 || newest == 0)
        return true;
    first = oldest;
    last = newest;
    return true;
}

namespace {
using TColumn = TOrderSelection::TColumn;

// The main list's filter as conditions: the whole of it, and the parts the faster paths answer on their own.
struct TListSelection
{
    TOrderSelection All; ///< search, status, range, title: the order of the old statement text
    TOrderSelection Groups; ///< the status and title alone: what the running totals are grouped by
    TDateTime RangeStart = 0; ///< the creation-time range; both 0 when there is none
    TDateTime RangeEnd = 0;
    std::optional<TColumn> SearchColumn; ///< the column of the search box in use, if any
    QString SearchText; ///< what it looks for
    bool LikeSearch = false; ///< that search looks for a part of the column

    bool HasRange() const { return RangeStart != 0 && RangeEnd != 0; }
    /// A search text or a date range: beyond what the running totals group by.
    bool BeyondGroups() const { return SearchColumn || HasRange(); }
};

// withRange false drops the creation-time range, for a range known to hold every order.
TListSelection BuildFilter(const TOrderFilter& filter, bool withRange)
{
    TListSelection sql;
    // At most one search: an order number beats the other boxes.
    const struct
    {
        const QString& Value;
        TColumn Column;
        bool Like;
    } searches[] = {
        {filter.OrderID, TColumn::OrderID, false},
        {filter.Username, TColumn::Username, true},
        {filter.UserPayID, TColumn::UserPayID, true},
        {filter.OrderRemark, TColumn::OrderRemark, true},
        // Tracking numbers are found by part: sellers paste the tail the courier's message shows.
        {filter.LogisticsID, TColumn::LogisticsID, true},
    };
    for (const auto& search : searches) {
        if (search.Value.isEmpty())
            continue;
        if (search.Like)
            sql.All.AddContains(search.Column, search.Value);
        else
            sql.All.AddEquals(search.Column, search.Value);
        sql.SearchColumn = search.Column;
        sql.SearchText = search.Value;
        sql.LikeSearch = search.Like;
        break;
    }
    if (withRange && filter.StartDateTime != 0 && filter.EndDateTime != 0) {
        sql.RangeStart = filter.StartDateTime;
        sql.RangeEnd = filter.EndDateTime;
    }
    sql.All.AddEquals(TColumn::OrderStatus, filter.OrderStatus)
        .AddRange(TOrderSelection::TTimeColumn::OrderCreateDate, sql.RangeStart, sql.RangeEnd)
        .AddEquals(TColumn::ItemTitle, filter.ItemTitle);
    sql.Groups.AddEquals(TColumn::OrderStatus, filter.OrderStatus).AddEquals(TColumn::ItemTitle, filter.ItemTitle);
    return sql;
}

double Cents(qint64 cents)
{
    return cents / 100.0;
}

// The six totals from six columns starting at `first`, in the order ItemCount, Postage, ActualScore, PayScore,
// BackScore, TotalAmount; money summed from the running totals' whole cents or from the stored amounts.
// A sum over no rows is NULL and reads as 0.
void ReadTotals(const TSqliteStatement& q, int first, bool moneyInCents, TOrderTotals& totals)
{
    const auto money = [&](int column) {
        return moneyInCents ? Cents(q.Int64(column)) : StoredMoney(q.Double(column));
    };
    totals.TotalItemCount = q.Int(first);
    totals.TotalPostage = money(first + 1);
    totals.TotalActualScore = q.Int(first + 2);
    totals.TotalPayScore = q.Int(first + 3);
    totals.TotalBackScore = q.Int(first + 4);
    totals.TotalPay = money(first + 5);
}

// Every field the list can need: the derived ones stay empty.
const QString& PageColumns()
{
    static const QString columns = [] {
        QStringList names;
        for (const TOrderField& f : TOrderFields::All())
            if (!f.Derived)
                names << f.Column;
        return names.join(QLatin1Char(','));
    }();
    return columns;
}

// The column itself when it is one the list sorts by; empty for the list's own order and any other text, so
// only the fixed column names ever reach the statement.
QString SortColumn(const QString& column)
{
    for (const TOrderField& f : TOrderFields::All())
        if (f.ListSorts && !f.Derived && f.Column == column)
            return f.Column;
    return QString();
}

TDBOrderDetailModel ReadPageRecord(const TSqliteStatement& q)
{
    TDBOrderDetailModel o;
    int c = 0;
    for (const TOrderField& f : TOrderFields::All()) {
        if (f.Derived)
            continue;
        switch (f.Form) {
        case TValueForm::Text:
            f.SetText(o, q.Text(c++));
            break;
        case TValueForm::DateTime:
            f.SetText(o, TOrderListQuery::LocaleDateTimeText(q.Text(c++)));
            break;
        case TValueForm::Integer:
            f.SetInteger(o, q.Int(c++));
            break;
        case TValueForm::Money:
            f.SetMoney(o, q.Double(c++));
            break;
        }
    }
    return o;
}
} // namespace

int TOrderListQuery::QueryOrderPage(QList<TDBOrderDetailModel>& orders, int page, const TOrderFilter& filter,
    int& matchCount, TOrderTotals& totals, const TOrderListOrder& order)
{
    matchCount = 0;
    totals = TOrderTotals();
    if (!FConnection.Connected())
        return 0;
    const QString table = FConnection.TableName();
    const bool prepared = FConnection.IsPrepared(table);
    // An import that could not build the list index again (a full disk) leaves the table without it.
    const bool listIndex = prepared && TOrderTableSetup(Db(), table, FConnection.DatabaseFile()).HasListIndex();
    TListSelection sql = BuildFilter(filter, !(prepared && RangeHoldsEveryOrder(table, filter)));
    const bool withTotals = page == 1;
    // A part of a buyer's name or a tracking number of three characters or more: the candidates from the search
    // index, and the orders above its mark, instead of every order; the text's own test stays and decides.
    bool byIndex = false;
    if (prepared && sql.SearchColumn && sql.LikeSearch && TSearchIndex::Holds(*sql.SearchColumn)) {
        TSearchIndex index(Db(), table);
        QString condition, match;
        if (index.SearchCondition(*sql.SearchColumn, sql.SearchText, condition, match)) {
            sql.All.AddStoreCondition(condition, {match});
            byIndex = true;
        }
    }

    // Filters on the columns the list index carries are tested on it, never on the much wider table; an
    // order or tracking number has its own index; the other substring searches read the table.
    const bool fromListIndex = listIndex && !byIndex && (!sql.SearchColumn || *sql.SearchColumn == TColumn::Username);
    const QString source = fromListIndex ? QStringLiteral("%1 indexed by QmIdx_%1_List").arg(table) : table;

    QList<qint64> rowIds;
    if ((fromListIndex || byIndex) && sql.LikeSearch && SortColumn(order.Column).isEmpty()) {
        // A substring search must test every entry of the list index whatever it does; one walk in list
        // order counts the matches, sums them on page 1 and keeps the requested page's rows, and the matches
        // for the search's other pages while the store stays as it is.
        const QString search = QStringList {table, sql.All.Where(), sql.All.Values().join(QChar(0x1f)),
            QString::number(FPaidOnlyTotals), StoreVersion()}
                                   .join(QChar(0x1e));
        if (search == FSearchSelection && (!withTotals || FSearchHasTotals)) {
            matchCount = int(FSearchRowIds.size());
            if (withTotals)
                totals = FSearchTotals;
            const qint64 first = qint64(page - 1) * PageSize();
            for (qint64 i = qMax<qint64>(first, 0); i < first + PageSize() && i < FSearchRowIds.size(); ++i)
                rowIds.append(FSearchRowIds[int(i)]);
            return FetchOrderPage(table, rowIds, orders);
        }
        FSearchSelection.clear();
        QVector<qint64> all;
        if (!ScanOrderPage(source, sql.All, page, withTotals, rowIds, matchCount, totals, all, byIndex))
            return 0;
        if (withTotals && FPaidOnlyTotals && !PaidTotals(table, sql.All, totals))
            return 0;
        if (all.size() == matchCount) {
            FSearchSelection = search;
            FSearchRowIds = std::move(all);
            FSearchHasTotals = withTotals;
            FSearchTotals = totals;
        }
        return FetchOrderPage(table, rowIds, orders);
    }

    // Count (and on page 1 sum) in SQL; the running totals answer at once when the filter is only a status
    // and/or an item title, which is what they are grouped by.
    int count = 0;
    if (listIndex && !sql.SearchColumn && sql.HasRange()) {
        if (!RangeCountAndTotals(table, sql.All, sql.Groups, filter.ItemTitle.isEmpty(), sql.RangeStart, sql.RangeEnd,
                withTotals, count, totals))
            return 0;
    } else if (!sql.BeyondGroups() && prepared) {
        TSqliteStatement query(Db(),
            QStringLiteral("select sum(OrderCount), sum(ItemCount), sum(PostageCents), sum(ActualScore), "
                           "sum(PayScore), sum(BackScore), sum(TotalCents) from %1")
                    .arg(TOrderTableSetup::TotalsTableName(table))
                + sql.All.Where());
        sql.All.Bind(query);
        if (!query.Next())
            return 0;
        count = query.Int(0);
        if (withTotals)
            ReadTotals(query, 1, true, totals);
    } else {
        TSqliteStatement query(Db(),
            (withTotals ? QStringLiteral("Select count(*),Sum(ItemCount),Sum(Postage),Sum(ActualScore),Sum(PayScore),"
                                         "Sum(BackScore),Sum(TotalAmount) from %1")
                        : QStringLiteral("Select count(*) from %1"))
                    .arg(source)
                + sql.All.Where());
        sql.All.Bind(query);
        if (!query.Next())
            return 0;
        count = query.Int(0);
        if (withTotals)
            ReadTotals(query, 1, false, totals);
    }
    matchCount = count;
    if (withTotals && FPaidOnlyTotals && !PaidTotals(table, sql.All, totals))
        return 0;

    if (page < 1 || qint64(page - 1) * PageSize() >= count)
        return 0;
    const QString sortColumn = SortColumn(order.Column);
    // What a kept order or a known page boundary belongs to: the selection, the page size and the store as
    // it is now.
    const QString selection = QStringList {table, sql.All.Where(), sql.All.Values().join(QChar(0x1f)),
        QString::number(PageSize()), QString::number(count), StoreVersion()}
                                  .join(QChar(0x1e));
    if (!sortColumn.isEmpty()) {
        // The column of every selected order is read straight through the table, whose pages lie on the disk in
        // the order they are read: through the list index, which carries some sortable columns, a store not in
        // the cache is read a page at a time from all over the file (at ten million orders 30 s against 8 s),
        // for little gain when it is. A date range or a search is read through the index, which picks them out.
        static const QStringList indexed {QStringLiteral("OrderCreateDate"), QStringLiteral("OrderID"),
            QStringLiteral("OrderStatus"), QStringLiteral("ItemTitle"), QStringLiteral("Username")};
        const QString sortSource = !sql.HasRange() && !sql.SearchColumn ? QStringLiteral("%1 not indexed").arg(table)
            : fromListIndex && indexed.contains(sortColumn)             ? source
                                                                        : table;
        if (!ReadSortedPage(sortSource, sql.All, sortColumn, order.Descending, selection, page, count, rowIds))
            return 0;
        return FetchOrderPage(table, rowIds, orders);
    }
    if (fromListIndex) {
        // The day totals count by status only: a title or a search places pages from the known ones alone.
        const TDaySource days {table, &sql.Groups, sql.RangeStart, sql.RangeEnd};
        const bool byDays = !sql.SearchColumn && filter.ItemTitle.isEmpty();
        if (!ReadListPage(source, sql.All, selection, page, count, byDays ? &days : nullptr, rowIds))
            return 0;
        return FetchOrderPage(table, rowIds, orders);
    }

    // Only the requested page is read, in a stable order: newest first, then by order number. A page in the
    // second half is read from the other end, so no page skips more than half of the matches.
    const qint64 offset = qint64(page - 1) * PageSize();
    const qint64 take = qMin<qint64>(PageSize(), count - offset);
    const qint64 fromEnd = count - offset - take;
    const bool reverse = fromEnd < offset;
    QString listOrder = reverse ? QStringLiteral(" order by OrderCreateDate asc, OrderID desc limit ? offset ?")
                                : QStringLiteral(" order by OrderCreateDate desc, OrderID limit ? offset ?");
    // Without the list index a substring search reads the table once and sorts only the matching keys,
    // rather than visiting the table in date order for every order.
    if (sql.LikeSearch)
        listOrder.replace(QLatin1String("by OrderCreateDate"), QLatin1String("by +OrderCreateDate"));
    TSqliteStatement keys(Db(), QStringLiteral("select rowid from %1").arg(source) + sql.All.Where() + listOrder);
    const int next = sql.All.Bind(keys);
    keys.Bind(next, take);
    keys.Bind(next + 1, reverse ? fromEnd : offset);
    while (keys.Next())
        rowIds.append(keys.Int64(0));
    if (keys.HasError())
        return 0;
    if (reverse)
        std::reverse(rowIds.begin(), rowIds.end());
    return FetchOrderPage(table, rowIds, orders);
}

bool TOrderListQuery::PaidTotals(const QString& table, TOrderSelection where, TOrderTotals& totals)
{
    where.AddPaidOnly();
    TSqliteStatement query(Db(),
        QStringLiteral("select Sum(ItemCount),Sum(Postage),Sum(ActualScore),Sum(PayScore),Sum(BackScore),"
                       "Sum(TotalAmount) from %1")
                .arg(table)
            + where.Where());
    where.Bind(query);
    if (!query.Next())
        return false;
    ReadTotals(query, 0, false, totals);
    return true;
}

bool TOrderListQuery::RangeHoldsEveryOrder(const QString& table, const TOrderFilter& filter)
{
    // The main window's range after start-up runs from the first order to the last one: no condition at all.
    if (filter.StartDateTime == 0 || filter.EndDateTime == 0)
        return false;
    TSqliteStatement query(Db(),
        QStringLiteral(
            "select (select min(OrderCreateDate) from %1) >= ? and (select max(OrderCreateDate) from %1) <= ?")
            .arg(table));
    query.Bind(1, DateTimeToStoreText(filter.StartDateTime));
    query.Bind(2, DateTimeToStoreText(filter.EndDateTime));
    return query.Next() && query.Int(0) == 1;
}

bool TOrderListQuery::RangeCountAndTotals(const QString& table, const TOrderSelection& where,
    const TOrderSelection& groups, bool byStatusOnly, TDateTime start, TDateTime end, bool withTotals, int& count,
    TOrderTotals& totals)
{
    // The whole days of the range come from the day totals (by status: a title filter reads the orders), and only
    // the orders of a partial first or last day are read, so a range costs the same whatever it holds.
    QDate firstDay;
    QDate lastDay;
    QTime startTime;
    QTime endTime;
    SplitDateTime(start, firstDay, startTime);
    SplitDateTime(end, lastDay, endTime);
    if (startTime != QTime(0, 0))
        firstDay = firstDay.addDays(1);
    if (endTime < QTime(23, 59, 59))
        lastDay = lastDay.addDays(-1);
    // While day totals are being built in steps they hold part of the days: the orders are read instead.
    if (byStatusOnly && firstDay <= lastDay && TDayTotals(Db(), table).IsReady())
        return DaysCountAndTotals(table, groups, start, end, firstDay, lastDay, count, totals);

    // The window always passes a date range, most often one that holds nearly every order. The count comes
    // from the list index alone; the totals from whichever side of the range is smaller: summed directly,
    // or as the running totals of the status and title less the orders outside the range.
    const QString source = QStringLiteral("%1 indexed by QmIdx_%1_List").arg(table);
    TSqliteStatement inside(Db(), QStringLiteral("select count(*) from %1").arg(source) + where.Where());
    where.Bind(inside);
    if (!inside.Next())
        return false;
    count = inside.Int(0);
    if (!withTotals)
        return true;
    TSqliteStatement all(Db(),
        QStringLiteral("select sum(OrderCount), sum(ItemCount), sum(PostageCents), sum(ActualScore), sum(PayScore), "
                       "sum(BackScore), sum(TotalCents) from %1")
                .arg(TOrderTableSetup::TotalsTableName(table))
            + groups.Where());
    groups.Bind(all);
    if (!all.Next())
        return false;
    const int outsideCount = all.Int(0) - count;
    if (outsideCount > count) {
        TSqliteStatement direct(Db(),
            QStringLiteral("Select Sum(ItemCount),Sum(Postage),Sum(ActualScore),Sum(PayScore),Sum(BackScore),"
                           "Sum(TotalAmount) from %1")
                    .arg(source)
                + where.Where());
        where.Bind(direct);
        if (!direct.Next())
            return false;
        ReadTotals(direct, 0, false, totals);
        return true;
    }
    // Money in whole cents row by row, exactly as the running totals add it up.
    TOrderSelection outsideRange = groups;
    outsideRange.AddOutsideRange(TOrderSelection::TTimeColumn::OrderCreateDate, start, end);
    TSqliteStatement outside(Db(),
        QStringLiteral("select sum(coalesce(ItemCount,0)), sum(%2), sum(coalesce(ActualScore,0)), "
                       "sum(coalesce(PayScore,0)), sum(coalesce(BackScore,0)), sum(%3) from %1")
                .arg(source, TOrderTableSetup::CentsExpression("Postage"),
                    TOrderTableSetup::CentsExpression("TotalAmount"))
            + outsideRange.Where());
    outsideRange.Bind(outside);
    if (!outside.Next())
        return false;
    totals.TotalItemCount = all.Int(1) - outside.Int(0);
    totals.TotalPostage = Cents(all.Int64(2) - outside.Int64(1));
    totals.TotalActualScore = all.Int(3) - outside.Int(2);
    totals.TotalPayScore = all.Int(4) - outside.Int(3);
    totals.TotalBackScore = all.Int(5) - outside.Int(4);
    totals.TotalPay = Cents(all.Int64(6) - outside.Int64(5));
    return true;
}

bool TOrderListQuery::DaysCountAndTotals(const QString& table, const TOrderSelection& groups, TDateTime start,
    TDateTime end, const QDate& firstDay, const QDate& lastDay, int& count, TOrderTotals& totals)
{
    qint64 days = 0;
    const QString dayFormat = QStringLiteral("yyyy-MM-dd");
    if (!TDayTotals(Db(), table)
             .DaysCountAndTotals(firstDay.toString(dayFormat), lastDay.toString(dayFormat), groups, days, totals))
        return false;
    count = int(days);
    // The partial days at either end, from the list index; money in whole cents as the day totals keep it.
    qint64 postage = qRound64(totals.TotalPostage * 100);
    qint64 pay = qRound64(totals.TotalPay * 100);
    const QString source = QStringLiteral("%1 indexed by QmIdx_%1_List").arg(table);
    const std::pair<TDateTime, TDateTime> edges[] = {
        {start, DateTimeFromParts(firstDay.addDays(-1), QTime(23, 59, 59))},
        {DateTimeFromParts(lastDay.addDays(1), QTime(0, 0)), end}};
    for (const auto& [from, to] : edges) {
        if (from > to)
            continue;
        TOrderSelection edge = groups;
        edge.AddRange(TOrderSelection::TTimeColumn::OrderCreateDate, from, to);
        TSqliteStatement part(Db(),
            QStringLiteral("select count(*), sum(coalesce(ItemCount,0)), sum(%2), sum(coalesce(ActualScore,0)), "
                           "sum(coalesce(PayScore,0)), sum(coalesce(BackScore,0)), sum(%3) from %1")
                    .arg(source, TOrderTableSetup::CentsExpression("Postage"),
                        TOrderTableSetup::CentsExpression("TotalAmount"))
                + edge.Where());
        edge.Bind(part);
        if (!part.Next())
            return false;
        count += part.Int(0);
        totals.TotalItemCount += part.Int(1);
        postage += part.Int64(2);
        totals.TotalActualScore += part.Int(3);
        totals.TotalPayScore += part.Int(4);
        totals.TotalBackScore += part.Int(5);
        pay += part.Int64(6);
    }
    totals.TotalPostage = Cents(postage);
    totals.TotalPay = Cents(pay);
    return true;
}

bool TOrderListQuery::ScanOrderPage(const QString& source, const TOrderSelection& where, int page, bool withTotals,
    QList<qint64>& rowIds, int& matchCount, TOrderTotals& totals, QVector<qint64>& all, bool sortMatches)
{
    all.clear();
    bool keepAll = true;
    // Only matching entries cost a visit to the table, and only on page 1 for the sums.
    TSqliteStatement scan(Db(),
        (withTotals
                ? QStringLiteral("select rowid,ItemCount,Postage,ActualScore,PayScore,BackScore,TotalAmount from %1")
                : QStringLiteral("select rowid from %1"))
                .arg(source)
            + where.Where()
            // "+": no index for the order, which would walk every order in it rather than take the few picked out.
            + (sortMatches ? QStringLiteral(" order by +OrderCreateDate desc, OrderID")
                           : QStringLiteral(" order by OrderCreateDate desc, OrderID")));
    where.Bind(scan);
    const qint64 first = qint64(page - 1) * PageSize();
    const qint64 last = first + PageSize();
    qint64 count = 0;
    double pay = 0, postage = 0;
    TOrderTotals sums;
    while (scan.Next()) {
        if (count >= first && count < last && page >= 1)
            rowIds.append(scan.Int64(0));
        if (keepAll && count < kSearchKept)
            all.append(scan.Int64(0));
        else if (keepAll) {
            keepAll = false;
            all.clear();
            all.squeeze();
        }
        ++count;
        if (withTotals) {
            sums.TotalItemCount += scan.Int(1);
            postage += scan.Double(2);
            sums.TotalActualScore += scan.Int(3);
            sums.TotalPayScore += scan.Int(4);
            sums.TotalBackScore += scan.Int(5);
            pay += scan.Double(6);
        }
    }
    if (scan.HasError()) {
        rowIds.clear();
        return false;
    }
    matchCount = int(count);
    if (withTotals) {
        sums.TotalPostage = StoredMoney(postage);
        sums.TotalPay = StoredMoney(pay);
        totals = sums;
    }
    return true;
}

int TOrderListQuery::FetchOrderPage(
    const QString& table, const QList<qint64>& rowIds, QList<TDBOrderDetailModel>& orders)
{
    TSqliteStatement row(Db(), QStringLiteral("select %1 from %2 where rowid = ?").arg(PageColumns(), table));
    QList<TDBOrderDetailModel> records;
    records.reserve(rowIds.size());
    for (const qint64 rowId : rowIds) {
        row.Reset();
        row.Bind(1, rowId);
        if (!row.Next())
            return 0;
        records.append(ReadPageRecord(row));
    }
    orders.append(records);
    return int(records.size());
}

int TOrderListQuery::GetPageCount(int rowCount) const
{
    return qMax(1, (rowCount + PageSize() - 1) / PageSize());
}

QString TOrderListQuery::LocaleDateTimeText(const QString& storeText)
{
    return DisplayDateTimeText(storeText);
}
