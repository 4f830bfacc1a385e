/*
 * Two command-line entry points, one backing up the order database and one restoring it, each
 * returning an exit code. Each first checks that its source opens read-only as a database, then
 * hands the work to TStoreBackup. Messages go to `err` on failure and to `out` on success. Restore
 * also takes the database lock as an import. The lock object lives until the function returns, so
 * the restore runs within it.
 */
#include "BackupCommand.h"

#include "store/Config.h"
#include "store/DatabaseLock.h"
#include "store/Sqlite.h"
#include "store/StoreBackup.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace {
QString native(const QString& file)
{
    return QDir::toNativeSeparators(file);
}

/// Why the file cannot be opened as a database; empty when it can.
QString openProblem(const QString& file)
{
    // A missing path or a directory is reported without asking SQLite.
    if (!QFileInfo(file).isFile())
        return QStringLiteral("文件不存在");
    TSqliteDatabase db;
    return db.Open(file, TSqliteDatabase::TOpenMode::ReadOnly) ? QString() : db.LastError();
}
} // namespace

int RunBackupCommand(const QString& target, const QString& databaseFile, QTextStream& out, QTextStream& err)
{
    if (const QString problem = openProblem(databaseFile); !problem.isEmpty()) {
        err << QStringLiteral("无法打开数据库文件 %1: %2").arg(native(databaseFile), problem) << Qt::endl;
        return ecStoreUnavailable;
    }
    TStoreBackup backup(databaseFile);
    // A skipped backup counts as success and prints the same message as a finished one.
    switch (backup.MakeTo(target)) {
    case TStoreBackup::brDone:
    case TStoreBackup::brSkipped:
        break;
    case TStoreBackup::brFailed:
        err << backup.ErrorText() << Qt::endl;
        return ecRunFailed;
    case TStoreBackup::brNoRoom:
    // Lack of room and a failed write map to the same code.
    case TStoreBackup::brWriteFailed:
        err << backup.ErrorText() << Qt::endl;
        return ecOutputUnwritable;
    }
    out << QStringLiteral("已备份订单数据到 %1").arg(native(target)) << Qt::endl;
    return ecDone;
}

int RunRestoreCommand(const QString& backupFile, const QString& databaseFile, QTextStream& out, QTextStream& err)
{
    if (const QString problem = openProblem(backupFile); !problem.isEmpty()) {
        err << QStringLiteral("无法打开备份文件 %1: %2").arg(native(backupFile), problem) << Qt::endl;
        return ecStoreUnavailable;
    }
    TDatabaseLock lock(databaseFile);
    // A held lock makes the command return at once with ecRunning.
    if (!lock.TryLock(TDatabaseLock::lhImport)) {
        err << QStringLiteral("数据库文件 %1 正由%2使用, 请稍后再恢复").arg(native(databaseFile), lock.HolderText())
            << Qt::endl;
        return ecRunning;
    }
    TStoreBackup backup(databaseFile);
    // Settings are applied only when a config instance exists.
    if (TConfig::Instance())
        backup.UseSettings(*TConfig::Instance());
    if (!backup.Restore(backupFile)) {
        err << backup.ErrorText() << Qt::endl;
        // Lack of room gives the same code as a backup that had no room.
        return backup.LackedRoom() ? ecOutputUnwritable : ecRunFailed;
    }
    out << QStringLiteral("已用备份 %1 恢复订单数据").arg(native(backupFile));
    // Set when the old data was kept aside as a separate file, whose name is added to the message.
    if (!backup.MadeFile().isEmpty())
        out << QStringLiteral(", 原来的数据已另存为 %1").arg(native(backup.MadeFile()));
    out << Qt::endl;
    return ecDone;
}
