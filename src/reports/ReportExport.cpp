#include "ReportExport.h"

#include "PreparedReport.h"
#include "ReportCsv.h"
#include "ReportPainter.h"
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
#include <cmath>
#include <map>
#include <memory>
#include <vector>
#include <xlsxwriter.h>

namespace {
constexpr int kPdfDpi = 600;
constexpr int kPngDpi = 150;

QString CannotWrite(const QString& fileName)
{
    return QStringLiteral("无法写入文件: %1").arg(QDir::toNativeSeparators(fileName));
}

bool Failed(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}

bool Stopped(const ReportExport::TProgress& progress, int page, int pages, QString* error)
{
    if (!progress || progress(page, pages))
        return false;
    if (error)
        *error = QStringLiteral("导出已取消");
    return true;
}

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

bool ReportExport::Export(
    const TPreparedReport& report, TReportKind kind, const QString& fileName, QString* error, const TProgress& progress)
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
        if (!file.Open() || !WriteReportCsv(report.Data(), kind, *file.Device()) || !file.Commit())
            return Failed(error, CannotWrite(fileName));
        return true;
    }
    case TFormat::Unknown:
        break;
    }
    return Failed(error,
        QStringLiteral("不支持的文件类型: %1 (可用 .pdf .xlsx .csv .html .png)").arg(QFileInfo(fileName).fileName()));
}

bool ReportExport::ExportPdf(
    const TPreparedReport& report, const QString& fileName, QString* error, const TProgress& progress)
{
    // The writer paints into the temporary file; a page that failed to reach it is found before the rename.
    TFileReplacement file(fileName);
    if (!file.Open())
        return Failed(error, CannotWrite(fileName));
    {
        QPdfWriter writer(file.Device());
        const TReportTemplate& t = report.Template();
        writer.setPageSize(QPageSize(QSizeF(t.PageWidth(), t.PageHeight()), QPageSize::Millimeter));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(kPdfDpi);
        writer.setCreator(QStringLiteral("Quillmark"));
        writer.setTitle(report.NamedMemoText(QStringLiteral("mmReportTitle")) + QLatin1Char(' ') + t.Title());
        QPainter painter;
        if (!painter.begin(&writer))
            return Failed(error, CannotWrite(fileName));
        const int pages = report.PageCount();
        for (int page = 0; page < pages; ++page) {
            if (Stopped(progress, page, pages, error)) {
                painter.end();
                return false;
            }
            if (page > 0)
                writer.newPage();
            ReportPainter::PaintPage(painter, report, page, kPdfDpi / 25.4);
        }
        if (!painter.end())
            return Failed(error, CannotWrite(fileName));
    }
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
        files.push_back(std::make_unique<TFileReplacement>(names.at(page)));
        TFileReplacement& file = *files.back();
        if (!file.Open() || !PageImage(report, page, kPngDpi).save(file.Device(), "PNG") || !file.Finish())
            return Failed(error, CannotWrite(names.at(page)));
    }
    for (const auto& file : files)
        if (!file->Commit())
            return Failed(error, CannotWrite(file->Target()));
    return true;
}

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
        if (Stopped(progress, page, pages, error))
            return false;
        html += "<div class=\"page\">\n";
        for (const TReportItem& item : report.PageItems(page)) {
            const QRectF& r = item.Rect;
            const QString box = QStringLiteral("left:%1mm;top:%2mm;width:%3mm;height:%4mm;")
                                    .arg(r.x(), 0, 'f', 2)
                                    .arg(r.y(), 0, 'f', 2)
                                    .arg(r.width(), 0, 'f', 2)
                                    .arg(r.height(), 0, 'f', 2);
            if (item.Chart >= 0) {
                // The chart as a picture at twice the print resolution of the images.
                const double dotsPerMm = 2 * kPngDpi / 25.4;
                QImage image(qRound(r.width() * dotsPerMm), qRound(r.height() * dotsPerMm), QImage::Format_RGB32);
                image.setDotsPerMeterX(qRound(dotsPerMm * 1000));
                image.setDotsPerMeterY(qRound(dotsPerMm * 1000));
                image.fill(Qt::white);
                {
                    QPainter painter(&image);
                    ReportPainter::PaintChart(
                        painter, report.Charts().at(item.Chart), QRectF(QPointF(0, 0), QSizeF(image.size())), family);
                }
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
            const TReportMemo& memo = *item.Style;
            QString style = box;
            style += QStringLiteral("font-size:%1pt;").arg(memo.FontSize);
            if (memo.Bold)
                style += QStringLiteral("font-weight:bold;");
            if (memo.Align != TReportMemo::Left)
                style += memo.Align == TReportMemo::Center ? QStringLiteral("justify-content:center;")
                                                           : QStringLiteral("justify-content:flex-end;");
            if (!memo.Fill.isEmpty())
                style += QStringLiteral("background:%1;").arg(HtmlEscaped(memo.Fill));
            if (!memo.Color.isEmpty())
                style += QStringLiteral("color:%1;").arg(HtmlEscaped(memo.Color));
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
        if (html.size() > (1 << 20)) {
            if (file.Device()->write(html) != html.size())
                return Failed(error, CannotWrite(fileName));
            html.clear();
        }
    }
    html += "</body>\n</html>\n";
    if (file.Device()->write(html) != html.size() || !file.Commit())
        return Failed(error, CannotWrite(fileName));
    return true;
}

