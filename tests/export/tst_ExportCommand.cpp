/*
 * Runs the export command end to end against a fixture store filled with three orders, and checks
 * its exit code, the file it writes and what it prints. Each test starts with a fresh store in a
 * temporary folder and the shop identity reset to "TEST", because one refusal row changes that
 * identity. Run sends the command's standard output and error into FOut and FErr, so the checks
 * can search them. The data-driven tests cover filter choices, refusals with their exit codes,
 * column order with the workbook and UTF-8 forms, and a disk that fills partway through writing.
 */
#include "ExportFixture.h"
#include "XlsxSheet.h"
#include "base/TextCodec.h"
#include "common/FileSizeLimit.h"
#include "export/ExportCommand.h"
#include "store/OrderTable.h"

#include <QTest>
#include <QTextStream>

Q_DECLARE_METATYPE(TExportRequest)

class tst_ExportCommand : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void choices_data();
    void choices();
    void refusals_data();
    void refusals();
    void workbookAndUtf8();
    void fullDiskFailsWithoutSuccessLine_data();
    void fullDiskFailsWithoutSuccessLine();

private:
    // An empty database argument means the fixture's own store file. Only a refusal row passes a
    // path of its own.
    int Run(const TExportRequest& request, const QString& database = QString());
    // Owned by the test: made in init and deleted in cleanup, so no store outlives a test
    // function.
    TExportStore* FStore = nullptr;
    // What the command wrote to its output and error streams; init clears both.
    QString FOut, FErr;
};

void tst_ExportCommand::init()
{
    // Set before the store is filled, since the refusals test can leave another identity in place.
    SetShopIdentity(QStringLiteral("TEST"));
    FStore = new TExportStore;
    QVERIFY(FStore->Fill());
    FOut.clear();
    FErr.clear();
}

void tst_ExportCommand::cleanup()
{
    delete FStore;
    FStore = nullptr;
}

int tst_ExportCommand::Run(const TExportRequest& request, const QString& database)
{
    QTextStream out(&FOut), err(&FErr);
    return RunExportCommand(request, database.isEmpty() ? FStore->File() : database, out, err);
}

void tst_ExportCommand::choices_data()
{
    QTest::addColumn<TExportRequest>("request");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QStringList>("ids");

    // A request that names only the file; every other field keeps its default.
    TExportRequest defaults;
    defaults.FileName = "orders.csv";
    QTest::newRow("the window's defaults")
        << defaults << "orders.csv" << QStringList {"35153131473293581", "35153131473293580", "35153131473293579"};
    TExportRequest statuses = defaults;
    statuses.Statuses = QStringList {"交易成功", "等待买家付款"};
    // The sort is named by its caption; an unknown caption is a refusal (see refusals_data).
    statuses.Sort = "订单ID";
    statuses.Ascending = true;
    QTest::newRow("statuses, ascending by order number")
        << statuses << "orders.csv" << QStringList {"35153131473293579", "35153131473293580"};
    TExportRequest everyStatus = defaults;
    everyStatus.Statuses = QStringList {"交易成功", "等待买家付款", "交易关闭"};
    everyStatus.Titles = QStringList {"退款中"};
    // The store has no order with this title, so nothing matches: no file is written, and both
    // messages are expected (see choices).
    QTest::newRow("every status; a title the store lacks") << everyStatus << "orders.csv" << QStringList();
    TExportRequest range = defaults;
    range.FileName = "orders.txt";
    range.From = "2019-03-06";
    // An end time of 23:59:59 takes in the whole last day of March. The .txt name is written as
    // .csv.
    range.To = "2019-03-31 23:59:59";
    range.Titles = QStringList {"ItemTitle"};
    QTest::newRow("a range and a title; .txt becomes .csv")
        << range << "orders.csv" << QStringList {"35153131473293580"};
    TExportRequest dayAlone = defaults;
    dayAlone.From = "2019-04-01";
    dayAlone.To = "2019-04-01";
    // From and To on the same date still select order …581 on that date.
    QTest::newRow("a day alone is the whole day") << dayAlone << "orders.csv" << QStringList {"35153131473293581"};
    TExportRequest paidOnly = defaults;
    paidOnly.PaidOnly = true;
    // Leaves out …580, which the next-to-last row's name places among orders awaiting payment.
    QTest::newRow("paid orders only: not the one awaiting payment")
        << paidOnly << "orders.csv" << QStringList {"35153131473293581", "35153131473293579"};
}

