/*
 * Lists one orders table's import runs and takes the newest one back. Each run writes what it
 * changed into the prior tables and marks the rows it wrote with LastRun; PlanOf counts what an
 * undo would change by those marks. Undo checks inside its transaction that the run is still the
 * newest and not already undone. It then drops the triggers beside the orders and runs the restore
 * statements in a fixed order. Last, it empties the prior tables, sets UndoneAt, recreates the
 * triggers and commits.
 */
#include "ImportRuns.h"

#include "ItemTables.h"
#include "OrderFields.h"
#include "OrderTableSetup.h"
#include "Sqlite.h"

namespace {
// The orders columns but the key, which a restore leaves as it is.
QString NonKeyColumns(const QString& prefix)
{
    // The key is picked out by its column names, and a restore never writes those columns.
    QStringList names;
    for (const TOrderField& f : TOrderFields::All())
        if (f.Column != QLatin1String("OrderID") && f.Column != QLatin1String("OrderCreateDate"))
            names << prefix + f.Column;
    return names.join(QStringLiteral(", "));
}

QString AllColumns()
{
    QStringList names;
    for (const TOrderField& f : TOrderFields::All())
        names << f.Column;
    return names.join(QStringLiteral(", "));
}

// `p` is a row of the prior orders of run ?1 with the key of the orders table's row `o`.
const char* const kPriorOfOrder = "p.RunId = ?1 and p.OrderID = %1.OrderID and p.OrderCreateDate = %1.OrderCreateDate";
} // namespace

TImportRuns::TImportRuns(TSqliteDatabase& db, const QString& ordersTable)
    : FDb(db)
    , FTable(ordersTable)
{ }

// Stores the message and returns false, so callers can write `return Fail(...)`.
bool TImportRuns::Fail(const QString& text)
{
    FErrorText = text;
    return false;
}

bool TImportRuns::Ready()
{
    // The table name is spliced into SQL text, so anything but a plain name is refused; without
    // the runs table, List is empty and NewestRun gives 0.
    if (!TOrderTableSetup::IsPlainName(FTable))
        return false;
    return FDb.HasTable(TItemTables::RunsTable());
}

QList<TImportRun> TImportRuns::List()
{
    QList<TImportRun> runs;
    if (!Ready())
        return runs;
    TSqliteStatement q(FDb,
        QStringLiteral("select RunId, FileName, FileKind, StartedAt, EndedAt, UndoneAt, NewCount, UpdatedCount, "
                       "FailedCount, NewItems, UpdatedItems, FailedItems from %1 where OrdersTable = ? "
                       "order by RunId desc")
            .arg(TItemTables::RunsTable()));
    // Only the runs recorded against this orders table.
    q.Bind(1, FTable);
    while (q.Next()) {
        TImportRun run;
        run.RunId = q.Int64(0);
        run.FileName = q.Text(1);
        run.FileKind = q.Text(2);
        run.StartedAt = q.Text(3);
        run.EndedAt = q.Text(4);
        run.UndoneAt = q.Text(5);
        run.NewCount = q.Int(6);
        run.UpdatedCount = q.Int(7);
        run.FailedCount = q.Int(8);
        run.NewItems = q.Int(9);
        run.UpdatedItems = q.Int(10);
        run.FailedItems = q.Int(11);
        runs << run;
    }
    return runs;
}

// The highest RunId for this table, or 0 for none; it counts as undone when UndoneAt is neither
// NULL nor empty.
qint64 TImportRuns::NewestRun(bool& undone)
{
    undone = false;
    if (!Ready())
        return 0;
    TSqliteStatement q(FDb,
        QStringLiteral("select RunId, UndoneAt from %1 where OrdersTable = ? order by RunId desc limit 1")
            .arg(TItemTables::RunsTable()));
    q.Bind(1, FTable);
    if (!q.Next())
        return 0;
    undone = !q.IsNull(1) && !q.Text(1).isEmpty();
    return q.Int64(0);
}

int TImportRuns::Count(const QString& sql, qint64 runId)
{
    TSqliteStatement q(FDb, sql);
    q.Bind(1, runId);
    // 0 when the query returns no row.
    return q.Next() ? q.Int(0) : 0;
}

bool TImportRuns::Run(const QString& sql, qint64 runId)
{
    TSqliteStatement q(FDb, sql);
    q.Bind(1, runId);
    return q.Exec();
}

// Each count uses the same condition as the matching undo statement; all take the run id as ?1.
TUndoPlan TImportRuns::PlanOf(qint64 runId)
{
    const QString info = TItemTables::OrderInfoTable(FTable);
    const QString items = TItemTables::ItemsTable(FTable);
    const QString priorOrders = TItemTables::PriorOrdersTable(FTable);
    const QString priorItems = TItemTables::PriorItemsTable(FTable);
    TUndoPlan plan;
    plan.RunId = runId;
    // Orders the run added: their extra-field row carries this run's LastRun, and no prior copy of
    // them exists.
    plan.OrdersRemoved = Count(QStringLiteral("select count(*) from %1 o where exists (select 1 from %2 f where "
                                              "f.LastRun = ?1 and f.OrderID = o.OrderID and f.OrderCreateDate = "
                                              "o.OrderCreateDate) and not exists (select 1 from %3 p where %4)")
                                   .arg(FTable, info, priorOrders, QLatin1String(kPriorOfOrder).arg(QLatin1Char('o'))),
        runId);
    // Counted only where the order is still stored.
    plan.OrdersRestored = Count(QStringLiteral("select count(*) from %1 o where exists (select 1 from %2 p where %3)")
                                    .arg(FTable, priorOrders, QLatin1String(kPriorOfOrder).arg(QLatin1Char('o'))),
        runId);
    // Items the run marked that have no prior copy, that is, the items it added.
    plan.ItemsRemoved = Count(QStringLiteral("select count(*) from %1 i where i.LastRun = ?1 and not exists "
                                             "(select 1 from %2 p where p.RunId = ?1 and p.ItemKey = i.ItemKey)")
                                  .arg(items, priorItems),
        runId);
    // Every prior item of the run gets put back.
    plan.ItemsRestored = Count(QStringLiteral("select count(*) from %1 where RunId = ?1").arg(priorItems), runId);
    return plan;
}

