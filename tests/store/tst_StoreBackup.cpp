// Backups of the store: online copies that restore to the same orders and totals, at most one a day before
// the day's first change, the newest few kept, none when the disk lacks room, nothing left half-written.
#include "common/OrderBuilders.h"
#include "store/Config.h"
#include "store/DataModule1.h"
#include "store/DataModuleFixture.h"
#include "store/OrderTable.h"
#include "store/OrderTableSetup.h"
#include "store/Sqlite.h"
#include "store/StoreBackup.h"
#include "store/StoreWriteSession.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Every backup in these tests is stamped with this fixed time rather than the clock, so names are
// predictable: 2026-12-13 09:30:05 appears in a file name as "-20261213-093005".
const QDateTime kMorning(QDate(2026, 12, 13), QTime(9, 30, 5));

/// What a restore must give back: every order's key and amount, and the running totals.
QStringList contents(const QString& file)
{
    TSqliteDatabase db;
    // When the file cannot be opened, the result is a single line holding the error, so a failed
    // comparison shows why instead of two empty lists matching.
    if (!db.Open(file, TSqliteDatabase::TOpenMode::ReadOnly))
        return {QStringLiteral("cannot open: ") + db.LastError()};
    QStringList rows;
    const QString table = GetOrderTableName();
    TSqliteStatement orders(
        db, QStringLiteral("select OrderID, OrderCreateDate, TotalAmount from %1 order by OrderID").arg(table));
    // Orders are read in OrderID order, each as key, create date and amount joined by spaces, so
    // two stores compare line by line whatever order the rows were written in.
    while (orders.Next())
        rows << orders.Text(0) + QLatin1Char(' ') + orders.Text(1) + QLatin1Char(' ') + orders.Text(2);
    TSqliteStatement totals(
        db, QStringLiteral("select * from %1 order by 1, 2").arg(TOrderTableSetup::TotalsTableName(table)));
    while (totals.Next()) {
        QStringList values;
        for (int c = 0; c < totals.ColumnCount(); ++c)
            values << totals.Text(c);
        rows << QStringLiteral("totals: ") + values.join(QLatin1Char(','));
    }
    return rows;
}

QByteArray journalMark(const QString& file)
{
    QFile f(file);
    // Keeps the SQLite header's write and read version bytes (offsets 18 and 19): 1 for the
    // rollback journal, 2 for the write-ahead log. A file that cannot be opened or is shorter than
    // 20 bytes gives no bytes, so it never matches.
    return f.open(QIODevice::ReadOnly) ? f.read(20).mid(18, 2) : QByteArray();
}

QStringList namesIn(const QString& folder)
{
    // Hidden files are included so that dot-prefixed temporary leftovers are seen. A folder that
    // does not exist lists as empty.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}
} // namespace

class tst_StoreBackup : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { SetShopIdentity(QStringLiteral("TEST")); }
    void restoredStoreEqualsTheBackedUpOne();
    void backupIsOneCommitWhileAnotherWrites();
    void atMostOneADayNewestKept();
    void noRoomMeansNoBackupAndAWarning();
    void killedRunsLeftoversGo();
    void changesMakeTheDaysBackupInTheFolderOfTheSettings();
};

