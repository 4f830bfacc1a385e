#include "ReportSelection.h"

#include "store/OrderFields.h"

namespace {
using TColumn = TOrderSelection::TColumn;
using TTimeColumn = TOrderSelection::TTimeColumn;

TTimeColumn TimeColumn(const TReportChoices& choices)
{
    return choices.ByPayTime ? TTimeColumn::OrderPayDate : TTimeColumn::OrderCreateDate;
}

// A column of the orders table, spelled as the field table has it.
QString FieldColumn(const char* name)
{
    const TOrderField* field = TOrderFields::ByColumn(QLatin1String(name));
    Q_ASSERT(field);
    return field ? field->Column : QString();
}

QString TimeColumnName(const TReportChoices& choices)
{
    return FieldColumn(choices.ByPayTime ? "OrderPayDate" : "OrderCreateDate");
}

// By payment time an unpaid order (no payment time) belongs to no group, with or without a range.
QString PaidCondition(const TReportChoices& choices)
{
    return choices.ByPayTime ? QStringLiteral(" and OrderPayDate <> '' ") : QString();
}

// The table column that holds (or, for the time kinds, gives) the group key.
QString KeySource(const TReportKindInfo& info, const TReportChoices& choices)
{
    switch (info.Group) {
    case TReportGroup::ItemTitle:
        return FieldColumn("ItemTitle");
    case TReportGroup::Province:
        return FieldColumn("province");
    case TReportGroup::OrderStatus:
        return FieldColumn("OrderStatus");
    case TReportGroup::Time:
        return TimeColumnName(choices);
    case TReportGroup::ItemRowTitle:
    case TReportGroup::MerchantCode:
        // Item rows are read beside the orders (ItemGroups); no statement groups the orders for them.
    case TReportGroup::None:
        break;
    }
    return {};
}

QString MasterSelect(const TReportKindInfo& info, const TReportChoices& choices)
{
    QStringList columns;
    if (!info.Groups()) {
        // The sales list shows order fields as they are.
        for (const QString& name : info.MasterColumns)
            columns << FieldColumn(name.toLatin1().constData());
    }
    for (int c = 0; c < info.MasterRoles.size(); ++c) {
        const QString& name = info.MasterColumns.at(c);
        switch (info.MasterRoles.at(c)) {
        case TReportRole::Key:
            // Single quotes: a double-quoted text is an identifier to SQLite, taken as a string only by leniency.
            columns << (info.Group == TReportGroup::Time
                    ? QStringLiteral("strftime('%1',%2) AS %3").arg(info.TimeFormat, TimeColumnName(choices), name)
                    : KeySource(info, choices));
            break;
        case TReportRole::Count:
            columns << QStringLiteral("Sum(%1) as %2").arg(FieldColumn("ItemCount"), name);
            break;
        case TReportRole::Postage:
            columns << QStringLiteral("Sum(%1) as %2").arg(FieldColumn("Postage"), name);
            break;
        case TReportRole::Total:
            columns << QStringLiteral("Sum(%1) as %2").arg(FieldColumn("TotalAmount"), name);
            break;
        case TReportRole::Orders:
        case TReportRole::Paid:
        case TReportRole::Refund:
        case TReportRole::Net:
        case TReportRole::PerOrder:
        case TReportRole::Cost:
        case TReportRole::Profit:
        case TReportRole::Margin:
        case TReportRole::NetChange:
        case TReportRole::NetYearChange:
        case TReportRole::OrdersChange:
        case TReportRole::OrdersYearChange:
            // The seller's figures come from the one read of the orders (ScanSql): a refund looked up per order
            // in this statement would cost seconds at a million orders.
            break;
        }
    }
    return QStringLiteral("select ") + columns.join(QLatin1Char(',')) + QStringLiteral(" from  ");
}

QString GroupClause(const TReportKindInfo& info)
{
    const int key = info.MasterRoles.indexOf(TReportRole::Key);
    return key < 0 ? QString() : QStringLiteral(" group by %1 ").arg(info.MasterColumns.at(key));
}
} // namespace

TOrderSelection BuildReportWhere(const TReportChoices& choices)
{
    TOrderSelection where;
    where.AddIn(TColumn::OrderStatus, choices.StatusList)
        .AddRange(TimeColumn(choices), choices.StartDateTime, choices.EndDateTime)
        .AddIn(TColumn::ItemTitle, choices.ItemList)
        .AddPaidOnly(choices.PaidOnly);
    return where;
}

TOrderSelection BuildWhereSQL(const TReportChoices& choices)
{
    TOrderSelection where;
    where.AddIn(TColumn::OrderStatus, choices.StatusList)
        .AddIn(TColumn::ItemTitle, choices.ItemList)
        .AddRange(TimeColumn(choices), choices.StartDateTime, choices.EndDateTime)
        .AddPaidOnly(choices.PaidOnly);
    return where;
}

QString WhereSQLText(const TReportChoices& choices)
{
    return QStringLiteral("    ") + BuildWhereSQL(choices).LiteralConditions() + PaidCondition(choices);
}

QString BuildOrderBy(TReportKind kind, TSortItem item, bool ascending)
{
    return ReportKindInfo(kind).Sort(item).OrderBy + (ascending ? QStringLiteral("  Asc ") : QStringLiteral("  Desc "));
}

QString MasterSql(const TReportChoices& choices, const QString& table)
{
    const TReportKindInfo& info = ReportKindInfo(choices.Kind);
    return MasterSelect(info, choices) + table + QLatin1Char(' ') + BuildReportWhere(choices).Where()
        + PaidCondition(choices) + GroupClause(info) + BuildOrderBy(info.Kind, choices.SortItem, choices.Ascending);
}

QString ScanSql(const TReportChoices& choices, const QString& table, bool rowIdRange)
{
    const TReportKindInfo& info = ReportKindInfo(choices.Kind);
    if (!info.Groups() || info.ByItemRows())
        return {};
    const QStringList columns {KeySource(info, choices), FieldColumn("ItemTitle"), FieldColumn("ItemCount"),
        FieldColumn("Postage"), FieldColumn("TotalAmount"), FieldColumn("OrderID"), FieldColumn("OrderCreateDate"),
        FieldColumn("ActuallyPaid"), FieldColumn("OrderPayDate"), QStringLiteral("rowid")};
    return QStringLiteral("select %1 from %2").arg(columns.join(QLatin1Char(',')), table)
        + (rowIdRange ? QStringLiteral(" not indexed") : QString()) + BuildReportWhere(choices).Where()
        + PaidCondition(choices) + (rowIdRange ? QStringLiteral(" and rowid between ? and ? ") : QString());
}

QString DateRangeText(TReportKind kind, TDateTime start, TDateTime end, bool byPayTime)
{
    const TReportKindInfo& info = ReportKindInfo(kind);
    const QString head = byPayTime ? QStringLiteral("付款时间: ") : QStringLiteral("统计时间: ");
    // A store without orders has no range: the date-time zero would read 1899-12-30.
    if (start == 0 && end == 0)
        return head + QStringLiteral("没有订单");
    QString startText = DateTimeToStoreText(start);
    QString endText = DateTimeToStoreText(end);
    if (info.DateRangeDays) {
        startText = startText.left(10);
        endText = endText.left(10);
    }
    return head + info.DateRangeFormat.arg(startText, endText);
}
