// A prepared fixture report written in every format, read back where a tool can, and browsed in the preview.
#include "base/MessageBox.h"
#include "common/FileSizeLimit.h"
#include "common/ReportFixture.h"
#include "import/XlsxSheet.h"
#include "reports/ReportCsv.h"
#include "reports/ReportExport.h"
#include "reports/ReportPainter.h"
#include "reports/ReportRun.h"
#include "reports/ReportShopName.h"
#include "store/Config.h"
#include "store/OrderTable.h"
#include "store/ShopRegistry.h"
#include "ui/reports/ReportPreview.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QPageLayout>
#include <QProcess>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <limits>

// Qt Test runs initTestCase before the other private slots and cleanupTestCase after them, so the
// store filled once in initTestCase is shared by every test that calls Prepare. Each slot ending
// in _data supplies the rows for the slot of the same name without that suffix.
class tst_ReportExport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void pdfTextReadsBackInChinese();
    void pdfTextIsTheCharactersNotTheirRadicals_data();
    void pdfTextIsTheCharactersNotTheirRadicals();
    void everyFormatIsWritten();
    void reportsAreHeadedByTheShopsName();
    void sellersOwnTemplateComesFirst();
    void spreadsheetFilesHoldThePreviewsTable_data();
    void spreadsheetFilesHoldThePreviewsTable();
    void unknownOrUnwritableFileIsRefused();
    void stoppedExportLeavesNoFile();
    void failedWriteKeepsTheOlderFile_data();
    void failedWriteKeepsTheOlderFile();
    void previewTurnsPagesZoomsAndFinds();
    void pageSetupLaysTheReportOutAgain();
    void hoveringAChartShowsItsValue();

private:
    // Builds a report of the given kind from the shared fixture, covering its first to last order
    // date with the kind's default sort. It returns null when RunReport gives no report, which is
    // why each caller checks it with QVERIFY before use.
    std::shared_ptr<TPreparedReport> Prepare(TReportKind kind);
    // Runs a program for up to 30 seconds and returns its standard output. On a timeout, a start
    // failure or a nonzero exit it returns "failed: " followed by the standard error, so a
    // caller's contains checks fail rather than pass on empty text.
    static QString Run(const QString& program, const QStringList& arguments);

    // Held by pointer so it can be created in initTestCase and destroyed in cleanupTestCase,
    // before the recorder is cleared.
    std::unique_ptr<TStoreFixture> FFixture;
    // Holds the exported files of the tests that write into it; QTemporaryDir removes the folder
    // when the test object is destroyed.
    QTemporaryDir FOut;
};

void tst_ReportExport::initTestCase()
{
    // The recorder answers Ok to each record it is given.
    TMessageBox::SetRecorder([](const TMessageBox::TRecord&) { return QMessageBox::Ok; });
    // Set before the fixture is made; reportsAreHeadedByTheShopsName reads this identity back
    // through ShopIdentity().
    SetShopIdentity(QStringLiteral("导出测试店"));
    FFixture = std::make_unique<TStoreFixture>();
    // A failed check in initTestCase stops Qt Test from running any of the test functions.
    QVERIFY(FFixture->Open());
    QVERIFY(FillReportFixture(FFixture->Store));
}

void tst_ReportExport::cleanupTestCase()
{
    // The fixture goes first, while the recorder set in initTestCase is still installed.
    FFixture.reset();
    TMessageBox::SetRecorder(nullptr);
}

std::shared_ptr<TPreparedReport> tst_ReportExport::Prepare(TReportKind kind)
{
    TReportRunInput input;
    input.Choices.Kind = kind;
    input.Choices.SortItem = ReportKindInfo(kind).DefaultSort;
    input.Table = GetOrderTableName();
    // A compile-time folder of installed templates; no UserTemplateFolder is set here, so only
    // these templates are used.
    input.TemplateFolder = QStringLiteral(QM_REPORT_SOURCE_DIR);
    // This title is the first text that pdfTextReadsBackInChinese looks for in the PDF.
    input.ShopTitle = QStringLiteral("羊毛小铺");
    // Fills the picker range by reference with the fixture's first and last order dates, so every
    // fixture order falls inside the report.
    FFixture->Store.GetFirstLastOrderDate(input.PickerStart, input.PickerEnd);
    // Only the report is kept; the outcome's Detail text is dropped, so a failed run shows up only
    // as a null pointer.
    return RunReport(FFixture->Store.Database(), input).Report;
}

QString tst_ReportExport::Run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // waitForFinished returns false both on timeout and when the program never started.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QStringLiteral("failed: ") + QString::fromUtf8(process.readAllStandardError());
    return QString::fromUtf8(process.readAllStandardOutput());
}

