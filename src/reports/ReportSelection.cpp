#include "ReportSelection.h"

namespace {
using TColumn = TOrderSelection::TColumn;
using TTimeColumn = TOrderSelection::TTimeColumn;

TTimeColumn TimeColumn(const TReportChoices& choices)
{
    return choices.ByPayTime ? TTimeColumn::OrderPayDate : TTimeColumn::OrderCreateDate;
}

QString TimeColumnName(const TReportChoices& choices)
{
    return choices.ByPayTime ? QStringLiteral("OrderPayDate") : QStringLiteral("OrderCreateDate");
}

// By payment time an unpaid order (no payment time) belongs to no group, with or without a range.
QString PaidCondition(const TReportChoices& choices)
{
    return choices.ByPayTime ? QStringLiteral(" and OrderPayDate <> '' ") : QString();
}

QString MasterSelect(const TReportKindInfo& info, const TReportChoices& choices)
{
    switch (info.Kind) {
    case 0:
        return QStringLiteral("select itemtitle,OrderCreateDate,itemcount,Postage,totalAmount from  ");
    case 1:
        return QStringLiteral("select sum(TotalAmount) as Total,sum(Postage) as PostageTotal,sum(ItemCount) as "
                              "ItemTotal,ItemTitle from  ");
    case 6:
    case 7:
        return QStringLiteral("select province,Sum(itemCount) as TotalItemCount,Sum(Postage) as "
                              "TotalPostage,Sum(TotalAmount) as TotalTotalAmount from  ");
    case 8:
        return QStringLiteral("select OrderStatus,Sum(itemCount) as TotalItemCount,Sum(Postage) as "
                              "TotalPostage,Sum(TotalAmount) as TotalTotalAmount from  ");
    default:
        // Single quotes: a double-quoted text is an identifier to SQLite, taken as a string only by leniency.
        return QStringLiteral("SELECT   strftime('%1',%2) AS OrderCreateDate1 ,Sum(ItemCount) as TotalItemCount, "
                              "Sum(Postage) as TotalPostage,sum(TotalAmount) as TotalTotalAmount FROM  ")
            .arg(info.TimeFormat, TimeColumnName(choices));
    }
}

QString GroupClause(int kind)
{
    switch (kind) {
    case 0:
        return {};
    case 1:
        return QStringLiteral(" group by ItemTitle ");
    case 6:
    case 7:
        return QStringLiteral(" group by province ");
    case 8:
        return QStringLiteral(" group by OrderStatus ");
    default:
        return QStringLiteral(" group by OrderCreateDate1 ");
    }
}
} // namespace

TOrderSelection BuildReportWhere(const TReportChoices& choices)
{
    TOrderSelection where;
    where.AddIn(TColumn::OrderStatus, choices.StatusList)
        .AddRange(TimeColumn(choices), choices.StartDateTime, choices.EndDateTime)
        .AddIn(TColumn::ItemTitle, choices.ItemList);
    return where;
}

TOrderSelection BuildWhereSQL(const TReportChoices& choices)
{
    TOrderSelection where;
    where.AddIn(TColumn::OrderStatus, choices.StatusList)
        .AddIn(TColumn::ItemTitle, choices.ItemList)
        .AddRange(TimeColumn(choices), choices.StartDateTime, choices.EndDateTime);
    return where;
}

QString WhereSQLText(const TReportChoices& choices)
{
    return QStringLiteral("    ") + BuildWhereSQL(choices).LiteralConditions() + PaidCondition(choices);
}

