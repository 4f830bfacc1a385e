/*
 * Builds and drives the item title merge window. FTitles and FCounts are parallel lists loaded
 * from the data module. ShowTitles rebuilds the list widget from them through the filter text, and
 * each row keeps its raw title in Qt::UserRole while its shown text also carries the count. The
 * current row sets the new title, and the selected rows set the old-title line. A merge or an undo
 * first asks a question, then opens a write session that is held across the change made through
 * TTitleRules, adds to FChangedCount, and reloads both lists.
 */
#include "UpdateItemTitleForm.h"

#include "base/MessageBox.h"
#include "maintenance/ItemTitleMerge.h"
#include "store/DataModule1.h"
#include "store/StoreWriteSession.h"
#include "store/TitleRules.h"
#include "ui/common/WidgetBuilders.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

TUpdateItemTitleForm::TUpdateItemTitleForm(TDataModule1* dataModule, QWidget* parent)
    : QDialog(parent)
    , FDataModule(dataModule)
{
    setObjectName(QStringLiteral("UpdateItemTitleForm"));
    setWindowTitle(QStringLiteral("更新宝贝标题"));
    // A window of its own (task bar button), minimisable; taller than the titles alone need, for the rules.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setMinimumSize(691, 520);
    resize(691, 580);

    Label1 = NewLabel(this, "Label1", QStringLiteral("修改订单数据的宝贝标题,以便更好的统计数据"));
    QFont large = Label1->font();
    large.setPixelSize(20);
    large.setBold(true);
    Label1->setFont(large);
    Label2 = NewLabel(this, "Label2",
        QStringLiteral("由于同一宝贝在销售过程中有修改过标题的情况下,虽然是同一宝贝但是标题不一致而无法放在一起统计,"
                       "此功能将相同的宝贝标题修改为一致，以更准确,更方便的进行销量统计."));
    Label2->setWordWrap(true);

    edtTitleFilter = NewLineEdit(this, "edtTitleFilter");
    edtTitleFilter->setPlaceholderText(QStringLiteral("输入文字筛选宝贝标题"));
    edtTitleFilter->setClearButtonEnabled(true);
    lbItems = NewListWidget(this, "lbItems");
    lbItems->setUniformItemSizes(true);
    // Several titles of one item are merged in one step (Ctrl or Shift with the mouse).
    lbItems->setSelectionMode(QAbstractItemView::ExtendedSelection);

    Label3 = NewLabel(this, "Label3", QStringLiteral("原标题"));
    edtOldTitle = NewLineEdit(this, "edtOldTitle");
    edtOldTitle->setReadOnly(true);
    edtOldTitle->setFrame(false);
    // The old title is read-only and painted in the window colour, so it reads as a caption rather
    // than a field to type in.
    edtOldTitle->setStyleSheet(QStringLiteral("QLineEdit { background: palette(window); }"));
    Label4 = NewLabel(this, "Label4", QStringLiteral("新标题"));
    QFont bold = Label4->font();
    bold.setBold(true);
    Label4->setFont(bold);
    edtNewTitle = NewLineEdit(this, "edtNewTitle");

    btnUpdateTitle = NewButton(this, "btnUpdateTitle", QStringLiteral("修改标题"));
    // As the default button, it is clicked when Enter is pressed in the new-title edit.
    btnUpdateTitle->setDefault(true);
    Button2 = NewDialogButton(this, "Button2", QStringLiteral("关闭"));

    lblRules = NewLabel(this, "lblRules", QStringLiteral("合并规则 (以后导入的订单也按这些规则修改标题):"));
    lvRules = new QTreeWidget(this);
    lvRules->setObjectName(QStringLiteral("lvRules"));
    lvRules->setRootIsDecorated(false);
    lvRules->setUniformRowHeights(true);
    lvRules->setHeaderLabels(
        {QStringLiteral("原标题"), QStringLiteral("新标题"), QStringLiteral("合并时间"), QStringLiteral("订单数")});
    lvRules->header()->setStretchLastSection(false);
    lvRules->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    lvRules->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    lvRules->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    lvRules->header()->setSectionResizeMode(3, QHeaderView::ResizeToContents);
    btnUndoRule = NewButton(this, "btnUndoRule", QStringLiteral("撤销"));
    btnUndoRule->setToolTip(QStringLiteral("撤销选中的合并规则, 恢复它修改过的订单标题"));

    auto* titles = new QGridLayout;
    titles->addWidget(Label3, 0, 0);
    titles->addWidget(edtOldTitle, 0, 1);
    titles->addWidget(Label4, 1, 0);
    titles->addWidget(edtNewTitle, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnUpdateTitle);
    auto* rulesRow = new QHBoxLayout;
    rulesRow->addWidget(lvRules, 1);
    auto* rulesButtons = new QVBoxLayout;
    rulesButtons->addWidget(btnUndoRule);
    rulesButtons->addStretch();
    rulesButtons->addWidget(Button2);
    rulesRow->addLayout(rulesButtons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Label2);
    layout->addWidget(edtTitleFilter);
    // The stretch factors 3 here and 2 for the rules row split any extra height between the title
    // list and the rules in a ratio of 3 to 2.
    layout->addWidget(lbItems, 3);
    layout->addLayout(titles);
    layout->addLayout(buttons);
    layout->addWidget(lblRules);
    layout->addLayout(rulesRow, 2);

    // Two signals are needed: the current item feeds the new title, and the selection feeds the
    // old-title line.
    connect(lbItems, &QListWidget::currentItemChanged, this, &TUpdateItemTitleForm::lbItemsChange);
    connect(lbItems, &QListWidget::itemSelectionChanged, this, &TUpdateItemTitleForm::lbItemsSelectionChange);
    connect(edtTitleFilter, &QLineEdit::textChanged, this, &TUpdateItemTitleForm::edtTitleFilterChange);
    connect(btnUpdateTitle, &QPushButton::clicked, this, &TUpdateItemTitleForm::btnUpdateTitleClick);
    connect(Button2, &QPushButton::clicked, this, &TUpdateItemTitleForm::Button2Click);
    // Undo is enabled only while a rule row is current, which covers the emptied list after a
    // reload.
    connect(lvRules, &QTreeWidget::currentItemChanged, this,
        [this](QTreeWidgetItem* current) { btnUndoRule->setEnabled(current != nullptr); });
    connect(btnUndoRule, &QPushButton::clicked, this, &TUpdateItemTitleForm::btnUndoRuleClick);

    // Every widget and connection must exist before the first fill, because filling writes into
    // the edits and the undo button.
    FormCreate();
}

