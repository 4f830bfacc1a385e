#include "StartUp.h"

#include "AppOptions.h"
#include "base/DateTimeValue.h"
#include "base/EventManager.h"
#include "base/ExitCode.h"
#include "base/InstanceChannel.h"
#include "base/MessageBox.h"
#include "base/Utils2.h"
#include "export/ExportCommand.h"
#include "import/CostCommand.h"
#include "import/DateTimeText.h"
#include "import/ImportCommand.h"
#include "import/Provinces.h"
#include "maintenance/BackupCommand.h"
#include "maintenance/DataCheckCommand.h"
#include "reports/ReportCommand.h"
#include "reports/SummaryCommand.h"
#include "store/Config.h"
#include "store/DataModule1.h"
#include "store/OrderTable.h"
#include "store/StoreCheck.h"
#include "ui/common/AppIcon.h"
#include "ui/main/AppMainForm.h"
#include "ui/maintenance/StoreCheckRun.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTextStream>
#include <QTimer>
#include <QTranslator>
#include <memory>

namespace {
QStringList argumentList(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

QString settingsFileName(const TAppOptions& options)
{
    if (!options.ConfigFile.isEmpty())
        return options.ConfigFile;
    return TConfig::ChooseFileName(
        TUtils2::GetProgramFolder(), QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
}

/// What every command without a window sets up once its application object exists: the settings and the shop.
/// Returns the database file they name.
QString setUpHeadless(const TAppOptions& options)
{
    static TConfig config(settingsFileName(options));
    TConfig::SetInstance(&config);
    // The shop the seller last switched the window to, unless --shop names one.
    const QString windowShop = config.Extra(QStringLiteral("WindowShop"));
    SetShopIdentity(
        !options.ShopGiven && !windowShop.isEmpty() ? windowShop : ChooseShopIdentity(options, config.Identity));
    return TUtils2::ChooseDatabaseFile(config.DataSource);
}

/// --import FILE: no window and no display needed, so it runs from a scheduler too.
int runHeadlessImport(int argc, char** argv, const TAppOptions& options)
{
    QCoreApplication app(argc, argv);
    const QString database = setUpHeadless(options);
    TEventManager::Instance();
    ProvinceList();
    QTextStream out(stdout);
    QTextStream err(stderr);
    return RunImportCommand(
        {options.ImportFiles, options.Strict, options.ShopGiven && !options.Shop.isEmpty()}, database, out, err);
}

/// A command that only reads the store. Its connection begins and ends the write-ahead log, which changes the file:
/// a store known whole before would be unknown to the next check, and checked again whole (minutes at ten million
/// orders). It stays known whole.
template <typename F> int readingOnly(const QString& database, F run)
{
    const bool whole = TStoreCheck(database).Remembered() == TStoreCheck::csWhole;
    const int code = run();
    if (whole)
        TStoreCheck::Restamp(database);
    return code;
}

/// --export FILE: no window and no display needed; reads the database only, so the window may be open.
int runHeadlessExport(int argc, char** argv, const TAppOptions& options)
{
    QCoreApplication app(argc, argv);
    const QString database = setUpHeadless(options);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return readingOnly(database, [&] { return RunExportCommand(options.Export, database, out, err); });
}

/// --report KIND --out FILE: no window; a display only for the formats that draw pages.
int runHeadlessReport(int argc, char** argv, const TAppOptions& options)
{
    const bool rowsOnly = options.ReportOut.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive);
    std::unique_ptr<QCoreApplication> app;
    if (rowsOnly) {
        app = std::make_unique<QCoreApplication>(argc, argv);
    } else {
        // Pages are drawn with fonts and charts; with no display the offscreen platform draws them.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
            && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(argc, argv);
    }
    const QString database = setUpHeadless(options);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return readingOnly(database, [&] { return RunReportCommand(ReportRequestOf(options), database, out, err); });
}

/// --summary: no window and no display needed.
int runHeadlessSummary(int argc, char** argv, const TAppOptions& options)
{
    QCoreApplication app(argc, argv);
    const QString database = setUpHeadless(options);
    QTextStream out(stdout);
    QTextStream err(stderr);
    TSummaryRequest request;
    request.From = options.ReportFrom;
    request.To = options.ReportTo;
    request.Out = options.ReportOut;
    request.PaidOnly = options.PaidOnly;
    return readingOnly(database, [&] { return RunSummaryCommand(request, database, out, err); });
}

/// --backup FILE and --restore FILE: no window and no display needed.
int runHeadlessBackup(int argc, char** argv, const TAppOptions& options)
{
    QCoreApplication app(argc, argv);
    const QString database = setUpHeadless(options);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return options.BackupFile.isEmpty() ? RunRestoreCommand(options.RestoreFile, database, out, err)
                                        : RunBackupCommand(options.BackupFile, database, out, err);
}

/// --check [--repair]: no window; the times are read as the import reads them.
int runHeadlessCheck(int argc, char** argv, const TAppOptions& options)
{
    QCoreApplication app(argc, argv);
    const QString database = setUpHeadless(options);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QLocale locale = QLocale::system();
    return RunDataCheckCommand(
        options.Repair, database, [locale](const QString& text) { return ToDateTimeText(text, locale); }, out, err);
}

/// --costs FILE: no window and no display needed.
int runHeadlessCosts(int argc, char** argv, const TAppOptions& options)
{
    QCoreApplication app(argc, argv);
    const QString database = setUpHeadless(options);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return RunCostCommand(options.CostsFile, database, out, err);
}
} // namespace

TReportRequest ReportRequestOf(const TAppOptions& options)
{
    TReportRequest request;
    request.Kind = options.ReportKind;
    request.Out = options.ReportOut;
    request.From = options.ReportFrom;
    request.To = options.ReportTo;
    request.Statuses = options.ReportStatuses;
    request.Titles = options.ReportTitles;
    request.Sort = options.ReportSort;
    request.Ascending = options.ReportAscending;
    request.Descending = options.ReportDescending;
    request.ByPayTime = options.ReportByPayTime;
    request.PaidOnly = options.PaidOnly;
    return request;
}

bool InstallChineseTranslations(QCoreApplication& app, const QString& folder)
{
    // Every other text is Chinese, so Qt's own follow whatever the system's language. Without the translations
    // (qt6-translations-l10n) they stay English and the program still starts.
    auto translator = std::make_unique<QTranslator>(&app);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"),
            folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder))
        return false;
    // The desktop's own file dialog speaks the system's language: on a system that is not Chinese, Qt's dialog,
    // now Chinese, is the one that matches the program.
    if (QLocale::system().language() != QLocale::Chinese)
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    return QCoreApplication::installTranslator(translator.release());
}

