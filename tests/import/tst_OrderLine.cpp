// What one line of an export becomes: the order number and date forms of CSV texts and workbook cells, the
// file refused for a spreadsheet's numbers, and the failed lines listed with their numbers and reasons.
#include "ExportGenerator.h"
#include "import/CSVReader.h"
#include "store/DataModule1.h"
#include "store/OrderTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <zip.h>

namespace {
// Succeeds only if the file opens for writing and every byte is written, so a short write fails
// the caller's QVERIFY instead of leaving a truncated fixture.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

/// A workbook of one sheet with those rows, in the 1904 date system or not.
bool writeWorkbook(const QString& path, const QByteArray& rows, bool date1904 = false)
{
    const QByteArray ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    // Only two members are written: a workbook part naming one sheet, with the 1904 date flag when
    // asked for, and the sheet's data wrapped around the given rows.
    const QMap<QString, QByteArray> members {
        {"xl/workbook.xml",
            "<workbook xmlns=\"" + ns + "\">" + (date1904 ? "<workbookPr date1904=\"1\"/>" : "")
                + "<sheets><sheet name=\"订单\" sheetId=\"1\"/></sheets></workbook>"},
        {"xl/worksheets/sheet1.xml", "<worksheet xmlns=\"" + ns + "\"><sheetData>" + rows + "</sheetData></worksheet>"},
    };
    int code = 0;
    // ZIP_CREATE with ZIP_TRUNCATE makes a new archive, or empties one already at the path, so a
    // rerun in the same folder starts clean.
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip)
        return false;
    for (auto it = members.begin(); it != members.end(); ++it) {
        // With freep 0 the source points into the QByteArray held in members and does not free it;
        // libzip reads those buffers at zip_close, so members must outlive that call, which it
        // does here.
        zip_source_t* source = zip_source_buffer(zip, it.value().constData(), zip_uint64_t(it.value().size()), 0);
        // A source that zip_file_add did not take is still the caller's to free; zip_discard then
        // drops the archive without writing it.
        if (!source || zip_file_add(zip, it.key().toUtf8().constData(), source, 0) < 0) {
            zip_source_free(source);
            zip_discard(zip);
            return false;
        }
    }
    // The archive is only written here, so a failure to write the file shows up as a non-zero
    // return and the workbook counts as not written.
    return zip_close(zip) == 0;
}

// t="inlineStr" keeps the text inside the cell, so no shared-strings part is needed; the text goes
// in unescaped, so it must hold no markup characters.
QByteArray inlineCell(const char* reference, const QString& text)
{
    return QByteArray("<c r=\"") + reference + "\" t=\"inlineStr\"><is><t>" + text.toUtf8() + "</t></is></c>";
}

// Row 1 carries the same three column titles as kCsvHeader: order number, creation time and total
// amount.
QByteArray headerRow()
{
    return "<row r=\"1\">" + inlineCell("A1", "订单编号") + inlineCell("B1", "订单创建时间")
        + inlineCell("C1", "总金额") + "</row>";
}

/// A row of order number, creation time and amount; the first two as cell markup.
QByteArray row(int number, const QByteArray& orderCell, const QByteArray& createdCell)
{
    // The amount cell has no t attribute, so it is the plain number 12.5; the reference of each
    // passed cell must match the row number, since nothing here checks it.
    return "<row r=\"" + QByteArray::number(number) + "\">" + orderCell + createdCell + "<c r=\"C"
        + QByteArray::number(number) + "\"><v>12.5</v></c></row>";
}

// Every CSV fixture starts with this header and its CRLF ending, except unreadablePayTimesCounted,
// which writes a four-column header with a pay-time column.
const QString kCsvHeader = QStringLiteral("订单编号,订单创建时间,总金额\r\n");

/// What a run made of a file: the order numbers and creation times stored, and the failures.
struct TRun
{
    QStringList Stored; ///< "number|created", in number order
    QList<TImportFailure> Failures;
    // When set, the tests expect the whole file was rejected: nothing stored and no failure log.
    bool Refused = false;
    QString Error;
    int Failed = 0;
    // Path of the failure log the reader wrote; the tests expect it empty when the file was
    // refused or no line failed.
    QString Log;
};

