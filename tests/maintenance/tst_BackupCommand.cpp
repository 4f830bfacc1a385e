// --backup FILE and --restore FILE without a window: what each writes, and the exit code of each failure.
#include "common/OrderBuilders.h"
#include "maintenance/BackupCommand.h"
#include "store/DataModule1.h"
#include "store/DataModuleFixture.h"
#include "store/OrderTable.h"
#include "store/Sqlite.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

namespace {
// Returns -1 when the file cannot be opened read-only or the count gives no row, so a store that
// cannot be read differs from an empty table (0).
int orders(const QString& file)
{
    TSqliteDatabase db;
    if (!db.Open(file, TSqliteDatabase::TOpenMode::ReadOnly))
        return -1;
    TSqliteStatement count(db, QStringLiteral("select count(*) from %1").arg(GetOrderTableName()));
    return count.Next() ? count.Int(0) : -1;
}

// Code stays -1 unless the command returns.
struct TRun
{
    int Code = -1;
    QString Out;
    QString Err;
};

using TCommand = int (*)(const QString&, const QString&, QTextStream&, QTextStream&);

// Runs a command with its output and error streams writing into strings, returning those with its
// exit code.
TRun run(TCommand command, const QString& file, const QString& database)
{
    TRun run;
    QTextStream out(&run.Out);
    QTextStream err(&run.Err);
    run.Code = command(file, database, out, err);
    return run;
}

TRun backup(const QString& target, const QString& database)
{
    return run(RunBackupCommand, target, database);
}

TRun restore(const QString& source, const QString& database)
{
    return run(RunRestoreCommand, source, database);
}
} // namespace

class tst_BackupCommand : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { SetShopIdentity(QStringLiteral("TEST")); }
    void backupThenRestore();
    void failuresHaveTheirExitCodes();
};

void tst_BackupCommand::backupThenRestore()
{
    QTemporaryDir dir;
    const QString database = dir.filePath(QStringLiteral("Orders_1.dat"));
    const QString copy = dir.filePath(QStringLiteral("elsewhere/copy.dat"));
    // The copy's folder is created first; the backup writes into an existing folder here.
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("elsewhere"))));
    // FillStore(database, 1, 12) leaves 12 orders, as the count on the copy confirms.
    QVERIFY(FillStore(database, 1, 12));
    TRun run = backup(copy, database);
    QVERIFY2(run.Code == ecDone, qPrintable(run.Err));
    // Standard output names the target path in native separators.
    QVERIFY(run.Out.contains(QDir::toNativeSeparators(copy)));
    QCOMPARE(orders(copy), 12);

    // Filling 13 to 20 brings the live store to 20 orders, so the restore must bring it back to
    // the copy's 12.
    QVERIFY(FillStore(database, 13, 20));
    run = restore(copy, database);
    QVERIFY2(run.Code == ecDone, qPrintable(run.Err));
    QCOMPARE(orders(database), 12);
    // The content it replaced was kept in the backup folder first.
    const QStringList kept = QDir(dir.filePath(QStringLiteral("备份"))).entryList(QDir::Files);
    // Exactly one file is kept in the 备份 folder beside the database, and it holds the 20 orders
    // from before the restore.
    QCOMPARE(kept.size(), 1);
    QCOMPARE(orders(dir.filePath(QStringLiteral("备份/")) + kept[0]), 20);
}

void tst_BackupCommand::failuresHaveTheirExitCodes()
{
    QTemporaryDir dir;
    const QString database = dir.filePath(QStringLiteral("Orders_1.dat"));
    const QString missing = dir.filePath(QStringLiteral("missing.dat"));
    QCOMPARE(backup(dir.filePath(QStringLiteral("b.dat")), missing).Code, int(ecStoreUnavailable));
    QVERIFY(!QFile::exists(missing));

    QVERIFY(FillStore(database, 1, 5));
    // A folder that cannot exist: a file stands where it should be.
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The path "blocker/b.dat" needs a folder where a plain file already stands, so the target
    // cannot be written.
    const TRun unwritable = backup(dir.filePath(QStringLiteral("blocker/b.dat")), database);
    QCOMPARE(unwritable.Code, int(ecOutputUnwritable));
    QVERIFY(!unwritable.Err.isEmpty());
    // A failure writes its text to the error stream only; standard output stays empty.
    QVERIFY(unwritable.Out.isEmpty());

    QCOMPARE(restore(missing, database).Code, int(ecStoreUnavailable));
    // A backup that fails the check replaces nothing.
    const QString spoiled = dir.filePath(QStringLiteral("spoiled.dat"));
    // A good backup is written first, so that only the damage below makes the restore refuse it.
    QCOMPARE(backup(spoiled, database).Code, int(ecDone));
    {
        // The orders table's root page overwritten: the file opens, its check fails.
        qint64 offset = -1;
        {
            TSqliteDatabase db;
            QVERIFY(db.Open(spoiled, TSqliteDatabase::TOpenMode::ReadOnly));
            TSqliteStatement root(db, QStringLiteral("select rootpage from sqlite_master where name = ?"));
            root.Bind(1, GetOrderTableName());
            TSqliteStatement size(db, QStringLiteral("pragma page_size"));
            QVERIFY(root.Next() && size.Next());
            // SQLite numbers pages from 1, so a page starts at (rootpage − 1) × page_size; for
            // example, root page 2 with 4096-byte pages starts at byte 4096.
            offset = (root.Int64(0) - 1) * size.Int64(0);
        }
        QFile f(spoiled);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.seek(offset));
        // Eight bytes of 0xA5 overwrite the start of the table's root page, while the file header
        // that lets it open stays intact.
        QVERIFY(f.write(QByteArray(8, '\xA5')) == 8);
    }
    const TRun damaged = restore(spoiled, database);
    QCOMPARE(damaged.Code, int(ecRunFailed));
    QVERIFY(damaged.Err.contains(QStringLiteral("已损坏")));
    // The refused restore leaves the live store at its 5 orders.
    QCOMPARE(orders(database), 5);
}

QTEST_GUILESS_MAIN(tst_BackupCommand)
#include "tst_BackupCommand.moc"
