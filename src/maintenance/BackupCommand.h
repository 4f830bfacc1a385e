#pragma once

#include "base/ExitCode.h"

#include <QString>

class QTextStream;

/// `--backup FILE`: a copy of the database, made with the online backup (an import may be writing
/// meanwhile), written whole to FILE or not at all. The caller has set up the settings and the shop. Returns a
/// TExitCode: 5 for a damaged store, 7 when FILE cannot be written or its disk lacks room.
int RunBackupCommand(const QString& target, const QString& databaseFile, QTextStream& out, QTextStream& err);

/// `--restore FILE`: puts a whole copy (a backup) in place of the database's content, the current content kept
/// first as one more backup in the backup folder of the settings. Takes the writer's lock for the run. Returns a
/// TExitCode: 1 while another process writes, 4 for a backup that cannot be opened, 5 for a damaged one.
int RunRestoreCommand(const QString& backupFile, const QString& databaseFile, QTextStream& out, QTextStream& err);