// Each call opens Orders_1.dat in folder, creates and prepares the order table there, runs a
// reader over file, then reads back every stored row. The reader lives in its own block, so its
// destructor has run before the rows are queried.
TRun importFile(const QString& file, const QString& folder)
{
    SetShopIdentity(QStringLiteral("TEST"));
    const QString databaseFile = QDir(folder).filePath(QStringLiteral("Orders_1.dat"));
    TDataModule1 store;
    store.Open(databaseFile);
    store.CreateOrderTable(GetOrderTableName());
    // The reader is given only the database file path, so the table has to exist in that file
    // before Execute.
    store.PrepareOrderTable(GetOrderTableName());
    TRun run;
    {
        TCSVReader reader(file, databaseFile);
        reader.Execute();
        run.Failures = reader.Failures();
        run.Refused = reader.Refused();
        run.Error = reader.ErrorText();
        run.Failed = reader.FailCount();
        run.Log = reader.FailureLog();
    }
    // Goes through store's own connection, so it sees only what the reader left in the file.
    TSqliteStatement query(store.Database(),
        QStringLiteral("select OrderID, OrderCreateDate from %1 order by OrderID").arg(GetOrderTableName()));
    while (query.Next())
        run.Stored << query.Text(0) + QLatin1Char('|') + query.Text(1);
    return run;
}
} // namespace

class tst_OrderLine : public QObject
{
    Q_OBJECT
private slots:
    void orderNumberForms_data();
    void orderNumberForms();
    void spreadsheetNumbersRefuseTheFile_data();
    void spreadsheetNumbersRefuseTheFile();
    void workbookDateSystems_data();
    void workbookDateSystems();
    void failuresListedWithLineAndReason();
    void unreadablePayTimesCounted();
    void damagedRowEndIsAFailure();
    void headerColumnsNamed();
    void exportedTextsComeBack_data();
    void exportedTextsComeBack();
};

void tst_OrderLine::orderNumberForms_data()
{
    // The order number as a CSV field, or as a workbook cell's markup (a row "xlsx:" and cell A2); then the
    // number stored, or the reason the line failed with.
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("reason");
    // An expected reason is one of these prefixes, then ": " and the field text in quotes; the
    // empty case alone has no quoted text.
    const QString spreadsheet = QStringLiteral("订单编号被表格软件改成了科学计数法或丢失了位数, 请用原始导出文件");
    const QString notDigits = QStringLiteral("订单编号不对(应全是数字)");
    QTest::newRow("text formula") << "=\"35153131473293579\""
                                  << "35153131473293579"
                                  << "";
    // The same formula with CSV quoting: outer quotes, inner quotes doubled, so unquoting the
    // field yields the first case's text.
    QTest::newRow("quoted text formula") << "\"=\"\"35153131473293579\"\"\""
                                         << "35153131473293579"
                                         << "";
    QTest::newRow("apostrophe") << "'35153131473293579"
                                << "35153131473293579"
                                << "";
    QTest::newRow("digits") << "35153131473293579"
                            << "35153131473293579"
                            << "";
    QTest::newRow("E+ text") << "3.51531E+17"
                             << "" << spreadsheet + ": \"3.51531E+17\"";
    // A three-digit exponent is refused like a two-digit one.
    QTest::newRow("E+ text, three-digit exponent") << "4.76986307938527E+016"
                                                   << "" << spreadsheet + ": \"4.76986307938527E+016\"";
    QTest::newRow("decimal point") << "35153131473293579.00"
                                   << "" << spreadsheet + ": \"35153131473293579.00\"";
    // The quotes keep the commas inside one field; separators in an order number mean a refusal,
    // not digits to strip.
    QTest::newRow("thousands separators") << "\"35,153,131,473,293,579\""
                                          << "" << spreadsheet + ": \"35,153,131,473,293,579\"";
    // One line among whole ones: a true number may end in zeros (a file of them is refused, below).
    QTest::newRow("zeroed digits, one line") << "47698630793852700"
                                             << "47698630793852700"
                                             << "";
    QTest::newRow("blank inside") << "35153131 473293579"
                                  << "" << notDigits + ": \"35153131 473293579\"";
    // A trailing stray quote makes the field not all digits, which is a different reason from a
    // spreadsheet's damage.
    QTest::newRow("rest of a broken line") << "473293579\""
                                           << "" << notDigits + ": \"473293579\"\"";
    QTest::newRow("text formula, blank after") << "=\"35153131473293579\" "
                                               << "35153131473293579"
                                               << "";
    // A trailing U+3000 is trimmed like a plain blank, so the number is stored.
    QTest::newRow("ideographic space after") << QStringLiteral("35153131473293579\u3000") << "35153131473293579"
                                             << "";
    // A control character is not trimmed, so the field fails as not all digits.
    QTest::newRow("control character inside") << QStringLiteral("3515313147\u00013293579") << ""
                                              << notDigits + QStringLiteral(": \"3515313147\u00013293579\"");
    QTest::newRow("empty") << "\"\""
                           << "" << QStringLiteral("订单编号是空的");
    QTest::newRow("cell: inline string") << "xlsx:" + QString::fromUtf8(inlineCell("A2", "35153131473293579"))
                                         << "35153131473293579"
                                         << "";
    QTest::newRow("cell: cached formula text")
        << "xlsx:<c r=\"A2\" t=\"str\"><f>\"35153131473293579\"</f><v>35153131473293579</v></c>"
        << "35153131473293579"
        << "";
    // A numeric cell this long cannot be trusted: a double keeps only about 15 to 17 significant
    // digits, and this value ends in a rounded 0.
    QTest::newRow("cell: number beyond 15 digits") << "xlsx:<c r=\"A2\"><v>35153131473293580</v></c>"
                                                   << "" << spreadsheet + ": \"35153131473293580\"";
    // Even with an explicit numeric type, a value in exponent form is refused.
    QTest::newRow("cell: number as a program writes a float")
        << "xlsx:<c r=\"A2\" t=\"n\"><v>1.760479634751314e+17</v></c>"
        << "" << spreadsheet + ": \"1.760479634751314e+17\"";
    // A numeric cell short enough to be exact is stored as its digits.
    QTest::newRow("cell: short number") << "xlsx:<c r=\"A2\"><v>123456</v></c>"
                                        << "123456"
                                        << "";
}