void tst_ReportExport::pdfTextReadsBackInChinese()
{
    const auto report = Prepare(TReportKind::Days);
    QVERIFY(report);
    const QString file = FOut.filePath(QStringLiteral("按天.pdf"));
    QString error;
    QVERIFY2(ReportExport::Export(*report, TReportKind::Days, file, &error), qPrintable(error));
    // The export is checked before this skip, so it still counts on machines without the tool.
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    // With -layout the page layout is kept, and "-" sends the text to standard output, which Run
    // returns.
    const QString text = Run(pdftotext, {QStringLiteral("-layout"), file, QStringLiteral("-")});
    // "第 1 页 / 共" leaves out the page count, so the check holds however many pages the report has.
    for (const QString& expected : {QStringLiteral("羊毛小铺"), QStringLiteral("天数汇总"),
             QStringLiteral("统计时间: 2023-01-01"), QStringLiteral("每日销售额"), QStringLiteral("羊毛围巾"),
             QStringLiteral("2024-06-15"), QStringLiteral("369.00"), QStringLiteral("第 1 页 / 共")})
        // pdftotext drops the spaces between Chinese characters.
        QVERIFY2(QString(text).remove(QLatin1Char(' ')).contains(QString(expected).remove(QLatin1Char(' '))),
            qPrintable(expected));
    const QString pdffonts = QStandardPaths::findExecutable(QStringLiteral("pdffonts"));
    // Without pdffonts, only the font check is skipped, not the test.
    if (!pdffonts.isEmpty()) {
        // Every font embedded, so the file prints the same anywhere.
        const QStringList lines = Run(pdffonts, {file}).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
        // Without this, an empty list would let the loop below pass having checked nothing.
        QVERIFY(!lines.isEmpty());
        for (const QString& line : lines)
            QVERIFY2(line.contains(QStringLiteral(" yes ")), qPrintable(line));
    }
}

void tst_ReportExport::pdfTextIsTheCharactersNotTheirRadicals_data()
{
    QTest::addColumn<QString>("family");
    // The font the reports choose, and the fonts of a Chinese desktop that draw radicals and characters
    // with one glyph.
    QTest::newRow("the reports' choice") << QString();
    for (const char* family : {"Noto Sans CJK SC", "Noto Serif CJK SC", "WenQuanYi Micro Hei"})
        QTest::newRow(family) << QString::fromLatin1(family);
}

void tst_ReportExport::pdfTextIsTheCharactersNotTheirRadicals()
{
    QFETCH(QString, family);
    // Named families run only where installed; the empty row always runs.
    if (!family.isEmpty() && !QFontDatabase::families().contains(family))
        QSKIP("font not installed");
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    const QString pdffonts = QStandardPaths::findExecutable(QStringLiteral("pdffonts"));
    if (pdftotext.isEmpty() || pdffonts.isEmpty())
        QSKIP("pdftotext and pdffonts (poppler-utils) are not installed");
    // A one-band template: %1 is the family and %2 the memo's bold attribute, showing each item
    // title on its own row.
    const QByteArray xml = QStringLiteral("<report title=\"风衣\" font=\"%1\"><page width=\"210\" height=\"297\" "
                                          "margin=\"10\"/><band type=\"MasterData\" height=\"8\" "
                                          "dataset=\"Dataset_Details\"><memo bold=\"%2\">[Dataset_Details.itemtitle]"
                                          "</memo></band></report>")
                               .arg(family)
                               .arg(QLatin1String("false"))
                               .toUtf8();
    TReportTemplate reportTemplate;
    QString error;
    QVERIFY2(reportTemplate.Parse(xml, TReportKind::SalesList, &error), qPrintable(error));
    // Titles whose characters are each checked against the radicals blocks below.
    const QStringList titles {QStringLiteral("春季风衣女长款"), QStringLiteral("气垫贝雷帽"),
        QStringLiteral("门帘马甲"), QStringLiteral("羽绒服黑色走马灯")};
    TReportData data = EmptyReportData(TReportKind::SalesList);
    for (const QString& title : titles) {
        data.Master.AppendText(title);
        // The title fills column 0 and every other column is null, so each appended row has as
        // many cells as the table has columns.
        for (int c = 1; c < data.Master.ColumnCount(); ++c)
            data.Master.AppendNull();
    }
    TPreparedReport report(reportTemplate, data);
    QVERIFY(report.Prepare());
    const QString file = FOut.filePath(QStringLiteral("look-alike.pdf"));
    // ExportPdf is called directly rather than choosing the writer from the file's extension.
    QVERIFY2(ReportExport::ExportPdf(report, file, &error), qPrintable(error));
    const QString text = Run(pdftotext, {file, QStringLiteral("-")});
    for (const QString& title : titles)
        QVERIFY2(text.contains(title), qPrintable(text));
    // The range 0x2E80 to 0x2FDF spans the CJK Radicals Supplement and Kangxi Radicals blocks. A
    // character drawn with a glyph it shares with a radical must still read back as the character,
    // not the radical.
    for (const QChar c : text)
        QVERIFY2(c.unicode() < 0x2E80 || c.unicode() > 0x2FDF, qPrintable(text));
    // The font the report is drawn in is the one embedded.
    const QString fonts = Run(pdffonts, {file});
    // Row 2 is the first font after the two header lines, and section takes its name up to the
    // first space.
    const QString embedded = fonts.split(QLatin1Char('\n')).value(2).section(QLatin1Char(' '), 0, 0);
    // PDF font names carry no spaces, so "Noto Sans CJK SC" is matched as "NotoSansCJKSC",
    // ignoring case, anywhere in the name.
    QVERIFY2(
        embedded.contains(QString(ReportPainter::FontFamily(report)).remove(QLatin1Char(' ')), Qt::CaseInsensitive),
        qPrintable(fonts));
    QVERIFY2(fonts.split(QLatin1Char('\n')).value(2).contains(QStringLiteral(" yes ")), qPrintable(fonts));
}

