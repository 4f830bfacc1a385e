/*
 * Dialog that lists the store's backups, makes a backup on request and restores a chosen one. Each
 * action builds a fresh TStoreBackup for the data module's database file and the config's
 * settings, so the folder and the number kept follow the current config, and the list is refilled
 * after every action. RestoreBackup, callable without the dialog, takes the database lock, closes
 * the data module's connection, restores, reopens it and sends WM_SETTINGS_CHANGED. FClock gives
 * the time handed to Make and Restore.
 */
#include "BackupForm.h"

#include "base/EventManager.h"
#include "base/MessageBox.h"
#include "store/Config.h"
#include "store/DataModule1.h"
#include "store/DatabaseLock.h"
#include "store/StoreBackup.h"
#include "ui/common/WidgetBuilders.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Without a config the backup keeps TStoreBackup's own settings.
TStoreBackup backupOf(const QString& databaseFile, const TConfig* config)
{
    TStoreBackup backup(databaseFile);
    if (config)
        backup.UseSettings(*config);
    return backup;
}

// A negative count marks a backup whose orders could not be read.
QString ordersText(int orders)
{
    return orders < 0 ? QStringLiteral("无法读取") : QString::number(orders);
}
} // namespace

const QString TBackupForm::Caption = QStringLiteral("备份与恢复");

