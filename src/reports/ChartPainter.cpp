/*
 * Lays out one report chart as geometry and texts on a canvas measured in half points, and paints
 * that layout into any rectangle of a QPainter. Layout puts the title and the caption of the
 * left-out rest at the top. It then hands the plot to LayOutSideways for horizontal bars or to
 * LayOutUpright for vertical bars and lines. Both size the value axis with ScaleOf and NiceStep
 * and format its numbers with AxisNumber. The resulting TLayout holds every text, line, bar and
 * hover mark, so Paint only scales and draws it, and the same FontOf serves for measuring and for
 * drawing.
 */
#include "ChartPainter.h"

#include "PreparedReport.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

QFont ChartPainter::FontOf(const QString& family, int size, bool bold)
{
    QFont font(family);
    font.setPixelSize(size);
    font.setBold(bold);
    return font;
}

namespace {
using ChartPainter::FontOf;
constexpr double kUnitsPerMm = 144 / 25.4; // half points
constexpr double kPad = 6;
constexpr int kTitleSize = 20;
constexpr int kCaptionSize = 15;
constexpr int kLabelSize = 14;
constexpr int kSmallestLabel = 10;
const QColor kBlue(0x2a, 0x6f, 0xb8);

// Measures with the same FontOf that Paint draws with, so a width computed here matches the text
// as painted at canvas scale.
double TextWidth(const QString& family, int size, const QString& text, bool bold = false)
{
    return QFontMetricsF(FontOf(family, size, bold)).horizontalAdvance(text);
}

double LineHeight(const QString& family, int size)
{
    return QFontMetricsF(FontOf(family, size)).height();
}

// A step of 1, 2 or 5 times a power of ten giving about `ticks` ticks up to `top`.
double NiceStep(double top, int ticks)
{
    // A top of zero or less has no logarithm, so a step of 1 is returned instead.
    if (top <= 0)
        return 1;
    const double raw = top / ticks;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    // The first multiplier whose step covers raw is chosen. For top 37 and 5 ticks, raw is 7.4 and
    // power is 1, so the step is 10; for top 1234, raw 246.8 and power 100 give 250.
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (raw <= m * power)
            return m * power;
    return 10 * power;
}

// The text cut into lines of at most `width`, Chinese text anywhere, other text at spaces where it can.
QStringList Wrapped(const QString& family, int size, const QString& text, double width)
{
    QTextLayout layout(text, FontOf(family, size));
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    // Each createLine takes the next stretch of text that fits the width; the trimmed copy drops
    // the space at a break, so a wrapped line centres on its words.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

ChartPainter::TText Text(const QRectF& rect, const QString& text, int size, int flags, bool bold = false)
{
    ChartPainter::TText t;
    t.Rect = rect;
    t.Text = text;
    t.Size = size;
    t.Flags = flags;
    t.Bold = bold;
    return t;
}

// The value axis: its top, step, and labels.
struct TScale
{
    double Top = 1;
    double Step = 1;
    QStringList Labels;
};

TScale ScaleOf(const QList<double>& values)
{
    // Starting at 0 means negative values never raise the top.
    double top = 0;
    for (double v : values)
        top = qMax(top, v);
    TScale scale;
    scale.Step = NiceStep(top > 0 ? top : 1, 5);
    // Top is the step times the number of steps needed to reach the largest value, with at least
    // one step; the 1e-9 keeps an exact multiple from gaining a step through rounding. With a
    // largest value of 37, the step is 10 and Top is 40; when every value is zero, NiceStep(1, 5)
    // gives 0.2 and Top is 0.2.
    scale.Top = scale.Step * qMax(1.0, std::ceil(top / scale.Step - 1e-9));
    // The half step of slack keeps the label at Top when repeated additions land just above it.
    for (double v = 0; v <= scale.Top + scale.Step / 2; v += scale.Step)
        scale.Labels << ChartPainter::AxisNumber(v, scale.Step);
    return scale;
}

// Title, the caption of what was left out, or the note of an empty chart: returns the top of the plot.
double LayOutHead(ChartPainter::TLayout& layout, const TReportChart& chart, const QString& family)
{
    const double width = layout.Canvas.width();
    double y = 0;
    const double titleHeight = LineHeight(family, kTitleSize);
    layout.Texts << Text(QRectF(0, y, width, titleHeight), chart.Title, kTitleSize, Qt::AlignCenter, true);
    y += titleHeight;
    // The caption appears only when items were left out of the chart; both numbers use Chinese
    // locale grouping, for example 1,234 and 5,678.90.
    if (chart.RestCount > 0) {
        const double captionHeight = LineHeight(family, kCaptionSize);
        const QString caption = QStringLiteral("其余 %1 项合计 %2 元")
                                    .arg(QLocale(QLocale::Chinese, QLocale::China).toString(chart.RestCount))
                                    .arg(QLocale(QLocale::Chinese, QLocale::China).toString(chart.Rest, 'f', 2));
        layout.Texts << Text(QRectF(0, y, width, captionHeight), caption, kCaptionSize, Qt::AlignCenter);
        y += captionHeight;
    }
    return y + kPad;
}

// Bars and lines over categories along the bottom, the value axis at the left.
void LayOutUpright(ChartPainter::TLayout& layout, const TReportChart& chart, const QString& family, double top)
{
    const QSizeF canvas = layout.Canvas;
    const int n = int(chart.Values.size());
    const TScale scale = ScaleOf(chart.Values);
    double axisWidth = 0;
    for (const QString& label : scale.Labels)
        axisWidth = qMax(axisWidth, TextWidth(family, kLabelSize, label));
    const double left = axisWidth + kPad;
    const double right = canvas.width() - kPad;
    // n is at least 1 here, because Layout handles a chart without values before calling this.
    const double slot = (right - left) / n;
    const bool line = chart.Kind == TReportChartSpec::Line;

    // The category labels: every one for bars, level if they fit side by side, else upright, smaller if need
    // be; a line labels every k-th point, level.
    int size = kLabelSize;
    double widest = 0;
    auto measure = [&] {
        widest = 0;
        for (const QString& label : chart.Labels)
            widest = qMax(widest, TextWidth(family, size, label));
    };
    measure();
    // Upright labels may take at most 45 per cent of the height below the head.
    const double room = (canvas.height() - top) * 0.45;
    bool upright = false;
    int every = 1;
    // Labels too wide for their bar: wrapped under it in up to three lines where they fit so, else upright.
    QList<QStringList> wrapped;
    int mostLines = 1;
    if (line) {
        // A line labels every k-th point so that each label, with a pad on both sides, fits its
        // slots: a widest label of 60 on slots of 20 gives ceil(72 / 20) = 4.
        every = qMax(1, int(std::ceil((widest + 2 * kPad) / slot)));
    } else if (widest > slot - 2) {
        for (const QString& label : chart.Labels) {
            wrapped << Wrapped(family, size, label, slot - 4);
            mostLines = qMax(mostLines, int(wrapped.last().size()));
            for (const QString& piece : wrapped.last())
                if (TextWidth(family, size, piece) > slot - 2)
                    mostLines = 99; // a word longer than the bar is wide
        }
        // More than three lines, or a piece still wider than the bar, turns all labels upright;
        // the font then shrinks one pixel at a time, down to kSmallestLabel, until the widest
        // label fits the room and one line's height fits the slot.
        if (mostLines > 3) {
            wrapped.clear();
            mostLines = 1;
            upright = true;
            while ((widest > room || LineHeight(family, size) > slot) && size > kSmallestLabel) {
                --size;
                measure();
            }
        }
    }
    const double labelHeight = upright ? qMin(widest, room) + kPad : mostLines * LineHeight(family, size) + kPad / 2;
    const double bottom = canvas.height() - labelHeight;
    // Half a label line below the head, so the top axis number, which is centred on its grid line,
    // stays clear of the head.
    const double plotTop = top + LineHeight(family, kLabelSize) / 2;
    // Maps a value to a height: 0 goes to bottom and scale.Top to plotTop; negative values sit on
    // the baseline.
    auto y = [&](double v) { return bottom - (bottom - plotTop) * (qMax(0.0, v) / scale.Top); };

    for (int i = 0; i < scale.Labels.size(); ++i) {
        const double v = i * scale.Step;
        const double at = y(v);
        layout.Grid << QLineF(left, at, right, at);
        const double h = LineHeight(family, kLabelSize);
        // Each axis number is right-aligned in the column left of the plot and centred on its grid
        // line.
        layout.Texts << Text(
            QRectF(0, at - h / 2, axisWidth, h), scale.Labels.at(i), kLabelSize, Qt::AlignRight | Qt::AlignVCenter);
    }
    layout.Axes << QLineF(left, bottom, right, bottom) << QLineF(left, plotTop, left, bottom);
    int lastLabel = -1; ///< where the last category label is in layout.Texts
    for (int i = 0; i < n; ++i) {
        const double x = left + slot * i;
        const double centre = x + slot / 2;
        if (line) {
            layout.Line << QPointF(centre, y(chart.Values.at(i)));
            // The hover mark is the whole column of the slot, not just the point.
            layout.Marks << ChartPainter::TMark {QRectF(x, plotTop, slot, bottom - plotTop), i};
        } else {
            // The bar fills the middle 70 per cent of its slot, leaving 15 per cent on each side
            // between neighbours.
            const QRectF bar(x + slot * 0.15, y(chart.Values.at(i)), slot * 0.7, bottom - y(chart.Values.at(i)));
            layout.Bars << bar;
            layout.Marks << ChartPainter::TMark {QRectF(x, plotTop, slot, bottom - plotTop), i};
        }
        // For bars, every stays 1, so each category gets its label.
        if (i % every != 0)
            continue;
        // Wrapped labels stack their lines under the bar, one line height apart.
        if (!wrapped.isEmpty()) {
            const double h = LineHeight(family, size);
            for (int l = 0; l < wrapped.at(i).size(); ++l) {
                ChartPainter::TText piece = Text(QRectF(x, bottom + kPad / 4 + l * h, slot, h), wrapped.at(i).at(l),
                    size, Qt::AlignHCenter | Qt::AlignTop);
                piece.Category = true;
                layout.Texts << piece;
            }
            continue;
        }
        ChartPainter::TText label;
        if (upright) {
            const double h = LineHeight(family, size);
            // The box is one line wide, centred on the slot, and as deep as the label band; right
            // alignment in the turned box puts the end of each label just under the axis.
            label = Text(QRectF(centre - h / 2, bottom + kPad / 2, h, labelHeight - kPad), chart.Labels.at(i), size,
                Qt::AlignRight | Qt::AlignVCenter);
            label.Upright = true;
        } else {
            // A line's label may be wider than its slot, so it is centred on its point and then
            // held between the right edge of the axis numbers (left - kPad equals axisWidth) and
            // the right edge of the canvas.
            const double w = line ? qMax(slot, widest + kPad) : slot;
            // Clear of the axis numbers at the left, inside the chart at the right.
            const double x0 = qBound(qMin(left - kPad, centre - slot / 2), centre - w / 2, canvas.width() - w);
            label = Text(QRectF(x0, bottom + kPad / 4, w, labelHeight - kPad / 4), chart.Labels.at(i), size,
                Qt::AlignHCenter | Qt::AlignTop);
        }
        label.Category = true;
        // A label pushed inside the chart at either end may meet its neighbour: the end's label gives way at the
        // left, the last one at the right, so the labels keep their even spacing.
        if (line && lastLabel >= 0 && layout.Texts.at(lastLabel).Rect.intersects(label.Rect)) {
            // In a line chart, lastLabel indexes the last text appended, so removeAt drops just
            // that label, and lastLabel is set again after it.
            if (i != every)
                continue;
            layout.Texts.removeAt(lastLabel);
        }
        lastLabel = int(layout.Texts.size());
        layout.Texts << label;
    }
    // Dots on the points are drawn for at most 60 points; beyond that, the line is drawn alone.
    layout.LinePoints = line && n <= 60;
}

// A bar per row, largest at the top, labels wrapped beside them, the value at each bar's end.
void LayOutSideways(ChartPainter::TLayout& layout, const TReportChart& chart, const QString& family, double top)
{
    const QSizeF canvas = layout.Canvas;
    const int n = int(chart.Values.size());
    const TScale scale = ScaleOf(chart.Values);
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    const int valueSize = kLabelSize - 2;
    double valueWidth = 0;
    // Values are measured as they will be printed, with two decimals and grouping, so the widest
    // one reserves its room at the right.
    for (double v : chart.Values)
        valueWidth = qMax(valueWidth, TextWidth(family, valueSize, chinese.toString(v, 'f', 2)));
    const double axisHeight = LineHeight(family, kLabelSize) + kPad / 2;
    const double bottom = canvas.height() - axisHeight;
    // Each category gets an equal row; n is at least 1, as Layout checks.
    const double rowHeight = (bottom - top) / n;

    // As wide as the longest title needs, at most 45 per cent of the chart; as many lines as a row holds.
    int size = kLabelSize - 1;
    double labelWidth = 0;
    QList<QStringList> lines;
    auto wrap = [&] {
        labelWidth = 0;
        for (const QString& label : chart.Labels)
            labelWidth = qMax(labelWidth, TextWidth(family, size, label));
        labelWidth = qMin(labelWidth, canvas.width() * 0.45);
        lines.clear();
        int most = 1;
        for (const QString& label : chart.Labels) {
            lines << Wrapped(family, size, label, labelWidth);
            most = qMax(most, int(lines.last().size()));
        }
        // The check passes when the tallest wrapped label fits its row.
        return most * LineHeight(family, size) <= rowHeight;
    };
    // The font shrinks one pixel at a time from 13; once kSmallestLabel is reached, the wrap at
    // that size is kept even if it overflows the rows.
    while (!wrap() && size > kSmallestLabel)
        --size;
    const double left = labelWidth + kPad;
    // The axis ends short of the widest value, so a bar reaching scale.Top still has its value
    // inside the canvas.
    const double right = canvas.width() - valueWidth - kPad;
    auto x = [&](double v) { return left + (right - left) * (qMax(0.0, v) / scale.Top); };
    for (int i = 0; i < scale.Labels.size(); ++i) {
        const double at = x(i * scale.Step);
        layout.Grid << QLineF(at, top, at, bottom);
        const double w = TextWidth(family, kLabelSize, scale.Labels.at(i)) + kPad;
        // Each axis number is centred under its grid line, but pulled left where it would run past
        // the right edge of the canvas.
        layout.Texts << Text(QRectF(qMin(at - w / 2, canvas.width() - w), bottom + kPad / 2, w, axisHeight - kPad / 2),
            scale.Labels.at(i), kLabelSize, Qt::AlignHCenter | Qt::AlignTop);
    }
    layout.Axes << QLineF(left, top, left, bottom) << QLineF(left, bottom, right, bottom);
    const double lineHeight = LineHeight(family, size);
    for (int i = 0; i < n; ++i) {
        const double rowTop = top + rowHeight * i;
        // The bar takes the middle 60 per cent of its row's height.
        const QRectF bar(left, rowTop + rowHeight * 0.2, x(chart.Values.at(i)) - left, rowHeight * 0.6);
        layout.Bars << bar;
        // The hover mark spans the full width of the row, label included.
        layout.Marks << ChartPainter::TMark {QRectF(0, rowTop, canvas.width(), rowHeight), i};
        const QStringList& rows = lines.at(i);
        // The label's lines are centred vertically in the row.
        const double textTop = rowTop + (rowHeight - rows.size() * lineHeight) / 2;
        for (int l = 0; l < rows.size(); ++l) {
            ChartPainter::TText label = Text(QRectF(0, textTop + l * lineHeight, labelWidth, lineHeight), rows.at(l),
                size, Qt::AlignRight | Qt::AlignVCenter);
            label.Category = true;
            layout.Texts << label;
        }
        const double h = LineHeight(family, valueSize);
        // The value sits half a pad to the right of the bar's end, centred on the bar.
        layout.Texts << Text(QRectF(bar.right() + kPad / 2, bar.center().y() - h / 2, valueWidth + kPad / 2, h),
            chinese.toString(chart.Values.at(i), 'f', 2), valueSize, Qt::AlignLeft | Qt::AlignVCenter);
    }
}
} // namespace

// For example, 120 by 80 mm gives a canvas of about 680 by 454 units.
QSizeF ChartPainter::CanvasOf(double widthMm, double heightMm)
{
    return QSizeF(widthMm * kUnitsPerMm, heightMm * kUnitsPerMm);
}

QString ChartPainter::AxisNumber(double value, double step)
{
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    if (value == 0)
        return QStringLiteral("0");
    // From a hundred thousand on, in 万 (ten thousands), with a decimal where the step needs one.
    if (step >= 10000 || value >= 100000) {
        const double wan = value / 10000;
        // Decimals follow the step: a multiple of 10,000 needs none, a multiple of 1,000 needs
        // one, and any other step needs two. With a step of 25,000, the value 50,000 gives 5.0,
        // trimmed to 5万, and 75,000 gives 7.5万.
        const int decimals = std::fmod(step, 10000) == 0 ? 0 : std::fmod(step, 1000) == 0 ? 1 : 2;
        QString text = chinese.toString(wan, 'f', decimals);
        // 5万 beside 2.5万 and 7.5万, not 5.0万.
        if (text.contains(QLatin1Char('.'))) {
            while (text.endsWith(QLatin1Char('0')))
                text.chop(1);
            if (text.endsWith(QLatin1Char('.')))
                text.chop(1);
        }
        return text + QStringLiteral("万");
    }
    // Below the 万 range the number is whole with grouping, such as 9,500, unless the step is under
    // 1: an all-zero chart's 0.2 shows as 0.20.
    const int decimals = step >= 1 ? 0 : 2;
    return chinese.toString(value, 'f', decimals);
}

QString ChartPainter::ValueTip(const TReportChart& chart, int index)
{
    // An index outside the values, such as a mark's default of -1, gives an empty tip.
    if (index < 0 || index >= chart.Values.size())
        return {};
    return QStringLiteral("%1\n%2 元")
        .arg(
            chart.Labels.at(index), QLocale(QLocale::Chinese, QLocale::China).toString(chart.Values.at(index), 'f', 2));
}

ChartPainter::TLayout ChartPainter::Layout(const TReportChart& chart, const QSizeF& canvas, const QString& family)
{
    TLayout layout;
    layout.Canvas = canvas;
    const double top = LayOutHead(layout, chart, family);
    // A chart without values gets its head and a centred note, with no axes, bars or marks.
    if (chart.Values.isEmpty()) {
        layout.Texts << Text(QRectF(0, top, canvas.width(), canvas.height() - top),
            QStringLiteral("所选范围内没有订单"), kCaptionSize + 3, Qt::AlignCenter);
        return layout;
    }
    // Horizontal bars are laid out sideways; every other kind, bars or a line, is laid out
    // upright.
    if (chart.Kind == TReportChartSpec::HorizontalBar)
        LayOutSideways(layout, chart, family, top);
    else
        LayOutUpright(layout, chart, family, top);
    return layout;
}

void ChartPainter::Paint(QPainter& painter, const TLayout& layout, const QRectF& target, const QString& family)
{
    // An empty canvas would put a zero in the scale divisions below, so nothing is drawn.
    if (layout.Canvas.isEmpty())
        return;
    painter.save();
    painter.translate(target.topLeft());
    // Canvas units map onto the target; width and height scale separately, so a target of another
    // shape stretches the chart.
    painter.scale(target.width() / layout.Canvas.width(), target.height() / layout.Canvas.height());
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPen grid(QColor(0xdd, 0xdd, 0xdd));
    grid.setWidthF(1);
    painter.setPen(grid);
    // Drawn back to front: grid, axes, bars, the line and its dots, then texts on top.
    painter.drawLines(layout.Grid);
    QPen axis(QColor(0x66, 0x66, 0x66));
    axis.setWidthF(1.2);
    painter.setPen(axis);
    painter.drawLines(layout.Axes);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kBlue);
    for (const QRectF& bar : layout.Bars)
        painter.drawRect(bar);
    if (!layout.Line.isEmpty()) {
        QPen pen(kBlue);
        pen.setWidthF(2.4);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(layout.Line);
        if (layout.LinePoints) {
            painter.setBrush(kBlue);
            for (const QPointF& point : layout.Line)
                painter.drawEllipse(point, 2.4, 2.4);
        }
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QColor(0x33, 0x33, 0x33));
    for (const TText& text : layout.Texts) {
        painter.setFont(FontOf(family, text.Size, text.Bold));
        if (!text.Upright) {
            // TextSingleLine keeps a text from wrapping again inside its box, since wrapping was
            // settled in the layout.
            painter.drawText(text.Rect, text.Flags | Qt::TextSingleLine, text.Text);
            continue;
        }
        painter.save();
        // Turned a quarter to the left about the box's bottom-left corner, the box's height
        // becomes the length the text runs along, so it reads bottom to top within the original
        // box.
        painter.translate(text.Rect.bottomLeft());
        painter.rotate(-90);
        painter.drawText(
            QRectF(0, 0, text.Rect.height(), text.Rect.width()), text.Flags | Qt::TextSingleLine, text.Text);
        painter.restore();
    }
    // Returns the painter to the state the caller passed in.
    painter.restore();
}
