/*
 * Writes the report as CSV by walking TReportTable's captions and rows. Lines are built in one
 * buffer, which is flushed to the device whenever it reaches 64 KiB and once more at the end. Raw
 * numeric cells are formatted straight from their values, and text cells go through TCsvLine.
 */
#include "ReportCsv.h"

#include "ReportTable.h"
#include "base/CsvField.h"

#include <QIODevice>
#include <charconv>

namespace {
// A count, or cents with two decimals ("-0.05"), written straight into the line.
void AppendNumber(QByteArray& to, qint64 value, bool money)
{
    char text[32];
    char* end = text;
    if (money) {
        // The magnitude is taken as unsigned so that the most negative value does not overflow.
        // For example, -12345 gives "-", "123", "." and then "4" and "5", making "-123.45".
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
    to.append(text, end - text);
}
} // namespace

bool WriteReportCsv(const TPreparedReport& report, QIODevice& out)
{
    // The byte-order mark is written first, and a short write ends the export with false.
    if (out.write("\xEF\xBB\xBF") != 3)
        return false;
    const TReportTable table(report);
    QByteArray buffer;
    TCsvLine line(buffer, TCsvStyle::Plain());
    bool ok = true;
    auto endLine = [&] {
        line.End();
        // Written a block at a time: a sales list runs to a million lines.
        if (buffer.size() >= (1 << 16)) {
            // ok holds the result of the last flush, and the row callback returns it.
            ok = out.write(buffer) == buffer.size();
            buffer.clear();
        }
        return ok;
    };
    for (const QString& caption : table.Captions())
        line.Field(caption.toUtf8());
    endLine();
    table.ForEachRow([&](const TReportTable::TRow& row) {
        for (const TReportTable::TCell& cell : row.Cells) {
            if (cell.HasRaw)
                line.FieldWith([&cell](QByteArray& to) { AppendNumber(to, cell.Raw, cell.Money); });
            else
                line.Field(cell.Text.toUtf8(), cell.Outside ? TCsvText::Outside : TCsvText::Own);
        }
        return endLine();
    });
    // The last partial block is written here, and ok also carries any failed mid-way flush.
    return ok && out.write(buffer) == buffer.size();
}