void tst_ReportExport::spreadsheetFilesHoldThePreviewsTable_data()
{
    // The kind travels as an int and also numbers the file names; for example "table%1.csv" takes
    // the enum's value.
    QTest::addColumn<int>("kind");
    QTest::newRow("sales list") << int(TReportKind::SalesList);
    QTest::newRow("by day") << int(TReportKind::Days);
}

// The CSV and the xlsx's cells against golden files (QM_UPDATE_GOLDEN=1 writes them): the preview's captions in
// its order, detail rows under their master row, the total row; in the xlsx, numbers as numbers (marked #).
void tst_ReportExport::spreadsheetFilesHoldThePreviewsTable()
{
    QFETCH(int, kind);
    const auto report = Prepare(TReportKind(kind));
    QVERIFY(report);
    QString error;
    const QString csv = FOut.filePath(QStringLiteral("table%1.csv").arg(kind));
    QVERIFY2(ReportExport::Export(*report, TReportKind(kind), csv, &error), qPrintable(error));
    QFile csvFile(csv);
    QVERIFY(csvFile.open(QIODevice::ReadOnly));
    // Read as raw bytes, so the golden comparison also covers the byte-order mark and the line
    // endings.
    const QByteArray csvText = csvFile.readAll();

    const QString xlsx = FOut.filePath(QStringLiteral("table%1.xlsx").arg(kind));
    QVERIFY2(ReportExport::Export(*report, TReportKind(kind), xlsx, &error), qPrintable(error));
    TXlsxSheet sheet;
    // The workbook is read back with the program's own xlsx reader.
    QVERIFY2(sheet.Open(xlsx), qPrintable(sheet.ErrorString()));
    // The title lines above the captions as they are, then the rows under the captions' width.
    QList<TXlsxSheet::TPeekedRow> peeked;
    QVERIFY(sheet.PeekRows(100000, peeked));
    int header = 0;
    // The caption row is the first peeked row with two or more cells. For example, with a title
    // line and a date line above the captions, header is 2.
    while (header < peeked.size() && peeked.at(header).Cells.size() < 2)
        ++header;
    // If no row has two cells there is no caption row, and the loop above ran off the end.
    QVERIFY(header < peeked.size());
    QByteArray cells;
    // Each title line is dumped as its row number, a colon and its cells joined by |.
    for (int i = 0; i < header; ++i)
        cells += QString::number(peeked.at(i).Number).toUtf8() + ": "
            + peeked.at(i).Cells.join(QLatin1Char('|')).toUtf8() + '\n';
    // Moves the reader past what lies before the caption row, so the loop below reads the records
    // laid out under it.
    QVERIFY(sheet.SkipRows(peeked.at(header).Before));
    while (sheet.Next() == TRecordSource::crRecord) {
        QStringList fields;
        for (int i = 0; i < sheet.FieldCount(); ++i)
            fields << (sheet.IsNumberCell(i) ? QStringLiteral("#") : QString()) + sheet.Field(i);
        cells += fields.join(QLatin1Char('|')).toUtf8() + '\n';
    }
    // One loop for both dumps, the CSV bytes and the cell listing; %1 in each name takes the kind.
    for (const auto& [name, written] : {std::pair {QStringLiteral("table_kind%1.csv"), csvText},
             std::pair {QStringLiteral("table_kind%1.xlsx.txt"), cells}}) {
        QFile golden(QStringLiteral(QM_TEST_DATA_DIR "/reports/") + name.arg(kind));
        // qEnvironmentVariableIntValue gives 0 when the variable is unset or not a number, so "1"
        // rewrites the golden files and "yes" does not. A rewrite run passes whatever it wrote.
        if (qEnvironmentVariableIntValue("QM_UPDATE_GOLDEN")) {
            QVERIFY(golden.open(QIODevice::WriteOnly));
            golden.write(written);
            continue;
        }
        QVERIFY2(golden.open(QIODevice::ReadOnly), qPrintable(golden.fileName()));
        // Compared as strings so that a mismatch prints readable text.
        QCOMPARE(QString::fromUtf8(written), QString::fromUtf8(golden.readAll()));
    }
    // Formatted: the header frozen, amounts with two decimals and thousands, columns widened to their texts,
    // and the chart a native one.
    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    // Skipped only after the golden comparisons, so those still count without unzip.
    if (unzip.isEmpty())
        QSKIP("unzip is not installed");
    // With -p, unzip writes the named member to standard output.
    const QString sheetXml = Run(unzip, {QStringLiteral("-p"), xlsx, QStringLiteral("xl/worksheets/sheet1.xml")});
    // left(2000) keeps the failure message short.
    QVERIFY2(sheetXml.contains(QStringLiteral("state=\"frozen\"")), qPrintable(sheetXml.left(2000)));
    QVERIFY(sheetXml.contains(QStringLiteral("<cols>")));
    QVERIFY(
        Run(unzip, {QStringLiteral("-p"), xlsx, QStringLiteral("xl/styles.xml")}).contains(QStringLiteral("#,##0.00")));
    const QString listing = Run(unzip, {QStringLiteral("-l"), xlsx});
    // A chart part must be in the archive exactly when the report has charts.
    QCOMPARE(listing.contains(QStringLiteral("xl/charts/chart1.xml")), !report->Charts().isEmpty());
}