TUpdateItemTitleForm::~TUpdateItemTitleForm() = default;

void TUpdateItemTitleForm::FormCreate()
{
    FillTitleList();
    FillRuleList();
    edtNewTitle->setFocus();
}

void TUpdateItemTitleForm::FillTitleList()
{
    // GetItemTitleCounts fills both lists. FCounts[i] is the order count of FTitles[i], and
    // FCounts.value gives 0 for a position it lacks.
    FDataModule->GetItemTitleCounts(FTitles, FCounts);
    // A reload does not keep the earlier choice: the first title the filter keeps becomes current.
    ShowTitles(false);
}

void TUpdateItemTitleForm::FillRuleList()
{
    lvRules->clear();
    // Rules belong to the database and the current order table, so each shop's table has its own
    // rules.
    TTitleRules rules(FDataModule->Database(), FDataModule->Connection().TableName());
    // When the module is disconnected or Load fails, the list stays empty and undo ends up
    // disabled.
    if (FDataModule->Connected() && rules.Load()) {
        for (const TTitleRule& rule : rules.Rules()) {
            auto* item = new QTreeWidgetItem(lvRules,
                {rule.OldTitle, rule.NewTitle, TItemTitleMerge::RuleTime(rule.CreatedAt),
                    QString::number(rule.Orders)});
            // btnUndoRuleClick reads the rule id back from column 0.
            item->setData(0, Qt::UserRole, rule.Id);
            item->setToolTip(0, rule.OldTitle);
            item->setToolTip(1, rule.NewTitle);
            item->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
        }
    }
    // topLevelItem(0) is null for an empty list, which leaves no current item.
    lvRules->setCurrentItem(lvRules->topLevelItem(0));
    btnUndoRule->setEnabled(lvRules->currentItem() != nullptr);
}

