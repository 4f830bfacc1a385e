/*
 * Writes a prepared report to a file in the format its extension names. Export picks one of five
 * writers, and each writes through a TFileReplacement that Commit puts in place, so a failure
 * returns false with a Chinese message in `error` before any commit. PDF, PNG and HTML walk the
 * report page by page: PDF and PNG paint each page with ReportPainter, and HTML turns each page's
 * items into positioned boxes. XLSX instead walks the rows of a TReportTable and adds the report's
 * charts as the workbook's own charts. Each writer asks the progress callback through Stopped, and
 * a false answer ends the export with the cancel message.
 */
#include "ReportExport.h"

#include "PdfTextRepair.h"
#include "PreparedReport.h"
#include "ReportCsv.h"
#include "ReportPainter.h"
#include "ReportTable.h"
#include "base/FileReplacement.h"
#include "base/XlsxBook.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <memory>
#include <vector>
#include <xlsxwriter.h>

namespace {
// Resolution the PDF writer works at; pages are painted at 600 / 25.4 ≈ 23.6 dots a millimetre.
constexpr int kPdfDpi = 600;
// PNG pages come out at 150 / 25.4 ≈ 5.9 dots a millimetre, so a 210 by 297 mm page is 1240 by
// 1754 pixels. HTML charts use twice this resolution.
constexpr int kPngDpi = 150;

// The shared failure message, with the path written in the platform's own separators.
QString CannotWrite(const QString& fileName)
{
    return QStringLiteral("无法写入文件: %1").arg(QDir::toNativeSeparators(fileName));
}

// Stores the message only when the caller asked for one and always returns false, so a writer can
// end with `return Failed(...)`.
bool Failed(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}

// True when the export must end. That happens only when a progress callback exists and answers
// false for this page, which also sets the cancel message; without a callback nothing stops.
bool Stopped(const ReportExport::TProgress& progress, int page, int pages, QString* error)
{
    if (!progress || progress(page, pages))
        return false;
    if (error)
        *error = QStringLiteral("导出已取消");
    return true;
}

// Renders one page to a white RGB image sized from the template's page size in millimetres. The
// dots-per-metre tags let viewers show the image at its print size. The painter ends when it goes
// out of scope, before the image is returned.
QImage PageImage(const TPreparedReport& report, int page, int dpi)
{
    const double dotsPerMm = dpi / 25.4;
    QImage image(qRound(report.Template().PageWidth() * dotsPerMm), qRound(report.Template().PageHeight() * dotsPerMm),
        QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(dotsPerMm * 1000));
    image.setDotsPerMeterY(qRound(dotsPerMm * 1000));
    image.fill(Qt::white);
    QPainter painter(&image);
    ReportPainter::PaintPage(painter, report, page, dotsPerMm);
    return image;
}

QString HtmlEscaped(const QString& text)
{
    return text.toHtmlEscaped();
}
} // namespace

// Only the suffix after the last dot counts, lower-cased: "Sales.PDF" is Pdf, "a.tar.csv" is Csv,
// and a name without a suffix is Unknown.
ReportExport::TFormat ReportExport::FormatOfFile(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("pdf"))
        return TFormat::Pdf;
    if (suffix == QLatin1String("xlsx"))
        return TFormat::Xlsx;
    if (suffix == QLatin1String("csv"))
        return TFormat::Csv;
    if (suffix == QLatin1String("html") || suffix == QLatin1String("htm"))
        return TFormat::Html;
    if (suffix == QLatin1String("png"))
        return TFormat::Png;
    return TFormat::Unknown;
}

// Both "htm" and "html" files map back to "html" here; Unknown gives an empty text.
QString ReportExport::Extension(TFormat format)
{
    switch (format) {
    case TFormat::Pdf:
        return QStringLiteral("pdf");
    case TFormat::Xlsx:
        return QStringLiteral("xlsx");
    case TFormat::Csv:
        return QStringLiteral("csv");
    case TFormat::Html:
        return QStringLiteral("html");
    case TFormat::Png:
        return QStringLiteral("png");
    case TFormat::Unknown:
        break;
    }
    return {};
}

