/*
 * Runs the data check both as a function and as the program's command line, over stores seeded
 * with a sound sale and with copies of its order number written in exponent form. Each exitCodes
 * row inserts its orders, closes the store, runs RunDataCheckCommand on the file, then reopens the
 * store to count the stored keys and looks for a file in the backup directory beside it.
 * commandLine does the same through the started program on the program home's database, checking
 * exit codes, the listing on standard output and the single backup a repair leaves.
 */
#include "DataCheckFixture.h"
#include "common/ProgramHome.h"
#include "maintenance/DataCheckCommand.h"

#include <QTest>
#include <QTextStream>

class tst_DataCheckCommand : public QObject
{
    Q_OBJECT
private slots:
    void exitCodes_data();
    void exitCodes();
    void commandLine();
};

void tst_DataCheckCommand::exitCodes_data()
{
    // Each row gives the orders to store, whether to repair, the expected exit code, how many keys
    // stay stored, and whether exactly one backup file is expected.
    QTest::addColumn<QList<TDBOrderDetailModel>>("orders");
    QTest::addColumn<bool>("repair");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("storedAfter");
    QTest::addColumn<bool>("backup");
    const QString created = QStringLiteral("2019-03-05 08:03:07");
    const TDBOrderDetailModel sound = Sale(QStringLiteral("351531314732935790"), created);
    // The sound number rounded to exponent form, with the same creation time: repair removes it,
    // taking two stored keys down to one.
    const TDBOrderDetailModel copy = Sale(QStringLiteral("3.51531E+17"), created);
    // No full-length sale matches this number and its title differs, so repair keeps it and the
    // check still reports Found.
    const TDBOrderDetailModel alone = Sale(QStringLiteral("4.76986307938527E+016"), created, QStringLiteral("乙"));
    QTest::newRow("nothing wrong") << QList {sound} << false << int(CheckExitOk) << 1 << false;
    QTest::newRow("found, only listed") << QList {sound, copy} << false << int(CheckExitFound) << 2 << false;
    QTest::newRow("found and repaired") << QList {sound, copy} << true << int(CheckExitOk) << 1 << true;
    QTest::newRow("repaired, one left for the seller")
        << QList {sound, copy, alone} << true << int(CheckExitFound) << 2 << true;
    // Repair with nothing it can repair writes no backup, though the check still finds the lone
    // order.
    QTest::newRow("nothing to repair writes no backup")
        << QList {sound, alone} << true << int(CheckExitFound) << 2 << false;
}

void tst_DataCheckCommand::exitCodes()
{
    QFETCH(QList<TDBOrderDetailModel>, orders);
    QFETCH(bool, repair);
    QFETCH(int, exitCode);
    QFETCH(int, storedAfter);
    QFETCH(bool, backup);
    SetShopIdentity(QStringLiteral("TEST"));
    TStoreFixture store;
    QVERIFY(store.Open());
    for (const TDBOrderDetailModel& o : orders)
        QVERIFY(store.Store.InsertOrder(o));
    // The store is closed before the check opens the file by path, and opened again below to count
    // what the check left.
    store.Store.Close();

    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    QCOMPARE(RunDataCheckCommand(repair, store.File(), ReadTestDate, out, err), exitCode);
    QCOMPARE(errText, QString());
    QVERIFY(store.Store.Open(store.File()));
    QCOMPARE(StoredKeys(store.Store).size(), storedAfter);
    QCOMPARE(QDir(store.Dir.filePath(QStringLiteral("备份"))).entryList(QDir::Files).size(), backup ? 1 : 0);
    // Findings are listed on standard output by the order number as stored.
    if (exitCode == CheckExitFound)
        QVERIFY(outText.contains(QStringLiteral("3.51531E+17"))
            || outText.contains(QStringLiteral("4.76986307938527E+016")));
}

void tst_DataCheckCommand::commandLine()
{
    TProgramHome home;
    QVERIFY(QDir().mkpath(QFileInfo(home.DatabaseFile()).path()));
    SetShopIdentity(QStringLiteral("TEST")); // a new user's settings name no shop
    {
        // Scoped so the module goes out of scope before the program is started on the same
        // database file.
        TDataModule1 store;
        QCOMPARE(store.OpenShopTable(home.DatabaseFile()), TDataModule1::TOpenShop::Ready);
        QVERIFY(store.InsertOrder(Sale(QStringLiteral("351531314732935790"), QStringLiteral("2019-03-05 08:03:07"))));
        QVERIFY(store.InsertOrder(Sale(QStringLiteral("3.51531E+17"), QStringLiteral("2019-03-05 08:03:07"))));
    }
    // Gives -1 when the program has not finished within 60 seconds, otherwise its exit code,
    // filling out with standard output when asked.
    const auto run = [&home](const QStringList& arguments, QString* out = nullptr) {
        QProcess* process = home.Start(arguments);
        if (!process->waitForFinished(60000))
            return -1;
        if (out)
            *out = QString::fromUtf8(process->readAllStandardOutput());
        return process->exitCode();
    };
    QString out;
    QCOMPARE(run({"--check"}, &out), int(CheckExitFound));
    QVERIFY(out.contains(QStringLiteral("3.51531E+17")));
    // --repair without --check, and --check with --export, both end with exit code 2 rather than a
    // check result.
    QCOMPARE(run({"--repair"}), 2);
    QCOMPARE(run({"--check", "--export", "x.csv"}), 2);
    // Check with repair removes the copy and returns Ok; the one backup it wrote is counted next.
    QCOMPARE(run({"--check", "--repair"}), int(CheckExitOk));
    QCOMPARE(
        QDir(QFileInfo(home.DatabaseFile()).dir().filePath(QStringLiteral("备份"))).entryList(QDir::Files).size(), 1);
    QCOMPARE(run({"--check"}, &out), int(CheckExitOk));
    QVERIFY(out.contains(QStringLiteral("没有发现问题")));
}

QTEST_GUILESS_MAIN(tst_DataCheckCommand)
#include "tst_DataCheckCommand.moc"
