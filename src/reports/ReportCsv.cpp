#include "ReportCsv.h"

#include <QIODevice>

namespace {
void AppendField(QByteArray& line, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    if (bytes.contains(',') || bytes.contains('"') || bytes.contains('\n') || bytes.contains('\r')) {
        QByteArray quoted = bytes;
        quoted.replace('"', "\"\"");
        line += '"' + quoted + '"';
    } else {
        line += bytes;
    }
}

class TCsvOut
{
public:
    explicit TCsvOut(QIODevice& out)
        : FOut(out)
    { }
    void Field(const QString& text)
    {
        if (!FFirst)
            FBuffer += ',';
        FFirst = false;
        AppendField(FBuffer, text);
    }
    bool EndLine()
    {
        FBuffer += '\n';
        FFirst = true;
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
    bool FFirst = true;
};
} // namespace

bool WriteReportCsv(const TReportData& data, int kind, QIODevice& out)
{
    const TReportKindInfo* info = ReportKindInfo(kind);
    if (!info)
        return false;
    TCsvOut csv(out);
    if (out.write("\xEF\xBB\xBF") != 3)
        return false;
    const TReportDataset& master = data.Master;
    for (const QString& column : master.Columns())
        csv.Field(column);
    bool ok = csv.EndLine();
    for (int r = 0; ok && r < master.RowCount(); ++r) {
        for (int c = 0; c < master.ColumnCount(); ++c)
            csv.Field(master.Text(r, c));
        ok = csv.EndLine();
    }
    if (ok && info->HasDetail()) {
        const TReportDataset& detail = data.Detail;
        const bool withKey = info->TimeFormat.isEmpty();
        ok = csv.EndLine();
        if (withKey)
            csv.Field(info->KeyColumn);
        for (const QString& column : detail.Columns())
            csv.Field(column);
        ok = ok && csv.EndLine();
        for (int m = 0; ok && m < master.RowCount(); ++m) {
            for (int d = data.DetailBegin(m); ok && d < data.DetailEnd(m); ++d) {
                if (withKey)
                    csv.Field(master.Text(m, 0));
                for (int c = 0; c < detail.ColumnCount(); ++c)
                    csv.Field(detail.Text(d, c));
                ok = csv.EndLine();
            }
        }
    }
    return ok && csv.Flush();
}
