#pragma once

#include <QString>
#include <memory>

class QLockFile;

/// One writer per database file: a lock file beside it ("<file>.lock") that the window program holds for
/// its whole life and a headless import for its run, whatever runtime folder each was started with. The
/// lock file names its holder, so a refused writer can say who has the file. A lock left by a process that
/// died is taken over; the file is removed when the holder releases it.
/// Take it on the thread that starts the program, before other threads run.
class TDatabaseLock
{
public:
    enum THolder { lhWindow, lhImport };

    explicit TDatabaseLock(const QString& databaseFile);
    ~TDatabaseLock();
    TDatabaseLock(const TDatabaseLock&) = delete;
    TDatabaseLock& operator=(const TDatabaseLock&) = delete;

    static QString LockFileName(const QString& databaseFile);

    /// Takes the lock as that holder. False only when another live process holds it; a lock that cannot be
    /// created at all (a read-only folder) does not keep anyone out, since nothing can be written there.
    bool TryLock(THolder holder);
    bool IsLocked() const;
    /// Who holds the lock after a refused TryLock, e.g. "窗口程序" or "另一个导入任务(进程 123)".
    QString HolderText() const { return FHolderText; }
    /// The holder is the window program.
    bool HeldByWindow() const { return FHeldByWindow; }

private:
    QString FFileName;
    std::unique_ptr<QLockFile> FLock;
    QString FHolderText;
    bool FHeldByWindow = false;
};