// A null config falls back to TConfig::Instance(); the clock defaults to the current local time
// until SetClock replaces it.
TBackupForm::TBackupForm(TDataModule1* dataModule, TConfig* config, QWidget* parent)
    : QDialog(parent)
    , FDataModule(dataModule)
    , FConfig(config ? config : TConfig::Instance())
    , FClock([] { return QDateTime::currentDateTime(); })
{
    setObjectName(QStringLiteral("BackupForm"));
    setWindowTitle(Caption);
    resize(640, 380);

    lblFolder = NewLabel(this, "lblFolder", QString());
    lblFolder->setWordWrap(true);
    lvBackups = new QTreeWidget(this);
    lvBackups->setObjectName(QStringLiteral("lvBackups"));
    lvBackups->setRootIsDecorated(false);
    lvBackups->setHeaderLabels(
        {QStringLiteral("备份时间"), QStringLiteral("订单数"), QStringLiteral("大小"), QStringLiteral("文件")});
    lvBackups->header()->setStretchLastSection(true);
    btnBackupNow = NewDialogButton(this, "btnBackupNow", QStringLiteral("立即备份"));
    btnRestore = NewDialogButton(this, "btnRestore", QStringLiteral("恢复"));
    btnClose = NewDialogButton(this, "btnClose", QStringLiteral("关闭"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnBackupNow);
    buttons->addStretch();
    buttons->addWidget(btnRestore);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblFolder);
    layout->addWidget(lvBackups, 1);
    layout->addLayout(buttons);

    connect(btnBackupNow, &QPushButton::clicked, this, &TBackupForm::btnBackupNowClick);
    connect(btnRestore, &QPushButton::clicked, this, &TBackupForm::btnRestoreClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(lvBackups, &QTreeWidget::itemSelectionChanged, this,
        [this] { btnRestore->setEnabled(lvBackups->currentItem() != nullptr); });
    // Filled here so the dialog opens with the first backup already selected.
    FillBackupList();
}

void TBackupForm::FillBackupList()
{
    const TStoreBackup backup = backupOf(FDataModule->DatabaseFile(), FConfig);
    lblFolder->setText(QStringLiteral("备份文件夹: %1  (保留最新的 %2 个; 备份含有买家的个人信息, 请妥善保管)")
                           .arg(QDir::toNativeSeparators(backup.Folder()))
                           .arg(backup.Keep()));
    lvBackups->clear();
    const QLocale locale;
    // Rows appear in the order List returns them.
    for (const TBackupEntry& entry : backup.List()) {
        auto* item = new QTreeWidgetItem(lvBackups);
        item->setText(0, locale.toString(entry.Time, QLocale::ShortFormat));
        item->setText(1, ordersText(entry.Orders));
        item->setText(2, locale.formattedDataSize(entry.Size));
        item->setText(3, QFileInfo(entry.File).fileName());
        // Column 3 shows only the file name; the full path is kept in column 0's user data, which
        // btnRestoreClick reads back.
        item->setData(0, Qt::UserRole, entry.File);
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    }
    // Selecting the first row lets Restore be pressed at once; with no backups the button stays
    // disabled.
    if (lvBackups->topLevelItemCount() > 0)
        lvBackups->setCurrentItem(lvBackups->topLevelItem(0));
    btnRestore->setEnabled(lvBackups->currentItem() != nullptr);
}

void TBackupForm::btnBackupNowClick()
{
    TStoreBackup backup = backupOf(FDataModule->DatabaseFile(), FConfig);
    // brDone and brSkipped are the only outcomes treated as success; any other result shows
    // ErrorText as an error.
    switch (backup.Make(FClock())) {
    case TStoreBackup::brDone:
        TMessageBox::Information(
            this, QStringLiteral("已备份订单数据到 %1").arg(QDir::toNativeSeparators(backup.MadeFile())), Caption);
        break;
    case TStoreBackup::brSkipped:
        TMessageBox::Information(this, QStringLiteral("还没有订单数据, 不需要备份"), Caption);
        break;
    default:
        TMessageBox::Show(this, backup.ErrorText(), Caption, TMessageBox::miError);
        break;
    }
    // Refilled whatever the result, so the list shows what the folder holds now.
    FillBackupList();
}

void TBackupForm::btnRestoreClick()
{
    const QTreeWidgetItem* item = lvBackups->currentItem();
    if (!item)
        return;
    // The question quotes the time and the order count as the row displays them.
    const QString question =
        QStringLiteral("确定要用 %1 的备份(%2 条订单)恢复订单数据吗?\n当前的订单数据会先另存为一个备份。")
            .arg(item->text(0), item->text(1));
    if (!TMessageBox::Confirm(this, question, Caption))
        return;
    // Restores from the full path stored in the row, not from the displayed name.
    if (RestoreBackup(this, FDataModule, FConfig, item->data(0, Qt::UserRole).toString(), FClock()))
        TMessageBox::Information(this, QStringLiteral("订单数据已经恢复为 %1 的备份").arg(item->text(0)), Caption);
    // Refilled after any confirmed restore, failed ones included.
    FillBackupList();
}

bool TBackupForm::RestoreBackup(
    QWidget* owner, TDataModule1* dataModule, const TConfig* config, const QString& backupFile, const QDateTime& now)
{
    const QString database = dataModule->DatabaseFile();
    TDatabaseLock lock(database);
    // When another holder has the lock nothing is closed or restored; the message names that
    // holder.
    if (!lock.TryLock(TDatabaseLock::lhWindow)) {
        TMessageBox::Show(owner, QStringLiteral("订单数据正由%1使用, 请等它完成后再恢复").arg(lock.HolderText()),
            Caption, TMessageBox::miInformation);
        return false;
    }
    // The window's own connection is opened afresh on the result: a file too damaged to open is replaced
    // whole, and the old connection would go on reading the old one.
    dataModule->Close();
    TStoreBackup backup = backupOf(database, config);
    const bool restored = backup.Restore(backupFile, now);
    // Reopened whether or not Restore succeeded, so the data module has a connection again in both
    // cases.
    dataModule->OpenShopTable(database);
    if (!restored)
        TMessageBox::Show(owner, backup.ErrorText(), Caption, TMessageBox::miError);
    // Sent after a failed restore too, since the connection was reopened either way.
    TEventManager::Instance()->Send(WM_SETTINGS_CHANGED, AllOrdersCleared, 0);
    return restored;
}
