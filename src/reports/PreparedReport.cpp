/*
 * Turns a template and its loaded rows into pages of band placements plus chart values, and fills
 * in memo texts only when a page's items are asked for. The constructor maps each band type to a
 * template band. Prepare first rebuilds the charts, then walks the master rows and their detail
 * ranges, stacking bands top-down and breaking pages. PageItems later resolves each placement's
 * memos through MemoText and PartText against the shared rows. OnPage copies the report, swaps in
 * a re-paged template and prepares the copy, so both share FData. Memo overrides and variables set
 * before a page is read show up in its texts.
 */
#include "PreparedReport.h"

#include <QDate>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace {
// FBandIndex gets one slot per band type value from 0 to PageFooter, so a type's int value indexes
// it directly.
constexpr int kBandTypes = int(TBandType::PageFooter) + 1;
// A master row is kept on one page with this many of its first detail rows.
constexpr int kKeepWithMaster = 2;
// Tolerance for summed floating-point heights, so a band that ends exactly on the bottom is not
// pushed to the next page.
constexpr double kEpsilon = 1e-6;

// Sums of a money column are shown through MoneyText (cents as two decimals, 12345 becomes
// "123.45"). Any other column is shown as a plain integer.
QString NumberText(const TReportDataset& set, int column, qint64 value)
{
    return set.Type(column) == TReportColumnType::Money ? TReportDataset::MoneyText(value) : QString::number(value);
}
} // namespace

TPreparedReport::TPreparedReport(TReportTemplate reportTemplate, TReportData data)
    : FTemplate(std::move(reportTemplate))
    , FData(std::make_shared<const TReportData>(std::move(data)))
{
    // When two bands share a type, the later one wins. Types without a band stay -1, which Prepare
    // and BuildCharts treat as absent.
    FBandIndex.assign(kBandTypes, -1);
    for (int i = 0; i < FTemplate.Bands().size(); ++i)
        FBandIndex[int(FTemplate.Bands().at(i).Type)] = i;
}

std::shared_ptr<TPreparedReport> TPreparedReport::OnPage(double width, double height) const
{
    // The copy carries memo overrides, variables and the FData pointer, so the rows are shared
    // rather than reloaded.
    auto moved = std::make_shared<TPreparedReport>(*this);
    moved->FTemplate = FTemplate.OnPage(width, height);
    // No stop flag is passed here, so the new layout always runs to the end.
    moved->Prepare();
    return moved;
}

void TPreparedReport::SetMemoText(const QString& name, const QString& text)
{
    // Overrides are kept only for memos the template has. They are keyed lower-case so MemoText
    // and NamedMemoText find them whatever case the name is given in.
    if (FTemplate.FindMemo(name))
        FMemoTexts.insert(name.toLower(), text);
}

QString TPreparedReport::NamedMemoText(const QString& name) const
{
    const TReportMemo* memo = FTemplate.FindMemo(name);
    if (!memo)
        return {};
    // With no override, the template's text is returned. An unknown name gives an empty string.
    return FMemoTexts.value(name.toLower(), memo->Text);
}

