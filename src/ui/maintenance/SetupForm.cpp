/*
 * Builds and runs the settings window. The constructor lays out two tabs, then FormCreate copies
 * the values in from the config. 系统设置 holds the page size, report title, a check list of the order
 * columns and the folder watch; 数据维护 holds the clearing of all orders and the backup settings.
 * Nothing reaches the config until 保存. btnSaveClick checks the page size and the watch folder,
 * writes every value and saves the file. It restores the earlier config when saving fails; on
 * success it tells the main window and closes. Clearing the orders acts at once, under the
 * writer's lock.
 */
#include "SetupForm.h"

#include "base/EventManager.h"
#include "base/MessageBox.h"
#include "maintenance/SetupRules.h"
#include "store/Config.h"
#include "store/DataModule1.h"
#include "store/OrderFields.h"
#include "store/OrderTable.h"
#include "store/StoreBackup.h"
#include "store/StoreWriteSession.h"
#include "ui/common/WidgetBuilders.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
constexpr int kColumns = 4; // of the column entries
// Height in pixels of one entry of the column list, used for both the grid cell and the list's
// fixed height.
constexpr int kEntryHeight = 26;
} // namespace

TSetupForm::TSetupForm(TDataModule1* dataModule, TConfig* config, QWidget* parent)
    : QDialog(parent)
    , FDataModule(dataModule)
    , FConfig(config ? config : TConfig::Instance())
{
    setObjectName(QStringLiteral("SetupForm"));
    setWindowTitle(TSetupRules::Caption);
    // No maximize button, since the window has a fixed size.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(630, 480);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setDocumentMode(true);

    TabSheet1 = new QWidget(PageControl1);
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    Label1 = NewLabel(TabSheet1, "Label1", QStringLiteral("数据分页条数"));
    EdtPageSize = NewLineEdit(TabSheet1, "EdtPageSize");
    // Digits only, typed or pasted.
    EdtPageSize->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), EdtPageSize));
    EdtPageSize->setMaximumWidth(120);
    Label2 = NewLabel(TabSheet1, "Label2", QStringLiteral("报表标题"));
    edtShopTitle = NewLineEdit(TabSheet1, "edtShopTitle");
    Label3 = NewLabel(TabSheet1, "Label3", QStringLiteral("显示的数据项"));
    cbItems = NewListWidget(TabSheet1, "cbItems");
    // Four columns filled from the top down, as a check list box with columns shows them.
    const int rows = (int(TOrderFields::SettingsOrder().size()) + kColumns - 1) / kColumns;
    cbItems->setFlow(QListView::TopToBottom);
    // With top-to-bottom flow and wrapping, a new column starts when the fixed height is full, so
    // the height decides how many go in each column and horizontal scrolling stays off.
    cbItems->setWrapping(true);
    cbItems->setResizeMode(QListView::Adjust);
    cbItems->setGridSize(QSize(144, kEntryHeight));
    // Tall enough for every row without a vertical scroll bar; for example, 18 entries give
    // (18+3)/4 = 5 rows, so 5 × 26 pixels plus both frame widths and 4 pixels of slack.
    cbItems->setFixedHeight(rows * kEntryHeight + 2 * cbItems->frameWidth() + 4);
    cbItems->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    btnSelectAll = NewDialogButton(TabSheet1, "btnSelectAll", QStringLiteral("全选"));
    btnUnSelectAll = NewDialogButton(TabSheet1, "btnUnSelectAll", QStringLiteral("全不选"));
    // Order files the browser saves while the program runs are imported without opening the import window.
    cbWatchFolder = new QCheckBox(QStringLiteral("监视下载文件夹,自动导入新的订单文件"), TabSheet1);
    cbWatchFolder->setObjectName(QStringLiteral("cbWatchFolder"));
    edtWatchFolder = NewLineEdit(TabSheet1, "edtWatchFolder");
    // The downloads folder is only a hint here, and is where the browse dialog starts when the
    // field is empty.
    edtWatchFolder->setPlaceholderText(
        QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)));
    btnWatchFolder = NewDialogButton(TabSheet1, "btnWatchFolder", QStringLiteral("浏览…"));

    auto* values = new QGridLayout;
    values->addWidget(Label1, 0, 0);
    values->addWidget(EdtPageSize, 0, 1, Qt::AlignLeft);
    values->addWidget(Label2, 1, 0);
    values->addWidget(edtShopTitle, 1, 1);
    auto* selectButtons = new QHBoxLayout;
    selectButtons->addWidget(btnSelectAll);
    selectButtons->addWidget(btnUnSelectAll);
    selectButtons->addStretch();
    auto* sheet1 = new QVBoxLayout(TabSheet1);
    sheet1->addLayout(values);
    sheet1->addSpacing(8);
    sheet1->addWidget(Label3);
    sheet1->addWidget(cbItems);
    sheet1->addLayout(selectButtons);
    sheet1->addSpacing(8);
    sheet1->addWidget(cbWatchFolder);
    auto* watchFolder = new QHBoxLayout;
    watchFolder->addWidget(edtWatchFolder, 1);
    watchFolder->addWidget(btnWatchFolder);
    sheet1->addLayout(watchFolder);
    sheet1->addStretch();
    PageControl1->addTab(TabSheet1, QStringLiteral("系统设置"));

    TabSheet2 = new QWidget(PageControl1);
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    btnClearTable = NewDialogButton(TabSheet2, "btnClearTable", QStringLiteral("清空所有订单数据"));
    btnClearTable->setMinimumSize(180, 36);
    Label4 = NewLabel(TabSheet2, "Label4", QStringLiteral("您可以再次通过导入功能导入淘宝的销售订单数据"));
    // Backups can go to another disk, so one failing disk does not take the orders and their copies.
    lblBackupFolder = NewLabel(TabSheet2, "lblBackupFolder", QStringLiteral("备份文件夹"));
    edtBackupFolder = NewLineEdit(TabSheet2, "edtBackupFolder");
    // The shown default is derived from the database file's path; with no data module it is asked
    // for with an empty path.
    edtBackupFolder->setPlaceholderText(
        QDir::toNativeSeparators(TStoreBackup::DefaultFolder(FDataModule ? FDataModule->DatabaseFile() : QString())));
    btnBackupFolder = NewDialogButton(TabSheet2, "btnBackupFolder", QStringLiteral("选择..."));
    lblBackupKeep = NewLabel(TabSheet2, "lblBackupKeep", QStringLiteral("保留备份份数"));
    edtBackupKeep = new QSpinBox(TabSheet2);
    edtBackupKeep->setObjectName(QStringLiteral("edtBackupKeep"));
    // FormCreate shows the default in place of any stored value that is below 1 or not a number.
    edtBackupKeep->setRange(1, 365);
    auto* backup = new QGridLayout;
    backup->addWidget(lblBackupFolder, 0, 0);
    backup->addWidget(edtBackupFolder, 0, 1);
    backup->addWidget(btnBackupFolder, 0, 2);
    backup->addWidget(lblBackupKeep, 1, 0);
    backup->addWidget(edtBackupKeep, 1, 1, Qt::AlignLeft);
    auto* sheet2 = new QVBoxLayout(TabSheet2);
    sheet2->addSpacing(24);
    sheet2->addWidget(btnClearTable, 0, Qt::AlignLeft);
    sheet2->addWidget(Label4);
    sheet2->addSpacing(24);
    sheet2->addLayout(backup);
    sheet2->addStretch();
    PageControl1->addTab(TabSheet2, QStringLiteral("数据维护"));

    btnSave = NewDialogButton(this, "btnSave", QStringLiteral("保存"));
    // Enter in a field saves.
    btnSave->setDefault(true);
    btnClose = NewDialogButton(this, "btnClose", QStringLiteral("关闭"));
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btnSave);
    bottom->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(bottom);

    connect(btnSave, &QPushButton::clicked, this, &TSetupForm::btnSaveClick);
    connect(btnClose, &QPushButton::clicked, this, &TSetupForm::btnCloseClick);
    connect(btnClearTable, &QPushButton::clicked, this, &TSetupForm::btnClearTableClick);
    connect(btnSelectAll, &QPushButton::clicked, this, &TSetupForm::btnSelectAllClick);
    connect(btnBackupFolder, &QPushButton::clicked, this, &TSetupForm::btnBackupFolderClick);
    connect(btnWatchFolder, &QPushButton::clicked, this, &TSetupForm::btnWatchFolderClick);
    connect(btnUnSelectAll, &QPushButton::clicked, this, &TSetupForm::btnUnSelectAllClick);

    FormCreate();
}