QString ReportExport::DialogFilter(TFormat format)
{
    switch (format) {
    case TFormat::Pdf:
        return QStringLiteral("PDF 文件 (*.pdf)");
    case TFormat::Xlsx:
        return QStringLiteral("Excel 工作簿 (*.xlsx)");
    case TFormat::Csv:
        return QStringLiteral("CSV 文件 (*.csv)");
    case TFormat::Html:
        return QStringLiteral("网页 (*.html)");
    case TFormat::Png:
        return QStringLiteral("PNG 图片, 每页一张 (*.png)");
    case TFormat::Unknown:
        break;
    }
    return {};
}

// For "out.png" and 3 pages this gives "out-1.png", "out-2.png" and "out-3.png" in out.png's
// folder. completeBaseName keeps inner dots, so "a.b.png" gives "a.b-1.png". Zero pages or one
// page give the name unchanged.
QStringList ReportExport::PngFileNames(const QString& fileName, int pages)
{
    if (pages <= 1)
        return {fileName};
    const QFileInfo info(fileName);
    QStringList names;
    for (int i = 1; i <= pages; ++i)
        names << info.dir().filePath(QStringLiteral("%1-%2.%3").arg(info.completeBaseName()).arg(i).arg(info.suffix()));
    return names;
}

// Dispatch is by extension only. CSV is written here in one step with no page progress, and an
// open, write or commit failure all give the same cannot-write message.
bool ReportExport::Export(
    const TPreparedReport& report, TReportKind, const QString& fileName, QString* error, const TProgress& progress)
{
    switch (FormatOfFile(fileName)) {
    case TFormat::Pdf:
        return ExportPdf(report, fileName, error, progress);
    case TFormat::Xlsx:
        return ExportXlsx(report, fileName, error, progress);
    case TFormat::Html:
        return ExportHtml(report, fileName, error, progress);
    case TFormat::Png:
        return ExportPng(report, fileName, error, progress);
    case TFormat::Csv: {
        TFileReplacement file(fileName);
        if (!file.Open() || !WriteReportCsv(report, *file.Device()) || !file.Commit())
            return Failed(error, CannotWrite(fileName));
        return true;
    }
    case TFormat::Unknown:
        break;
    }
    return Failed(error,
        QStringLiteral("不支持的文件类型: %1 (可用 .pdf .xlsx .csv .html .png)").arg(QFileInfo(fileName).fileName()));
}

// The page is sized exactly from the template, has no margins and is painted at 600 dpi, so the
// template's millimetres land where they were laid out.
bool ReportExport::ExportPdf(
    const TPreparedReport& report, const QString& fileName, QString* error, const TProgress& progress)
{
    // The writer paints into the temporary file; a page that failed to reach it is found before the rename.
    TFileReplacement file(fileName);
    if (!file.Open())
        return Failed(error, CannotWrite(fileName));
    {
        // The writer and painter live in this block so that both are destroyed before the file is
        // flushed and repaired below.
        QPdfWriter writer(file.Device());
        const TReportTemplate& t = report.Template();
        writer.setPageSize(QPageSize(QSizeF(t.PageWidth(), t.PageHeight()), QPageSize::Millimeter));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(kPdfDpi);
        writer.setCreator(QStringLiteral("Quillmark"));
        // The title joins the mmReportTitle memo's text and the template title with a space; the
        // HTML title uses the same pair.
        writer.setTitle(report.NamedMemoText(QStringLiteral("mmReportTitle")) + QLatin1Char(' ') + t.Title());
        QPainter painter;
        if (!painter.begin(&writer))
            return Failed(error, CannotWrite(fileName));
        const int pages = report.PageCount();
        for (int page = 0; page < pages; ++page) {
            // A stop ends the painter before returning. Nothing is committed, so the target file
            // is not replaced.
            if (Stopped(progress, page, pages, error)) {
                painter.end();
                return false;
            }
            // The writer starts with one page, so each later page needs newPage before it is
            // painted.
            if (page > 0)
                writer.newPage();
            ReportPainter::PaintPage(painter, report, page, kPdfDpi / 25.4);
        }
        // A false end() fails the export before any repair or commit.
        if (!painter.end())
            return Failed(error, CannotWrite(fileName));
    }
    // Searching and copying the PDF's text must give the report's characters, not the radicals that some
    // Chinese fonts draw with the same glyphs.
    if (!file.Device()->flush()
        || !PdfTextRepair::Repair(file.Device()->fileName(), {ReportPainter::FontFamily(report)}))
        return Failed(error, CannotWrite(fileName));
    if (!file.Commit())
        return Failed(error, CannotWrite(fileName));
    return true;
}

