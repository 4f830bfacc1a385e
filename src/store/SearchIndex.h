#pragma once

#include "OrderSelection.h"

#include <QString>

class TSqliteDatabase;

/// A trigram index of the texts the main window's search boxes find by part (会员名, 物流单号) of a shop's orders
/// (QmSearchIndex_<table>, SQLite's full-text module with its trigram tokenizer, no copy of the texts): a search of
/// three characters or more finds its candidates there instead of testing every order. It holds the orders up to a
/// row id kept beside it (QmSearchIndexMark_<table>); the orders above it (the newest imports) are tested one by one
/// until the window adds them a step at a time, so an import never pays for the index. Triggers keep the indexed
/// orders in step (a text changed, an order deleted, a row id used again below the mark), whatever program writes
/// them. Candidates are only candidates: the caller keeps its own test of the text, which decides.
/// Threads: the connection's.
class TSearchIndex
{
public:
    TSearchIndex(TSqliteDatabase& db, const QString& ordersTable);

    static QString TableName(const QString& ordersTable);
    static QString MarkTable(const QString& ordersTable);
    /// Orders added to the index by one BuildStep: some tens of milliseconds of work.
    static constexpr int kStepRows = 4096;
    /// Orders above the mark read one by one at most, and candidates at most, for SearchCondition to use the index.
    static constexpr qint64 kUnindexedAtMost = 200000;
    static constexpr qint64 kCandidatesAtMost = 50000;

    /// Creates the index empty, its mark at 0 and its triggers, unless all are in place; a part lost (a program
    /// that knew nothing of them dropped a trigger) is built again from nothing. True when all is in place; false
    /// also for an SQLite built without its full-text module, which then has no index.
    bool Create();
    /// Whether the index and its triggers are in place, so that its candidates and the orders above its mark are
    /// every order that can match.
    bool IsUsable();
    /// Adds the next `rows` orders above the mark, in one transaction. `done` once no order lies above it. False
    /// when the store could not be written (another writer held it): try again later.
    bool BuildStep(bool& done, int rows = kStepRows);
    /// Indexes every order now (a benchmark's store, a test).
    bool BuildWhole();
    /// For the caller that deletes every order in the same transaction: DropDeleteTrigger before the orders'
    /// delete, then Clear, which empties the index and puts its triggers back.
    bool DropDeleteTrigger();
    bool Clear();

    /// Whether the index holds the column's texts.
    static bool Holds(TOrderSelection::TColumn column);
    /// The condition that narrows a search for `text` in `column` to the index's candidates and the orders above
    /// its mark, as " and (...) " with one "?" for `match`; false where the index cannot help: a column it does not
    /// hold, a text of fewer than three characters, an index not in place, too many orders above its mark (the
    /// first steps after an older store opens) or too many candidates (three characters most texts share). Either
    /// way reading the candidates one by one would take longer than testing every text.
    bool SearchCondition(TOrderSelection::TColumn column, const QString& text, QString& condition, QString& match);

private:
    bool Drop();
    QString Trigger(const QString& kind) const;

    TSqliteDatabase& FDb;
    QString FTable;
    QString FIndex;
    QString FMark;
};
