#pragma once

#include "PreparedReport.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

/// A prepared report as a spreadsheet reads it: the preview's column captions in its order (the page
/// header's memos, left to right), each master row with its detail rows under it, and the total rows of the
/// report's end (a row per line of the end's memos; a line left empty, such as a note with nothing to say, gives
/// none). Every band memo falls in the column whose caption stands above its left edge, so a template a
/// seller changed (columns moved, left out or added) gives its own table. The CSV and the xlsx are written
/// from it. Any thread; reads the report only.
class TReportTable
{
public:
    struct TCell
    {
        /// The text as the page shows it; empty for a number read straight from a row (see Raw).
        QString Text;
        bool Number = false; ///< a count or an amount alone, written as a number
        bool Money = false; ///< with two decimals
        /// A row's count or amount (in cents) as stored, when Text is empty: a report of a million rows is mostly
        /// numbers, written without a text on the way.
        bool HasRaw = false;
        qint64 Raw = 0;
        bool Outside = false; ///< holds what buyers or the marketplace wrote (titles, statuses, provinces)
        bool DateTime = false; ///< a stored date-time alone ("yyyy-MM-dd hh:mm:ss"), for a date cell
        double Value = 0; ///< the number, in yuan for money
    };
    enum class TRowKind { Master, Detail, Total };
    struct TRow
    {
        TRowKind Kind = TRowKind::Master;
        std::vector<TCell> Cells; ///< one per caption
    };

    explicit TReportTable(const TPreparedReport& report);

    const QStringList& Captions() const { return FCaptions; }
    /// Whether a column holds numbers in its master rows (for formats and widths).
    bool NumberColumn(int column) const { return FNumberColumns.at(size_t(column)); }
    /// A number cell's text: Text, or Raw with two decimals for money.
    static QString NumberText(const TCell& cell);
    /// The rows in order, built one at a time (the row given to `visit` is reused); `visit` returning false stops.
    /// `position` hears each master row before it is built, and the master row count at the end, with the count; false
    /// stops. False when stopped.
    bool ForEachRow(const std::function<bool(const TRow&)>& visit,
        const std::function<bool(int master, int masters)>& position = {}) const;

private:
    struct TPlaced
    {
        const TReportMemo* Memo;
        int Column;
    };
    void Place(const TReportBand* band, std::vector<TPlaced>& placed) const;
    void MakeRow(TRow& row, TRowKind kind, const std::vector<TPlaced>& memos, int band, int master, int detail) const;
    int ColumnAt(double left) const;

    const TPreparedReport& FReport;
    QStringList FCaptions;
    std::vector<double> FLefts; ///< each caption's left edge, mm
    std::vector<bool> FNumberColumns;
    std::vector<TPlaced> FMaster, FDetail, FMasterFooter;
    /// The report's end, a row per line of memos (memos on one top), top to bottom: the totals, then a note.
    std::vector<std::vector<TPlaced>> FSummaryLines;
    int FMasterBand = -1, FDetailBand = -1, FMasterFooterBand = -1, FSummaryBand = -1;
};
