// Runs the real program with --import, as a scheduled job would.
#include "ExportGenerator.h"
#include "common/ProgramHome.h"
#include "common/TestFiles.h"
#include "import/CSVReader.h"
#include "store/DataModule1.h"
#include "store/DayTotals.h"
#include "store/ItemTables.h"
#include "store/OrderTable.h"
#include "store/OrderTableSetup.h"

#include <QDir>
#include <QRegularExpression>
#include <QStringEncoder>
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
    void anotherShopsFileOnlyWhenNamed();
    void importsFromStandardInput();
    void refusedFile_data();
    void refusedFile();
    void itemReportAndOrderReportInOneCommand();
    void runsWhileWindowBrowses();
    void killedRunKeepsWholeBatches();
    void headerWarnsOrRefusesUnderStrict_data();
    void headerWarnsOrRefusesUnderStrict();
    void failedLinesPrintedAndLogged();
    void severalFilesExitWithTheWorst();
    void strayQuoteInTheHeaderFailsEveryLine();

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

// The first file's marketplace shop is recorded; a file of another one goes in only with --shop.
void tst_ImportCommand::anotherShopsFileOnlyWhenNamed()
{
    const auto write = [this](const QString& name, const QByteArray& shopId, const QByteArray& shopName, int first) {
        QByteArray text = "订单编号,订单创建时间,买家实付金额,订单状态,店铺ID,店铺名称\n";
        for (int i = first; i < first + 3; ++i)
            text += QByteArray::number(4000000000000000000LL + i) + ",2025-03-06 09:05:07,12.50,交易成功," + shopId
                + "," + shopName + "\n";
        const QString path = FHome->Path() + QLatin1Char('/') + name;
        return WriteBytes(path, text) ? path : QString();
    };
    const QString mine = write("mine.csv", "101", "老王的围巾店", 0);
    const QString again = write("again.csv", "", "老王的围巾店", 3); // the id left out: the name decides
    const QString other = write("other.csv", "202", "隔壁的帽子店", 6);
    QCOMPARE(run({"--import", mine}), 0);
    QCOMPARE(run({"--import", again}), 0);
    QString err;
    QCOMPARE(run({"--import", other}, nullptr, &err), 3);
    QVERIFY2(err.contains(QStringLiteral("隔壁的帽子店 (店铺ID 202)"))
            && err.contains(QStringLiteral("老王的围巾店 (店铺ID 101)")) && err.contains(QStringLiteral("--shop TEST")),
        qPrintable(err));
    QCOMPARE(storedOrders("TEST"), 6);
    QCOMPARE(run({"--import", other, "--shop", "TEST"}), 0);
    QCOMPARE(storedOrders("TEST"), 9);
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

    // A pipe cannot be read twice: a spreadsheet's order numbers are judged before anything is stored.
    QByteArray mangled = "订单编号,订单创建时间,总金额\r\n";
    for (int i = 0; i < 1500; ++i)
        mangled += QByteArray::number(3.51531e17 + i * 1e12, 'E', 5) + ",2019-03-06 09:05:07,1\r\n";
    process = start({"--import", "/dev/stdin"});
    QVERIFY(process->waitForStarted());
    process->write(mangled);
    process->closeWriteChannel();
    QVERIFY(process->waitForFinished(60000));
    QCOMPARE(process->exitCode(), 3);
    const QString refusal = QString::fromUtf8(process->readAllStandardError());
    QVERIFY2(refusal.contains(QStringLiteral("文件未导入: 订单编号被表格软件改成了科学计数法或丢失了位数")),
        qPrintable(refusal));
    QCOMPARE(storedOrders("TEST"), 30);
}

void tst_ImportCommand::refusedFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "/no/such/export.csv"
                             << "无法打开文件 /no/such/export.csv: 文件不存在";
    QTest::newRow("a folder") << kData << "这是一个文件夹, 不是文件";
    QTest::newRow("not an export") << kData + "/../import/CMakeLists.txt"
                                   << "文件的标题行缺少这些列";
}

void tst_ImportCommand::refusedFile()
{
    QFETCH(QString, file);
    QFETCH(QString, reason);
    QString out, err;
    QCOMPARE(run({"--import", file}, &out, &err), 3);
    QVERIFY2(err.contains(QStringLiteral("您选择的文件格式不正确")) && err.contains(reason), qPrintable(err));
    QVERIFY(!out.contains(QStringLiteral("导入完毕")));
}

