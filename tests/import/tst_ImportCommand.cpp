// Runs the real program with --import, as a scheduled job would.
#include "ExportGenerator.h"
#include "common/ProgramHome.h"
#include "store/DataModule1.h"
#include "store/OrderTable.h"
#include "store/OrderTableSetup.h"

#include <QTest>
#include <csignal>

namespace {
const QString kData = QStringLiteral(QM_TEST_DATA_DIR);
}

class tst_ImportCommand : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void importsAndReimports();
    void shopOptionChoosesTheTable();
    void importsFromStandardInput();
    void refusedFile_data();
    void refusedFile();
    void runsWhileWindowBrowses();
    void killedRunKeepsWholeBatches();

private:
    QProcess* start(const QStringList& arguments) { return FHome->Start(arguments); }
    /// Runs to the end; the exit code, with the output in *out and *err.
    int run(const QStringList& arguments, QString* out = nullptr, QString* err = nullptr);
    int storedOrders(const QString& shop);
    QString databaseFile() const { return FHome->DatabaseFile(); }

    TProgramHome* FHome = nullptr;
};

void tst_ImportCommand::init()
{
    FHome = new TProgramHome;
}

void tst_ImportCommand::cleanup()
{
    delete FHome;
}

int tst_ImportCommand::run(const QStringList& arguments, QString* out, QString* err)
{
    QProcess* process = start(arguments);
    if (!process->waitForFinished(60000))
        return -1;
    if (out)
        *out = QString::fromUtf8(process->readAllStandardOutput());
    if (err)
        *err = QString::fromUtf8(process->readAllStandardError());
    return process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
}

int tst_ImportCommand::storedOrders(const QString& shop)
{
    TDataModule1 store;
    if (!store.Open(databaseFile()))
        return -1;
    TSqliteStatement query(store.Database(), QStringLiteral("select count(*) from %1").arg(GetOrderTableName(shop)));
    return query.Next() ? query.Int(0) : -1;
}

void tst_ImportCommand::importsAndReimports()
{
    QString out, err;
    QCOMPARE(run({"--import", kData + "/export_2019.csv"}, &out, &err), 0);
    QVERIFY2(out.contains(QStringLiteral("开始导入...")), qPrintable(out));
    QVERIFY2(out.trimmed().endsWith(QStringLiteral("导入完毕...新增30条,更新0条,失败0条")), qPrintable(out + err));
    QCOMPARE(storedOrders("TEST"), 30);

    QCOMPARE(run({"--import", kData + "/export_2019.csv"}, &out, &err), 0);
    QVERIFY2(out.trimmed().endsWith(QStringLiteral("导入完毕...新增0条,更新30条,失败0条")), qPrintable(out + err));
    QCOMPARE(storedOrders("TEST"), 30);
}

void tst_ImportCommand::shopOptionChoosesTheTable()
{
    QCOMPARE(run({"--import", kData + "/export_2017.csv", "--shop", QStringLiteral("淘宝小店")}), 0);
    QCOMPARE(storedOrders(QStringLiteral("淘宝小店")), 12);
    QCOMPARE(storedOrders("TEST"), -1); // that shop's table was never made
}

void tst_ImportCommand::importsFromStandardInput()
{
    // `gen_export ... | quillmark --import /dev/stdin`: the header check must not use up what the run reads.
    QFile file(kData + "/export_2019.csv");
    QVERIFY(file.open(QIODevice::ReadOnly));
    QProcess* process = start({"--import", "/dev/stdin"});
    QVERIFY(process->waitForStarted());
    process->write(file.readAll());
    process->closeWriteChannel();
    QVERIFY(process->waitForFinished(60000));
    const QString out = QString::fromUtf8(process->readAllStandardOutput());
    const QString err = QString::fromUtf8(process->readAllStandardError());
    QCOMPARE(process->exitCode(), 0);
    QVERIFY2(out.trimmed().endsWith(QStringLiteral("导入完毕...新增30条,更新0条,失败0条")), qPrintable(out + err));
    QCOMPARE(storedOrders("TEST"), 30);
}

