#pragma once

#include <QMainWindow>

class QLabel;
class TDataModule1;

/// The main window: the shop's orders page by page, with counts and totals in the status bar.
/// Window thread only.
class TAppMainForm : public QMainWindow
{
    Q_OBJECT
public:
    explicit TAppMainForm(TDataModule1* dataModule, QWidget* parent = nullptr);

    /// Opens the store and makes sure the shop's table exists. False (after telling the user) when the
    /// program cannot go on.
    bool FormCreate();

    QLabel* StatusPanel(int index) const;

private:
    TDataModule1* FDataModule;
    QLabel* FStatusPanels[4] = {};
};
