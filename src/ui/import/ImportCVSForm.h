#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <functional>
#include <memory>

class QDialog;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QThread;
class QTimer;
class TCSVReader;
class TDataModule1;
class TEventSource;
class TImportListener;

/// The import window (the class has always been named ImportCVSForm, CVS for CSV; it takes CSV exports and xlsx
/// workbooks alike): the user picks a marketplace export, its header is checked, and 开始导入 runs the
/// import on a worker thread while the window shows the running counts; afterwards 进入系统 closes it.
/// Closing during a run asks first; when the seller stops the run, it ends before its next order and commits
/// what it stored, and the window says how far it got before it closes; a run that ends while the question is
/// open is not stopped, and the window says it completed. A file that lacks a column the reports read is
/// imported only when the seller says so; after a run with failed lines, 失败明细 shows every one with its line
/// number and reason. Window thread only.
class TImportCVSForm : public QDialog
{
    Q_OBJECT
public:
    /// The help context of btnHelp: the page on exporting orders from the marketplace.
    static constexpr int HelpContext = 10100;

    explicit TImportCVSForm(TDataModule1* dataModule, QWidget* parent = nullptr);
    ~TImportCVSForm() override;

    /// Replaces the open-file dialog (tests); the chooser returns the chosen path or an empty text.
    void SetFileChooser(std::function<QString()> chooser) { FFileChooser = std::move(chooser); }
    bool IsRunning() const { return FThread != nullptr; }
    /// The failure log of the last run; empty when no line failed.
    QString FailureLog() const { return FFailureLog; }

    void done(int result) override;

signals:
    /// btnHelp asks the application for help with HelpContext.
    void HelpRequested(int helpContext);

private:
    void FormCreate();
    void btnSelectFileClick();
    void btnImportClick();
    void btnHelpClick();
    /// Shows the failure log of the run: every failed line with its number and reason.
    void btnFailuresClick();
    /// Asks whether to import a file that lacks a column the reports read; true to go on.
    bool ConfirmMissingColumns(const QString& fileName);
    void OnImportProgress(quint8 kind, int value);
    void ShowCounts();
    void ReaderFinished();
    /// After a close the seller asked for during the run: how it ended (stopped, or completed meanwhile).
    void SayHowTheRunEnded(bool stopped);
    QString ChooseFile();

    TDataModule1* FDataModule;
    std::unique_ptr<TEventSource> FEventSource;
    std::function<QString()> FFileChooser;
    int FNewCount = 0;
    int FUpdateCount = 0;
    int FFailCount = 0;
    std::unique_ptr<TImportListener> FProgress;
    TCSVReader* FReader = nullptr;
    QThread* FThread = nullptr;
    bool FCloseRequested = false;
    bool FRunEnded = false; ///< the end notice has come; the worker is only winding down
    bool FAsking = false; ///< the stop question is open
    bool FStopAnswered = false; ///< the seller answered 是 to the stop question of this run
    QString FRunError; ///< the run's error, kept from its end notice (the worker may be gone when it is needed)
    QString FFailureLog;
    int FCloseResult = Rejected;
    QElapsedTimer FLabelClock;
    QElapsedTimer FRunClock;
    QTimer* FLabelTimer = nullptr;

    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* btnHelp = nullptr;
    QLineEdit* edtFile = nullptr;
    QPushButton* btnSelectFile = nullptr;
    QLabel* lbInformation = nullptr;
    /// How far the run has read the file; busy when its size is not known (a pipe).
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* btnImport = nullptr;
    /// 失败明细: shown after a run in which lines failed.
    QPushButton* btnFailures = nullptr;
    QDialog* FFailureView = nullptr;
};
