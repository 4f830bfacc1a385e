#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class TSqliteDatabase;

/// Readies a shop's orders table for use, once per open: converts text an older program stored as GBK
/// bytes to UTF-8 (after copying the database aside), creates the indexes the list queries need, and keeps
/// running totals per (status, item title) that triggers hold correct whatever writes the table.
/// Used by TDataModule1 on its own thread; holds no state of its own between calls.
class TOrderTableSetup
{
public:
    TOrderTableSetup(TSqliteDatabase& db, const QString& tableName, const QString& databaseFile);

    /// Whether the name is one the store can place in a statement (letters, digits, underscores).
    static bool IsPlainName(const QString& tableName);
    /// The running-totals table of an orders table.
    static QString TotalsTableName(const QString& tableName);
    /// An amount column in whole cents, as the running totals add it up. Amounts beyond what any order can
    /// cost (left by older imports) are capped, so no sum over a whole shop can overflow and fail every write.
    static QString CentsExpression(const char* column);
    /// The statement that creates one of the triggers ("Insert", "Delete", "Update") that keep a totals table
    /// (`totalsTable`, keyed by `keyColumns`) true to the orders: `keyValues` gives each key's value of an order,
    /// with "%1" standing for new or old.
    static QString TotalsTrigger(const QString& ordersTable, const QString& totalsTable, const QString& kind,
        const QStringList& keyColumns, const QStringList& keyValues);
    /// Where ConvertToUtf8 copies the database before it changes anything: the first free name of
    /// "<file>.gbk-backup", "<file>.gbk-backup-2", ...
    static QString BackupFileName(const QString& databaseFile);

    /// Records that a table created by this program holds UTF-8 from the start.
    bool MarkUtf8();
    /// Converts the table's GBK text to UTF-8 in one transaction the first time it is seen; later calls only
    /// read the record of that check. False when the check, the backup or the conversion failed (the table
    /// is then left as it was).
    bool ConvertToUtf8();
    /// Whether the table is known to hold UTF-8 only (created so, or converted).
    bool IsMarkedUtf8();
    /// Creates the list and tracking-number indexes when missing.
    bool CreateIndexes();
    /// Drops them, in one transaction; CreateIndexes builds them again.
    bool DropIndexes();
    /// Whether the list index, which the list queries name, is there.
    bool HasListIndex();
    /// Creates the running totals and their triggers when missing (filling them from the table).
    bool CreateTotals();
    /// Deletes every order and resets the running totals, without firing a trigger per row.
    bool DeleteAllOrders();

private:
    bool Run(const QString& sql);
    /// Runs the work in a transaction of its own (a savepoint inside the caller's) and keeps it only when
    /// the work succeeds.
    bool InTransaction(const std::function<bool()>& work);
    bool HoldsGbkText(bool& holdsGbk);
    bool ConvertRows();
    QString TriggerStatement(const QString& kind) const;
    /// The list index first, then the tracking-number index.
    QStringList IndexNames() const;

    TSqliteDatabase& FDb;
    QString FTable;
    QString FTotals;
    QString FDatabaseFile;
};
