// The settings window on a real store and settings file: page size rules, column entries and their flags,
// saving and its notice, a settings file that cannot be read, and clearing the shop's orders.
#include "base/EventManager.h"
#include "base/MessageBox.h"
#include "store/Config.h"
#include "store/DataModuleFixture.h"
#include "ui/maintenance/SetupForm.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTest>
#include <memory>

// Tests TSetupForm on a fixture store and its settings file. Boxes are captured by a recorder.
// FNotices records each SettingsChanged the event manager emits, and its first argument tells the
// change apart: 102 after a save, 103 after clearing orders.
class tst_SetupForm : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void opensWithTheSettings();
    void pageSizeRules_data();
    void pageSizeRules();
    void lettersAreNotTaken();
    void entriesSetTheirOwnFlags_data();
    void entriesSetTheirOwnFlags();
    void selectAllAndNoneThenClose();
    void unreadableSettingsFileIsNotOverwritten();
    void clearAsksFirst_data();
    void clearAsksFirst();
    void failedClearIsReported();
    void backupSettings();
    void watchSettings();

private:
    void openForm();
    template <typename T> T* child(const char* name) { return FForm->findChild<T*>(QLatin1String(name)); }
    void click(const char* name) { QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton); }
    QListWidgetItem* entry(int i) { return child<QListWidget>("cbItems")->item(i); }
    QByteArray settingsFile();

    std::unique_ptr<TStoreFixture> FFixture;
    std::unique_ptr<TSetupForm> FForm;
    QList<TMessageBox::TRecord> FMessages;
    QMessageBox::StandardButton FAnswer = QMessageBox::Ok;
    std::unique_ptr<QSignalSpy> FNotices;
};

void tst_SetupForm::initTestCase()
{
    // Installed once for all tests. Only questions get FAnswer; every other box is answered Ok.
    TMessageBox::SetRecorder([this](const TMessageBox::TRecord& r) {
        FMessages << r;
        return r.Icon == TMessageBox::miQuestion ? FAnswer : QMessageBox::Ok;
    });
}

void tst_SetupForm::init()
{
    SetShopIdentity(QStringLiteral("测试小店"));
    FFixture = std::make_unique<TStoreFixture>();
    QVERIFY(FFixture->Open());
    FMessages.clear();
    // A new spy for each test, so notice counts start at zero.
    FNotices = std::make_unique<QSignalSpy>(TEventManager::Instance(), &TEventManager::SettingsChanged);
}

void tst_SetupForm::cleanup()
{
    FForm.reset();
    FFixture.reset();
    FNotices.reset();
}

void tst_SetupForm::openForm()
{
    // Each call replaces FForm, which destroys the previous window. The window is shown so that
    // isVisible tells whether a save or close hid it.
    FForm = std::make_unique<TSetupForm>(&FFixture->Store, &FFixture->Config);
    FForm->show();
}