// A template the seller changed, in the folder beside the settings, is used before the installed one; one that
// leaves a column out gives files without it.
void tst_ReportExport::sellersOwnTemplateComesFirst()
{
    QTemporaryDir home;
    const QString settings = home.filePath(QStringLiteral("dbconfig.ini"));
    // Derived from the settings file's folder; the settings file itself need not exist.
    const QString own = UserTemplateFolder(settings);
    QCOMPARE(own, home.filePath(QStringLiteral("ReportSource")));
    QVERIFY(QDir().mkpath(own));
    QFile installed(ReportTemplateFile(QStringLiteral(QM_REPORT_SOURCE_DIR), TReportKind::Days));
    QVERIFY(installed.open(QIODevice::ReadOnly));
    QStringList lines;
    // Drops every line naming 邮费 or Postage and retitles the template. The Days header below then
    // lacks 邮费, while the Months header still has it.
    for (const QString& line : QString::fromUtf8(installed.readAll()).split(QLatin1Char('\n')))
        if (!line.contains(QStringLiteral("邮费")) && !line.contains(QStringLiteral("Postage")))
            lines << QString(line).replace(QStringLiteral("天数汇总"), QStringLiteral("每日流水"));
    QFile changed(ReportTemplateFile(own, TReportKind::Days));
    QVERIFY(changed.open(QIODevice::WriteOnly));
    changed.write(lines.join(QLatin1Char('\n')).toUtf8());
    // Closed so the written template is flushed before RunReport loads it.
    changed.close();

    // Months has no file in the seller's folder, so it shows the fallback to the installed
    // template.
    for (TReportKind kind : {TReportKind::Days, TReportKind::Months}) {
        TReportRunInput input;
        input.Choices.Kind = kind;
        input.Choices.SortItem = ReportKindInfo(kind).DefaultSort;
        input.Table = GetOrderTableName();
        input.TemplateFolder = QStringLiteral(QM_REPORT_SOURCE_DIR);
        input.UserTemplateFolder = own;
        const TReportRunOutcome outcome = RunReport(FFixture->Store.Database(), input);
        QVERIFY2(outcome.Report, qPrintable(outcome.Detail));
        QBuffer csv;
        csv.open(QIODevice::WriteOnly);
        QVERIFY(WriteReportCsv(*outcome.Report, csv));
        // Skips the 3-byte byte-order mark and stops before the first newline; length is the
        // newline's index minus 3.
        const QByteArray header = csv.data().mid(3, csv.data().indexOf('\n') - 3);
        if (kind == TReportKind::Days) {
            QCOMPARE(outcome.Report->Template().Title(), QStringLiteral("每日流水"));
            QCOMPARE(QString::fromUtf8(header),
                QStringLiteral(
                    "日期,数量,金额,订单数,实付,退款,净额,客单价,成本,毛利,毛利率,净额环比,净额同比,订单数环比,"
                    "订单数同比"));
        } else {
            // No file of its own: the installed template.
            QCOMPARE(outcome.Report->Template().Title(), QStringLiteral("月份汇总"));
            QCOMPARE(QString::fromUtf8(header),
                QStringLiteral(
                    "月份,数量,邮费,金额,订单数,实付,退款,净额,客单价,成本,毛利,毛利率,净额环比,净额同比,订单数环比,"
                    "订单数同比"));
        }
    }
}

