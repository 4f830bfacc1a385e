/*
 * Turns a prepared report into rows of cells under column captions, for spreadsheet export. The
 * constructor finds the bands and derives the captions and their left edges. It then assigns every
 * band memo to a column by its left edge, splits the summary memos into lines by their top, and
 * marks the numeric columns. ForEachRow walks the master rows with their details, then the footer,
 * the summary lines or a computed total, filling one reused TRow through MakeRow.
 */
#include "ReportTable.h"

#include <algorithm>

namespace {
constexpr double kEdge = 0.5; // mm a memo may start left of its caption and still be under it

// Index of the first band of the given type, or -1 when there is none; every later band check
// tests for that -1.
int BandIndex(const TReportTemplate& t, TBandType type)
{
    for (int i = 0; i < t.Bands().size(); ++i)
        if (t.Bands().at(i).Type == type)
            return i;
    return -1;
}
} // namespace

TReportTable::TReportTable(const TPreparedReport& report)
    : FReport(report)
{
    const TReportTemplate& t = report.Template();
    FMasterBand = BandIndex(t, TBandType::MasterData);
    FDetailBand = BandIndex(t, TBandType::DetailData);
    FMasterFooterBand = BandIndex(t, TBandType::MasterFooter);
    FSummaryBand = BandIndex(t, TBandType::ReportSummary);
    // The columns: the page header's captions, or, without one, the master row's memos under their field names.
    std::vector<std::pair<double, QString>> columns;
    if (const TReportBand* header = t.Band(TBandType::PageHeader)) {
        for (const TReportMemo& memo : header->Memos)
            columns.emplace_back(memo.Rect.left(), memo.Text.trimmed());
    }
    // Fallback columns: a memo that is exactly one master field takes that field's column name as
    // its caption; any other memo keeps its raw text.
    if (columns.empty() && FMasterBand >= 0) {
        const TReportDataset& master = report.Data().Master;
        for (const TReportMemo& memo : t.Bands().at(FMasterBand).Memos) {
            QString caption = memo.Text;
            if (memo.Parts.size() == 1 && memo.Parts.front().Kind == TMemoPart::Field
                && memo.Parts.front().Dataset == 0)
                caption = master.Columns().at(memo.Parts.front().Column);
            columns.emplace_back(memo.Rect.left(), caption);
        }
    }
    // A stable sort keeps captions at equal left edges in band order, so ColumnAt maps a memo to
    // the last of them.
    std::stable_sort(columns.begin(), columns.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [left, caption] : columns) {
        FLefts.push_back(left);
        FCaptions << caption;
    }
    // With no caption at all, one empty column at 0 mm is made, so ColumnAt's default of 0 and
    // every row's cell index stay valid.
    if (FCaptions.isEmpty()) {
        FLefts.push_back(0);
        FCaptions << QString();
    }
    Place(FMasterBand < 0 ? nullptr : &t.Bands().at(FMasterBand), FMaster);
    Place(FDetailBand < 0 ? nullptr : &t.Bands().at(FDetailBand), FDetail);
    Place(FMasterFooterBand < 0 ? nullptr : &t.Bands().at(FMasterFooterBand), FMasterFooter);
    std::vector<TPlaced> summary;
    Place(FSummaryBand < 0 ? nullptr : &t.Bands().at(FSummaryBand), summary);
    // Summary memos are sorted by top and split wherever the top changes; e.g. tops 10, 10, 15
    // give two lines, the first with two memos.
    std::stable_sort(summary.begin(), summary.end(),
        [](const TPlaced& a, const TPlaced& b) { return a.Memo->Rect.top() < b.Memo->Rect.top(); });
    for (const TPlaced& placed : summary) {
        if (FSummaryLines.empty() || FSummaryLines.back().front().Memo->Rect.top() != placed.Memo->Rect.top())
            FSummaryLines.emplace_back();
        FSummaryLines.back().push_back(placed);
    }
    // A column counts as numeric when any master memo placed in it is a single numeric field of
    // the master data.
    FNumberColumns.assign(size_t(FCaptions.size()), false);
    for (const TPlaced& placed : FMaster) {
        const TReportMemo& memo = *placed.Memo;
        if (memo.Parts.size() == 1 && memo.Parts.front().Kind == TMemoPart::Field
            && report.Data().Master.IsNumeric(memo.Parts.front().Column))
            FNumberColumns[size_t(placed.Column)] = true;
    }
}