void TSetupForm::FormCreate()
{
    EdtPageSize->setText(QString::number(FConfig->PageSize));
    edtShopTitle->setText(FConfig->ShopTitle);
    // Each entry keeps its field's Flag in Qt::UserRole, so btnSaveClick writes each check back to
    // Columns by flag, whatever order SettingsOrder lists them in.
    for (const TOrderField* field : TOrderFields::SettingsOrder()) {
        auto* item = new QListWidgetItem(field->SettingsEntry, cbItems);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setData(Qt::UserRole, int(field->Flag));
        item->setCheckState(FConfig->Columns[field->Flag] ? Qt::Checked : Qt::Unchecked);
    }
    edtBackupFolder->setText(FConfig->Extra(QStringLiteral("BackupFolder")));
    bool number = false;
    // Example: a stored BackupKeep of abc or 0 shows TStoreBackup::DefaultKeep; 7 shows 7.
    const int keep = FConfig->Extra(QStringLiteral("BackupKeep")).toInt(&number);
    edtBackupKeep->setValue(number && keep >= 1 ? keep : TStoreBackup::DefaultKeep);
    // Only a stored 1 checks the box.
    cbWatchFolder->setChecked(FConfig->Extra(QStringLiteral("WatchEnabled")) == QLatin1String("1"));
    edtWatchFolder->setText(FConfig->Extra(QStringLiteral("WatchFolder")));
}