// Until the seller sets a report title, reports are headed by the shop's name; the status bar's shop text names
// the shop and its identity.
void tst_ReportExport::reportsAreHeadedByTheShopsName()
{
    // A separate store, so the registry entries written here stay out of the shared fixture.
    TStoreFixture fixture;
    QVERIFY(fixture.Open());
    TSqliteDatabase& db = fixture.Store.Database();
    // The identity set in initTestCase, "导出测试店".
    const QString identity = ShopIdentity();
    // Not in the registry (an older store): the identity.
    QCOMPARE(ReportShopTitle(TConfig::DefaultShopTitle, db, identity), identity);
    QCOMPARE(ShopStatusText(db, identity), QStringLiteral("店铺: ") + identity);
    TShopRegistry registry(db);
    QVERIFY(registry.Register(identity));
    // With a market shop recorded, its name heads the reports in place of the identity.
    QVERIFY(registry.RecordMarketShop(identity, QStringLiteral("10086"), QStringLiteral("羊毛小铺旗舰店")));
    QCOMPARE(ReportShopTitle(TConfig::DefaultShopTitle, db, identity), QStringLiteral("羊毛小铺旗舰店"));
    // From here the seller name takes precedence over the market shop name.
    QVERIFY(registry.SetSellerName(identity, QStringLiteral("羊毛小铺")));
    const struct
    {
        QString Setting;
        QString Title;
    } cases[] = {{TConfig::DefaultShopTitle, QStringLiteral("羊毛小铺")}, {QString(), QStringLiteral("羊毛小铺")},
        {QStringLiteral("  "), QStringLiteral("羊毛小铺")}, {QStringLiteral("冬日暖阳"), QStringLiteral("冬日暖阳")}};
    for (const auto& c : cases)
        QCOMPARE(ReportShopTitle(c.Setting, db, identity), c.Title);
    QCOMPARE(ShopStatusText(db, identity), QStringLiteral("店铺: 羊毛小铺 (%1)").arg(identity));
}

