#pragma once

#include <QString>

class QTextStream;

/// Exit codes of the headless import.
enum : int {
    ImportExitOk = 0,
    ImportExitRunning = 1, ///< the window program or another import holds the database file
    ImportExitFileRefused = 3,
    ImportExitStoreFailed = 4,
    ImportExitRunFailed = 5,
};

/// The import without a window, as a scheduled job runs it: opens the database file (creating it and the
/// current shop's orders table when missing), checks the export's header, and runs the same import as the
/// window on the calling thread. Progress and the final counts go to `out`, problems to `err`.
/// The caller has set up the settings and the shop identity. The database file is locked for the run.
/// Returns one of the exit codes above.
int RunImportCommand(const QString& fileName, const QString& databaseFile, QTextStream& out, QTextStream& err);
