// The headless report: the same rows as the window's report, every format by its extension, and a clear
// exit code for each mistake.
#include "app/AppOptions.h"
#include "app/StartUp.h"
#include "common/FileSizeLimit.h"
#include "common/ProgramHome.h"
#include "common/ReportFixture.h"
#include "reports/ReportCommand.h"
#include "reports/ReportDataset.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTextStream>

class tst_ReportCommand : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void writesTheWindowsReport();
    void choicesNarrowTheRows();
    void rangeEnds_data();
    void rangeEnds();
    void mistakesEndWithTheirCode_data();
    void mistakesEndWithTheirCode();
    void programRunsItWithoutAWindow();
    void fullDiskFailsTheCommand_data();
    void fullDiskFailsTheCommand();

private:
    // Parses the arguments as the program would, with a program name first, and returns 2 without
    // running on a parse error. Otherwise it runs the report into in-memory streams against the
    // shared fixture's database, unless another file is given, and hands back the streams' text
    // through errors and output.
    int Run(const QStringList& arguments, QString* errors = nullptr, const QString& databaseFile = QString(),
        QString* output = nullptr);

    // One store filled in initTestCase and shared by the tests. TConfig points at its Config, so
    // cleanupTestCase clears that pointer before resetting this.
    std::unique_ptr<TStoreFixture> FFixture;
    // Folder for the reports the tests write; QTemporaryDir removes it with the test object.
    QTemporaryDir FOut;
};

void tst_ReportCommand::initTestCase()
{
    // Set before the store is opened; programRunsItWithoutAWindow later passes the same name with
    // --shop.
    SetShopIdentity(QStringLiteral("命令行测试店"));
    FFixture = std::make_unique<TStoreFixture>();
    QVERIFY(FFixture->Open());
    QVERIFY(FillReportFixture(FFixture->Store));
    FFixture->Config.ShopTitle = QStringLiteral("羊毛小铺");
    TConfig::SetInstance(&FFixture->Config);
}

void tst_ReportCommand::cleanupTestCase()
{
    TConfig::SetInstance(nullptr);
    FFixture.reset();
}

int tst_ReportCommand::Run(const QStringList& arguments, QString* errors, const QString& databaseFile, QString* output)
{
    // ParseAppOptions expects an argv-style list with the program name first.
    const TAppOptions options = ParseAppOptions(QStringList {QStringLiteral("quillmark")} + arguments);
    if (!options.Error.isEmpty()) {
        if (errors)
            *errors = options.Error;
        // 2 is the exit code for argument mistakes, the same code mistakesEndWithTheirCode expects
        // from the command.
        return 2;
    }
    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    const int code =
        RunReportCommand(ReportRequestOf(options), databaseFile.isEmpty() ? FFixture->File() : databaseFile, out, err);
    if (errors)
        *errors = errText;
    if (output)
        *output = outText;
    return code;
}

void tst_ReportCommand::writesTheWindowsReport()
{
    // The window's defaults give the golden file of the kind.
    const QString csv = FOut.filePath(QStringLiteral("byday.csv"));
    // Kind 2 with no other options must match the golden CSV exactly, both read as UTF-8.
    QCOMPARE(Run({"--report", "2", "--out", csv}), 0);
    QFile written(csv), golden(QStringLiteral(QM_TEST_DATA_DIR "/reports/table_kind2.csv"));
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(golden.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(written.readAll()), QString::fromUtf8(golden.readAll()));
    // Kind 7 in each other format need only produce a file larger than 1000 bytes.
    for (const char* name : {"r.pdf", "r.xlsx", "r.html", "r.png"}) {
        const QString file = FOut.filePath(QLatin1String(name));
        QCOMPARE(Run({"--report", "7", "--out", file}), 0);
        // Images are one a page: "r-1.png" and on when there are several.
        const QString first = file.endsWith(QLatin1String(".png")) && !QFileInfo::exists(file)
            ? FOut.filePath(QStringLiteral("r-1.png"))
            : file;
        // Checks r.png, or r-1.png when the pages were split into several images.
        QVERIFY2(QFileInfo(first).size() > 1000, name);
    }
}

