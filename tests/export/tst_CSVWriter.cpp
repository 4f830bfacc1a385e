/*
 * Tests the order export writer on a fresh three-order store for each test, in GBK CSV, UTF-8 CSV
 * and workbook form. init sets the shop identity and fills the store, and cleanup deletes it.
 * allOrders builds the statement the writer runs against the store file. The tests compare output
 * with reference files, read workbook cells back, check that buyer text is guarded against
 * formulas, and check progress notices, stopping, and failures such as a missing database, a
 * missing folder or a full disk made with a file size limit. They also check that an older target
 * survives a failure and that no temporary file is left behind.
 */
#include "ExportFixture.h"
#include "XlsxSheet.h"
#include "base/FileReplacement.h"
#include "base/TextCodec.h"
#include "common/FileSizeLimit.h"
#include "export/CSVWriter.h"
#include "export/ExportQuery.h"
#include "store/OrderTable.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

// Lets TExportFormat be a QTest data column in the data-driven tests.
Q_DECLARE_METATYPE(TExportFormat)

namespace {
// Every order, newest first, as a freshly opened window exports them.
TExportStatement allOrders()
{
    // The table name is taken when this is called, so a changed shop identity (the "shop" fault)
    // makes the statement name a table the store lacks.
    return BuildExportSQL(TExportChoice(), GetOrderTableName());
}
} // namespace

class tst_CSVWriter : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void goldenFiles_data();
    void goldenFiles();
    void utf8FileHoldsTheSameLines();
    void workbookReadBack();
    void outsideTextsNeverRunAsFormulas();
    void noticesComeCoalescedWithTrueCounts();
    void everyRowCanBeReported();
    void noMatchingOrderWritesNothing();
    void stopKeepsTheHeaderAndTheRowsWritten();
    void failures_data();
    void failures();
    void fullDiskKeepsTheOlderFile_data();
    void fullDiskKeepsTheOlderFile();
    void killedRunsTemporaryFileIsRemoved();

private:
    // Outputs go into the store fixture's folder beside Orders_1.dat, which is why the failure
    // tests can list that folder and expect only known files.
    QString Out(const QString& name) const { return FStore->Dir.filePath(name); }

    // Created in init and deleted in cleanup, so each test starts with the same three orders.
    TExportStore* FStore = nullptr;
};

void tst_CSVWriter::init()
{
    // Set before filling so the store and allOrders use the same shop's table; this also restores
    // the identity after the "shop" fault changes it.
    SetShopIdentity(QStringLiteral("TEST"));
    FStore = new TExportStore;
    QVERIFY(FStore->Fill());
}

void tst_CSVWriter::cleanup()
{
    // Cleared so that no test reaches a store deleted by an earlier one.
    delete FStore;
    FStore = nullptr;
}

void tst_CSVWriter::goldenFiles_data()
{
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QString>("golden");
    // The writer is built without a format here; the UTF-8 test decodes this file's companion as
    // GBK, which shows GBK is the default.
    QTest::newRow("订单ID and 总金额") << QStringList {"订单ID", "总金额"} << "export_two_columns.csv";
    QTest::newRow("every column") << ExportCaptions() << "export_all_columns.csv";
}

void tst_CSVWriter::goldenFiles()
{
    QFETCH(QStringList, columns);
    QFETCH(QString, golden);
    TCSVWriter writer(Out("out.csv"), columns, allOrders(), FStore->File());
    writer.Execute();
    QCOMPARE(writer.ErrorText(), QString());
    // The fixture holds three orders and the default choice selects them all.
    QCOMPARE(writer.WrittenCount(), 3);
    QVERIFY(writer.FileWritten());
    QVERIFY(MatchesGolden(Out("out.csv"), golden));
}

void tst_CSVWriter::utf8FileHoldsTheSameLines()
{
    TCSVWriter writer(Out("out.csv"), ExportCaptions(), allOrders(), FStore->File(), TExportFormat::CsvUtf8);
    writer.Execute();
    QCOMPARE(writer.ErrorText(), QString());
    const QByteArray written = ReadAll(Out("out.csv"));
    // UTF-8 output starts with a byte order mark; mid(3) drops it so the text can be compared with
    // the decoded GBK reference.
    QVERIFY(written.startsWith("\xEF\xBB\xBF"));
    QCOMPARE(QString::fromUtf8(written.mid(3)), FromGbk(ReadAll(QM_TEST_DATA_DIR "/export_all_columns.csv")));
}

