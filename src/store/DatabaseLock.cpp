#include "DatabaseLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

namespace {
// Beside the lock file: who holds it ("window" or "import"). The lock file itself records only the process.
QString holderFileName(const QString& lockFileName)
{
    return lockFileName + QStringLiteral(".holder");
}
} // namespace

TDatabaseLock::TDatabaseLock(const QString& databaseFile)
    : FFileName(LockFileName(databaseFile))
    , FLock(std::make_unique<QLockFile>(FFileName))
{
    // Only a dead holder frees the lock: the window may run for weeks.
    FLock->setStaleLockTime(0);
}

TDatabaseLock::~TDatabaseLock()
{
    if (FLock->isLocked()) {
        QFile::remove(holderFileName(FFileName));
        FLock->unlock();
    }
}

QString TDatabaseLock::LockFileName(const QString& databaseFile)
{
    return databaseFile + QStringLiteral(".lock");
}

bool TDatabaseLock::TryLock(THolder holder)
{
    if (FLock->isLocked())
        return true;
    // A fresh account may not have its documents folder yet.
    QDir().mkpath(QFileInfo(FFileName).absolutePath());
    if (FLock->tryLock(0)) {
        QFile who(holderFileName(FFileName));
        if (who.open(QIODevice::WriteOnly | QIODevice::Truncate))
            who.write(holder == lhWindow ? "window" : "import");
        return true;
    }
    if (FLock->error() != QLockFile::LockFailedError)
        return true;
    qint64 pid = 0;
    QString host;
    QString name;
    FLock->getLockInfo(&pid, &host, &name);
    QFile who(holderFileName(FFileName));
    const QByteArray role = who.open(QIODevice::ReadOnly) ? who.readAll().trimmed() : QByteArray();
    FHeldByWindow = role == "window";
    FHolderText = FHeldByWindow ? QStringLiteral("窗口程序(进程 %1)").arg(pid)
        : role == "import"      ? QStringLiteral("另一个导入任务(进程 %1)").arg(pid)
                                : QStringLiteral("另一个程序(进程 %1)").arg(pid);
    return false;
}

bool TDatabaseLock::IsLocked() const
{
    return FLock->isLocked();
}
