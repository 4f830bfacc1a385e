// The main window with the downloads folder watched: a file that arrives in steps is imported once, after it
// is complete, with a tray message; a file that would need the seller's answer is not imported.
#include "base/EventManager.h"
#include "base/MessageBox.h"
#include "base/TextCodec.h"
#include "base/Utils2.h"
#include "common/TestFiles.h"
#include "import/FolderWatch.h"
#include "store/Config.h"
#include "store/DataModule1.h"
#include "store/OrderTable.h"
#include "ui/main/AppMainForm.h"
#include "ui/main/FolderWatchRun.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

class tst_FolderWatchRun : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void fileArrivingInStepsIsImportedOnceWhenComplete();
    void fileThatNeedsAnAnswerIsNotImported();
    void waitsWhileAWindowIsOpenOverTheMainWindow();
    void settingTurnsTheWatchOnAndOff();

private:
    void openForm();
    /// Moves the watch's clock on and scans.
    void after(qint64 ms);
    int storedOrders();
    QString downloads(const QString& name) const { return FDir->filePath(QStringLiteral("下载/") + name); }

    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TConfig> FConfig;
    std::unique_ptr<TDataModule1> FStore;
    std::unique_ptr<TAppMainForm> FForm;
    TFolderWatchRun* FRun = nullptr;
    QDateTime FNow;
    QStringList FTrayMessages;
};

void tst_FolderWatchRun::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    // The downloads folder the setting falls back to is a test one, never the account's own.
    QStandardPaths::setTestModeEnabled(true);
    TMessageBox::SetRecorder([](const TMessageBox::TRecord&) { return QMessageBox::Ok; });
}

void tst_FolderWatchRun::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    QVERIFY(QDir(FDir->path()).mkpath(QStringLiteral("下载")));
    TUtils2::SetDocumentsFolderOverride(FDir->path());
    FConfig = std::make_unique<TConfig>(FDir->filePath("dbconfig.ini"));
    FConfig->DataSource = FDir->filePath("orders.dat");
    FConfig->SetExtra(QStringLiteral("WatchEnabled"), QStringLiteral("1"));
    FConfig->SetExtra(QStringLiteral("WatchFolder"), QDir::toNativeSeparators(FDir->filePath("下载")));
    TConfig::SetInstance(FConfig.get());
    SetShopIdentity(QStringLiteral("测试小店"));
    FStore = std::make_unique<TDataModule1>();
    FTrayMessages.clear();
    FNow = QDateTime::currentDateTime();
}

void tst_FolderWatchRun::cleanup()
{
    FForm.reset();
    FStore.reset();
    TConfig::SetInstance(nullptr);
    FConfig.reset();
    TUtils2::SetDocumentsFolderOverride(QString());
    FDir.reset();
}

void tst_FolderWatchRun::openForm()
{
    FForm = std::make_unique<TAppMainForm>(FStore.get());
    FForm->SetImportWindowOpener([](TAppMainForm*) {});
    QVERIFY(FForm->FormCreate());
    FRun = FForm->findChild<TFolderWatchRun*>();
    QVERIFY(FRun);
    FRun->SetNotify([this](const QString&, const QString& text) { FTrayMessages << text; });
}

void tst_FolderWatchRun::after(qint64 ms)
{
    QVERIFY(FRun->Watch());
    FNow = FNow.addMSecs(ms);
    FRun->Watch()->SetClock([this] { return FNow; });
    FRun->Watch()->Scan();
}

int tst_FolderWatchRun::storedOrders()
{
    TDataModule1 reader;
    if (!reader.Open(FStore->DatabaseFile()) || !reader.TableExists(GetOrderTableName()))
        return 0;
    reader.PrepareOrderTable(GetOrderTableName());
    return reader.GetOrderCount();
}