void tst_CSVWriter::workbookReadBack()
{
    // An older workbook of the same name is replaced.
    QFile old(Out("orders.xlsx"));
    // A three-byte placeholder, so a replaced file is told apart from an untouched one.
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
    old.close();
    TCSVWriter writer(Out("orders.xlsx"), ExportCaptions(), allOrders(), FStore->File(), TExportFormat::Xlsx);
    writer.Execute();
    QCOMPARE(writer.ErrorText(), QString());
    QCOMPARE(writer.WrittenCount(), 3);
    // Hidden files are listed too, so a leftover temporary workbook would make this fail.
    QCOMPARE(QDir(FStore->Dir.path()).entryList({"*.xlsx"}, QDir::Files | QDir::Hidden), QStringList {"orders.xlsx"});

    const QByteArray sheet = ZipMember(Out("orders.xlsx"), "xl/worksheets/sheet1.xml");
    QVERIFY(!sheet.isEmpty());
    const QMap<QString, TXlsxCell> cells = ReadSheetCells(sheet);
    // Header: the captions, bold, frozen.
    QCOMPARE(cells["A1"].Value, QStringLiteral("订单ID"));
    QCOMPARE(cells["X1"].Value, QStringLiteral("订单备注"));
    QVERIFY(!cells["A1"].Style.isEmpty());
    // One frozen row keeps the caption row in view.
    QVERIFY(sheet.contains("state=\"frozen\"") && sheet.contains("ySplit=\"1\""));
    QVERIFY(ZipMember(Out("orders.xlsx"), "xl/styles.xml").contains("<b/>"));
    QVERIFY(sheet.contains("<cols>"));
    // Newest first: row 2 is the order of 2019-04-01.
    QCOMPARE(cells["A2"].Type, QStringLiteral("inlineStr")); // order numbers stay text, every digit kept
    QCOMPARE(cells["A2"].Value, QStringLiteral("35153131473293581"));
    QCOMPARE(cells["B2"].Value, QStringLiteral("羊毛围巾 \"加厚\""));
    QCOMPARE(cells["C2"].Type, QString()); // counts are numbers
    QCOMPARE(cells["C2"].Value, QStringLiteral("10"));
    QCOMPARE(cells["D2"].Type, QString()); // date-times are dates: days since 1899-12-30
    // 2019-01-01 is day 43466, and adding the 90 days of January to March gives 43556; midnight
    // adds no fraction.
    QCOMPARE(cells["D2"].Value, QStringLiteral("43556"));
    QVERIFY(!cells["D2"].Style.isEmpty());
    QCOMPARE(cells["G2"].Value, QStringLiteral("1234567.89")); // amounts are numbers
    QCOMPARE(cells["T2"].Type, QStringLiteral("inlineStr")); // phone numbers stay text
    QCOMPARE(cells["T2"].Value, QStringLiteral("13800000000"));
    // Row 3 is the order of 2019-03-06; its buyer name lies outside the basic plane and must come
    // back whole.
    QCOMPARE(cells["H3"].Value, QStringLiteral("𠮷野家"));
    QVERIFY(!cells.contains("E3")); // unpaid: no payment time
    QCOMPARE(cells["G3"].Value, QStringLiteral("12.5"));
    // Row 4 is the oldest order; its negative points stay a plain number.
    QCOMPARE(cells["N4"].Value, QStringLiteral("-3"));
    // Only three data rows follow the caption row.
    QVERIFY(!cells.contains("A5"));
}