void tst_ExportCommand::choices()
{
    QFETCH(TExportRequest, request);
    QFETCH(QString, written);
    QFETCH(QStringList, ids);
    // Data rows give bare names; the file goes into the fixture's temporary folder.
    request.FileName = FStore->Dir.filePath(request.FileName);
    // One column only, so each line is a single quoted ID followed by a comma.
    request.Columns = "订单ID";
    QCOMPARE(Run(request), int(ecDone));
    const QString path = FStore->Dir.filePath(written);
    if (ids.isEmpty()) {
        QVERIFY(!QFile::exists(path));
        QVERIFY(FOut.contains(QStringLiteral("没有符合条件的订单")));
        QVERIFY(FErr.contains(QStringLiteral("没有宝贝标题为 \"退款中\" 的订单")));
        return;
    }
    // The default CSV is GBK with CR LF line ends.
    QStringList lines = FromGbk(ReadAll(path)).split("\r\n", Qt::SkipEmptyParts);
    QCOMPARE(lines.takeFirst(), QStringLiteral("\"订单ID\","));
    // Strips the quotes and the trailing comma. For "\"35153131473293581\",", which has 20
    // characters, mid(1, 17) gives the 17 digits.
    for (QString& line : lines)
        line = line.mid(1, line.size() - 3);
    QCOMPARE(lines, ids);
    // The success line gives the count and the path in native separators.
    QVERIFY2(FOut.contains(QStringLiteral("已导出%1个订单到 %2").arg(ids.size()).arg(QDir::toNativeSeparators(path))),
        qPrintable(FOut));
}

void tst_ExportCommand::refusals_data()
{
    QTest::addColumn<TExportRequest>("request");
    QTest::addColumn<QString>("database");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    TExportRequest good;
    good.FileName = "orders.csv";
    TExportRequest column = good;
    column.Columns = "订单ID,店铺ID";
    QTest::newRow("a column that is not exported") << column << "" << int(ecBadOptions) << "没有这个列: 店铺ID";
    TExportRequest sort = good;
    sort.Sort = "总金额";
    QTest::newRow("a sort entry that does not exist") << sort << "" << int(ecBadOptions) << "没有这个排序: 总金额";
    TExportRequest time = good;
    time.To = "2019/04/01";
    QTest::newRow("a time of another form") << time << "" << int(ecBadOptions) << "时间 \"2019/04/01\" 的格式不对";
    TExportRequest utf8Workbook = good;
    utf8Workbook.FileName = "orders.xlsx";
    utf8Workbook.Utf8 = true;
    QTest::newRow("UTF-8 workbook") << utf8Workbook << "" << int(ecBadOptions) << "--utf8 只用于 CSV 文件";
    // A file name inside the store folder that was never created.
    QTest::newRow("no database file") << good << "none.dat" << int(ecStoreUnavailable) << "无法打开数据库文件";
    // Not a path. refusals switches the shop identity to this name, so the fixture's store has no
    // table for it.
    QTest::newRow("another shop") << good << "another shop" << int(ecStoreUnavailable) << "里没有店铺 \"another shop\"";
    TExportRequest folder = good;
    folder.FileName = "missing/orders.csv";
    // The folder does not exist, so the run fails at file creation rather than at option checks.
    QTest::newRow("a folder that does not exist") << folder << "" << int(ecRunFailed) << "导出失败: 无法创建文件";
}

void tst_ExportCommand::refusals()
{
    QFETCH(TExportRequest, request);
    QFETCH(QString, database);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    request.FileName = FStore->Dir.filePath(request.FileName);
    // Reset by the next init.
    if (database == "another shop")
        SetShopIdentity(database);
    // Only the none.dat row passes a path; every other row uses the fixture's store.
    const QString file = database == "none.dat" ? FStore->Dir.filePath(database) : QString();
    QCOMPARE(Run(request, file), exitCode);
    QVERIFY2(FErr.contains(message), qPrintable(FErr));
    // The open store's write-ahead log and its index are the store's own, not files the run wrote.
    const auto storeFiles = [](QStringList names) {
        names.removeIf([](const QString& name) { return name.endsWith("-wal") || name.endsWith("-shm"); });
        return names;
    };
    // After any refusal, the folder holds only the store file. Hidden files are listed too, so a
    // leftover temporary file would fail the check.
    QCOMPARE(storeFiles(QDir(FStore->Dir.path()).entryList(QDir::Files | QDir::Hidden)), QStringList {"Orders_1.dat"});
}

