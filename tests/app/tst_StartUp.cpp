// Starts the real program, as a user would, on an empty home folder.
#include "app/StartUp.h"
#include "base/ExitCode.h"
#include "common/OrderBuilders.h"
#include "common/ProgramHome.h"
#include "store/DataModule1.h"
#include "store/OrderTable.h"
#include "store/StoreCheck.h"

#include <QTemporaryDir>
#include <QTest>
#include <csignal>

// Each slot runs the built program in child processes against the TProgramHome made in init, so
// every test function starts from a new home.
class tst_StartUp : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void createsDefaultDatabaseAndTurnsAwaySecondCopy();
    void crashedCopyDoesNotLockUserOut();
    void shopOptionNamesTheTable();
    void missingDataSourceFallsBackToDefaultFile();
    void corruptDatabaseIsReportedAndLeftAlone();
    void helpListsOptions();
    void qtTextsInChinese();
    void exportsWithoutWindowWhileTheWindowIsOpen();
    void readingCommandsKeepAStoreKnownWhole();
    void unusableConfigStopsEveryCommand_data();
    void unusableConfigStopsEveryCommand();

private:
    // None of the tests delete the returned process; they only wait on it, read its output or
    // signal it.
    QProcess* start(const QStringList& arguments) { return FHome->Start(arguments); }
    bool waitForTable(const QString& databaseFile, const QString& table);
    QString databaseFile() const { return FHome->DatabaseFile(); }

    // Created in init before each test function and deleted in cleanup after it.
    TProgramHome* FHome = nullptr;
};

void tst_StartUp::init()
{
    FHome = new TProgramHome;
}

void tst_StartUp::cleanup()
{
    delete FHome;
}

// Polls up to 200 times, 50 ms apart, so for about ten seconds, until the file exists and opens
// with the table. A new store is opened on each round, so a table that the child process creates
// after an earlier attempt is still seen. Returns false on timeout so that the caller's QVERIFY
// fails.
bool tst_StartUp::waitForTable(const QString& file, const QString& table)
{
    for (int i = 0; i < 200; ++i) {
        if (QFile::exists(file)) {
            TDataModule1 store;
            if (store.Open(file) && store.TableExists(table))
                return true;
        }
        // qWait processes events during the pause instead of blocking the thread.
        QTest::qWait(50);
    }
    return false;
}

void tst_StartUp::createsDefaultDatabaseAndTurnsAwaySecondCopy()
{
    QProcess* first = start({});
    // With no options the program makes the default shop table. Waiting for the table, not just
    // the file, shows that start-up got past creating the store.
    QVERIFY(waitForTable(databaseFile(), "Order_033BD94B8D"));
    TDataModule1 store;
    QVERIFY(store.Open(databaseFile()));
    TSqliteStatement sql(store.Database(), "select sql from sqlite_master where name = 'Order_033BD94B8D'");
    QVERIFY(sql.Next());
    // sqlite_master keeps the CREATE statement as it was run, so this pins the first column's
    // definition and the spacing written by the code that builds the table.
    QVERIFY(sql.Text(0).startsWith("CREATE TABLE Order_033BD94B8D (   OrderID varchar(32) NOT NULL DEFAULT NULL ,"));

    // A second start hands over to the running window and ends without a word.
    QProcess* second = start({});
    // The second copy must end with exit code 0 and nothing on standard error, while the first
    // keeps running.
    QVERIFY(second->waitForFinished(20000));
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(QString::fromUtf8(second->readAllStandardError()).trimmed(), QString());
    QCOMPARE(first->state(), QProcess::Running);

    // A running copy that does not answer (stopped here): the seller is told.
    ::kill(pid_t(first->processId()), SIGSTOP);
    // The first copy was frozen by SIGSTOP, so it cannot answer, and this start must give up on
    // its own.
    QProcess* third = start({});
    // The result is kept before any check so that SIGCONT is always sent. A failing QVERIFY
    // returns at once and would leave the first copy stopped.
    const bool thirdEnded = third->waitForFinished(20000);
    ::kill(pid_t(first->processId()), SIGCONT);
    QVERIFY(thirdEnded);
    // Exit code 1 and the message below are what a seller sees when the running copy does not
    // answer.
    QCOMPARE(third->exitCode(), 1);
    QCOMPARE(
        QString::fromUtf8(third->readAllStandardError()).trimmed(), QStringLiteral("提示: 系统已经运行中,请打开即可"));
    // After SIGCONT the first copy must still be alive: the refused start does not end it.
    QCOMPARE(first->state(), QProcess::Running);
}