void tst_CSVWriter::outsideTextsNeverRunAsFormulas()
{
    // What a buyer typed: a spreadsheet program would run each of these texts if it began a cell.
    TDBOrderDetailModel o = MakeOrder(QStringLiteral("35153131473293599"), QStringLiteral("2019-05-01 10:00:00"));
    o.ItemTitle = QStringLiteral("=HYPERLINK(\"http://x.cn\",\"领红包\")");
    o.Username = QStringLiteral("@小明");
    o.addressee = QStringLiteral("\t北京市");
    o.ContactPhone = QStringLiteral("+8613800000000");
    o.OrderRemark = QStringLiteral("-别发顺丰");
    o.TotalAmount = -5.5;
    o.BackScore = -3;
    QVERIFY(FStore->Store.InsertOrder(o));
    // The columns in this order put the guarded texts and the two numbers side by side, matching
    // the expected line below.
    const QStringList columns {"宝贝标题", "总金额", "买家会员名", "返点积分", "收货地址", "联系手机", "订单备注"};
    // Newest first: the order above is the first row. Numbers stay numbers.
    const QString guarded =
        QStringLiteral("\"'=HYPERLINK(\"\"http://"
                       "x.cn\"\",\"\"领红包\"\")\",\"-5.5\",\"'@小明\",\"-3\",\"'\t北京市\",\"'+8613800000000\","
                       "\"'-别发顺丰\",");
    // Both encodings must give the same line once decoded.
    for (const TExportFormat format : {TExportFormat::CsvGbk, TExportFormat::CsvUtf8}) {
        TCSVWriter writer(Out("out.csv"), columns, allOrders(), FStore->File(), format);
        writer.Execute();
        QCOMPARE(writer.ErrorText(), QString());
        const QByteArray written = ReadAll(Out("out.csv"));
        const QString text = format == TExportFormat::CsvUtf8 ? QString::fromUtf8(written.mid(3)) : FromGbk(written);
        // Each line ends in CRLF; item 1 is the first data row, and value() gives an empty string
        // if it is missing.
        QCOMPARE(text.split(QStringLiteral("\r\n")).value(1), guarded);
    }
    // A workbook cell is text by its type: written as it is.
    TCSVWriter writer(Out("out.xlsx"), columns, allOrders(), FStore->File(), TExportFormat::Xlsx);
    writer.Execute();
    QCOMPARE(writer.ErrorText(), QString());
    const QMap<QString, TXlsxCell> cells = ReadSheetCells(ZipMember(Out("out.xlsx"), "xl/worksheets/sheet1.xml"));
    QCOMPARE(cells["A2"].Type, QStringLiteral("inlineStr"));
    // Text with a leading sign is kept without a quote prefix, because the cell's type already
    // marks it as text.
    QCOMPARE(cells["A2"].Value, o.ItemTitle);
    QCOMPARE(cells["B2"].Type, QString());
    QCOMPARE(cells["B2"].Value, QStringLiteral("-5.5"));
    QCOMPARE(cells["C2"].Value, o.Username);
    QCOMPARE(cells["G2"].Value, o.OrderRemark);
}

void tst_CSVWriter::noticesComeCoalescedWithTrueCounts()
{
    TRecordingListener listener;
    TCSVWriter writer(Out("out.csv"), {"订单ID"}, allOrders(), FStore->File(), TExportFormat::CsvGbk, &listener);
    // A long interval leaves only the final progress notice, with nothing in between.
    writer.SetProgressInterval(60000);
    // Each progress count must equal the writer's own count at that moment, not an estimate.
    listener.OnProgress = [&writer](int written) { QCOMPARE(written, writer.WrittenCount()); };
    writer.Execute();
    // Nothing between the start and the final count within the interval.
    QCOMPARE(listener.Heard, QStringList({"1:3", "2:3", "3:3"}));
}

void tst_CSVWriter::everyRowCanBeReported()
{
    TRecordingListener listener;
    TCSVWriter writer(Out("out.csv"), {"订单ID"}, allOrders(), FStore->File(), TExportFormat::CsvGbk, &listener);
    writer.SetProgressInterval(0);
    writer.Execute();
    // An interval of 0 gives one notice per row: 1, 2, 3.
    QCOMPARE(listener.Heard, QStringList({"1:3", "2:1", "2:2", "2:3", "3:3"}));
}

void tst_CSVWriter::noMatchingOrderWritesNothing()
{
    QFile old(Out("out.csv"));
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
    old.close();
    TExportChoice choice;
    choice.StatusList = QStringList {QStringLiteral("退款中")};
    TRecordingListener listener;
    TCSVWriter writer(Out("out.csv"), {"订单ID"}, BuildExportSQL(choice, GetOrderTableName()), FStore->File(),
        TExportFormat::CsvGbk, &listener);
    writer.Execute();
    // None of the three orders has this status, so there is no start notice and no progress
    // notice, only the end notice with 0 rows.
    QCOMPARE(listener.Heard, QStringList({"3:0"}));
    QCOMPARE(writer.ErrorText(), QString());
    QVERIFY(!writer.FileWritten());
    // With no rows, the file is not replaced and the older content stays.
    QCOMPARE(ReadAll(Out("out.csv")), QByteArray("old"));
}

void tst_CSVWriter::stopKeepsTheHeaderAndTheRowsWritten()
{
    TRecordingListener listener;
    TCSVWriter writer(
        Out("out.csv"), {"订单ID", "总金额"}, allOrders(), FStore->File(), TExportFormat::CsvGbk, &listener);
    writer.SetProgressInterval(0);
    listener.OnProgress = [&writer](int written) {
        // The stop is asked for from inside the second row's notice, so the run ends with two
        // rows.
        if (written == 2)
            writer.RequestStop();
    };
    writer.Execute();
    QVERIFY(writer.Stopped());
    QCOMPARE(writer.ErrorText(), QString());
    QCOMPARE(listener.Heard, QStringList({"1:3", "2:1", "2:2", "3:2"}));
    // Newest first: the 2019-04-01 order and then the unpaid one, each line quoted, ending in a
    // comma and then CRLF.
    QCOMPARE(ReadAll(Out("out.csv")),
        ToGbk(
            "\"订单ID\",\"总金额\",\r\n\"35153131473293581\",\"1234567.89\",\r\n\"35153131473293580\",\"12.5\",\r\n"));
}