void tst_ImportCommand::refusedFile_data()
{
    QTest::addColumn<QString>("file"); // "items.xlsx": an item report written here
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "/no/such/export.csv"
                             << "无法打开文件 /no/such/export.csv: 文件不存在";
    QTest::newRow("a folder") << kData << "这是一个文件夹, 不是文件";
    QTest::newRow("not an export") << kData + "/../import/CMakeLists.txt"
                                   << "文件的标题行缺少这些列";
    QTest::newRow("item report") << "items.xlsx"
                                 << "这是宝贝报表(每行一个宝贝),请在卖家中心导出订单报表后再导入";
}

void tst_ImportCommand::refusedFile()
{
    QFETCH(QString, file);
    QFETCH(QString, reason);
    if (file == "items.xlsx") {
        file = FHome->Path() + "/ExportOrderList123.xlsx";
        TExportGenerator::TOptions options;
        options.Layout = TExportGenerator::LayoutItems;
        options.Form = TExportGenerator::FormXlsx;
        QVERIFY(TExportGenerator::Write(file, options));
    }
    QString out, err;
    QCOMPARE(run({"--import", file}, &out, &err), 3);
    QVERIFY2(err.contains(QStringLiteral("您选择的文件格式不正确")) && err.contains(reason), qPrintable(err));
    QVERIFY(!out.contains(QStringLiteral("导入完毕")));
}

void tst_ImportCommand::runsWhileWindowBrowses()
{
    QProcess* window = start({});
    // The window program browses the store once it has made the database file; it holds no writer's lock.
    for (int i = 0; i < 200 && !QFile::exists(databaseFile()); ++i)
        QTest::qWait(50);
    QVERIFY(QFile::exists(databaseFile()));
    QString err;
    QCOMPARE(run({"--import", kData + "/export_2019.csv"}, nullptr, &err), 0);
    QCOMPARE(window->state(), QProcess::Running);
}

void tst_ImportCommand::killedRunKeepsWholeBatches()
{
    // Large enough that a run is still going when it is killed.
    const QString file = FHome->Path() + "/big.csv";
    TExportGenerator::TOptions options;
    options.Count = 30000;
    QVERIFY(TExportGenerator::Write(file, options));
    for (const int afterMs : {100, 250, 500, 900}) {
        QProcess* process = start({"--import", file});
        QVERIFY(process->waitForStarted());
        QTest::qWait(afterMs);
        // A run that already ended (the stored part of the file goes fast) is checked all the same.
        if (const qint64 pid = process->processId(); pid > 0)
            ::kill(pid_t(pid), SIGKILL);
        process->waitForFinished();

        if (!QFile::exists(databaseFile()))
            continue; // killed before it made the database file
        TSqliteDatabase db;
        QVERIFY(db.Open(databaseFile()));
        TSqliteStatement integrity(db, QStringLiteral("pragma integrity_check"));
        QVERIFY(integrity.Next());
        QCOMPARE(integrity.Text(0), QStringLiteral("ok"));
        // Every batch is all there or not at all, and the running totals agree with the orders.
        TSqliteStatement counts(db,
            QStringLiteral("select (select count(*) from %1), (select coalesce(sum(OrderCount),0) from %2)")
                .arg(GetOrderTableName("TEST"), TOrderTableSetup::TotalsTableName(GetOrderTableName("TEST"))));
        if (!counts.Next())
            continue; // killed before the table was made
        QCOMPARE(counts.Int(0) % 1000, 0);
        QCOMPARE(counts.Int(1), counts.Int(0));
    }
    // The lock of a killed run does not keep the next one out, and the file completes the store.
    QString out, err;
    QCOMPARE(run({"--import", file}, &out, &err), 0);
    QCOMPARE(storedOrders("TEST"), 30000);
}

QTEST_MAIN(tst_ImportCommand)
#include "tst_ImportCommand.moc"
