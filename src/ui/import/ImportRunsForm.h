#pragma once

#include "store/ImportRuns.h"

#include <QDateTime>
#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;
class TDataModule1;

/// 导入记录: the shop's import runs, newest first (file, kind, start time, counts; 已撤销 for a run taken back,
/// 未完成 for one that ended without recording its end), and 撤销本次导入, which takes the newest run back after
/// a question saying what it removes and restores, under the store's write session (the lock, the refusal of a
/// damaged store, the day's backup). After a run is taken back every window hears it as the end of an import and
/// reads the store again. Window thread only.
class TImportRunsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TImportRunsForm(TDataModule1* dataModule, QWidget* parent = nullptr);

    /// The clock of the backup and of the time a run is marked taken back (tests).
    void SetClock(std::function<QDateTime()> clock) { FClock = std::move(clock); }
    /// Runs taken back since the window opened.
    int UndoneCount() const { return FUndoneCount; }

    /// The question asked before taking the run back.
    static QString UndoQuestion(const TImportRun& run, const TUndoPlan& plan);
    /// How a run's state reads in the list: "已撤销", "未完成" or empty.
    static QString StateText(const TImportRun& run);

    void FillRuns();
    void btnUndoClick();

private:
    TDataModule1* FDataModule;
    std::function<QDateTime()> FClock;
    QList<TImportRun> FRuns;
    TUndoPlan FPlan;
    int FUndoneCount = 0;

    QTableWidget* lvRuns = nullptr;
    QLabel* lbHint = nullptr;
    QPushButton* btnUndo = nullptr;
    QPushButton* btnClose = nullptr;
};
