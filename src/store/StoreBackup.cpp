#include "StoreBackup.h"

#include "Config.h"
#include "OrderTable.h"
#include "Sqlite.h"
#include "StoreCheck.h"
#include "base/FileReplacement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>
#include <fcntl.h>
#include <unistd.h>

namespace {
/// Room left over beyond the copy itself: the disk must not be filled to the last byte by a backup.
constexpr qint64 kSpareBytes = 16 * 1024 * 1024;

qint64 databaseBytes(const QString& databaseFile)
{
    const QFileInfo log(databaseFile + QStringLiteral("-wal"));
    return QFileInfo(databaseFile).size() + (log.exists() ? log.size() : 0);
}

/// Flushes a finished file to the disk before it is renamed into place.
bool syncFile(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadWrite) && ::fsync(file.handle()) == 0;
}

/// Copies the bytes of one file into a new one, in the kernel where it can.
bool copyFileBytes(const QString& source, const QString& target, QString& error)
{
    QFile from(source);
    QFile to(target);
    if (!from.open(QIODevice::ReadOnly) || !to.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = from.isOpen() ? to.errorString() : from.errorString();
        return false;
    }
    const qint64 size = from.size();
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::copy_file_range(from.handle(), nullptr, to.handle(), nullptr, size_t(size - done), 0);
        if (n <= 0)
            break;
        done += n;
    }
    // Another file system, or a kernel without it: through memory, a large block at a time.
    if (done < size && (from.seek(done) && to.seek(done))) {
        QByteArray block;
        while (done < size) {
            block = from.read(8 << 20);
            if (block.isEmpty() || to.write(block) != block.size())
                break;
            done += block.size();
        }
    }
    if (done != size || !to.flush()) {
        error = to.errorString().isEmpty() ? QStringLiteral("无法写入") : to.errorString();
        return false;
    }
    return true;
}

/// Copies the database `source` to `target` with the online backup, under the target's temporary name,
/// renamed into place once whole and on the disk. `sourceFailed` tells a source that cannot be read from a
/// target that cannot be written.
bool copyDatabase(const QString& source, const QString& target, QString& error, bool& sourceFailed)
{
    sourceFailed = false;
    TFileReplacement::RemoveLeftovers(target);
    const QString temporary = TFileReplacement::TemporaryName(target);
    QFile::remove(temporary);
    bool copied = false;
    {
        TSqliteDatabase from;
        if (!from.Open(source, TSqliteDatabase::TOpenMode::ReadOnly)) {
            error = from.LastError();
            sourceFailed = true;
            return false;
        }
        TSqliteStatement mode(from, QStringLiteral("pragma journal_mode"));
        const bool rollbackJournal = mode.Next() && mode.Text(0) != QLatin1String("wal");
        mode.Reset();
        if (rollbackJournal && from.Exec(QStringLiteral("begin"))
            && from.Exec(QStringLiteral("select count(*) from sqlite_master"))) {
            // Nobody else has the file open (it would be on the log then): while this read lasts no writer
            // can change the file, so its bytes are a whole copy, and copying them is much faster than
            // copying its pages one by one. A writer that comes meanwhile waits (up to 5 s) for the read.
            copied = copyFileBytes(source, temporary, error);
            from.Exec(QStringLiteral("commit"));
            if (!copied) {
                QFile::remove(temporary);
                return false;
            }
        }
    }
    if (copied) {
        if (!syncFile(temporary) || !TFileReplacement::Replace(temporary, target)) {
            error = QStringLiteral("无法写入 %1").arg(QDir::toNativeSeparators(target));
            QFile::remove(temporary);
            return false;
        }
        return true;
    }
    {
        TSqliteDatabase from;
        if (!from.Open(source, TSqliteDatabase::TOpenMode::ReadOnly)) {
            error = from.LastError();
            sourceFailed = true;
            return false;
        }
        // An empty file of its own, so the copy takes the source's page size and no log of its own.
        QFile created(temporary);
        if (!created.open(QIODevice::WriteOnly)) {
            error = created.errorString();
            return false;
        }
        created.close();
        TSqliteDatabase to;
        if (to.Open(temporary, TSqliteDatabase::TOpenMode::Inspect)) {
            // Nothing to undo in a file that is renamed into place only when whole.
            to.Exec(QStringLiteral("pragma journal_mode = off"));
            to.Exec(QStringLiteral("pragma synchronous = off"));
            copied = from.BackupTo(to);
        }
        if (!copied) {
            error = to.LastError();
            const int code = to.LastErrorCode() & 0xff;
            sourceFailed = code == SQLITE_CORRUPT || code == SQLITE_NOTADB || code == SQLITE_IOERR;
        }
    }
    if (copied) {
        // The copy carries the source's journal mark (the log, while the store is open): opened and closed as
        // the store is, it goes back to the rollback journal, so the file alone is whole for any reader.
        TSqliteDatabase to;
        copied = to.Open(temporary) && (to.Close(), true) && syncFile(temporary);
        if (!copied)
            error = to.LastError().isEmpty() ? QStringLiteral("无法写入") : to.LastError();
    }
    if (copied && !TFileReplacement::Replace(temporary, target)) {
        error = QStringLiteral("无法改名为 %1").arg(QDir::toNativeSeparators(target));
        copied = false;
    }
    if (!copied)
        QFile::remove(temporary);
    return copied;
}