TUndoPlan TImportRuns::Plan()
{
    bool undone = false;
    const qint64 runId = NewestRun(undone);
    // An empty plan, RunId 0, means nothing can be taken back.
    if (runId == 0 || undone)
        return TUndoPlan();
    return PlanOf(runId);
}

bool TImportRuns::Undo(qint64 runId, const QString& undoneAt, TUndoPlan* done)
{
    FErrorText.clear();
    TSqliteTransaction transaction(FDb);
    if (!transaction.IsActive())
        return Fail(FDb.LastError());
    // Checked inside the transaction: another import may have run since the seller was asked.
    bool undone = false;
    // Run id 0 never matches, and any other run than the newest is refused with a message.
    if (runId == 0 || NewestRun(undone) != runId)
        return Fail(QStringLiteral("只能撤销最近一次导入"));
    if (undone)
        return Fail(QStringLiteral("这次导入已经撤销过了"));
    // Counted before any change, so `done` gets what the plan foresaw.
    const TUndoPlan plan = PlanOf(runId);

    const QString info = TItemTables::OrderInfoTable(FTable);
    const QString items = TItemTables::ItemsTable(FTable);
    const QString priorOrders = TItemTables::PriorOrdersTable(FTable);
    const QString priorInfo = TItemTables::PriorInfoTable(FTable);
    const QString priorItems = TItemTables::PriorItemsTable(FTable);
    const QString infoColumns = TItemTables::OrderInfoColumns().join(QStringLiteral(", "));
    const QString itemColumns = TItemTables::ItemColumns().join(QStringLiteral(", "));
    // The table name itself serves as the alias in the DELETE and UPDATE, which have none.
    const QString priorOfT = QLatin1String(kPriorOfOrder).arg(FTable);

    // The triggers beside the orders would take an added order's earlier items with it, and a store emptied by
    // the undo would lose its runs' record: this work sets what is beside the orders itself. The running totals'
    // triggers stay and follow every order removed or restored.
    TItemTables beside(FDb, FTable);
    // Order matters: the first delete finds added orders through the extra-field rows' LastRun, so
    // it runs before those rows are deleted. The update restores orders still stored, and the
    // insert puts back those that are gone. Then extra-field rows and items marked with the run
    // are deleted, and the prior copies replace them.
    const QString statements[] = {
        // The orders the run added: its extra-field rows without a prior order.
        QStringLiteral("delete from %1 where exists (select 1 from %2 f where f.LastRun = ?1 and f.OrderID = "
                       "%1.OrderID and f.OrderCreateDate = %1.OrderCreateDate) and not exists "
                       "(select 1 from %3 p where %4)")
            .arg(FTable, info, priorOrders, priorOfT),
        // The orders it overwrote, back to their values.
        QStringLiteral("update %1 set (%2) = (select %3 from %4 p where %5) where exists (select 1 from %4 p where %5)")
            .arg(FTable, NonKeyColumns(QString()), NonKeyColumns(QStringLiteral("p.")), priorOrders, priorOfT),
        QStringLiteral("insert into %1 (%2) select %2 from %3 p where p.RunId = ?1 and not exists "
                       "(select 1 from %1 o where o.OrderID = p.OrderID and o.OrderCreateDate = p.OrderCreateDate)")
            .arg(FTable, AllColumns(), priorOrders),
        QStringLiteral("delete from %1 where LastRun = ?1").arg(info),
        QStringLiteral("insert or replace into %1 (OrderID, OrderCreateDate, %2) select OrderID, OrderCreateDate, %2 "
                       "from %3 where RunId = ?1")
            .arg(info, infoColumns, priorInfo),
        QStringLiteral("delete from %1 where LastRun = ?1").arg(items),
        QStringLiteral("insert or replace into %1 (ItemKey, %2) select ItemKey, %2 from %3 where RunId = ?1")
            .arg(items, itemColumns, priorItems),
    };
    if (!beside.DropTriggers())
        return Fail(FDb.LastError());
    // Any failure returns before Commit.
    for (const QString& statement : statements)
        if (!Run(statement, runId))
            return Fail(FDb.LastError());
    // The record of what the run overwrote is spent (those tables hold the newest run's rows only).
    for (const QString& table : {priorOrders, priorInfo, priorItems})
        if (!FDb.Exec(QStringLiteral("delete from %1").arg(table)))
            return Fail(FDb.LastError());
    TSqliteStatement mark(
        FDb, QStringLiteral("update %1 set UndoneAt = ? where RunId = ?").arg(TItemTables::RunsTable()));
    mark.Bind(1, undoneAt);
    mark.Bind(2, runId);
    // Triggers come back only after every restore, inside the same transaction.
    if (!mark.Exec() || !beside.CreateTriggers())
        return Fail(FDb.LastError());
    if (!transaction.Commit())
        return Fail(FDb.LastError());
    // Filled only on success.
    if (done)
        *done = plan;
    return true;
}