void tst_StoreBackup::restoredStoreEqualsTheBackedUpOne()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Orders_1.dat"));
    // The size check only shows that totals rows follow the 25 order rows.
    QVERIFY(FillStore(file, 1, 25));
    const QStringList backedUp = contents(file);
    QVERIFY(backedUp.size() > 25);

    TStoreBackup backup(file);
    QCOMPARE(backup.Make(kMorning), TStoreBackup::brDone);
    // The backup goes in a folder "备份" beside the store, named after the store with the date and
    // time added.
    QCOMPARE(backup.MadeFile(), dir.filePath(QStringLiteral("备份/Orders_1-20261213-093005.dat")));
    // The copy alone is a whole file on the rollback journal.
    QCOMPARE(journalMark(backup.MadeFile()), QByteArray("\x01\x01", 2));
    QCOMPARE(contents(backup.MadeFile()), backedUp);

    // The window has the store open while it changes and is then restored.
    TDataModule1 window;
    // The window keeps a connection open through the changes and the restore, so the restore has
    // to work under an open reader, and that reader must then count the restored 25 orders.
    QCOMPARE(window.OpenShopTable(file), TDataModule1::TOpenShop::Ready);
    QVERIFY(window.DeleteAllOrders());
    // After deleting everything, orders 30 and 31 leave 2 orders, which is the count expected of
    // the backup taken before the restore.
    QVERIFY(FillStore(file, 30, 31));
    const QStringList changed = contents(file);
    QVERIFY(changed != backedUp);

    QVERIFY2(backup.Restore(backup.MadeFile(), kMorning.addSecs(60)), qPrintable(backup.ErrorText()));
    QCOMPARE(contents(file), backedUp);
    QCOMPARE(window.GetOrderCount(), 25);
    // What was there before the restore is one more backup.
    const QList<TBackupEntry> backups = backup.List();
    // The list is newest first: [0] is the copy the restore made a minute later, [1] is the
    // morning backup.
    QCOMPARE(backups.size(), 2);
    QCOMPARE(backups[0].Time, kMorning.addSecs(60));
    QCOMPARE(backups[0].Orders, 2);
    QCOMPARE(contents(backups[0].File), changed);
    QCOMPARE(backups[1].Orders, 25);
}

void tst_StoreBackup::backupIsOneCommitWhileAnotherWrites()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Orders_1.dat"));
    QVERIFY(FillStore(file, 1, 10));
    const QStringList committed = contents(file);
    TDataModule1 import;
    QCOMPARE(import.OpenShopTable(file), TDataModule1::TOpenShop::Ready);
    // The batch is still open with order 11 uncommitted while the backup runs.
    auto batch = import.StartTransaction();
    QVERIFY(batch);
    QVERIFY(import.InsertOrder(MarchOrder(11)));
    // The writer holds its batch open: the backup neither waits for it nor takes part of it.
    TStoreBackup backup(file);
    QCOMPARE(backup.Make(kMorning), TStoreBackup::brDone);
    // The commit succeeding afterwards shows the backup did not leave the writer blocked or
    // failed.
    QVERIFY(batch->Commit());
    QCOMPARE(contents(backup.MadeFile()), committed);
}

void tst_StoreBackup::atMostOneADayNewestKept()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Orders_1.dat"));
    TStoreBackup backup(file);
    // No store yet, nothing to keep.
    QCOMPARE(backup.MakeDaily(kMorning), TStoreBackup::brSkipped);
    QVERIFY(FillStore(file, 1, 3));
    QCOMPARE(backup.MakeDaily(kMorning), TStoreBackup::brDone);
    // An hour later on the same date is skipped: the day already has its backup.
    QCOMPARE(backup.MakeDaily(kMorning.addSecs(3600)), TStoreBackup::brSkipped);
    // Nine daily backups exist after this loop. Only days 2 to 8 remain, which requires
    // DefaultKeep to be 7.
    for (int day = 1; day <= 8; ++day)
        QCOMPARE(backup.MakeDaily(kMorning.addDays(day)), TStoreBackup::brDone);
    const QList<TBackupEntry> backups = backup.List(false);
    QCOMPARE(backups.size(), TStoreBackup::DefaultKeep);
    QCOMPARE(backups.first().Time, kMorning.addDays(8));
    QCOMPARE(backups.last().Time, kMorning.addDays(2));
    // Other files in the folder are neither listed nor removed.
    QFile other(dir.filePath(QStringLiteral("备份/notes.txt")));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.close();
    // Make also prunes: with the limit lowered to 2, one more backup leaves 2 listed.
    backup.SetKeep(2);
    QCOMPARE(backup.Make(kMorning.addDays(9)), TStoreBackup::brDone);
    QCOMPARE(backup.List(false).size(), 2);
    QVERIFY(other.exists());
}