void tst_FolderWatchRun::fileArrivingInStepsIsImportedOnceWhenComplete()
{
    openForm();
    QCOMPARE(FRun->WatchedFolder(), QDir::cleanPath(FDir->filePath("下载")));
    const QByteArray whole = DataFileBytes("export_2019.csv");
    const QString file = downloads("ExportOrderList201903.csv");
    // The first part alone is an order export with a few orders: taking it early would lose the rest.
    const int firstPart = whole.indexOf('\n', whole.size() / 3) + 1;
    QVERIFY(WriteBytes(file, whole.left(firstPart)));
    after(0);
    QVERIFY(WriteBytes(file, whole.mid(firstPart, 200), QIODevice::Append));
    after(2000);
    QVERIFY(WriteBytes(file, whole.mid(firstPart + 200), QIODevice::Append));
    after(2000);
    QVERIFY(!FRun->Running());
    QCOMPARE(storedOrders(), 0);

    after(TFolderWatch::SettleMs);
    QVERIFY(FRun->Running() || !FTrayMessages.isEmpty());
    QTRY_COMPARE(FTrayMessages.size(), 1);
    QVERIFY(!FRun->Running());
    const int stored = storedOrders();
    QVERIFY2(stored > 0, qPrintable(FTrayMessages[0]));
    QVERIFY2(FTrayMessages[0].contains(QStringLiteral("新增%1条").arg(stored)), qPrintable(FTrayMessages[0]));
    QVERIFY(FTrayMessages[0].contains(QStringLiteral("测试小店")));
    // The list shows them: the import's end reloads it as after the import window.
    QCOMPARE(FForm->PageOrders().size(), qMin(stored, FConfig->PageSize));

    for (int i = 0; i < 3; ++i)
        after(TFolderWatch::SettleMs);
    QTest::qWait(50);
    QCOMPARE(FTrayMessages.size(), 1);
    QVERIFY(!FRun->Running());
}

void tst_FolderWatchRun::fileThatNeedsAnAnswerIsNotImported()
{
    openForm();
    // An order export without the status, titles and counts the reports read.
    QVERIFY(WriteBytes(downloads("short.csv"),
        ToGbk(QStringLiteral("订单编号,订单创建时间,总金额\r\n35153131473293581,2019-03-05 08:03:07,12.50\r\n"))));
    after(0);
    after(TFolderWatch::SettleMs);
    QCOMPARE(FTrayMessages.size(), 1);
    QVERIFY2(
        FTrayMessages[0].contains(QStringLiteral("未导入")) && FTrayMessages[0].contains(QStringLiteral("订单状态")),
        qPrintable(FTrayMessages[0]));
    QVERIFY(!FRun->Running());
    after(TFolderWatch::SettleMs);
    QCOMPARE(FTrayMessages.size(), 1);
    QCOMPARE(storedOrders(), 0);
}

void tst_FolderWatchRun::waitsWhileAWindowIsOpenOverTheMainWindow()
{
    openForm();
    // The import window, the settings' clearing or a title merge may be writing the store.
    auto* other = new QDialog(FForm.get());
    other->setModal(true);
    other->show();
    QVERIFY(QApplication::activeModalWidget());
    QVERIFY(WriteBytes(downloads("a.csv"), DataFileBytes("export_2019.csv")));
    after(0);
    for (int i = 0; i < 3; ++i)
        after(TFolderWatch::SettleMs);
    QVERIFY(!FRun->Running());
    QVERIFY(FTrayMessages.isEmpty());

    delete other;
    after(1000);
    QTRY_COMPARE(FTrayMessages.size(), 1);
    QVERIFY(storedOrders() > 0);
}

void tst_FolderWatchRun::settingTurnsTheWatchOnAndOff()
{
    FConfig->SetExtra(QStringLiteral("WatchEnabled"), QStringLiteral("0"));
    openForm();
    QVERIFY(!FRun->Watch());
    // Saving the settings turns it on without a restart; an empty folder means the downloads folder.
    FConfig->SetExtra(QStringLiteral("WatchEnabled"), QStringLiteral("1"));
    FConfig->SetExtra(QStringLiteral("WatchFolder"), QString());
    TEventManager::Instance()->Send(WM_SETTINGS_CHANGED, SettingsSaved, 0);
    QVERIFY(FRun->Watch());
    QCOMPARE(FRun->WatchedFolder(), QDir::cleanPath(TFolderWatchRun::DefaultFolder()));
    FConfig->SetExtra(QStringLiteral("WatchEnabled"), QStringLiteral("0"));
    TEventManager::Instance()->Send(WM_SETTINGS_CHANGED, SettingsSaved, 0);
    QVERIFY(!FRun->Watch());
}

QTEST_MAIN(tst_FolderWatchRun)
#include "tst_FolderWatchRun.moc"
