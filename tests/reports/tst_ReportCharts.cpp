// The report charts as they come out on paper: each shipped template's chart painted at its printed size,
// and the texts it drew read back: no label shortened to "…", every hour of the day, long item titles whole,
// the rest of the items told in the caption, periods without orders kept on the time axis.
#include "reports/PreparedReport.h"
#include "reports/ReportPainter.h"
#include "reports/ReportRun.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTest>

namespace {
// One master row as the charts see it: its grouping key and an amount in yuan.
struct TRowValue
{
    QString Key;
    double Amount;
};

// A report of a grouping kind from its shipped template, its master rows given as key and amount.
std::shared_ptr<TPreparedReport> Report(TReportKind kind, const QList<TRowValue>& rows)
{
    TReportTemplate reportTemplate;
    if (!reportTemplate.Load(ReportTemplateFile(QStringLiteral(QM_REPORT_SOURCE_DIR), kind), kind))
        return nullptr;
    TReportData data = EmptyReportData(kind);
    const TReportKindInfo& info = ReportKindInfo(kind);
    for (const TRowValue& row : rows) {
        for (TReportRole role : info.MasterRoles) {
            switch (role) {
            case TReportRole::Key:
                data.Master.AppendText(row.Key);
                break;
            case TReportRole::Count:
                data.Master.AppendInteger(1);
                break;
            case TReportRole::Postage:
                data.Master.AppendCents(0);
                break;
            case TReportRole::Total:
            case TReportRole::Paid:
            case TReportRole::Net:
            case TReportRole::PerOrder:
                // One paid order without a refund: its amount is what it was paid and what is left of that.
                data.Master.AppendCents(qRound64(row.Amount * 100));
                break;
            case TReportRole::Orders:
                data.Master.AppendInteger(1);
                break;
            case TReportRole::Refund:
                data.Master.AppendCents(0);
                break;
            case TReportRole::Cost:
            case TReportRole::Profit:
            case TReportRole::Margin:
            case TReportRole::NetChange:
            case TReportRole::NetYearChange:
            case TReportRole::OrdersChange:
            case TReportRole::OrdersYearChange:
                // Costs and comparisons are left NULL, as for a shop with no cost data.
                data.Master.AppendNull();
                break;
            }
        }
        // Kinds with a detail band still need one range per master row; it is empty because no
        // detail rows are added.
        if (info.HasDetail())
            data.DetailRange.emplace_back(0, 0);
    }
    auto report = std::make_shared<TPreparedReport>(reportTemplate, data);
    report->Prepare();
    return report;
}

// The chart of page 1 painted at 300 dpi, as a printer gets it.
ChartPainter::TLayout Painted(const TPreparedReport& report)
{
    for (const TReportItem& item : report.PageItems(0)) {
        if (item.Chart < 0)
            continue;
        // 300 dots per inch over 25.4 mm per inch gives about 11.81 dots per mm, so a 100 mm wide
        // chart becomes 1181 pixels.
        const double dotsPerMm = 300 / 25.4;
        QImage image(
            qRound(item.Rect.width() * dotsPerMm), qRound(item.Rect.height() * dotsPerMm), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        return ReportPainter::PaintChart(painter, report.Charts().at(item.Chart),
            QRectF(QPointF(0, 0), QSizeF(image.size())), dotsPerMm, ReportPainter::FontFamily(report));
    }
    return {};
}

// Only the category-axis labels, in the order the painter drew them.
QStringList Categories(const ChartPainter::TLayout& layout)
{
    QStringList texts;
    for (const ChartPainter::TText& text : layout.Texts)
        if (text.Category)
            texts << text.Text;
    return texts;
}

// A title too long for one short label line; the index keeps each one distinct.
QString LongTitle(int i)
{
    return QStringLiteral("2024秋冬新款加厚羊毛围巾女士长款百搭保暖披肩款式%1号").arg(i);
}
} // namespace

// Lets QTest carry QList<TRowValue> as a data column.
Q_DECLARE_METATYPE(TRowValue)

class tst_ReportCharts : public QObject
{
    Q_OBJECT
private slots:
    void labelsAreDrawnWhole_data();
    void labelsAreDrawnWhole();
    void itemsChartKeepsTheRestOutOfTheBars();
    void timeAxisKeepsPeriodsWithoutOrders();
    void emptyReportSaysSo();
    void axisNumbers_data();
    void axisNumbers();
};

void tst_ReportCharts::labelsAreDrawnWhole_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QList<TRowValue>>("rows");
    QTest::addColumn<QStringList>("labels"); // every one drawn, in order; empty: not every one is labelled

