/*
 * Checks the orders database file in the background and reports the outcome on the window thread.
 * Start either reuses the state the check already remembers or runs the check on a low-priority
 * worker thread. In both cases Finish reaches this object through the event queue, so Done is
 * emitted only after Start has returned. Finish stores the state, offers a restore from the newest
 * backup when the file is damaged, and then emits Done. The destructor interrupts a running worker
 * and waits for it, so the check object the worker uses is still alive while it runs.
 */
#include "StoreCheckRun.h"

#include "BackupForm.h"
#include "base/MessageBox.h"
#include "store/DataModule1.h"
#include "store/StoreBackup.h"

#include <QDir>
#include <QLocale>
#include <QThread>

TStoreCheckRun::TStoreCheckRun(TDataModule1* dataModule, const TConfig* config, QWidget* window)
    : FDataModule(dataModule)
    , FConfig(config)
    , FWindow(window)
    , FDatabaseFile(dataModule->DatabaseFile())
    , FCheck(std::make_unique<TStoreCheck>(FDatabaseFile))
{ }

TStoreCheckRun::~TStoreCheckRun()
{
    if (FThread) {
        // Interrupting first keeps the wait short. FCheck is destroyed only after this body, so
        // the worker never sees a freed check.
        FCheck->Interrupt();
        FThread->wait();
        delete FThread;
    }
}

void TStoreCheckRun::Start()
{
    const TStoreCheck::TState known = FCheck->Remembered();
    // A remembered result is still posted through the queue, so the caller gets Done after Start
    // returns, just as it does when a worker runs.
    if (known != TStoreCheck::csUnknown) {
        const QString reason = FCheck->Reason();
        QMetaObject::invokeMethod(
            this, [this, known, reason] { Finish(known, reason); }, Qt::QueuedConnection);
        return;
    }
    // The worker gets a raw pointer; FCheck keeps ownership, and the destructor's wait keeps the
    // pointer valid.
    TStoreCheck* check = FCheck.get();
    FThread = QThread::create([check, this] {
        const TStoreCheck::TState state = check->Run();
        const QString reason = check->Reason();
        // Queued to this object on the window thread (it waits for this thread before it goes).
        QMetaObject::invokeMethod(
            this, [this, state, reason] { Finish(state, reason); }, Qt::QueuedConnection);
    });
    FThread->setObjectName(QStringLiteral("StoreCheck"));
    FThread->start(QThread::LowPriority);
}

void TStoreCheckRun::Finish(int state, const QString& reason)
{
    // Done carries the state as an int, and it is turned back into the enum here for State().
    FState = TStoreCheck::TState(state);
    if (FState == TStoreCheck::csDamaged)
        SayDamaged(reason);
    emit Done(state);
}

void TStoreCheckRun::SayDamaged(const QString& reason)
{
    QString text = QStringLiteral("订单数据文件 %1 已损坏: %2").arg(QDir::toNativeSeparators(FDatabaseFile), reason);
    TStoreBackup backups(FDatabaseFile);
    if (FConfig)
        backups.UseSettings(*FConfig);
    const QList<TBackupEntry> list = backups.List();
    if (list.isEmpty()) {
        text +=
            QStringLiteral("\n\n备份文件夹 %1 中没有可以恢复的备份。在修复之前, 导入和修改宝贝标题不会写入这个文件。")
                .arg(QDir::toNativeSeparators(backups.Folder()));
        TMessageBox::Show(FWindow, text, TBackupForm::Caption, TMessageBox::miError);
        return;
    }
    // The first entry of List is the one offered as the newest backup.
    const TBackupEntry& newest = list.first();
    text += QStringLiteral("\n\n是否用最新的备份(%1, %2 条订单)恢复? 当前的文件会先另存为一个备份。")
                .arg(QLocale().toString(newest.Time, QLocale::ShortFormat))
                .arg(newest.Orders);
    // No is the default button, so pressing Enter does not restore.
    if (TMessageBox::Show(FWindow, text, TBackupForm::Caption, TMessageBox::miQuestion,
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes)
        TBackupForm::RestoreBackup(FWindow, FDataModule, FConfig, newest.File);
}