void TSetupForm::btnSaveClick()
{
    // The text is normalized by TSetupRules::PageSizeText and shown so, so both the parse and the
    // error message use what the seller now sees.
    EdtPageSize->setText(TSetupRules::PageSizeText(EdtPageSize->text()));
    int pageSize = 0;
    // A page size that fails to parse stops the save with nothing written.
    if (!TSetupRules::ParsePageSize(EdtPageSize->text(), &pageSize)) {
        TMessageBox::Show(
            this, TSetupRules::InvalidPageSizeMessage(EdtPageSize->text()), TSetupRules::Caption, TMessageBox::miError);
        return;
    }
    // A folder that is not there would be watched in vain, and the seller would wait for imports that never come.
    const QString watchFolder = edtWatchFolder->text().trimmed();
    // Checked only when the box is on and a folder is named; an empty field passes.
    if (cbWatchFolder->isChecked() && !watchFolder.isEmpty() && !QFileInfo(watchFolder).isDir()) {
        TMessageBox::Show(this, QStringLiteral("要监视的文件夹 %1 不存在, 请重新选择。").arg(watchFolder),
            TSetupRules::Caption, TMessageBox::miError);
        return;
    }
    // A copy of the whole config, put back if the file cannot be saved.
    const TConfig before = *FConfig;
    FConfig->PageSize = pageSize;
    FConfig->ShopTitle = edtShopTitle->text();
    for (int i = 0; i < cbItems->count(); ++i) {
        const QListWidgetItem* item = cbItems->item(i);
        // The flag stored in the entry picks the column.
        FConfig->Columns[item->data(Qt::UserRole).toInt()] = item->checkState() == Qt::Checked;
    }
    // Written only once the seller changes them: a file that never named them keeps the defaults.
    const QString folder = edtBackupFolder->text().trimmed();
    if (folder != FConfig->Extra(QStringLiteral("BackupFolder")))
        FConfig->SetExtra(QStringLiteral("BackupFolder"), folder);
    const QString keep = QString::number(edtBackupKeep->value());
    // Example: with no BackupKeep in the file and the box left at DefaultKeep, both sides read the
    // same text and nothing is written; any other count writes the key.
    if (keep != FConfig->Extra(QStringLiteral("BackupKeep"), QString::number(TStoreBackup::DefaultKeep)))
        FConfig->SetExtra(QStringLiteral("BackupKeep"), keep);
    const QString watch = cbWatchFolder->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    // An unchecked box against a file with no WatchEnabled compares 0 with 0 and writes nothing.
    if (watch != FConfig->Extra(QStringLiteral("WatchEnabled"), QStringLiteral("0")))
        FConfig->SetExtra(QStringLiteral("WatchEnabled"), watch);
    if (watchFolder != FConfig->Extra(QStringLiteral("WatchFolder")))
        FConfig->SetExtra(QStringLiteral("WatchFolder"), watchFolder);
    if (!FConfig->Save()) {
        // What the program shows keeps matching the file: nothing of this save takes effect.
        const QString reason = FConfig->LastError();
        const bool refused = FConfig->SaveRefused();
        *FConfig = before;
        // The first text covers a file that could not be read and so was left untouched; the
        // second covers a write that failed. The window stays open with the seller's entries.
        const QString text = refused ? QStringLiteral("设置文件 %1 无法读取(%2),为了不丢失其中的内容,设置没有保存。")
                                     : QStringLiteral("设置无法保存到文件 %1(%2)。");
        TMessageBox::Show(this, text.arg(FConfig->FileName(), reason), TSetupRules::Caption, TMessageBox::miError);
        return;
    }
    // Sent only after a successful save; SettingsSaved and AllOrdersCleared share
    // WM_SETTINGS_CHANGED and differ in this argument.
    TEventManager::Instance()->Send(WM_SETTINGS_CHANGED, SettingsSaved, 0);
    accept();
}