    QList<TRowValue> hours {
        {QStringLiteral("09:00"), 1200.5}, {QStringLiteral("13:00"), 80}, {QStringLiteral("23:00"), 15}};
    QStringList allHours;
    for (int h = 0; h < 24; ++h)
        allHours << QStringLiteral("%1:00").arg(h, 2, 10, QLatin1Char('0'));
    QTest::newRow("hours") << int(TReportKind::Hours) << hours << allHours;

    QList<TRowValue> statuses {{QStringLiteral("交易成功"), 152000}, {QStringLiteral("卖家已发货，等待买家确认"), 9000},
        {QStringLiteral("买家已付款，等待卖家发货"), 4000}, {QStringLiteral("交易关闭"), 3000},
        {QStringLiteral("等待买家付款"), 800}, {QStringLiteral("退款中的订单"), 200}};
    QStringList statusLabels;
    for (const TRowValue& row : statuses)
        statusLabels << row.Key;
    QTest::newRow("statuses") << int(TReportKind::OrderStatuses) << statuses << statusLabels;

    QList<TRowValue> items;
    QStringList itemLabels;
    // Twenty long titles, each to be labelled in full, possibly split over two text pieces.
    for (int i = 0; i < 20; ++i) {
        items << TRowValue {LongTitle(i), 50000.0 - i * 1000};
        itemLabels << LongTitle(i);
    }
    QTest::newRow("items") << int(TReportKind::Items) << items << itemLabels;

    const char* provinces[] = {"广东省", "浙江省", "江苏省", "内蒙古自治区", "新疆维吾尔自治区", "广西壮族自治区",
        "黑龙江省", "上海", "北京", "宁夏回族自治区", "西藏自治区", "香港特别行政区", "澳门特别行政区", "四川省",
        "湖北省", "湖南省", "河南省", "河北省", "山东省", "福建省", "海外"};
    QList<TRowValue> places;
    QStringList placeLabels;
    // Only the first 20 of the 21 names are used.
    for (int i = 0; i < 20; ++i) {
        places << TRowValue {QString::fromUtf8(provinces[i]), 90000.0 - i * 4000};
        placeLabels << QString::fromUtf8(provinces[i]);
    }
    QTest::newRow("provinces") << int(TReportKind::Provinces) << places << placeLabels;

    QList<TRowValue> days;
    // 366 days of the leap year 2024 are too many to label each one, so the expected list is empty
    // and the test checks a sample of labels instead.
    for (QDate d(2024, 1, 1); d <= QDate(2024, 12, 31); d = d.addDays(1))
        days << TRowValue {d.toString(Qt::ISODate), double(d.dayOfYear() * 10)};
    QTest::newRow("days of a year") << int(TReportKind::Days) << days << QStringList();
    QList<TRowValue> months;
    // 36 months, from 2022-01 to 2024-12.
    for (int m = 1; m <= 36; ++m)
        months << TRowValue {QDate(2022, 1, 1).addMonths(m - 1).toString(QStringLiteral("yyyy-MM")), 1000.0 * m};
    QTest::newRow("months") << int(TReportKind::Months) << months << QStringList();
}

