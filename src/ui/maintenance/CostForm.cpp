/*
 * Dialog for the per-item cost table: rows keyed by merchant code or item title, each with a unit
 * cost, an optional start date and a note, plus the packaging cost per order and the postage
 * setting kept in TConfig. Every write begins a TStoreWriteSession under the window's lock, goes
 * through TCostTable on the data module's connection and ends with FillCostList, which reloads
 * FEntries and the grid and recounts uncosted items. Meanwhile a background thread opens its own
 * connection to read the sold item keys; the result comes back to the window thread as a queued
 * call, and ShowUncosted compares sales with the cost rows. The destructor stops that thread
 * before the dialog goes.
 */
#include "CostForm.h"

#include "base/MessageBox.h"
#include "export/CostExport.h"
#include "import/CostFile.h"
#include "store/Config.h"
#include "store/DataModule1.h"
#include "store/OrderTable.h"
#include "store/Sqlite.h"
#include "store/StoreWriteSession.h"
#include "ui/common/WidgetBuilders.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <atomic>
#include <thread>

const QString TCostForm::Caption = QStringLiteral("成本设置");

namespace {
// A message lists this many failed lines; the rest are counted.
constexpr int kFailuresShown = 20;
} // namespace

// One background read, shared by the thread and its queued result call through a shared_ptr so it
// outlives whichever of them ends last; the window holds it in FSoldRead only while it is the
// current read.
struct TCostForm::TSoldRead
{
    QString File;
    QString Table;
    TSqliteDatabase Db; ///< opened on the reading thread; interrupted from the window's
    QList<TSoldKey> Sold;
    // Meaningful only after the thread has finished; false after a failed open, a stop or a failed
    // query.
    bool Ok = false;
    // Atomic because the window thread sets it while the worker reads it.
    std::atomic_bool Stopped {false};
    // Joined on the window thread, either when the result arrives or in StopSoldRead.
    std::thread Thread;
};