void tst_OrderLine::orderNumberForms()
{
    QFETCH(QString, form);
    QFETCH(QString, stored);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QString file;
    // Two whole orders after it, so that one line cannot decide the file.
    if (form.startsWith("xlsx:")) {
        file = dir.filePath("orders.xlsx");
        const QByteArray created = inlineCell("B2", "2019-03-06 09:05:07");
        // mid(5) drops the five characters of "xlsx:", leaving the cell markup placed at A2.
        QByteArray rows = headerRow() + row(2, form.mid(5).toUtf8(), created);
        rows += row(3, inlineCell("A3", "1001"), inlineCell("B3", "2019-03-06 09:05:07"));
        rows += row(4, inlineCell("A4", "1002"), inlineCell("B4", "2019-03-06 09:05:07"));
        QVERIFY(writeWorkbook(file, rows));
    } else {
        file = dir.filePath("orders.csv");
        // The form is pasted into the line unchanged, so any CSV quoting has to be carried by the
        // form itself.
        QVERIFY(writeFile(file,
            (kCsvHeader + form + ",2019-03-06 09:05:07,12.50\r\n1001,2019-03-06 09:05:07,1\r\n"
                + "1002,2019-03-06 09:05:07,1\r\n")
                .toUtf8()));
    }
    const TRun run = importFile(file, dir.path());
    QCOMPARE(run.Error, QString());
    // The two whole orders are always stored; the tested one is added only when the case expects
    // it stored.
    QStringList expected {"1001|2019-03-06 09:05:07", "1002|2019-03-06 09:05:07"};
    if (!stored.isEmpty())
        expected << stored + "|2019-03-06 09:05:07";
    // Sorted so the list can be compared with the rows read back in OrderID order.
    expected.sort();
    QCOMPARE(run.Stored, expected);
    QCOMPARE(run.Failures.size(), reason.isEmpty() ? 0 : 1);
    if (!reason.isEmpty()) {
        QCOMPARE(run.Failures.first().Reason, reason);
        QCOMPARE(run.Failures.first().Record, 2); // the line, or the row
    }
}

void tst_OrderLine::spreadsheetNumbersRefuseTheFile_data()
{
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<bool>("refused");
    QTest::newRow("all in E+ form") << QStringList {"3.51531E+17", "3.51531E+17", "3.51532E+17"} << true;
    // Each number ends in 00 or 000; a file made only of such numbers is taken to have lost its
    // last digits.
    QTest::newRow("all zeroed") << QStringList {"35153131473293500", "35153131473294500", "35153131473295000"} << true;
    // Two of four counted lines is exactly half, and the file is refused only when more than half
    // are damaged.
    QTest::newRow("half is not over half") << QStringList {"3.51531E+17", "3.51532E+17", "1001", "1002"} << false;
    // The ",," lines are left out of the count, so one damaged line of two counted lines is half
    // again, not over.
    QTest::newRow("blank lines do not count") << QStringList {"3.51531E+17", "", "", "1001"} << false;
}