void tst_ReportCharts::labelsAreDrawnWhole()
{
    QFETCH(int, kind);
    QFETCH(QList<TRowValue>, rows);
    QFETCH(QStringList, labels);
    const auto report = Report(TReportKind(kind), rows);
    QVERIFY(report);
    const ChartPainter::TLayout layout = Painted(*report);
    QVERIFY(!layout.Texts.isEmpty());
    const QString family = ReportPainter::FontFamily(*report);
    QList<QRectF> boxes;
    // Every text, category label or not, must be whole, not blank, fit its box and lie on the
    // canvas.
    for (const ChartPainter::TText& text : layout.Texts) {
        QVERIFY2(
            !text.Text.contains(QChar(0x2026)) && !text.Text.contains(QLatin1String("...")), qPrintable(text.Text));
        QVERIFY2(!text.Text.trimmed().isEmpty(), "an empty label");
        // The text fits its box: nothing of it is clipped on paper.
        QFont font(family);
        font.setPixelSize(text.Size);
        font.setBold(text.Bold);
        // Upright text runs along its box's height, so that is its room; the 0.5 pixel slack
        // allows for rounding.
        const double room = text.Upright ? text.Rect.height() : text.Rect.width();
        QVERIFY2(QFontMetricsF(font).horizontalAdvance(text.Text) <= room + 0.5, qPrintable(text.Text));
        // The canvas is grown by half a pixel on each side so rounding at the edge does not fail
        // the check.
        QVERIFY2(QRectF(QPointF(0, 0), layout.Canvas).adjusted(-0.5, -0.5, 0.5, 0.5).contains(text.Rect),
            qPrintable(text.Text));
        if (!text.Category)
            continue;
        // Category labels stand apart.
        for (const QRectF& other : boxes)
            QVERIFY2(!other.adjusted(0.5, 0.5, -0.5, -0.5).intersects(text.Rect), qPrintable(text.Text));
        boxes << text.Rect;
    }
    const QStringList drawn = Categories(layout);
    if (!labels.isEmpty()) {
        // Whole, in order; a long title may take two lines.
        QCOMPARE(drawn.join(QString()), labels.join(QString()));
    } else {
        // For days and months, at least four labels must be drawn, and each must be one of the
        // chart's labels; which ones is left to the painter.
        QVERIFY(drawn.size() >= 4);
        for (const QString& label : drawn)
            QVERIFY2(report->Charts().first().Labels.contains(label), qPrintable(label));
    }
}

void tst_ReportCharts::itemsChartKeepsTheRestOutOfTheBars()
{
    // Many small items whose sum dwarfs the largest.
    QList<TRowValue> items;
    // Twenty items from 50000 down to 31000, then 200 at 10000 each, which sum to 2,000,000, far
    // above the largest bar.
    for (int i = 0; i < 220; ++i)
        items << TRowValue {LongTitle(i), i < 20 ? 50000.0 - i * 1000 : 10000.0};
    const auto report = Report(TReportKind::Items, items);
    QVERIFY(report);
    const TReportChart& chart = report->Charts().first();
    QCOMPARE(chart.Kind, TReportChartSpec::HorizontalBar);
    // The chart keeps the first 20 items and puts the remaining 200 into RestCount and Rest
    // instead of a bar of their own.
    QCOMPARE(chart.Values.size(), 20);
    QVERIFY(!chart.Labels.contains(QStringLiteral("其余")));
    QCOMPARE(chart.RestCount, 200);
    QCOMPARE(chart.Rest, 2000000.0);
    const ChartPainter::TLayout layout = Painted(*report);
    QStringList texts;
    for (const ChartPainter::TText& text : layout.Texts)
        texts << text.Text;
    QVERIFY2(
        texts.contains(QStringLiteral("其余 200 项合计 2,000,000.00 元")), qPrintable(texts.join(QLatin1Char('\n'))));
    QCOMPARE(layout.Bars.size(), 20);
    // The largest at the top, and the bars in proportion: the smallest still a bar to see.
    QVERIFY(layout.Bars.first().top() < layout.Bars.last().top());
    // Widths in proportion give the last bar 31000 / 50000 = 0.62 of the first, above the 0.5
    // checked.
    QVERIFY(layout.Bars.last().width() > layout.Bars.first().width() * 0.5);
}