void TSetupForm::btnCloseClick()
{
    // Closes without saving; the config keeps what it had.
    reject();
}

void TSetupForm::btnClearTableClick()
{
    // One mis-click must not delete the shop's whole history.
    if (!TMessageBox::Confirm(this, TSetupRules::ClearQuestion(ShopIdentity()), TSetupRules::Caption))
        return;
    // Takes the writer's lock with Begin's defaults; it is held until the session goes out of
    // scope when the method returns.
    TStoreWriteSession session(FDataModule->DatabaseFile(), TDatabaseLock::lhWindow);
    if (!session.Begin()) {
        TMessageBox::Show(this, session.ErrorText(), TSetupRules::Caption, TMessageBox::miError);
        return;
    }
    // A warning from the session is shown but does not stop the clearing.
    if (!session.Warning().isEmpty())
        TMessageBox::Show(this, session.Warning(), TSetupRules::Caption, TMessageBox::miWarning);
    // Disabled for the length of the delete, then enabled again whatever its result.
    btnClearTable->setEnabled(false);
    // Counted before the delete, for the message that says how many were removed.
    const int removed = FDataModule->GetOrderCount();
    const bool cleared = FDataModule->DeleteAllOrders();
    btnClearTable->setEnabled(true);
    if (!cleared)
        TMessageBox::Show(this, QStringLiteral("清空订单数据失败,订单数据没有改变。\n%1").arg(FDataModule->LastError()),
            TSetupRules::Caption, TMessageBox::miError);
    else
        TMessageBox::Information(this, TSetupRules::ClearedText(ShopIdentity(), removed), TSetupRules::Caption);
    // The main window shows what the store holds, cleared or not.
    TEventManager::Instance()->Send(WM_SETTINGS_CHANGED, AllOrdersCleared, 0);
}

void TSetupForm::btnBackupFolderClick()
{
    const QString start =
        edtBackupFolder->text().isEmpty() ? edtBackupFolder->placeholderText() : edtBackupFolder->text();
    // A cancelled dialog returns an empty name and the field keeps its text.
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("选择备份文件夹"), start);
    if (!folder.isEmpty())
        edtBackupFolder->setText(QDir::toNativeSeparators(folder));
}

void TSetupForm::btnWatchFolderClick()
{
    // Starts from the field's text, or from the downloads folder shown as its placeholder when the
    // field is empty.
    const QString start = edtWatchFolder->text().isEmpty() ? edtWatchFolder->placeholderText() : edtWatchFolder->text();
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("选择监视的文件夹"), start);
    if (!folder.isEmpty())
        edtWatchFolder->setText(QDir::toNativeSeparators(folder));
}

void TSetupForm::btnSelectAllClick()
{
    SetAllChecked(true);
}

void TSetupForm::btnUnSelectAllClick()
{
    SetAllChecked(false);
}

void TSetupForm::SetAllChecked(bool checked)
{
    // Changes only the check boxes; the config is written by btnSaveClick.
    for (int i = 0; i < cbItems->count(); ++i)
        cbItems->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}
