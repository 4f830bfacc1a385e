/*
 * Reads a report template's XML into bands, memos and charts, and binds every field it names to
 * the datasets of one report kind while reading. Parse resets the object and takes the title and
 * font from the root <report> element. It then walks the elements in order: <page> sets size and
 * margins, and <band> opens the band that later <memo> and <chart> elements attach to until its
 * end tag. Memo text goes through SplitText, ParseExpression and ParseField, which turn names into
 * dataset and column indexes. Any failure resets the template to its defaults and reports the line
 * and reason; after reading, band heights are checked against the page. OnPage rescales the
 * horizontal geometry for other paper.
 */
#include "ReportTemplate.h"

#include "ReportQuery.h"

#include <QFile>
#include <QXmlStreamReader>

namespace {
struct TBandName
{
    TBandType Type;
    const char* Name;
};
// Parse resolves a band's type attribute through this table, and BandTypeName reverses it; a type
// missing here gets an empty name.
const TBandName kBandNames[] = {
    {TBandType::ReportTitle, "ReportTitle"},
    {TBandType::Chart, "Chart"},
    {TBandType::PageHeader, "PageHeader"},
    {TBandType::MasterData, "MasterData"},
    {TBandType::DetailHeader, "DetailHeader"},
    {TBandType::DetailData, "DetailData"},
    {TBandType::DetailFooter, "DetailFooter"},
    {TBandType::MasterFooter, "MasterFooter"},
    {TBandType::ReportSummary, "ReportSummary"},
    {TBandType::PageFooter, "PageFooter"},
};

// What a template may name: the kind's datasets and their columns.
struct TBinding
{
    // Only the dataset names and columns of this empty data are consulted, never its rows.
    TReportData Data;
    // True only when the kind's detail dataset has columns; while false, no name resolves to index
    // 1.
    bool Detail = false;
    bool ByDayAlias = false;

    // Any index other than 0 gives the detail dataset, so callers pass only indexes that
    // DatasetIndex returned as non-negative.
    const TReportDataset* Set(int index) const { return index == 0 ? &Data.Master : &Data.Detail; }

