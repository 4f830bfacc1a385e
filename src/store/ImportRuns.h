#pragma once

#include <QList>
#include <QString>

class TSqliteDatabase;

/// One import run of a shop as QuillmarkImportRuns records it.
struct TImportRun
{
    qint64 RunId = 0;
    QString FileName;
    QString FileKind; ///< "orders" or "items"
    QString StartedAt; ///< "yyyy-MM-dd hh:mm:ss"
    QString EndedAt; ///< empty for a run that was killed before it could record its end
    QString UndoneAt; ///< empty unless taken back
    int NewCount = 0, UpdatedCount = 0, FailedCount = 0;
    int NewItems = 0, UpdatedItems = 0, FailedItems = 0;

    bool Undone() const { return !UndoneAt.isEmpty(); }
    bool Ended() const { return !EndedAt.isEmpty(); }
};

/// What taking a run back changes.
struct TUndoPlan
{
    qint64 RunId = 0; ///< 0: no run can be taken back
    int OrdersRemoved = 0; ///< orders the run added
    int OrdersRestored = 0; ///< orders it overwrote, back to their stored values
    int ItemsRemoved = 0;
    int ItemsRestored = 0;
};

/// The import runs of a shop and taking the newest back. An import keeps, for its run only, every stored order,
/// extra-field row and item it overwrote (the tables QmRunPrior…, cleared when the next run starts), and marks
/// what it wrote with its run: so only the shop's newest run can be taken back, and only once. Taking it back
/// removes the orders it added (their items that came from other runs stay, waiting for their order as before),
/// restores the orders and extra fields it overwrote, removes the items it added and restores those it
/// overwrote, all in one transaction; the running totals follow through the orders table's triggers. The caller
/// holds the store's write session. Threads: the connection's.
class TImportRuns
{
public:
    TImportRuns(TSqliteDatabase& db, const QString& ordersTable);

    /// The shop's runs, newest first; empty for a store without the runs table.
    QList<TImportRun> List();
    /// What taking back the newest run would do; RunId 0 when it is taken back already or there is none.
    TUndoPlan Plan();
    /// Takes the run back, if it is still the newest and not taken back, and marks it with `undoneAt`. False,
    /// with ErrorText, when it is not or when the store could not be written (nothing is changed then).
    bool Undo(qint64 runId, const QString& undoneAt, TUndoPlan* done = nullptr);

    QString ErrorText() const { return FErrorText; }

private:
    bool Ready();
    TUndoPlan PlanOf(qint64 runId);
    qint64 NewestRun(bool& undone);
    int Count(const QString& sql, qint64 runId);
    bool Run(const QString& sql, qint64 runId);
    bool Fail(const QString& text);

    TSqliteDatabase& FDb;
    QString FTable;
    QString FErrorText;
};
