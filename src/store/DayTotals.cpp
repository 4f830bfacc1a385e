/*
 * Keeps per-day, per-status totals of one orders table in a companion table that insert, delete
 * and update triggers maintain, and answers range queries from it. Create chooses between an
 * immediate Build (drop, recreate, fill everything, add triggers) and a stepped build that
 * installs the empty table, its triggers and a pending table; BuildStep then fills one week at a
 * time from the newest day down, recording in the pending table's single Below row where the next
 * step must stop. IsReady stays false until that pending table is dropped. DropDeleteTrigger and
 * Clear bracket a delete of every order.
 */
#include "DayTotals.h"

#include "OrderListQuery.h"
#include "OrderSelection.h"
#include "OrderTableSetup.h"
#include "Sqlite.h"

namespace {
// Suffixes of the three trigger names, <totals>_Insert and so on; Create checks for them, Build
// drops them, and both create them in this order.
const char* const kKinds[] = {"Insert", "Delete", "Update"};

// Totals are stored as whole cents; 12345 becomes 123.45.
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

QString TDayTotals::PendingTable(const QString& ordersTable)
{
    return QStringLiteral("QmDayTotalsPending_") + ordersTable;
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

bool TDayTotals::Create(qint64 buildInStepsFrom)
{
    // The totals table plus its three triggers: HasAll sets whole only when all four are present.
    QStringList parts {FTotals};
    for (const char* kind : kKinds)
        parts << FTotals + QLatin1Char('_') + QLatin1String(kind);
    bool whole = false;
    if (!FDb.HasAll(parts, whole))
        return false;
    if (whole)
        return true;
    // Missing altogether (an older program's store): a large one is built in steps once it is open.
    qint64 first = 0, last = -1;
    // The rowid span only estimates the row count, since deleted rows leave gaps: rowids 1 to
    // 250000 give 250000, at or above the default 200000, so the stepped path is taken. It applies
    // only when the totals table itself is missing; a missing trigger always leads to Rebuild.
    if (!FDb.HasTable(FTotals) && FDb.RowIdSpan(FTable, first, last) && last - first + 1 >= buildInStepsFrom) {
        TSqliteTransaction transaction(FDb);
        if (!transaction.IsActive() || !CreateTable())
            return false;
        for (const char* kind : kKinds)
            if (!Run(Trigger(QLatin1String(kind))))
                return false;
        // The pending table starts empty, so the first BuildStep has no upper bound and begins
        // from the newest order.
        return Run(QStringLiteral("create table %1 (Below text)").arg(PendingTable(FTable))) && transaction.Commit();
    }
    // A trigger lost (a program that knew nothing of them dropped it), or a small store: built again at once.
    return Rebuild();
}

bool TDayTotals::IsReady()
{
    return FDb.HasTable(FTotals) && !FDb.HasTable(PendingTable(FTable));
}

bool TDayTotals::BuildStep(bool& done)
{
    done = false;
    const QString pending = PendingTable(FTable);
    // No mark means no stepped build is under way, including one that finished earlier.
    if (!FDb.HasTable(pending)) {
        done = true;
        return true;
    }
    TSqliteTransaction transaction(FDb);
    if (!transaction.IsActive())
        return false;
    QString upper;
    {
        TSqliteStatement below(FDb, QStringLiteral("select Below from %1 limit 1").arg(pending));
        if (below.Next())
            upper = below.Text(0);
        if (below.HasError())
            return false;
    }
    QString newest;
    bool any = false;
    {
        // The newest creation time below the previous step's lower bound, or in the whole table on
        // the first step; max() yields a single NULL row when nothing is left.
        TSqliteStatement q(FDb,
            QStringLiteral("select max(OrderCreateDate) from %1%2")
                .arg(FTable, upper.isEmpty() ? QString() : QStringLiteral(" where OrderCreateDate < ?")));
        if (!upper.isEmpty())
            q.Bind(1, upper);
        if (!q.Next())
            return false;
        any = !q.IsNull(0);
        newest = q.Text(0);
    }
    // Every day has been built: dropping the mark makes IsReady true.
    if (!any) {
        done = true;
        return Run(QStringLiteral("drop table %1").arg(pending)) && transaction.Commit();
    }
    // A step is whole days: a day's orders are read in one step, so the triggers and the steps never both count
    // one. A creation time that is no date ends the steps with a build of everything at once.
    const QDate day = newest.size() >= 10 ? QDate::fromString(newest.left(10), QStringLiteral("yyyy-MM-dd")) : QDate();
    if (!day.isValid()) {
        done = true;
        return Build() && transaction.Commit();
    }
    // Six days back from the newest day D gives a step from D-6 through all of D's times, seven
    // days; D-6 becomes the next step's upper bound, which is exclusive, so no day is filled
    // twice.
    const QString lower = day.addDays(-6).toString(QStringLiteral("yyyy-MM-dd"));
    TSqliteStatement mark(FDb, QStringLiteral("insert into %1 (Below) values (?)").arg(pending));
    mark.Bind(1, lower);
    // The old mark is deleted and the new one inserted only after Fill succeeds, all in one
    // transaction, so a failed step leaves the previous mark and is simply retried.
    return Fill(lower, upper) && Run(QStringLiteral("delete from %1").arg(pending)) && mark.Exec()
        && transaction.Commit();
}

bool TDayTotals::Rebuild()
{
    TSqliteTransaction transaction(FDb);
    return transaction.IsActive() && Build() && transaction.Commit();
}

bool TDayTotals::CreateTable()
{
    // Without rowid: the rows are read by their key's day prefix, and the key is most of the row.
    return Run(QStringLiteral("create table %1 (Day text not null, OrderStatus text not null, OrderCount integer not "
                              "null default 0, ItemCount integer not null default 0, "
                              "PostageCents integer not null default 0, ActualScore integer not null default 0, "
                              "PayScore integer not null default 0, BackScore integer not null default 0, "
                              "TotalCents integer not null default 0, primary key (Day, OrderStatus)) "
                              "without rowid")
                   .arg(FTotals));
}

bool TDayTotals::Fill(const QString& lowerDay, const QString& upperDay)
{
    // Day keys are the creation times' first ten characters: the orders from `lowerDay` to before `upperDay` make
    // exactly the days in that range.
    QString days, orders;
    if (!lowerDay.isEmpty()) {
        days += QStringLiteral(" and Day >= ?1");
        orders += QStringLiteral(" and OrderCreateDate >= ?1");
    }
    if (!upperDay.isEmpty()) {
        days += QStringLiteral(" and Day < ?2");
        orders += QStringLiteral(" and OrderCreateDate < ?2");
    }
    // Clearing the range first removes rows the triggers already made for those days (for example
    // from orders updated during the build) before the full count replaces them.
    TSqliteStatement clear(FDb, QStringLiteral("delete from %1 where 1=1").arg(FTotals) + days);
    TSqliteStatement fill(FDb,
        QStringLiteral("insert into %1 select substr(OrderCreateDate,1,10), coalesce(OrderStatus,''), "
                       "count(*), sum(coalesce(ItemCount,0)), sum(%3), "
                       "sum(coalesce(ActualScore,0)), sum(coalesce(PayScore,0)), sum(coalesce(BackScore,0)), "
                       "sum(%4) from %2 where 1=1")
                .arg(FTotals, FTable, TOrderTableSetup::CentsExpression("Postage"),
                    TOrderTableSetup::CentsExpression("TotalAmount"))
            + orders + QStringLiteral(" group by 1, 2"));
    // The numbered parameters ?1 and ?2 keep their indexes whichever bound is absent, so both
    // statements bind the same way.
    for (TSqliteStatement* q : {&clear, &fill}) {
        if (!lowerDay.isEmpty())
            q->Bind(1, lowerDay);
        if (!upperDay.isEmpty())
            q->Bind(2, upperDay);
    }
    return clear.Exec() && fill.Exec();
}

bool TDayTotals::Build()
{
    // Everything is dropped and recreated, including a leftover pending mark, so a Build also ends
    // any stepped build.
    for (const char* kind : kKinds)
        if (!Run(QStringLiteral("drop trigger if exists %1_%2").arg(FTotals, QLatin1String(kind))))
            return false;
    if (!Run(QStringLiteral("drop table if exists %1").arg(FTotals))
        || !Run(QStringLiteral("drop table if exists %1").arg(PendingTable(FTable))) || !CreateTable()
        || !Fill(QString(), QString()))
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
    // Two EXCEPT queries in both directions: any day-and-status row that is present or different
    // on only one side makes the result 1.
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

// Puts back the delete trigger that DropDeleteTrigger removed, so later deletes are counted again.
bool TDayTotals::Clear()
{
    // No orders left: totals of nothing are whole, a build in steps has nothing more to do.
    return Run(QStringLiteral("delete from %1").arg(FTotals))
        && Run(QStringLiteral("drop table if exists %1").arg(PendingTable(FTable)))
        && Run(Trigger(QStringLiteral("Delete")));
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
    // The status conditions' parameters follow the two day bounds, from index 3.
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