void tst_OrderLine::spreadsheetNumbersRefuseTheFile()
{
    QFETCH(QStringList, numbers);
    QFETCH(bool, refused);
    QTemporaryDir dir;
    QString text = kCsvHeader;
    for (const QString& number : numbers)
        text += number.isEmpty() ? QStringLiteral(",,\r\n") : number + QStringLiteral(",2019-03-06 09:05:07,1\r\n");
    // Over a thousand lines, so that storing would have committed a batch before the end.
    for (int i = 0; i < (refused ? 1200 : 0); ++i)
        text += QStringLiteral("%1,2019-03-06 09:05:07,1\r\n").arg(numbers.at(i % numbers.size()));
    QVERIFY(writeFile(dir.filePath("orders.csv"), text.toUtf8()));
    const TRun run = importFile(dir.filePath("orders.csv"), dir.path());
    QCOMPARE(run.Refused, refused);
    if (refused) {
        QVERIFY2(run.Error.startsWith(QStringLiteral("订单编号被表格软件改成了科学计数法或丢失了位数")),
            qPrintable(run.Error));
        // Though the file runs past 1200 lines, nothing stays stored and no log is written.
        QCOMPARE(run.Stored, QStringList());
        QCOMPARE(run.Log, QString());
    } else {
        QCOMPARE(run.Error, QString());
        QVERIFY(!run.Stored.isEmpty());
    }
}

void tst_OrderLine::workbookDateSystems_data()
{
    QTest::addColumn<QByteArray>("cell"); // B2
    QTest::addColumn<bool>("date1904");
    QTest::addColumn<QString>("stored");
    // 43530 counted in the 1900 system is 2019-03-06, and the fraction .37855324074 of 86400
    // seconds is 32707 s, which is 09:05:07.
    QTest::newRow("1900 serial") << QByteArray("<c r=\"B2\" s=\"1\"><v>43530.37855324074</v></c>") << false
                                 << "2019-03-06 09:05:07";
    // The 1904 system counts 1462 fewer days: 43530 - 1462 = 42068 gives the same moment.
    QTest::newRow("1904 serial") << QByteArray("<c r=\"B2\" s=\"1\"><v>42068.37855324074</v></c>") << true
                                 << "2019-03-06 09:05:07";
    // A date written as text is read the same whatever the workbook's date system.
    QTest::newRow("1904 workbook, date text")
        << inlineCell("B2", "2019年3月6日 9:05:07") << true << "2019-03-06 09:05:07";
}

void tst_OrderLine::workbookDateSystems()
{
    QFETCH(QByteArray, cell);
    QFETCH(bool, date1904);
    QFETCH(QString, stored);
    QTemporaryDir dir;
    // The order number is fixed as text, so only the B2 cell differs between cases.
    const QByteArray rows = headerRow() + row(2, inlineCell("A2", "35153131473293579"), cell);
    QVERIFY(writeWorkbook(dir.filePath("orders.xlsx"), rows, date1904));
    const TRun run = importFile(dir.filePath("orders.xlsx"), dir.path());
    QCOMPARE(run.Error, QString());
    QCOMPARE(run.Stored, QStringList {"35153131473293579|" + stored});
}