bool ReportExport::ExportPng(
    const TPreparedReport& report, const QString& fileName, QString* error, const TProgress& progress)
{
    const int pages = report.PageCount();
    const QStringList names = PngFileNames(fileName, pages);
    // Every page is written in full before any older image is replaced; a stop or a failure takes back the
    // temporary images already written.
    std::vector<std::unique_ptr<TFileReplacement>> files;
    for (int page = 0; page < pages; ++page) {
        if (Stopped(progress, page, pages, error))
            return false;
        // Each replacement is kept in `files` so that it lives until the commit loop. The
        // unique_ptr keeps it at a fixed address while the vector grows.
        files.push_back(std::make_unique<TFileReplacement>(names.at(page)));
        TFileReplacement& file = *files.back();
        // Finish is called here for each page, but Commit runs only after every page has
        // succeeded.
        if (!file.Open() || !PageImage(report, page, kPngDpi).save(file.Device(), "PNG") || !file.Finish())
            return Failed(error, CannotWrite(names.at(page)));
    }
    // Replacements run in page order. The first commit that fails ends the loop and names that
    // image's target.
    for (const auto& file : files)
        if (!file->Commit())
            return Failed(error, CannotWrite(file->Target()));
    return true;
}

// Builds the HTML in a byte buffer: a head with page-size CSS, then one fixed-size div per page.
// Each item becomes an absolutely placed box in millimetres, and each chart an embedded base64
// PNG.
bool ReportExport::ExportHtml(
    const TPreparedReport& report, const QString& fileName, QString* error, const TProgress& progress)
{
    TFileReplacement file(fileName);
    if (!file.Open())
        return Failed(error, CannotWrite(fileName));
    const TReportTemplate& t = report.Template();
    const QString family = ReportPainter::FontFamily(report);
    QByteArray html;
    html += "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
    html += HtmlEscaped(report.NamedMemoText(QStringLiteral("mmReportTitle")) + QLatin1Char(' ') + t.Title()).toUtf8();
    html += "</title>\n<style>\n";
    // One set of CSS rules serves every page. .page has the template's size in mm and breaks after
    // itself when printed. .m is a memo box that keeps its text on one line, clips it with an
    // ellipsis and centres it vertically with flex.
    html +=
        QStringLiteral("body{background:#888;margin:0;padding:8mm 0;font-family:'%1','Microsoft YaHei',sans-serif}\n"
                       ".page{position:relative;background:#fff;margin:0 auto 8mm;width:%2mm;height:%3mm;"
                       "overflow:hidden;page-break-after:always}\n"
                       ".m{position:absolute;box-sizing:border-box;padding:0 1.2mm;white-space:nowrap;"
                       "overflow:hidden;text-overflow:ellipsis;display:flex;align-items:center}\n"
                       "@media print{body{background:none;padding:0}.page{margin:0}}\n")
            .arg(family)
            .arg(t.PageWidth())
            .arg(t.PageHeight())
            .toUtf8();
    html += "</style>\n</head>\n<body>\n";
    const int pages = report.PageCount();
    for (int page = 0; page < pages; ++page) {
        // Stopping returns before Commit, so the target is not replaced even when earlier pages
        // were already flushed to the temporary file.
        if (Stopped(progress, page, pages, error))
            return false;
        html += "<div class=\"page\">\n";
        for (const TReportItem& item : report.PageItems(page)) {
            const QRectF& r = item.Rect;
            // Item rectangles are in millimetres and are written with two decimals, so 12.3
            // becomes "12.30".
            const QString box = QStringLiteral("left:%1mm;top:%2mm;width:%3mm;height:%4mm;")
                                    .arg(r.x(), 0, 'f', 2)
                                    .arg(r.y(), 0, 'f', 2)
                                    .arg(r.width(), 0, 'f', 2)
                                    .arg(r.height(), 0, 'f', 2);
            // item.Chart indexes report.Charts(); a negative value marks a text memo.
            if (item.Chart >= 0) {
                // The chart as a picture at twice the print resolution of the images.
                const double dotsPerMm = 2 * kPngDpi / 25.4;
                // At 300 / 25.4 ≈ 11.8 dots a millimetre, an 80 by 50 mm chart is 945 by 591
                // pixels.
                QImage image(qRound(r.width() * dotsPerMm), qRound(r.height() * dotsPerMm), QImage::Format_RGB32);
                image.setDotsPerMeterX(qRound(dotsPerMm * 1000));
                image.setDotsPerMeterY(qRound(dotsPerMm * 1000));
                image.fill(Qt::white);
                {
                    // The painter is closed at the end of this block, before the image is encoded.
                    QPainter painter(&image);
                    ReportPainter::PaintChart(painter, report.Charts().at(item.Chart),
                        QRectF(QPointF(0, 0), QSizeF(image.size())), dotsPerMm, family);
                }
                // The PNG is encoded into memory and inlined as a data URI, so the HTML needs no
                // files beside it.
                QBuffer png;
                png.open(QIODevice::WriteOnly);
                image.save(&png, "PNG");
                html += QStringLiteral("<img style=\"position:absolute;%1\" alt=\"%2\" src=\"data:image/png;base64,")
                            .arg(box, HtmlEscaped(report.Charts().at(item.Chart).Title))
                            .toUtf8();
                html += png.data().toBase64();
                html += "\">\n";
                continue;
            }
            // A text item's look comes from its memo: font size, weight, alignment, colours and
            // frame.
            const TReportMemo& memo = *item.Style;
            QString style = box;
            style += QStringLiteral("font-size:%1pt;").arg(memo.FontSize);
            if (memo.Bold)
                style += QStringLiteral("font-weight:bold;");
            // Left needs no rule because flex starts at the left. Center centres the text, and any
            // other alignment pushes it to the right edge.
            if (memo.Align != TReportMemo::Left)
                style += memo.Align == TReportMemo::Center ? QStringLiteral("justify-content:center;")
                                                           : QStringLiteral("justify-content:flex-end;");
            // Colours are written as the memo holds them, escaped; an empty value leaves the CSS
            // default.
            if (!memo.Fill.isEmpty())
                style += QStringLiteral("background:%1;").arg(HtmlEscaped(memo.Fill));
            if (!memo.Color.isEmpty())
                style += QStringLiteral("color:%1;").arg(HtmlEscaped(memo.Color));
            // sides[] and flags[] are paired by index: each frame flag set on the memo adds a thin
            // grey border on that side.
            const char* sides[] = {"top", "bottom", "left", "right"};
            const int flags[] = {
                TReportMemo::FrameTop, TReportMemo::FrameBottom, TReportMemo::FrameLeft, TReportMemo::FrameRight};
            for (int s = 0; s < 4; ++s)
                if (memo.Frame & flags[s])
                    style += QStringLiteral("border-%1:0.2mm solid #555;").arg(QLatin1String(sides[s]));
            html +=
                QStringLiteral("<div class=\"m\" style=\"%1\">%2</div>\n").arg(style, HtmlEscaped(item.Text)).toUtf8();
        }
        html += "</div>\n";
        // After each whole page, once the buffer passes 1 MiB (1,048,576 bytes) it is written out
        // and cleared, so a long report is not held whole in memory. A short write fails the
        // export.
        if (html.size() > (1 << 20)) {
            if (file.Device()->write(html) != html.size())
                return Failed(error, CannotWrite(fileName));
            html.clear();
        }
    }
    html += "</body>\n</html>\n";
    // The closing tags and whatever remains in the buffer go out together before Commit.
    if (file.Device()->write(html) != html.size() || !file.Commit())
        return Failed(error, CannotWrite(fileName));
    return true;
}