    // Exact, case-sensitive match. The master is tried first, so a name shared by both datasets
    // binds to the master (0).
    int DatasetIndex(const QString& name) const
    {
        if (name == Data.Master.Name())
            return 0;
        if (Detail && (name == Data.Detail.Name() || (ByDayAlias && name == QLatin1String("frxDBDataset1"))))
            return 1;
        return -1;
    }
};

// "Dataset.Column" or Dataset."Column".
bool ParseField(const TBinding& binding, QString text, TMemoPart& part, QString& error)
{
    // The first dot splits, so "Orders.A.B" gives dataset "Orders" and column "A.B"; dot <= 0
    // rejects both a missing dot and a leading one.
    const int dot = text.indexOf(QLatin1Char('.'));
    if (dot <= 0) {
        error = QStringLiteral("'%1' is no Dataset.Column").arg(text);
        return false;
    }
    const QString set = text.left(dot).trimmed();
    QString column = text.mid(dot + 1).trimmed();
    // Quotes are stripped only when both ends carry one: Orders."Paid" binds column Paid, while a
    // lone quote stays as written.
    if (column.size() >= 2 && column.startsWith(QLatin1Char('"')) && column.endsWith(QLatin1Char('"')))
        column = column.mid(1, column.size() - 2);
    // Dataset and Column are written even when binding fails; every caller drops the part once
    // false comes back.
    part.Dataset = binding.DatasetIndex(set);
    if (part.Dataset < 0) {
        error = QStringLiteral("unknown dataset '%1'").arg(set);
        return false;
    }
    part.Column = binding.Set(part.Dataset)->ColumnIndex(column);
    if (part.Column < 0) {
        error = QStringLiteral("dataset '%1' has no column '%2'").arg(set, column);
        return false;
    }
    return true;
}

bool ParseExpression(const TBinding& binding, const QString& expression, TMemoPart& part, QString& error)
{
    // Page and TotalPages match in any case, with or without '#'; WhereSQL must match exactly.
    const QString e = expression.trimmed();
    if (e.compare(QLatin1String("Page"), Qt::CaseInsensitive) == 0
        || e.compare(QLatin1String("Page#"), Qt::CaseInsensitive) == 0) {
        part.Kind = TMemoPart::Page;
        return true;
    }
    if (e.compare(QLatin1String("TotalPages"), Qt::CaseInsensitive) == 0
        || e.compare(QLatin1String("TotalPages#"), Qt::CaseInsensitive) == 0) {
        part.Kind = TMemoPart::TotalPages;
        return true;
    }
    if (e == QLatin1String("WhereSQL")) {
        part.Kind = TMemoPart::Variable;
        part.Text = e;
        return true;
    }
    // Matches NAME(...) in any case and hands back what lies between the opening bracket and the
    // final ')', trimmed: "sum( Orders.Paid )" gives "Orders.Paid".
    auto function = [&](const char* name, QString& argument) {
        const QString head = QLatin1String(name) + QLatin1Char('(');
        if (!e.startsWith(head, Qt::CaseInsensitive) || !e.endsWith(QLatin1Char(')')))
            return false;
        argument = e.mid(head.size(), e.size() - head.size() - 1).trimmed();
        return true;
    };
    QString argument;
    if (function("SUM", argument)) {
        part.Kind = TMemoPart::Sum;
        if (!ParseField(binding, argument, part, error))
            return false;
        if (!binding.Set(part.Dataset)->IsNumeric(part.Column)) {
            error = QStringLiteral("SUM of the text column '%1'").arg(argument);
            return false;
        }
        return true;
    }
    if (function("COUNT", argument)) {
        part.Kind = TMemoPart::Count;
        // COUNT takes a dataset name alone, so Column stays -1.
        part.Dataset = binding.DatasetIndex(argument);
        if (part.Dataset < 0) {
            error = QStringLiteral("unknown dataset '%1'").arg(argument);
            return false;
        }
        return true;
    }
    // Anything else is tried as a plain field, so an unknown function fails with ParseField's
    // message.
    part.Kind = TMemoPart::Field;
    return ParseField(binding, e, part, error);
}

bool SplitText(const TBinding& binding, const QString& text, std::vector<TMemoPart>& parts, QString& error)
{
    // Alternates literal runs and bracketed expressions: "Total: [SUM(Orders.Paid)] yuan" gives a
    // literal "Total: ", a Sum part and a literal " yuan". Brackets do not nest, since the first
    // ']' after a '[' closes it, and empty text gives no parts.
    int at = 0;
    while (at < text.size()) {
        const int open = text.indexOf(QLatin1Char('['), at);
        const int end = open < 0 ? text.size() : open;
        // Two expressions side by side get no empty literal between them.
        if (end > at) {
            TMemoPart literal;
            literal.Text = text.mid(at, end - at);
            parts.push_back(literal);
        }
        if (open < 0)
            break;
        // A ']' with no '[' before it stays in the literal text.
        const int close = text.indexOf(QLatin1Char(']'), open);
        if (close < 0) {
            error = QStringLiteral("'[' without ']' in '%1'").arg(text);
            return false;
        }
        TMemoPart part;
        if (!ParseExpression(binding, text.mid(open + 1, close - open - 1), part, error))
            return false;
        parts.push_back(part);
        at = close + 1;
    }
    return true;
}

// An absent or empty attribute leaves `value` as the caller set it, so the caller's value is the
// default; zero is accepted, negatives and non-numbers are not.
bool ReadNumber(const QXmlStreamAttributes& attributes, const char* name, double& value, QString& error)
{
    const QStringView text = attributes.value(QLatin1String(name));
    if (text.isEmpty())
        return true;
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || v < 0) {
        error = QStringLiteral("%1=\"%2\" is no size in millimetres").arg(QLatin1String(name), text);
        return false;
    }
    value = v;
    return true;
}

// Any other spelling, including "True" or an absent attribute, reads as false.
bool ReadBool(const QXmlStreamAttributes& attributes, const char* name)
{
    const QStringView text = attributes.value(QLatin1String(name));
    return text == QLatin1String("true") || text == QLatin1String("1") || text == QLatin1String("yes");
}
} // namespace

QString TReportTemplate::BandTypeName(TBandType type)
{
    for (const TBandName& band : kBandNames)
        if (band.Type == type)
            return QLatin1String(band.Name);
    return {};
}