QByteArray tst_SetupForm::settingsFile()
{
    // Raw bytes, so CRLF endings and stray bytes can be compared exactly. The array is empty when
    // the file is absent or can't be opened.
    QFile file(FFixture->Config.FileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void tst_SetupForm::opensWithTheSettings()
{
    // Set in memory only. Other tests show no settings file exists until a save, so the window
    // takes these values from the Config object.
    FFixture->Config.PageSize = 40;
    FFixture->Config.ShopTitle = QStringLiteral("小店");
    FFixture->Config.Columns[lcRecvAddr] = false;
    openForm();
    QCOMPARE(FForm->windowTitle(), QStringLiteral("系统设置"));
    QCOMPARE(child<QLineEdit>("EdtPageSize")->text(), QStringLiteral("40"));
    QCOMPARE(child<QLineEdit>("edtShopTitle")->text(), QStringLiteral("小店"));
    auto* items = child<QListWidget>("cbItems");
    // 23 column entries. Entry 12's text ends in two spaces and is compared exactly.
    QCOMPARE(items->count(), 23);
    QCOMPARE(entry(0)->text(), QStringLiteral("宝贝标题"));
    QCOMPARE(entry(12)->text(), QStringLiteral("返点积分  "));
    QCOMPARE(entry(22)->text(), QStringLiteral("订单备注"));
    // Only the 收货地址 entry is unchecked, because it alone matches the lcRecvAddr flag cleared
    // above.
    for (int i = 0; i < 23; ++i)
        QCOMPARE(entry(i)->checkState(), entry(i)->text() == QStringLiteral("收货地址") ? Qt::Unchecked : Qt::Checked);
}

void tst_SetupForm::pageSizeRules_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("shown");
    // Empty, "0" and "00" all fall back to 100, both stored and shown. "007" is stored as 7 but
    // left as typed in the edit.
    QTest::newRow("empty") << "" << 100 << "100";
    QTest::newRow("0") << "0" << 100 << "100";
    QTest::newRow("00") << "00" << 100 << "100";
    QTest::newRow("007") << "007" << 7 << "007";
    QTest::newRow("250") << "250" << 250 << "250";
    // 2147483647 is the largest int, so the largest page size accepted.
    QTest::newRow("largest 32-bit") << "2147483647" << 2147483647 << "2147483647";
}

void tst_SetupForm::pageSizeRules()
{
    QFETCH(QString, typed);
    QFETCH(int, stored);
    QFETCH(QString, shown);
    openForm();
    child<QLineEdit>("EdtPageSize")->setText(typed);
    // The spaces around the title are kept on save, unlike the watch folder, which is trimmed.
    child<QLineEdit>("edtShopTitle")->setText(QStringLiteral(" 新店铺 "));
    click("btnSave");
    QVERIFY(FMessages.isEmpty());
    QCOMPARE(child<QLineEdit>("EdtPageSize")->text(), shown);
    QCOMPARE(FFixture->Config.PageSize, stored);
    QCOMPARE(FFixture->Config.ShopTitle, QStringLiteral(" 新店铺 ")); // as typed
    // A fresh TConfig read from the file proves the value was written, not only assigned in
    // memory.
    QCOMPARE(TConfig(FFixture->Config.FileName()).PageSize, stored);
    QCOMPARE(FNotices->size(), 1);
    // A save sends 102; clearing orders sends 103.
    QCOMPARE(FNotices->at(0).at(0).toInt(), 102);
    // Saving closes the window with Accepted.
    QCOMPARE(FForm->result(), int(QDialog::Accepted));
    QVERIFY(!FForm->isVisible());
}

void tst_SetupForm::lettersAreNotTaken()
{
    openForm();
    auto* edit = child<QLineEdit>("EdtPageSize");
    edit->clear();
    // Only digits are taken: "1a2-b3 " leaves "123".
    QTest::keyClicks(edit, QStringLiteral("1a2-b3 "));
    QCOMPARE(edit->text(), QStringLiteral("123"));

    // Too many digits for a page size: refused with a message; nothing assigned, written or sent.
    edit->setText(QStringLiteral("99999999999"));
    // Eleven digits pass the digit filter but exceed 2147483647, so the save is refused.
    click("btnSave");
    QCOMPARE(FMessages.size(), 1);
    QCOMPARE(FMessages[0].Icon, TMessageBox::miError);
    QVERIFY(FMessages[0].Text.contains(QStringLiteral("99999999999")));
    // Still the default of 100 seen in pageSizeRules.
    QCOMPARE(FFixture->Config.PageSize, 100);
    QVERIFY(!QFile::exists(FFixture->Config.FileName()));
    QCOMPARE(FNotices->size(), 0);
    QVERIFY(FForm->isVisible());
}

void tst_SetupForm::entriesSetTheirOwnFlags_data()
{
    QTest::addColumn<int>("entryIndex");
    QTest::addColumn<int>("flag");
    QTest::addColumn<QString>("key");
    // Entry index, flag and file key don't line up. Entry 15 is lcRecvAddr, and entry 8 is
    // lcPayables but is written under "Actpaid". The neighbouring entries 11 and 12 are checked
    // apart, so each one sets only its own flag.
    QTest::newRow("收货地址") << 15 << int(lcRecvAddr) << "RecvAddr";
    QTest::newRow("实付积分 (entry 11)") << 11 << int(lcActScore) << "ActScore";
    QTest::newRow("返点积分 (entry 12)") << 12 << int(lcBackScore) << "BackScore";
    QTest::newRow("实际支付") << 4 << int(lcActalPay) << "ActalPay";
    QTest::newRow("应付货款") << 8 << int(lcPayables) << "Actpaid";
}

void tst_SetupForm::entriesSetTheirOwnFlags()
{
    QFETCH(int, entryIndex);
    QFETCH(int, flag);
    QFETCH(QString, key);
    openForm();
    entry(entryIndex)->setCheckState(Qt::Unchecked);
    click("btnSave");
    // Every other column flag stays on after the save.
    for (int c = lcOrderid; c < ListColumnCount; ++c)
        QCOMPARE(FFixture->Config.Columns[c], c != flag);
    const QByteArray file = settingsFile();
    // Keys are written one per line with CRLF. The leading "\r\n" makes the match cover the whole
    // key, and a single "=0\r\n" means no other key was written off.
    QVERIFY(file.contains("\r\n" + key.toLatin1() + "=0\r\n"));
    QCOMPARE(file.count("=0\r\n"), 1);
    QVERIFY(file.contains("Orderid=1"));
    // Reading the file back gives the same cleared flag.
    QCOMPARE(TConfig(FFixture->Config.FileName()).Columns[flag], false);
}

void tst_SetupForm::selectAllAndNoneThenClose()
{
    openForm();
    // Select none, then all. Entry 3, checked by hand in between, ends up checked along with the
    // rest.
    click("btnUnSelectAll");
    for (int i = 0; i < 23; ++i)
        QCOMPARE(entry(i)->checkState(), Qt::Unchecked);
    entry(3)->setCheckState(Qt::Checked);
    click("btnSelectAll");
    for (int i = 0; i < 23; ++i)
        QCOMPARE(entry(i)->checkState(), Qt::Checked);

    // 关闭 after changes keeps the settings and the file as they were.
    click("btnUnSelectAll");
    child<QLineEdit>("EdtPageSize")->setText(QStringLiteral("5"));
    // Close rejects the dialog. The unchecked entries and page size 5 are neither assigned nor
    // written, and no notice is sent.
    click("btnClose");
    QVERIFY(!FForm->isVisible());
    QCOMPARE(FForm->result(), int(QDialog::Rejected));
    QCOMPARE(FFixture->Config.PageSize, 100);
    QVERIFY(FFixture->Config.Columns[lcTitle]);
    QVERIFY(!QFile::exists(FFixture->Config.FileName()));
    QCOMPARE(FNotices->size(), 0);
}

void tst_SetupForm::unreadableSettingsFileIsNotOverwritten()
{
    // The settings file has a NUL byte followed by more text. A save must refuse it rather than
    // write over it.
    QByteArray binary("[SHOP]\r\nPageSize=7\r\n");
    binary.append('\0').append("more");
    {
        QFile file(FFixture->Config.FileName());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(binary);
    }
    openForm();
    child<QLineEdit>("EdtPageSize")->setText(QStringLiteral("30"));
    entry(0)->setCheckState(Qt::Unchecked);
    click("btnSave");

    QCOMPARE(FMessages.size(), 1);
    QCOMPARE(FMessages[0].Icon, TMessageBox::miError);
    QCOMPARE(FMessages[0].Caption, QStringLiteral("系统设置"));
    QVERIFY2(FMessages[0].Text.contains(FFixture->Config.FileName()), qPrintable(FMessages[0].Text));
    // The file is byte for byte as it was before the refused save.
    QCOMPARE(settingsFile(), binary);
    // Nothing of the refused save takes effect, and the window stays open to try again or close.
    QCOMPARE(FFixture->Config.PageSize, 100);
    QVERIFY(FFixture->Config.Columns[lcTitle]);
    QCOMPARE(FNotices->size(), 0);
    QVERIFY(FForm->isVisible());
}

void tst_SetupForm::clearAsksFirst_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("no") << false;
    QTest::newRow("yes") << true;
}