// config may be null: the packaging field then shows zero, postage starts unchecked and
// SettingsChanged never saves.
TCostForm::TCostForm(TDataModule1* dataModule, TConfig* config, QWidget* parent)
    : QDialog(parent)
    , FDataModule(dataModule)
    , FConfig(config)
{
    setObjectName(QStringLiteral("CostForm"));
    setWindowTitle(Caption);
    resize(760, 560);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(NewLabel(this, "lblCosts",
        QStringLiteral("按商家编码或宝贝标题填写每件商品的成本; 成本有变化时, 加一行新的起始日期, "
                       "之前的订单仍按原来的成本计算。")));
    lvCosts = new QTableWidget(0, TCostTable::Captions().size(), this);
    lvCosts->setObjectName(QStringLiteral("lvCosts"));
    lvCosts->setHorizontalHeaderLabels(TCostTable::Captions());
    lvCosts->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Cells are never edited in place; changes go through the editor fields and the buttons, and
    // every write rebuilds the grid from FEntries.
    lvCosts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvCosts->verticalHeader()->hide();
    lvCosts->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    layout->addWidget(lvCosts, 1);

    auto* editor = new QGridLayout;
    cbKind = NewComboBox(this, "cbKind");
    cbKind->addItems({TCostTable::KindText(TCostKind::MerchantCode), TCostTable::KindText(TCostKind::Title)});
    edtKey = NewLineEdit(this, "edtKey");
    edtCost = NewLineEdit(this, "edtCost");
    edtCost->setPlaceholderText(QStringLiteral("元"));
    chkFromDate = new QCheckBox(QStringLiteral("起始日期"), this);
    chkFromDate->setObjectName(QStringLiteral("chkFromDate"));
    dtpFromDate = NewDateEdit(this, "dtpFromDate");
    dtpFromDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // Starts on today's date and disabled; chkFromDate's toggle enables it.
    dtpFromDate->setDate(QDate::currentDate());
    dtpFromDate->setEnabled(false);
    edtNote = NewLineEdit(this, "edtNote");
    editor->addWidget(cbKind, 0, 0);
    editor->addWidget(edtKey, 0, 1, 1, 3);
    editor->addWidget(NewLabel(this, "lblCost", QStringLiteral("单位成本")), 1, 0);
    editor->addWidget(edtCost, 1, 1);
    editor->addWidget(chkFromDate, 1, 2);
    editor->addWidget(dtpFromDate, 1, 3);
    editor->addWidget(NewLabel(this, "lblNote", QStringLiteral("备注")), 2, 0);
    editor->addWidget(edtNote, 2, 1, 1, 3);
    editor->setColumnStretch(1, 1);
    layout->addLayout(editor);

    auto* buttons = new QHBoxLayout;
    btnAdd = NewButton(this, "btnAdd", QStringLiteral("添加"));
    btnChange = NewButton(this, "btnChange", QStringLiteral("修改"));
    btnDelete = NewButton(this, "btnDelete", QStringLiteral("删除"));
    btnPaste = NewButton(this, "btnPaste", QStringLiteral("粘贴"));
    btnPaste->setToolTip(QStringLiteral("粘贴从表格复制的多行: 商家编码(或类型和编码/标题)、单位成本、起始日期、备注"));
    btnImport = NewButton(this, "btnImport", QStringLiteral("导入…"));
    btnExport = NewButton(this, "btnExport", QStringLiteral("导出…"));
    for (QPushButton* b : {btnAdd, btnChange, btnDelete, btnPaste, btnImport, btnExport})
        buttons->addWidget(b);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    auto* uncosted = new QHBoxLayout;
    lblUncosted = NewLabel(this, "lblUncosted", QString());
    btnAddUncosted = NewButton(this, "btnAddUncosted", QStringLiteral("把它们加入成本表"));
    uncosted->addWidget(lblUncosted, 1);
    uncosted->addWidget(btnAddUncosted);
    layout->addLayout(uncosted);

    auto* settings = new QHBoxLayout;
    edtPackaging = NewLineEdit(this, "edtPackaging");
    edtPackaging->setText(TCostTable::CostText(FConfig ? FConfig->PackagingCostCents() : 0));
    chkPostage = new QCheckBox(QStringLiteral("邮费计入成本"), this);
    chkPostage->setObjectName(QStringLiteral("chkPostage"));
    chkPostage->setChecked(FConfig && FConfig->PostageIsCost());
    settings->addWidget(NewLabel(this, "lblPackaging", QStringLiteral("每单包装成本 (元)")));
    settings->addWidget(edtPackaging);
    settings->addWidget(chkPostage);
    settings->addStretch(1);
    btnClose = NewButton(this, "btnClose", QStringLiteral("关闭"));
    settings->addWidget(btnClose);
    layout->addLayout(settings);

    connect(btnAdd, &QPushButton::clicked, this, &TCostForm::btnAddClick);
    connect(btnChange, &QPushButton::clicked, this, &TCostForm::btnChangeClick);
    connect(btnDelete, &QPushButton::clicked, this, &TCostForm::btnDeleteClick);
    connect(btnPaste, &QPushButton::clicked, this, &TCostForm::btnPasteClick);
    connect(btnImport, &QPushButton::clicked, this, &TCostForm::btnImportClick);
    connect(btnExport, &QPushButton::clicked, this, &TCostForm::btnExportClick);
    connect(btnAddUncosted, &QPushButton::clicked, this, &TCostForm::btnAddUncostedClick);
    connect(lvCosts, &QTableWidget::itemSelectionChanged, this, &TCostForm::lvCostsSelectionChanged);
    connect(chkFromDate, &QCheckBox::toggled, dtpFromDate, &QDateEdit::setEnabled);
    connect(edtPackaging, &QLineEdit::editingFinished, this, &TCostForm::SettingsChanged);
    connect(chkPostage, &QCheckBox::toggled, this, &TCostForm::SettingsChanged);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // The cost list comes first, so the uncosted label shows its counting state until the read
    // returns.
    FillCostList();
    StartSoldRead();
}