void tst_ExportCommand::workbookAndUtf8()
{
    TExportRequest request;
    request.FileName = FStore->Dir.filePath("orders.XLSX");
    // The output columns follow the export's caption order, not the request's: 订单ID is column A
    // although it is listed second.
    request.Columns = QStringLiteral("总金额，订单ID"); // either comma; the column list's order
    QCOMPARE(Run(request), int(ecDone));
    const QMap<QString, TXlsxCell> cells = ReadSheetCells(ZipMember(request.FileName, "xl/worksheets/sheet1.xml"));
    QCOMPARE(cells["A1"].Value, QStringLiteral("订单ID"));
    QCOMPARE(cells["B2"].Value, QStringLiteral("1234567.89"));
    // No third column, so only the two named columns are written.
    QVERIFY(!cells.contains("C1"));

    request.FileName = FStore->Dir.filePath("orders.csv");
    // The request keeps its two columns, so the file should equal the GBK reference file
    // re-encoded as UTF-8 with a BOM.
    request.Utf8 = true;
    QCOMPARE(Run(request), int(ecDone));
    QCOMPARE(ReadAll(request.FileName),
        "\xEF\xBB\xBF" + FromGbk(ReadAll(QM_TEST_DATA_DIR "/export_two_columns.csv")).toUtf8());
}

void tst_ExportCommand::fullDiskFailsWithoutSuccessLine_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("csv") << "orders.csv";
    QTest::newRow("workbook") << "orders.xlsx";
}

// The disk fills halfway through the file: a failure with its reason and no success line, the older file
// kept and nothing else left beside it.
void tst_ExportCommand::fullDiskFailsWithoutSuccessLine()
{
#ifdef Q_OS_UNIX
    QFETCH(QString, name);
    TExportRequest request;
    request.FileName = FStore->Dir.filePath(name);
    // A first full run measures the export's size, which sets the limit below.
    QCOMPARE(Run(request), int(ecDone));
    const qint64 size = QFileInfo(request.FileName).size();
    // Replaces the export with short content, so the check can tell whether the failing run
    // touched the target.
    const QByteArray older = "the older export";
    {
        QFile old(request.FileName);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write(older) == older.size());
    }
    // The first run's success line would otherwise still be in FOut when the check looks for 已导出.
    FOut.clear();
    FErr.clear();
    int exitCode = ecDone;
    {
        // Scoped so the half-size limit holds only while the second run writes.
        const TFileSizeLimit full(rlim_t(size / 2));
        exitCode = Run(request);
    }
    QCOMPARE(exitCode, int(ecRunFailed));
    QVERIFY2(FErr.contains(QStringLiteral("导出失败: 写入文件出错: ")), qPrintable(FErr));
    QVERIFY2(!FOut.contains(QStringLiteral("已导出")), qPrintable(FOut));
    // The failed run must leave the earlier file as it was, not truncated.
    QCOMPARE(ReadAll(request.FileName), older);
    // The open store's write-ahead log and its index are the store's own, not files the run wrote.
    const auto storeFiles = [](QStringList names) {
        names.removeIf([](const QString& entry) { return entry.endsWith("-wal") || entry.endsWith("-shm"); });
        return names;
    };
    // Sorted by name so the comparison has a fixed order. Only the store and the target remain,
    // with no partial file left beside them.
    QCOMPARE(storeFiles(QDir(FStore->Dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name)),
        QStringList({"Orders_1.dat", name}));
#else
    // The size limit needs a Unix resource limit; other systems skip this test.
    QSKIP("a full disk is made with a file size limit");
#endif
}

QTEST_GUILESS_MAIN(tst_ExportCommand)
#include "tst_ExportCommand.moc"