void tst_StartUp::crashedCopyDoesNotLockUserOut()
{
    // SIGKILL ends the first copy without letting it remove its lock, so the lock file is left
    // behind with no owner.
    QProcess* first = start({});
    QVERIFY(waitForTable(databaseFile(), "Order_033BD94B8D"));
    ::kill(pid_t(first->processId()), SIGKILL); // no clean-up of the lock
    QVERIFY(first->waitForFinished(10000));

    QProcess* next = start({});
    // A copy that is turned away ends at once, so one still running after three seconds has taken
    // over the lock.
    QVERIFY(!next->waitForFinished(3000)); // still running: it took the lock over
    QVERIFY2(!next->readAllStandardError().contains("系统已经运行中"), "turned away by a dead copy");
}

void tst_StartUp::shopOptionNamesTheTable()
{
    start({"--shop", QStringLiteral("淘宝小店")});
    // The shop name given with --shop decides the table name, and the default table must not be
    // made as well.
    QVERIFY(waitForTable(databaseFile(), "Order_343EF99B61"));
    TDataModule1 store;
    QVERIFY(store.Open(databaseFile()));
    QVERIFY(!store.TableExists("Order_033BD94B8D"));
}

void tst_StartUp::missingDataSourceFallsBackToDefaultFile()
{
    QFile ini(FHome->Path() + "/dbconfig.ini");
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // The settings file is written with CRLF line ends and points into a folder that does not
    // exist. The program must use the default file and must not create that folder or file.
    ini.write("[DB]\r\nDataSource=" + FHome->Path().toUtf8() + "/nowhere/shop.dat\r\n");
    ini.close();
    start({});
    QVERIFY(waitForTable(databaseFile(), "Order_033BD94B8D"));
    QVERIFY(!QFile::exists(FHome->Path() + "/nowhere/shop.dat"));
}

