/*
 * Draws the 经营概况 page of a TShopFigures with a QPainter on a fixed landscape canvas measured in
 * ChartPainter's units, and writes it to PNG or PDF. Paint scales that canvas into any target,
 * then lays out three header lines, a row of cards built by Cards, the net-sales trend and three
 * bar charts, each through ChartOf and PaintChart. Export runs the same Paint into an image or a
 * QPdfWriter over a TFileReplacement and commits the file only after every step succeeded.
 * FontFamily is looked up once per Paint and handed to every helper, so text is measured and drawn
 * in one family.
 */
#include "DashboardPage.h"

#include "base/FileReplacement.h"
#include "reports/ChartPainter.h"
#include "reports/PdfTextRepair.h"
#include "reports/PreparedReport.h"
#include "reports/ShopFigures.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>

namespace {
using TPeriod = TShopFigures::TPeriod;
// Landscape A4 in millimetres; the margin is kept on the left and right, and half of it below the
// bottom charts.
constexpr double kWidthMm = 297;
constexpr double kHeightMm = 210;
constexpr double kMarginMm = 10;
// At 150 dpi the PNG is 297 / 25.4 × 150 ≈ 1754 by 1240 pixels.
constexpr int kPngDpi = 150;
const QColor kGood(0x1e, 0x8e, 0x3e);
const QColor kBad(0xd0, 0x30, 0x30);
const QColor kText(0x33, 0x33, 0x33);
const QColor kMuted(0x77, 0x77, 0x77);

// A rectangle in millimetres on the page's canvas (ChartPainter's half points).
QRectF Mm(double x, double y, double w, double h)
{
    // CanvasOf(1, 1) is the canvas size of one square millimetre, so each coordinate is scaled by
    // it; Mm(10, 6, 277, 9) is the title band.
    const QSizeF unit = ChartPainter::CanvasOf(1, 1);
    return QRectF(x * unit.width(), y * unit.height(), w * unit.width(), h * unit.height());
}

// Values are in yuan: a point of 12345 cents becomes 123.45; labels and values keep the points'
// order.
TReportChart ChartOf(TReportChartSpec::TKind kind, const QString& title, const QList<TFigurePoint>& points)
{
    TReportChart chart;
    chart.Kind = kind;
    chart.Title = title;
    for (const TFigurePoint& point : points) {
        chart.Labels << point.Label;
        chart.Values << point.Cents / 100.0;
    }
    return chart;
}

void PaintChart(QPainter& painter, const TReportChart& chart, const QRectF& mm, const QString& family)
{
    // Laid out at the rectangle's own canvas size, then painted at the rectangle's position, so
    // the chart fills exactly that area.
    const ChartPainter::TLayout layout =
        ChartPainter::Layout(chart, ChartPainter::CanvasOf(mm.width(), mm.height()), family);
    ChartPainter::Paint(painter, layout, Mm(mm.x(), mm.y(), mm.width(), mm.height()), family);
}

void PaintCard(QPainter& painter, const DashboardPage::TCard& card, const QRectF& mm, const QString& family)
{
    const QRectF box = Mm(mm.x(), mm.y(), mm.width(), mm.height());
    painter.setPen(QPen(QColor(0xcc, 0xcc, 0xcc), 1.2));
    painter.setBrush(QColor(0xf7, 0xf9, 0xfc));
    painter.drawRoundedRect(box, 6, 6);
    const double pad = 8;
    const QRectF inner = box.adjusted(pad, pad / 2, -pad, -pad / 2);
    // The inner box is cut into four rows: caption in row 0, the value over 1.4 rows from row 1,
    // 环比 from 2.4 and 同比 from 3.2, each 0.8 high, ending at 4.0.
    const double row = inner.height() / 4;
    painter.setPen(kMuted);
    painter.setFont(ChartPainter::FontOf(family, 15));
    painter.drawText(
        QRectF(inner.left(), inner.top(), inner.width(), row), Qt::AlignLeft | Qt::AlignVCenter, card.Caption);
    painter.setPen(kText);
    // The value as large as fits the card's width.
    int size = 26;
    // Shrinks one point at a time from 26; at 14 it stops and draws even if the value still
    // overflows.
    while (size > 14
        && QFontMetricsF(ChartPainter::FontOf(family, size, true)).horizontalAdvance(card.Value) > inner.width())
        --size;
    painter.setFont(ChartPainter::FontOf(family, size, true));
    painter.drawText(QRectF(inner.left(), inner.top() + row, inner.width(), row * 1.4),
        Qt::AlignLeft | Qt::AlignVCenter, card.Value);
    // The arrow follows the sign in the text while the colour follows Tone, so a rising figure
    // where higher is worse shows ▲ in red.
    const QString arrow = card.Change.startsWith(QLatin1Char('+')) ? QStringLiteral("▲ ")
        : card.Change.startsWith(QLatin1Char('-'))                 ? QStringLiteral("▼ ")
                                                                   : QString();
    painter.setFont(ChartPainter::FontOf(family, 13));
    painter.setPen(card.Tone > 0 ? kGood : card.Tone < 0 ? kBad : kMuted);
    painter.drawText(QRectF(inner.left(), inner.top() + row * 2.4, inner.width(), row * 0.8),
        Qt::AlignLeft | Qt::AlignVCenter,
        QStringLiteral("环比 ") + (card.Change.isEmpty() ? QStringLiteral("-") : arrow + card.Change));
    painter.setPen(kMuted);
    // 同比 is always muted and has no arrow; an empty text shows as -.
    painter.drawText(QRectF(inner.left(), inner.top() + row * 3.2, inner.width(), row * 0.8),
        Qt::AlignLeft | Qt::AlignVCenter,
        QStringLiteral("同比 ") + (card.YearChange.isEmpty() ? QStringLiteral("-") : card.YearChange));
}

// Returns false so callers can write return Failed(...); a null error only skips the message.
bool Failed(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}
} // namespace