void TUpdateItemTitleForm::ShowTitles(bool keepCurrent)
{
    // The current title is remembered by its raw title rather than its row, because every row is
    // rebuilt below.
    const QString current =
        keepCurrent && lbItems->currentItem() ? lbItems->currentItem()->data(Qt::UserRole).toString() : QString();
    const QStringList chosenBefore = keepCurrent ? ChosenTitles() : QStringList();
    // The set gives a per-row lookup instead of scanning the list for each entry.
    const QSet<QString> chosen(chosenBefore.cbegin(), chosenBefore.cend());
    QListWidgetItem* currentItem = nullptr;
    {
        // One choice after the list is built, not one per entry.
        const QSignalBlocker blocker(lbItems);
        lbItems->clear();
        const QString filter = edtTitleFilter->text();
        QList<QListWidgetItem*> keep;
        for (int i = 0; i < FTitles.size(); ++i) {
            if (!TItemTitleMerge::Matches(FTitles.at(i), filter))
                continue;
            auto* item = new QListWidgetItem(TItemTitleMerge::EntryText(FTitles.at(i), FCounts.value(i)), lbItems);
            item->setData(Qt::UserRole, FTitles.at(i));
            // The first listed item is the fallback, and it is replaced by the row whose title
            // equals the remembered one. For example, if the filter keeps A, B and C and B was
            // current, B stays current; if B is filtered out, A becomes current.
            if (!currentItem || (!current.isEmpty() && FTitles.at(i) == current))
                currentItem = item;
            if (chosen.contains(FTitles.at(i)))
                keep << item;
        }
        // Setting the current item can change the selection, so the remembered titles are selected
        // again afterwards.
        lbItems->setCurrentItem(currentItem);
        for (QListWidgetItem* item : keep)
            item->setSelected(true);
    }
    // With nothing listed the edits keep what they hold.
    lbItemsChange(currentItem);
}

QStringList TUpdateItemTitleForm::ChosenTitles() const
{
    QStringList titles;
    // The rows are walked top to bottom, so the titles come in list order, not in the order they
    // were clicked.
    for (int i = 0; i < lbItems->count(); ++i)
        if (lbItems->item(i)->isSelected())
            titles << lbItems->item(i)->data(Qt::UserRole).toString();
    return titles;
}

void TUpdateItemTitleForm::lbItemsChange(QListWidgetItem* current)
{
    // A null current item, as after clearing to an empty list, leaves both edits as they are.
    if (!current)
        return;
    // This is called directly because the rebuild in ShowTitles blocks the selection signal.
    lbItemsSelectionChange();
    // The title clicked last is the one the others are merged into, unless another is typed.
    edtNewTitle->setText(current->data(Qt::UserRole).toString());
}

void TUpdateItemTitleForm::lbItemsSelectionChange()
{
    const QStringList chosen = ChosenTitles();
    // An empty selection keeps the last old-title text.
    if (chosen.isEmpty())
        return;
    // Several titles appear as one line, for example A、B.
    edtOldTitle->setText(chosen.join(QStringLiteral("、")));
    // The cursor is moved to the start so a long joined line shows its beginning.
    edtOldTitle->setCursorPosition(0);
}

void TUpdateItemTitleForm::edtTitleFilterChange()
{
    // keepCurrent is set so that titles still matching the filter stay chosen while the filter is
    // typed.
    ShowTitles(true);
}

std::unique_ptr<TStoreWriteSession> TUpdateItemTitleForm::BeginWrite()
{
    auto session = std::make_unique<TStoreWriteSession>(FDataModule->DatabaseFile(), TDatabaseLock::lhWindow);
    if (!session->Begin()) {
        TMessageBox::Show(this, session->ErrorText(), TItemTitleMerge::Caption, TMessageBox::miError);
        return nullptr;
    }
    if (!session->Warning().isEmpty())
        TMessageBox::Show(this, session->Warning(), TItemTitleMerge::Caption, TMessageBox::miWarning);
    // The lock lasts as long as the caller's pointer, which lives until its click handler returns,
    // so it covers the whole change.
    return session;
}

