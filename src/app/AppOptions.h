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
    QString ImportFile; ///< --import FILE: import that export without a window, then exit
    TExportRequest Export; ///< --export FILE and its choices: export without a window, then exit
    bool ShowHelp = false;
    bool ShowVersion = false;
    QString Error; ///< set when the command line cannot be understood
    QString HelpText;
};

/// Parses the arguments (the first being the program). Never exits the process.
TAppOptions ParseAppOptions(const QStringList& arguments);

/// The shop identity to use: --shop, else [SHOP] Identity of the settings, else "TEST".
QString ChooseShopIdentity(const TAppOptions& options, const QString& configIdentity);
