// Damaged stores: the quick check finds each one, a change refuses to write into it, and nothing of the file
// is overwritten. The check's memo spares an unchanged file a second check.
#include "ExportGenerator.h"
#include "base/EventManager.h"
#include "common/OrderBuilders.h"
#include "import/ImportCommand.h"
#include "import/Provinces.h"
#include "store/DamagedStore.h"
#include "store/DataModule1.h"
#include "store/OrderTable.h"
#include "store/Sqlite.h"
#include "store/StoreCheck.h"
#include "store/StoreWriteSession.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

namespace {
/// A small store: a few hundred orders over many pages, then some deleted so the file has free pages.
bool makeStore(const QString& file)
{
    TDataModule1 store;
    if (store.OpenShopTable(file) != TDataModule1::TOpenShop::Ready)
        return false;
    auto transaction = store.StartTransaction();
    for (int i = 0; i < 600; ++i)
        if (!store.InsertOrder(MakeOrder(QStringLiteral("7%1").arg(i, 8, 10, QLatin1Char('0')),
                QStringLiteral("2020-01-01 10:%1:00").arg(i % 60, 2, 10, QLatin1Char('0')))))
            return false;
    if (!transaction->Commit())
        return false;
    return store.Database().Exec(
        QStringLiteral("delete from %1 where rowid > 200 and rowid <= 500").arg(GetOrderTableName()));
}

} // namespace

class tst_StoreCheck : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void damagedStoresAreFoundAndRefused_data();
    void damagedStoresAreFoundAndRefused();
    void unchangedFileIsNotCheckedAgain();
    void interruptedCheckKnowsNothing();

private:
    QTemporaryDir FDir;
    QString FExport;
};

void tst_StoreCheck::initTestCase()
{
    SetShopIdentity(QStringLiteral("TEST"));
    TEventManager::Instance();
    ProvinceList();
    FExport = FDir.filePath(QStringLiteral("orders.csv"));
    TExportGenerator::TOptions options;
    options.Count = 50;
    QVERIFY(TExportGenerator::Write(FExport, options));
}

void tst_StoreCheck::damagedStoresAreFoundAndRefused_data()
{
    QTest::addColumn<int>("place");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said");
    // A file whose header is no database's cannot be opened at all, and is refused as such.
    QTest::newRow("file header") << int(plFileHeader) << int(ecStoreUnavailable)
                                 << QStringLiteral("无法打开数据库文件");
    QTest::newRow("schema page") << int(plSchemaPage) << int(ecRunFailed) << QStringLiteral("已损坏");
    QTest::newRow("orders table root") << int(plOrdersRoot) << int(ecRunFailed) << QStringLiteral("已损坏");
    QTest::newRow("orders table leaf") << int(plOrdersLeaf) << int(ecRunFailed) << QStringLiteral("已损坏");
    QTest::newRow("index page") << int(plIndexRoot) << int(ecRunFailed) << QStringLiteral("已损坏");
    QTest::newRow("freelist trunk") << int(plFreelistTrunk) << int(ecRunFailed) << QStringLiteral("已损坏");
}

void tst_StoreCheck::damagedStoresAreFoundAndRefused()
{
    QFETCH(int, place);
    QFETCH(int, exitCode);
    QFETCH(QString, said);
    QTemporaryDir dir;
    const QString checked = dir.filePath(QStringLiteral("checked/Orders_1.dat"));
    const QString imported = dir.filePath(QStringLiteral("imported/Orders_1.dat"));
    QDir().mkpath(dir.filePath(QStringLiteral("checked")));
    QDir().mkpath(dir.filePath(QStringLiteral("imported")));
    QVERIFY(makeStore(checked));
    {
        TStoreCheck whole(checked);
        QCOMPARE(whole.Run(), TStoreCheck::csWhole);
    }
    QVERIFY(SpoilBytes(checked, StorePlaceOffset(checked, TStorePlace(place))));
    QVERIFY(QFile::copy(checked, imported));
    const QByteArray before = ReadWholeFile(checked);

    // What the window runs in the background.
    TStoreCheck check(checked);
    QCOMPARE(check.Run(), TStoreCheck::csDamaged);
    QVERIFY(!check.Reason().isEmpty());
    QCOMPARE(TStoreCheck(checked).Remembered(), TStoreCheck::csDamaged);
    // A change in the window refuses the store now known to be damaged (one that is no database at all
    // cannot even be opened for it).
    TStoreWriteSession merge(checked, TDatabaseLock::lhWindow);
    if (place != plFileHeader) {
        QVERIFY(!merge.Begin());
        QCOMPARE(merge.Refusal(), TStoreWriteSession::wsDamaged);
        QVERIFY(merge.ErrorText().contains(checked));
    }

    // A scheduled import on a copy nobody has checked: it checks, refuses, and says why.
    QString outText;
    QString errText;
    QTextStream out(&outText);
    QTextStream err(&errText);
    QCOMPARE(RunImportCommand(TImportRequest {QStringList {FExport}}, imported, out, err), exitCode);
    QVERIFY2(errText.contains(said), qPrintable(errText));
    QVERIFY(errText.contains(QDir::toNativeSeparators(imported)));

    // Neither file was written.
    QCOMPARE(ReadWholeFile(checked), before);
    QCOMPARE(ReadWholeFile(imported), before);
    QVERIFY(!QFile::exists(imported + QStringLiteral("-wal")));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("imported/备份"))));
}

void tst_StoreCheck::unchangedFileIsNotCheckedAgain()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Orders_1.dat"));
    QVERIFY(makeStore(file));
    QCOMPARE(TStoreCheck(file).Remembered(), TStoreCheck::csUnknown);
    QCOMPARE(TStoreCheck(file).Run(), TStoreCheck::csWhole);
    QCOMPARE(TStoreCheck(file).Remembered(), TStoreCheck::csWhole);
    // Damage from outside changes the file's size or time: the memo no longer holds.
    QTest::qWait(20);
    QVERIFY(SpoilBytes(file, StorePlaceOffset(file, plOrdersRoot)));
    QCOMPARE(TStoreCheck(file).Remembered(), TStoreCheck::csUnknown);
    // This process's own writes to a store it found whole keep the memo current once they end.
    QVERIFY(SpoilBytes(file, StorePlaceOffset(file, plOrdersRoot))); // undone
    QCOMPARE(TStoreCheck(file).Run(), TStoreCheck::csWhole);
    {
        TStoreWriteSession session(file, TDatabaseLock::lhImport);
        QVERIFY(session.Begin(TStoreWriteSession::CheckWhenUnknown));
        TDataModule1 store;
        QCOMPARE(store.OpenShopTable(file), TDataModule1::TOpenShop::Ready);
        QVERIFY(store.InsertOrder(MakeOrder(QStringLiteral("99"), QStringLiteral("2021-01-01 00:00:00"))));
    }
    QCOMPARE(TStoreCheck(file).Remembered(), TStoreCheck::csWhole);
}

void tst_StoreCheck::interruptedCheckKnowsNothing()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Orders_1.dat"));
    QVERIFY(makeStore(file));
    TStoreCheck check(file);
    check.Interrupt();
    QCOMPARE(check.Run(), TStoreCheck::csUnknown);
    QVERIFY(!QFile::exists(TStoreCheck::MemoFileName(file)));
}

QTEST_GUILESS_MAIN(tst_StoreCheck)
#include "tst_StoreCheck.moc"