void tst_ImportCommand::itemReportAndOrderReportInOneCommand()
{
    // The item report first (its items wait for their orders), then the order report, as the seller centre
    // names them both.
    const QString orders = FHome->Path() + "/ExportOrderList123.xlsx";
    const QString items = FHome->Path() + "/ExportOrderList124.xlsx";
    TExportGenerator::TOptions options;
    options.Count = 40;
    options.Layout = TExportGenerator::Layout2025;
    options.Form = TExportGenerator::FormXlsx;
    options.ItemsForm = TExportGenerator::FormXlsx;
    QVERIFY(TExportGenerator::WritePair(orders, items, options));
    QString out, err;
    QCOMPARE(run({"--import", items, "--import", orders}, &out, &err), 0);
    const QRegularExpression itemLine(QStringLiteral("导入完毕...宝贝明细: 新增(\\d+)条, 更新0条, 失败0条"));
    const QRegularExpressionMatch match = itemLine.match(out);
    QVERIFY2(match.hasMatch(), qPrintable(out + err));
    const int itemCount = match.captured(1).toInt();
    QVERIFY(itemCount > 40);
    QVERIFY2(out.contains(QStringLiteral("导入完毕...新增40条,更新0条,失败0条")), qPrintable(out + err));
    QCOMPARE(storedOrders("TEST"), 40);

    QCOMPARE(run({"--import", orders, "--import", items}, &out, &err), 0);
    QVERIFY2(out.contains(QStringLiteral("导入完毕...新增0条,更新40条,失败0条")), qPrintable(out + err));
    QVERIFY2(out.contains(QStringLiteral("导入完毕...宝贝明细: 新增0条, 更新%1条, 失败0条").arg(itemCount)),
        qPrintable(out + err));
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
            QStringLiteral("select (select count(*) from %1), (select coalesce(sum(OrderCount),0) from %2), "
                           "(select coalesce(sum(OrderCount),0) from %3)")
                .arg(GetOrderTableName("TEST"), TOrderTableSetup::TotalsTableName(GetOrderTableName("TEST")),
                    TDayTotals::TableName(GetOrderTableName("TEST"))));
        if (!counts.Next())
            continue; // killed before the table was made
        QCOMPARE(counts.Int(0) % TCSVReader::DefaultBatchSize, 0);
        QCOMPARE(counts.Int(1), counts.Int(0));
        QCOMPARE(counts.Int(2), counts.Int(0));
        // Each stored order has its row beside it, written in the same batch.
        const QString table = GetOrderTableName("TEST");
        if (!db.HasTable(TItemTables::OrderInfoTable(table))) {
            // Killed while the shop's tables were being made (the next open makes the rest): no batch yet.
            QCOMPARE(counts.Int(0), 0);
            continue;
        }
        TSqliteStatement beside(db,
            QStringLiteral("select (select count(*) from %1 i join %2 o using (OrderID, OrderCreateDate)), "
                           "(select count(*) from %1)")
                .arg(TItemTables::OrderInfoTable(table), table));
        QVERIFY(beside.Next());
        QCOMPARE(beside.Int(0), counts.Int(0));
        QCOMPARE(beside.Int(1), counts.Int(0));
    }
    // The lock of a killed run does not keep the next one out, and the file completes the store.
    QString out, err;
    QCOMPARE(run({"--import", file}, &out, &err), 0);
    QCOMPARE(storedOrders("TEST"), 30000);
}

namespace {
bool writeText(const QString& path, const QString& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) == text.toUtf8().size();
}
} // namespace

void tst_ImportCommand::headerWarnsOrRefusesUnderStrict_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<bool>("strict");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("said"); // on standard error
    QTest::addColumn<int>("stored");
    const QString misspelt = QStringLiteral("订单编号,订单创建时间,总金额,订单状太,宝贝标题,订单付款时间,"
                                            "买家实际支付金额,宝贝总数量,买家应付邮费");
    const QString whole = QStringLiteral("订单编号,订单创建时间,总金额,订单状态,宝贝标题,订单付款时间,"
                                         "买家实际支付金额,宝贝总数量,买家应付邮费");
    const QStringList warned {
        QStringLiteral("警告: 标题行中无法识别的列: 订单状太"), QStringLiteral("警告: 文件缺少报表要用的列: 订单状态")};
    QTest::newRow("misspelt status: warned") << misspelt << false << 0 << warned << 2;
    QTest::newRow("misspelt status, strict: refused")
        << misspelt << true << 3 << QStringList {QStringLiteral("文件未导入: 文件缺少报表要用的列: 订单状态")} << 0;
    QTest::newRow("whole header, strict") << whole << true << 0 << QStringList() << 2;
}

void tst_ImportCommand::headerWarnsOrRefusesUnderStrict()
{
    QFETCH(QString, header);
    QFETCH(bool, strict);
    QFETCH(int, exitCode);
    QFETCH(QStringList, said);
    QFETCH(int, stored);
    const QString file = FHome->Path() + "/orders.csv";
    QVERIFY(writeText(file,
        header
            + "\r\n1001,2019-03-06 09:05:07,10,交易成功,T,,10,1,0\r\n1002,2019-03-06 "
              "09:05:07,10,交易成功,T,,10,1,0\r\n"));
    QStringList arguments {"--import", file};
    if (strict)
        arguments << "--strict";
    QString out, err;
    QCOMPARE(run(arguments, &out, &err), exitCode);
    for (const QString& text : said)
        QVERIFY2(err.contains(text), qPrintable(err));
    if (said.isEmpty())
        QVERIFY2(err.isEmpty(), qPrintable(err));
    QCOMPARE(storedOrders("TEST"), stored);
}

