#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QThread;
class TCSVReader;
class TDataModule1;
class TFolderWatch;
class TTrayIconW;

/// The main window's side of watching the downloads folder: while the setting 监视下载文件夹 is on (also with
/// the window hidden in the notification area) each finished order export TFolderWatch finds there is
/// imported into the current shop by the same run the import window starts (TCSVReader on a worker thread),
/// the main window's list reloads as after an import, and a tray message says what was stored. A file that lacks a
/// column the reports read would need the seller's answer: it is not imported, and the message says why. The setting is
/// read again whenever the settings are saved. Window thread only.
class TFolderWatchRun : public QObject
{
    Q_OBJECT
public:
    /// Shows a message; the tray icon's balloon unless a test records it.
    using TNotify = std::function<void(const QString& title, const QString& text)>;

    /// The parent is the main window, whose list reloads after a run that stored orders.
    TFolderWatchRun(TDataModule1* dataModule, TTrayIconW* trayIcon, QObject* parent);
    ~TFolderWatchRun() override;

    /// Starts or stops watching as the settings say (WatchEnabled, WatchFolder).
    void ApplySettings();
    void SetNotify(TNotify notify) { FNotify = std::move(notify); }
    /// The memory of files already seen; beside the settings file by default. Set before ApplySettings.
    void SetMemoryFile(const QString& fileName) { FMemoryFile = fileName; }

    /// The folder watched now; empty when the watch is off.
    QString WatchedFolder() const;
    TFolderWatch* Watch() const { return FWatch.get(); }
    bool Running() const { return FThread != nullptr; }

    /// The folder watched when the settings name none.
    static QString DefaultFolder();

private:
    /// Starts the run of one finished file; false when it must wait (a run or a window that writes is busy).
    bool Take(const QString& fileName);
    void RunFinished();
    void Notify(const QString& text);

    TDataModule1* FDataModule;
    TTrayIconW* FTrayIcon;
    TNotify FNotify;
    QString FMemoryFile;
    std::unique_ptr<TFolderWatch> FWatch;
    TCSVReader* FReader = nullptr;
    QThread* FThread = nullptr;
    QString FFileName;
};
