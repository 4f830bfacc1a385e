#pragma once

#include "DatabaseLock.h"

#include <QDateTime>
#include <QString>

/// What every change of the orders database begins with (an import, a title merge, clearing the orders, a
/// restore) and holds until it ends: the one-writer lock, the refusal of a store known to be damaged, and the
/// day's backup before the day's first change (when the program's settings are set up; code run without
/// them, such as a benchmark of the import alone, makes none). When it ends, a store this process found
/// whole keeps its check's memo (its own writes do not make it damaged).
/// Threads: the thread of the change; one object per change.
class TStoreWriteSession
{
public:
    enum TRefusal {
        wsNone,
        wsLocked, ///< another process is writing (Lock() says who)
        wsDamaged, ///< the file is known to be damaged
    };
    enum TCheck {
        KnownOnly, ///< refuse only a store already found damaged (the window checks in the background)
        CheckWhenUnknown, ///< run the quick check when nothing current is known (a scheduled import)
    };

    TStoreWriteSession(const QString& databaseFile, TDatabaseLock::THolder holder);
    ~TStoreWriteSession();
    TStoreWriteSession(const TStoreWriteSession&) = delete;
    TStoreWriteSession& operator=(const TStoreWriteSession&) = delete;

    /// Takes the lock, checks, makes the day's backup. False, with Refusal and ErrorText, when the change must
    /// not go ahead. A backup that could not be made does not stop the change: Warning says why.
    bool Begin(TCheck check = KnownOnly, bool dailyBackup = true, const QDateTime& now = QDateTime::currentDateTime());

    /// Whether the file begins as an SQLite database does.
    static bool IsDatabaseFile(const QString& fileName);

    TRefusal Refusal() const { return FRefusal; }
    /// The refusal, naming the file: "数据库文件 … 正由…使用" or "订单数据文件 … 已损坏…".
    QString ErrorText() const { return FErrorText; }
    QString Warning() const { return FWarning; }
    const TDatabaseLock& Lock() const { return FLock; }

private:
    QString FDatabaseFile;
    TDatabaseLock::THolder FHolder;
    TDatabaseLock FLock;
    TRefusal FRefusal = wsNone;
    QString FErrorText;
    QString FWarning;
};
