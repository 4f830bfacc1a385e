#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class TSqliteDatabase;

/// What the repair does with one order the check found.
enum class TDataRepair {
    Rewrite, ///< its order number or times are rewritten in the store's form
    Remove, ///< a second copy of an order stored rightly, or no order at all (a number that is no number)
    Keep, ///< cannot be decided from the store alone: left as it is
};

/// One order stored wrong, as the check found it, and what the repair would do with it.
struct TDataFinding
{
    qint64 RowId = 0;
    QString OrderID; ///< as stored
    QString CreateDate;
    QString PayDate;
    QStringList Problems; ///< what is wrong, in words for the seller
    TDataRepair Repair = TDataRepair::Keep;
    QString NewOrderID; ///< Rewrite: the values it takes
    QString NewCreateDate;
    QString NewPayDate;
    QString TrueOrderID; ///< Remove: the order number of the copy that stays; empty for no order at all

    /// What the repair does, in words for the seller.
    QString RepairText() const;
};

/// The data check: finds the orders that earlier versions stored wrong in the current shop's table and
/// repairs them. Wrong are an order number that is not all digits (a spreadsheet's number such as
/// 3.51531E+17, or the text forms ="…" and '…), a creation or payment time that is no date-time (the raw
/// text of a date the reader of the time could not read, such as 2019年3月6日), and the same order stored a
/// second time under a number a spreadsheet rounded (47698630793852700 beside 47698630793852718: the same
/// creation time, buyer and total amount, one number the other rounded to fewer digits).
/// The repair reads a time text again into "yyyy-MM-dd hh:mm:ss" (an unreadable payment time becomes
/// empty, as the import now stores it), writes a number's digits, removes a copy whose order is stored
/// rightly too, and removes a record whose number is no number at all (what a line break left of a line,
/// which the import now refuses). It never removes the only copy of a sale: a rounded number without its
/// true copy, or a creation time that cannot be read, is left and listed. Widget-free; the thread of the connection.
class TDataCheck
{
public:
    /// A time text in the store's form "yyyy-MM-dd hh:mm:ss", or empty when it cannot be read. The import's
    /// reading of dates, handed in by the caller, since a feature does not reach into another.
    using TDateReader = std::function<QString(const QString& text)>;

    explicit TDataCheck(TDateReader readDate);

    /// Looks at every order of the table; false (with LastError) when the store cannot be read.
    bool Run(TSqliteDatabase& db, const QString& tableName);
    const QList<TDataFinding>& Findings() const { return FFindings; }
    /// Findings the repair would change (rewrite or remove).
    int RepairableCount() const;

    /// Repairs every repairable finding of the last Run in one transaction; false (nothing changed, with
    /// LastError) when it cannot. *rewritten and *removed (when given) receive the counts.
    bool Repair(TSqliteDatabase& db, const QString& tableName, int* rewritten = nullptr, int* removed = nullptr);

    QString LastError() const { return FLastError; }
    /// Whether the last Run found the day totals out of step with the orders and built them again.
    bool TotalsRebuilt() const { return FTotalsRebuilt; }

    /// An order number in a spreadsheet's number form ("3.51531E+17", "4.76986307938527E+016",
    /// "47698630793852700.0") as the integer it stands for, and its significant digits; false for a text of
    /// another form.
    static bool ReadNumberForm(const QString& text, QString& digits, int& significant);
    /// Whether `mangled` (all digits) is `real` (all digits) as a spreadsheet keeps it: rounded to
    /// `significant` digits, or the same double.
    static bool IsRoundingOf(const QString& mangled, int significant, const QString& real);

private:
    bool Fail(TSqliteDatabase& db);

    TDateReader FReadDate;
    QList<TDataFinding> FFindings;
    QString FLastError;
    bool FTotalsRebuilt = false;
};

/// A backup of the database as it is now, made before a repair changes anything: one of the program's
/// backups (the backup folder of the settings, listed by 备份与恢复, counted among those kept). False (with
/// *error) when none could be made; the repair then does not run. *backupFile receives its name.
bool KeepBackupBeforeRepair(const QString& databaseFile, QString* backupFile, QString* error);