void TUpdateItemTitleForm::btnUpdateTitleClick()
{
    // The new title and the chosen titles are cleaned the same way before TitlesToMerge compares
    // them.
    const QString newTitle = TItemTitleMerge::CleanTitle(edtNewTitle->text());
    QStringList chosen;
    for (const QString& title : ChosenTitles())
        chosen << TItemTitleMerge::CleanTitle(title);
    const QStringList titles = TItemTitleMerge::TitlesToMerge(chosen, newTitle);
    // An empty result means TitlesToMerge refused the merge, and nothing is asked or written.
    if (titles.isEmpty()) {
        TMessageBox::Show(this, TItemTitleMerge::RefusedMessage, TItemTitleMerge::Caption, TMessageBox::miError);
        return;
    }
    int orders = 0;
    // Counts are found by looking each title up in FTitles; indexOf gives -1 for a miss, and
    // value(-1) adds 0. For example, titles with 12 and 3 orders give 15. A title that cleaning
    // altered is not found and adds 0.
    for (const QString& title : titles)
        orders += FCounts.value(FTitles.indexOf(title));
    if (!TMessageBox::Confirm(
            this, TItemTitleMerge::MergeQuestion(int(titles.size()), newTitle, orders), TItemTitleMerge::Caption))
        return;
    // The session is opened only after the user confirms, so a cancelled question takes no lock
    // and makes no backup.
    const std::unique_ptr<TStoreWriteSession> session = BeginWrite();
    if (!session)
        return;
    TTitleRules rules(FDataModule->Database(), FDataModule->Connection().TableName());
    const QDateTime now = FNow ? FNow() : QDateTime::currentDateTime();
    // A disconnected module gives -1 and takes the same failure path as a failed merge.
    const int changed = FDataModule->Connected()
        ? rules.Merge(titles, newTitle, now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))
        : -1;
    // The rules' own error text is preferred, with the data module's last error used when it is
    // empty.
    if (changed < 0) {
        // Nothing was changed: the store keeps every order and rule as it was.
        TMessageBox::Show(this,
            TItemTitleMerge::FailedMessage(rules.ErrorText().isEmpty() ? FDataModule->LastError() : rules.ErrorText()),
            TItemTitleMerge::Caption, TMessageBox::miError);
        return;
    }
    // changed is the number of orders whose title the merge rewrote.
    FChangedCount += changed;
    TMessageBox::Show(
        this, TItemTitleMerge::DoneMessage(changed), TItemTitleMerge::Caption, TMessageBox::miInformation);
    // Both lists are reloaded so the merged titles disappear and the new rule is listed.
    FillTitleList();
    FillRuleList();
}

void TUpdateItemTitleForm::btnUndoRuleClick()
{
    QTreeWidgetItem* current = lvRules->currentItem();
    if (!current)
        return;
    const qint64 ruleId = current->data(0, Qt::UserRole).toLongLong();
    TTitleRules rules(FDataModule->Database(), FDataModule->Connection().TableName());
    TTitleUndoCounts plan;
    // PlanUndo only counts, so no write session is needed yet. On failure the rules are reloaded,
    // since the chosen rule may no longer be there.
    if (!rules.PlanUndo(ruleId, plan)) {
        TMessageBox::Show(this, rules.ErrorText(), TItemTitleMerge::Caption, TMessageBox::miError);
        FillRuleList();
        return;
    }
    TTitleRule rule;
    // The rule is found by its id among Rules() for the question's text; it stays default-built if
    // no entry matches.
    for (const TTitleRule& r : rules.Rules())
        if (r.Id == ruleId)
            rule = r;
    if (!TMessageBox::Confirm(this, TItemTitleMerge::UndoQuestion(rule, plan), TItemTitleMerge::Caption))
        return;
    const std::unique_ptr<TStoreWriteSession> session = BeginWrite();
    if (!session)
        return;
    TTitleUndoCounts done;
    // done holds what Undo changed, and its Restored count is what FChangedCount takes.
    if (!rules.Undo(ruleId, done)) {
        TMessageBox::Show(this, rules.ErrorText(), TItemTitleMerge::Caption, TMessageBox::miError);
        FillRuleList();
        return;
    }
    FChangedCount += done.Restored;
    TMessageBox::Show(this, TItemTitleMerge::UndoneMessage(done), TItemTitleMerge::Caption, TMessageBox::miInformation);
    FillTitleList();
    FillRuleList();
}

void TUpdateItemTitleForm::Button2Click()
{
    close();
}