void tst_ReportExport::everyFormatIsWritten()
{
    const auto report = Prepare(TReportKind::SalesList);
    QVERIFY(report);
    // Two pages, which the PNG and HTML checks below rely on.
    QCOMPARE(report->PageCount(), 2);
    QString error;

    const QString csv = FOut.filePath(QStringLiteral("清单.csv"));
    QVERIFY2(ReportExport::Export(*report, TReportKind::SalesList, csv, &error), qPrintable(error));
    QBuffer expected;
    expected.open(QIODevice::WriteOnly);
    // Written to a buffer too, so the exported file must be byte for byte what WriteReportCsv
    // produces.
    QVERIFY(WriteReportCsv(*report, expected));
    QFile csvFile(csv);
    QVERIFY(csvFile.open(QIODevice::ReadOnly));
    QCOMPARE(csvFile.readAll(), expected.data());

    const QString png = FOut.filePath(QStringLiteral("清单.png"));
    QVERIFY2(ReportExport::Export(*report, TReportKind::SalesList, png, &error), qPrintable(error));
    // Two pages give two names, suffixed -1 and -2.
    const QStringList images = ReportExport::PngFileNames(png, 2);
    QCOMPARE(images,
        (QStringList {FOut.filePath(QStringLiteral("清单-1.png")), FOut.filePath(QStringLiteral("清单-2.png"))}));
    for (const QString& name : images) {
        const QImage image(name);
        // 210 mm / 25.4 × 150 = 1240.2 and 297 mm / 25.4 × 150 = 1753.9, rounded to 1240 × 1754.
        QCOMPARE(image.size(), QSize(1240, 1754)); // A4 at 150 dpi
    }
    // A single page keeps the name as given.
    QCOMPARE(ReportExport::PngFileNames(png, 1), QStringList {png});

    const QString html = FOut.filePath(QStringLiteral("清单.html"));
    QVERIFY2(ReportExport::Export(*report, TReportKind::SalesList, html, &error), qPrintable(error));
    QFile htmlFile(html);
    QVERIFY(htmlFile.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(htmlFile.readAll());
    // One class="page" element per report page.
    QCOMPARE(page.count(QStringLiteral("class=\"page\"")), 2);
    // The apostrophe is accepted escaped or not; the double quote must be escaped.
    QVERIFY(page.contains(QStringLiteral("It&#x27;s 5&quot; 帽")) || page.contains(QStringLiteral("It's 5&quot; 帽")));
    QVERIFY(page.contains(QStringLiteral("第 2 页 / 共 2 页")));

    const QString xlsx = FOut.filePath(QStringLiteral("清单.xlsx"));
    QVERIFY2(ReportExport::Export(*report, TReportKind::SalesList, xlsx, &error), qPrintable(error));
    QFile xlsxFile(xlsx);
    QVERIFY(xlsxFile.open(QIODevice::ReadOnly));
    // An xlsx is a zip archive, whose local file header begins with "PK".
    QCOMPARE(xlsxFile.read(2), QByteArray("PK"));
    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    if (!unzip.isEmpty()) {
        const QString sheet = Run(unzip, {QStringLiteral("-p"), xlsx, QStringLiteral("xl/worksheets/sheet1.xml")});
        // Frozen below the header row; amounts as numbers, not text.
        QVERIFY(sheet.contains(QStringLiteral("state=\"frozen\"")));
        // A numeric cell holds its value in <v>.
        QVERIFY(sheet.contains(QStringLiteral("<v>369</v>")) || sheet.contains(QStringLiteral("<v>156</v>")));
    }
}

void tst_ReportExport::unknownOrUnwritableFileIsRefused()
{
    const auto report = Prepare(TReportKind::Provinces);
    QVERIFY(report);
    QString error;
    QVERIFY(!ReportExport::Export(*report, TReportKind::Provinces, FOut.filePath(QStringLiteral("x.doc")), &error));
    // The error names the file and lists the extensions Export accepts.
    QCOMPARE(error, QStringLiteral("不支持的文件类型: x.doc (可用 .pdf .xlsx .csv .html .png)"));
    for (const char* name : {"x.pdf", "x.csv", "x.xlsx", "x.html", "x.png"}) {
        // The folder does not exist, so every format must fail to open its file with the same
        // error prefix.
        const QString file = FOut.filePath(QStringLiteral("no-such-folder/")) + QLatin1String(name);
        QVERIFY2(!ReportExport::Export(*report, TReportKind::Provinces, file, &error), name);
        QVERIFY2(error.startsWith(QStringLiteral("无法写入文件: ")), qPrintable(error));
    }
}

void tst_ReportExport::stoppedExportLeavesNoFile()
{
    const auto report = Prepare(TReportKind::SalesList);
    QVERIFY(report);
    QCOMPARE(report->PageCount(), 2);
    for (const char* name : {"stopped.pdf", "stopped.xlsx", "stopped.html", "stopped.png"}) {
        QTemporaryDir dir;
        const QString file = dir.filePath(QLatin1String(name));
        QString error;
        // Stopped before the second page, as 取消 in the progress window does: nothing new is left.
        QVERIFY2(!ReportExport::Export(
                     *report, TReportKind::SalesList, file, &error, [](int page, int) { return page < 1; }),
            name);
        QCOMPARE(error, QStringLiteral("导出已取消"));
        // Hidden entries are listed too, so a dot-named temporary file would also be caught.
        QVERIFY2(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty(), name);

        // Stopped over an older export: the older files stay as they were, and no temporary file is left.
        const QStringList older = ReportExport::PngFileNames(file, 2) << file;
        for (const QString& path : older) {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("older " + path.toUtf8());
        }
        QVERIFY(!ReportExport::Export(
            *report, TReportKind::SalesList, file, &error, [](int page, int) { return page < 1; }));
        for (const QString& path : older) {
            QFile old(path);
            QVERIFY(old.open(QIODevice::ReadOnly));
            QCOMPARE(old.readAll(), "older " + path.toUtf8());
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 3);
    }
}

void tst_ReportExport::failedWriteKeepsTheOlderFile_data()
{
    QTest::addColumn<QString>("name");
    // Each of the 5 formats meets each of the 3 places, giving rows such as "full.pdf at middle".
    QTest::addColumn<int>("failAt"); // 0: the first byte, 1: the middle, 2: the last byte of the smallest file
    const char* const places[] = {"first byte", "middle", "last byte"};
    for (const char* name : {"full.pdf", "full.csv", "full.html", "full.png", "full.xlsx"})
        for (int failAt : {0, 1, 2})
            QTest::newRow(QByteArray(name).append(" at ").append(places[failAt]).constData())
                << QString::fromLatin1(name) << failAt;
}

// A disk that fills at byte N of the file (a file size limit, which holds for root too): the export fails,
// the older file is as it was and no temporary file is left beside it.
void tst_ReportExport::failedWriteKeepsTheOlderFile()
{
#ifdef Q_OS_UNIX
    QFETCH(QString, name);
    QFETCH(int, failAt);
    const auto report = Prepare(TReportKind::SalesList);
    QVERIFY(report);
    QTemporaryDir dir;
    const QString file = dir.filePath(name);
    const QStringList targets =
        name.endsWith(".png") ? ReportExport::PngFileNames(file, report->PageCount()) : QStringList {file};
    QString error;
    // The size each file has when written in full.
    QVERIFY2(ReportExport::Export(*report, TReportKind::SalesList, file, &error), qPrintable(error));
    qint64 smallest = std::numeric_limits<qint64>::max();
    for (const QString& target : targets)
        if (QFile::exists(target))
            smallest = std::min(smallest, QFileInfo(target).size());
    // More than 2 bytes keeps the three limits apart; below the maximum means at least one target
    // exists.
    QVERIFY(smallest > 2 && smallest < std::numeric_limits<qint64>::max());
    const QByteArray older = "the older report";
    for (const QString& target : targets) {
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(older);
    }
    // Taken after the older files are in place, so the listing afterwards must match it entry for
    // entry.
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // A workbook's size varies by a byte or two with the time it is written: its last bytes are within the
    // archive's closing record, 22 bytes.
    const qint64 lastByte = name.endsWith(".xlsx") ? smallest - 16 : smallest - 1;
    // With smallest at 5000 bytes the limits are 0, 2500 and 4999; with 0, no byte can be written.
    const rlim_t limit = failAt == 0 ? 0 : failAt == 1 ? rlim_t(smallest / 2) : rlim_t(lastByte);
    bool written = false;
    {
        // The limit lasts only while full is alive; the block ends it before the checks open the
        // files.
        const TFileSizeLimit full(limit);
        written = ReportExport::Export(*report, TReportKind::SalesList, file, &error);
    }
    QVERIFY2(!written, qPrintable(QStringLiteral("reported as written with a limit of %1 bytes").arg(limit)));
    QVERIFY2(error.startsWith(QStringLiteral("无法写入文件: ")), qPrintable(error));
    for (const QString& target : targets) {
        QFile old(target);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), older);
    }
    // The same entries as before: nothing removed and no temporary file added.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