namespace {
// Display width of a text in a spreadsheet's character units: a Chinese character takes two.
int TextWidth(const QString& text)
{
    int width = 0;
    // Code units from 0x2E80 on, the CJK ranges, count two: "金额 A1" is 2 + 2 + 1 + 1 + 1 = 7.
    for (const QChar c : text)
        width += c.unicode() >= 0x2E80 ? 2 : 1;
    return width;
}

QString SheetName(const QString& name, const QString& fallback)
{
    QString sheetName = name.isEmpty() ? fallback : name;
    for (const QChar bad : {'[', ']', ':', '*', '?', '/', '\\'})
        sheetName.remove(bad);
    return sheetName.left(31);
}
} // namespace

// Lays out one sheet from top to bottom: the title band's texts, a frozen caption row, one row per
// table row styled by its kind, then the column widths. Charts go to the right of the table, with
// their data on a second sheet.
bool ReportExport::ExportXlsx(
    const TPreparedReport& report, const QString& fileName, QString* error, const TProgress& progress)
{
    const TReportTemplate& t = report.Template();
    const TReportTable table(report);
    const int columns = table.Captions().size();
    // Written beside the target and put in its place only when complete: a stopped or failed export leaves
    // an older file of the name as it was.
    TXlsxBook book;
    // The writer's temporary files fail on a full disk without a word and would leave a whole-looking
    // workbook short of rows: a report's workbook is small enough to be read back before it replaces a file.
    TXlsxBook::TOptions options;
    options.CheckParts = true;
    if (!book.Open(fileName, options))
        return Failed(error, CannotWrite(fileName));
    lxw_workbook* workbook = book.Workbook();
    lxw_worksheet* sheet = book.AddSheet(SheetName(t.Title(), QStringLiteral("报表")));
    if (!sheet)
        return Failed(error, CannotWrite(fileName));
    // Each call adds a fresh format to the workbook. The flags choose bold, a number format, a
    // one-step indent (used for detail text) and the shaded, underlined header look.
    auto format = [workbook](bool bold, const char* number, bool indent = false, bool header = false) {
        lxw_format* f = workbook_add_format(workbook);
        if (bold)
            format_set_bold(f);
        if (number)
            format_set_num_format(f, number);
        if (indent)
            format_set_indent(f, 1);
        if (header) {
            format_set_bg_color(f, 0xDDE4EE);
            format_set_bottom(f, LXW_BORDER_THIN);
        }
        return f;
    };
    const char* kMoney = "#,##0.00";
    const char* kCount = "#,##0";
    lxw_format* titleFormat = format(true, nullptr);
    format_set_font_size(titleFormat, 14);
    lxw_format* headerText = format(true, nullptr, false, true);
    // Captions of number columns are right-aligned so they sit over their figures.
    lxw_format* headerNumber = format(true, nullptr, false, true);
    format_set_align(headerNumber, LXW_ALIGN_RIGHT);
    // Per row kind: text, money, count. Master rows are bold where detail rows stand under them, as on paper.
    const bool details = t.Band(TBandType::DetailData) != nullptr;
    // Each array is indexed 0 for text, 1 for money and 2 for counts, the order the row loop picks
    // by.
    lxw_format* masterFormats[] = {format(details, nullptr), format(details, kMoney), format(details, kCount)};
    lxw_format* detailFormats[] = {format(false, nullptr, true), format(false, kMoney), format(false, kCount)};
    lxw_format* totalFormats[] = {format(true, nullptr), format(true, kMoney), format(true, kCount)};
    for (lxw_format* f : totalFormats)
        format_set_top(f, LXW_BORDER_THIN);
    // Index 0 serves master and detail rows; index 1, bold, serves total rows.
    lxw_format* dateFormats[] = {format(false, "yyyy-mm-dd hh:mm:ss"), format(true, "yyyy-mm-dd hh:mm:ss")};

    lxw_row_t row = 0;
    // The report title's memos, one line each.
    if (const TReportBand* title = t.Band(TBandType::ReportTitle)) {
        const TPreparedReport::TPlacement none {0, 0, -1, -1};
        for (const TReportMemo& memo : title->Memos) {
            const QByteArray text = report.MemoText(memo, none, 0).trimmed().toUtf8();
            if (text.isEmpty())
                continue;
            // The title band is written first, so only its first non-empty memo lands on row 0 and
            // takes the large bold format. Empty memo texts take no row.
            worksheet_write_string(sheet, row, 0, text.constData(), row == 0 ? titleFormat : nullptr);
            ++row;
        }
        // One blank row separates the title lines from the captions.
        ++row;
    }
    // Every column starts 8 characters wide and grows to fit its widest text.
    std::vector<int> widths(size_t(columns), 8);
    // The column captions once, frozen above the rows.
    const lxw_row_t headerRow = row;
    for (int c = 0; c < columns; ++c) {
        const QString& caption = table.Captions().at(c);
        worksheet_write_string(
            sheet, row, lxw_col_t(c), caption.toUtf8().constData(), table.NumberColumn(c) ? headerNumber : headerText);
        widths[size_t(c)] = qMax(widths[size_t(c)], TextWidth(caption));
    }
    ++row;
    // Freezing at the row after the captions keeps them in view while scrolling; no columns are
    // frozen.
    worksheet_freeze_panes(sheet, row, 0);
    const int pages = report.PageCount();
    // The last page number reported to progress. Starting at -1 makes the first master report page
    // 0.
    int page = -1;
    bool stopped = false;
    table.ForEachRow(
        [&](const TReportTable::TRow& r) {
            // Master and Detail rows have their own formats; any other kind is styled as a total
            // row.
            lxw_format** formats = r.Kind == TReportTable::TRowKind::Master ? masterFormats
                : r.Kind == TReportTable::TRowKind::Detail                  ? detailFormats
                                                                            : totalFormats;
            for (int c = 0; c < columns; ++c) {
                const TReportTable::TCell& cell = r.Cells[size_t(c)];
                // Numbers are written as numbers so the sheet can sum them. Money takes the
                // two-decimal format, and counts take the grouped whole-number one.
                if (cell.Number) {
                    worksheet_write_number(sheet, row, lxw_col_t(c), cell.Value, formats[cell.Money ? 1 : 2]);
                    // The widest figure as the format shows it: its digits, separators and decimals.
                    const int digits =
                        cell.HasRaw ? int(QByteArray::number(qAbs(cell.Raw)).size()) + 1 : int(cell.Text.size());
                    // With a seven-digit Raw, digits is 8 and the width is 8 + 8 / 3 + 1 = 11.
                    // Without Raw, the cell's own text length is used.
                    widths[size_t(c)] = qMax(widths[size_t(c)], digits + digits / 3 + 1);
                } else if (cell.DateTime) {
                    // A date-time cell the spreadsheet can sort and count by.
                    lxw_datetime when {};
                    // The text is read at fixed positions as yyyy-MM-dd hh:mm:ss: year at 0, month
                    // at 5, day at 8, hour at 11, minute at 14 and second at 17.
                    when.year = QStringView(cell.Text).mid(0, 4).toInt();
                    when.month = uint8_t(QStringView(cell.Text).mid(5, 2).toInt());
                    when.day = uint8_t(QStringView(cell.Text).mid(8, 2).toInt());
                    when.hour = uint8_t(QStringView(cell.Text).mid(11, 2).toInt());
                    when.min = uint8_t(QStringView(cell.Text).mid(14, 2).toInt());
                    when.sec = QStringView(cell.Text).mid(17, 2).toDouble();
                    // The test formats == totalFormats picks the bold date format for total rows.
                    worksheet_write_datetime(sheet, row, lxw_col_t(c), &when, dateFormats[formats == totalFormats]);
                    widths[size_t(c)] = qMax(widths[size_t(c)], int(cell.Text.size()));
                } else if (!cell.Text.isEmpty()) {
                    worksheet_write_string(sheet, row, lxw_col_t(c), cell.Text.toUtf8().constData(), formats[0]);
                    // Detail text is indented one step, so it gets one more character of width.
                    widths[size_t(c)] = qMax(widths[size_t(c)], TextWidth(cell.Text) + (formats == detailFormats));
                } else if (r.Kind == TReportTable::TRowKind::Total) {
                    worksheet_write_blank(sheet, row, lxw_col_t(c), formats[0]);
                }
            }
            ++row;
            return true;
        },
        [&](int master, int masters) {
            // Progress is counted by master row and scaled to pages: with 10 pages and 250
            // masters, master 75 reaches 75 × 10 / 250 = 3. The product is taken in 64 bits. With
            // no masters, reached equals pages, so progress is never called.
            const int reached = masters > 0 ? int(qint64(master) * pages / masters) : pages;
            // Progress is asked only when the page changes, and never for a page at or past the
            // count.
            if (reached == page || reached >= pages)
                return true;
            page = reached;
            stopped = Stopped(progress, page, pages, error);
            return !stopped;
        });
    if (stopped)
        return false; // the book's destructor drops what was written
    // Widths get two characters of margin and are capped at 60.
    for (int c = 0; c < columns; ++c)
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), qMin(60, widths[size_t(c)] + 2), nullptr);

    // The report's charts as the workbook's own, from their values on a sheet of their own.
    const QList<TReportChart>& charts = report.Charts();
    if (!charts.isEmpty()) {
        lxw_worksheet* data = book.AddSheet(QStringLiteral("图表数据"));
        if (!data)
            return Failed(error, CannotWrite(fileName));
        // The series ranges name the data sheet by this text, which matches the sheet added just
        // above.
        const QByteArray dataName = QByteArrayLiteral("图表数据");
        lxw_col_t dataColumn = 0;
        // Charts start beside the caption row and stack 32 rows apart.
        lxw_row_t chartRow = headerRow;
        for (const TReportChart& chart : charts) {
            // A chart without values adds neither data nor a chart, and it takes no data columns.
            if (chart.Values.isEmpty())
                continue;
            const QByteArray title = chart.Title.toUtf8();
            // Row 0 of each block is a header: an empty cell over the labels and the chart title
            // over the values.
            worksheet_write_string(data, 0, dataColumn, "", nullptr);
            worksheet_write_string(data, 0, dataColumn + 1, title.constData(), nullptr);
            // A bar chart draws its first category at the bottom: the largest bar goes last, to stand on top.
            const bool reversed = chart.Kind == TReportChartSpec::HorizontalBar;
            const int n = int(chart.Values.size());
            for (int i = 0; i < n; ++i) {
                // For a horizontal bar chart of 4 values, data row 1 takes value 3 and data row 4
                // takes value 0.
                const int from = reversed ? n - 1 - i : i;
                worksheet_write_string(
                    data, lxw_row_t(i + 1), dataColumn, chart.Labels.at(from).toUtf8().constData(), nullptr);
                worksheet_write_number(data, lxw_row_t(i + 1), dataColumn + 1, chart.Values.at(from), nullptr);
            }
            const uint8_t type = chart.Kind == TReportChartSpec::Line ? LXW_CHART_LINE
                : chart.Kind == TReportChartSpec::HorizontalBar       ? LXW_CHART_BAR
                                                                      : LXW_CHART_COLUMN;
            lxw_chart* xlsxChart = workbook_add_chart(workbook, type);
            lxw_chart_series* series = chart_add_series(xlsxChart, nullptr, nullptr);
            // Data rows run from 1 to n, so last is n: with 5 values the ranges cover rows 1 to 5.
            const lxw_row_t last = lxw_row_t(chart.Values.size());
            chart_series_set_categories(series, dataName.constData(), 1, dataColumn, last, dataColumn);
            chart_series_set_values(series, dataName.constData(), 1, dataColumn + 1, last, dataColumn + 1);
            chart_series_set_name(series, title.constData());
            chart_title_set_name(xlsxChart, title.constData());
            chart_legend_set_position(xlsxChart, LXW_CHART_LEGEND_NONE);
            chart_axis_set_num_format(xlsxChart->y_axis, "#,##0");
            chart_axis_set_num_format(xlsxChart->x_axis, "#,##0");
            lxw_chart_options place {};
            place.x_scale = 2;
            place.y_scale = chart.Kind == TReportChartSpec::HorizontalBar ? 2 : 1.5;
            // Each chart sits one empty column to the right of the table. It is scaled 2 times
            // wide, and 2 times (bars) or 1.5 times high.
            worksheet_insert_chart_opt(sheet, chartRow, lxw_col_t(columns + 1), xlsxChart, &place);
            chartRow += 32;
            // Each chart's data takes a labels column, a values column and one spare column.
            dataColumn += 3;
        }
    }
    // The workbook is put in place only here; every earlier return skips this step.
    if (!book.Commit())
        return Failed(error, CannotWrite(fileName));
    return true;
}
