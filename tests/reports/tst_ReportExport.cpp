// A prepared fixture report written in every format, read back where a tool can, and browsed in the preview.
#include "base/MessageBox.h"
#include "common/ReportFixture.h"
#include "reports/ReportCsv.h"
#include "reports/ReportExport.h"
#include "reports/ReportRun.h"
#include "store/OrderTable.h"
#include "ui/reports/ReportPreview.h"

#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class tst_ReportExport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void pdfTextReadsBackInChinese();
    void everyFormatIsWritten();
    void unknownOrUnwritableFileIsRefused();
    void stoppedExportLeavesNoFile();
    void previewTurnsPagesZoomsAndFinds();

private:
    std::shared_ptr<TPreparedReport> Prepare(TReportKind kind);
    static QString Run(const QString& program, const QStringList& arguments);

    std::unique_ptr<TStoreFixture> FFixture;
    QTemporaryDir FOut;
};

void tst_ReportExport::initTestCase()
{
    TMessageBox::SetRecorder([](const TMessageBox::TRecord&) { return QMessageBox::Ok; });
    SetShopIdentity(QStringLiteral("导出测试店"));
    FFixture = std::make_unique<TStoreFixture>();
    QVERIFY(FFixture->Open());
    QVERIFY(FillReportFixture(FFixture->Store));
}

void tst_ReportExport::cleanupTestCase()
{
    FFixture.reset();
    TMessageBox::SetRecorder(nullptr);
}

std::shared_ptr<TPreparedReport> tst_ReportExport::Prepare(TReportKind kind)
{
    TReportRunInput input;
    input.Choices.Kind = kind;
    input.Choices.SortItem = ReportKindInfo(kind).DefaultSort;
    input.Table = GetOrderTableName();
    input.TemplateFolder = QStringLiteral(QM_REPORT_SOURCE_DIR);
    input.ShopTitle = QStringLiteral("羊毛小铺");
    FFixture->Store.GetFirstLastOrderDate(input.PickerStart, input.PickerEnd);
    return RunReport(FFixture->Store.Database(), input).Report;
}

QString tst_ReportExport::Run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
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
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    const QString text = Run(pdftotext, {QStringLiteral("-layout"), file, QStringLiteral("-")});
    for (const QString& expected : {QStringLiteral("羊毛小铺"), QStringLiteral("按天统计报表"),
             QStringLiteral("统计时间: 2023-01-01"), QStringLiteral("每日销售额"), QStringLiteral("羊毛围巾"),
             QStringLiteral("2024-06-15"), QStringLiteral("369.00"), QStringLiteral("第 1 页 / 共")})
        // pdftotext drops the spaces between Chinese characters.
        QVERIFY2(QString(text).remove(QLatin1Char(' ')).contains(QString(expected).remove(QLatin1Char(' '))),
            qPrintable(expected));
    const QString pdffonts = QStandardPaths::findExecutable(QStringLiteral("pdffonts"));
    if (!pdffonts.isEmpty()) {
        // Every font embedded, so the file prints the same anywhere.
        const QStringList lines = Run(pdffonts, {file}).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
        QVERIFY(!lines.isEmpty());
        for (const QString& line : lines)
            QVERIFY2(line.contains(QStringLiteral(" yes ")), qPrintable(line));
    }
}

