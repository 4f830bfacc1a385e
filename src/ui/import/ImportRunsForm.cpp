/*
 * Builds the 导入记录 window as a six-column read-only table of the shop's runs, a hint line, and an
 * undo button that acts only on the newest run. FillRuns reads the list and the undo plan from one
 * TImportRuns object, then sets the button and the hint from the plan's RunId. btnUndoClick checks
 * that the first row is still the planned run and asks with UndoQuestion. It then opens a write
 * session, takes the run back, refills the list and sends ImportFinished so other windows reload.
 * FClock supplies the time for both the session and the undone-at stamp.
 */
#include "ImportRunsForm.h"

#include "base/EventManager.h"
#include "base/MessageBox.h"
#include "store/DataModule1.h"
#include "store/OrderTable.h"
#include "store/StoreWriteSession.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// The caption shared by the undo button, its question and every message box the undo opens.
const QString kCaption = QStringLiteral("撤销本次导入");

// Only "items" reads as 宝贝明细; any other kind, empty or unknown, reads as 订单.
QString KindText(const QString& kind)
{
    return kind == QLatin1String("items") ? QStringLiteral("宝贝明细") : QStringLiteral("订单");
}

// For example, Counts(3, 1, 0) gives "新增3, 更新1, 失败0".
QString Counts(int added, int updated, int failed)
{
    return QStringLiteral("新增%1, 更新%2, 失败%3").arg(added).arg(updated).arg(failed);
}
} // namespace

TImportRunsForm::TImportRunsForm(TDataModule1* dataModule, QWidget* parent)
    : QDialog(parent)
    , FDataModule(dataModule)
    , FClock([] { return QDateTime::currentDateTime(); })
{
    setObjectName(QStringLiteral("ImportRunsForm"));
    setWindowTitle(QStringLiteral("导入记录"));
    resize(820, 420);

    // Columns 0 to 5 are start time, file, kind, order counts, item counts and state; FillRuns
    // fills them in this order and picks columns 1 and 5 by index for their tooltips.
    lvRuns = new QTableWidget(0, 6, this);
    lvRuns->setObjectName(QStringLiteral("lvRuns"));
    lvRuns->setHorizontalHeaderLabels({QStringLiteral("开始时间"), QStringLiteral("文件"), QStringLiteral("类型"),
        QStringLiteral("订单"), QStringLiteral("宝贝明细"), QStringLiteral("状态")});
    lvRuns->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvRuns->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvRuns->setSelectionMode(QAbstractItemView::SingleSelection);
    lvRuns->verticalHeader()->setVisible(false);
    lvRuns->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Only the file column stretches, so a long name gets the spare width and the other columns
    // fit their content.
    lvRuns->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);

    lbHint = new QLabel(this);
    lbHint->setObjectName(QStringLiteral("lbHint"));
    lbHint->setWordWrap(true);

    btnUndo = new QPushButton(kCaption, this);
    btnUndo->setObjectName(QStringLiteral("btnUndo"));
    // Not auto-default, so Enter goes to 关闭 (the default button) and never takes a run back.
    btnUndo->setAutoDefault(false);
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lbHint, 1);
    buttons->addWidget(btnUndo);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lvRuns);
    layout->addLayout(buttons);

    connect(btnUndo, &QPushButton::clicked, this, &TImportRunsForm::btnUndoClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    FillRuns();
}

// Undone is checked before Ended, so a run taken back reads 已撤销 even if its end was never
// recorded; an ended run that still stands reads empty.
QString TImportRunsForm::StateText(const TImportRun& run)
{
    if (run.Undone())
        return QStringLiteral("已撤销");
    if (!run.Ended())
        return QStringLiteral("未完成");
    return QString();
}

// The item sentence appears only when an item count is above zero: a plan of 5 removed and 2
// restored orders with no item changes gives just the order sentence and the closing line.
QString TImportRunsForm::UndoQuestion(const TImportRun& run, const TUndoPlan& plan)
{
    QString text =
        QStringLiteral("撤销 %1 开始的导入 \"%2\" 吗?\n").arg(run.StartedAt, QDir::toNativeSeparators(run.FileName));
    text += QStringLiteral("将删除这次新增的%1个订单, 恢复这次更新的%2个订单到导入前的内容")
                .arg(plan.OrdersRemoved)
                .arg(plan.OrdersRestored);
    if (plan.ItemsRemoved > 0 || plan.ItemsRestored > 0)
        text += QStringLiteral(";\n删除这次新增的%1条宝贝明细, 恢复这次更新的%2条")
                    .arg(plan.ItemsRemoved)
                    .arg(plan.ItemsRestored);
    return text + QStringLiteral("。\n撤销前先备份数据库; 撤销后不能再撤销更早的导入。");
}