/// A byte copy, for a file too damaged for SQLite to read: what is left of it is kept all the same.
bool copyBytes(const QString& source, const QString& target, QString& error)
{
    const QString temporary = TFileReplacement::TemporaryName(target);
    QFile::remove(temporary);
    QFile from(source);
    if (!from.copy(temporary)) {
        error = from.errorString();
        QFile::remove(temporary);
        return false;
    }
    if (!syncFile(temporary) || !TFileReplacement::Replace(temporary, target)) {
        error = QStringLiteral("无法写入 %1").arg(QDir::toNativeSeparators(target));
        QFile::remove(temporary);
        return false;
    }
    return true;
}

int countOrders(const QString& file)
{
    TSqliteDatabase db;
    if (!db.Open(file, TSqliteDatabase::TOpenMode::ReadOnly))
        return -1;
    TSqliteStatement query(db, QStringLiteral("select count(*) from %1").arg(GetOrderTableName()));
    return query.Next() ? query.Int(0) : -1;
}
} // namespace

TStoreBackup::TStoreBackup(const QString& databaseFile)
    : FDatabaseFile(databaseFile)
    , FFolder(DefaultFolder(databaseFile))
{ }

QString TStoreBackup::DefaultFolder(const QString& databaseFile)
{
    return QFileInfo(databaseFile).absoluteDir().filePath(QStringLiteral("备份"));
}

void TStoreBackup::UseSettings(const TConfig& config)
{
    const QString folder = config.Extra(QStringLiteral("BackupFolder")).trimmed();
    if (!folder.isEmpty())
        FFolder = QFileInfo(FDatabaseFile).absoluteDir().absoluteFilePath(folder);
    bool number = false;
    const int keep = config.Extra(QStringLiteral("BackupKeep")).toInt(&number);
    if (number && keep >= 1)
        FKeep = keep;
}

QString TStoreBackup::BackupName(const QDateTime& time) const
{
    const QFileInfo database(FDatabaseFile);
    const QString stem =
        database.completeBaseName() + QLatin1Char('-') + time.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString suffix = database.suffix().isEmpty() ? QString() : QLatin1Char('.') + database.suffix();
    QString name = stem + suffix;
    // Two in one second (the copy a restore keeps right after another): a number after the time.
    for (int n = 2; QFileInfo::exists(QDir(FFolder).filePath(name)); ++n)
        name = stem + QStringLiteral("-%1").arg(n) + suffix;
    return QDir(FFolder).filePath(name);
}

