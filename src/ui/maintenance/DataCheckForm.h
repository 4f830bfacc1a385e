#pragma once

#include "maintenance/DataCheck.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QThread;
class QTableWidget;
class TDataModule1;

/// The data check window (系统 → 数据检查…): lists the orders of the current shop that earlier versions stored
/// wrong and what the repair does with each; 修复 asks, keeps a backup of the store and repairs. The check reads
/// every order, so it runs on a thread of its own with its own connection (a large store takes seconds); the
/// repair runs on the window's connection. Window thread only.
class TDataCheckForm : public QDialog
{
    Q_OBJECT
public:
    TDataCheckForm(TDataModule1* dataModule, TDataCheck::TDateReader readDate, QWidget* parent = nullptr);
    ~TDataCheckForm() override;

    /// Whether the check is still reading the orders.
    bool Checking() const { return FThread != nullptr; }

    /// Orders rewritten or removed since the window opened, so the opener knows its list changed.
    int ChangedCount() const { return FChangedCount; }

    void btnRepairClick();

private:
    /// Checks the store again; the findings are listed when the check ends.
    void FormCreate();
    void ShowFindings(bool read);

    TDataModule1* FDataModule;
    TDataCheck::TDateReader FReadDate;
    TDataCheck FCheck;
    QThread* FThread = nullptr;
    int FChangedCount = 0;

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QTableWidget* lvFindings = nullptr;
    QLabel* lbSummary = nullptr;
    QPushButton* btnRepair = nullptr;
    QPushButton* btnClose = nullptr;
};