TCostForm::~TCostForm()
{
    StopSoldRead();
}

void TCostForm::StartSoldRead()
{
    // Each start makes a new TSoldRead; FSoldRead names the current one, and the queued call
    // checks it against that.
    auto read = std::make_shared<TSoldRead>();
    read->File = FDataModule->DatabaseFile();
    // File and table name are taken here on the window thread; the worker touches only its own
    // TSoldRead.
    read->Table = GetOrderTableName();
    FSoldRead = read;
    read->Thread = std::thread([this, read] {
        // Asked to stop before the connection was open, the interrupt found nothing to stop: look once more.
        if (read->Db.Open(read->File)) {
            // Ok is true only when the read was not stopped and SoldKeys succeeded; a failed Open
            // leaves it false too.
            read->Ok = !read->Stopped && TCostTable(read->Db, read->Table).SoldKeys(read->Sold);
            read->Db.Close();
        }
        // Not delivered when the window has gone first: StopSoldRead ends the thread before that.
        QMetaObject::invokeMethod(
            this,
            [this, read] {
                // A read that was stopped or replaced is no longer FSoldRead, so its result is
                // dropped.
                if (read != FSoldRead)
                    return;
                // The thread posted this call as its last step, so the join waits at most for it
                // to return.
                read->Thread.join();
                FSoldRead.reset();
                FSold = read->Sold;
                FSoldKnown = read->Ok;
                // Kept apart from FSoldKnown so ShowUncosted can tell a count still running from
                // one that failed.
                FSoldFailed = !read->Ok;
                ShowUncosted();
            },
            Qt::QueuedConnection);
    });
}

void TCostForm::StopSoldRead()
{
    if (!FSoldRead)
        return;
    // Stopped is set before Interrupt so a thread that opens its connection after the interrupt
    // still sees the stop.
    FSoldRead->Stopped = true;
    // Interrupt ends a query already running on the worker's connection.
    FSoldRead->Db.Interrupt();
    if (FSoldRead->Thread.joinable())
        FSoldRead->Thread.join();
    // Resetting makes any result already queued fail the identity check in the queued call.
    FSoldRead.reset();
}

void TCostForm::FillCostList()
{
    TCostTable costs(FDataModule->Database(), GetOrderTableName());
    // On failure the error is shown, and the grid is still rebuilt from FEntries as List left it.
    if (!costs.List(FEntries))
        TMessageBox::Error(this, QStringLiteral("无法读取成本表: %1").arg(costs.LastError()), Caption);
    lvCosts->setRowCount(int(FEntries.size()));
    for (int row = 0; row < FEntries.size(); ++row) {
        const TCostEntry& e = FEntries[row];
        // A unit cost that tests false is shown as a fill-in marker instead of an amount.
        const QString cells[] = {TCostTable::KindText(e.Kind), e.Key,
            e.UnitCost ? TCostTable::CostText(e.UnitCost) : QStringLiteral("待填写"), e.FromDate, e.Note};
        for (int column = 0; column < 5; ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            if (column == 2)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            lvCosts->setItem(row, column, item);
        }
    }
    // Button states and the editor follow the rebuilt rows.
    lvCostsSelectionChanged();
    // Recounted against the sales already read, so new cost rows change the count without reading
    // sales again.
    ShowUncosted();
}

void TCostForm::ShowUncosted()
{
    if (!FSoldKnown) {
        // A count that failed never reads as "every item has a cost".
        lblUncosted->setText(FSoldFailed ? QStringLiteral("无法统计已售商品") : QStringLiteral("正在统计已售商品…"));
        btnAddUncosted->setEnabled(false);
        return;
    }
    // Built from the last sold keys and the current FEntries; btnAddUncostedClick adds exactly
    // this list.
    FUncosted = TCostTable::Uncosted(FSold, FEntries);
    // quantity is the units sold across all uncosted keys, e.g. two keys sold 3 and 5 times give 2
    // keys and 8 units.
    qint64 quantity = 0;
    for (const TUncostedKey& k : FUncosted)
        quantity += k.Quantity;
    lblUncosted->setText(FUncosted.isEmpty()
            ? QStringLiteral("所有已售商品都有成本")
            : QStringLiteral("有%1个已售商品 (商家编码或宝贝标题, 共卖出%2件) 还没有成本")
                  .arg(FUncosted.size())
                  .arg(quantity));
    btnAddUncosted->setEnabled(!FUncosted.isEmpty());
}

