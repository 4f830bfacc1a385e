/*
 * Writes the connection's database into a fresh temporary file through a separate SQLite handle
 * and the backup API, then has TFileReplacement move it over the target; a failure at any step
 * removes the temporary file and reports a message naming the target.
 */
#include "DatabaseCopy.h"

#include "Sqlite.h"
#include "base/FileReplacement.h"

#include <QDir>
#include <QFile>
#include <sqlite3.h>

bool CopyDatabase(TSqliteDatabase& db, const QString& target, QString* error)
{
    const auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (!db.IsOpen())
        return fail(QStringLiteral("数据库没有打开"));
    TFileReplacement::RemoveLeftovers(target);
    const QString temporary = TFileReplacement::TemporaryName(target);
    QFile::remove(temporary);
    sqlite3* copy = nullptr;
    // SQLite hands back a handle even when opening fails, except when it cannot allocate one, so
    // copy is null only for lack of memory.
    int rc = sqlite3_open_v2(QFile::encodeName(temporary).constData(), &copy,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    QString reason;
    if (rc == SQLITE_OK) {
        sqlite3_backup* backup = sqlite3_backup_init(copy, "main", db.Handle(), "main");
        if (backup) {
            // Steps of 1024 pages, waiting out another connection's write lock a little at a time.
            do {
                rc = sqlite3_backup_step(backup, 1024);
                if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
                    sqlite3_sleep(50);
            } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
            sqlite3_backup_finish(backup);
        }
        // sqlite3_backup_finish leaves the backup's outcome as the destination handle's error
        // code, so a finished copy reads SQLITE_OK here.
        rc = sqlite3_errcode(copy);
    }
    if (rc != SQLITE_OK)
        reason = copy ? QString::fromUtf8(sqlite3_errmsg(copy)) : QStringLiteral("out of memory");
    // A close failure is reported only when nothing failed earlier.
    if (sqlite3_close(copy) != SQLITE_OK && reason.isEmpty())
        reason = QStringLiteral("无法关闭副本");
    if (!reason.isEmpty()) {
        QFile::remove(temporary);
        return fail(QStringLiteral("无法复制数据库到 %1: %2").arg(QDir::toNativeSeparators(target), reason));
    }
    if (!TFileReplacement::Replace(temporary, target)) {
        QFile::remove(temporary);
        return fail(QStringLiteral("无法写入 %1").arg(QDir::toNativeSeparators(target)));
    }
    return true;
}
