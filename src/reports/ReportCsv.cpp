#include "ReportCsv.h"

#include "base/CsvField.h"

#include <QIODevice>
#include <charconv>

namespace {
class TCsvOut
{
public:
    explicit TCsvOut(QIODevice& out)
        : FOut(out)
        , FLine(FBuffer, TCsvStyle::Plain())
    { }
    void Field(const QString& text, TCsvText kind = TCsvText::Own) { FLine.Field(text.toUtf8(), kind); }
    /// A cell; numbers written straight from their value, as TReportDataset::Text() writes them (a report of
    /// a few hundred thousand rows is mostly numbers). Text columns hold what buyers and the marketplace
    /// wrote (titles, statuses, provinces).
    void Field(const TReportDataset& set, int row, int column)
    {
        if (set.IsNull(row, column) || !set.IsNumeric(column)) {
            Field(
                set.Text(row, column), set.Type(column) == TReportColumnType::Text ? TCsvText::Outside : TCsvText::Own);
            return;
        }
        const qint64 value = set.Number(row, column);
        char text[32];
        char* end = text;
        if (set.Type(column) == TReportColumnType::Money) {
            const quint64 whole = value < 0 ? 0 - quint64(value) : quint64(value);
            if (value < 0)
                *end++ = '-';
            end = std::to_chars(end, text + sizeof text, whole / 100).ptr;
            *end++ = '.';
            *end++ = char('0' + whole % 100 / 10);
            *end++ = char('0' + whole % 10);
        } else {
            end = std::to_chars(text, text + sizeof text, value).ptr;
        }
        FLine.Field(QByteArrayView(text, end - text));
    }
    bool EndLine()
    {
        FLine.End();
        return FBuffer.size() < (1 << 16) || Flush();
    }
    bool Flush()
    {
        const bool ok = FOut.write(FBuffer) == FBuffer.size();
        FBuffer.clear();
        return ok;
    }

private:
    QIODevice& FOut;
    QByteArray FBuffer;
    TCsvLine FLine;
};
} // namespace

bool WriteReportCsv(const TReportData& data, TReportKind kind, QIODevice& out)
{
    const TReportKindInfo& info = ReportKindInfo(kind);
    TCsvOut csv(out);
    if (out.write("\xEF\xBB\xBF") != 3)
        return false;
    const TReportDataset& master = data.Master;
    for (const QString& column : master.Columns())
        csv.Field(column);
    bool ok = csv.EndLine();
    for (int r = 0; ok && r < master.RowCount(); ++r) {
        for (int c = 0; c < master.ColumnCount(); ++c)
            csv.Field(master, r, c);
        ok = csv.EndLine();
    }
    if (ok && info.HasDetail()) {
        const TReportDataset& detail = data.Detail;
        const bool withKey = info.TimeFormat.isEmpty();
        ok = csv.EndLine();
        if (withKey)
            csv.Field(info.KeyColumn);
        for (const QString& column : detail.Columns())
            csv.Field(column);
        ok = ok && csv.EndLine();
        for (int m = 0; ok && m < master.RowCount(); ++m) {
            const QString key = withKey ? master.Text(m, 0) : QString();
            for (int d = data.DetailBegin(m); ok && d < data.DetailEnd(m); ++d) {
                if (withKey)
                    csv.Field(key, master.Type(0) == TReportColumnType::Text ? TCsvText::Outside : TCsvText::Own);
                for (int c = 0; c < detail.ColumnCount(); ++c)
                    csv.Field(detail, d, c);
                ok = csv.EndLine();
            }
        }
    }
    return ok && csv.Flush();
}