void tst_StartUp::corruptDatabaseIsReportedAndLeftAlone()
{
    QVERIFY(QDir().mkpath(FHome->Path() + "/Documents"));
    QFile file(databaseFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    // 36 bytes repeated 100 times, 3600 bytes in all, so SQLite rejects the file as not a
    // database.
    const QByteArray garbage = QByteArray("not a database, but the user's file\n").repeated(100);
    file.write(garbage);
    file.close();

    // The file and SQLite's reason, in the window and in every headless command; never the settings file.
    const QString said = QStringLiteral("无法打开数据库文件 %1: file is not a database").arg(databaseFile());
    QProcess* process = start({});
    QVERIFY(process->waitForFinished(20000));
    // Exit code 4 for a store that cannot be opened; the window reports it as a message box, which
    // is recorded on standard error.
    QCOMPARE(process->exitCode(), 4);
    QCOMPARE(QString::fromUtf8(process->readAllStandardError()).trimmed(), QStringLiteral("提示信息: ") + said);
    const QString orders = QStringLiteral(QM_TEST_DATA_DIR "/export_2019.csv");
    // The import, export and report commands each open the store without a window, and each must
    // fail with the same text and code. None may mention the settings file.
    for (const QStringList& command :
        {QStringList {"--import", orders}, QStringList {"--export", FHome->Path() + "/o.csv"},
            QStringList {"--report", "2", "--out", FHome->Path() + "/r.csv"}}) {
        QProcess* headless = start(command);
        QVERIFY(headless->waitForFinished(20000));
        QCOMPARE(headless->exitCode(), 4);
        const QString errors = QString::fromUtf8(headless->readAllStandardError());
        QVERIFY2(errors.contains(said) && !errors.contains("dbconfig"), qPrintable(command.first() + ": " + errors));
    }
    // Reading the file back shows that no command rewrote, truncated or repaired it.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), garbage);
}

void tst_StartUp::helpListsOptions()
{
    QProcess* process = start({"--help"});
    QVERIFY(process->waitForFinished(20000));
    QCOMPARE(process->exitCode(), 0);
    const QString help = QString::fromUtf8(process->readAllStandardOutput());
    QVERIFY(help.contains("--shop <NAME>"));
    QVERIFY(help.contains("--config <FILE>"));
    // The one table of exit codes, once, for every command.
    QCOMPARE(help.count(ExitCodeHelpText()), 1);
    QCOMPARE(help.count(QStringLiteral("退出码")), 1);
    QVERIFY(help.contains("--strict"));

    process = start({"--bogus"});
    QVERIFY(process->waitForFinished(20000));
    // An unknown option ends with exit code 2, and the usage text follows the refusal on standard
    // error.
    QCOMPARE(process->exitCode(), 2);
    const QString refusal = QString::fromUtf8(process->readAllStandardError());
    QVERIFY2(
        refusal.startsWith(QStringLiteral("无法识别的选项: bogus\n\n用法: quillmark [选项]")), qPrintable(refusal));
}

void tst_StartUp::qtTextsInChinese()
{
    // The dialog buttons' texts, as Qt's platform theme asks for them.
    const auto cancel = [] { return QCoreApplication::translate("QPlatformTheme", "Cancel"); };
    QTemporaryDir empty;
    // This runs inside the test process and changes its translators. With an empty folder nothing
    // is loaded, so the text stays in English and native dialogs stay allowed.
    QVERIFY(!InstallChineseTranslations(*QCoreApplication::instance(), empty.path()));
    QCOMPARE(cancel(), QStringLiteral("Cancel"));
    QVERIFY(!QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs));
    // With no folder given, the default place is searched; the test is skipped when the Qt
    // translation file is missing there.
    if (!InstallChineseTranslations(*QCoreApplication::instance()))
        QSKIP("qtbase_zh_CN.qm is not installed (qt6-translations-l10n)");
    QCOMPARE(cancel(), QStringLiteral("取消"));
    // Once the translations are loaded, native dialogs are turned off exactly when the system
    // language is not Chinese.
    QCOMPARE(
        QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs), QLocale::system().language() != QLocale::Chinese);
}

void tst_StartUp::exportsWithoutWindowWhileTheWindowIsOpen()
{
    start({});
    QVERIFY(waitForTable(databaseFile(), "Order_033BD94B8D"));
    {
        SetShopIdentity(QStringLiteral("TEST"));
        // The store exists only inside this block, so its connection is closed before the export
        // process starts.
        TDataModule1 store;
        QVERIFY(store.Open(databaseFile()));
        QVERIFY(store.InsertOrder(MakeOrder("1001", "2019-03-05 08:03:07")));
        QVERIFY(store.InsertOrder(MakeOrder("1002", "2019-03-06 08:03:07")));
    }
    const QString file = FHome->Path() + "/out.csv";
    // The export runs without a window while the first copy still holds the lock. --columns picks
    // two columns and --asc puts order 1001 first.
    QProcess* exported = start({"--export", file, "--columns", QStringLiteral("订单ID,总金额"), "--asc"});
    QVERIFY(exported->waitForFinished(20000));
    QCOMPARE(exported->exitCode(), 0);
    QVERIFY(QString::fromUtf8(exported->readAllStandardOutput()).contains(QStringLiteral("已导出2个订单")));
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // The header is compared byte for byte, which pins its encoding, the quoting, the trailing
    // comma and the CRLF line end.
    QCOMPARE(written.readLine(), QByteArray("\"\xB6\xA9\xB5\xA5ID\",\"\xD7\xDC\xBD\xF0\xB6\xEE\",\r\n"));
    QVERIFY(written.readLine().startsWith("\"1001\","));

    // This column is accepted by --columns but not by --sort, so the export is refused with exit
    // code 2.
    QProcess* refused = start({"--export", file, "--sort", QStringLiteral("总金额")});
    QVERIFY(refused->waitForFinished(20000));
    QCOMPARE(refused->exitCode(), 2);
    QVERIFY(QString::fromUtf8(refused->readAllStandardError()).contains(QStringLiteral("没有这个排序")));
}