namespace {
// Where each memo's left edge falls in the sheet: one column per distinct left edge of the row bands.
struct TSheetColumns
{
    std::map<long, int> Index; ///< left edge in 1/100 mm → column
    std::vector<double> Width; ///< mm, the widest memo starting there
};

long EdgeKey(double mm)
{
    return std::lround(mm * 100);
}

bool IsRowBand(TBandType type)
{
    return type != TBandType::ReportTitle && type != TBandType::Chart && type != TBandType::PageFooter;
}

// A memo that shows one number alone is written as a number.
bool NumberMemo(const TPreparedReport& report, const TReportMemo& memo, bool& money)
{
    if (memo.Parts.size() != 1)
        return false;
    const TMemoPart& part = memo.Parts.front();
    if (part.Kind == TMemoPart::Count) {
        money = false;
        return true;
    }
    if (part.Kind != TMemoPart::Field && part.Kind != TMemoPart::Sum)
        return false;
    const TReportDataset& set = part.Dataset == 0 ? report.Data().Master : report.Data().Detail;
    if (!set.IsNumeric(part.Column))
        return false;
    money = set.Type(part.Column) == TReportColumnType::Money;
    return true;
}
} // namespace

bool ReportExport::ExportXlsx(
    const TPreparedReport& report, const QString& fileName, QString* error, const TProgress& progress)
{
    const TReportTemplate& t = report.Template();
    TSheetColumns columns;
    for (const TReportBand& band : t.Bands())
        if (IsRowBand(band.Type))
            for (const TReportMemo& memo : band.Memos)
                columns.Index.emplace(EdgeKey(memo.Rect.left()), 0);
    if (columns.Index.empty())
        columns.Index.emplace(0, 0);
    int next = 0;
    for (auto& [edge, index] : columns.Index)
        index = next++;
    columns.Width.assign(columns.Index.size(), 10);
    auto columnOf = [&](const TReportMemo& memo) {
        auto it = columns.Index.upper_bound(EdgeKey(memo.Rect.left()));
        return it == columns.Index.begin() ? 0 : std::prev(it)->second;
    };
    for (const TReportBand& band : t.Bands())
        if (IsRowBand(band.Type))
            for (const TReportMemo& memo : band.Memos)
                columns.Width[columnOf(memo)] = qMax(columns.Width[columnOf(memo)], memo.Rect.width());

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
    QString sheetName = t.Title().isEmpty() ? QStringLiteral("报表") : t.Title();
    for (const QChar bad : {'[', ']', ':', '*', '?', '/', '\\'})
        sheetName.remove(bad);
    lxw_worksheet* sheet = book.AddSheet(sheetName.left(31));
    if (!sheet)
        return Failed(error, CannotWrite(fileName));
    lxw_format* moneyFormat = workbook_add_format(workbook);
    format_set_num_format(moneyFormat, "0.00");
    lxw_format* bold = workbook_add_format(workbook);
    format_set_bold(bold);
    lxw_format* boldMoney = workbook_add_format(workbook);
    format_set_bold(boldMoney);
    format_set_num_format(boldMoney, "0.00");
    lxw_format* titleFormat = workbook_add_format(workbook);
    format_set_bold(titleFormat);
    format_set_font_size(titleFormat, 14);
    for (size_t c = 0; c < columns.Width.size(); ++c)
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), columns.Width[c] / 1.9, nullptr);

    lxw_row_t row = 0;
    // The report title's memos, one line each.
    if (const TReportBand* title = t.Band(TBandType::ReportTitle)) {
        const TPreparedReport::TPlacement none {0, 0, -1, -1};
        for (const TReportMemo& memo : title->Memos) {
            const QByteArray text = report.MemoText(memo, none, 0).trimmed().toUtf8();
            if (text.isEmpty())
                continue;
            worksheet_write_string(sheet, row, 0, text.constData(), row == 0 ? titleFormat : nullptr);
            ++row;
        }
        ++row;
    }
    auto writeBand = [&](const TReportBand& band, const TPreparedReport::TPlacement& placement, int page) {
        bool any = false;
        for (const TReportMemo& memo : band.Memos) {
            const QString text = report.MemoText(memo, placement, page);
            if (text.isEmpty())
                continue;
            any = true;
            const lxw_col_t column = lxw_col_t(columnOf(memo));
            bool money = false;
            if (NumberMemo(report, memo, money)) {
                lxw_format* format = money ? (memo.Bold ? boldMoney : moneyFormat) : (memo.Bold ? bold : nullptr);
                worksheet_write_number(sheet, row, column, text.toDouble(), format);
            } else {
                const QByteArray utf8 = text.toUtf8();
                worksheet_write_string(sheet, row, column, utf8.constData(), memo.Bold ? bold : nullptr);
            }
        }
        if (any)
            ++row;
    };
    // The column captions once, frozen above the rows.
    if (const TReportBand* header = t.Band(TBandType::PageHeader)) {
        writeBand(*header, {0, 0, -1, -1}, 0);
        worksheet_freeze_panes(sheet, row, 0);
    }
    const int pages = report.PageCount();
    for (int page = 0; page < pages; ++page) {
        if (Stopped(progress, page, pages, error))
            return false; // the book's destructor drops what was written
        for (const TPreparedReport::TPlacement& placement : report.Placements(page)) {
            const TReportBand& band = t.Bands().at(placement.Band);
            if (IsRowBand(band.Type) && band.Type != TBandType::PageHeader)
                writeBand(band, placement, page);
        }
    }
    if (!book.Commit())
        return Failed(error, CannotWrite(fileName));
    return true;
}