QSizeF DashboardPage::PageSizeMm()
{
    return QSizeF(kWidthMm, kHeightMm);
}

QList<DashboardPage::TCard> DashboardPage::Cards(const TShopFigures& figures)
{
    QList<TCard> cards;
    for (const TShopFigureInfo& info : ShopFigureInfos()) {
        if (info.Figure == TShopFigure::GrossProfit && !figures.HasCosts())
            continue;
        TCard card;
        card.Caption = info.Caption;
        card.Value = figures.ValueText(info.Figure);
        card.Change = figures.ChangeText(info.Figure, TPeriod::Previous);
        card.YearChange = figures.ChangeText(info.Figure, TPeriod::YearBefore);
        const std::optional<double> change = figures.Change(info.Figure, TPeriod::Previous);
        // Tone is set only when the 环比 has a value at least 0.05 either way, in Change's units:
        // +0.08 gives +1, or -1 where HigherIsWorse; -0.03 leaves 0.
        if (change && std::abs(*change) >= 0.05)
            card.Tone = (*change > 0) != info.HigherIsWorse ? 1 : -1;
        cards << card;
    }
    return cards;
}

QString DashboardPage::FontFamily()
{
    // The application's font when it covers Simplified Chinese, else the first family listed for
    // Simplified Chinese (the loop returns on its first pass), else the application's font anyway.
    const QString own = QGuiApplication::font().family();
    if (QFontDatabase::writingSystems(own).contains(QFontDatabase::SimplifiedChinese))
        return own;
    for (const QString& family : QFontDatabase::families(QFontDatabase::SimplifiedChinese))
        return family;
    return own;
}

