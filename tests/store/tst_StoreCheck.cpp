// Damaged stores: the quick check finds each one, a change refuses to write into it, and nothing of the file
// is overwritten. The check's memo spares an unchanged file a second check.
#include "ExportGenerator.h"
#include "base/EventManager.h"
#include "common/OrderBuilders.h"
#include "import/ImportCommand.h"
#include "import/Provinces.h"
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
/// Where a byte is spoiled: a page found in the store by its role, and the offset in that page.
enum TPlace { plFileHeader, plSchemaPage, plOrdersRoot, plOrdersLeaf, plIndexRoot, plFreelistTrunk };

QByteArray readAll(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

qint64 scalar(TSqliteDatabase& db, const QString& sql)
{
    TSqliteStatement query(db, sql);
    return query.Next() ? query.Int64(0) : -1;
}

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

/// The byte offset in the file of the place.
qint64 offsetOf(const QString& file, TPlace place)
{
    TSqliteDatabase db;
    if (!db.Open(file, TSqliteDatabase::TOpenMode::ReadOnly))
        return -1;
    const qint64 pageSize = scalar(db, QStringLiteral("pragma page_size"));
    const QString table = GetOrderTableName();
    const auto page = [&](qint64 number) { return (number - 1) * pageSize; };
    switch (place) {
    case plFileHeader:
        return 0; // "SQLite format 3"
    case plSchemaPage:
        return 100; // the schema table's page header, after the file header
    case plOrdersRoot:
        return page(scalar(db, QStringLiteral("select rootpage from sqlite_master where name = '%1'").arg(table)));
    case plOrdersLeaf: {
        // The root's right-most child (an interior page keeps it at offset 8 of its header).
        const qint64 root =
            scalar(db, QStringLiteral("select rootpage from sqlite_master where name = '%1'").arg(table));
        const QByteArray bytes = readAll(file).mid(page(root), 12);
        if (quint8(bytes[0]) != 0x05)
            return -1;
        const qint64 child =
            (quint8(bytes[8]) << 24) | (quint8(bytes[9]) << 16) | (quint8(bytes[10]) << 8) | quint8(bytes[11]);
        return page(child);
    }
    case plIndexRoot:
        return page(scalar(db,
            QStringLiteral("select rootpage from sqlite_master where type = 'index' and tbl_name = '%1' and sql "
                           "is not null order by name limit 1")
                .arg(table)));
    case plFreelistTrunk: {
        const QByteArray header = readAll(file).mid(32, 4);
        const qint64 trunk =
            (quint8(header[0]) << 24) | (quint8(header[1]) << 16) | (quint8(header[2]) << 8) | quint8(header[3]);
        // The trunk's count of leaf pages, at offset 4.
        return trunk > 0 ? page(trunk) + 4 : -1;
    }
    }
    return -1;
}

bool spoil(const QString& file, qint64 offset)
{
    QFile f(file);
    if (offset < 0 || !f.open(QIODevice::ReadWrite) || !f.seek(offset))
        return false;
    QByteArray bytes = f.read(4);
    for (char& byte : bytes)
        byte = char(~quint8(byte));
    return f.seek(offset) && f.write(bytes) == bytes.size();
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
    QVERIFY(spoil(checked, offsetOf(checked, TPlace(place))));
    QVERIFY(QFile::copy(checked, imported));
    const QByteArray before = readAll(checked);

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
    QCOMPARE(readAll(checked), before);
    QCOMPARE(readAll(imported), before);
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
    QVERIFY(spoil(file, offsetOf(file, plOrdersRoot)));
    QCOMPARE(TStoreCheck(file).Remembered(), TStoreCheck::csUnknown);
    // This process's own writes to a store it found whole keep the memo current once they end.
    QVERIFY(spoil(file, offsetOf(file, plOrdersRoot))); // undone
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
