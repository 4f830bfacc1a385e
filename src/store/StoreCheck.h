#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>

class TSqliteDatabase;

/// SQLite's quick check of a database file, and its result remembered beside the file ("<file>.check": the
/// file's size and time, and those of its write-ahead log, with the result), so that an unchanged file is
/// not checked again. The memo lies beside the database rather than in the settings: every process that
/// writes the file (the window, a scheduled import with settings of its own) must find the same memo, and it
/// goes wherever the file goes.
/// Threads: Run on any thread (a connection of its own); Interrupt from any other while Run runs.
class TStoreCheck
{
public:
    enum TState {
        csUnknown, ///< not checked, changed since, or the check could not finish (stopped, locked)
        csWhole,
        csDamaged,
    };

    explicit TStoreCheck(const QString& databaseFile);
    TStoreCheck(const TStoreCheck&) = delete;
    TStoreCheck& operator=(const TStoreCheck&) = delete;

    static QString MemoFileName(const QString& databaseFile);

    /// The remembered result when it was taken of the file as it is now; csUnknown otherwise. A missing file
    /// is csUnknown.
    TState Remembered();
    /// Runs the quick check now on a connection of its own, which writes nothing to the file, and remembers
    /// a whole or damaged result.
    TState Run();
    /// Makes a running Run stop soon with csUnknown.
    void Interrupt();
    /// Why the file is damaged (SQLite's words), or why the check did not finish.
    QString Reason() const { return FReason; }

    /// After this process's own writes to a file it found whole (its connections closed): the memo of a whole
    /// file follows the file's new size and time, so the next start need not check it again. Does nothing
    /// when the memo says otherwise.
    static void Restamp(const QString& databaseFile);
    /// Whether this process has found the file whole, remembered or checked (it then vouches for its own
    /// writes, and a writer need not check again).
    static bool FoundWhole(const QString& databaseFile);
    /// Whether this process has found the file damaged and has not found it whole since.
    static bool FoundDamaged(const QString& databaseFile);
    /// SQLite's quick check of an open database, with the list of free pages: its problems (at most five), none
    /// for a whole one; `failed` when it could not run (see the connection's error).
    static QStringList QuickCheck(TSqliteDatabase& db, bool& failed);
    /// The file's content was replaced (a restore): what was found of it, here and in the memo, no longer holds.
    static void Forget(const QString& databaseFile);

private:
    void Remember(TState state);

    QString FFile;
    QString FReason;
    QMutex FMutex; ///< guards FDb against Interrupt
    TSqliteDatabase* FDb = nullptr;
    bool FInterrupted = false;
};
