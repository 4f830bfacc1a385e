#pragma once

#include "OrderDetailModel.h"
#include "SortedRowIds.h"
#include "base/DateTimeValue.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

class TConfig;
class TOrderSelection;
class TShopConnection;
class TSqliteDatabase;

/// What the main list is narrowed to; every text empty and both date-times 0 when nothing is chosen.
struct TOrderFilter
{
    QString ItemTitle; ///< exact item title
    QString OrderID; ///< exact order number
    QString OrderStatus; ///< exact status
    QString Username; ///< part of the buyer's member name
    QString UserPayID; ///< part of the buyer's Alipay account
    TDateTime StartDateTime = 0; ///< creation-time range, both ends inclusive; no range when either is 0
    TDateTime EndDateTime = 0;
    QString OrderRemark; ///< part of the seller's remark
    QString LogisticsID; ///< exact tracking number
};

/// The order the main list is read in: by one sortable list column (TOrderField::ListSorts), texts by their
/// bytes, orders with equal values the latest stored first; or, with Column empty, the list's own order (newest
/// first, then order number).
struct TOrderListOrder
{
    QString Column; ///< the orders table's column (TOrderField::Column); any other text reads the list's own order
    bool Descending = true;

    bool operator==(const TOrderListOrder& other) const
    {
        return Column == other.Column && Descending == other.Descending;
    }
    bool operator!=(const TOrderListOrder& other) const { return !(*this == other); }
};

/// Totals over every order that matches a filter.
struct TOrderTotals
{
    int TotalItemCount = 0;
    double TotalPay = 0;
    double TotalPostage = 0;
    int TotalActualScore = 0;
    int TotalPayScore = 0;
    int TotalBackScore = 0;
};

/// What the main window reads from the current shop's table of a connection: one page of the orders a filter
/// matches with their count and totals (from the list index and the running totals where they answer, so a
/// page of a million orders costs no walk over the table), and the lookups the filters offer: item titles and
/// their counts, statuses, the first and last order date, the number of orders.
/// Reads only; each call returns its failure value (0, false, empty) when the connection is closed or its
/// statement fails.
/// Threads: the thread of its connection.
class TOrderListQuery
{
public:
    explicit TOrderListQuery(TShopConnection& connection);
    TOrderListQuery(const TOrderListQuery&) = delete;
    TOrderListQuery& operator=(const TOrderListQuery&) = delete;

    /// 只计已付款订单 for the totals of page 1: summed over the matching orders with a payment time only (the
    /// count and the pages still take every matching order). Off by default.
    void SetPaidOnlyTotals(bool on) { FPaidOnlyTotals = on; }
    bool PaidOnlyTotals() const { return FPaidOnlyTotals; }

    /// How many distinct texts a column's sort ranks; beyond them texts are ordered by their beginnings and
    /// each run of alike beginnings when a page shows it (tests lower it to reach that way on a small store).
    void SetRankedTextLimit(int texts) { FRankedTexts = texts; }

    /// The settings that give PageSize; TConfig::Instance() when not set.
    void SetConfig(const TConfig* config) { FConfig = config; }
    int PageSize() const;

    int GetOrderCount();
    /// Adds the distinct trimmed titles not yet in the list (compared without case); the number of groups.
    int GetItemTitles(QStringList& titles);
    /// The titles GetItemTitles lists (titles is emptied first), each with the number of orders whose title
    /// is exactly that text, as UpdateItemTitle would change them. The number of titles.
    int GetItemTitleCounts(QStringList& titles, QList<int>& counts);
    /// "所有状态" followed by the distinct trimmed statuses.
    int GetOrderStatusList(QStringList& statuses);
    int GetOrderStatuses(QStringList& statuses);
    /// The oldest creation time and the newest order's payment time (its creation time when unpaid).
    /// Both left as they were on an empty table.
    bool GetFirstLastOrderDate(TDateTime& first, TDateTime& last);
    /// The oldest and newest payment times: the whole range of a selection by payment time. Both left as they
    /// were when no order is paid.
    bool GetFirstLastPayDate(TDateTime& first, TDateTime& last);

