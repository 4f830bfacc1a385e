#include "ReportPainter.h"

#include "PreparedReport.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QLineSeries>
#include <QPainter>
#include <QValueAxis>

namespace {
QColor ColorOf(const QString& name, const QColor& fallback)
{
    const QColor color = QColor::fromString(name);
    return color.isValid() ? color : fallback;
}

Qt::Alignment AlignmentOf(const TReportMemo& memo)
{
    const Qt::Alignment horizontal = memo.Align == TReportMemo::Center ? Qt::AlignHCenter
        : memo.Align == TReportMemo::Right                             ? Qt::AlignRight
                                                                       : Qt::AlignLeft;
    return horizontal | Qt::AlignVCenter;
}
} // namespace

QString ReportPainter::FontFamily(const TPreparedReport& report)
{
    const QStringList families = QFontDatabase::families();
    const QString wanted = report.Template().FontFamily();
    if (!wanted.isEmpty() && families.contains(wanted, Qt::CaseInsensitive))
        return wanted;
    // Windows first, then the fonts Linux distributions ship for Chinese.
    for (const char* candidate : {"Microsoft YaHei", "SimSun", "WenQuanYi Micro Hei", "Noto Sans CJK SC",
             "Noto Sans SC", "Source Han Sans SC", "AR PL UMing CN"}) {
        if (families.contains(QLatin1String(candidate), Qt::CaseInsensitive))
            return QLatin1String(candidate);
    }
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
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.fillRect(device(QRectF(0, 0, t.PageWidth(), t.PageHeight())), Qt::white);
    QPen framePen(QColor(0x55, 0x55, 0x55));
    framePen.setWidthF(0.2 * dotsPerMm);
    const double padding = 1.2 * dotsPerMm;
    QFont font(family);
    for (const TReportItem& item : report.PageItems(page)) {
        const QRectF r = device(item.Rect);
        if (item.Chart >= 0) {
            if (item.Chart < report.Charts().size())
                PaintChart(painter, report.Charts().at(item.Chart), r, family);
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
        if (item.Text.isEmpty())
            continue;
        font.setPointSizeF(memo.FontSize);
        font.setBold(memo.Bold);
        painter.setFont(font);
        painter.setPen(ColorOf(memo.Color, Qt::black));
        const QRectF textRect = r.adjusted(padding, 0, -padding, 0);
        const QFontMetricsF metrics(font, painter.device());
        const QString text = metrics.elidedText(item.Text, Qt::ElideRight, textRect.width());
        painter.drawText(textRect, int(AlignmentOf(memo)) | Qt::TextSingleLine, text);
    }
    if (highlight.isValid())
        painter.fillRect(device(highlight), QColor(255, 200, 0, 90));
    painter.restore();
}

void ReportPainter::PaintChart(QPainter& painter, const TReportChart& data, const QRectF& target, const QString& family)
{
    // Laid out at 72 units per inch with fonts in pixels and scaled into the target, so the texts come out
    // at those point sizes whatever the device.
    const QSizeF logical(target.width() * 72.0 / painter.device()->logicalDpiX(),
        target.height() * 72.0 / painter.device()->logicalDpiY());
    QGraphicsScene scene;
    auto* chart = new QChart;
    scene.addItem(chart);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(2, 2, 2, 2));
    chart->legend()->hide();
    QFont titleFont(family);
    titleFont.setPixelSize(10);
    titleFont.setBold(true);
    chart->setTitleFont(titleFont);
    chart->setTitle(data.Title);
    QFont labelFont(family);
    labelFont.setPixelSize(7);
    const QColor blue(0x2a, 0x6f, 0xb8);

    auto* valueAxis = new QValueAxis;
    valueAxis->setLabelsFont(labelFont);
    valueAxis->setLabelFormat(QStringLiteral("%.0f"));
    double top = 0;
    for (double v : data.Values)
        top = qMax(top, v);
    valueAxis->setRange(0, top > 0 ? top * 1.1 : 1);
    valueAxis->applyNiceNumbers();
    chart->addAxis(valueAxis, Qt::AlignLeft);
    const int n = int(data.Values.size());
    if (data.Kind == TReportChartSpec::Line) {
        auto* series = new QLineSeries;
        for (int i = 0; i < n; ++i)
            series->append(i, data.Values.at(i));
        series->setPointsVisible(n <= 60);
        QPen pen(blue);
        pen.setWidthF(1.2);
        series->setPen(pen);
        chart->addSeries(series);
        // A long time axis labels every n-th point so the labels stay readable.
        auto* axis = new QCategoryAxis;
        axis->setLabelsFont(labelFont);
        axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        axis->setRange(-0.5, qMax(0.5, n - 0.5));
        // Level labels, as many as fit side by side: the axis shortens slanted labels to "...".
        const int step = qMax(1, (n + 7) / 8);
        for (int i = 0; i < n; i += step)
            axis->append(data.Labels.at(i), i);
        axis->setGridLineVisible(false);
        chart->addAxis(axis, Qt::AlignBottom);
        series->attachAxis(axis);
        series->attachAxis(valueAxis);
    } else {
        auto* set = new QBarSet(data.Title);
        for (double v : data.Values)
            *set << v;
        set->setColor(blue);
        set->setBorderColor(blue);
        auto* series = new QBarSeries;
        series->append(set);
        series->setBarWidth(0.7);
        chart->addSeries(series);
        auto* axis = new QBarCategoryAxis;
        axis->setLabelsFont(labelFont);
        QStringList labels;
        for (const QString& label : data.Labels) {
            // The axis keeps one category per distinct label.
            QString shown = label.size() > 6 ? label.left(5) + QStringLiteral("…") : label;
            while (labels.contains(shown))
                shown += QChar(0x200B);
            labels << shown;
        }
        axis->append(labels);
        axis->setLabelsAngle(n > 12 ? -90 : 0);
        axis->setGridLineVisible(false);
        chart->addAxis(axis, Qt::AlignBottom);
        series->attachAxis(axis);
        series->attachAxis(valueAxis);
    }
    chart->setGeometry(QRectF(QPointF(0, 0), logical));
    scene.setSceneRect(QRectF(QPointF(0, 0), logical));
    scene.render(&painter, target, scene.sceneRect(), Qt::IgnoreAspectRatio);
}