QString BuildOrderBy(int kind, TSortItem item, bool ascending)
{
    QString column;
    switch (item) {
    case TSortItem::OrderTime:
        if (kind == 0 || kind == 1)
            column = QStringLiteral(" order by OrderCreateDate ");
        else if (kind >= 6 && kind <= 8)
            // Not offered for these kinds (no date column); the default order stands in.
            column = QStringLiteral(" order by  TotalTotalAmount ");
        else
            column = QStringLiteral(" order by OrderCreateDate1 ");
        break;
    case TSortItem::OrderCount:
        column = kind == 0 ? QStringLiteral(" order by ItemCount ")
            : kind == 1    ? QStringLiteral(" order by ItemTotal ")
                           : QStringLiteral(" order by TotalItemCount ");
        break;
    case TSortItem::OrderAmount:
        column = kind == 0 ? QStringLiteral(" order by  totalAmount ")
            : kind == 1    ? QStringLiteral(" order by  Total ")
                           : QStringLiteral(" order by  TotalTotalAmount ");
        break;
    case TSortItem::ItemTitle:
        column = kind <= 1             ? QStringLiteral(" order by itemtitle ")
            : (kind >= 2 && kind <= 4) ? QStringLiteral(" order by OrderCreateDate1 ")
                                       : QStringLiteral(" order by Province ");
        break;
    case TSortItem::Postage:
        column = kind == 0 ? QStringLiteral(" order by Postage ")
            : kind == 1    ? QStringLiteral(" order by PostageTotal ")
                           : QStringLiteral(" order by TotalPostage ");
        break;
    }
    return column + (ascending ? QStringLiteral("  Asc ") : QStringLiteral("  Desc "));
}

QString MasterSql(const TReportChoices& choices, const QString& table)
{
    const TReportKindInfo* info = ReportKindInfo(choices.Kind);
    if (!info)
        return {};
    return MasterSelect(*info, choices) + table + QLatin1Char(' ') + BuildReportWhere(choices).Where()
        + PaidCondition(choices) + GroupClause(info->Kind)
        + BuildOrderBy(info->Kind, choices.SortItem, choices.Ascending);
}

QString DetailSql(const TReportChoices& choices, const QString& table)
{
    const TReportKindInfo* info = ReportKindInfo(choices.Kind);
    if (!info || !info->HasDetail())
        return {};
    QString key;
    if (!info->TimeFormat.isEmpty())
        key = QStringLiteral("strftime('%1',%2) as OrderCreatedate1").arg(info->TimeFormat, TimeColumnName(choices));
    else
        key = info->KeyColumn;
    // Rounded to cents before comparing, so amounts equal to the cent keep the title order.
    return QStringLiteral("select %1,sum(TotalAmount) as SubTotal,Sum(Postage) as SubPostage,Sum(ItemCount) as "
                          "SubItemCount,ItemTitle from %2")
               .arg(key, table)
        + BuildWhereSQL(choices).Where() + PaidCondition(choices)
        + QStringLiteral(" group by 1, ItemTitle order by 1, round(SubTotal,2) desc, ItemTitle ");
}

QString ScanSql(const TReportChoices& choices, const QString& table, bool rowIdRange)
{
    const TReportKindInfo* info = ReportKindInfo(choices.Kind);
    if (!info || info->Kind == 0)
        return {};
    QString key;
    if (!info->TimeFormat.isEmpty())
        key = TimeColumnName(choices);
    else if (info->Kind == 1)
        key = QStringLiteral("ItemTitle");
    else if (info->Kind == 8)
        key = QStringLiteral("OrderStatus");
    else
        key = QStringLiteral("province");
    return QStringLiteral("select %1,ItemTitle,ItemCount,Postage,TotalAmount from %2").arg(key, table)
        + (rowIdRange ? QStringLiteral(" not indexed") : QString()) + BuildReportWhere(choices).Where()
        + PaidCondition(choices) + (rowIdRange ? QStringLiteral(" and rowid between ? and ? ") : QString());
}

QString DateRangeText(int kind, TDateTime start, TDateTime end, bool byPayTime)
{
    const QString startText = DateTimeToStoreText(start);
    const QString endText = DateTimeToStoreText(end);
    const QString head = byPayTime ? QStringLiteral("付款时间: ") : QStringLiteral("统计时间: ");
    if (kind == 0)
        return head + QStringLiteral("%1 至 %2 ").arg(startText, endText);
    if (kind == 1)
        return head + QStringLiteral("%1  至  %2  ").arg(startText, endText);
    return head + QStringLiteral("%1  至 %2  ").arg(startText.left(10), endText.left(10));
}
