#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QWidget;
class TConfig;
class TDataModule1;

/// The settings window: page size, the shop title printed on reports, the list columns shown and the watch of
/// the downloads folder (WatchEnabled, WatchFolder), saved to the settings file; the backups' folder and how many are
/// kept; and the clearing of every order of the current shop. Saving tells the main window (WM_SETTINGS_CHANGED 102),
/// so does clearing (103). Window thread only.
class TSetupForm : public QDialog
{
    Q_OBJECT
public:
    /// Edits config (TConfig::Instance() when null); clears the orders of dataModule.
    explicit TSetupForm(TDataModule1* dataModule, TConfig* config = nullptr, QWidget* parent = nullptr);

    void btnSaveClick();
    void btnClearTableClick();
    void btnSelectAllClick();
    void btnUnSelectAllClick();

private:
    void FormCreate();
    void SetAllChecked(bool checked);
    void btnCloseClick();
    void btnBackupFolderClick();
    void btnWatchFolderClick();

    TDataModule1* FDataModule;
    TConfig* FConfig;

    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* EdtPageSize = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* edtShopTitle = nullptr;
    QLabel* Label3 = nullptr;
    QListWidget* cbItems = nullptr;
    QPushButton* btnSelectAll = nullptr;
    QPushButton* btnUnSelectAll = nullptr;
    QCheckBox* cbWatchFolder = nullptr;
    QLineEdit* edtWatchFolder = nullptr;
    QPushButton* btnWatchFolder = nullptr;
    QWidget* TabSheet2 = nullptr;
    QPushButton* btnClearTable = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* lblBackupFolder = nullptr;
    QLineEdit* edtBackupFolder = nullptr;
    QPushButton* btnBackupFolder = nullptr;
    QLabel* lblBackupKeep = nullptr;
    QSpinBox* edtBackupKeep = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnClose = nullptr;
};
