#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class TDataModule1;

/// The item title merge window: the shop's item titles with their numbers of orders, narrowed by a filter
/// text; the chosen title can be renamed in every order, which merges it with an existing title of that
/// name. Window thread only.
class TUpdateItemTitleForm : public QDialog
{
    Q_OBJECT
public:
    explicit TUpdateItemTitleForm(TDataModule1* dataModule, QWidget* parent = nullptr);

    /// Reloads the titles and their counts; the first title the filter keeps is chosen.
    void FillTitleList();
    /// Orders renamed since the window opened, so the opener knows its title choices changed.
    int ChangedCount() const { return FChangedCount; }

    void btnUpdateTitleClick();

private:
    void FormCreate();
    /// Lists the titles the filter keeps; the current title stays chosen when it is still listed and
    /// keepCurrent is set, else the first one listed is chosen.
    void ShowTitles(bool keepCurrent);
    void lbItemsChange(QListWidgetItem* current);
    void edtTitleFilterChange();
    void Button2Click();

    TDataModule1* FDataModule;
    QStringList FTitles;
    QList<int> FCounts;
    int FChangedCount = 0;

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* edtTitleFilter = nullptr;
    QListWidget* lbItems = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* edtOldTitle = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* edtNewTitle = nullptr;
    QPushButton* btnUpdateTitle = nullptr;
    QPushButton* Button2 = nullptr;
};