// Takes the last caption whose left edge is at most kEdge right of the memo's left. E.g. with
// lefts 0, 20, 40, a memo at 39.6 gives 2, one at 19.6 gives 1, one at 19 gives 0, and anything
// further left gives 0.
int TReportTable::ColumnAt(double left) const
{
    int column = 0;
    for (size_t i = 0; i < FLefts.size(); ++i)
        if (left + kEdge >= FLefts[i])
            column = int(i);
    return column;
}

void TReportTable::Place(const TReportBand* band, std::vector<TPlaced>& placed) const
{
    if (!band)
        return;
    for (const TReportMemo& memo : band->Memos)
        placed.push_back({&memo, ColumnAt(memo.Rect.left())});
}

// A cell without a raw value already carries its page text; raw money goes through MoneyText, and
// other raw numbers print as integers.
QString TReportTable::NumberText(const TCell& cell)
{
    if (!cell.HasRaw)
        return cell.Text;
    return cell.Money ? TReportDataset::MoneyText(cell.Raw) : QString::number(cell.Raw);
}

void TReportTable::MakeRow(
    TRow& row, TRowKind kind, const std::vector<TPlaced>& memos, int band, int master, int detail) const
{
    row.Kind = kind;
    row.Cells.resize(size_t(FCaptions.size()));
    for (TCell& cell : row.Cells)
        cell = TCell();
    const TPreparedReport::TPlacement placement {band, 0, master, detail};
    const TReportData& data = FReport.Data();
    for (const TPlaced& placed : memos) {
        const TReportMemo& memo = *placed.Memo;
        TCell& cell = row.Cells[size_t(placed.Column)];
        // The common cell, a field of the row alone: read straight from the rows.
        if (memo.Parts.size() == 1 && memo.Parts.front().Kind == TMemoPart::Field && cell.Text.isEmpty() && !cell.HasRaw
            && (memo.Name.isEmpty() || FReport.NamedMemoText(memo.Name) == memo.Text)) {
            // This path is taken only while the cell is still empty. For a named memo, the
            // report's text for that name must also equal the template's text; otherwise the memo
            // is rendered through MemoText below.
            const TMemoPart& part = memo.Parts.front();
            const TReportDataset& set = part.Dataset == 0 ? data.Master : data.Detail;
            const int r = part.Dataset == 0 ? master : detail;
            // An absent row (an index of -1 or out of range) or a null value leaves the cell
            // empty.
            if (r < 0 || r >= set.RowCount() || set.IsNull(r, part.Column))
                continue;
            // Numeric fields keep only the stored number and its double Value, so no text is built
            // for them.
            if (set.IsNumeric(part.Column)) {
                cell.Number = true;
                cell.HasRaw = true;
                cell.Money = set.Type(part.Column) == TReportColumnType::Money;
                cell.Raw = set.Number(r, part.Column);
                cell.Value = set.Value(r, part.Column);
                continue;
            }
            cell.Text = set.Text(r, part.Column);
            // A per-cent of the program's own ("-3.1%") is no outside text that a spreadsheet might run.
            cell.Outside =
                set.Type(part.Column) == TReportColumnType::Text && !ReportPercentColumn(set.Columns().at(part.Column));
            // Only text exactly 19 characters long is marked as a date-time, which is the length
            // of the full stored form.
            cell.DateTime = set.Type(part.Column) == TReportColumnType::DateTime && cell.Text.size() == 19;
            continue;
        }
        // Any other memo is rendered by the report with this row's band, master and detail
        // indexes; an empty result adds nothing.
        const QString text = FReport.MemoText(memo, placement, 0);
        if (text.isEmpty())
            continue;
        if (!cell.Text.isEmpty() || cell.HasRaw) {
            // Two memos under one caption: side by side, as the page shows them.
            cell.Text = NumberText(cell) + QLatin1Char(' ') + text;
            // The merged cell is plain text, so its number, raw and date flags are cleared;
            // Outside is kept.
            cell.Number = cell.HasRaw = cell.DateTime = false;
            continue;
        }
        cell.Text = text;
        // Outside is set when any field of the memo is a text column.
        for (const TMemoPart& part : memo.Parts) {
            if (part.Kind != TMemoPart::Field)
                continue;
            const TReportDataset& set = part.Dataset == 0 ? data.Master : data.Detail;
            cell.Outside = cell.Outside || set.Type(part.Column) == TReportColumnType::Text;
        }
        if (memo.Parts.size() != 1)
            continue;
        const TMemoPart& part = memo.Parts.front();
        if (part.Kind == TMemoPart::Count) {
            cell.Number = true;
        } else if (part.Kind == TMemoPart::Sum) {
            const TReportDataset& set = part.Dataset == 0 ? data.Master : data.Detail;
            cell.Number = set.IsNumeric(part.Column);
            cell.Money = set.Type(part.Column) == TReportColumnType::Money;
        }
        if (cell.Number)
            cell.Value = text.toDouble(&cell.Number);
    }
}