bool TPreparedReport::Prepare(const std::atomic_bool* stop)
{
    FPages.clear();
    // Charts are rebuilt before layout, so chart values are ready even when a stop cuts the layout
    // short.
    BuildCharts();
    // An empty index means a default-constructed report: there are no bands to place, so there are
    // no pages, and it reports as finished.
    if (FBandIndex.empty())
        return true;
    const QList<TReportBand>& bands = FTemplate.Bands();
    auto height = [&](TBandType type) {
        const int i = FBandIndex[int(type)];
        return i < 0 ? 0.0 : bands.at(i).Height;
    };
    // The body ends at the page height less both margins and the page footer. For example, 297 mm
    // paper with 10 mm margins and a 15 mm footer gives 262 mm.
    const double bottom = FTemplate.PageHeight() - 2 * FTemplate.Margin() - height(TBandType::PageFooter);
    double y = 0;
    double bodyTop = 0;
    // Appends the band at the current y and moves y down by its height. A type the template lacks
    // places nothing and takes no room.
    auto place = [&](TBandType type, int master, int detail) {
        const int i = FBandIndex[int(type)];
        if (i < 0)
            return;
        FPages.back().push_back({i, float(y), master, detail});
        y += bands.at(i).Height;
    };
    // Only the first page gets the report title and the chart. Every page starts with the page
    // header, which carries the master row that caused the break so its fields can show that row.
    auto newPage = [&](int master) {
        FPages.emplace_back();
        y = 0;
        if (FPages.size() == 1) {
            place(TBandType::ReportTitle, -1, -1);
            place(TBandType::Chart, -1, -1);
        }
        place(TBandType::PageHeader, master, -1);
        bodyTop = y;
    };
    // Breaks the page unless the band fits or the page has nothing yet to break from.
    auto room = [&](double needed, int master) {
        // The y > bodyTop test stops an endless run of empty pages when a band is taller than the
        // body. Such a band is placed on the fresh page and overflows instead.
        if (y + needed > bottom + kEpsilon && y > bodyTop + kEpsilon)
            newPage(master);
    };

    // The first page header carries master -1, so its master-row fields come out empty.
    newPage(-1);
    const double masterHeight = height(TBandType::MasterData);
    const double detailHeight = height(TBandType::DetailData);
    // Detail rows are placed only when the template has some detail band. Otherwise each master
    // stands alone and its detail range is skipped.
    const bool details = FBandIndex[int(TBandType::DetailData)] >= 0 || FBandIndex[int(TBandType::DetailHeader)] >= 0
        || FBandIndex[int(TBandType::DetailFooter)] >= 0;
    const int masters = FData->Master.RowCount();
    for (int m = 0; m < masters; ++m) {
        // The stop flag is read once every 4096 masters (when the low 12 bits of m are zero),
        // keeping the atomic load out of most iterations. A stop returns false and keeps the pages
        // placed so far.
        if (stop && (m & 4095) == 0 && stop->load(std::memory_order_relaxed))
            return false;
        const int first = FData->DetailBegin(m);
        const int end = FData->DetailEnd(m);
        const int count = details ? end - first : 0;
        // A master needs its own height plus the detail header and up to kKeepWithMaster detail
        // rows, so it is never left alone at a page's foot. With a 6 mm master, a 5 mm header and
        // 4 mm rows, a master with 10 details needs 6 + 5 + 2 × 4 = 19 mm.
        double needed = masterHeight;
        if (count > 0)
            needed += height(TBandType::DetailHeader) + std::min(count, kKeepWithMaster) * detailHeight;
        room(needed, m);
        place(TBandType::MasterData, m, -1);
        if (count == 0)
            continue;
        // The detail header is placed once per master, on the page where the master lands.
        // Continuation pages repeat the page header, not this one.
        place(TBandType::DetailHeader, m, -1);
        for (int d = first; d < end; ++d) {
            // Each detail row may break the page on its own, and the new page's header then
            // carries this master row.
            room(detailHeight, m);
            place(TBandType::DetailData, m, d);
        }
        room(height(TBandType::DetailFooter), m);
        place(TBandType::DetailFooter, m, -1);
    }
    // Master footer and summary belong to no master row (-1), so detail sums in them cover every
    // detail row.
    room(height(TBandType::MasterFooter), -1);
    place(TBandType::MasterFooter, -1, -1);
    room(height(TBandType::ReportSummary), -1);
    place(TBandType::ReportSummary, -1, -1);
    const int footer = FBandIndex[int(TBandType::PageFooter)];
    // Page footers are appended last to every page at the body's bottom, so they come after the
    // body placements in each page's list.
    if (footer >= 0)
        for (auto& page : FPages)
            page.push_back({footer, float(bottom), -1, -1});
    return true;
}

