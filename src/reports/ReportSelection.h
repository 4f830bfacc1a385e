#pragma once

#include "ReportKind.h"
#include "base/DateTimeValue.h"
#include "store/OrderSelection.h"

#include <QString>
#include <QStringList>

/// The choices of one report run, as the report window gathers them on 生成报表 (or the command line
/// gives them). A plain value: any thread.
struct TReportChoices
{
    TReportKind Kind = TReportKind::SalesList;
    /// The range, whole seconds, both ends inclusive; no range condition when either is 0.
    TDateTime StartDateTime = 0;
    TDateTime EndDateTime = 0;
    /// The statuses and item titles taken, top to bottom; empty means no condition.
    QStringList StatusList;
    QStringList ItemList;
    TSortItem SortItem = TSortItem::OrderTime;
    bool Ascending = false;
    /// Range, grouping and date-range text by the payment time; unpaid orders left out.
    bool ByPayTime = false;
    /// 只计已付款订单: only orders with a payment time (OrderMoney).
    bool PaidOnly = false;
};

/// The two selections of a report hold the same conditions in different orders, and the order shows: each is
/// bound by position, and the second is also text the templates read.
///
/// BuildReportWhere: the selection the program runs, the master statement's and the scan's where clause:
/// statuses, then the range, then item titles, then paid-only, every value a bound parameter.
TOrderSelection BuildReportWhere(const TReportChoices& choices);
/// BuildWhereSQL: the selection as the templates know it, their variable WhereSQL (see WhereSQLText), and the
/// conditions a group's detail rows were once read with: statuses, then item titles, then the range, then
/// paid-only. The
/// program runs no statement with it.
TOrderSelection BuildWhereSQL(const TReportChoices& choices);
/// The order-by clause of a kind's master query, e.g. " order by OrderCreateDate   Desc ": the kind's sort
/// entry (ReportKindInfo) and the direction.
QString BuildOrderBy(TReportKind kind, TSortItem item, bool ascending);
/// BuildWhereSQL as text for templates: four spaces and the conditions with every value as a quoted SQL
/// literal.
QString WhereSQLText(const TReportChoices& choices);

/// The master statement of the kind over `table`, with "?" for the values of BuildReportWhere: the key and the
/// three sums of the grouping kinds (the seller's figures are added up from ScanSql's rows).
QString MasterSql(const TReportChoices& choices, const QString& table);

/// The selected orders of a grouping kind, one row each, to be added up by the caller: the source of the
/// group key (the time column, province, status or item title), ItemTitle, ItemCount, Postage, TotalAmount,
/// and for the seller's figures OrderID, OrderCreateDate, ActuallyPaid, OrderPayDate, then the rowid (an order's cost
/// is found by it);
/// "?" for the values of BuildReportWhere. With `rowIdRange` the table is read straight through (no index)
/// between two more "?" of rowid after those values. Empty for the sales list.
QString ScanSql(const TReportChoices& choices, const QString& table, bool rowIdRange);

/// The text of the memo mmReportDateRange: the range as the pickers show it, the format of the kind.
QString DateRangeText(TReportKind kind, TDateTime start, TDateTime end, bool byPayTime = false);
