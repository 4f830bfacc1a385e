#include "DayTotals.h"

#include "OrderListQuery.h"
#include "OrderSelection.h"
#include "OrderTableSetup.h"
#include "Sqlite.h"

namespace {
const char* const kKinds[] = {"Insert", "Delete", "Update"};

double Cents(qint64 cents)
{
    return cents / 100.0;
}
} // namespace

TDayTotals::TDayTotals(TSqliteDatabase& db, const QString& ordersTable)
    : FDb(db)
    , FTable(ordersTable)
    , FTotals(TableName(ordersTable))
{ }

QString TDayTotals::TableName(const QString& ordersTable)
{
    return QStringLiteral("QmDayTotals_") + ordersTable;
}

bool TDayTotals::Run(const QString& sql)
{
    return FDb.Exec(sql);
}

QString TDayTotals::Trigger(const QString& kind) const
{
    return TOrderTableSetup::TotalsTrigger(FTable, FTotals, kind,
        {QStringLiteral("Day"), QStringLiteral("OrderStatus")},
        {QStringLiteral("substr(%1.OrderCreateDate,1,10)"), QStringLiteral("coalesce(%1.OrderStatus,'')")});
}

bool TDayTotals::Create()
{
    TSqliteStatement parts(FDb, QStringLiteral("select count(*) from sqlite_master where name in (?, ?, ?, ?)"));
    parts.Bind(1, FTotals);
    for (int i = 0; i < 3; ++i)
        parts.Bind(2 + i, FTotals + QLatin1Char('_') + QLatin1String(kKinds[i]));
    if (!parts.Next())
        return false;
    const bool whole = parts.Int(0) == 4;
    parts.Reset();
    // Missing, or a trigger lost (a program that knew nothing of them dropped it): built again from the orders.
    return whole || Rebuild();
}

bool TDayTotals::Rebuild()
{
    TSqliteTransaction transaction(FDb);
    return transaction.IsActive() && Build() && transaction.Commit();
}

bool TDayTotals::Build()
{
    for (const char* kind : kKinds)
        if (!Run(QStringLiteral("drop trigger if exists %1_%2").arg(FTotals, QLatin1String(kind))))
            return false;
    // Without rowid: the rows are read by their key's day prefix, and the key is most of the row.
    if (!Run(QStringLiteral("drop table if exists %1").arg(FTotals))
        || !Run(QStringLiteral("create table %1 (Day text not null, OrderStatus text not null, OrderCount integer not "
                               "null default 0, ItemCount integer not null default 0, "
                               "PostageCents integer not null default 0, ActualScore integer not null default 0, "
                               "PayScore integer not null default 0, BackScore integer not null default 0, "
                               "TotalCents integer not null default 0, primary key (Day, OrderStatus)) "
                               "without rowid")
                    .arg(FTotals))
        || !Run(QStringLiteral("insert into %1 select substr(OrderCreateDate,1,10), coalesce(OrderStatus,''), "
                               "count(*), sum(coalesce(ItemCount,0)), sum(%3), "
                               "sum(coalesce(ActualScore,0)), sum(coalesce(PayScore,0)), sum(coalesce(BackScore,0)), "
                               "sum(%4) from %2 group by 1, 2")
                    .arg(FTotals, FTable, TOrderTableSetup::CentsExpression("Postage"),
                        TOrderTableSetup::CentsExpression("TotalAmount"))))
        return false;
    for (const char* kind : kKinds)
        if (!Run(Trigger(QLatin1String(kind))))
            return false;
    return true;
}

bool TDayTotals::Agrees(bool& agrees)
{
    // Rows whose counts went to zero stay (an order moved away from its day): only rows with orders compare.
    const QString grouped =
        QStringLiteral("select substr(OrderCreateDate,1,10) as Day, coalesce(OrderStatus,'') as OrderStatus, "
                       "count(*) as OrderCount, sum(coalesce(ItemCount,0)) as "
                       "ItemCount, sum(%2) as PostageCents, sum(coalesce(ActualScore,0)) as ActualScore, "
                       "sum(coalesce(PayScore,0)) as PayScore, sum(coalesce(BackScore,0)) as BackScore, sum(%3) as "
                       "TotalCents from %1 group by 1, 2")
            .arg(
                FTable, TOrderTableSetup::CentsExpression("Postage"), TOrderTableSetup::CentsExpression("TotalAmount"));
    const QString kept = QStringLiteral("select Day, OrderStatus, OrderCount, ItemCount, PostageCents, "
                                        "ActualScore, PayScore, BackScore, TotalCents from %1 where OrderCount <> 0 "
                                        "or ItemCount <> 0 or PostageCents <> 0 or ActualScore <> 0 or PayScore <> 0 "
                                        "or BackScore <> 0 or TotalCents <> 0")
                             .arg(FTotals);
    TSqliteStatement differ(
        FDb, QStringLiteral("select exists (%1 except %2) or exists (%2 except %1)").arg(grouped, kept));
    if (!differ.Next())
        return false;
    agrees = differ.Int(0) == 0;
    return true;
}

bool TDayTotals::DropDeleteTrigger()
{
    return Run(QStringLiteral("drop trigger if exists %1_Delete").arg(FTotals));
}

bool TDayTotals::Clear()
{
    return Run(QStringLiteral("delete from %1").arg(FTotals)) && Run(Trigger(QStringLiteral("Delete")));
}

bool TDayTotals::DaysCountAndTotals(
    const QString& firstDay, const QString& lastDay, const TOrderSelection& groups, qint64& count, TOrderTotals& totals)
{
    TSqliteStatement query(FDb,
        QStringLiteral("select sum(OrderCount), sum(ItemCount), sum(PostageCents), sum(ActualScore), sum(PayScore), "
                       "sum(BackScore), sum(TotalCents) from %1 where Day between ? and ?")
                .arg(FTotals)
            + groups.Conditions());
    query.Bind(1, firstDay);
    query.Bind(2, lastDay);
    groups.Bind(query, 3);
    if (!query.Next())
        return false;
    count = query.Int64(0);
    totals.TotalItemCount = query.Int(1);
    totals.TotalPostage = Cents(query.Int64(2));
    totals.TotalActualScore = query.Int(3);
    totals.TotalPayScore = query.Int(4);
    totals.TotalBackScore = query.Int(5);
    totals.TotalPay = Cents(query.Int64(6));
    return true;
}