void tst_StartUp::readingCommandsKeepAStoreKnownWhole()
{
    {
        SetShopIdentity(QStringLiteral("TEST"));
        TDataModule1 store;
        // The order table is filled in this process before any child process runs.
        QCOMPARE(store.OpenShopTable(databaseFile()), TDataModule1::TOpenShop::Ready);
        QVERIFY(store.InsertOrder(MakeOrder("1001", "2019-03-05 08:03:07")));
        QVERIFY(store.InsertOrder(MakeOrder("1002", "2019-03-06 08:03:07")));
    }
    // Checked whole once, as an import or the window checks a store it has not seen.
    QCOMPARE(TStoreCheck(databaseFile()).Run(), TStoreCheck::csWhole);
    QCOMPARE(TStoreCheck(databaseFile()).Remembered(), TStoreCheck::csWhole);
    // Each opens the store, which begins and ends its log: the next import must not check it all again.
    const QString out = FHome->Path() + QStringLiteral("/out.csv");
    // Each reading command opens the store and ends with exit code 0. Afterwards the remembered
    // state must still be csWhole, otherwise the next import would check the whole store again.
    for (const QStringList& command :
        {QStringList {"--summary"}, QStringList {"--export", out}, QStringList {"--report", "2", "--out", out}}) {
        QProcess* reading = start(command);
        QVERIFY(reading->waitForFinished(20000));
        QCOMPARE(reading->exitCode(), 0);
        QVERIFY2(TStoreCheck(databaseFile()).Remembered() == TStoreCheck::csWhole, qPrintable(command.join(' ')));
    }
}

void tst_StartUp::unusableConfigStopsEveryCommand_data()
{
    QTest::addColumn<QStringList>("command");
    // Headless commands write the reason with no prefix. The files named in the commands never
    // exist, so the settings error must come before any file is touched.
    QTest::addColumn<QString>("prefix"); // the window says it in a message box, recorded on standard error
    QTest::newRow("window") << QStringList() << QStringLiteral("提示信息: ");
    QTest::newRow("import") << QStringList {"--import", "orders.csv"} << QString();
    QTest::newRow("export") << QStringList {"--export", "out.csv"} << QString();
    QTest::newRow("report") << QStringList {"--report", "2", "--out", "r.csv"} << QString();
}

void tst_StartUp::unusableConfigStopsEveryCommand()
{
    QFETCH(QStringList, command);
    QFETCH(QString, prefix);
    // Three unusable settings files: one that is missing and has a Chinese name, a folder with an
    // .ini name, and a file whose content is not text.
    const QString missing = FHome->Path() + QStringLiteral("/没有的设置.ini");
    const QString folder = FHome->Path() + "/folder.ini";
    QVERIFY(QDir().mkpath(folder));
    const QString binary = FHome->Path() + "/binary.ini";
    QFile file(binary);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The length is given so that the bytes from the NUL on are written; a char* constructor would
    // stop at the NUL.
    file.write(QByteArray("[SHOP]\r\nIdentity=X\r\n\0\x01\x02", 22));
    file.close();
    const QList<std::pair<QString, QString>> cases {{missing, QStringLiteral("文件不存在")},
        {folder, QStringLiteral("这是一个文件夹, 不是文件")}, {binary, QStringLiteral("不是设置文件 (内容不是文本)")}};
    for (const auto& [config, reason] : cases) {
        QProcess* process = start(QStringList {"--config", config} + command);
        QVERIFY(process->waitForFinished(20000));
        // Every case ends with exit code 2, the exact reason on standard error and nothing on
        // standard output.
        QCOMPARE(process->exitCode(), 2);
        QCOMPARE(QString::fromUtf8(process->readAllStandardError()).trimmed(),
            prefix + QStringLiteral("设置文件 %1 无法使用: %2").arg(config, reason));
        QVERIFY(process->readAllStandardOutput().isEmpty());
    }
    // No store was made on other settings.
    QVERIFY(!QFile::exists(databaseFile()));
    // The Documents folder may exist, but it must be empty.
    QVERIFY(!QDir(FHome->Path() + "/Documents").exists() || QDir(FHome->Path() + "/Documents").isEmpty());
}

QTEST_GUILESS_MAIN(tst_StartUp)
#include "tst_StartUp.moc"