void tst_ImportCommand::failedLinesPrintedAndLogged()
{
    // 25 lines whose amount is no number between two good ones: the first 20 printed, the rest counted, all
    // in the log beside the database.
    QString text = QStringLiteral("订单编号,订单创建时间,总金额\r\n1,2019-03-06 09:05:07,1\r\n");
    for (int i = 0; i < 25; ++i)
        text += QStringLiteral("%1,2019-03-06 09:05:07,一元\r\n").arg(100 + i);
    text += QStringLiteral(",,\r\n2,2019-03-06 09:05:07,1\r\n");
    QVERIFY(writeText(FHome->Path() + "/orders.csv", text));
    QString out, err;
    QCOMPARE(run({"--import", FHome->Path() + "/orders.csv"}, &out, &err), 0);
    const QStringList printed = out.split('\n').filter(QStringLiteral("失败: "));
    QCOMPARE(printed.size(), 20);
    QCOMPARE(printed.first(), QStringLiteral("失败: 第3行: 总金额不是金额: \"一元\""));
    QCOMPARE(printed.last(), QStringLiteral("失败: 第22行: 总金额不是金额: \"一元\""));
    QVERIFY2(out.contains(QStringLiteral("...另有5条失败")), qPrintable(out));
    QVERIFY2(out.contains(QStringLiteral("导入完毕...新增2条,更新0条,失败25条")), qPrintable(out));
    const QStringList logs =
        QDir(FHome->Path() + "/Documents").entryList({QStringLiteral("导入失败明细-*.txt")}, QDir::Files);
    QCOMPARE(logs.size(), 1);
    QVERIFY2(
        out.contains(QStringLiteral("失败明细: ") + FHome->Path() + "/Documents/" + logs.first()), qPrintable(out));
    QFile log(FHome->Path() + "/Documents/" + logs.first());
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    QVERIFY2(
        logged.contains(QStringLiteral("第27行: 总金额不是金额")) && logged.endsWith(QStringLiteral("共25条失败\n")),
        qPrintable(logged));
}

void tst_ImportCommand::severalFilesExitWithTheWorst()
{
    // Each file is reported; the run's code is the worst of them: every line failed (3) beats done (0).
    const QString failing = FHome->Path() + "/failing.csv";
    QVERIFY(writeText(failing, QStringLiteral("订单编号,订单创建时间,总金额\r\n1,昨天,1\r\n2,前天,1\r\n")));
    QString out, err;
    QCOMPARE(run({"--import", failing, "--import", kData + "/export_2019.csv"}, &out, &err), 3);
    QVERIFY2(out.contains(QStringLiteral("导入完毕...新增0条,更新0条,失败2条")), qPrintable(out));
    QVERIFY2(out.contains(QStringLiteral("导入完毕...新增30条,更新0条,失败0条")), qPrintable(out));
    QVERIFY2(err.contains(failing + QStringLiteral(": 没有一条订单能导入")), qPrintable(err));
    QCOMPARE(storedOrders("TEST"), 30);
    // A file refused before the run, with another that imports.
    QCOMPARE(run({"--import", kData + "/export_2017.csv", "--import", "/no/such.csv"}, &out, &err), 3);
    QCOMPARE(storedOrders("TEST"), 42);
}

void tst_ImportCommand::strayQuoteInTheHeaderFailsEveryLine()
{
    // The quote takes the rest of the header into one name: every line then has more fields than the header.
    QFile original(kData + "/export_2019.csv");
    QVERIFY(original.open(QIODevice::ReadOnly));
    QByteArray bytes = original.readAll();
    const QByteArray count = QStringEncoder("GB18030").encode(QStringLiteral("宝贝总数量"));
    bytes.insert(bytes.indexOf(count), '"');
    QFile damaged(FHome->Path() + "/damaged.csv");
    QVERIFY(damaged.open(QIODevice::WriteOnly) && damaged.write(bytes) == bytes.size());
    damaged.close();
    QString out, err;
    QCOMPARE(run({"--import", damaged.fileName()}, &out, &err), 3);
    QVERIFY2(out.contains(QStringLiteral("导入完毕...新增0条,更新0条,失败30条")), qPrintable(out));
    QVERIFY2(out.contains(QStringLiteral("比标题行的27个多 (两行连在一起了?)")), qPrintable(out));
    QVERIFY2(err.contains(QStringLiteral("没有一条订单能导入")), qPrintable(err));
    QCOMPARE(storedOrders("TEST"), 0);
}

QTEST_MAIN(tst_ImportCommand)
#include "tst_ImportCommand.moc"