void tst_OrderLine::failuresListedWithLineAndReason()
{
    QTemporaryDir dir;
    // File lines: header 1, 1001 at 2, empty row at 3, 1002 at 4, the quoted 1003 at 5, 1004 at 6,
    // a blanks-only row at 7, 1005 at 8 and 1006 at 9; the skipped rows still count toward the
    // numbers.
    const QString text = kCsvHeader
        + QStringLiteral("1001,2019-03-06 09:05:07,1\r\n"
                         ",,\r\n" // a spreadsheet's empty row: skipped, not counted
                         "1002,2019-03-06 09:05:07,十二\r\n"
                         "\"1003,2019-03-06 09:05:07\",1\r\n"
                         "1004,昨天,1\r\n"
                         " , ,\r\n"
                         "1005,2019-03-06 09:05:07,1,多出的值\r\n"
                         "1006,2019-03-06,1\r\n");
    QVERIFY(writeFile(dir.filePath("orders.csv"), text.toUtf8()));
    const TRun run = importFile(dir.filePath("orders.csv"), dir.path());
    QCOMPARE(run.Error, QString());
    // A date without a time is stored as midnight.
    QCOMPARE(run.Stored, QStringList({"1001|2019-03-06 09:05:07", "1006|2019-03-06 00:00:00"}));
    QCOMPARE(run.Failed, 4);
    const QStringList expected {
        QStringLiteral("第4行: 总金额不是金额: \"十二\""),
        QStringLiteral("第5行: 只有2个字段, 标题行有3个 (一行被断开了?)"),
        QStringLiteral("第6行: 订单创建时间无法识别: \"昨天\""),
        QStringLiteral("第8行: 有4个字段, 比标题行的3个多 (两行连在一起了?)"),
    };
    QStringList listed;
    for (const TImportFailure& failure : run.Failures)
        listed << QStringLiteral("第%1行: %2").arg(failure.Record).arg(failure.Reason);
    QCOMPARE(listed, expected);

    // The log beside the database holds the same lines, and the file they came from.
    QCOMPARE(QFileInfo(run.Log).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
    QVERIFY2(QFileInfo(run.Log).fileName().startsWith(QStringLiteral("导入失败明细-")), qPrintable(run.Log));
    QFile log(run.Log);
    QVERIFY(log.open(QIODevice::ReadOnly));
    // The log's first line names the source file, then come the failures in the same form as
    // expected, and the last line gives the total.
    const QStringList lines = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.mid(1, 4), expected);
    QVERIFY(lines.first().endsWith("orders.csv"));
    QCOMPARE(lines.last(), QStringLiteral("共4条失败"));
}

void tst_OrderLine::unreadablePayTimesCounted()
{
    // Stored empty, never as their text, and counted in the result line; an unpaid order's is no fault.
    QTemporaryDir dir;
    // A killed run's unfinished failure log, of a process long gone, is removed by the next run, even one
    // without failures; one of a running process is not.
    const QString leftover = dir.filePath(".导入失败明细-20190101-000000.txt.999999999.tmp");
    const QString running =
        dir.filePath(".导入失败明细-20190101-000001.txt.%1.tmp").arg(QCoreApplication::applicationPid());
    QVERIFY(writeFile(leftover, "第1行") && writeFile(running, "第1行"));
    // Pay times: one unreadable text, one empty for an unpaid order, and one date without seconds.
    QVERIFY(writeFile(dir.filePath("orders.csv"),
        QStringLiteral("订单编号,订单创建时间,订单付款时间,总金额\r\n1,2019-03-06 09:05:07,下午三点,1\r\n"
                       "2,2019-03-06 09:05:07,,1\r\n3,2019-03-06 09:05:07,2019年3月6日 9:06,1\r\n")
            .toUtf8()));
    SetShopIdentity(QStringLiteral("TEST"));
    TDataModule1 store;
    store.Open(dir.filePath("Orders_1.dat"));
    store.CreateOrderTable(GetOrderTableName());
    store.PrepareOrderTable(GetOrderTableName());
    // Unlike importFile, the store stays open while the reader runs, and the reader is given the
    // store's own file path.
    TCSVReader reader(dir.filePath("orders.csv"), store.DatabaseFile());
    reader.Execute();
    QCOMPARE(reader.PayTimeUnread(), 1);
    // Three added, none updated, none failed, one pay time unreadable: an unreadable pay time does
    // not make the line fail.
    QCOMPARE(reader.ResultText().section('\n', 0, 0), QStringLiteral("新增3条,更新0条,失败0条,付款时间无法识别1条"));
    TSqliteStatement query(
        store.Database(), QStringLiteral("select OrderPayDate from %1 order by OrderID").arg(GetOrderTableName()));
    QStringList paid;
    while (query.Next())
        paid << query.Text(0);
    // The unreadable time is stored empty just like the unpaid one, and the minute-only date gains
    // :00 seconds.
    QCOMPARE(paid, QStringList({"", "", "2019-03-06 09:06:00"}));
    QVERIFY(!QFile::exists(leftover));
    QVERIFY(QFile::exists(running));
    // No line failed, so no log is written even though a stale one was cleaned up.
    QCOMPARE(reader.FailureLog(), QString());
}

