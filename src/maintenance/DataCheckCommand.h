#pragma once

#include "DataCheck.h"
#include "base/ExitCode.h"

#include <QString>

class QTextStream;

/// The data check without a window: lists on `out` every order of the current shop stored wrong and what the
/// repair does with it; with `repair`, keeps a backup of the store and repairs (the answer the window asks
/// for). `readDate` reads a time text as the import does. Returns a TExitCode: 8 when orders stored wrong
/// are still there (found, or undecidable), 7 when no backup could be written (nothing repaired).
int RunDataCheckCommand(bool repair, const QString& databaseFile, const TDataCheck::TDateReader& readDate,
    QTextStream& out, QTextStream& err);
