#pragma once

#include "export/ExportCommand.h"

#include <QString>
#include <QStringList>

/// What the command line asks for.
struct TAppOptions
{
    QString Shop; ///< --shop NAME; empty when not given
    bool ShopGiven = false;
    QString ConfigFile; ///< --config FILE: settings file instead of dbconfig.ini
    QStringList ImportFiles; ///< --import FILE, repeatable: import those exports without a window, then exit
    bool Strict = false; ///< --strict: refuse an export that lacks a column the reports read
    TExportRequest Export; ///< --export FILE and its choices: export without a window, then exit
    /// --report KIND --out FILE: write that report without a window, then exit. The choices left out are the
    /// report window's defaults.
    bool ReportGiven = false;
    QString ReportKind; ///< as given; checked by the report command
    QString ReportOut;
    QString ReportFrom; ///< --from "yyyy-MM-dd hh:mm:ss" (or a date), empty for the first order's
    QString ReportTo; ///< --to, empty for the last order's
    QStringList ReportStatuses; ///< --status, repeatable
    QStringList ReportTitles; ///< --title, repeatable
    QString ReportSort; ///< --sort: a sort entry such as 订单金额
    bool ReportAscending = false; ///< --asc
    bool ReportDescending = false; ///< --desc
    bool ReportByPayTime = false; ///< --paytime
    /// --summary: the dashboard's figures printed (or written to --out FILE.csv|.json), then exit.
    bool SummaryGiven = false;
    bool PaidOnly = false; ///< --paid-only, for --report, --export (Export.PaidOnly) and --summary
    QString BackupFile; ///< --backup FILE: a copy of the database written to FILE, then exit
    QString RestoreFile; ///< --restore FILE: the database's content replaced by that copy, then exit
    bool Check = false; ///< --check: list the orders stored wrong, then exit
    bool Repair = false; ///< --repair (with --check): back up the store and repair them
    QString CostsFile; ///< --costs FILE: read the shop's unit costs from FILE, then exit
    QStringList OpenFiles; ///< files named without an option: the window imports them
    bool ShowHelp = false;
    bool ShowVersion = false;
    QString Error; ///< set when the command line cannot be understood
    QString HelpText;
};

/// Parses the arguments (the first being the program). Never exits the process.
TAppOptions ParseAppOptions(const QStringList& arguments);

/// Why the settings file named by --config cannot be used (missing, a folder, unreadable, not a settings
/// file), naming it; empty when none was named or it reads. Running on other settings instead would put the
/// orders in another shop or store, so every command refuses to start.
QString ConfigFileError(const TAppOptions& options);

/// The shop identity to use: --shop, else [SHOP] Identity of the settings, else "TEST".
QString ChooseShopIdentity(const TAppOptions& options, const QString& configIdentity);
