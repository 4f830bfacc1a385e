/*
 * Keeps a shop's title merge rules in memory as FRules (newest first) with FByOld, a hash from old
 * title to index, read by Load from the rules table; chains are followed rule by rule through
 * RuleFrom. An import calls Load once, then Apply for each order (which keeps the file's title in
 * FAppliedFrom) and Record, which writes one record per rule in that title's chain. Merge and Undo
 * do their work inside a transaction and call Load again afterwards. The triggers on the orders
 * table are added by Merge and dropped by Visit when the last rule goes; DropTriggers and
 * AfterOrdersEmptied wrap bulk emptying.
 */
#include "TitleRules.h"

#include "OrderDetailModel.h"
#include "OrderTableSetup.h"
#include "Sqlite.h"

#include <vector>

TTitleRules::TTitleRules(TSqliteDatabase& db, const QString& ordersTable)
    : FDb(db)
    , FTable(ordersTable)
{ }

TTitleRules::~TTitleRules() = default;

QString TTitleRules::RulesTable(const QString& ordersTable)
{
    // Plain concatenation into SQL; Create refuses an orders table name that is not plain before
    // any table is made.
    return QStringLiteral("QmTitleRules_") + ordersTable;
}

QString TTitleRules::RuleOrdersTable(const QString& ordersTable)
{
    return QStringLiteral("QmTitleRuleOrders_") + ordersTable;
}

void TTitleRules::ResetStatements()
{
    // FRecord is prepared lazily by Record, so the next Record after this prepares it again.
    FRecord.reset();
}

bool TTitleRules::Fail(const QString& text)
{
    FErrorText = text;
    return false;
}

void TTitleRules::Index()
{
    FByOld.clear();
    // OldTitle is unique in the rules table, so each title maps to one index; the indexes hold
    // only until FRules changes, hence Index after every change.
    for (int i = 0; i < FRules.size(); ++i)
        FByOld.insert(FRules.at(i).OldTitle, i);
}

bool TTitleRules::Load()
{
    FRules.clear();
    FByOld.clear();
    if (!FDb.HasTable(RulesTable(FTable)))
        return FDb.IsOpen() || Fail(QStringLiteral("数据库没有打开"));
    // The subquery fills Orders with each rule's number of records; ordering by RuleId descending
    // gives newest first.
    TSqliteStatement query(FDb,
        QStringLiteral("select r.RuleId, r.OldTitle, r.NewTitle, r.CreatedAt, (select count(*) from %2 o where "
                       "o.RuleId = r.RuleId) from %1 r order by r.RuleId desc")
            .arg(RulesTable(FTable), RuleOrdersTable(FTable)));
    while (query.Next()) {
        TTitleRule rule;
        rule.Id = query.Int64(0);
        rule.OldTitle = query.Text(1);
        rule.NewTitle = query.Text(2);
        rule.CreatedAt = query.Text(3);
        rule.Orders = query.Int(4);
        FRules << rule;
    }
    if (query.HasError() || !query.IsValid()) {
        // Partly read rules are dropped and FByOld stays empty, so Apply maps nothing.
        FRules.clear();
        return Fail(FDb.LastError());
    }
    Index();
    return true;
}

const TTitleRule* TTitleRules::RuleFrom(const QString& title) const
{
    const auto found = FByOld.constFind(title);
    // Points into FRules, so it goes stale when FRules grows or is cleared.
    return found == FByOld.cend() ? nullptr : &FRules.at(found.value());
}

QList<const TTitleRule*> TTitleRules::ChainFrom(const QString& title) const
{
    // With A→B and B→C, ChainFrom("A") gives [A→B, B→C] and ChainFrom("C") gives none.
    QList<const TTitleRule*> chain;
    // Bounded by the number of rules, should a file hold a loop that was never let in.
    for (const TTitleRule* rule = RuleFrom(title); rule && chain.size() < FRules.size();
         rule = RuleFrom(rule->NewTitle))
        chain << rule;
    return chain;
}

QString TTitleRules::Resolve(const QString& title) const
{
    const QList<const TTitleRule*> chain = ChainFrom(title);
    // For the example above, Resolve("A") is "C".
    return chain.isEmpty() ? title : chain.last()->NewTitle;
}

bool TTitleRules::WouldLoop(const QString& oldTitle, const QString& newTitle) const
{
    if (oldTitle == newTitle)
        return true;
    // With B→C and C→A stored, merging A into B loops: the chain from B ends in a rule whose new
    // title is A.
    for (const TTitleRule* rule : ChainFrom(newTitle))
        if (rule->NewTitle == oldTitle)
            return true;
    return false;
}

