#pragma once

#include <QString>
#include <memory>

class QLockFile;

/// One writer per database file: a lock file beside it ("<file>.lock") that a writer holds for its run (a
/// headless import; in the window an import, a title merge, clearing the orders, a restore), whatever
/// runtime folder each was started with. Readers (the window's browsing, an export, a report) take none:
/// the store lets them read while one writer writes. The lock file names its holder, so a refused writer can
/// say who has the file. A lock left by a process that died is taken over; the file is removed when the
/// holder releases it. Within one process the lock is shared: a run that holds it may call code that takes it
/// again (the headless import around the import run).
/// Any thread; one object is used by one thread.
class TDatabaseLock
{
public:
    enum THolder { lhWindow, lhImport };

    explicit TDatabaseLock(const QString& databaseFile);
    ~TDatabaseLock();
    TDatabaseLock(const TDatabaseLock&) = delete;
    TDatabaseLock& operator=(const TDatabaseLock&) = delete;

    static QString LockFileName(const QString& databaseFile);
    /// Whether another live process holds the lock of that file now (an import is writing).
    static bool HeldElsewhere(const QString& databaseFile);

    /// Takes the lock as that holder. False only when another live process holds it; a lock that cannot be
    /// created at all (a read-only folder) does not keep anyone out, since nothing can be written there.
    bool TryLock(THolder holder);
    bool IsLocked() const;
    /// Gives the lock up (this object's share of it in the process).
    void Unlock();
    /// Who holds the lock after a refused TryLock, e.g. "窗口程序" or "另一个导入任务(进程 123)".
    QString HolderText() const { return FHolderText; }
    /// The holder is the window program.
    bool HeldByWindow() const { return FHeldByWindow; }

private:
    QString FFileName;
    std::shared_ptr<QLockFile> FLock; ///< while held; shared by every holder in this process
    QString FHolderText;
    bool FHeldByWindow = false;
};
