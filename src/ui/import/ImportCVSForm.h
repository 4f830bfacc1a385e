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
/// number and reason. Several files may be chosen at once: they are imported one after another, each with its
/// result line; stopping stops the rest too. 导入记录 lists the shop's runs and takes the newest back. Window
/// thread only.
class TImportCVSForm : public QDialog
{
    Q_OBJECT
public:
    /// The help context of btnHelp: the page on exporting orders from the marketplace.
    static constexpr int HelpContext = 10100;

    explicit TImportCVSForm(TDataModule1* dataModule, QWidget* parent = nullptr);
    ~TImportCVSForm() override;

    /// Replaces the open-file dialog (tests); the chooser returns the chosen path or an empty text.
    void SetFileChooser(std::function<QString()> chooser);
    /// The same for several files at once; an empty list cancels.
    void SetFilesChooser(std::function<QStringList()> chooser) { FFilesChooser = std::move(chooser); }
    /// The files chosen, imported in this order.
    QStringList Files() const { return FFiles; }
    /// Takes the files as if chosen in the file dialog (dropped on a window, handed over by a second start):
    /// checked, then shown for 开始导入. Nothing while a run goes on.
    void SelectFiles(const QStringList& files);
    bool IsRunning() const { return FThread != nullptr; }
    /// The failure log of the last run that had failed lines; empty when no line failed.
    QString FailureLog() const { return FFailureLogs.isEmpty() ? QString() : FFailureLogs.last(); }

    void done(int result) override;

signals:
    /// btnHelp asks the application for help with HelpContext.
    void HelpRequested(int helpContext);

protected:
    /// Files dropped on the window are taken as chosen.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void FormCreate();
    void btnSelectFileClick();
    void btnImportClick();
    /// Imports the file FFiles[FFileIndex].
    void StartRun();
    /// After a file's run: its result among the others'.
    void ShowFileResult(const QString& result);
    /// The running line under the results of the files before.
    void ShowRunning(const QString& text);
    /// After the last file: 进入系统.
    void EndOfFiles();
    void btnRunsClick();
    void btnHelpClick();
    /// Shows the failure log of the run: every failed line with its number and reason.
    void btnFailuresClick();
    /// Asks whether to import a file that lacks a column the reports read; true to go on.
    bool ConfirmMissingColumns(const QString& fileName);
    /// Asks whether to import a file of another marketplace shop than the one recorded for the current shop;
    /// true to go on, with `allowed` set when the seller said so.
    bool ConfirmOtherShop(const QString& fileName, bool& allowed);
    void OnImportProgress(quint8 kind, int value);
    void ShowCounts();
    void ReaderFinished();
    /// After a close the seller asked for during the run: how it ended (stopped, or completed meanwhile).
    void SayHowTheRunEnded(bool stopped);
    QStringList ChooseFiles();

    TDataModule1* FDataModule;
    std::unique_ptr<TEventSource> FEventSource;
    std::function<QStringList()> FFilesChooser;
    QStringList FFiles;
    int FFileIndex = 0;
    QStringList FResults; ///< a line per file imported in this run of files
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
    QStringList FFailureLogs; ///< of the files that had failed lines, in order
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
    /// 导入记录: the shop's runs, and taking the newest back.
    QPushButton* btnRuns = nullptr;
    QDialog* FFailureView = nullptr;
};