bool TTitleRules::ApplyRules(TDBOrderDetailModel& order)
{
    // FAppliedFrom keeps the title as it came in, so Record walks the chain from there and not
    // from the resolved title.
    if (!FByOld.contains(order.ItemTitle))
        return false;
    FAppliedFrom = order.ItemTitle;
    order.ItemTitle = Resolve(order.ItemTitle);
    return true;
}

bool TTitleRules::Record(const TDBOrderDetailModel& order)
{
    // Prepared once and reused for every order of an import; a failed prepare is dropped so the
    // next call tries again.
    if (!FRecord) {
        FRecord = std::make_unique<TSqliteStatement>(FDb,
            QStringLiteral(
                "insert or replace into %1 (RuleId, OrderID, OrderCreateDate, PriorTitle) values (?, ?, ?, ?)")
                .arg(RuleOrdersTable(FTable)));
        if (!FRecord->IsValid()) {
            FRecord.reset();
            return Fail(FDb.LastError());
        }
    }
    // With A→B and B→C, an order that came in as A gets two rows: under A→B with PriorTitle A,
    // under B→C with PriorTitle B. The primary key (RuleId, OrderID, OrderCreateDate) makes a
    // re-import replace them.
    for (const TTitleRule* rule : ChainFrom(FAppliedFrom)) {
        FRecord->Bind(1, rule->Id);
        FRecord->Bind(2, order.OrderID);
        FRecord->Bind(3, order.OrderCreateDate);
        FRecord->Bind(4, rule->OldTitle);
        const bool ok = FRecord->Exec();
        FRecord->Reset();
        if (!ok)
            return Fail(FDb.LastError());
    }
    return true;
}

bool TTitleRules::Create()
{
    // Checked because the name is spliced into table, index and trigger SQL.
    if (!TOrderTableSetup::IsPlainName(FTable))
        return Fail(QStringLiteral("订单表名称无效: %1").arg(FTable));
    const QString rules = RulesTable(FTable);
    const QString orders = RuleOrdersTable(FTable);
    // The unique OldTitle keeps one rule per old title in the store too; the index serves the
    // triggers' look-ups by order key.
    const QString statements[] = {
        QStringLiteral("create table if not exists %1 (RuleId integer primary key, OldTitle text not null unique, "
                       "NewTitle text not null, CreatedAt text)")
            .arg(rules),
        QStringLiteral(
            "create table if not exists %1 (RuleId integer not null, OrderID text not null, "
            "OrderCreateDate text not null, PriorTitle text, primary key (RuleId, OrderID, OrderCreateDate))")
            .arg(orders),
        QStringLiteral("create index if not exists %1_Order on %1 (OrderID, OrderCreateDate)").arg(orders),
    };
    for (const QString& statement : statements)
        if (!FDb.Exec(statement))
            return Fail(FDb.LastError());
    return true;
}

bool TTitleRules::CreateTriggers()
{
    const QString rules = RulesTable(FTable);
    const QString orders = RuleOrdersTable(FTable);
    // The table name is a plain name (Create checks it), so it may stand as a literal in the trigger.
    const QString statements[] = {
        QStringLiteral("create trigger if not exists %1_OrderGone after delete on %2 begin "
                       "delete from %3 where OrderID = old.OrderID and OrderCreateDate = old.OrderCreateDate; end")
            .arg(rules, FTable, orders),
        QStringLiteral("create trigger if not exists %1_OrderRekeyed after update of OrderID, OrderCreateDate on %2 "
                       "when old.OrderID is not new.OrderID or old.OrderCreateDate is not new.OrderCreateDate begin "
                       "update or replace %3 set OrderID = new.OrderID, OrderCreateDate = new.OrderCreateDate "
                       "where OrderID = old.OrderID and OrderCreateDate = old.OrderCreateDate; end")
            .arg(rules, FTable, orders),
    };
    for (const QString& statement : statements)
        if (!FDb.Exec(statement))
            return Fail(FDb.LastError());
    return true;
}

bool TTitleRules::DropTriggers()
{
    const QString rules = RulesTable(FTable);
    // The same names CreateTriggers builds from the rules table name.
    for (const char* name : {"_OrderGone", "_OrderRekeyed"})
        if (!FDb.Exec(QStringLiteral("drop trigger if exists %1%2").arg(rules, QLatin1String(name))))
            return Fail(FDb.LastError());
    return true;
}

