#include "DatabaseLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QMutex>

namespace {
// Beside the lock file: who holds it ("window" or "import"). The lock file itself records only the process.
QString holderFileName(const QString& lockFileName)
{
    return lockFileName + QStringLiteral(".holder");
}

/// The locks this process holds, by lock file: a second holder in the process shares the first one's.
QMutex& heldMutex()
{
    static QMutex mutex;
    return mutex;
}

QHash<QString, std::weak_ptr<QLockFile>>& heldLocks()
{
    static QHash<QString, std::weak_ptr<QLockFile>> locks;
    return locks;
}

QString lockKey(const QString& lockFileName)
{
    return QFileInfo(lockFileName).absoluteFilePath();
}

/// Releases a lock when its last holder in the process lets it go.
void releaseLock(QLockFile* lock, const QString& fileName)
{
    // Under the mutex: a holder arriving meanwhile must find the lock either held or gone.
    QMutexLocker locker(&heldMutex());
    auto& locks = heldLocks();
    const auto it = locks.constFind(lockKey(fileName));
    if (it != locks.cend() && it->expired())
        locks.erase(it);
    if (lock->isLocked()) {
        QFile::remove(holderFileName(fileName));
        lock->unlock();
    }
    delete lock;
}
} // namespace

TDatabaseLock::TDatabaseLock(const QString& databaseFile)
    : FFileName(LockFileName(databaseFile))
{ }

TDatabaseLock::~TDatabaseLock()
{
    Unlock();
}

QString TDatabaseLock::LockFileName(const QString& databaseFile)
{
    return databaseFile + QStringLiteral(".lock");
}

bool TDatabaseLock::HeldElsewhere(const QString& databaseFile)
{
    const QString fileName = LockFileName(databaseFile);
    {
        QMutexLocker locker(&heldMutex());
        if (heldLocks().value(lockKey(fileName)).lock())
            return false;
    }
    if (!QFile::exists(fileName))
        return false;
    QLockFile probe(fileName);
    probe.setStaleLockTime(0);
    if (probe.tryLock(0)) {
        probe.unlock();
        return false;
    }
    return probe.error() == QLockFile::LockFailedError;
}

bool TDatabaseLock::TryLock(THolder holder)
{
    if (FLock)
        return true;
    QMutexLocker locker(&heldMutex());
    if (std::shared_ptr<QLockFile> held = heldLocks().value(lockKey(FFileName)).lock()) {
        FLock = std::move(held);
        return true;
    }
    // A fresh account may not have its documents folder yet.
    QDir().mkpath(QFileInfo(FFileName).absolutePath());
    auto lock = std::make_unique<QLockFile>(FFileName);
    // Only a dead holder frees the lock: a writer may run for a long time.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        QFile who(holderFileName(FFileName));
        if (who.open(QIODevice::WriteOnly | QIODevice::Truncate))
            who.write(holder == lhWindow ? "window" : "import");
    } else if (lock->error() != QLockFile::LockFailedError) {
        return true;
    } else {
        qint64 pid = 0;
        QString host;
        QString name;
        lock->getLockInfo(&pid, &host, &name);
        QFile who(holderFileName(FFileName));
        const QByteArray role = who.open(QIODevice::ReadOnly) ? who.readAll().trimmed() : QByteArray();
        FHeldByWindow = role == "window";
        FHolderText = FHeldByWindow ? QStringLiteral("窗口程序(进程 %1)").arg(pid)
            : role == "import"      ? QStringLiteral("另一个导入任务(进程 %1)").arg(pid)
                                    : QStringLiteral("另一个程序(进程 %1)").arg(pid);
        return false;
    }
    const QString fileName = FFileName;
    FLock = std::shared_ptr<QLockFile>(lock.release(), [fileName](QLockFile* held) { releaseLock(held, fileName); });
    heldLocks().insert(lockKey(FFileName), FLock);
    return true;
}

bool TDatabaseLock::IsLocked() const
{
    return FLock != nullptr;
}

void TDatabaseLock::Unlock()
{
    FLock.reset();
}