void tst_CSVWriter::failures_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<TExportFormat>("format");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("heard");
    // A missing database fails before the start notice, so only the end notice is heard.
    QTest::newRow("no database file") << "database" << TExportFormat::CsvGbk << "无法打开数据库文件"
                                      << "3:0";
    QTest::newRow("statement fails") << "shop" << TExportFormat::CsvGbk << "读取订单出错: no such table"
                                     << "3:0";
    // The row count is known before the file fails to open, so the start notice comes first.
    QTest::newRow("file cannot be created") << "folder" << TExportFormat::CsvGbk << "无法创建文件"
                                            << "1:3,3:0";
    QTest::newRow("workbook cannot be created") << "folder" << TExportFormat::Xlsx << "无法创建文件"
                                                << "1:3,3:0";
    // Only the prefix is fixed; the rest of the message comes from the system.
    QTest::newRow("disk full") << "full" << TExportFormat::CsvGbk << "写入文件出错: "
                               << "1:3,2:3,3:3";
    QTest::newRow("disk full, workbook") << "full" << TExportFormat::Xlsx << "写入文件出错: "
                                         << "1:3,2:3,3:3";
}

void tst_CSVWriter::failures()
{
    QFETCH(QString, fault);
    QFETCH(TExportFormat, format);
    QFETCH(QString, error);
    QFETCH(QString, heard);
    // A file of the target's name from an earlier export survives a failed one.
    const QString target =
        fault == "folder" ? Out("missing/out") + ExportExtension(format) : Out("out") + ExportExtension(format);
    if (fault != "folder") {
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
    }
    const QString database = fault == "database" ? Out("none.dat") : FStore->File();
    if (fault == "shop")
        SetShopIdentity(QStringLiteral("another shop"));
    TRecordingListener listener;
    TCSVWriter writer(target, ExportCaptions(), allOrders(), database, format, &listener);
    {
#ifdef Q_OS_UNIX
        // The limit lives only around Execute, so the checks afterward can read and list files
        // freely.
        std::unique_ptr<TFileSizeLimit> full;
        if (fault == "full")
            full = std::make_unique<TFileSizeLimit>(600);
#else
        if (fault == "full")
            QSKIP("a full disk is made with a file size limit");
#endif
        writer.Execute();
    }
    // On failure, the message shows the error and every notice heard.
    QVERIFY2(writer.ErrorText().startsWith(error), qPrintable(writer.ErrorText() + " " + listener.Heard.join(",")));
    QVERIFY(!writer.FileWritten());
    // section drops the error text added after the first space; for example, "1:3,3:0 无法创建文件"
    // becomes "1:3,3:0".
    QCOMPARE(listener.Heard.join(",").section(' ', 0, 0), heard);
    // The end notice carries the same error the writer reports.
    QVERIFY(listener.Heard.last().endsWith(writer.ErrorText()));
    QVERIFY(!QFile::exists(Out("none.dat"))); // an export never creates a database
    // Nothing written is left behind, and the earlier file is as it was.
    // The open store's write-ahead log and its index are the store's own, not files the run wrote.
    const auto storeFiles = [](QStringList names) {
        names.removeIf([](const QString& name) { return name.endsWith("-wal") || name.endsWith("-shm"); });
        return names;
    };
    const QStringList left = storeFiles(QDir(FStore->Dir.path()).entryList(QDir::Files | QDir::Hidden));
    const QStringList expected =
        fault == "folder" ? QStringList {"Orders_1.dat"} : QStringList {"Orders_1.dat", QFileInfo(target).fileName()};
    QCOMPARE(left, expected);
    if (fault != "folder")
        QCOMPARE(ReadAll(target), QByteArray("old"));
}

void tst_CSVWriter::fullDiskKeepsTheOlderFile_data()
{
    QTest::addColumn<TExportFormat>("format");
    QTest::addColumn<int>("failAt"); // 0: the first byte, 1: the middle, 2: the last bytes
    const std::pair<const char*, TExportFormat> formats[] = {
        {"csv", TExportFormat::CsvGbk}, {"utf-8 csv", TExportFormat::CsvUtf8}, {"workbook", TExportFormat::Xlsx}};
    for (const auto& [name, format] : formats)
        for (int failAt : {0, 1, 2})
            QTest::addRow("%s at %s", name,
                failAt == 0       ? "first byte"
                    : failAt == 1 ? "middle"
                                  : "last bytes")
                << format << failAt;
}