bool TTitleRules::AfterOrdersEmptied()
{
    if (!FDb.HasTable(RulesTable(FTable)))
        return true;
    // Every record goes because the orders are gone; the rules stay.
    if (!FDb.Exec(QStringLiteral("delete from %1").arg(RuleOrdersTable(FTable))))
        return Fail(FDb.LastError());
    TSqliteStatement any(FDb, QStringLiteral("select 1 from %1 limit 1").arg(RulesTable(FTable)));
    const bool rules = any.Next();
    if (any.HasError() || !any.IsValid())
        return Fail(FDb.LastError());
    // Triggers come back only when a rule remains, keeping the rule that no rules means no
    // triggers.
    return !rules || CreateTriggers();
}

int TTitleRules::Merge(const QStringList& oldTitles, const QString& newTitle, const QString& createdAt)
{
    FErrorText.clear();
    // Read first, so the checks below see the store's current rules.
    if (!Load())
        return -1;
    for (const QString& oldTitle : oldTitles) {
        // Both checks run for every title before anything is written, so a refusal changes
        // nothing.
        if (const TTitleRule* rule = RuleFrom(oldTitle)) {
            Fail(QStringLiteral("「%1」已经有合并规则(合并为「%2」), 请先撤销那条合并规则")
                     .arg(oldTitle, rule->NewTitle));
            return -1;
        }
        if (WouldLoop(oldTitle, newTitle)) {
            Fail(QStringLiteral(
                "不能将「%1」合并为「%2」: 已有的合并规则会把「%2」改为「%1」, 形成循环, 请先撤销那条合并规则")
                     .arg(oldTitle, newTitle));
            return -1;
        }
    }
    // Nothing half merged: the rules, their records and the orders change together or not at all.
    TSqliteTransaction transaction(FDb);
    // Create and CreateTriggers use "if not exists", so later merges leave existing tables and
    // triggers as they are.
    if (!transaction.IsActive() || !Create() || !CreateTriggers()) {
        Fail(FDb.LastError());
        return -1;
    }
    TSqliteStatement addRule(
        FDb, QStringLiteral("insert into %1 (OldTitle, NewTitle, CreatedAt) values (?, ?, ?)").arg(RulesTable(FTable)));
    TSqliteStatement record(FDb,
        QStringLiteral("insert or replace into %1 (RuleId, OrderID, OrderCreateDate, PriorTitle) select ?1, OrderID, "
                       "OrderCreateDate, ?2 from %2 where ItemTitle = ?3")
            .arg(RuleOrdersTable(FTable), FTable));
    TSqliteStatement rename(FDb, QStringLiteral("update %1 set ItemTitle = ?1 where ItemTitle = ?2").arg(FTable));
    int changed = 0;
    for (const QString& oldTitle : oldTitles) {
        addRule.Bind(1, oldTitle);
        addRule.Bind(2, newTitle);
        addRule.Bind(3, createdAt);
        const bool added = addRule.Exec();
        addRule.Reset();
        if (!added) {
            Fail(FDb.LastError());
            return -1;
        }
        TTitleRule rule;
        {
            // The rules table's integer primary key is the rowid, so this is the RuleId just
            // given.
            TSqliteStatement id(FDb, QStringLiteral("select last_insert_rowid()"));
            if (!id.Next()) {
                Fail(FDb.LastError());
                return -1;
            }
            rule.Id = id.Int64(0);
        }
        rule.OldTitle = oldTitle;
        rule.NewTitle = newTitle;
        rule.CreatedAt = createdAt;
        FRules << rule;
        // Appended and reindexed so that ChainFrom(oldTitle) starts with the new rule; pointers
        // taken earlier from RuleFrom are not used after this.
        Index();
        // Recorded under the new rule and under each rule that leads on from the new title.
        for (const TTitleRule* step : ChainFrom(oldTitle)) {
            record.Bind(1, step->Id);
            record.Bind(2, step->OldTitle);
            record.Bind(3, oldTitle);
            const bool ok = record.Exec();
            record.Reset();
            if (!ok) {
                Fail(FDb.LastError());
                return -1;
            }
        }
        // Orders go straight to the chain's end (C in the example), matching what their records
        // say.
        rename.Bind(1, Resolve(oldTitle));
        rename.Bind(2, oldTitle);
        const bool ok = rename.Exec();
        rename.Reset();
        if (!ok) {
            Fail(FDb.LastError());
            return -1;
        }
        // The rows renamed for this old title; their sum is the return value.
        changed += FDb.Changes();
    }
    if (!transaction.Commit()) {
        Fail(FDb.LastError());
        // Reloaded because FRules already holds the rules appended above.
        Load();
        return -1;
    }
    Load();
    return changed;
}

