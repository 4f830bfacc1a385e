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

    /// Creates the table and its triggers when missing, filling it from the orders. True when all is in place.
    bool Create();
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
    QString Trigger(const QString& kind) const;

    TSqliteDatabase& FDb;
    QString FTable;
    QString FTotals;
};