// The first band of that type; Parse refuses a second one, so after a successful Parse there is at
// most one.
const TReportBand* TReportTemplate::Band(TBandType type) const
{
    for (const TReportBand& band : FBands)
        if (band.Type == type)
            return &band;
    return nullptr;
}

// Band order, then memo order: the first match wins, as Parse does not refuse repeated names.
const TReportMemo* TReportTemplate::FindMemo(const QString& name) const
{
    for (const TReportBand& band : FBands)
        for (const TReportMemo& memo : band.Memos)
            if (memo.Name.compare(name, Qt::CaseInsensitive) == 0)
                return &memo;
    return nullptr;
}

bool TReportTemplate::Load(const QString& fileName, TReportKind kind, QString* error)
{
    QFile file(fileName);
    // An open failure reports QFile's own message; every other check happens in Parse.
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return Parse(file.readAll(), kind, error);
}

bool TReportTemplate::Parse(const QByteArray& xml, TReportKind kind, QString* errorOut)
{
    *this = TReportTemplate();
    // Cleared first so nothing from an earlier template survives, and the page defaults come back.
    TBinding binding;
    binding.Data = EmptyReportData(kind);
    binding.Detail = binding.Data.Detail.ColumnCount() > 0;
    binding.ByDayAlias = ReportKindInfo(kind).ByDayAlias;
    QString error;
    // Resetting again on failure leaves a default template rather than a half-read one; the reason
    // gets a "line N: " prefix.
    auto fail = [&](const QString& reason, qint64 line) {
        if (errorOut)
            *errorOut = QStringLiteral("line %1: %2").arg(line).arg(reason);
        *this = TReportTemplate();
        return false;
    };

    QXmlStreamReader reader(xml);
    if (!reader.readNextStartElement() || reader.name() != QLatin1String("report"))
        return fail(
            reader.hasError() ? reader.errorString() : QStringLiteral("no <report> element"), reader.lineNumber());
    const QXmlStreamAttributes top = reader.attributes();
    FTitle = top.value(QLatin1String("title")).toString();
    FFontFamily = top.value(QLatin1String("font")).toString();
    // 9 points unless the root sets font-size; each memo starts from this value and may override
    // it.
    double fontSize = 9;
    if (!ReadNumber(top, "font-size", fontSize, error))
        return fail(error, reader.lineNumber());

    TReportBand* band = nullptr;
    // Only start elements and the end of a band matter here; text, comments and the </report> tag
    // pass through the token loop untouched.
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::EndElement && reader.name() == QLatin1String("band")) {
            band = nullptr;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = reader.attributes();
        const qint64 line = reader.lineNumber();
        // A page element may come anywhere, but memo and chart default widths use the page and
        // margin as they stand when those elements are read. Example: width 210 with margin 10
        // passes, since 210 > 20.
        if (reader.name() == QLatin1String("page")) {
            if (!ReadNumber(a, "width", FPageWidth, error) || !ReadNumber(a, "height", FPageHeight, error)
                || !ReadNumber(a, "margin", FMargin, error))
                return fail(error, line);
            if (FPageWidth <= 2 * FMargin || FPageHeight <= 2 * FMargin)
                return fail(QStringLiteral("the margins leave no room on the page"), line);
        } else if (reader.name() == QLatin1String("band")) {
            // The band pointer is null outside a band, which makes a nested band detectable.
            if (band)
                return fail(QStringLiteral("a band inside a band"), line);
            const QString typeName = a.value(QLatin1String("type")).toString();
            const TBandName* found = nullptr;
            // Exact, case-sensitive names; the table holds no duplicates, so at most one candidate
            // matches.
            for (const TBandName& candidate : kBandNames)
                if (typeName == QLatin1String(candidate.Name))
                    found = &candidate;
            if (!found)
                return fail(QStringLiteral("unknown band type '%1'").arg(typeName), line);
            if (Band(found->Type))
                return fail(QStringLiteral("a second %1 band").arg(typeName), line);
            TReportBand next;
            next.Type = found->Type;
            if (!ReadNumber(a, "height", next.Height, error))
                return fail(error, line);
            const QString dataset = a.value(QLatin1String("dataset")).toString();
            // The two data bands must name their own dataset, MasterData the master (0) and
            // DetailData the detail (1); other bands' dataset attribute is ignored.
            if (next.Type == TBandType::MasterData || next.Type == TBandType::DetailData) {
                const int want = next.Type == TBandType::MasterData ? 0 : 1;
                if (binding.DatasetIndex(dataset) != want)
                    return fail(
                        QStringLiteral("%1 band bound to '%2', which is not the %3 dataset of this report")
                            .arg(typeName, dataset, want == 0 ? QStringLiteral("master") : QStringLiteral("detail")),
                        line);
            }
            FBands.append(next);
            // A new band is appended only while `band` is null, so this pointer is never held
            // across another append to FBands.
            band = &FBands.last();
        } else if (reader.name() == QLatin1String("memo")) {
            if (!band)
                return fail(QStringLiteral("a memo outside any band"), line);
            TReportMemo memo;
            memo.Name = a.value(QLatin1String("name")).toString();
            memo.FontSize = fontSize;
            // Defaults: the left edge, the band top, the full width between the margins, and a
            // height of -1 meaning "to the band's bottom".
            double left = 0, topMm = 0, width = FPageWidth - 2 * FMargin, height = -1;
            if (!ReadNumber(a, "left", left, error) || !ReadNumber(a, "top", topMm, error)
                || !ReadNumber(a, "width", width, error) || !ReadNumber(a, "height", height, error)
                || !ReadNumber(a, "font-size", memo.FontSize, error))
                return fail(error, line);
            // For a band 8 mm tall and top 3, the height becomes 5; a top below the band's bottom
            // gives 0.
            if (height < 0)
                height = qMax(0.0, band->Height - topMm);
            memo.Rect = QRectF(left, topMm, width, height);
            const QStringView align = a.value(QLatin1String("align"));
            memo.Align = align == QLatin1String("center") ? TReportMemo::Center
                : align == QLatin1String("right")         ? TReportMemo::Right
                                                          : TReportMemo::Left;
            memo.Bold = ReadBool(a, "bold");
            const QStringView frame = a.value(QLatin1String("frame"));
            // A comma list ORed together: "top,bottom" gives 3, and unknown words add nothing.
            for (const auto& piece : frame.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                const QStringView p = piece.trimmed();
                memo.Frame |= p == QLatin1String("box") ? TReportMemo::FrameBox
                    : p == QLatin1String("top")         ? TReportMemo::FrameTop
                    : p == QLatin1String("bottom")      ? TReportMemo::FrameBottom
                    : p == QLatin1String("left")        ? TReportMemo::FrameLeft
                    : p == QLatin1String("right")       ? TReportMemo::FrameRight
                                                        : 0;
            }
            memo.Fill = a.value(QLatin1String("fill")).toString();
            memo.Color = a.value(QLatin1String("color")).toString();
            // Consumes everything up to </memo>; a child element inside a memo is an error. On
            // that error the loop is left, and the reader's error is reported after it.
            memo.Text = reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
            if (reader.hasError())
                break;
            // Memo text is bound now, so a wrong field name fails the load rather than the
            // printing.
            if (!SplitText(binding, memo.Text, memo.Parts, error))
                return fail(error, line);
            band->Memos.append(memo);
        } else if (reader.name() == QLatin1String("chart")) {
            if (!band || band->Type != TBandType::Chart)
                return fail(QStringLiteral("a chart outside a Chart band"), line);
            TReportChartSpec chart;
            const QStringView chartKind = a.value(QLatin1String("kind"));
            // Any other kind reads as Bar, any order but "value" as ByLabel, and a missing or
            // non-numeric largest as 0.
            chart.Kind = chartKind == QLatin1String("line") ? TReportChartSpec::Line
                : chartKind == QLatin1String("hbar")        ? TReportChartSpec::HorizontalBar
                                                            : TReportChartSpec::Bar;
            chart.Order = a.value(QLatin1String("order")) == QLatin1String("value") ? TReportChartSpec::ByValue
                                                                                    : TReportChartSpec::ByLabel;
            chart.Title = a.value(QLatin1String("title")).toString();
            chart.Largest = a.value(QLatin1String("largest")).toInt();
            TMemoPart label, value;
            const QString set = a.value(QLatin1String("dataset")).toString();
            // Label and value are both read as fields of the one dataset attribute, so they always
            // share a dataset, which is taken from the label.
            if (!ParseField(binding, set + QLatin1Char('.') + a.value(QLatin1String("label")).toString(), label, error)
                || !ParseField(
                    binding, set + QLatin1Char('.') + a.value(QLatin1String("value")).toString(), value, error))
                return fail(error, line);
            if (!binding.Set(value.Dataset)->IsNumeric(value.Column))
                return fail(QStringLiteral("the chart's value column is no number"), line);
            chart.Dataset = label.Dataset;
            chart.LabelColumn = label.Column;
            chart.ValueColumn = value.Column;
            // The same geometry defaults and height rule as memos.
            double left = 0, topMm = 0, width = FPageWidth - 2 * FMargin, height = -1;
            if (!ReadNumber(a, "left", left, error) || !ReadNumber(a, "top", topMm, error)
                || !ReadNumber(a, "width", width, error) || !ReadNumber(a, "height", height, error))
                return fail(error, line);
            if (height < 0)
                height = qMax(0.0, band->Height - topMm);
            chart.Rect = QRectF(left, topMm, width, height);
            band->Charts.append(chart);
        } else {
            // Any other element, including a nested <report>, fails the load.
            return fail(QStringLiteral("unknown element <%1>").arg(reader.name()), line);
        }
    }
    if (reader.hasError())
        return fail(reader.errorString(), reader.lineNumber());
    if (!Band(TBandType::MasterData))
        return fail(QStringLiteral("no MasterData band"), reader.lineNumber());
    // With page 297, margin 10, a 15 mm header and a 10 mm footer: room 277, fixed 25, so no other
    // band may exceed 252. The two data bands also need a positive height. The line number is 0
    // because the check covers the whole file.
    const double room = FPageHeight - 2 * FMargin;
    double fixed = 0;
    for (const TReportBand& b : FBands)
        if (b.Type == TBandType::PageHeader || b.Type == TBandType::PageFooter)
            fixed += b.Height;
    for (const TReportBand& b : FBands) {
        if (b.Type == TBandType::PageHeader || b.Type == TBandType::PageFooter)
            continue;
        // A band taller than a page's free room would never find a page to go on.
        if (b.Height + fixed > room || (b.Type == TBandType::MasterData && b.Height <= 0)
            || (b.Type == TBandType::DetailData && b.Height <= 0))
            return fail(QStringLiteral("the %1 band's height does not fit a page").arg(BandTypeName(b.Type)), 0);
    }
    return true;
}