void DashboardPage::Paint(
    QPainter& painter, const TShopFigures& figures, const QString& shopTitle, const QRectF& target)
{
    const QString family = FontFamily();
    const QSizeF canvas = ChartPainter::CanvasOf(kWidthMm, kHeightMm);
    // The smaller ratio keeps the page's proportions; the page sits at the target's top left and
    // any spare width or height stays unpainted.
    const double scale = qMin(target.width() / canvas.width(), target.height() / canvas.height());
    // save and restore hand the caller's painter back with its transform, hints, pen and font as
    // they were.
    painter.save();
    painter.translate(target.topLeft());
    painter.scale(scale, scale);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.fillRect(QRectF(QPointF(0, 0), canvas), Qt::white);

    // 277 mm between the side margins. Bands from the top: title 6–15, range 15–20, comparisons
    // 20–25, cards 27–53, trend 56–118, bottom charts from 121.
    const double width = kWidthMm - 2 * kMarginMm;
    painter.setPen(kText);
    painter.setFont(ChartPainter::FontOf(family, 26, true));
    painter.drawText(
        Mm(kMarginMm, 6, width, 9), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("经营概况  %1").arg(shopTitle));
    const TShopFigureChoices& choices = figures.Choices();
    const TPeriodFigures& current = figures.Period(TPeriod::Current);
    QString range = QStringLiteral("统计时间: %1").arg(TShopFigures::RangeText(current.Start, current.End));
    if (choices.PaidOnly)
        range += QStringLiteral("  只计已付款订单");
    if (!choices.Statuses.isEmpty())
        range += QStringLiteral("  订单状态: %1").arg(choices.Statuses.join(QStringLiteral(", ")));
    painter.setFont(ChartPainter::FontOf(family, 14));
    painter.drawText(Mm(kMarginMm, 15, width, 5), Qt::AlignLeft | Qt::AlignVCenter, range);
    painter.setPen(kMuted);
    QString compared = QStringLiteral("环比: %1   同比: %2")
                           .arg(TShopFigures::RangeText(
                                    figures.Period(TPeriod::Previous).Start, figures.Period(TPeriod::Previous).End),
                               TShopFigures::RangeText(
                                   figures.Period(TPeriod::YearBefore).Start, figures.Period(TPeriod::YearBefore).End));
    // Orders without refund data are counted as 0 and noted on the comparisons line.
    if (current.NoRefundData > 0)
        compared += QStringLiteral("   %1 笔订单没有退款数据 (按 0 计)").arg(current.NoRefundData);
    painter.drawText(Mm(kMarginMm, 20, width, 5), Qt::AlignLeft | Qt::AlignVCenter, compared);

    const QList<TCard> cards = Cards(figures);
    const double gap = 2;
    // With 6 cards: (277 − 2 × 5) / 6 = 44.5 mm each; qMax keeps the divisor at least 1 when there
    // are no cards.
    const double cardWidth = (width - gap * (cards.size() - 1)) / qMax(1, int(cards.size()));
    for (int i = 0; i < cards.size(); ++i)
        PaintCard(painter, cards.at(i), QRectF(kMarginMm + i * (cardWidth + gap), 27, cardWidth, 26), family);

    PaintChart(painter,
        ChartOf(TReportChartSpec::Line,
            figures.TrendByMonth() ? QStringLiteral("净额趋势 (按月, 元)") : QStringLiteral("净额趋势 (按日, 元)"),
            figures.Trend()),
        QRectF(kMarginMm, 56, width, 62), family);
    // The bottom row runs to 210 − 5 = 205 mm, 84 mm high, split 0.40, 0.27 and 0.31 of the width
    // with 0.01 gaps.
    const double bottom = 121;
    const double height = kHeightMm - kMarginMm / 2 - bottom;
    PaintChart(painter,
        ChartOf(TReportChartSpec::HorizontalBar, QStringLiteral("宝贝净额前十 (元)"), figures.TopItems()),
        QRectF(kMarginMm, bottom, width * 0.4, height), family);
    PaintChart(painter,
        ChartOf(TReportChartSpec::HorizontalBar, QStringLiteral("省份净额前十 (元)"), figures.TopProvinces()),
        QRectF(kMarginMm + width * 0.41, bottom, width * 0.27, height), family);
    TReportChart hours;
    hours.Kind = TReportChartSpec::Bar;
    hours.Title = QStringLiteral("下单时段 (订单数)");
    // Without orders the hour chart gets no labels or values, only its title.
    for (int h = 0; current.Orders > 0 && h < 24; ++h) {
        hours.Labels << QString::number(h);
        hours.Values << double(figures.OrdersByHour()[size_t(h)]);
    }
    PaintChart(painter, hours, QRectF(kMarginMm + width * 0.69, bottom, width * 0.31, height), family);
    painter.restore();
}

bool DashboardPage::Export(
    const TShopFigures& figures, const QString& shopTitle, const QString& fileName, QString* error)
{
    // The suffix is compared in lower case, so .PDF is accepted; an unsupported one fails before
    // the file is opened.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    const QString cannotWrite = QStringLiteral("无法写入文件 %1").arg(fileName);
    if (suffix != QLatin1String("pdf") && suffix != QLatin1String("png"))
        return Failed(
            error, QStringLiteral("不支持的文件类型: %1 (可用 .pdf .png)").arg(QFileInfo(fileName).fileName()));
    TFileReplacement file(fileName);
    if (!file.Open())
        return Failed(error, cannotWrite + QStringLiteral(": ") + file.ErrorText());
    if (suffix == QLatin1String("png")) {
        // About 5.906 dots per mm, stored as 5906 dots per metre so the image carries 150 dpi.
        const double dotsPerMm = kPngDpi / 25.4;
        QImage image(qRound(kWidthMm * dotsPerMm), qRound(kHeightMm * dotsPerMm), QImage::Format_RGB32);
        image.setDotsPerMeterX(qRound(dotsPerMm * 1000));
        image.setDotsPerMeterY(qRound(dotsPerMm * 1000));
        image.fill(Qt::white);
        QPainter painter(&image);
        Paint(painter, figures, shopTitle, QRectF(0, 0, image.width(), image.height()));
        painter.end();
        if (!image.save(file.Device(), "PNG") || !file.Commit())
            return Failed(error, cannotWrite);
        return true;
    }
    {
        QPdfWriter writer(file.Device());
        writer.setPageSize(QPageSize(PageSizeMm(), QPageSize::Millimeter));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        // At 600 dpi writer.width() is about 7016 device pixels, and Paint scales the canvas up to
        // that.
        writer.setResolution(600);
        writer.setCreator(QStringLiteral("Quillmark"));
        writer.setTitle(QStringLiteral("经营概况 ") + shopTitle);
        QPainter painter;
        if (!painter.begin(&writer))
            return Failed(error, cannotWrite);
        Paint(painter, figures, shopTitle, QRectF(0, 0, writer.width(), writer.height()));
        if (!painter.end())
            return Failed(error, cannotWrite);
    }
    // Searching and copying the PDF's text must give the page's characters, not look-alike radicals.
    if (!file.Device()->flush() || !PdfTextRepair::Repair(file.Device()->fileName(), {FontFamily()}) || !file.Commit())
        return Failed(error, cannotWrite);
    return true;
}