QList<int> TCostForm::SelectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& index : lvCosts->selectionModel()->selectedRows())
        rows << index.row();
    // Sorted ascending; each row number indexes FEntries, because FillCostList writes row i from
    // FEntries[i].
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TCostForm::lvCostsSelectionChanged()
{
    const QList<int> rows = SelectedRows();
    // Change needs exactly one selected row, Delete at least one.
    btnChange->setEnabled(rows.size() == 1);
    btnDelete->setEnabled(!rows.isEmpty());
    // With zero or several rows selected, the editor keeps what it holds.
    if (rows.size() != 1)
        return;
    const TCostEntry& e = FEntries[rows.first()];
    cbKind->setCurrentIndex(e.Kind == TCostKind::Title ? 1 : 0);
    edtKey->setText(e.Key);
    edtCost->setText(TCostTable::CostText(e.UnitCost));
    chkFromDate->setChecked(!e.FromDate.isEmpty());
    // A row without a start date unchecks the box and leaves the date field at its previous value.
    if (!e.FromDate.isEmpty())
        dtpFromDate->setDate(QDate::fromString(e.FromDate, QStringLiteral("yyyy-MM-dd")));
    edtNote->setText(e.Note);
}

// Reads the editor into entry; on an empty key or a refused cost it warns and returns false, with
// entry only partly filled.
bool TCostForm::EditorEntry(TCostEntry& entry)
{
    entry.Kind = cbKind->currentIndex() == 1 ? TCostKind::Title : TCostKind::MerchantCode;
    entry.Key = edtKey->text().trimmed();
    if (entry.Key.isEmpty()) {
        TMessageBox::Warning(this, QStringLiteral("请填写%1").arg(TCostTable::KindText(entry.Kind)), Caption);
        return false;
    }
    QString reason;
    // A non-empty reason means ParseCost refused the text.
    entry.UnitCost = TCostTable::ParseCost(edtCost->text(), &reason);
    if (!reason.isEmpty()) {
        TMessageBox::Warning(this, reason, Caption);
        return false;
    }
    // Written as yyyy-MM-dd, the form lvCostsSelectionChanged parses back; an unchecked box means
    // no start date.
    entry.FromDate = chkFromDate->isChecked() ? dtpFromDate->date().toString(QStringLiteral("yyyy-MM-dd")) : QString();
    entry.Note = edtNote->text().trimmed();
    return true;
}

// A session that cannot begin stops the change with its error text; a warning from Begin is shown,
// but the change goes ahead.
bool TCostForm::BeginChange(TStoreWriteSession& session)
{
    if (!session.Begin()) {
        TMessageBox::Show(this, session.ErrorText(), Caption, TMessageBox::miError);
        return false;
    }
    if (!session.Warning().isEmpty())
        TMessageBox::Show(this, session.Warning(), Caption, TMessageBox::miWarning);
    return true;
}

void TCostForm::btnAddClick()
{
    TCostEntry entry;
    // Checked before the session, so a bad entry never takes the store's lock.
    if (!EditorEntry(entry))
        return;
    TStoreWriteSession session(FDataModule->DatabaseFile(), TDatabaseLock::lhWindow);
    if (!BeginChange(session))
        return;
    TCostTable costs(FDataModule->Database(), GetOrderTableName());
    if (!costs.Add(entry)) {
        TMessageBox::Warning(this, costs.LastError(), Caption);
        return;
    }
    // Reloaded from the table rather than patched, so the grid shows what was stored.
    FillCostList();
}