void tst_ReportCharts::timeAxisKeepsPeriodsWithoutOrders()
{
    // The rows are given out of order and with 2024-01 missing: the chart sorts them and fills the
    // gap with 0.
    const auto months = Report(TReportKind::Months,
        {{QStringLiteral("2023-11"), 100}, {QStringLiteral("2024-02"), 300}, {QStringLiteral("2023-12"), 200}});
    QVERIFY(months);
    QCOMPARE(months->Charts().first().Labels,
        (QStringList {QStringLiteral("2023-11"), QStringLiteral("2023-12"), QStringLiteral("2024-01"),
            QStringLiteral("2024-02")}));
    QCOMPARE(months->Charts().first().Values, (QList<double> {100, 200, 0, 300}));
    const auto years = Report(TReportKind::Years, {{QStringLiteral("2019"), 5}, {QStringLiteral("2021"), 7}});
    QCOMPARE(years->Charts().first().Labels,
        (QStringList {QStringLiteral("2019"), QStringLiteral("2020"), QStringLiteral("2021")}));
    // 2024 is a leap year, so 02-29 is inserted between the two days.
    const auto days = Report(TReportKind::Days, {{QStringLiteral("2024-02-28"), 1}, {QStringLiteral("2024-03-01"), 2}});
    QCOMPARE(days->Charts().first().Labels,
        (QStringList {QStringLiteral("2024-02-28"), QStringLiteral("2024-02-29"), QStringLiteral("2024-03-01")}));
    // One line point per day, the inserted day included.
    QCOMPARE(Painted(*days).Line.size(), 3);
    // A day that does not exist (a store may hold one): no day is dropped, none made up.
    const auto odd = Report(TReportKind::Days, {{QStringLiteral("2023-02-28"), 1}, {QStringLiteral("2023-02-30"), 2}});
    // 2023 has no 29 February to insert, and the impossible 30th stays as it came.
    QCOMPARE(odd->Charts().first().Labels, (QStringList {QStringLiteral("2023-02-28"), QStringLiteral("2023-02-30")}));
}

void tst_ReportCharts::emptyReportSaysSo()
{
    // For each of these kinds, an empty report must draw the message alone, with no bars, line or
    // grid.
    for (TReportKind kind : {TReportKind::Days, TReportKind::Items, TReportKind::Hours}) {
        const auto report = Report(kind, {});
        QVERIFY(report);
        const ChartPainter::TLayout layout = Painted(*report);
        QStringList texts;
        for (const ChartPainter::TText& text : layout.Texts)
            texts << text.Text;
        QVERIFY2(texts.contains(QStringLiteral("所选范围内没有订单")), qPrintable(texts.join(QLatin1Char('|'))));
        QVERIFY(layout.Bars.isEmpty() && layout.Line.isEmpty() && layout.Grid.isEmpty());
    }
}

void tst_ReportCharts::axisNumbers_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("step");
    QTest::addColumn<QString>("text");
    // Zero prints as 0 whatever the step.
    QTest::newRow("zero") << 0.0 << 20000.0 << QStringLiteral("0");
    QTest::newRow("small") << 800.0 << 200.0 << QStringLiteral("800");
    // Below the unit of ten thousand, the digits are printed with thousands commas.
    QTest::newRow("thousands") << 9500.0 << 500.0 << QStringLiteral("9,500");
    QTest::newRow("tens of thousands") << 25000.0 << 5000.0 << QStringLiteral("25,000");
    QTest::newRow("wan") << 120000.0 << 20000.0 << QStringLiteral("12万");
    QTest::newRow("wan, half steps") << 125000.0 << 25000.0 << QStringLiteral("12.5万");
    // The step decides the form as well as the value: 25000 by steps of 5000 prints as 25,000,
    // while 50000 by steps of 25000 prints in units of ten thousand.
    QTest::newRow("wan, whole among halves") << 50000.0 << 25000.0 << QStringLiteral("5万");
    // A count of ten-thousand units still takes thousands commas: 1,250.
    QTest::newRow("ten million") << 12500000.0 << 2500000.0 << QStringLiteral("1,250万");
    // The step also sets the decimals: 0.5 by steps of 0.1 keeps two places.
    QTest::newRow("fractions") << 0.5 << 0.1 << QStringLiteral("0.50");
}

void tst_ReportCharts::axisNumbers()
{
    QFETCH(double, value);
    QFETCH(double, step);
    QFETCH(QString, text);
    QCOMPARE(ChartPainter::AxisNumber(value, step), text);
}

QTEST_MAIN(tst_ReportCharts)
#include "tst_ReportCharts.moc"