namespace {
// The periods of a time chart's labels: days "yyyy-MM-dd", months "yyyy-MM", years "yyyy" or hours "hh:00".
enum class TPeriod { None, Day, Month, Year, Hour };

// A period is chosen only when every label matches its pattern, trying day, month, year and hour
// in that order. A mix of month labels and year labels gives None.
TPeriod PeriodOf(const std::vector<std::pair<QString, double>>& points)
{
    static const QRegularExpression day(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    static const QRegularExpression month(QStringLiteral("^\\d{4}-\\d{2}$"));
    static const QRegularExpression year(QStringLiteral("^\\d{4}$"));
    static const QRegularExpression hour(QStringLiteral("^\\d{2}:00$"));
    if (points.empty())
        return TPeriod::None;
    for (const auto& [pattern, period] : {std::pair {&day, TPeriod::Day}, std::pair {&month, TPeriod::Month},
             std::pair {&year, TPeriod::Year}, std::pair {&hour, TPeriod::Hour}}) {
        bool all = true;
        for (const auto& point : points)
            all = all && pattern->match(point.first).hasMatch();
        if (all)
            return period;
    }
    return TPeriod::None;
}

// Every period from the first label to the last (every hour of the day), those without orders at 0: a time
// axis that skipped them would join the periods on either side as if they were adjacent.
void FillPeriods(std::vector<std::pair<QString, double>>& points)
{
    // The points arrive sorted by label. For these fixed-width forms that is also time order, so
    // the first and last labels give the range.
    const TPeriod period = PeriodOf(points);
    if (period == TPeriod::None)
        return;
    // A duplicate label keeps its last value, so the filled axis holds each label once.
    QHash<QString, double> values;
    for (const auto& point : points)
        values.insert(point.first, point.second);
    std::vector<std::pair<QString, double>> filled;
    auto add = [&](const QString& label) { filled.emplace_back(label, values.value(label, 0)); };
    const QString& first = points.front().first;
    const QString& last = points.back().first;
    switch (period) {
    case TPeriod::Hour:
        // Hours always fill the whole day, 00:00 to 23:00, whatever range the labels cover.
        for (int h = 0; h < 24; ++h)
            add(QStringLiteral("%1:00").arg(h, 2, 10, QLatin1Char('0')));
        break;
    case TPeriod::Year:
        // The counts are capped (10000 years, 100000 months or days) so a far-off label cannot
        // build a huge axis. A capped fill then lacks the later labels, and the check below keeps
        // the original points.
        for (int y = first.toInt(); y <= last.toInt() && filled.size() < 10000; ++y)
            add(QString::number(y));
        break;
    case TPeriod::Month: {
        // Months are walked as the first day of each month. A label that gives no valid date, such
        // as month 13, stops the loop at once.
        const QDate end = QDate::fromString(last + QStringLiteral("-01"), Qt::ISODate);
        for (QDate d = QDate::fromString(first + QStringLiteral("-01"), Qt::ISODate);
             d.isValid() && d <= end && filled.size() < 100000; d = d.addMonths(1))
            add(d.toString(QStringLiteral("yyyy-MM")));
        break;
    }
    case TPeriod::Day: {
        const QDate end = QDate::fromString(last, Qt::ISODate);
        for (QDate d = QDate::fromString(first, Qt::ISODate); d.isValid() && d <= end && filled.size() < 100000;
             d = d.addDays(1))
            add(d.toString(Qt::ISODate));
        break;
    }
    case TPeriod::None:
        break;
    }
    // Labels a period cannot hold (a day that does not exist, a store's odd text) keep the chart as it was.
    QSet<QString> kept;
    for (const auto& point : filled)
        kept.insert(point.first);
    // Any original label missing from the fill leaves the points as they were.
    for (const auto& point : points)
        if (!kept.contains(point.first))
            return;
    points.swap(filled);
}
} // namespace

// Each chart spec on the chart band becomes one TReportChart built from every row of its dataset:
// Dataset 0 is the master rows, and any other value is the detail rows.
void TPreparedReport::BuildCharts()
{
    FCharts.clear();
    const int chartBand = FBandIndex.empty() ? -1 : FBandIndex[int(TBandType::Chart)];
    if (chartBand < 0)
        return;
    for (const TReportChartSpec& spec : FTemplate.Bands().at(chartBand).Charts) {
        const TReportDataset& set = spec.Dataset == 0 ? FData->Master : FData->Detail;
        std::vector<std::pair<QString, double>> points;
        points.reserve(set.RowCount());
        for (int r = 0; r < set.RowCount(); ++r) {
            QString label = set.Text(r, spec.LabelColumn);
            // Empty labels get a fixed placeholder label, so their rows still show as a point of
            // their own.
            if (label.isEmpty())
                label = QStringLiteral("(空)");
            points.emplace_back(label, set.Value(r, spec.ValueColumn));
        }
        TReportChart chart;
        // By label, points are sorted as strings and then gap-filled when the labels are time
        // periods. Otherwise they go largest first, with a stable sort so equal values keep row
        // order.
        if (spec.Order == TReportChartSpec::ByLabel) {
            std::stable_sort(
                points.begin(), points.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            FillPeriods(points);
        } else {
            std::stable_sort(
                points.begin(), points.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
            // Only the first Largest points are kept, and the rest are summed into Rest and
            // counted in RestCount. For example, 12 points with Largest 10 keep 10 and fold 2.
            // Largest 0 or less keeps them all.
            if (spec.Largest > 0 && int(points.size()) > spec.Largest) {
                for (size_t i = size_t(spec.Largest); i < points.size(); ++i)
                    chart.Rest += points[i].second;
                chart.RestCount = int(points.size()) - spec.Largest;
                points.resize(size_t(spec.Largest));
            }
        }
        chart.Kind = spec.Kind;
        chart.Title = spec.Title;
        for (const auto& point : points) {
            chart.Labels << point.first;
            chart.Values << point.second;
        }
        FCharts << chart;
    }
}

// Page is 0-based, so page 0 prints as 1. TotalPages is the count of pages Prepare made.
QString TPreparedReport::PartText(
    const TMemoPart& part, const TReportMemo&, const TPlacement& placement, int page) const
{
    switch (part.Kind) {
    case TMemoPart::Literal:
        return part.Text;
    case TMemoPart::Page:
        return QString::number(page + 1);
    case TMemoPart::TotalPages:
        return QString::number(PageCount());
    case TMemoPart::Variable:
        // A variable never set gives an empty string.
        return FVariables.value(part.Text);
    case TMemoPart::Field: {
        const TReportDataset& set = part.Dataset == 0 ? FData->Master : FData->Detail;
        // A master field reads the placement's master row and a detail field its detail row. A -1
        // row, as in the title, summary or first page header, gives an empty text.
        const int row = part.Dataset == 0 ? placement.MasterRow : placement.DetailRow;
        if (row < 0 || row >= set.RowCount())
            return {};
        return set.Text(row, part.Column);
    }
    case TMemoPart::Sum:
    case TMemoPart::Count: {
        const TReportDataset& set = part.Dataset == 0 ? FData->Master : FData->Detail;
        // Detail rows summed within their master row where the band belongs to one, else all of them.
        int first = 0;
        int end = set.RowCount();
        // A detail aggregate in a band tied to a master covers only that master's detail range.
        if (part.Dataset == 1 && placement.MasterRow >= 0) {
            first = FData->DetailBegin(placement.MasterRow);
            end = FData->DetailEnd(placement.MasterRow);
        }
        // Count ignores the column and counts the rows in the range.
        if (part.Kind == TMemoPart::Count)
            return QString::number(end - first);
        // The sum goes through Number, so null and non-numeric cells add 0. Money stays in cents
        // until NumberText formats it.
        qint64 sum = 0;
        for (int r = first; r < end; ++r)
            sum += set.Number(r, part.Column);
        return NumberText(set, part.Column, sum);
    }
    }
    return {};
}

QString TPreparedReport::MemoText(const TReportMemo& memo, const TPlacement& placement, int page) const
{
    // An override for a named memo replaces all of its parts, fields included.
    if (!memo.Name.isEmpty()) {
        auto it = FMemoTexts.constFind(memo.Name.toLower());
        if (it != FMemoTexts.constEnd())
            return *it;
    }
    // A lone literal part is returned as it is, skipping the per-part loop.
    if (memo.Parts.size() == 1 && memo.Parts.front().Kind == TMemoPart::Literal)
        return memo.Parts.front().Text;
    QString text;
    for (const TMemoPart& part : memo.Parts)
        text += PartText(part, memo, placement, page);
    return text;
}

QList<TReportItem> TPreparedReport::PageItems(int page) const
{
    QList<TReportItem> items;
    // A page outside 0 to PageCount()-1 gives an empty list.
    if (page < 0 || page >= PageCount())
        return items;
    const double margin = FTemplate.Margin();
    for (const TPlacement& placement : FPages[page]) {
        const TReportBand& band = FTemplate.Bands().at(placement.Band);
        // Each memo and chart rectangle is moved by the margin and by the band's top on the page.
        // Items follow placement order, so page footer items come last.
        const QPointF origin(margin, margin + placement.Top);
        for (const TReportMemo& memo : band.Memos) {
            TReportItem item;
            item.Rect = memo.Rect.translated(origin);
            item.Text = MemoText(memo, placement, page);
            item.Style = &memo;
            items << item;
        }
        for (int c = 0; c < band.Charts.size(); ++c) {
            TReportItem item;
            item.Rect = band.Charts.at(c).Rect.translated(origin);
            item.Chart = c;
            items << item;
        }
    }
    return items;
}
