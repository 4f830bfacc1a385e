/*
 * Tests the xlsx record source on its own and as an input of the order import. The workbook helper
 * builds a map of zip entries that holds a notes sheet and an "export" sheet. cellsOfAWorkbook
 * opens that map with TXlsxSheet and walks it with Next, FieldCount and Field.
 * sameRecordsAsTheCsvTwin generates a CSV and an xlsx from the same options, imports each into its
 * own store through TCSVReader, and compares the counts and stored rows.
 * damageInsideTheSheetEndsTheRun overwrites bytes inside a large generated workbook and checks
 * that the run stops with an error while still counting what it had already committed.
 */
#include "ExportGenerator.h"
#include "common/WorkbookFiles.h"
#include "import/CSVReader.h"
#include "import/XlsxSheet.h"
#include "store/DataModule1.h"
#include "store/OrderTable.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
/// A workbook of two sheets, "说明" and "export", the second with the given rows and shared strings.
QMap<QString, QByteArray> workbook(const QByteArray& rows, const QByteArray& shared)
{
    // One relationships namespace serves two places: the r: prefix of workbook.xml and the Type of
    // each Relationship, so each sheet's r:id resolves through the rels part.
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    // Keys are zip entry names for writeZip. The first sheet's Target is relative to xl/, while
    // the second's is absolute ("/xl/worksheets/orders.xml"), so opening "export" needs the
    // absolute form resolved. Shared strings are linked as rId3.
    return {
        {"xl/workbook.xml",
            "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\"" + rel
                + "\"><sheets><sheet name=\"说明\" sheetId=\"1\" r:id=\"rId1\"/>"
                  "<sheet name=\"export\" sheetId=\"2\" r:id=\"rId2\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" Type=\""
                + rel + "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" + rel
                + "/worksheet\" Target=\"/xl/worksheets/orders.xml\"/><Relationship Id=\"rId3\" Type=\"" + rel
                + "/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml",
            sheetXml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>说明</t></is></c></row>")},
        {"xl/worksheets/orders.xml", sheetXml(rows)},
        {"xl/sharedStrings.xml",
            "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" + shared + "</sst>"},
    };
}

/// Every row of the current shop's table, in order-number order, as text.
QStringList storedRows(TDataModule1& store)
{
    // Ordering by OrderID makes two stores comparable whatever order the import inserted rows in;
    // select * keeps every column in table order.
    TSqliteStatement query(
        store.Database(), QStringLiteral("select * from %1 order by OrderID").arg(GetOrderTableName()));
    QStringList rows;
    while (query.Next()) {
        QStringList values;
        for (int c = 0; c < query.ColumnCount(); ++c)
            values << (query.IsNull(c) ? QStringLiteral("NULL") : query.Text(c));
        // Fields are joined with '|', so a search for "|text|" later matches one whole field.
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

/// Imports a file into a fresh store; the stored rows, with the run's counts and error in *run.
QStringList import(const QString& file, const QString& databaseFile, QString* run)
{
    // Each call gets a new store on its own file, with the order table created and prepared before
    // the reader runs.
    TDataModule1 store;
    store.Open(databaseFile);
    store.CreateOrderTable(GetOrderTableName());
    store.PrepareOrderTable(GetOrderTableName());
    // The reader is given the database's path, not the store object; the rows are read back
    // through the store after Execute returns.
    TCSVReader reader(file, databaseFile);
    reader.Execute();
    *run = QStringLiteral("new %1 updated %2 failed %3 %4")
               .arg(reader.NewCount())
               .arg(reader.UpdateCount())
               .arg(reader.FailCount())
               .arg(reader.ErrorText());
    return storedRows(store);
}
} // namespace

class tst_XlsxSheet : public QObject
{
    Q_OBJECT
private slots:
    // The shop identity is set once, before any test, and is not reset between them.
    void initTestCase() { SetShopIdentity(QStringLiteral("TEST")); }
    void cellsOfAWorkbook();
    void sameRecordsAsTheCsvTwin_data();
    void sameRecordsAsTheCsvTwin();
    void damageInsideTheSheetEndsTheRun();
};

void tst_XlsxSheet::cellsOfAWorkbook()
{
    // Shared strings with runs and a phonetic guide; cells without a reference, cells left out, references
    // and CDATA in a value, a value beyond the header, an empty row, a number and a formula's cached text.
    const QByteArray shared = "<si><t>订单编号</t></si><si><r><t>商品</t></r><r><t xml:space=\"preserve\">标题 </t></r>"
                              "<rPh sb=\"0\" eb=\"1\"><t>しょうひん</t></rPh></si><si><t>a&amp;b</t></si>";
    // Row 1 has cells without r, so their columns follow position: A is string 0, B joins the runs
    // "商品" and "标题 " (space kept, rPh guide dropped), and D1 sets the header width to 4 with C
    // empty. In row 2, F2 lies past that width. Row 3 is empty, row 4 is absent, and row 5 has a
    // formula with cached text and a number.
    const QByteArray rows =
        "<row r=\"1\"><c t=\"s\"><v>0</v></c><c t=\"s\"><v>1</v></c>"
        "<c r=\"D1\" t=\"inlineStr\"><is><t>总金额</t></is></c></row>"
        "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>2</v></c>"
        "<c r=\"B2\" t=\"inlineStr\"><is><t>&lt;&#x4E2D;<![CDATA[a<b]]></t></is></c><c r=\"D2\"><v>861.8</v></c>"
        "<c r=\"F2\" t=\"inlineStr\"><is><t>表外</t></is></c></row>"
        "<row r=\"3\"/>"
        "<row r=\"5\"><c r=\"B5\" t=\"str\"><f>A1</f><v>公式</v></c><c r=\"C5\"><v>45717.5</v></c></row>";
    QTemporaryDir dir;
    const QString path = dir.filePath("book.xlsx");
    QVERIFY(writeZip(path, workbook(rows, shared)));
    TXlsxSheet sheet;
    // On failure, ErrorString is printed with the check.
    QVERIFY2(sheet.Open(path), qPrintable(sheet.ErrorString()));
    // The sheet read is "export", not the first sheet of the workbook.
    QCOMPARE(sheet.SheetName(), QStringLiteral("export"));
    const auto record = [&sheet] {
        QStringList fields;
        for (int i = 0; i < sheet.FieldCount(); ++i)
            fields << sheet.Field(i);
        return fields;
    };
    QCOMPARE(sheet.Next(), TRecordSource::crRecord);
    QCOMPARE(record(), QStringList({"订单编号", "商品标题 ", "", "总金额"}));
    QCOMPARE(sheet.Next(), TRecordSource::crRecord);
    // Entities, the character reference and CDATA decode to "<中a<b". D2 keeps its number as
    // written. F2 is dropped because the record is cut to the header's four fields.
    QCOMPARE(record(), QStringList({"a&b", "<中a<b", "", "861.8"}));
    QCOMPARE(sheet.Next(), TRecordSource::crRecord);
    // An empty row still yields a record, with no fields at all rather than four empty ones.
    QCOMPARE(sheet.FieldCount(), 0);
    QCOMPARE(sheet.Next(), TRecordSource::crRecord);
    // The absent row 4 yields no record; row 5 comes next, padded to the header width, with the
    // formula's cached text in place of the formula.
    QCOMPARE(record(), QStringList({"", "公式", "45717.5", ""}));
    QCOMPARE(sheet.Next(), TRecordSource::crEnd);
}

void tst_XlsxSheet::sameRecordsAsTheCsvTwin_data()
{
    QTest::addColumn<bool>("resaved");
    QTest::addColumn<QString>("sheetName");
    // The three rows vary the workbook's form: generator output as is, saved again, and a single
    // sheet with another name.
    QTest::newRow("as the seller centre writes it") << false << "export";
    QTest::newRow("saved again: shared strings, numbers, a notes sheet first") << true << "export";
    QTest::newRow("one sheet of another name") << false << "订单";
}

void tst_XlsxSheet::sameRecordsAsTheCsvTwin()
{
    QFETCH(bool, resaved);
    QFETCH(QString, sheetName);
    QTemporaryDir dir;
    TExportGenerator::TOptions options;
    options.Count = 300; // the sheet crosses several of the reader's chunks
    options.Layout = TExportGenerator::Layout2025;
    // The CSV is written first. The same options, changed only in form, then give the xlsx, so
    // both files are generated from the same order settings.
    QVERIFY(TExportGenerator::Write(dir.filePath("orders.csv"), options));
    options.Form = TExportGenerator::FormXlsx;
    options.Resaved = resaved;
    options.SheetName = sheetName;
    QVERIFY(TExportGenerator::Write(dir.filePath("orders.xlsx"), options));
    QString reason;
    // The xlsx must pass the reader's format check before import; reason carries the text of a
    // refusal.
    QVERIFY2(TCSVReader::CheckFileFormat(dir.filePath("orders.xlsx"), &reason), qPrintable(reason));
    {
        // The workbook saved again does take its strings from the shared table.
        zip_t* zip = zip_open(QFile::encodeName(dir.filePath("orders.xlsx")).constData(), ZIP_RDONLY, nullptr);
        QVERIFY(zip);
        const bool hasShared = zip_name_locate(zip, "xl/sharedStrings.xml", 0) >= 0;
        zip_discard(zip);
        // Equality checks both ways: a workbook that is not resaved must carry no shared strings
        // part.
        QCOMPARE(hasShared, resaved);
    }

    QString csvRun, xlsxRun;
    // Separate database files, so the second import cannot update what the first one stored.
    const QStringList fromCsv = import(dir.filePath("orders.csv"), dir.filePath("csv.dat"), &csvRun);
    const QStringList fromXlsx = import(dir.filePath("orders.xlsx"), dir.filePath("xlsx.dat"), &xlsxRun);
    // Each of the 300 orders is new, none updated or failed, and the error text is empty.
    QCOMPARE(csvRun, QStringLiteral("new 300 updated 0 failed 0 "));
    QCOMPARE(xlsxRun, csvRun);
    // Because the xlsx rows must equal the CSV rows field for field, the checks below on the CSV
    // rows hold for both.
    QCOMPARE(fromXlsx, fromCsv);
    // The current report's forms are read as the classic ones store them.
    QVERIFY(fromCsv.join('\n').contains(QStringLiteral("|卖家已发货，等待买家确认|")));
    QVERIFY(!fromCsv.join('\n').contains(QStringLiteral("No:")));
    QVERIFY(!fromCsv.join('\n').contains(QStringLiteral("元|")));
}

void tst_XlsxSheet::damageInsideTheSheetEndsTheRun()
{
    // A workbook damaged after its first batch: the run ends on the damage, with what it committed counted.
    QTemporaryDir dir;
    const QString path = dir.filePath("orders.xlsx");
    TExportGenerator::TOptions options;
    // With 3000 orders and batches of 1000, the run commits at least once before it reaches rows
    // lying two thirds into the file.
    options.Count = 3000;
    options.Layout = TExportGenerator::Layout2025;
    options.Form = TExportGenerator::FormXlsx;
    QVERIFY(TExportGenerator::Write(path, options));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // The sheet's compressed rows fill most of the file; two thirds in lies well after the first 1000.
    QVERIFY(file.seek(file.size() * 2 / 3));
    // Sixty-four bytes are overwritten in place without changing the file size, so the zip's
    // directory at its end is untouched.
    file.write(QByteArray(64, '\x55'));
    file.close();
    QString reason;
    // The format check still passes, so the damage can only show while rows are being read.
    QVERIFY2(TCSVReader::CheckFileFormat(path, &reason), qPrintable(reason));

    TDataModule1 store;
    QVERIFY(store.Open(dir.filePath("Orders_1.dat")));
    QVERIFY(store.CreateOrderTable(GetOrderTableName()));
    TCSVReader reader(path, store.DatabaseFile());
    // Batches of 1000 make commits happen before the damaged part is reached.
    reader.SetBatchSize(1000);
    reader.Execute();
    QVERIFY2(reader.ErrorText().startsWith(QStringLiteral("读取文件出错: 这个xlsx文件已损坏或不完整")),
        qPrintable(reader.ErrorText()));
    QVERIFY(reader.CommitCount() >= 1);
    QCOMPARE(reader.NewCount(), store.GetOrderCount());
    QVERIFY(reader.NewCount() < options.Count);
}

QTEST_GUILESS_MAIN(tst_XlsxSheet)
#include "tst_XlsxSheet.moc"
