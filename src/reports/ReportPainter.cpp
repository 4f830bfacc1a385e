/*
 * Paints prepared report pages onto any QPainter device, scaling the template's millimetres by
 * dotsPerMm. PaintPage picks the font family once per call through FontFamily, fills the page
 * white, then draws the page's items in order. Chart items go to PaintChart, which lays the chart
 * out in millimetres and leaves the drawing to ChartPainter. Memo items get a fill, frame lines
 * and one elided line of text, and a found-text highlight is laid over everything last.
 */
#include "ReportPainter.h"

#include "PreparedReport.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>

namespace {
QColor ColorOf(const QString& name, const QColor& fallback)
{
    // A name that does not parse gives an invalid QColor, so the memo falls back to the caller's
    // colour instead of drawing with an invalid one.
    const QColor color = QColor::fromString(name);
    return color.isValid() ? color : fallback;
}

Qt::Alignment AlignmentOf(const TReportMemo& memo)
{
    const Qt::Alignment horizontal = memo.Align == TReportMemo::Center ? Qt::AlignHCenter
        : memo.Align == TReportMemo::Right                             ? Qt::AlignRight
                                                                       : Qt::AlignLeft;
    // Vertical centring is fixed because every memo draws a single line of text.
    return horizontal | Qt::AlignVCenter;
}
} // namespace

QString ReportPainter::FontFamily(const TPreparedReport& report)
{
    const QStringList families = QFontDatabase::families();
    const QString wanted = report.Template().FontFamily();
    // The template's family wins only if it is installed, matched regardless of case, and it is
    // returned as the template spells it.
    if (!wanted.isEmpty() && families.contains(wanted, Qt::CaseInsensitive))
        return wanted;
    // Windows first, then the fonts Linux distributions ship for Chinese.
    for (const char* candidate : {"Microsoft YaHei", "SimSun", "WenQuanYi Micro Hei", "Noto Sans CJK SC",
             "Noto Sans SC", "Source Han Sans SC", "AR PL UMing CN"}) {
        if (families.contains(QLatin1String(candidate), Qt::CaseInsensitive))
            return QLatin1String(candidate);
    }
    // Takes any installed family that supports Simplified Chinese before falling back to the
    // application font.
    for (const QString& family : families)
        if (QFontDatabase::writingSystems(family).contains(QFontDatabase::SimplifiedChinese))
            return family;
    return QGuiApplication::font().family();
}

void ReportPainter::PaintPage(
    QPainter& painter, const TPreparedReport& report, int page, double dotsPerMm, const QRectF& highlight)
{
    const QString family = FontFamily(report);
    const TReportTemplate& t = report.Template();
    auto device = [dotsPerMm](const QRectF& mm) {
        return QRectF(mm.x() * dotsPerMm, mm.y() * dotsPerMm, mm.width() * dotsPerMm, mm.height() * dotsPerMm);
    };
    // save and restore leave the caller's pen, font and render hints as they were.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.fillRect(device(QRectF(0, 0, t.PageWidth(), t.PageHeight())), Qt::white);
    QPen framePen(QColor(0x55, 0x55, 0x55));
    framePen.setWidthF(0.2 * dotsPerMm);
    const double padding = 1.2 * dotsPerMm;
    QFont font(family);
    // Items are painted in list order, so a later item covers an earlier one where they overlap.
    for (const TReportItem& item : report.PageItems(page)) {
        const QRectF r = device(item.Rect);
        if (item.Chart >= 0) {
            // A chart index beyond the report's charts draws nothing for that item.
            if (item.Chart < report.Charts().size())
                PaintChart(painter, report.Charts().at(item.Chart), r, dotsPerMm, family);
            continue;
        }
        const TReportMemo& memo = *item.Style;
        if (!memo.Fill.isEmpty())
            painter.fillRect(r, ColorOf(memo.Fill, Qt::white));
        if (memo.Frame) {
            painter.setPen(framePen);
            if (memo.Frame & TReportMemo::FrameTop)
                painter.drawLine(r.topLeft(), r.topRight());
            if (memo.Frame & TReportMemo::FrameBottom)
                painter.drawLine(r.bottomLeft(), r.bottomRight());
            if (memo.Frame & TReportMemo::FrameLeft)
                painter.drawLine(r.topLeft(), r.bottomLeft());
            if (memo.Frame & TReportMemo::FrameRight)
                painter.drawLine(r.topRight(), r.bottomRight());
        }
        // A memo with no text still gets its fill and frame.
        if (item.Text.isEmpty())
            continue;
        font.setPointSizeF(memo.FontSize);
        font.setBold(memo.Bold);
        painter.setFont(font);
        painter.setPen(ColorOf(memo.Color, Qt::black));
        // The padding is horizontal only, 1.2 mm each side: a 20 mm memo leaves 17.6 mm for text.
        const QRectF textRect = r.adjusted(padding, 0, -padding, 0);
        // Metrics are taken on the painter's device so that point sizes map to that device's
        // resolution before eliding.
        const QFontMetricsF metrics(font, painter.device());
        const QString text = metrics.elidedText(item.Text, Qt::ElideRight, textRect.width());
        painter.drawText(textRect, int(AlignmentOf(memo)) | Qt::TextSingleLine, text);
    }
    // The translucent highlight goes last so it stays visible over fills and text.
    if (highlight.isValid())
        painter.fillRect(device(highlight), QColor(255, 200, 0, 90));
    painter.restore();
}

ChartPainter::TLayout ReportPainter::PaintChart(
    QPainter& painter, const TReportChart& chart, const QRectF& target, double dotsPerMm, const QString& family)
{
    // The chart is laid out on a canvas in millimetres: a 400×200 target at 4 dots per mm gives a
    // 100×50 mm canvas.
    const ChartPainter::TLayout layout = ChartPainter::Layout(
        chart, ChartPainter::CanvasOf(target.width() / dotsPerMm, target.height() / dotsPerMm), family);
    ChartPainter::Paint(painter, layout, target, family);
    return layout;
}
