#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class TSqliteDatabase;
class TSqliteStatement;
struct TDBOrderDetailModel;

/// One rule of a title merge: orders titled OldTitle are titled NewTitle, in the store and in every later import.
struct TTitleRule
{
    qint64 Id = 0;
    QString OldTitle;
    QString NewTitle;
    QString CreatedAt; ///< "yyyy-MM-dd hh:mm:ss"
    int Orders = 0; ///< stored orders whose title the rule changed (by the merge or by a later import)
};

/// What undoing a rule does: the orders it gives back their title before the rule, and those left as they are
/// because something other than the rules changed their title since.
struct TTitleUndoCounts
{
    int Restored = 0;
    int Left = 0;
};

/// The title merges of a shop as rules that last, in two tables beside its orders table:
/// - QmTitleRules_<table>: each rule (RuleId, OldTitle unique, NewTitle, CreatedAt).
/// - QmTitleRuleOrders_<table>: each order a rule changed, by its key (OrderID, OrderCreateDate), with its title
///   before the rule (PriorTitle), so that undoing the rule restores exactly those orders.
/// Rules chain: with A→B and B→C an order titled A ends as C, and is recorded under both rules (A before A→B,
/// B before B→C), so either rule can be undone. A rule that would make a loop is refused.
/// Records follow their orders: while any rule exists, triggers on the orders table remove an order's records
/// when the order goes (an import taken back, 清空, an older copy's `delete from`) and move them when its key
/// changes. Without rules there are no triggers, so emptying the orders table keeps its fast path. The rules
/// themselves survive 清空: they describe the shop's items, and the seller who clears and imports the same files
/// again wants the merges kept (each can be undone in the window).
/// An import loads the rules once (Load) and maps each incoming order (Apply, a hash look-up, nothing when there
/// are no rules), recording the orders it maps (Record) in its own transaction. Threads: the connection's.
class TTitleRules
{
public:
    TTitleRules(TSqliteDatabase& db, const QString& ordersTable);
    ~TTitleRules();
    TTitleRules(const TTitleRules&) = delete;
    TTitleRules& operator=(const TTitleRules&) = delete;

    static QString RulesTable(const QString& ordersTable);
    static QString RuleOrdersTable(const QString& ordersTable);

    /// Reads the rules; a store without the tables has none. False when they cannot be read.
    bool Load();
    bool IsEmpty() const { return FRules.isEmpty(); }
    /// The rules, newest first, with their numbers of orders.
    QList<TTitleRule> Rules() const { return FRules; }
    /// The rule whose old title is that title; null when none.
    const TTitleRule* RuleFrom(const QString& title) const;
    /// The title the rules make of that title (itself when no rule applies).
    QString Resolve(const QString& title) const;
    /// Whether a rule oldTitle → newTitle would make a loop: the rules lead from newTitle back to oldTitle.
    bool WouldLoop(const QString& oldTitle, const QString& newTitle) const;

    /// Maps the order's title by the rules before it is stored; true when it changed (Record then records it).
    bool Apply(TDBOrderDetailModel& order)
    {
        if (FByOld.isEmpty())
            return false;
        return ApplyRules(order);
    }
    /// Records the order that the last Apply changed under each rule that changed it, with the title it had
    /// before that rule (an earlier record of the order under a rule is replaced). False when it cannot be
    /// written.
    bool Record(const TDBOrderDetailModel& order);

    /// Merges every title of oldTitles into newTitle (the rules' end of newTitle when rules lead on from it): a
    /// rule each, recorded with the orders it changes, in one transaction. The number of orders changed, or -1
    /// with ErrorText (a loop, a title that has a rule already, a store failure) and nothing changed.
    int Merge(const QStringList& oldTitles, const QString& newTitle, const QString& createdAt);
    /// What undoing the rule would do, without doing it. False when it cannot be read.
    bool PlanUndo(qint64 ruleId, TTitleUndoCounts& counts);
    /// Undoes the rule: the orders it changed get their title before it back, unless their title was changed
    /// since by something other than the rules; then the rule and its records go. False with ErrorText, nothing
    /// changed, when it cannot be done.
    bool Undo(qint64 ruleId, TTitleUndoCounts& counts);

    /// For code that empties the orders table in bulk: DropTriggers before the orders' delete (with a trigger per
    /// row SQLite deletes row by row instead of in one sweep), AfterOrdersEmptied after it, in one transaction.
    bool DropTriggers();
    /// Removes every order's record and puts the triggers back while rules remain.
    bool AfterOrdersEmptied();

    QString ErrorText() const { return FErrorText; }
    /// Finalizes the kept statements (before the connection closes).
    void ResetStatements();

private:
    bool ApplyRules(TDBOrderDetailModel& order);
    bool Create();
    bool CreateTriggers();
    /// The rules that lead on from the title, in order.
    QList<const TTitleRule*> ChainFrom(const QString& title) const;
    bool Visit(qint64 ruleId, bool apply, TTitleUndoCounts& counts);
    bool Fail(const QString& text);
    void Index();

    TSqliteDatabase& FDb;
    QString FTable;
    QList<TTitleRule> FRules;
    QHash<QString, int> FByOld; ///< OldTitle → index in FRules
    QString FAppliedFrom; ///< the file's title of the order the last Apply changed
    std::unique_ptr<TSqliteStatement> FRecord;
    QString FErrorText;
};
