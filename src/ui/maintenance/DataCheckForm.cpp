/*
 * Shows the orders an earlier version stored wrongly and runs their repair. The constructor builds
 * the table and buttons, then calls FormCreate. FormCreate starts a thread that opens its own
 * store on the same database file and runs a fresh TDataCheck. When that thread finishes, its
 * result is copied into FCheck on the window thread, and ShowFindings fills the table and enables
 * 修复 if anything can be repaired. btnRepairClick takes the writer's lock, keeps a backup and
 * repairs through the window's store with the findings in FCheck. It then adds the changed count
 * to FChangedCount and starts the check again.
 */
#include "DataCheckForm.h"

#include "base/MessageBox.h"
#include "store/DataModule1.h"
#include "store/OrderTable.h"
#include "store/StoreWriteSession.h"
#include "ui/common/WidgetBuilders.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>
#include <memory>

namespace {
const QString kCaption = QStringLiteral("数据检查");
}

TDataCheckForm::TDataCheckForm(TDataModule1* dataModule, TDataCheck::TDateReader readDate, QWidget* parent)
    : QDialog(parent)
    , FDataModule(dataModule)
    , FReadDate(std::move(readDate))
    , FCheck(FReadDate)
{
    setObjectName(QStringLiteral("DataCheckForm"));
    setWindowTitle(kCaption);
    resize(860, 520);

    Label1 = NewLabel(this, "Label1", QStringLiteral("检查以前的版本存错的订单"));
    QFont large = Label1->font();
    large.setPixelSize(20);
    large.setBold(true);
    Label1->setFont(large);
    Label2 = NewLabel(this, "Label2",
        QStringLiteral(
            "以前的版本可能把表格软件改过的订单编号 (如 3.51531E+17) 和无法识别的时间 (如 2019年3月6日) "
            "原样存了下来, 这些订单不在按时间统计的报表里, 以后再导入原始文件时还会重复计算. "
            "修复会改正能够识别的时间和编号, 删除与正确订单重复的订单和不是订单的记录; 修复前先备份数据库."));
    Label2->setWordWrap(true);

    lvFindings = new QTableWidget(0, 4, this);
    lvFindings->setObjectName(QStringLiteral("lvFindings"));
    lvFindings->setHorizontalHeaderLabels(
        {QStringLiteral("订单编号"), QStringLiteral("创建时间"), QStringLiteral("问题"), QStringLiteral("处理")});
    lvFindings->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvFindings->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvFindings->verticalHeader()->setVisible(false);
    lvFindings->horizontalHeader()->setStretchLastSection(true);
    // Widths of the first three columns; the last, 处理, stretches over what is left.
    lvFindings->setColumnWidth(0, 170);
    lvFindings->setColumnWidth(1, 150);
    lvFindings->setColumnWidth(2, 230);

    lbSummary = NewLabel(this, "lbSummary", QString());
    btnRepair = NewButton(this, "btnRepair", QStringLiteral("修复"));
    btnClose = NewDialogButton(this, "btnClose", QStringLiteral("关闭"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lbSummary, 1);
    buttons->addWidget(btnRepair);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Label2);
    layout->addWidget(lvFindings, 1);
    layout->addLayout(buttons);

    connect(btnRepair, &QPushButton::clicked, this, &TDataCheckForm::btnRepairClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

    FormCreate();
}

TDataCheckForm::~TDataCheckForm()
{
    // A window closed while the check reads: it ends by itself, and is waited for.
    if (FThread) {
        // The thread uses only its own copies of the check, the flag, the file name and the table
        // name, so it can end without touching the window. FThread still being set means the
        // finished handler never ran to schedule deleteLater, so the thread is deleted here.
        FThread->wait();
        delete FThread;
    }
}

void TDataCheckForm::FormCreate()
{
    // Clears the old findings and disables 修复 until the new check ends.
    lvFindings->setRowCount(0);
    btnRepair->setEnabled(false);
    lbSummary->setText(QStringLiteral("正在检查订单..."));
    // Read here on the window thread, so the thread's lambda holds only values and shared
    // pointers, never this.
    const QString databaseFile = FDataModule->DatabaseFile();
    const QString table = GetOrderTableName();
    auto check = std::make_shared<TDataCheck>(FReadDate);
    auto read = std::make_shared<bool>(false);
    FThread = QThread::create([check, read, databaseFile, table] {
        // A store of the thread's own, so the check reads through a connection other than the
        // window's; if Open fails, Run is never called and *read stays false.
        TDataModule1 store;
        *read = store.Open(databaseFile) && check->Run(store.Database(), table);
    });
    // The window is the context object, so this handler runs on the window thread after the
    // thread's function has returned, and only then replaces FCheck.
    connect(FThread, &QThread::finished, this, [this, check, read] {
        FThread->deleteLater();
        FThread = nullptr;
        FCheck = *check;
        ShowFindings(*read);
    });
    FThread->start();
}

void TDataCheckForm::ShowFindings(bool read)
{
    // When Open failed, Run never ran, so an empty LastError is shown as the database not opening.
    if (!read) {
        lbSummary->setText(
            QStringLiteral("无法读取订单: %1")
                .arg(FCheck.LastError().isEmpty() ? QStringLiteral("数据库无法打开") : FCheck.LastError()));
        return;
    }
    const QList<TDataFinding>& findings = FCheck.Findings();
    lvFindings->setRowCount(int(findings.size()));
    for (int row = 0; row < findings.size(); ++row) {
        const TDataFinding& f = findings[row];
        const QString texts[] = {f.OrderID, f.CreateDate, f.Problems.join(QStringLiteral(", ")), f.RepairText()};
        for (int column = 0; column < 4; ++column) {
            auto* item = new QTableWidgetItem(texts[column]);
            // Each cell carries its full text as a tooltip, for values wider than their column.
            item->setToolTip(texts[column]);
            lvFindings->setItem(row, column, item);
        }
    }
    // Example: 5 findings of which 3 can be repaired read 发现5个有问题的订单, 可以修复3个, and 修复 is enabled.
    const int repairable = FCheck.RepairableCount();
    if (findings.isEmpty())
        lbSummary->setText(QStringLiteral("没有发现问题"));
    else
        lbSummary->setText(QStringLiteral("发现%1个有问题的订单, 可以修复%2个").arg(findings.size()).arg(repairable));
    btnRepair->setEnabled(repairable > 0);
}

void TDataCheckForm::btnRepairClick()
{
    const int repairable = FCheck.RepairableCount();
    // Does nothing while a check runs, because its result is about to replace FCheck, and nothing
    // when no finding can be repaired.
    if (FThread || repairable == 0)
        return;
    if (!TMessageBox::Confirm(this,
            QStringLiteral("将修复%1个订单: 改正能够识别的时间和编号, 删除重复的订单和不是订单的记录. "
                           "修复前先备份数据库. 是否现在修复?")
                .arg(repairable),
            kCaption))
        return;
    // One writer at a time, never into a store known to be damaged; the repair keeps its own backup just
    // before it, so no day's backup besides.
    TStoreWriteSession session(FDataModule->DatabaseFile(), TDatabaseLock::lhWindow);
    // The session lives until this method returns, so the lock covers the backup, the repair and
    // the messages after it.
    if (!session.Begin(TStoreWriteSession::KnownOnly, false)) {
        TMessageBox::Error(this, session.ErrorText(), kCaption);
        return;
    }
    QString backup, error;
    // A failed backup stops before any order is touched; on success, backup receives the copy's
    // path, which is shown at the end.
    if (!KeepBackupBeforeRepair(FDataModule->DatabaseFile(), &backup, &error)) {
        TMessageBox::Error(this, QStringLiteral("无法备份数据库, 没有修复: %1").arg(error), kCaption);
        return;
    }
    int rewritten = 0, removed = 0;
    // The repair works on the findings of the last finished check, through the window's connection
    // rather than the check thread's.
    if (!FCheck.Repair(FDataModule->Database(), GetOrderTableName(), &rewritten, &removed)) {
        TMessageBox::Error(this, QStringLiteral("修复失败, 没有改动任何订单: %1").arg(FCheck.LastError()), kCaption);
        FormCreate();
        return;
    }
    // Kept for ChangedCount; for example, 2 rewritten and 1 removed add 3.
    FChangedCount += rewritten + removed;
    TMessageBox::Information(this,
        QStringLiteral("修复完毕: 改正%1个订单, 删除%2个重复或不是订单的记录.\n修复前的数据库已备份到 %3")
            .arg(rewritten)
            .arg(removed)
            .arg(QDir::toNativeSeparators(backup)),
        kCaption);
    // Checks again, so the table shows what remains and 修复 is enabled only if more can be
    // repaired.
    FormCreate();
}