void tst_SetupForm::clearAsksFirst()
{
    QFETCH(bool, yes);
    // Three orders for 测试小店. GetOrderTableName follows the identity just set, so switching the
    // identity switches the table used for the other shop's order.
    TDataModule1& store = FFixture->Store;
    for (int i = 0; i < 3; ++i)
        QVERIFY(store.InsertOrder(MakeOrder(QString::number(i), QStringLiteral("2024-01-01 08:00:00"))));
    // Another shop in the same file.
    SetShopIdentity(QStringLiteral("另一家店"));
    QVERIFY(store.CreateOrderTable(GetOrderTableName()));
    QVERIFY(store.InsertOrder(MakeOrder(QStringLiteral("x"), QStringLiteral("2024-01-01 08:00:00"))));
    // The identity is restored before opening, so the form clears 测试小店's table.
    SetShopIdentity(QStringLiteral("测试小店"));

    openForm();
    FAnswer = yes ? QMessageBox::Yes : QMessageBox::No;
    click("btnClearTable");
    // A no gives only the question. A yes adds the result, which reports the three deleted orders.
    QCOMPARE(FMessages.size(), yes ? 2 : 1);
    QCOMPARE(FMessages[0].Text, QStringLiteral("确定要清空店铺 测试小店 的所有订单数据吗? 此操作不能撤销。"));
    QCOMPARE(FMessages[0].Icon, TMessageBox::miQuestion);
    if (yes)
        QCOMPARE(FMessages[1].Text, QStringLiteral("已清空店铺 测试小店 的订单数据, 共删除3条订单。"));
    QCOMPARE(store.GetOrderCount(), yes ? 0 : 3);
    QCOMPARE(FNotices->size(), yes ? 1 : 0);
    if (yes)
        QCOMPARE(FNotices->at(0).at(0).toInt(), 103);
    QVERIFY(child<QPushButton>("btnClearTable")->isEnabled());
    QVERIFY(FForm->isVisible()); // stays open

    // The other shop's one order is untouched. The identity is then set back for whatever runs
    // next.
    SetShopIdentity(QStringLiteral("另一家店"));
    QCOMPARE(store.GetOrderCount(), 1);
    SetShopIdentity(QStringLiteral("测试小店"));
}