void tst_StoreBackup::noRoomMeansNoBackupAndAWarning()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Orders_1.dat"));
    QVERIFY(FillStore(file, 1, 3));
    TStoreBackup backup(file);
    // Whatever folder is asked about, the probe reports 64 KiB free. The test relies on a backup
    // of this store needing more than that.
    backup.SetFreeSpaceProbe([](const QString&) { return qint64(64 * 1024); });
    QCOMPARE(backup.MakeDaily(kMorning), TStoreBackup::brNoRoom);
    QVERIFY(backup.ErrorText().contains(QDir::toNativeSeparators(backup.Folder())));
    // Not even a temporary file is left behind.
    QVERIFY(namesIn(backup.Folder()).isEmpty());
    // A restore that cannot keep the current content first does not restore.
    const QString copy = dir.filePath(QStringLiteral("copy.dat"));
    // A fresh object has the default probe, so this copy succeeds where the daily one did not.
    QCOMPARE(TStoreBackup(file).MakeTo(copy), TStoreBackup::brDone);
    QVERIFY(FillStore(file, 4, 5));
    const QStringList current = contents(file);
    // This object still reports too little room, so the restore cannot first save the current
    // content and must refuse.
    QVERIFY(!backup.Restore(copy, kMorning));
    QCOMPARE(contents(file), current);
}

void tst_StoreBackup::killedRunsLeftoversGo()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Orders_1.dat"));
    QVERIFY(FillStore(file, 1, 3));
    TStoreBackup backup(file);
    QVERIFY(QDir().mkpath(backup.Folder()));
    // A process that has ended.
    QProcess ended;
    // Running a program that exits at once yields the id of a process that has certainly ended, so
    // the leftover below names a dead owner.
    ended.start(QStringLiteral("true"));
    QVERIFY(ended.waitForStarted());
    const qint64 pid = ended.processId();
    QVERIFY(ended.waitForFinished());
    const QString leftover = QStringLiteral(".Orders_1-20261201-080000.dat.%1.tmp").arg(pid);
    QFile half(QDir(backup.Folder()).filePath(leftover));
    QVERIFY(half.open(QIODevice::WriteOnly));
    half.write("half a copy");
    half.close();
    // Make removes the dead run's half copy and leaves only its own finished file, with no
    // temporary file of its own.
    QCOMPARE(backup.Make(kMorning), TStoreBackup::brDone);
    QCOMPARE(namesIn(backup.Folder()), QStringList {QStringLiteral("Orders_1-20261213-093005.dat")});
}

void tst_StoreBackup::changesMakeTheDaysBackupInTheFolderOfTheSettings()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Orders_1.dat"));
    QVERIFY(FillStore(file, 1, 3));
    TConfig config(dir.filePath(QStringLiteral("dbconfig.ini")));
    // The BackupFolder setting redirects backups. The instance is made global for the write
    // sessions and cleared afterwards, so later tests do not see this stack object.
    config.SetExtra(QStringLiteral("BackupFolder"), dir.filePath(QStringLiteral("other disk")));
    TConfig::SetInstance(&config);
    {
        TStoreWriteSession first(file, TDatabaseLock::lhWindow);
        // The first change of the day makes the day's backup; an empty warning shows it succeeded.
        QVERIFY(first.Begin(TStoreWriteSession::KnownOnly, true, kMorning));
        QVERIFY(first.Warning().isEmpty());
    }
    {
        TStoreWriteSession second(file, TDatabaseLock::lhWindow);
        // Ten minutes later on the same day, a second change makes no second backup.
        QVERIFY(second.Begin(TStoreWriteSession::KnownOnly, true, kMorning.addSecs(600)));
    }
    TConfig::SetInstance(nullptr);
    QCOMPARE(namesIn(dir.filePath(QStringLiteral("other disk"))),
        QStringList {QStringLiteral("Orders_1-20261213-093005.dat")});
    // The default folder is never created when a setting redirects backups.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("备份"))));
}

QTEST_GUILESS_MAIN(tst_StoreBackup)
#include "tst_StoreBackup.moc"