void TImportRunsForm::FillRuns()
{
    // The list and the plan come from the same TImportRuns object, so the first row and the plan's
    // RunId describe the store at the same moment.
    TImportRuns runs(FDataModule->Database(), GetOrderTableName());
    FRuns = runs.List();
    FPlan = runs.Plan();
    lvRuns->setRowCount(int(FRuns.size()));
    for (int row = 0; row < FRuns.size(); ++row) {
        const TImportRun& run = FRuns[row];
        // For an items file the 订单 cell stays empty and the 宝贝明细 cell always shows; for an orders
        // file the item cell shows only when an item was added, updated or failed. An orders run
        // with 0/0/0 items leaves it empty.
        const QStringList cells {run.StartedAt, QFileInfo(run.FileName).fileName(), KindText(run.FileKind),
            run.FileKind == QLatin1String("items") ? QString()
                                                   : Counts(run.NewCount, run.UpdatedCount, run.FailedCount),
            run.FileKind == QLatin1String("items") || run.NewItems + run.UpdatedItems + run.FailedItems > 0
                ? Counts(run.NewItems, run.UpdatedItems, run.FailedItems)
                : QString(),
            StateText(run)};
        for (int column = 0; column < cells.size(); ++column) {
            auto* cell = new QTableWidgetItem(cells[column]);
            // The cell shows only the file name, and the tooltip gives the full path.
            if (column == 1)
                cell->setToolTip(QDir::toNativeSeparators(run.FileName));
            if (column == 5 && run.Undone())
                cell->setToolTip(QStringLiteral("撤销于 %1").arg(run.UndoneAt));
            lvRuns->setItem(row, column, cell);
        }
    }
    if (!FRuns.isEmpty())
        lvRuns->selectRow(0);
    // A plan RunId of 0 means nothing can be taken back; the hint then says whether no runs exist
    // or whether the newest one is already undone.
    btnUndo->setEnabled(FPlan.RunId != 0);
    if (FRuns.isEmpty())
        lbHint->setText(QStringLiteral("还没有导入记录"));
    else if (FPlan.RunId != 0)
        lbHint->setText(QStringLiteral("可以撤销最近一次导入 (第一行)"));
    else
        lbHint->setText(QStringLiteral("最近一次导入已经撤销; 更早的导入不能撤销"));
}

void TImportRunsForm::btnUndoClick()
{
    // The question and the undo must concern the same run, so nothing happens unless the plan
    // exists and the first listed run is the planned one.
    if (FPlan.RunId == 0 || FRuns.isEmpty() || FRuns.first().RunId != FPlan.RunId)
        return;
    if (!TMessageBox::Confirm(this, UndoQuestion(FRuns.first(), FPlan), kCaption))
        return;
    // One reading of the clock serves both the session's backup and the stamp written on the run.
    const QDateTime now = FClock();
    // The session is a local object that lasts until the function returns, so the undo below runs
    // inside it.
    TStoreWriteSession session(FDataModule->DatabaseFile(), TDatabaseLock::lhWindow);
    // When the session cannot begin, its error is shown and the store is left untouched.
    if (!session.Begin(TStoreWriteSession::KnownOnly, true, now)) {
        TMessageBox::Show(this, session.ErrorText(), kCaption, TMessageBox::miError);
        return;
    }
    // A warning does not stop the undo; it is shown and the undo continues.
    if (!session.Warning().isEmpty())
        TMessageBox::Show(this, session.Warning(), kCaption, TMessageBox::miWarning);
    TImportRuns runs(FDataModule->Database(), GetOrderTableName());
    TUndoPlan done;
    // The undone time is stored as yyyy-MM-dd hh:mm:ss text; `done` receives the counts actually
    // applied, which the final message reports instead of the plan's.
    if (!runs.Undo(FPlan.RunId, now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), &done)) {
        TMessageBox::Show(
            this, QStringLiteral("撤销失败, 数据没有改变: %1").arg(runs.ErrorText()), kCaption, TMessageBox::miError);
        // The list is refilled after a failure too, so the table and the plan match the store as
        // it now stands.
        FillRuns();
        return;
    }
    // Counted for UndoneCount, which reports how many runs were taken back while the window was
    // open.
    ++FUndoneCount;
    FillRuns();
    // The main list, its choices and totals are read again, as after an import.
    TEventManager::Instance()->Send(WM_ORDER_IMPORT, ImportFinished, 0);
    TMessageBox::Show(this,
        QStringLiteral("已撤销: 删除订单%1个, 恢复订单%2个, 删除宝贝明细%3条, 恢复宝贝明细%4条")
            .arg(done.OrdersRemoved)
            .arg(done.OrdersRestored)
            .arg(done.ItemsRemoved)
            .arg(done.ItemsRestored),
        kCaption, TMessageBox::miInformation);
}
