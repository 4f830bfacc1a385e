/*
 * Writes a file under a temporary name beside its target and renames it over the target only after
 * every write, flush and sync succeeded. Open clears stale temporaries of dead processes and
 * creates this one; the caller writes through Device; Commit runs Finish and then Replace. Any
 * failure goes through Fail, which records the reason and calls Discard to close and delete the
 * temporary file, so the target keeps its older content. FOpened and FFinished track the stage, so
 * Finish may run ahead of Commit, and Commit resets both so the object can be opened again.
 */
#include "FileReplacement.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <unistd.h>
#endif

TFileReplacement::TFileReplacement(const QString& target)
    : FTarget(target)
    , FFile(TemporaryName(target))
{ }

// The process id in the name keeps two processes writing the same target apart; e.g. target
// /d/a.xlsx in process 412 gives /d/.a.xlsx.412.tmp.
QString TFileReplacement::TemporaryName(const QString& target)
{
    const QFileInfo info(target);
    return info.dir().filePath(
        QStringLiteral(".%1.%2.tmp").arg(info.fileName()).arg(QCoreApplication::applicationPid()));
}

void TFileReplacement::RemoveLeftovers(const QString& target)
{
#ifdef Q_OS_UNIX
    const QFileInfo info(target);
    const QString prefix = QStringLiteral(".%1.").arg(info.fileName());
    const QDir dir = info.dir();
    for (const QString& name : dir.entryList({prefix + QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden)) {
        bool number = false;
        // The pid is the text between the prefix and the four-character ".tmp", 412 in the example
        // above. kill with signal 0 only probes; the file is removed only when the probe fails
        // with ESRCH (no such process), so files of running processes are kept.
        const qint64 pid = name.mid(prefix.size(), name.size() - prefix.size() - 4).toLongLong(&number);
        if (number && pid > 0 && pid != QCoreApplication::applicationPid() && ::kill(pid_t(pid), 0) != 0
            && errno == ESRCH)
            QFile::remove(dir.filePath(name));
    }
#else
    Q_UNUSED(target)
#endif
}

bool TFileReplacement::Replace(const QString& temporary, const QString& target)
{
#ifdef Q_OS_WIN
    // std::rename on Windows does not overwrite an existing file, so the target is removed first.
    QFile::remove(target);
#endif
    // The temporary file lies in the target's folder so that on POSIX the rename replaces the
    // target in one step.
    return std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) == 0;
}

bool TFileReplacement::WriteWhole(const QString& target, const QByteArray& data, QString* error)
{
    const QFileInfo info(target);
    // Replacing a link would cut it from the file it points to, which another program may read.
    const QString path = info.isSymLink() ? info.symLinkTarget() : target;
    TFileReplacement file(path);
    QString reason;
    // The first failing step sets reason and the later ones are skipped; permissions are copied
    // only when an older file exists.
    if (!file.Open())
        reason = file.ErrorText();
    else if (file.Device()->write(data) != data.size()
        || (info.exists() && !file.Device()->setPermissions(QFileInfo(path).permissions())))
        reason = file.Device()->errorString();
    else if (!file.Commit())
        reason = file.ErrorText();
    if (reason.isEmpty())
        return true;
    // Fail inside Open, Finish or Commit may already have removed the temporary file; Discard
    // checks before removing.
    file.Discard();
    if (error)
        *error = reason;
    return false;
}

bool TFileReplacement::Open()
{
    // Discarding first lets Open be called again after a failure without leaving an earlier
    // temporary file.
    Discard();
    FErrorText.clear();
    RemoveLeftovers(FTarget);
    if (!FFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return Fail(FFile.errorString());
    FOpened = true;
    return true;
}

bool TFileReplacement::Fail(const QString& reason)
{
    // The reason is stored before Discard, which leaves FErrorText alone, so ErrorText survives
    // the cleanup.
    FErrorText = reason;
    Discard();
    return false;
}

bool TFileReplacement::Finish()
{
    // Finish may be called by the caller and then again by Commit; the second call does nothing.
    if (FFinished)
        return true;
    if (!FOpened)
        return Fail(FErrorText.isEmpty() ? QStringLiteral("文件没有打开") : FErrorText);
    // A write that failed at any byte leaves the error set; the buffer's last bytes fail here at the latest.
    if (FFile.error() != QFileDevice::NoError)
        return Fail(FFile.errorString());
    // A writer may have closed the device itself when it ended (and flushed it then).
    if (FFile.isOpen()) {
        if (!FFile.flush())
            return Fail(FFile.errorString());
#ifdef Q_OS_UNIX
        if (::fsync(FFile.handle()) != 0)
            return Fail(QStringLiteral("写入磁盘失败"));
#endif
        FFile.close();
    }
    // close flushes once more and can still set an error; the file must also still exist to be
    // renamed.
    if (FFile.error() != QFileDevice::NoError || !FFile.exists())
        return Fail(FFile.errorString());
    FFinished = true;
    return true;
}

bool TFileReplacement::Commit()
{
    if (!Finish())
        return false;
    if (!Replace(FFile.fileName(), FTarget))
        return Fail(QStringLiteral("无法替换文件 %1").arg(QDir::toNativeSeparators(FTarget)));
    // After the rename the temporary name is gone, so the destructor's Discard finds nothing to
    // remove.
    FOpened = false;
    FFinished = false;
    return true;
}

void TFileReplacement::Discard()
{
    if (FFile.isOpen())
        FFile.close();
    // After a Commit the temporary name is gone; before it, whatever stands there is this process's own.
    if (FFile.exists())
        FFile.remove();
    FOpened = false;
    FFinished = false;
}
