#pragma once

#include "maintenance/DataCheck.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;
class TDataModule1;

/// The data check window (系统 → 数据检查…): lists the orders of the current shop that earlier versions stored
/// wrong and what the repair does with each; 修复 asks, keeps a backup of the store and repairs. Window thread
/// only, on the window's own connection.
class TDataCheckForm : public QDialog
{
    Q_OBJECT
public:
    TDataCheckForm(TDataModule1* dataModule, TDataCheck::TDateReader readDate, QWidget* parent = nullptr);

    /// Orders rewritten or removed since the window opened, so the opener knows its list changed.
    int ChangedCount() const { return FChangedCount; }

    void btnRepairClick();

private:
    /// Checks the store again and lists what it finds.
    void FormCreate();

    TDataModule1* FDataModule;
    TDataCheck FCheck;
    int FChangedCount = 0;

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QTableWidget* lvFindings = nullptr;
    QLabel* lbSummary = nullptr;
    QPushButton* btnRepair = nullptr;
    QPushButton* btnClose = nullptr;
};