#else
    QSKIP("needs a file size limit");
#endif
}

void tst_ReportExport::previewTurnsPagesZoomsAndFinds()
{
    const auto report = Prepare(TReportKind::SalesList);
    QVERIFY(report);
    TReportPreview preview(report, TReportKind::SalesList);
    // The preview opens at 1.0 zoom, shown as 100% in the zoom box.
    QCOMPARE(preview.Zoom(), 1.0);
    QCOMPARE(preview.findChild<QComboBox*>(QStringLiteral("cbZoom"))->currentText(), QStringLiteral("100%"));
    QCOMPARE(preview.CurrentPage(), 0);
    preview.btnNextClick();
    QCOMPARE(preview.CurrentPage(), 1);
    // Next on the last page of two keeps the preview on that page.
    preview.btnNextClick();
    QCOMPARE(preview.CurrentPage(), 1);
    preview.btnFirstClick();
    QCOMPARE(preview.CurrentPage(), 0);
    preview.btnLastClick();
    QCOMPARE(preview.CurrentPage(), 1);
    preview.SetZoom(2.0);
    QCOMPARE(preview.Zoom(), 2.0);
    // The summary line is on the last page only; finding from page 1 goes there.
    preview.GoToPage(0);
    // Finding from page 0 moves the current page to the page with the match.
    QVERIFY(preview.FindNext(QStringLiteral("笔订单")));
    QCOMPARE(preview.CurrentPage(), 1);
    QVERIFY(!preview.FindNext(QStringLiteral("没有这个宝贝")));
}

