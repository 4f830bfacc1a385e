// 系统 → 备份与恢复 on a real store: the backups listed newest first with their order counts, a backup made
// now, a restore only after a question (the current content kept first); and the window's check at start-up,
// which says a damaged store by its file name and restores the newest backup when asked.
#include "base/EventManager.h"
#include "base/MessageBox.h"
#include "store/DamagedStore.h"
#include "store/DataModuleFixture.h"
#include "store/StoreBackup.h"
#include "store/StoreCheck.h"
#include "ui/maintenance/BackupForm.h"
#include "ui/maintenance/StoreCheckRun.h"

#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

namespace {
// A fixed clock time, so backup names and their newest-first order come out the same on every run.
const QDateTime kMorning(QDate(2026, 12, 13), QTime(9, 30, 5));

// Inserts MarchOrder(from) through MarchOrder(to), both ends included, in one transaction. The
// first failed insert returns false without calling Commit.
bool addOrders(TDataModule1& store, int from, int to)
{
    auto transaction = store.StartTransaction();
    for (int i = from; i <= to; ++i)
        if (!store.InsertOrder(MarchOrder(i)))
            return false;
    return transaction->Commit();
}

} // namespace

class tst_BackupForm : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void listsBackupsAndRestoresOnlyWhenAsked();
    void backupNowIsNamedByItsTime();
    void damagedStoreIsSaidAndRestored();

private:
    std::unique_ptr<TStoreFixture> FFixture;
    QList<TMessageBox::TRecord> FMessages;
    QMessageBox::StandardButton FAnswer = QMessageBox::No;
};

void tst_BackupForm::initTestCase()
{
    TMessageBox::SetRecorder([this](const TMessageBox::TRecord& r) {
        FMessages << r;
        // Questions get FAnswer, which each test sets before the click that asks. Every other box
        // gets Ok.
        return r.Icon == TMessageBox::miQuestion ? FAnswer : QMessageBox::Ok;
    });
}

void tst_BackupForm::init()
{
    SetShopIdentity(QStringLiteral("测试小店"));
    // Each test gets a new store holding orders 1 to 20.
    FFixture = std::make_unique<TStoreFixture>();
    QVERIFY(FFixture->Open());
    QVERIFY(addOrders(FFixture->Store, 1, 20));
    FMessages.clear();
}

void tst_BackupForm::cleanup()
{
    FFixture.reset();
}

void tst_BackupForm::listsBackupsAndRestoresOnlyWhenAsked()
{
    TStoreBackup backups(FFixture->File());
    // Two backups, one of 20 orders and one a day later of 25. Then the store is emptied, so a
    // restore shows up in the count.
    QCOMPARE(backups.Make(kMorning), TStoreBackup::brDone);
    QVERIFY(addOrders(FFixture->Store, 21, 25));
    QCOMPARE(backups.Make(kMorning.addDays(1)), TStoreBackup::brDone);
    QVERIFY(FFixture->Store.DeleteAllOrders());

    TBackupForm form(&FFixture->Store, &FFixture->Config);
    form.SetClock([] { return kMorning.addDays(2); });
    auto* list = form.findChild<QTreeWidget*>(QStringLiteral("lvBackups"));
    // Newest first: row 0 is the later backup with 25 orders.
    QCOMPARE(list->topLevelItemCount(), 2);
    QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("25"));
    QCOMPARE(list->topLevelItem(1)->text(1), QStringLiteral("20"));
    list->setCurrentItem(list->topLevelItem(1));

    QSignalSpy notices(TEventManager::Instance(), &TEventManager::SettingsChanged);
    FAnswer = QMessageBox::No;
    // Answered No: one question is asked, the store stays empty and no notice is sent.
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("btnRestore")), Qt::LeftButton);
    QCOMPARE(FMessages.size(), 1);
    QCOMPARE(FMessages[0].Icon, TMessageBox::miQuestion);
    QCOMPARE(FFixture->Store.GetOrderCount(), 0);
    QCOMPARE(notices.size(), 0);

    FAnswer = QMessageBox::Yes;
    list->setCurrentItem(list->topLevelItem(1));
    // Answered Yes: the selected older backup of 20 orders replaces the content, and one
    // SettingsChanged notice carries AllOrdersCleared.
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("btnRestore")), Qt::LeftButton);
    QCOMPARE(FFixture->Store.GetOrderCount(), 20);
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices[0][0].toInt(), int(AllOrdersCleared));
    QCOMPARE(FMessages.last().Icon, TMessageBox::miInformation);
    // The emptied store it replaced is the newest backup now.
    QCOMPARE(list->topLevelItemCount(), 3);
    QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("0"));
}

void tst_BackupForm::backupNowIsNamedByItsTime()
{
    TBackupForm form(&FFixture->Store, &FFixture->Config);
    form.SetClock([] { return kMorning; });
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("btnBackupNow")), Qt::LeftButton);
    QCOMPARE(FMessages.size(), 1);
    QCOMPARE(FMessages[0].Icon, TMessageBox::miInformation);
    // The file goes in the store folder's 备份 subfolder, named from the clock's time, so the fixed
    // clock fixes the name.
    QVERIFY(QFile::exists(FFixture->Dir.filePath(QStringLiteral("备份/Orders_1-20261213-093005.dat"))));
    auto* list = form.findChild<QTreeWidget*>(QStringLiteral("lvBackups"));
    QCOMPARE(list->topLevelItemCount(), 1);
    QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("20"));
}

void tst_BackupForm::damagedStoreIsSaidAndRestored()
{
    TStoreBackup backups(FFixture->File());
    QCOMPARE(backups.Make(kMorning), TStoreBackup::brDone);
    // 380 more orders after the backup, so a restore is told apart by the count of 20.
    QVERIFY(addOrders(FFixture->Store, 21, 400));
    FFixture->Store.Close();
    // Spoils bytes at the orders root while the store is closed, then reopens the damaged file.
    QVERIFY(SpoilBytes(FFixture->File(), StorePlaceOffset(FFixture->File(), plOrdersRoot)));
    FFixture->Store.Open(FFixture->File());

    FAnswer = QMessageBox::Yes;
    {
        // Kept in its own block, so this run is destroyed before the second run starts.
        TStoreCheckRun check(&FFixture->Store, &FFixture->Config, nullptr);
        QSignalSpy done(&check, &TStoreCheckRun::Done);
        check.Start();
        QVERIFY(done.wait(30000));
        QCOMPARE(check.State(), TStoreCheck::csDamaged);
    }
    QCOMPARE(FMessages.size(), 1);
    QVERIFY(FMessages[0].Text.contains(QDir::toNativeSeparators(FFixture->File())));
    QVERIFY(FMessages[0].Text.contains(QStringLiteral("已损坏")));
    // The single question was answered Yes, so the newest backup of 20 orders was restored, and a
    // fresh check finds the file whole.
    QCOMPARE(FFixture->Store.GetOrderCount(), 20);
    QCOMPARE(TStoreCheck(FFixture->File()).Run(), TStoreCheck::csWhole);

    // Whole and unchanged since: no second check, no message.
    FMessages.clear();
    TStoreCheckRun again(&FFixture->Store, &FFixture->Config, nullptr);
    QSignalSpy done(&again, &TStoreCheckRun::Done);
    again.Start();
    // A 1 second wait, against 30 above: a whole, unchanged store must report Done without a full
    // check.
    QVERIFY(done.wait(1000));
    QCOMPARE(again.State(), TStoreCheck::csWhole);
    QVERIFY(FMessages.isEmpty());
}

QTEST_MAIN(tst_BackupForm)
#include "tst_BackupForm.moc"