bool TReportTable::ForEachRow(
    const std::function<bool(const TRow&)>& visit, const std::function<bool(int, int)>& position) const
{
    const TReportData& data = FReport.Data();
    // Without a master band there are no master or detail rows, only the total rows.
    const int masters = FMasterBand < 0 ? 0 : data.Master.RowCount();
    TRow row;
    for (int m = 0; m < masters; ++m) {
        if (position && !position(m, masters))
            return false;
        MakeRow(row, TRowKind::Master, FMaster, FMasterBand, m, -1);
        if (!visit(row))
            return false;
        if (FDetailBand < 0)
            continue;
        for (int d = data.DetailBegin(m); d < data.DetailEnd(m); ++d) {
            MakeRow(row, TRowKind::Detail, FDetail, FDetailBand, m, d);
            if (!visit(row))
                return false;
        }
    }
    if (FMasterFooterBand >= 0) {
        MakeRow(row, TRowKind::Total, FMasterFooter, FMasterFooterBand, -1, -1);
        if (!visit(row))
            return false;
    }
    for (size_t line = 0; line < FSummaryLines.size(); ++line) {
        MakeRow(row, TRowKind::Total, FSummaryLines[line], FSummaryBand, -1, -1);
        // A summary line that renders empty is skipped unless it is the first, so the first end
        // row is always visited.
        const bool empty = std::all_of(
            row.Cells.begin(), row.Cells.end(), [](const TCell& cell) { return cell.Text.isEmpty() && !cell.HasRaw; });
        if (line > 0 && empty)
            continue;
        if (!visit(row))
            return false;
    }
    if (FSummaryBand < 0 && FMasterFooterBand < 0) {
        // A template without a total row: the master rows' numbers added up under 合计.
        TRow total;
        total.Kind = TRowKind::Total;
        total.Cells.resize(size_t(FCaptions.size()));
        // Sums are 64-bit totals of the stored numbers, so money sums are in cents. E.g. 1250 and
        // 399 give 1649, which is shown through MoneyText with a Value of 16.49.
        std::vector<qint64> sums(total.Cells.size(), 0);
        for (const TPlaced& placed : FMaster) {
            const TReportMemo& memo = *placed.Memo;
            if (memo.Parts.size() != 1 || memo.Parts.front().Kind != TMemoPart::Field
                || !data.Master.IsNumeric(memo.Parts.front().Column))
                continue;
            const int column = memo.Parts.front().Column;
            qint64 sum = 0;
            for (int m = 0; m < masters; ++m)
                sum += data.Master.Number(m, column);
            TCell& cell = total.Cells[size_t(placed.Column)];
            cell.Number = true;
            cell.Money = data.Master.Type(column) == TReportColumnType::Money;
            cell.Text = cell.Money ? TReportDataset::MoneyText(sum) : QString::number(sum);
            cell.Value = cell.Money ? sum / 100.0 : double(sum);
        }
        // 合计 goes in the first column only when that column holds no sum.
        if (!total.Cells.front().Number)
            total.Cells.front().Text = QStringLiteral("合计");
        if (!visit(total))
            return false;
    }
    return !position || position(masters, masters);
}
