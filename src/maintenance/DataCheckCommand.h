#pragma once

#include "DataCheck.h"

#include <QString>

class QTextStream;

/// Exit codes of the headless data check.
enum : int {
    CheckExitOk = 0, ///< nothing stored wrong, or everything found repaired
    CheckExitRunning = 1, ///< another writer holds the database file (with --repair)
    CheckExitStoreFailed = 4, ///< no database file, no orders table for the shop, or a table still to convert
    CheckExitRepairFailed = 5, ///< the store could not be read or the repair could not be written
    CheckExitBackupFailed = 7, ///< no backup could be written, so nothing was repaired
    CheckExitFound = 8, ///< orders stored wrong were found and are still there (not repaired, or undecidable)
};

/// The data check without a window: lists on `out` every order of the current shop stored wrong and what the
/// repair does with it; with `repair`, keeps a backup of the store and repairs (the answer the window asks
/// for). `readDate` reads a time text as the import does. Returns one of the exit codes above.
int RunDataCheckCommand(bool repair, const QString& databaseFile, const TDataCheck::TDateReader& readDate,
    QTextStream& out, QTextStream& err);