int RunQuillmark(int argc, char** argv)
{
    QCoreApplication::setApplicationName(QStringLiteral("Quillmark"));
    QCoreApplication::setApplicationVersion(TUtils2::GetAppVersion());
    // Pickers, calendars and amounts follow the regional format; a C/POSIX system has none and gets zh_CN.
    QLocale::setDefault(DisplayLocale());
    const TAppOptions options = ParseAppOptions(argumentList(argc, argv));
    if (!options.Error.isEmpty()) {
        QTextStream(stderr) << options.Error << Qt::endl << Qt::endl << options.HelpText;
        return ecBadOptions;
    }
    if (options.ShowHelp) {
        QTextStream(stdout) << options.HelpText;
        return ecDone;
    }
    if (options.ShowVersion) {
        QTextStream(stdout) << TUtils2::GetAppTitle() << ' ' << TUtils2::GetAppVersion() << Qt::endl;
        return ecDone;
    }

    const QString configError = ConfigFileError(options);
    const bool backingUp = !options.BackupFile.isEmpty() || !options.RestoreFile.isEmpty();
    const bool headless = !options.ImportFiles.isEmpty() || !options.Export.FileName.isEmpty() || options.ReportGiven
        || options.Check || backingUp || !options.CostsFile.isEmpty() || options.SummaryGiven;
    if (headless && !configError.isEmpty()) {
        QTextStream(stderr) << configError << Qt::endl;
        return ecBadOptions;
    }
    if (!options.ImportFiles.isEmpty())
        return runHeadlessImport(argc, argv, options);
    if (!options.Export.FileName.isEmpty())
        return runHeadlessExport(argc, argv, options);
    if (options.ReportGiven)
        return runHeadlessReport(argc, argv, options);
    if (options.Check)
        return runHeadlessCheck(argc, argv, options);
    if (options.SummaryGiven)
        return runHeadlessSummary(argc, argv, options);
    if (backingUp)
        return runHeadlessBackup(argc, argv, options);
    if (!options.CostsFile.isEmpty())
        return runHeadlessCosts(argc, argv, options);

    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(TUtils2::GetAppTitle());
    QApplication::setWindowIcon(AppIcon());
    // Matches the installed desktop entry, so the desktop shows its icon and name for the windows.
    QGuiApplication::setDesktopFileName(TUtils2::GetAppId());
    // The main window hides to the notification area; the program ends when it closes for good, not when
    // its last visible window closes.
    QApplication::setQuitOnLastWindowClosed(false);
    InstallChineseTranslations(app);
    if (!configError.isEmpty()) {
        TMessageBox::Error(nullptr, configError);
        return ecBadOptions;
    }

    // Settings come first: the database file and the shop depend on them.
    static TConfig config(settingsFileName(options));
    TConfig::SetInstance(&config);
    TUtils2::SetContactLinks({config.ProductUrl, config.SupportQQ, config.SupportWangWang, config.QQChatEndpoint,
        config.WangWangChatEndpoint});
    // The dispatcher belongs to the window thread; the province list is complete before any worker reads it.
    TEventManager::Instance();
    ProvinceList();

    // A second start brings the running window to the front and hands it its files; only when that copy does
    // not answer is the seller told.
    if (TUtils2::IsAppRunning()) {
        if (TInstanceChannel::Send(options.OpenFiles))
            return ecDone;
        TMessageBox::Information(nullptr, QStringLiteral("系统已经运行中,请打开即可"), QStringLiteral("提示"));
        return ecRunning;
    }

    SetShopIdentity(ChooseShopIdentity(options, config.Identity));

    // The window browses while a scheduled import writes; it takes the writer's lock only around its own
    // changes (an import, a merge, clearing, a restore).
    TDataModule1 dataModule;
    auto mainForm = std::make_unique<TAppMainForm>(&dataModule);
    QObject::connect(mainForm.get(), &TAppMainForm::Closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    // Heard from the first turn of the message loop, by which time the window is made and shown.
    TInstanceChannel channel;
    QObject::connect(&channel, &TInstanceChannel::Requested, mainForm.get(), &TAppMainForm::ShowRequested);
    channel.Listen();
    // It has told why: the database file cannot be opened or made.
    if (!mainForm->FormCreate())
        return ecStoreUnavailable;
    mainForm->show();
    if (!options.OpenFiles.isEmpty())
        QTimer::singleShot(0, mainForm.get(), [&mainForm, &options] { mainForm->ImportFilesGiven(options.OpenFiles); });
    // The store's check, once the window shows its first page.
    auto storeCheck = std::make_unique<TStoreCheckRun>(&dataModule, &config, mainForm.get());
    storeCheck->Start();
    const int exitCode = app.exec();
    storeCheck.reset();
    mainForm.reset();
    const QString databaseFile = dataModule.DatabaseFile();
    dataModule.Close();
    // The window's own changes leave a file it found whole still known whole.
    TStoreCheck::Restamp(databaseFile);
    TUtils2::ReleaseAppLock();
    return exitCode;
}