TReportTemplate TReportTemplate::OnPage(double width, double height) const
{
    // A copy; it is returned unchanged when the new paper cannot hold the bands.
    TReportTemplate moved = *this;
    // A band taller than the new page's free room would never find a page to go on.
    double tallest = 0;
    double fixed = 0;
    for (const TReportBand& band : FBands) {
        if (band.Type == TBandType::PageHeader || band.Type == TBandType::PageFooter)
            fixed += band.Height;
        else
            tallest = qMax(tallest, band.Height);
    }
    // The same fit rule as Parse, applied to the tallest band; the width must also exceed both
    // margins.
    if (width <= 2 * FMargin || height - 2 * FMargin < fixed + tallest)
        return moved;
    // Horizontal only, measured between the margins. Going from 210 to 297 mm with 10 mm margins
    // gives 277/190 ≈ 1.458, so a memo at x 20 and 50 wide moves to about 29.2 and 72.9. Tops,
    // heights and band heights stay as they are.
    const double scale = (width - 2 * FMargin) / (FPageWidth - 2 * FMargin);
    moved.FPageWidth = width;
    moved.FPageHeight = height;
    for (TReportBand& band : moved.FBands) {
        for (TReportMemo& memo : band.Memos)
            memo.Rect = QRectF(memo.Rect.x() * scale, memo.Rect.y(), memo.Rect.width() * scale, memo.Rect.height());
        for (TReportChartSpec& chart : band.Charts)
            chart.Rect =
                QRectF(chart.Rect.x() * scale, chart.Rect.y(), chart.Rect.width() * scale, chart.Rect.height());
    }
    return moved;
}

QString TemplateBrokenMessage(const QString& fileName)
{
    // The file name is appended as given, without quoting.
    return QStringLiteral("报表模板文件不存在或已损坏: ") + fileName;
}
