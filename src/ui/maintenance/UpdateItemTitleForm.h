#pragma once

#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QStringList>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTreeWidget;
class TDataModule1;
class TStoreWriteSession;

/// The item title merge window: the shop's item titles with their numbers of orders, narrowed by a filter
/// text; one or several chosen titles are merged into a new title (an existing one or another) after a
/// question that says how many orders change. Each merge is kept as a rule (TTitleRules) that later imports
/// apply too; the rules are listed below the titles, and one can be undone. Window thread only.
class TUpdateItemTitleForm : public QDialog
{
    Q_OBJECT
public:
    explicit TUpdateItemTitleForm(TDataModule1* dataModule, QWidget* parent = nullptr);
    ~TUpdateItemTitleForm() override;

    /// Reloads the titles and their counts; the first title the filter keeps is chosen.
    void FillTitleList();
    /// Reloads the merge rules.
    void FillRuleList();
    /// Orders whose title a merge or an undo changed since the window opened, so the opener knows its title
    /// choices and rows changed.
    int ChangedCount() const { return FChangedCount; }
    /// The clock that stamps new rules (tests set one).
    void SetClock(std::function<QDateTime()> now) { FNow = std::move(now); }

    void btnUpdateTitleClick();
    void btnUndoRuleClick();

private:
    void FormCreate();
    /// Lists the titles the filter keeps; the chosen titles stay chosen when they are still listed and
    /// keepCurrent is set, else the first one listed is chosen.
    void ShowTitles(bool keepCurrent);
    /// The chosen titles, in list order.
    QStringList ChosenTitles() const;
    void lbItemsChange(QListWidgetItem* current);
    void lbItemsSelectionChange();
    void edtTitleFilterChange();
    void Button2Click();
    /// Starts a change of the store (the one-writer lock, the day's backup), held while the result lives; null
    /// after saying why not.
    std::unique_ptr<TStoreWriteSession> BeginWrite();

    TDataModule1* FDataModule;
    QStringList FTitles;
    QList<int> FCounts;
    int FChangedCount = 0;
    std::function<QDateTime()> FNow;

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
    QLabel* lblRules = nullptr;
    QTreeWidget* lvRules = nullptr;
    QPushButton* btnUndoRule = nullptr;
};
