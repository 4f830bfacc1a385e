#include "ReportCsv.h"

#include "ReportTable.h"
#include "base/CsvField.h"

#include <QIODevice>

bool WriteReportCsv(const TPreparedReport& report, QIODevice& out)
{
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
            ok = out.write(buffer) == buffer.size();
            buffer.clear();
        }
        return ok;
    };
    for (const QString& caption : table.Captions())
        line.Field(caption.toUtf8());
    endLine();
    table.ForEachRow([&](const TReportTable::TRow& row) {
        for (const TReportTable::TCell& cell : row.Cells)
            line.Field(cell.Text.toUtf8(), cell.Outside ? TCsvText::Outside : TCsvText::Own);
        return endLine();
    });
    return ok && out.write(buffer) == buffer.size();
}