void tst_ReportCommand::choicesNarrowTheRows()
{
    const QString csv = FOut.filePath(QStringLiteral("status.csv"));
    // Two statuses, two titles, one year's range, and a sort on the named column in ascending
    // order.
    QCOMPARE(Run({"--report", "8", "--out", csv, "--status", QStringLiteral("交易关闭"), "--status",
                 QStringLiteral("等待买家付款"), "--title", QStringLiteral("wool hat"), "--title",
                 QStringLiteral("羊毛围巾"), "--from", "2024-01-01 00:00:00", "--to", "2024-12-31 23:59:59", "--sort",
                 QStringLiteral("订单数量"), "--asc"}),
        0);
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // The same choices built by hand, so FixtureGroups computes the expected sums without going
    // through the command.
    TReportChoices c;
    c.Kind = TReportKind::OrderStatuses;
    c.StatusList = QStringList {QStringLiteral("交易关闭"), QStringLiteral("等待买家付款")};
    c.ItemList = QStringList {QStringLiteral("wool hat"), QStringLiteral("羊毛围巾")};
    c.StartDateTime = StoreTextToDateTime(QStringLiteral("2024-01-01 00:00:00"));
    c.EndDateTime = StoreTextToDateTime(QStringLiteral("2024-12-31 23:59:59"));
    const QMap<QString, TFixtureSums> groups = FixtureGroups(c, false);
    QVERIFY(groups.size() >= 2);
    // Ascending by item count, each status's sums as the fixture gives them; their item rows under each, then
    // the total row and the note.
    qint64 previous = -1;
    int masters = 0;
    // Skips the header line and the last three pieces: the total row, the note and the empty piece
    // after the final newline.
    for (int i = 1; i < lines.size() - 3; ++i) {
        const QStringList cells = lines.at(i).split(QLatin1Char(','));
        // Item rows under each status match no group key and are passed over.
        if (!groups.contains(cells.at(0)))
            continue;
        ++masters;
        const TFixtureSums sums = groups.value(cells.at(0));
        // Column 1 is the count and column 3 the total in money text.
        QCOMPARE(cells.at(1).toLongLong(), sums.Count);
        QCOMPARE(cells.at(3), TReportDataset::MoneyText(sums.Total));
        // previous starts at -1, so the first count always passes.
        QVERIFY(sums.Count >= previous);
        previous = sums.Count;
    }
    QCOMPARE(masters, groups.size());
    QVERIFY2(lines.at(lines.size() - 3).startsWith(QStringLiteral("合计")), qPrintable(lines.at(lines.size() - 3)));
    // Under the totals the note: none of the fixture's orders has refund data.
    QVERIFY2(lines.at(lines.size() - 2).contains(QStringLiteral("笔订单没有退款数据")),
        qPrintable(lines.at(lines.size() - 2)));
    // The file ends with a newline, so split leaves one empty last piece.
    QCOMPARE(lines.last(), QString());
}

void tst_ReportCommand::rangeEnds_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("titles");
    // Expected titles are sorted. By creation A, D and B are in June, B late on the 30th; C is
    // exactly 1 July 00:00, and D has no pay date.
    QTest::newRow("no range: every order") << QStringList() << QStringList {"A", "B", "C", "D"};
    QTest::newRow("a date alone in --to is the end of that day")
        << QStringList {"--from", "2020-06-01", "--to", "2020-06-30"} << QStringList {"A", "B", "D"};
    QTest::newRow("a full --to time is kept")
        << QStringList {"--from", "2020-06-01", "--to", "2020-06-30 00:00:00"} << QStringList {"A", "D"};
    QTest::newRow("by payment time, no range: every payment")
        << QStringList {"--paytime"} << QStringList {"A", "B", "C"};
    QTest::newRow("by payment time, a date alone in --to")
        << QStringList {"--paytime", "--to", "2020-07-01"} << QStringList {"A", "C"};
    QTest::newRow("paid orders only") << QStringList {"--paid-only"} << QStringList {"A", "B", "C"};
    // The range is on creation time here, so B is in though its payment came after the range;
    // unpaid D is out.
    QTest::newRow("paid orders only, in a range")
        << QStringList {"--paid-only", "--from", "2020-06-01", "--to", "2020-06-30"} << QStringList {"A", "B"};
}

void tst_ReportCommand::rangeEnds()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, titles);
    // B is paid after C, the newest order, was placed; C was placed at midnight on the 1st of July.
    TStoreFixture shop;
    QVERIFY(shop.Open());
    const struct
    {
        const char* Title;
        const char* Created;
        const char* Paid;
    } orders[] = {{"A", "2020-06-01 10:00:00", "2020-06-01 10:05:00"},
        {"B", "2020-06-30 18:00:00", "2020-07-03 09:00:00"}, {"C", "2020-07-01 00:00:00", "2020-07-01 00:10:00"},
        {"D", "2020-06-15 12:00:00", ""}};
    for (const auto& order : orders) {
        TDBOrderDetailModel o = MakeOrder(QStringLiteral("R") + order.Title, QLatin1String(order.Created));
        o.ItemTitle = QLatin1String(order.Title);
        // An empty pay date leaves D unpaid.
        o.OrderPayDate = QLatin1String(order.Paid);
        QVERIFY(shop.Store.InsertOrder(o));
    }
    // Closed before the command opens the same file.
    shop.Store.Close();
    const QString csv = FOut.filePath(QStringLiteral("range.csv"));
    QString errors;
    QCOMPARE(Run(QStringList {"--report", "0", "--out", csv} + arguments, &errors, shop.File()), 0);
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QStringList listed;
    // SkipEmptyParts drops the trailing empty piece, and mid(1) drops the header.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines.mid(1))
        if (!line.startsWith(QStringLiteral("合计")))
            listed << line.section(QLatin1Char(','), 0, 0);
    // Sorted, because the report's row order is not under test here.
    listed.sort();
    QCOMPARE(listed, titles);
}