// A disk that fills at the start, the middle or the last bytes of the file (a file size limit, which holds
// for root too): the run fails, the older file is as it was and no temporary file is left beside it.
void tst_CSVWriter::fullDiskKeepsTheOlderFile()
{
#ifdef Q_OS_UNIX
    QFETCH(TExportFormat, format);
    QFETCH(int, failAt);
    const QString target = Out("out") + ExportExtension(format);
    qint64 size = 0;
    {
        // A full export first measures the file size, so the limits can land at its start, middle
        // and end.
        TCSVWriter whole(target, ExportCaptions(), allOrders(), FStore->File(), format);
        whole.Execute();
        QVERIFY2(whole.FileWritten(), qPrintable(whole.ErrorText()));
        size = QFileInfo(target).size();
    }
    // More than 2 bytes makes size/2 a nonzero limit.
    QVERIFY(size > 2);
    const QByteArray older = "the older export";
    {
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write(older) == older.size());
    }
    // The open store's write-ahead log and its index are the store's own, not files the run wrote.
    const auto storeFiles = [](QStringList names) {
        names.removeIf([](const QString& name) { return name.endsWith("-wal") || name.endsWith("-shm"); });
        return names;
    };
    const QStringList before = storeFiles(QDir(FStore->Dir.path()).entryList(QDir::Files | QDir::Hidden));
    // A workbook's size varies by a byte or two with the time it is written; its last bytes are within the
    // archive's closing record, 22 bytes.
    const qint64 lastBytes = format == TExportFormat::Xlsx ? size - 16 : size - 1;
    // A limit of 0 fails the first byte written.
    const rlim_t limit = failAt == 0 ? 0 : failAt == 1 ? rlim_t(size / 2) : rlim_t(lastBytes);
    TRecordingListener listener;
    TCSVWriter writer(target, ExportCaptions(), allOrders(), FStore->File(), format, &listener);
    {
        const TFileSizeLimit full(limit);
        writer.Execute();
    }
    // The limit is printed to show which case wrote the file.
    QVERIFY2(!writer.FileWritten(), qPrintable(QStringLiteral("written with a limit of %1 bytes").arg(limit)));
    QVERIFY2(writer.ErrorText().startsWith(QStringLiteral("写入文件出错: ")), qPrintable(writer.ErrorText()));
    QVERIFY(listener.Heard.last().endsWith(writer.ErrorText()));
    QCOMPARE(ReadAll(target), older);
    // An unchanged listing means no temporary file was left.
    QCOMPARE(storeFiles(QDir(FStore->Dir.path()).entryList(QDir::Files | QDir::Hidden)), before);
#else
    QSKIP("a full disk is made with a file size limit");
#endif
}

// A run that was killed left its temporary file (named by its process, no longer running) beside the target;
// the next export of that file removes it and leaves one of a running process alone.
void tst_CSVWriter::killedRunsTemporaryFileIsRemoved()
{
#ifdef Q_OS_UNIX
    QProcess ended;
    // The process exits at once, so its id names a process that has ended.
    ended.start(QStringLiteral("true"), QStringList());
    QVERIFY(ended.waitForStarted());
    const qint64 deadPid = ended.processId();
    QVERIFY(ended.waitForFinished());
    const QString target = Out("out.csv");
    // A temporary file is named after the target with a leading dot, the process id and .tmp.
    const QString killed = Out(QStringLiteral(".out.csv.%1.tmp").arg(deadPid));
    // The parent of this test process is still running while the test runs.
    const QString running = Out(QStringLiteral(".out.csv.%1.tmp").arg(getppid()));
    for (const QString& name : {killed, running}) {
        QFile left(name);
        QVERIFY(left.open(QIODevice::WriteOnly) && left.write("part") == 4);
    }
    TCSVWriter writer(target, {"订单ID"}, allOrders(), FStore->File());
    writer.Execute();
    QVERIFY2(writer.FileWritten(), qPrintable(writer.ErrorText()));
    QVERIFY(!QFile::exists(killed));
    QVERIFY(QFile::exists(running));
    // The writer's own temporary file is gone after a successful run.
    QVERIFY(!QFile::exists(TFileReplacement::TemporaryName(target)));
#else
    QSKIP("process ids are looked up on Unix only");
#endif
}

// Runs the tests with a core application and no GUI.
QTEST_GUILESS_MAIN(tst_CSVWriter)
#include "tst_CSVWriter.moc"
