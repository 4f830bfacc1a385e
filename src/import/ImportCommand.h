#pragma once

#include "base/ExitCode.h"

#include <QString>
#include <QStringList>

class QTextStream;

/// What the headless import is asked for.
struct TImportRequest
{
    QStringList Files; ///< imported one after another, each reported
    bool Strict = false; ///< refuse a file that lacks a column the reports read (else: a warning)
    /// --shop named the shop: a file of another marketplace shop than the one recorded goes in (else exit 3).
    bool ShopNamed = false;
};

/// The import without a window, as a scheduled job runs it: opens the database file (creating it and the
/// current shop's orders table when missing), checks each export's header, and runs the same import as the
/// window on the calling thread. Progress, the result of each file and its failed lines (the first 20, and
/// where the failure log lies) go to `out`; refusals, warnings about the header and problems to `err`.
/// The caller has set up the settings and the shop identity. The database file is locked for the run.
/// Returns the worst exit code of the files (base/ExitCode.h): ecRunning, ecFileRefused for a refused file
/// or one of which no order could be stored, ecStoreUnavailable, ecRunFailed for an interrupted run.
int RunImportCommand(const TImportRequest& request, const QString& databaseFile, QTextStream& out, QTextStream& err);
