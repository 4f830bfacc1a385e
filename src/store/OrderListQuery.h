#pragma once

#include "OrderDetailModel.h"
#include "base/DateTimeValue.h"

#include <QList>
#include <QString>
#include <QStringList>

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

    /// Appends one page (1-based) of the orders matching the filter, newest first and then by order number;
    /// sets the match count and, on page 1, the totals. The records' creation and payment times are
    /// LocaleDateTimeText, their province empty. The number of records appended.
    int QueryOrderPage(QList<TDBOrderDetailModel>& orders, int page, const TOrderFilter& filter, int& matchCount,
        TOrderTotals& totals);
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
    /// is the whole filter, `groups` its status and title alone.
    bool RangeCountAndTotals(const QString& table, const TOrderSelection& where, const TOrderSelection& groups,
        TDateTime start, TDateTime end, bool withTotals, int& count, TOrderTotals& totals);
    bool ScanOrderPage(const QString& source, const TOrderSelection& where, int page, bool withTotals,
        QList<qint64>& rowIds, int& matchCount, TOrderTotals& totals);
    int FetchOrderPage(const QString& table, const QList<qint64>& rowIds, QList<TDBOrderDetailModel>& orders);

    TShopConnection& FConnection;
    const TConfig* FConfig = nullptr;
};
