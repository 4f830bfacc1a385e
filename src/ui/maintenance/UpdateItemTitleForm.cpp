#include "UpdateItemTitleForm.h"

#include "base/MessageBox.h"
#include "maintenance/ItemTitleMerge.h"
#include "store/DataModule1.h"
#include "store/StoreWriteSession.h"
#include "ui/common/WidgetBuilders.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

TUpdateItemTitleForm::TUpdateItemTitleForm(TDataModule1* dataModule, QWidget* parent)
    : QDialog(parent)
    , FDataModule(dataModule)
{
    setObjectName(QStringLiteral("UpdateItemTitleForm"));
    setWindowTitle(QStringLiteral("更新宝贝标题"));
    // A window of its own (task bar button), minimisable, not resizable.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(691, 446);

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

    Label3 = NewLabel(this, "Label3", QStringLiteral("原标题"));
    edtOldTitle = NewLineEdit(this, "edtOldTitle");
    edtOldTitle->setReadOnly(true);
    edtOldTitle->setFrame(false);
    edtOldTitle->setStyleSheet(QStringLiteral("QLineEdit { background: palette(window); }"));
    Label4 = NewLabel(this, "Label4", QStringLiteral("新标题"));
    QFont bold = Label4->font();
    bold.setBold(true);
    Label4->setFont(bold);
    edtNewTitle = NewLineEdit(this, "edtNewTitle");

    btnUpdateTitle = NewButton(this, "btnUpdateTitle", QStringLiteral("修改标题"));
    btnUpdateTitle->setDefault(true);
    Button2 = NewDialogButton(this, "Button2", QStringLiteral("关闭"));

    auto* titles = new QGridLayout;
    titles->addWidget(Label3, 0, 0);
    titles->addWidget(edtOldTitle, 0, 1);
    titles->addWidget(Label4, 1, 0);
    titles->addWidget(edtNewTitle, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnUpdateTitle);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Label2);
    layout->addWidget(edtTitleFilter);
    layout->addWidget(lbItems, 1);
    layout->addLayout(titles);
    layout->addLayout(buttons);

    connect(lbItems, &QListWidget::currentItemChanged, this, &TUpdateItemTitleForm::lbItemsChange);
    connect(edtTitleFilter, &QLineEdit::textChanged, this, &TUpdateItemTitleForm::edtTitleFilterChange);
    connect(btnUpdateTitle, &QPushButton::clicked, this, &TUpdateItemTitleForm::btnUpdateTitleClick);
    connect(Button2, &QPushButton::clicked, this, &TUpdateItemTitleForm::Button2Click);

    FormCreate();
}

void TUpdateItemTitleForm::FormCreate()
{
    FillTitleList();
    edtNewTitle->setFocus();
}

void TUpdateItemTitleForm::FillTitleList()
{
    FDataModule->GetItemTitleCounts(FTitles, FCounts);
    ShowTitles(false);
}

void TUpdateItemTitleForm::ShowTitles(bool keepCurrent)
{
    const QString current =
        keepCurrent && lbItems->currentItem() ? lbItems->currentItem()->data(Qt::UserRole).toString() : QString();
    QListWidgetItem* chosen = nullptr;
    {
        // One choice after the list is built, not one per entry.
        const QSignalBlocker blocker(lbItems);
        lbItems->clear();
        const QString filter = edtTitleFilter->text();
        for (int i = 0; i < FTitles.size(); ++i) {
            if (!TItemTitleMerge::Matches(FTitles.at(i), filter))
                continue;
            auto* item = new QListWidgetItem(TItemTitleMerge::EntryText(FTitles.at(i), FCounts.value(i)), lbItems);
            item->setData(Qt::UserRole, FTitles.at(i));
            if (!chosen || (!current.isEmpty() && FTitles.at(i) == current))
                chosen = item;
        }
        lbItems->setCurrentItem(chosen);
    }
    // With nothing listed the edits keep what they hold.
    lbItemsChange(chosen);
}

void TUpdateItemTitleForm::lbItemsChange(QListWidgetItem* current)
{
    if (!current)
        return;
    edtOldTitle->setText(current->data(Qt::UserRole).toString());
    edtOldTitle->setCursorPosition(0);
    edtNewTitle->setText(edtOldTitle->text());
}

void TUpdateItemTitleForm::edtTitleFilterChange()
{
    ShowTitles(true);
}

void TUpdateItemTitleForm::btnUpdateTitleClick()
{
    const QString newTitle = TItemTitleMerge::CleanTitle(edtNewTitle->text());
    const QString oldTitle = TItemTitleMerge::CleanTitle(edtOldTitle->text());
    if (!TItemTitleMerge::CanRename(oldTitle, newTitle)) {
        TMessageBox::Show(this, TItemTitleMerge::RefusedMessage, TItemTitleMerge::Caption, TMessageBox::miError);
        return;
    }
    TStoreWriteSession session(FDataModule->DatabaseFile(), TDatabaseLock::lhWindow);
    if (!session.Begin()) {
        TMessageBox::Show(this, session.ErrorText(), TItemTitleMerge::Caption, TMessageBox::miError);
        return;
    }
    if (!session.Warning().isEmpty())
        TMessageBox::Show(this, session.Warning(), TItemTitleMerge::Caption, TMessageBox::miWarning);
    // 0 also when the rename failed: the store then keeps every order as it was.
    const int changed = FDataModule->UpdateItemTitle(oldTitle, newTitle);
    FChangedCount += changed;
    TMessageBox::Show(
        this, TItemTitleMerge::DoneMessage(changed), TItemTitleMerge::Caption, TMessageBox::miInformation);
    FillTitleList();
}

void TUpdateItemTitleForm::Button2Click()
{
    close();
}
