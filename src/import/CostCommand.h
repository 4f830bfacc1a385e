#pragma once

#include "base/ExitCode.h"

#include <QString>

class QTextStream;

/// --costs FILE: reads a cost file (CostFile.h) into the current shop's cost table of the database file, and
/// says on `out` how many rows were added, changed and left as they were, and on `err` each line that gave no
/// row with its number and reason. Returns a TExitCode: 3 when the file is refused or none of its lines gives a
/// cost, 4 when the store cannot be opened for the shop, 1 when another process is writing it, 5 when storing
/// failed (nothing stored), 0 otherwise (lines that failed are said, as the order import says them).
int RunCostCommand(const QString& fileName, const QString& databaseFile, QTextStream& out, QTextStream& err);