void tst_ReportCommand::mistakesEndWithTheirCode_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    // Each message needs only to be contained in the error text, so longer messages are matched by
    // their start.
    QTest::newRow("kind 5") << QStringList {"--report", "5", "--out", "x.csv"} << 2
                            << QStringLiteral("未知的报表种类: 5");
    QTest::newRow("not a kind") << QStringList {"--report", "weekly", "--out", "x.csv"} << 2
                                << QStringLiteral("未知的报表种类: weekly (可用 0 list 销售清单汇总, 1 item 宝贝汇总");
    QTest::newRow("no --out") << QStringList {"--report", "2"} << 2 << QStringLiteral("--report 需要 --out FILE");
    QTest::newRow("unknown extension") << QStringList {"--report", "2", "--out", "x.docx"} << 2
                                       << QStringLiteral("不支持的文件类型");
    QTest::newRow("time of no form") << QStringList {"--report", "2", "--out", "x.csv", "--from", "yesterday"} << 2
                                     << QStringLiteral("--from 的时间格式不正确");
    QTest::newRow("order time for provinces") << QStringList {"--report", "6", "--out", "x.csv", "--sort",
        QStringLiteral("订单时间")} << 2 << QStringLiteral("此报表不能按 \"订单时间\" 排序");
    // 7 is the exit code for a file that cannot be written.
    QTest::newRow("unwritable file") << QStringList {"--report", "2", "--out", "/no/such/folder/x.pdf"} << 7
                                     << QStringLiteral("无法写入文件");
}

void tst_ReportCommand::mistakesEndWithTheirCode()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QString, message);
    QString errors;
    QCOMPARE(Run(arguments, &errors), code);
    QVERIFY2(errors.contains(message), qPrintable(errors));
}

void tst_ReportCommand::programRunsItWithoutAWindow()
{
    TProgramHome home;
    // No database file yet: the store cannot be read.
    QProcess* none = home.Start({"--report", "2", "--out", home.Path() + "/x.csv"});
    QVERIFY(none->waitForFinished(30000));
    // 4 is the exit code when the database file is missing, with the message naming the file.
    QCOMPARE(none->exitCode(), 4);
    QCOMPARE(QString::fromUtf8(none->readAllStandardError()).trimmed(),
        QStringLiteral("无法打开数据库文件 %1: 文件不存在").arg(home.DatabaseFile()));
    QVERIFY(QDir().mkpath(home.Path() + "/Documents"));
    // The fixture's connection is open: its write-ahead log into the file first, so the file alone is whole.
    QVERIFY(FFixture->Store.Database().Exec(QStringLiteral("pragma wal_checkpoint(truncate)")));
    // The program started next reads the same orders as the shared fixture.
    QVERIFY(QFile::copy(FFixture->File(), home.DatabaseFile()));
    QProcess* run =
        home.Start({"--report", "9", "--out", home.Path() + "/hours.pdf", "--shop", QStringLiteral("命令行测试店")});
    QVERIFY(run->waitForFinished(60000));
    QCOMPARE(run->exitCode(), 0);
    QVERIFY(QFileInfo(home.Path() + "/hours.pdf").size() > 1000);
}

void tst_ReportCommand::fullDiskFailsTheCommand_data()
{
    QTest::addColumn<QString>("name");
    // One row per supported output format.
    for (const char* name : {"full.pdf", "full.csv", "full.html", "full.png", "full.xlsx"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// A disk that fills while the file is written: no success line, the write failure's exit code, the older file
// as it was and nothing left beside it.
void tst_ReportCommand::fullDiskFailsTheCommand()
{
#ifdef Q_OS_UNIX
    QFETCH(QString, name);
    QTemporaryDir dir;
    const QString file = dir.filePath(name);
    const QByteArray older = "the older report";
    QFile old(file);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write(older);
    old.close();
    QString errors, output;
    int code = 0;
    {
        // The limit holds only inside this block, so reading the files back afterwards is not
        // affected.
        const TFileSizeLimit full(100);
        code = Run({"--report", "2", "--out", file}, &errors, QString(), &output);
    }
    // The same write-failure code as an unwritable file.
    QCOMPARE(code, 7);
    // No success line on standard output.
    QVERIFY2(output.isEmpty(), qPrintable(output));
    QVERIFY2(errors.startsWith(QStringLiteral("无法写入文件: ")), qPrintable(errors));
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), older);
    // Only the older file remains in the folder; no partial or temporary file is left beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList {name});
#else
    QSKIP("needs a file size limit");
#endif
}

QTEST_MAIN(tst_ReportCommand)
#include "tst_ReportCommand.moc"