void tst_SetupForm::failedClearIsReported()
{
    TDataModule1& store = FFixture->Store;
    for (int i = 0; i < 3; ++i)
        QVERIFY(store.InsertOrder(MakeOrder(QString::number(i), QStringLiteral("2024-01-01 08:00:00"))));
    // A SQLite trigger aborts every delete on this shop's order table, so the clear fails in the
    // database.
    QVERIFY(store.Database().Exec(
        QStringLiteral("create trigger NoDelete before delete on %1 begin select raise(abort, 'kept'); end")
            .arg(GetOrderTableName())));
    openForm();
    FAnswer = QMessageBox::Yes;
    click("btnClearTable");
    QCOMPARE(FMessages.size(), 2);
    QCOMPARE(FMessages[1].Icon, TMessageBox::miError);
    QVERIFY2(FMessages[1].Text.startsWith(QStringLiteral("清空订单数据失败")), qPrintable(FMessages[1].Text));
    // The failed clear leaves all three orders, and the button can be pressed again.
    QCOMPARE(store.GetOrderCount(), 3);
    QVERIFY(child<QPushButton>("btnClearTable")->isEnabled());
}

void tst_SetupForm::backupSettings()
{
    // Untouched, they are not written: the file keeps following the defaults.
    openForm();
    // An empty folder edit whose placeholder ends in 备份, and a keep count of 7, shown while
    // nothing is set.
    QCOMPARE(child<QLineEdit>("edtBackupFolder")->text(), QString());
    QVERIFY(child<QLineEdit>("edtBackupFolder")->placeholderText().endsWith(QStringLiteral("备份")));
    QCOMPARE(child<QSpinBox>("edtBackupKeep")->value(), 7);
    click("btnSave");
    // An untouched save writes no key containing "Backup".
    QVERIFY(!settingsFile().contains("Backup"));

    openForm();
    // The window is opened again, and the values typed here are written as extra keys in the file.
    child<QLineEdit>("edtBackupFolder")->setText(QStringLiteral("/mnt/移动硬盘/备份"));
    child<QSpinBox>("edtBackupKeep")->setValue(30);
    click("btnSave");
    TConfig reread(FFixture->Config.FileName());
    QCOMPARE(reread.Extra(QStringLiteral("BackupFolder")), QStringLiteral("/mnt/移动硬盘/备份"));
    QCOMPARE(reread.Extra(QStringLiteral("BackupKeep")), QStringLiteral("30"));
    openForm();
    // A third window shows 30, read back from the saved settings.
    QCOMPARE(child<QSpinBox>("edtBackupKeep")->value(), 30);
}