// 横向 in the page setup: the report laid out on the landscape page, shown in the preview before printing.
void tst_ReportExport::pageSetupLaysTheReportOutAgain()
{
    // A sales list of 300 orders on the shipped template.
    TReportTemplate reportTemplate;
    QVERIFY(reportTemplate.Load(
        ReportTemplateFile(QStringLiteral(QM_REPORT_SOURCE_DIR), TReportKind::SalesList), TReportKind::SalesList));
    TReportData data = EmptyReportData(TReportKind::SalesList);
    // Each row gives a title, a date-time, a count, 0 cents and 1999 cents.
    for (int i = 0; i < 300; ++i) {
        data.Master.AppendText(QStringLiteral("羊毛围巾 %1").arg(i));
        data.Master.AppendDateTime(QStringLiteral("2024-06-15 09:30:00"));
        data.Master.AppendInteger(1);
        data.Master.AppendCents(0);
        data.Master.AppendCents(1999);
    }
    const auto report = std::make_shared<TPreparedReport>(reportTemplate, data);
    QVERIFY(report->Prepare());
    TReportPreview preview(report, TReportKind::SalesList);
    const int portraitPages = preview.Report().PageCount();
    // 34 rows on page 1, then 7 pages of 37 make 293; the 7 rows left fill page 9.
    QCOMPARE(portraitPages, 9); // 34 rows under the title, then 37 a page
    // The rightmost item edge on page 0, in millimetres.
    auto pageWidestItem = [&preview] {
        double right = 0;
        for (const TReportItem& item : preview.Report().PageItems(0))
            right = qMax(right, item.Rect.right());
        return right;
    };
    // 210 mm wide minus the 10 mm right margin gives 200.
    QVERIFY(qAbs(pageWidestItem() - 200) < 0.5);
    // Moved to the last page, so the check after the layout change shows the preview back at page
    // 1.
    preview.btnLastClick();

    const QPageLayout landscape(
        QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    preview.SetPageLayout(landscape);
    // Fewer rows to a shorter page, the columns across the wider one, and the preview at page 1 of the new count.
    QCOMPARE(preview.Report().Template().PageWidth(), 297.0);
    // 22 rows, then 11 pages of 24 make 286; the 14 left fill page 13.
    QCOMPARE(preview.Report().PageCount(), 13); // 22 rows under the title, then 24 a page
    // 297 mm minus the 10 mm margin gives 287.
    QVERIFY(qAbs(pageWidestItem() - 287) < 0.5);
    QCOMPARE(preview.CurrentPage(), 0);
    QCOMPARE(preview.findChild<QLabel*>(QStringLiteral("lbPageCount"))->text(),
        QStringLiteral(" / %1 ").arg(preview.Report().PageCount()));
    QCOMPARE(preview.findChild<QSpinBox*>(QStringLiteral("edtPage"))->maximum(), preview.Report().PageCount());
    const QWidget* page = preview.findChild<QWidget*>(QStringLiteral("PageView"));
    QVERIFY(page->width() > page->height());
    // Every row is still there, once.
    int rows = 0;
    // Counts MasterData placements over all pages, so a row dropped or repeated by the new layout
    // changes the count.
    for (int p = 0; p < preview.Report().PageCount(); ++p)
        for (const TPreparedReport::TPlacement& placement : preview.Report().Placements(p))
            rows += preview.Report().Template().Bands().at(placement.Band).Type == TBandType::MasterData;
    QCOMPARE(rows, report->Data().Master.RowCount());

    preview.SetPageLayout(QPageLayout(
        QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
    // Back to portrait, the count returns to the first layout's 9 pages.
    QCOMPARE(preview.Report().PageCount(), portraitPages);
    QVERIFY(page->width() < page->height());
}

// In the preview, the mouse over a point of the chart shows that month and its amount; off the chart, nothing.
void tst_ReportExport::hoveringAChartShowsItsValue()
{
    const auto report = Prepare(TReportKind::Months);
    QVERIFY(report);
    TReportPreview preview(report, TReportKind::Months);
    const auto* page = preview.findChild<TReportPageView*>(QStringLiteral("PageView"));
    QVERIFY(page);
    QRectF chartRect;
    // Takes the rectangle, in millimetres, of chart 0 on page 0.
    for (const TReportItem& item : report->PageItems(0))
        if (item.Chart == 0)
            chartRect = item.Rect;
    QVERIFY(chartRect.isValid());
    const TReportChart& chart = report->Charts().first();
    // Recomputes the layout the chart is drawn with, giving each mark's position in canvas units.
    const QSizeF canvas = ChartPainter::CanvasOf(chartRect.width(), chartRect.height());
    const ChartPainter::TLayout layout = ChartPainter::Layout(chart, canvas, ReportPainter::FontFamily(*report));
    // For example, 96 dpi gives about 3.78 pixels per millimetre, at the preview's starting zoom
    // of 1.0.
    const double pixelsPerMm = page->logicalDpiX() / 25.4;
    for (int i : {0, int(layout.Marks.size()) - 1}) {
        const QPointF at = layout.Marks.at(i).Rect.center();
        // Canvas to millimetres: a 100 mm wide chart on an 800-unit canvas puts a mark at x 400 at
        // 50 mm past the chart's left edge.
        const QPointF mm(chartRect.left() + at.x() * chartRect.width() / canvas.width(),
            chartRect.top() + at.y() * chartRect.height() / canvas.height());
        const QString tip = page->ValueTipAt((mm * pixelsPerMm).toPoint());
        QCOMPARE(tip, ChartPainter::ValueTip(chart, layout.Marks.at(i).Index));
        // The tip names the label, the month, of the mark under the mouse.
        QVERIFY2(tip.contains(chart.Labels.at(layout.Marks.at(i).Index)), qPrintable(tip));
    }
    // A point near the page's top-left corner lies off the chart, so no tip is shown.
    QCOMPARE(page->ValueTipAt(QPoint(2, 2)), QString());
}

// QTEST_MAIN creates a full application object, which the preview widgets need.
QTEST_MAIN(tst_ReportExport)
#include "tst_ReportExport.moc"
