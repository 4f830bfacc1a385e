#pragma once

#include <QString>

class QCoreApplication;
struct TAppOptions;
struct TReportRequest;

/// The whole life of the program: command line, single-instance guard, settings, store, main window,
/// message loop. Returns the process exit code.
int RunQuillmark(int argc, char** argv);

/// Qt's own texts (dialog buttons, the file dialog, the calendar) in Chinese from qtbase_zh_CN.qm in the folder
/// (Qt's translations folder when empty), whatever the system's language; on a system that is not Chinese the
/// desktop's own dialogs, which would speak its language, give way to Qt's. False, changing nothing, when the
/// file is not there.
bool InstallChineseTranslations(QCoreApplication& app, const QString& folder = QString());

/// The report the command line's --report options ask for.
TReportRequest ReportRequestOf(const TAppOptions& options);