bool TTitleRules::Visit(qint64 ruleId, bool apply, TTitleUndoCounts& counts)
{
    counts = TTitleUndoCounts();
    const TTitleRule* rule = nullptr;
    // A linear search; PlanUndo and Undo call Load just before.
    for (const TTitleRule& r : FRules)
        if (r.Id == ruleId)
            rule = &r;
    if (!rule)
        return Fail(QStringLiteral("这条合并规则已经撤销"));
    // An order holds what the rules made of it when its title is where the rules lead from the rule's new title;
    // any other title was given by something else since, and stays.
    const QString expected = Resolve(rule->NewTitle);
    const QList<const TTitleRule*> after = ChainFrom(rule->NewTitle);
    struct TOrder
    {
        QString Id;
        QString Created;
        QString Prior;
    };
    std::vector<TOrder> restore;
    {
        // The join skips records whose order no longer exists, so they count neither as Restored
        // nor as Left.
        TSqliteStatement query(FDb,
            QStringLiteral("select r.OrderID, r.OrderCreateDate, r.PriorTitle, o.ItemTitle from %1 r join %2 o on "
                           "o.OrderID = r.OrderID and o.OrderCreateDate = r.OrderCreateDate where r.RuleId = ?")
                .arg(RuleOrdersTable(FTable), FTable));
        query.Bind(1, ruleId);
        while (query.Next()) {
            if (query.Text(3) != expected) {
                ++counts.Left;
                continue;
            }
            ++counts.Restored;
            if (apply)
                restore.push_back({query.Text(0), query.Text(1), query.Text(2)});
        }
        if (query.HasError() || !query.IsValid())
            return Fail(FDb.LastError());
    }
    if (!apply)
        return true;
    TSqliteStatement retitle(
        FDb, QStringLiteral("update %1 set ItemTitle = ?1 where OrderID = ?2 and OrderCreateDate = ?3").arg(FTable));
    // The rules after this one no longer made the order's title.
    TSqliteStatement forget(FDb,
        QStringLiteral("delete from %1 where RuleId = ?1 and OrderID = ?2 and OrderCreateDate = ?3")
            .arg(RuleOrdersTable(FTable)));
    for (const TOrder& order : restore) {
        retitle.Bind(1, order.Prior);
        retitle.Bind(2, order.Id);
        retitle.Bind(3, order.Created);
        bool ok = retitle.Exec();
        retitle.Reset();
        // The restored order no longer carries the later rules' titles, so its records under them
        // go; a failed write stops at once.
        for (const TTitleRule* step : after) {
            if (!ok)
                break;
            forget.Bind(1, step->Id);
            forget.Bind(2, order.Id);
            forget.Bind(3, order.Created);
            ok = forget.Exec();
            forget.Reset();
        }
        if (!ok)
            return Fail(FDb.LastError());
    }
    // Every record of the rule goes, including those of orders counted as Left, and then the rule
    // itself.
    for (const QString& table : {RuleOrdersTable(FTable), RulesTable(FTable)}) {
        TSqliteStatement remove(FDb, QStringLiteral("delete from %1 where RuleId = ?").arg(table));
        remove.Bind(1, ruleId);
        if (!remove.Exec())
            return Fail(FDb.LastError());
    }
    // The last rule gone: the orders table goes back to having no triggers of ours (清空 keeps its fast path).
    if (FRules.size() == 1 && !DropTriggers())
        return false;
    return true;
}

bool TTitleRules::PlanUndo(qint64 ruleId, TTitleUndoCounts& counts)
{
    FErrorText.clear();
    // Read outside a transaction; Undo reads again, so its counts may differ.
    return Load() && Visit(ruleId, false, counts);
}

bool TTitleRules::Undo(qint64 ruleId, TTitleUndoCounts& counts)
{
    FErrorText.clear();
    TSqliteTransaction transaction(FDb);
    // Load and Visit both read inside this transaction.
    if (!transaction.IsActive())
        return Fail(FDb.LastError());
    // Read inside the transaction: another window or an import may have changed the rules since.
    if (!Load() || !Visit(ruleId, true, counts))
        return false;
    if (!transaction.Commit())
        return Fail(FDb.LastError());
    // Reloaded so FRules no longer holds the undone rule.
    Load();
    return true;
}