    /// Appends one page (1-based) of the orders matching the filter in that order (every matching order is
    /// sorted, not only the page); sets the match count and, on page 1, the totals. The records' creation and
    /// payment times are LocaleDateTimeText, their province empty. The number of records appended.
    /// No page is found by walking the pages before it: the list's own order reads on from the nearest page
    /// boundary already seen (or either end), a column's order is sorted once per selection and kept until
    /// the selection, the order or the store changes.
    int QueryOrderPage(QList<TDBOrderDetailModel>& orders, int page, const TOrderFilter& filter, int& matchCount,
        TOrderTotals& totals, const TOrderListOrder& order = TOrderListOrder());
    /// Pages needed for that many rows, at least 1.
    int GetPageCount(int rowCount) const;
    /// A stored "yyyy-MM-dd hh:mm:ss" text as the list shows it: the user's short date, a space, the time
    /// with seconds. Other texts are returned unchanged, an empty text stays empty.
    static QString LocaleDateTimeText(const QString& storeText);

private:
    TSqliteDatabase& Db();
    int ListGroups(const QString& column, QStringList& list);
    bool RangeHoldsEveryOrder(const QString& table, const TOrderFilter& filter);
    /// Count and totals of a filter without a search whose creation-time range is `start` to `end`; `where`
    /// is the whole filter, `groups` its status and title alone; `byStatusOnly` when `groups` tests no title.
    bool RangeCountAndTotals(const QString& table, const TOrderSelection& where, const TOrderSelection& groups,
        bool byStatusOnly, TDateTime start, TDateTime end, bool withTotals, int& count, TOrderTotals& totals);
    /// RangeCountAndTotals for a range that holds the whole days `firstDay` to `lastDay`, `groups` a status alone.
    bool DaysCountAndTotals(const QString& table, const TOrderSelection& groups, TDateTime start, TDateTime end,
        const QDate& firstDay, const QDate& lastDay, int& count, TOrderTotals& totals);
    /// One walk of the list index for a substring search (or, `sortMatches`, a read of the orders `where` picks
    /// out by row id, their keys sorted after): the match count, the totals on page 1, the page's row ids and, up to
    /// kSearchKept of them, every match's row id in list order into `all` (left empty beyond that).
    bool ScanOrderPage(const QString& source, const TOrderSelection& where, int page, bool withTotals,
        QList<qint64>& rowIds, int& matchCount, TOrderTotals& totals, QVector<qint64>& all, bool sortMatches = false);
    int FetchOrderPage(const QString& table, const QList<qint64>& rowIds, QList<TDBOrderDetailModel>& orders);
    /// The totals of the selection's paid orders, read from the table (the running totals know no payment).
    bool PaidTotals(const QString& table, TOrderSelection where, TOrderTotals& totals);
    /// Changes whenever the store's orders may have changed, through this connection or another.
    QString StoreVersion();
    /// What places a page of the list's own order by the day totals: the table, the status condition alone and
    /// the creation-time range (both 0 for none). Only for a filter without a search or a title.
    struct TDaySource
    {
        QString Table;
        const TOrderSelection* Groups = nullptr;
        TDateTime RangeStart = 0;
        TDateTime RangeEnd = 0;
    };
    /// The row ids of one page in the list's own order, read from the list index from the nearest known
    /// place: a page boundary already seen, either end, or (with `days`) the day the page begins or ends in.
    /// False when a statement failed.
    bool ReadListPage(const QString& source, const TOrderSelection& where, const QString& selection, int page,
        qint64 count, const TDaySource* days, QList<qint64>& rowIds);
    /// The selection's number of orders per day of creation, newest day first, read from the day totals (the
    /// partial days at a range's ends from the list index) and kept for the selection; false when they cannot
    /// answer or do not add up to `count`.
    bool ReadDayCounts(const QString& source, const TDaySource& days, const QString& selection, qint64 count);
    /// The row ids of one page in a column's order, from the selection's sorted row ids (read from source and
    /// sorted first when not kept yet); false when a statement failed.
    bool ReadSortedPage(const QString& source, const TOrderSelection& where, const QString& column, bool descending,
        const QString& selection, int page, qint64 count, QList<qint64>& rowIds);

    /// The first and last list keys (creation time, order number) of a page read in the list's own order.
    struct TPageBounds
    {
        QString FirstDate, FirstId, LastDate, LastId;
    };

    TShopConnection& FConnection;
    const TConfig* FConfig = nullptr;
    bool FPaidOnlyTotals = false;
    QString FBoundsSelection; ///< the selection (and store version) FBounds belong to
    QMap<int, TPageBounds> FBounds; ///< by page number
    struct TDayCount
    {
        QString Day; ///< "yyyy-MM-dd" as the day totals key it
        qint64 Count = 0;
    };
    QString FDaySelection; ///< the selection (and store version) FDayCounts belong to; FDaysUsable whether they do
    bool FDaysUsable = false;
    QVector<TDayCount> FDayCounts; ///< newest day first, days without a match left out
    QString FSortedSelection; ///< the selection, order and store version FSortedRowIds belong to
    TSortedRowIds FSortedIds; ///< the kept order in compact keys, or
    QVector<qint64> FSortedRowIds; ///< the kept order of values they cannot hold
    int FRankedTexts = 50000;
    /// A substring search tests every entry of the list index: its matches are kept for its other pages.
    static constexpr int kSearchKept = 1000000;
    QString FSearchSelection; ///< the search (and store version) FSearchRowIds belong to
    QVector<qint64> FSearchRowIds; ///< every match in list order
    bool FSearchHasTotals = false;
    TOrderTotals FSearchTotals;
};