bool TStoreBackup::HasRoom(qint64 needed)
{
    const qint64 free = FFreeSpace ? FFreeSpace(FFolder) : QStorageInfo(FFolder).bytesAvailable();
    if (free < 0 || free >= needed + kSpareBytes)
        return true;
    FLackedRoom = true;
    FErrorText = QStringLiteral("备份文件夹 %1 所在的磁盘空间不足(需要约 %2 MB, 只剩 %3 MB), 这次没有备份订单数据")
                     .arg(QDir::toNativeSeparators(FFolder))
                     .arg((needed + kSpareBytes) / (1024 * 1024))
                     .arg(free / (1024 * 1024));
    return false;
}

void TStoreBackup::RemoveLeftovers() const
{
    // ".<backup name>.<pid>.tmp": each backup's name is new, so the leftovers are found by the folder's list.
    static const QRegularExpression leftover(QStringLiteral("^\\.(.+)\\.\\d+\\.tmp$"));
    const QString stem = QFileInfo(FDatabaseFile).completeBaseName() + QLatin1Char('-');
    const QStringList names = QDir(FFolder).entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        const QRegularExpressionMatch match = leftover.match(name);
        if (match.hasMatch() && match.captured(1).startsWith(stem))
            TFileReplacement::RemoveLeftovers(QDir(FFolder).filePath(match.captured(1)));
    }
}

TStoreBackup::TResult TStoreBackup::Make(const QDateTime& now)
{
    FLackedRoom = false;
    FErrorText.clear();
    FMadeFile.clear();
    if (!QFileInfo(FDatabaseFile).isFile())
        return brSkipped;
    if (!QDir().mkpath(FFolder)) {
        FErrorText = QStringLiteral("无法创建备份文件夹 %1").arg(QDir::toNativeSeparators(FFolder));
        return brWriteFailed;
    }
    RemoveLeftovers();
    if (!HasRoom(databaseBytes(FDatabaseFile)))
        return brNoRoom;
    const QString target = BackupName(now);
    QString error;
    bool sourceFailed = false;
    if (!copyDatabase(FDatabaseFile, target, error, sourceFailed)) {
        FErrorText = QStringLiteral("无法备份订单数据到 %1: %2").arg(QDir::toNativeSeparators(target), error);
        return sourceFailed ? brFailed : brWriteFailed;
    }
    FMadeFile = target;
    RemoveOld();
    return brDone;
}

TStoreBackup::TResult TStoreBackup::MakeDaily(const QDateTime& now)
{
    const QList<TBackupEntry> backups = List(false);
    for (const TBackupEntry& backup : backups)
        if (backup.Time.date() == now.date())
            return brSkipped;
    return Make(now);
}

TStoreBackup::TResult TStoreBackup::MakeTo(const QString& target)
{
    FLackedRoom = false;
    FErrorText.clear();
    FMadeFile.clear();
    if (!QFileInfo(FDatabaseFile).isFile()) {
        FErrorText = QStringLiteral("数据库文件 %1 不存在").arg(QDir::toNativeSeparators(FDatabaseFile));
        return brFailed;
    }
    const QString folder = QFileInfo(target).absolutePath();
    const QString keptFolder = FFolder;
    FFolder = folder;
    const bool room = HasRoom(databaseBytes(FDatabaseFile));
    FFolder = keptFolder;
    if (!room)
        return brNoRoom;
    QString error;
    bool sourceFailed = false;
    if (!copyDatabase(FDatabaseFile, target, error, sourceFailed)) {
        FErrorText = sourceFailed
            ? QStringLiteral("无法读取数据库文件 %1: %2").arg(QDir::toNativeSeparators(FDatabaseFile), error)
            : QStringLiteral("无法写入备份文件 %1: %2").arg(QDir::toNativeSeparators(target), error);
        return sourceFailed ? brFailed : brWriteFailed;
    }
    FMadeFile = target;
    return brDone;
}