void TCostForm::btnChangeClick()
{
    const QList<int> rows = SelectedRows();
    if (rows.size() != 1)
        return;
    TCostEntry entry;
    if (!EditorEntry(entry))
        return;
    // Keeps the selected row's Id so Change updates that row; every other field comes from the
    // editor.
    entry.Id = FEntries[rows.first()].Id;
    TStoreWriteSession session(FDataModule->DatabaseFile(), TDatabaseLock::lhWindow);
    if (!BeginChange(session))
        return;
    TCostTable costs(FDataModule->Database(), GetOrderTableName());
    if (!costs.Change(entry)) {
        TMessageBox::Warning(this, costs.LastError(), Caption);
        return;
    }
    FillCostList();
}

void TCostForm::btnDeleteClick()
{
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty()
        || !TMessageBox::Confirm(this, QStringLiteral("删除选中的%1行成本吗?").arg(rows.size()), Caption))
        return;
    TStoreWriteSession session(FDataModule->DatabaseFile(), TDatabaseLock::lhWindow);
    if (!BeginChange(session))
        return;
    TCostTable costs(FDataModule->Database(), GetOrderTableName());
    // Deletes row by row and stops at the first failure; the reload that follows shows what the
    // table now holds.
    for (int row : rows)
        if (!costs.Delete(FEntries[row].Id)) {
            TMessageBox::Error(this, QStringLiteral("无法删除: %1").arg(costs.LastError()), Caption);
            break;
        }
    FillCostList();
}

void TCostForm::StoreRead(const TCostRead& read, const QString& source)
{
    // A refused source stops the whole import before anything is written.
    if (read.Refused()) {
        TMessageBox::Warning(this, QStringLiteral("%1无法导入: %2").arg(source, read.Refusal), Caption);
        return;
    }
    QStringList failures;
    // At most kFailuresShown lines are listed, e.g. 25 failures list 20 and add one line counting
    // the other 5.
    for (int i = 0; i < read.Failures.size() && i < kFailuresShown; ++i)
        failures << QStringLiteral("第%1行: %2").arg(read.Failures[i].Line).arg(read.Failures[i].Reason);
    if (read.Failures.size() > kFailuresShown)
        failures << QStringLiteral("…还有%1行").arg(read.Failures.size() - kFailuresShown);
    const QString failureText =
        failures.isEmpty() ? QString() : QStringLiteral("\n\n没有导入的行:\n") + failures.join('\n');
    // With no usable entry nothing is written, but the failed lines are still shown.
    if (read.Entries.isEmpty()) {
        TMessageBox::Warning(this, QStringLiteral("%1中没有一行可以导入").arg(source) + failureText, Caption);
        return;
    }
    TStoreWriteSession session(FDataModule->DatabaseFile(), TDatabaseLock::lhWindow);
    if (!BeginChange(session))
        return;
    TCostTable costs(FDataModule->Database(), GetOrderTableName());
    TCostTable::TStoreCounts counts;
    // StoreAll takes every read entry in one call and fills counts with the added, updated and
    // unchanged rows.
    if (!costs.StoreAll(read.Entries, counts)) {
        TMessageBox::Error(this, QStringLiteral("成本没有导入: %1").arg(costs.LastError()), Caption);
        return;
    }
    FillCostList();
    // The message is a warning whenever any line failed, even though the other entries were
    // stored.
    TMessageBox::Show(this,
        QStringLiteral("新增%1条, 修改%2条, 未变%3条, 失败%4行")
                .arg(counts.Added)
                .arg(counts.Updated)
                .arg(counts.Unchanged)
                .arg(read.Failures.size())
            + failureText,
        Caption, read.Failures.isEmpty() ? TMessageBox::miInformation : TMessageBox::miWarning);
}