void tst_OrderLine::damagedRowEndIsAFailure()
{
    // One damaged byte in a row's end tag: the next row is read into it. Neither is stored, and it is said.
    QTemporaryDir dir;
    const QByteArray created = inlineCell("B2", "2019-03-06 09:05:07");
    QByteArray rows = headerRow() + row(2, inlineCell("A2", "1001"), created);
    rows += row(3, inlineCell("A3", "1002"), inlineCell("B3", "2019-03-06 09:05:07"));
    rows += row(4, inlineCell("A4", "1003"), inlineCell("B4", "2019-03-06 09:05:07"));
    // indexOf finds row 2's end tag; offset 5 is its '>', and turning that into 'x' leaves
    // "</rowx", so row 3 runs into row 2.
    rows.replace(rows.indexOf("</row><row r=\"3\">") + 5, 1, "x");
    QVERIFY(writeWorkbook(dir.filePath("orders.xlsx"), rows));
    const TRun run = importFile(dir.filePath("orders.xlsx"), dir.path());
    QCOMPARE(run.Error, QString());
    // Rows 2 and 3 are both lost; only row 4 is stored, and a single failure is reported for row
    // 2.
    QCOMPARE(run.Stored, QStringList {"1003|2019-03-06 09:05:07"});
    QCOMPARE(run.Failures.size(), 1);
    QCOMPARE(run.Failures.first().Record, 2);
    QVERIFY2(run.Failures.first().Reason.contains(QStringLiteral("与下一行连在了一起")),
        qPrintable(run.Failures.first().Reason));
}

void tst_OrderLine::headerColumnsNamed()
{
    // The marketplace's own layouts hold no name the result would call unrecognised.
    for (const QString& file : {QStringLiteral("export_2017.csv"), QStringLiteral("export_2019.csv")}) {
        QFile export_(QStringLiteral(QM_TEST_DATA_DIR "/") + file);
        QVERIFY(export_.open(QIODevice::ReadOnly));
        // The sample exports are in GB18030; only their first line, the header, is decoded.
        QStringDecoder gbk("GB18030");
        const QString header = QString(gbk.decode(export_.readLine())).trimmed();
        TColumnMap columns;
        QVERIFY(columns.Find(header.split(',')));
        QCOMPARE(columns.Unrecognised, QStringList());
        QCOMPARE(columns.MissingForReports(), QStringList());
    }
    TColumnMap current;
    // The header of the program's current export must map with no unrecognised names.
    QVERIFY(current.Find(TExportGenerator::Header2025()));
    QCOMPARE(current.Unrecognised, QStringList());
    // The current report has no buyer name, recipient or telephone: named, but none the reports read.
    QVERIFY(current.Missing().contains(QStringLiteral("买家会员名")));
    QCOMPARE(current.MissingForReports(), QStringList());

    // A misspelt name is named; the column it should have been is missing, and the reports read it.
    TColumnMap misspelt;
    // Eleven names, among them a misspelt status and a blank one.
    QVERIFY(misspelt.Find({"订单编号", "订单创建时间", "总金额", "订单状太", "宝贝标题", "订单付款时间",
        "买家实际支付金额", "宝贝总数量", "买家应付邮费", " ", "店铺名称"}));
    QCOMPARE(misspelt.Unrecognised, QStringList {"订单状太"});
    QCOMPARE(misspelt.MissingForReports(), QStringList {"订单状态"});
    // The width counts every name given, the misspelt and the blank one too.
    QCOMPARE(misspelt.HeaderWidth(), 11);
}

void tst_OrderLine::exportedTextsComeBack_data()
{
    // The program's own CSV export puts an apostrophe before a text a spreadsheet would take as a formula.
    QTest::addColumn<QString>("exported");
    QTest::addColumn<QString>("stored");
    QTest::newRow("equals sign") << "'=1+2"
                                 << "=1+2";
    QTest::newRow("plus sign") << "'+8613800138000"
                               << "+8613800138000";
    QTest::newRow("minus sign") << "'-五折-"
                                << "-五折-";
    QTest::newRow("at sign") << "'@店小二"
                             << "@店小二";
}

void tst_OrderLine::exportedTextsComeBack()
{
    QFETCH(QString, exported);
    QFETCH(QString, stored);
    TColumnMap columns;
    QVERIFY(columns.Find({"订单编号", "订单创建时间", "总金额", "订单备注"}));
    TDBOrderDetailModel order;
    TLineNote note;
    // The apostrophe before the order number is dropped as well, and a whole order line is read as
    // lkOrder.
    QCOMPARE(ReadOrder({"'1001", "2019-03-06 09:05:07", "1", exported}, columns, QLocale::c(), order, &note), lkOrder);
    QCOMPARE(order.OrderRemark, stored);
    QCOMPARE(order.OrderID, QStringLiteral("1001"));
}

QTEST_GUILESS_MAIN(tst_OrderLine)
#include "tst_OrderLine.moc"