QList<TBackupEntry> TStoreBackup::List(bool countOrders) const
{
    const QFileInfo database(FDatabaseFile);
    const QString suffix = database.suffix().isEmpty() ? QString() : QLatin1Char('.') + database.suffix();
    const QRegularExpression pattern(QLatin1Char('^') + QRegularExpression::escape(database.completeBaseName())
        + QStringLiteral("-(\\d{8}-\\d{6})(-\\d+)?") + QRegularExpression::escape(suffix) + QLatin1Char('$'));
    QList<TBackupEntry> entries;
    const QFileInfoList files = QDir(FFolder).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo& file : files) {
        const QRegularExpressionMatch match = pattern.match(file.fileName());
        if (!match.hasMatch())
            continue;
        TBackupEntry entry;
        entry.File = file.absoluteFilePath();
        entry.Time = QDateTime::fromString(match.captured(1), QStringLiteral("yyyyMMdd-HHmmss"));
        entry.Size = file.size();
        if (!entry.Time.isValid())
            continue;
        if (countOrders)
            entry.Orders = ::countOrders(entry.File);
        entries << entry;
    }
    // Newest first; within one second, the later number first.
    std::sort(entries.begin(), entries.end(), [](const TBackupEntry& a, const TBackupEntry& b) {
        return a.Time != b.Time              ? a.Time > b.Time
            : a.File.size() != b.File.size() ? a.File.size() > b.File.size()
                                             : a.File > b.File;
    });
    return entries;
}

void TStoreBackup::RemoveOld()
{
    const QList<TBackupEntry> backups = List(false);
    for (int i = FKeep; i < backups.size(); ++i)
        QFile::remove(backups[i].File);
}

bool TStoreBackup::Restore(const QString& backupFile, const QDateTime& now)
{
    FLackedRoom = false;
    FErrorText.clear();
    {
        // Only a whole copy replaces the store.
        TSqliteDatabase from;
        if (!from.Open(backupFile, TSqliteDatabase::TOpenMode::ReadOnly)) {
            FErrorText =
                QStringLiteral("无法读取备份文件 %1: %2").arg(QDir::toNativeSeparators(backupFile), from.LastError());
            return false;
        }
        bool failed = false;
        const QStringList problems = TStoreCheck::QuickCheck(from, failed);
        if (failed || !problems.isEmpty()) {
            FErrorText = QStringLiteral("备份文件 %1 已损坏: %2")
                             .arg(QDir::toNativeSeparators(backupFile),
                                 failed ? from.LastError() : problems.join(QLatin1String("; ")));
            return false;
        }
    }
    // The current content first, as one more backup; a file too damaged for SQLite is kept byte for byte.
    if (QFileInfo(FDatabaseFile).isFile()) {
        const TResult kept = Make(now);
        if (kept == brNoRoom) {
            FErrorText = QStringLiteral("%1, 所以没有恢复").arg(FErrorText);
            return false;
        }
        if (kept == brFailed || kept == brWriteFailed) {
            QString error;
            const QString target = BackupName(now);
            if (!QDir().mkpath(FFolder) || !copyBytes(FDatabaseFile, target, error)) {
                FErrorText = QStringLiteral("无法先备份当前的订单数据, 没有恢复: %1").arg(error);
                return false;
            }
            FErrorText.clear();
            FMadeFile = target;
        }
    }
    bool restored = false;
    {
        TSqliteDatabase from;
        TSqliteDatabase to;
        if (from.Open(backupFile, TSqliteDatabase::TOpenMode::ReadOnly) && to.Open(FDatabaseFile)) {
            // Online: every connection open on the store (the window's) sees the restored content at once.
            restored = from.BackupTo(to);
            if (!restored)
                FErrorText = QStringLiteral("恢复失败, 订单数据没有改变: %1").arg(to.LastError());
        } else if (!to.IsOpen()) {
            // Too damaged to open: nobody can be using it, so the file itself is replaced. A log left of
            // it would be replayed into the restored file.
            QString error;
            QFile::remove(FDatabaseFile + QStringLiteral("-wal"));
            QFile::remove(FDatabaseFile + QStringLiteral("-shm"));
            restored = copyBytes(backupFile, FDatabaseFile, error);
            if (!restored)
                FErrorText = QStringLiteral("恢复失败: %1").arg(error);
        } else {
            FErrorText =
                QStringLiteral("无法读取备份文件 %1: %2").arg(QDir::toNativeSeparators(backupFile), from.LastError());
        }
    }
    if (restored)
        TStoreCheck::Forget(FDatabaseFile);
    return restored;
}
