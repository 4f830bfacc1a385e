#pragma once

#include <QString>

class TSqliteDatabase;
class TOrderSelection;
struct TOrderTotals;

/// Running totals of a shop's orders per day of creation and status (QmDayTotals_<table>), kept by triggers in
/// the same transactions as the orders, whatever program writes them: the totals of any range of whole days, for
/// any statuses, are read from them instead of walking every order of the range. Not by item title as well: that
/// key made every import's trigger work half again as long (the store-wide totals keep titles).
/// Money in whole cents, as the store-wide running totals keep it. A day is the first ten characters of
/// OrderCreateDate ("yyyy-MM-dd"). Threads: the connection's.
class TDayTotals
{
public:
    TDayTotals(TSqliteDatabase& db, const QString& ordersTable);

    static QString TableName(const QString& ordersTable);
    /// The mark of a build in steps under way (a table beside the totals): where it has got to.
    static QString PendingTable(const QString& ordersTable);
    /// From this many orders on, a store whose totals are missing (one an older program made) gets them in steps
    /// after it opens (BuildStep), so the window's first page does not wait for a pass over every order.
    static constexpr qint64 kBuildInStepsFrom = 200000;

    /// Creates the table and its triggers when missing, filling it from the orders, or, with `buildInStepsFrom`
    /// orders or more, empty with its triggers and the mark of a build in steps. True when all is in place.
    bool Create(qint64 buildInStepsFrom = kBuildInStepsFrom);
    /// Whether the totals hold every order: false while a build in steps is under way (readers read the orders).
    bool IsReady();
    /// One step of a build in steps, in one transaction: the week of days below the last step (the newest first)
    /// built from the orders, as the triggers keep every day already built. `done` once nothing is left (the mark
    /// gone). False when the store could not be written (another writer held it): try again later.
    bool BuildStep(bool& done);
    /// Whether every day's totals equal a count over the orders themselves.
    bool Agrees(bool& agrees);
    /// Builds the totals again from the orders (after a check found them out of step).
    bool Rebuild();
    /// Empties the totals without a trigger per order, for the caller that deletes every order in the same
    /// transaction: DropDeleteTrigger before the orders' delete, then Clear.
    bool DropDeleteTrigger();
    bool Clear();

    /// Count and totals of the orders created on the days `firstDay` to `lastDay` ("yyyy-MM-dd", both inclusive)
    /// that meet `groups` (conditions on OrderStatus only).
    bool DaysCountAndTotals(const QString& firstDay, const QString& lastDay, const TOrderSelection& groups,
        qint64& count, TOrderTotals& totals);

private:
    bool Run(const QString& sql);
    bool Build();
    bool CreateTable();
    /// Fills the days from `lowerDay` (or all, when empty) to before `upperDay` (or on, when empty) from the orders.
    bool Fill(const QString& lowerDay, const QString& upperDay);
    QString Trigger(const QString& kind) const;

    TSqliteDatabase& FDb;
    QString FTable;
    QString FTotals;
};
