#pragma once

#include <QString>

class QTextStream;

/// Exit codes of the headless backup and restore.
enum : int {
    BackupExitOk = 0,
    BackupExitLocked = 1, ///< another process is writing the database (restore only)
    BackupExitStoreFailed = 4, ///< the database (or, restoring, the backup) cannot be opened
    BackupExitDamaged = 5, ///< damaged, or the database could not be written
    BackupExitWriteFailed = 7, ///< the backup file cannot be written, or its disk is full
};

/// `--backup FILE`: a copy of the database, made with the online backup (an import may be writing
/// meanwhile), written whole to FILE or not at all. The caller has set up the settings and the shop.
int RunBackupCommand(const QString& target, const QString& databaseFile, QTextStream& out, QTextStream& err);

/// `--restore FILE`: puts a whole copy (a backup) in place of the database's content, the current content kept
/// first as one more backup in the backup folder of the settings. Takes the writer's lock for the run.
int RunRestoreCommand(const QString& backupFile, const QString& databaseFile, QTextStream& out, QTextStream& err);
