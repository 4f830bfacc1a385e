#include "FolderWatchRun.h"

#include "AppMainForm.h"
#include "TrayIcon.h"
#include "base/EventManager.h"
#include "import/CSVReader.h"
#include "import/FolderWatch.h"
#include "store/Config.h"
#include "store/DataModule1.h"
#include "store/DatabaseLock.h"
#include "store/OrderTable.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QThread>

namespace {
const QString kTitle = QStringLiteral("自动导入订单文件");
} // namespace

TFolderWatchRun::TFolderWatchRun(TDataModule1* dataModule, TTrayIconW* trayIcon, QObject* parent)
    : QObject(parent)
    , FDataModule(dataModule)
    , FTrayIcon(trayIcon)
{
    setObjectName(QStringLiteral("FolderWatchRun"));
    connect(TEventManager::Instance(), &TEventManager::SettingsChanged, this, [this](int code) {
        if (code == SettingsSaved)
            ApplySettings();
    });
}

TFolderWatchRun::~TFolderWatchRun()
{
    FWatch.reset();
    // The program is ending mid-run: what was read so far is committed, the rest is left for next time.
    if (FThread) {
        FReader->RequestStop();
        // The worker may be waiting for a notice to be handled on this thread: keep handling until it ends.
        while (!FThread->wait(10))
            QCoreApplication::sendPostedEvents(TEventManager::Instance());
        delete FReader;
    }
}

QString TFolderWatchRun::DefaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
}

QString TFolderWatchRun::WatchedFolder() const
{
    return FWatch ? FWatch->Folder() : QString();
}

void TFolderWatchRun::ApplySettings()
{
    const TConfig* config = TConfig::Instance();
    const bool enabled = config && config->Extra(QStringLiteral("WatchEnabled")) == QLatin1String("1");
    QString folder = config ? config->Extra(QStringLiteral("WatchFolder")).trimmed() : QString();
    if (folder.isEmpty())
        folder = DefaultFolder();
    folder = QDir::cleanPath(QDir::fromNativeSeparators(folder));
    if (!enabled || folder.isEmpty()) {
        FWatch.reset();
        return;
    }
    if (FWatch && FWatch->Folder() == folder)
        return;
    const QString memory = !FMemoryFile.isEmpty() ? FMemoryFile : TFolderWatch::MemoryFileBeside(config->FileName());
    FWatch = std::make_unique<TFolderWatch>(folder, memory);
    FWatch->SetHandler(
        [this](const QString& fileName) { return Take(fileName) ? TFolderWatch::fhTaken : TFolderWatch::fhLater; });
    FWatch->Start();
}

bool TFolderWatchRun::Take(const QString& fileName)
{
    // One run at a time; and none while a window that may change the store is open over the main window
    // (the import window, the settings' clearing, a title merge), or another program's import writes.
    if (FThread || QApplication::activeModalWidget() || !FDataModule
        || TDatabaseLock::HeldElsewhere(FDataModule->DatabaseFile()))
        return false;
    const QString name = QFileInfo(fileName).fileName();
    // Without a column the reports read, the import window would ask first; nobody is there to answer.
    TColumnMap columns;
    if (TCSVReader::ReadColumns(fileName, columns) && !columns.MissingForReports().isEmpty()) {
        Notify(QStringLiteral("%1 未导入: 文件缺少报表要用的列: %2\n要导入它, 请用 导入订单数据。")
                   .arg(name, columns.MissingForReports().join(QStringLiteral("、"))));
        return true;
    }
    FFileName = fileName;
    // No notices while it runs: an import window's run that the seller starts meanwhile would take them for
    // its own. The main window is told of the end directly.
    FReader = new TCSVReader(fileName, FDataModule->DatabaseFile());
    // The file may have changed between the check and the run.
    FReader->SetStrictColumns(true);
    FThread = new QThread(this);
    FThread->setObjectName(QStringLiteral("WatchedImportRun"));
    FReader->moveToThread(FThread);
    connect(FThread, &QThread::started, FReader, &TCSVReader::Execute);
    // Direct: the window thread may be waiting for the worker and not running its event loop.
    connect(FReader, &TCSVReader::Finished, FThread, &QThread::quit, Qt::DirectConnection);
    connect(FThread, &QThread::finished, this, &TFolderWatchRun::RunFinished);
    FThread->start();
    return true;
}

void TFolderWatchRun::RunFinished()
{
    FThread->wait();
    const QString name = QFileInfo(FFileName).fileName();
    const QString counts = TCSVReader::CountsText(FReader->Counts(), FReader->PayTimeUnread());
    const QString error = FReader->ErrorText();
    const bool stored = FReader->NewCount() + FReader->UpdateCount() > 0;
    QString text;
    if (error.isEmpty())
        text = QStringLiteral("%1 已导入店铺 %2: %3").arg(name, ShopIdentity(), counts);
    else if (FReader->Refused())
        text = QStringLiteral("%1 未导入: %2").arg(name, error);
    else
        text = QStringLiteral("%1 导入中断: %2\n已经保存的订单: %3").arg(name, error, counts);
    if (!FReader->StoreWarning().isEmpty())
        text += QLatin1Char('\n') + FReader->StoreWarning();
    delete FReader;
    FReader = nullptr;
    FThread->deleteLater();
    FThread = nullptr;
    // The list, its choices and date range as after the import window's run.
    if (auto* window = qobject_cast<TAppMainForm*>(parent()); window && stored)
        window->HandleImportEvent(ImportFinished, 0);
    Notify(text);
}

void TFolderWatchRun::Notify(const QString& text)
{
    if (FNotify) {
        FNotify(kTitle, text);
        return;
    }
    if (FTrayIcon && FTrayIcon->Visible() && FTrayIcon->Icon())
        FTrayIcon->Icon()->showMessage(kTitle, text, QSystemTrayIcon::Information, 10000);
}
