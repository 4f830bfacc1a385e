#pragma once

#include "base/DateTimeValue.h"
#include "browse/DateRangeMenu.h"
#include "export/ExportQuery.h"

#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QThread;
class QTimeEdit;
class TCSVWriter;
class TDataModule1;
class TEventSource;
class TPopupMenuDate;
class TProgressSink;

/// Where a state of the export window stands.
enum class TExportState {
    Idle, ///< nothing started since the window opened
    Starting, ///< a writer was started and has not reported its first row count yet
    Writing, ///< the writer is writing rows
    Done, ///< the last run is over (written, empty, stopped or failed)
};

/// The export window: the user narrows the orders by creation time, status and item title, picks the sort,
/// what to write (订单: a row per order; 宝贝明细: a row per item of those orders) and the columns, and 开始导出 asks
/// for a file and writes it on a worker thread with a connection of its own, showing the rows written. When the file is
/// complete it is shown in the file manager; a run that fails says why and leaves no file. Closing during a run asks
/// first, stops the writer before its next row and closes once it has ended. Window thread only.
class TExportDataForm : public QDialog
{
    Q_OBJECT
public:
    /// The file the user chose in the save dialog and the format of the chosen filter.
    struct TChosenFile
    {
        QString Name;
        TExportFormat Format = TExportFormat::CsvGbk;
    };
    /// The save dialog's filters, in order; the first is the default.
    static QStringList FileFilters();

    explicit TExportDataForm(TDataModule1* dataModule, QWidget* parent = nullptr);
    ~TExportDataForm() override;

    /// Replaces the save dialog (tests); an empty name cancels.
    void SetFileChooser(std::function<TChosenFile()> chooser) { FFileChooser = std::move(chooser); }
    /// Replaces the file manager that shows a finished file (tests).
    void SetFileShower(std::function<void(const QString&)> shower) { FFileShower = std::move(shower); }
    /// The clock of the quick date ranges and of the suggested file name.
    void SetClock(TClock clock);
    /// How often the bar moves during a run (tests ask for every row).
    void SetProgressInterval(int ms) { FProgressInterval = ms; }

    TExportState State() const { return FState; }
    bool IsRunning() const { return FThread != nullptr; }
    QString FileName() const { return FFileName; }
    TDateTime FirstOrderDate() const { return FFirstOrderDate; }
    TDateTime LastOrderDate() const { return FLastOrderDate; }
    /// The run fields of the latest export, as BuildExportSQL filled them.
    const TExportChoice& Choice() const { return FChoice; }
    TPopupMenuDate* DateMenu() const { return PopupMenuDate; }

    /// The whole statement from the controls; fills the run fields.
    TExportStatement BuildExportSQL();
    /// Whether 宝贝明细 is chosen: a row per item of the chosen orders.
    bool ExportsItems() const;

    void done(int result) override;

private:
    void FormCreate();
    void btnExportClick();
    void btnSelectAllClick();
    void btnUnSelectAllClick();
    void btnStatusSelAllClick();
    void btnStatusUnSelAllClick();
    void Button2Click();
    void Button1Click();
    void cbExportKindChange(int index);
    void OnExportProgress(quint8 kind, int value);
    void WriterFinished();
    void EnableExportControls(bool on);
    TChosenFile ChooseFile();
    void SetPickers(TDateTime start, TDateTime end);
    TDateTime PickerDateTime(const QDateEdit* date, const QTimeEdit* time) const;

    TDataModule1* FDataModule;
    TDateTime FFirstOrderDate = 0;
    TDateTime FLastOrderDate = 0;
    TExportChoice FChoice; ///< FStartDateTime, FEndDateTime, FStatusList, FItemList and the order
    QStringList FColumnList;
    QString FFileName;
    TCSVWriter* FWriter = nullptr;
    QThread* FThread = nullptr;
    int FRunNumber = 0;
    std::unique_ptr<TProgressSink> FListener;
    quint8 FLastKind = 0;
    TExportState FState = TExportState::Idle;
    std::unique_ptr<TEventSource> FEventSource;
    bool FCloseRequested = false;
    int FCloseResult = Rejected;
    int FProgressInterval = -1;
    TClock FClock = &TDateRangeMenu::SystemClock;
    std::function<TChosenFile()> FFileChooser;
    std::function<void(const QString&)> FFileShower;

    QLabel* Label1 = nullptr;
    QLabel* Label8 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label3 = nullptr;
    QDateEdit* dtpStartDate = nullptr;
    QTimeEdit* dtpStartTime = nullptr;
    QLabel* Label6 = nullptr;
    QDateEdit* dtpEndDate = nullptr;
    QTimeEdit* dtpEndTime = nullptr;
    QPushButton* btnSelectDate = nullptr;
    QLabel* Label4 = nullptr;
    QListWidget* cbStatusItems = nullptr;
    QPushButton* btnStatusSelAll = nullptr;
    QPushButton* btnStatusUnSelAll = nullptr;
    QLabel* Label5 = nullptr;
    QListWidget* cbItemList = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button1 = nullptr;
    QLabel* Label7 = nullptr;
    QComboBox* cbSortItem = nullptr;
    QComboBox* cbSortType = nullptr;
    QLabel* Label9 = nullptr;
    QComboBox* cbExportKind = nullptr; ///< 订单 or 宝贝明细
    QLabel* Label2 = nullptr;
    QListWidget* cbItems = nullptr;
    QPushButton* btnSelectAll = nullptr;
    QPushButton* btnUnSelectAll = nullptr;
    QPushButton* btnExport = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    TPopupMenuDate* PopupMenuDate = nullptr;
};

/// The export window while ShowExportForm shows it; null otherwise.
TExportDataForm* ExportDataForm();
/// Creates the export window over the owner, shows it modally, centred on the screen, and destroys it when
/// it closes. Window thread only.
void ShowExportForm(TDataModule1* dataModule, QWidget* owner);
