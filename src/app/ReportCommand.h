#pragma once

#include "AppOptions.h"

class QTextStream;

/// Exit codes of the headless report.
enum : int {
    ReportExitOk = 0,
    ReportExitArguments = 2, ///< unknown kind, format, sort entry or time
    ReportExitStoreFailed = 4,
    ReportExitTemplateBroken = 6,
    ReportExitWriteFailed = 7,
};

/// The report without a window, as a script runs it: the same report the report window would prepare with
/// the options' choices (the window's defaults for those left out), written to --out in the format of its
/// extension. CSV needs only a QCoreApplication; the other formats a QApplication (the caller picks the
/// offscreen platform when there is no display). The caller has set up the settings and the shop identity.
/// Messages go to `err`. Returns one of the exit codes above.
int RunReportCommand(const TAppOptions& options, const QString& databaseFile, QTextStream& out, QTextStream& err);