void tst_ReportExport::everyFormatIsWritten()
{
    const auto report = Prepare(TReportKind::SalesList);
    QVERIFY(report);
    QCOMPARE(report->PageCount(), 2);
    QString error;

    const QString csv = FOut.filePath(QStringLiteral("清单.csv"));
    QVERIFY2(ReportExport::Export(*report, TReportKind::SalesList, csv, &error), qPrintable(error));
    QBuffer expected;
    expected.open(QIODevice::WriteOnly);
    QVERIFY(WriteReportCsv(report->Data(), TReportKind::SalesList, expected));
    QFile csvFile(csv);
    QVERIFY(csvFile.open(QIODevice::ReadOnly));
    QCOMPARE(csvFile.readAll(), expected.data());

    const QString png = FOut.filePath(QStringLiteral("清单.png"));
    QVERIFY2(ReportExport::Export(*report, TReportKind::SalesList, png, &error), qPrintable(error));
    const QStringList images = ReportExport::PngFileNames(png, 2);
    QCOMPARE(images,
        (QStringList {FOut.filePath(QStringLiteral("清单-1.png")), FOut.filePath(QStringLiteral("清单-2.png"))}));
    for (const QString& name : images) {
        const QImage image(name);
        QCOMPARE(image.size(), QSize(1240, 1754)); // A4 at 150 dpi
    }
    QCOMPARE(ReportExport::PngFileNames(png, 1), QStringList {png});

    const QString html = FOut.filePath(QStringLiteral("清单.html"));
    QVERIFY2(ReportExport::Export(*report, TReportKind::SalesList, html, &error), qPrintable(error));
    QFile htmlFile(html);
    QVERIFY(htmlFile.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(htmlFile.readAll());
    QCOMPARE(page.count(QStringLiteral("class=\"page\"")), 2);
    QVERIFY(page.contains(QStringLiteral("It&#x27;s 5&quot; 帽")) || page.contains(QStringLiteral("It's 5&quot; 帽")));
    QVERIFY(page.contains(QStringLiteral("第 2 页 / 共 2 页")));

    const QString xlsx = FOut.filePath(QStringLiteral("清单.xlsx"));
    QVERIFY2(ReportExport::Export(*report, TReportKind::SalesList, xlsx, &error), qPrintable(error));
    QFile xlsxFile(xlsx);
    QVERIFY(xlsxFile.open(QIODevice::ReadOnly));
    QCOMPARE(xlsxFile.read(2), QByteArray("PK"));
    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    if (!unzip.isEmpty()) {
        const QString sheet = Run(unzip, {QStringLiteral("-p"), xlsx, QStringLiteral("xl/worksheets/sheet1.xml")});
        // Frozen below the header row; amounts as numbers, not text.
        QVERIFY(sheet.contains(QStringLiteral("state=\"frozen\"")));
        QVERIFY(sheet.contains(QStringLiteral("<v>369</v>")) || sheet.contains(QStringLiteral("<v>156</v>")));
    }
}

void tst_ReportExport::unknownOrUnwritableFileIsRefused()
{
    const auto report = Prepare(TReportKind::Provinces);
    QVERIFY(report);
    QString error;
    QVERIFY(!ReportExport::Export(*report, TReportKind::Provinces, FOut.filePath(QStringLiteral("x.doc")), &error));
    QCOMPARE(error, QStringLiteral("不支持的文件类型: x.doc (可用 .pdf .xlsx .csv .html .png)"));
    for (const char* name : {"x.pdf", "x.csv", "x.xlsx", "x.html", "x.png"}) {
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
        const QString file = FOut.filePath(QLatin1String(name));
        QString error;
        // Stopped before the second page, as 取消 in the progress window does.
        QVERIFY2(!ReportExport::Export(
                     *report, TReportKind::SalesList, file, &error, [](int page, int) { return page < 1; }),
            name);
        QCOMPARE(error, QStringLiteral("导出已取消"));
        const QStringList written = ReportExport::PngFileNames(file, 2) << file;
        for (const QString& path : written)
            QVERIFY2(!QFile::exists(path), qPrintable(path));
    }
}

void tst_ReportExport::previewTurnsPagesZoomsAndFinds()
{
    const auto report = Prepare(TReportKind::SalesList);
    QVERIFY(report);
    TReportPreview preview(report, TReportKind::SalesList);
    QCOMPARE(preview.Zoom(), 1.0);
    QCOMPARE(preview.findChild<QComboBox*>(QStringLiteral("cbZoom"))->currentText(), QStringLiteral("100%"));
    QCOMPARE(preview.CurrentPage(), 0);
    preview.btnNextClick();
    QCOMPARE(preview.CurrentPage(), 1);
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
    QVERIFY(preview.FindNext(QStringLiteral("笔订单")));
    QCOMPARE(preview.CurrentPage(), 1);
    QVERIFY(!preview.FindNext(QStringLiteral("没有这个宝贝")));
}

QTEST_MAIN(tst_ReportExport)
#include "tst_ReportExport.moc"