void TCostForm::btnPasteClick()
{
    const QString text = QApplication::clipboard()->text();
    // Clipboard text made only of whitespace counts as empty.
    if (text.trimmed().isEmpty()) {
        TMessageBox::Warning(this, QStringLiteral("剪贴板里没有文字; 请先在表格里选中成本的几行并复制"), Caption);
        return;
    }
    StoreRead(CostFile::ParseText(text), QStringLiteral("粘贴的内容"));
}

QString TCostForm::ChooseFile(bool save)
{
    // FChooseFile, when set, replaces the file dialogs; an empty name means cancelled on both
    // paths.
    if (FChooseFile)
        return FChooseFile(save);
    const QString filter = QStringLiteral("成本表 (*.xlsx *.csv);;所有文件 (*)");
    return save ? QFileDialog::getSaveFileName(
               this, QStringLiteral("导出成本"), QDir::home().filePath(QStringLiteral("成本.xlsx")), filter)
                : QFileDialog::getOpenFileName(this, QStringLiteral("导入成本"), QString(), filter);
}

void TCostForm::btnImportClick()
{
    const QString fileName = ChooseFile(false);
    if (fileName.isEmpty())
        return;
    TCostRead read;
    // Read records its problems in read, and StoreRead reports them.
    CostFile::Read(fileName, read);
    StoreRead(read, QStringLiteral("文件 %1 ").arg(QDir::toNativeSeparators(fileName)));
}

void TCostForm::btnExportClick()
{
    const QString fileName = ChooseFile(true);
    if (fileName.isEmpty())
        return;
    QString error;
    // Exports FEntries as last loaded, not a fresh read of the table.
    if (!WriteCostFile(fileName, FEntries, &error)) {
        TMessageBox::Error(
            this, QStringLiteral("无法写入 %1: %2").arg(QDir::toNativeSeparators(fileName), error), Caption);
        return;
    }
    TMessageBox::Information(this,
        QStringLiteral("已导出%1行成本到 %2").arg(FEntries.size()).arg(QDir::toNativeSeparators(fileName)), Caption);
}

void TCostForm::btnAddUncostedClick()
{
    // FUncosted is the list from the last ShowUncosted and stays empty until the sold keys are
    // known.
    if (FUncosted.isEmpty())
        return;
    TStoreWriteSession session(FDataModule->DatabaseFile(), TDatabaseLock::lhWindow);
    if (!BeginChange(session))
        return;
    TCostTable costs(FDataModule->Database(), GetOrderTableName());
    // The message reports the count AddUncosted returns; the new rows still need their unit cost.
    const int added = costs.AddUncosted(FUncosted);
    FillCostList();
    TMessageBox::Information(
        this, QStringLiteral("已加入%1行, 请在 单位成本 一栏填写成本 (选中一行, 填写后按 修改)").arg(added), Caption);
}

void TCostForm::SettingsChanged()
{
    if (!FConfig)
        return;
    QString reason;
    // A result with no value is stored as 0 below.
    const std::optional<qint64> packaging = TCostTable::ParseCost(edtPackaging->text(), &reason);
    if (!reason.isEmpty()) {
        TMessageBox::Warning(this, QStringLiteral("每单包装成本: %1").arg(reason), Caption);
        // A refused value puts the saved amount back into the field.
        edtPackaging->setText(TCostTable::CostText(FConfig->PackagingCostCents()));
        return;
    }
    // editingFinished also fires when focus just leaves the field; unchanged values skip the save.
    if (packaging.value_or(0) == FConfig->PackagingCostCents() && chkPostage->isChecked() == FConfig->PostageIsCost())
        return;
    FConfig->SetPackagingCostCents(packaging.value_or(0));
    FConfig->SetPostageIsCost(chkPostage->isChecked());
    // Rewritten from the stored cents so the field shows the amount as CostText formats it.
    edtPackaging->setText(TCostTable::CostText(FConfig->PackagingCostCents()));
    // FConfig already holds the new values even when Save fails.
    if (!FConfig->Save())
        TMessageBox::Error(this, QStringLiteral("无法保存设置: %1").arg(FConfig->LastError()), Caption);
}
