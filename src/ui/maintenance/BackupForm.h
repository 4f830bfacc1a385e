#pragma once

#include <QDateTime>
#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class QTreeWidget;
class TConfig;
class TDataModule1;

/// 系统 → 备份与恢复: the backups in the backup folder with their times and order counts, a backup made now,
/// and the restoring of one (after a question; the current content is kept first as one more backup). A
/// restore tells the main window (WM_SETTINGS_CHANGED 103), which shows what the store now holds.
/// Window thread only.
class TBackupForm : public QDialog
{
    Q_OBJECT
public:
    static const QString Caption; ///< "备份与恢复"

    /// Backs up and restores the database of dataModule, in the backup folder of config (TConfig::Instance()
    /// when null).
    explicit TBackupForm(TDataModule1* dataModule, TConfig* config = nullptr, QWidget* parent = nullptr);
    /// Tests: the time a backup is named by.
    void SetClock(std::function<QDateTime()> clock) { FClock = std::move(clock); }

    /// Restores the backup file into dataModule's database (its connection opened afresh on the result), with
    /// the writer's lock and a message on every failure; true when done. The main window is told.
    static bool RestoreBackup(QWidget* owner, TDataModule1* dataModule, const TConfig* config,
        const QString& backupFile, const QDateTime& now = QDateTime::currentDateTime());

    void FillBackupList();
    void btnBackupNowClick();
    void btnRestoreClick();

private:
    TDataModule1* FDataModule;
    TConfig* FConfig;
    std::function<QDateTime()> FClock;

    QLabel* lblFolder = nullptr;
    QTreeWidget* lvBackups = nullptr;
    QPushButton* btnBackupNow = nullptr;
    QPushButton* btnRestore = nullptr;
    QPushButton* btnClose = nullptr;
};