void tst_SetupForm::watchSettings()
{
    // Off, and the downloads folder, until the seller says otherwise; untouched, nothing is written.
    openForm();
    // The window is at least as tall as its layout's minimum, so no control is squeezed.
    QVERIFY(FForm->layout()->minimumSize().height() <= FForm->height());
    auto* watch = child<QCheckBox>("cbWatchFolder");
    QCOMPARE(watch->text(), QStringLiteral("监视下载文件夹,自动导入新的订单文件"));
    QVERIFY(!watch->isChecked());
    QCOMPARE(child<QLineEdit>("edtWatchFolder")->text(), QString());
    // The placeholder is the platform's downloads folder, with native separators.
    QCOMPARE(child<QLineEdit>("edtWatchFolder")->placeholderText(),
        QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)));
    QCOMPARE(child<QPushButton>("btnWatchFolder")->text(), QStringLiteral("浏览…"));
    click("btnSave");
    QVERIFY(!settingsFile().contains("Watch"));
    // A save with nothing changed still sends its notice.
    QCOMPARE(FNotices->size(), 1);

    // A folder that is not there is refused, nothing saved.
    openForm();
    child<QCheckBox>("cbWatchFolder")->setChecked(true);
    // A folder beside the settings file that doesn't exist yet. FMessages is cleared so the count
    // covers only this save.
    const QString folder = QFileInfo(FFixture->Config.FileName()).absolutePath() + QStringLiteral("/下载");
    child<QLineEdit>("edtWatchFolder")->setText(folder);
    FMessages.clear();
    click("btnSave");
    QCOMPARE(FMessages.size(), 1);
    QVERIFY2(FMessages[0].Text.contains(folder), qPrintable(FMessages[0].Text));
    QVERIFY(!settingsFile().contains("Watch"));
    // Still one notice: the refused save sent none.
    QCOMPARE(FNotices->size(), 1);

    QVERIFY(QDir().mkpath(folder));
    // Spaces around the path are trimmed, so the stored folder equals folder.
    child<QLineEdit>("edtWatchFolder")->setText(QLatin1Char(' ') + folder + QLatin1Char(' '));
    click("btnSave");
    TConfig reread(FFixture->Config.FileName());
    QCOMPARE(reread.Extra(QStringLiteral("WatchEnabled")), QStringLiteral("1"));
    QCOMPARE(reread.Extra(QStringLiteral("WatchFolder")), folder);
    // The main window's watch follows the saved settings at this notice.
    QCOMPARE(FNotices->size(), 2);

    openForm();
    QVERIFY(child<QCheckBox>("cbWatchFolder")->isChecked());
    child<QCheckBox>("cbWatchFolder")->setChecked(false);
    click("btnSave");
    // Once saved, turning the watch off writes "0" instead of removing the key.
    QCOMPARE(TConfig(FFixture->Config.FileName()).Extra(QStringLiteral("WatchEnabled")), QStringLiteral("0"));
}

QTEST_MAIN(tst_SetupForm)
#include "tst_SetupForm.moc"
