/*
 * Turns a CSV text, an xlsx sheet or a pasted tab-separated block into cost entries. Each source
 * is first scanned, up to HeaderSearchRows rows, for a header whose cleaned names match kNames;
 * that header gives a TLayout of role columns. The records after the header are gathered as
 * TRecord values, and ReadRecord turns each one into an entry or a failure in the shared
 * TCostRead. A text is tried with comma, tab and semicolon in turn. A pasted block without a
 * header gets a fixed layout chosen by its first non-blank row.
 */
#include "CostFile.h"

#include "CSVStream.h"
#include "DateTimeText.h"
#include "ImportSource.h"
#include "XlsxSheet.h"
#include "base/CsvField.h"

#include <QLocale>
#include <memory>

namespace {
// RoleCount sizes both kNames and TLayout::Column, so a new role needs a row of names and one more
// initial value there.
enum TColumnRole { crKind, crKey, crCode, crTitle, crCost, crFrom, crNote, RoleCount };

// The names a seller's own sheet may give a column, first the one the program writes.
const char16_t* const kNames[RoleCount][6] = {
    {u"类型", u"成本类型", u"依据", nullptr},
    {u"商家编码或宝贝标题", u"编码或标题", u"关键字", nullptr},
    {u"商家编码", u"编码", u"货号", u"商品编码", nullptr},
    {u"宝贝标题", u"商品标题", u"标题", u"宝贝名称", u"商品名称", nullptr},
    {u"单位成本", u"成本", u"成本价", u"进价", u"单位成本(元)", nullptr},
    {u"起始日期", u"生效日期", u"开始日期", u"日期", nullptr},
    {u"备注", u"说明", nullptr},
};

/// Where each role's column is; -1 when absent.
struct TLayout
{
    // One -1 per role before RoleCount, so every column starts out absent.
    int Column[RoleCount] = {-1, -1, -1, -1, -1, -1, -1};

    // A header needs the cost column and at least one column that can give the key.
    bool Usable() const
    {
        return Column[crCost] >= 0 && (Column[crKey] >= 0 || Column[crCode] >= 0 || Column[crTitle] >= 0);
    }
};

// Spaces are removed and full-width brackets become ASCII ones, so "单位成本（元）" matches the listed
// name "单位成本(元)".
QString Normal(QString name)
{
    name.remove(QLatin1Char(' '));
    name.replace(QStringLiteral("（"), QStringLiteral("("));
    name.replace(QStringLiteral("）"), QStringLiteral(")"));
    return name.trimmed();
}

TLayout HeaderLayout(const QStringList& fields)
{
    TLayout layout;
    // Each role takes the first column whose cleaned name is any of its names; a later column with
    // another of its names is ignored.
    for (int i = 0; i < fields.size(); ++i) {
        const QString name = Normal(fields[i]);
        for (int role = 0; role < RoleCount; ++role)
            for (int n = 0; kNames[role][n]; ++n)
                if (layout.Column[role] < 0 && name == QString::fromUtf16(kNames[role][n]))
                    layout.Column[role] = i;
    }
    return layout;
}

struct TRecord
{
    qint64 Line = 0;
    QStringList Fields;
    QList<bool> Numbers; ///< a workbook's number cell
};

bool IsBlank(const QStringList& fields)
{
    for (const QString& f : fields)
        if (!f.trimmed().isEmpty())
            return false;
    return true;
}

/// One record to a cost row, or a failure.
void ReadRecord(const TLayout& layout, const TRecord& r, bool date1904, TCostRead& read)
{
    // A role without a column reads as empty, because value(-1) and any index past the record's
    // fields give an empty text.
    auto field = [&](TColumnRole role) {
        QString text = r.Fields.value(layout.Column[role]).trimmed();
        // The "'" a written CSV puts before a text a spreadsheet would run as a formula is not part of it.
        if (text.startsWith(QLatin1Char('\'')) && StartsLikeFormula(text.mid(1).toUtf8()))
            text.remove(0, 1);
        return text;
    };
    auto fail = [&](const QString& reason) { read.Failures << TCostLineFailure {r.Line, reason}; };
    // Blank lines give neither an entry nor a failure.
    if (IsBlank(r.Fields))
        return;
    TCostEntry e;
    // The key is chosen in this order: a kind column fixes the kind; otherwise a key column is
    // taken with the entry's starting kind; otherwise a non-empty code; otherwise the title, with
    // kind Title. A row with both a code and a title is therefore keyed by its code.
    if (layout.Column[crKind] >= 0) {
        const auto kind = TCostTable::KindFromText(field(crKind));
        if (!kind)
            return fail(QStringLiteral("类型 \"%1\" 应为 商家编码 或 宝贝标题").arg(field(crKind)));
        e.Kind = *kind;
        // Without a column of both, the key stands in the column of its kind.
        e.Key = layout.Column[crKey] >= 0 ? field(crKey) : field(e.Kind == TCostKind::Title ? crTitle : crCode);
    } else if (layout.Column[crKey] >= 0) {
        e.Key = field(crKey);
    } else if (!field(crCode).isEmpty()) {
        e.Key = field(crCode);
    } else {
        e.Kind = TCostKind::Title;
        e.Key = field(crTitle);
    }
    // With a kind or key column present, only the key cell was empty; otherwise both the code and
    // the title were.
    if (e.Key.isEmpty())
        return fail(layout.Column[crKind] >= 0 || layout.Column[crKey] >= 0
                ? QStringLiteral("没有填写商家编码或宝贝标题")
                : QStringLiteral("没有商家编码也没有宝贝标题"));
    QString reason;
    e.UnitCost = TCostTable::ParseCost(field(crCost), &reason);
    // ParseCost's own reason is kept when it gives one; an empty reason means the cell was empty.
    if (!e.UnitCost)
        return fail(reason.isEmpty() ? QStringLiteral("没有填写单位成本") : reason);
    const QString from = field(crFrom);
    if (!from.isEmpty()) {
        // Only the first 10 characters of the store text, the yyyy-MM-dd part, are kept, so any
        // time of day in the cell is dropped.
        const QString date = ToDateTimeText(from, QLocale(), date1904);
        if (date.isEmpty())
            return fail(QStringLiteral("起始日期 \"%1\" 不是日期").arg(from));
        e.FromDate = date.left(10);
    }
    e.Note = field(crNote);
    read.Entries << e;
}

void ReadRecords(const QList<TRecord>& records, int header, const TLayout& layout, bool date1904, TCostRead& read)
{
    // records[header] is the header itself and is skipped, while -1 reads every record. Both file
    // readers pass 0 because they skip the lines before the header, which makes the header their
    // first record.
    for (int i = header + 1; i < records.size(); ++i)
        ReadRecord(layout, records[i], date1904, read);
}

/// The first of the first 10 records that is a cost header; -1 for none.
int FindHeader(const QList<QStringList>& rows, TLayout& layout)
{
    // layout is left holding the last row tried, which is the header's layout when one is found.
    for (int i = 0; i < rows.size() && i < HeaderSearchRows; ++i) {
        layout = HeaderLayout(rows[i]);
        if (layout.Usable())
            return i;
    }
    return -1;
}

const QString kNoHeader = QStringLiteral("没有找到成本表的表头: 需要 单位成本 列, 以及 商家编码 或 宝贝标题 列");

bool ReadText(TCSVStream& stream, TCostRead& read)
{
    QStringList lines;
    if (!stream.PeekLines(HeaderSearchRows, lines)) {
        read.Refusal = stream.ErrorString();
        return false;
    }
    // Each separator splits the peeked lines afresh. The first separator that yields a header is
    // used for the whole file, so a file with a usable comma header is never tried with tabs.
    for (const QChar separator : {QLatin1Char(','), QLatin1Char('\t'), QLatin1Char(';')}) {
        QList<QStringList> rows;
        for (const QString& line : lines)
            rows << SplitCSVFields(line, separator);
        TLayout layout;
        const int header = FindHeader(rows, layout);
        if (header < 0)
            continue;
        stream.SetSeparator(separator);
        stream.SkipLines(header);
        QList<TRecord> records;
        for (;;) {
            const TRecordSource::TResult result = stream.Next();
            if (result == TRecordSource::crEnd)
                break;
            if (result == TRecordSource::crError) {
                read.Refusal = stream.ErrorString();
                return false;
            }
            TRecord r;
            r.Line = stream.LineNumber();
            // A broken line becomes a failure with the stream's reason and takes no place in
            // records.
            if (stream.IsBroken()) {
                read.Failures << TCostLineFailure {r.Line, stream.BrokenReason()};
                continue;
            }
            for (int i = 0; i < stream.FieldCount(); ++i)
                r.Fields << stream.Field(i);
            records << r;
        }
        // A text has no date system of its own, so serial numbers count from the 1899 base.
        ReadRecords(records, 0, layout, false, read);
        return true;
    }
    read.Refusal = kNoHeader;
    return false;
}

bool ReadSheet(TXlsxSheet& sheet, TCostRead& read)
{
    QList<TXlsxSheet::TPeekedRow> peeked;
    if (!sheet.PeekRows(HeaderSearchRows, peeked)) {
        read.Refusal = sheet.ErrorString();
        return false;
    }
    QList<QStringList> rows;
    for (const auto& row : peeked)
        rows << row.Cells;
    TLayout layout;
    const int header = FindHeader(rows, layout);
    if (header < 0) {
        read.Refusal = kNoHeader;
        return false;
    }
    // The header row's Before count of rows is skipped, so the next row read is the header itself.
    if (!sheet.SkipRows(peeked[header].Before)) {
        read.Refusal = sheet.ErrorString();
        return false;
    }
    QList<TRecord> records;
    for (;;) {
        const TRecordSource::TResult result = sheet.Next();
        if (result == TRecordSource::crEnd)
            break;
        if (result == TRecordSource::crError) {
            read.Refusal = sheet.ErrorString();
            return false;
        }
        TRecord r;
        // Failures of a sheet name its record number as the line.
        r.Line = sheet.RecordNumber();
        for (int i = 0; i < sheet.FieldCount(); ++i)
            r.Fields << sheet.Field(i);
        records << r;
    }
    ReadRecords(records, 0, layout, sheet.Date1904(), read);
    return true;
}
} // namespace

namespace CostFile {
QStringList Header()
{
    return TCostTable::Captions();
}

bool Read(const QString& fileName, TCostRead& read)
{
    // read is reset first, so nothing from an earlier call remains.
    read = {};
    QString reason;
    std::unique_ptr<TRecordSource> source = OpenImportSource(fileName, reason);
    if (!source) {
        read.Refusal = reason;
        return false;
    }
    // The concrete source decides the reader; a source that is neither a text stream nor an xlsx
    // sheet is refused.
    if (auto* stream = dynamic_cast<TCSVStream*>(source.get()))
        return ReadText(*stream, read);
    if (auto* sheet = dynamic_cast<TXlsxSheet*>(source.get()))
        return ReadSheet(*sheet, read);
    read.Refusal = QStringLiteral("无法读取这个文件");
    return false;
}

TCostRead ParseText(const QString& text)
{
    TCostRead read;
    QString t = text;
    // Both line-break styles become '\n' before the split, so line numbers count from 1 as the
    // user sees them.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = t.split(QLatin1Char('\n'));
    QList<TRecord> records;
    QList<QStringList> rows;
    for (int i = 0; i < lines.size(); ++i) {
        // A spreadsheet quotes a cell holding a tab or a line break; a plain copied row splits at tabs.
        TRecord r {i + 1, SplitCSVFields(lines[i], QLatin1Char('\t')), {}};
        records << r;
        rows << r.Fields;
    }
    TLayout layout;
    int header = FindHeader(rows, layout);
    if (header < 0) {
        // No header: the columns of the window when a kind leads, otherwise a code and its cost.
        int first = 0;
        while (first < rows.size() && IsBlank(rows[first]))
            ++first;
        // The first non-blank row decides the layout for every row: kind, key, cost, from, note
        // when its first field is a kind; otherwise code, cost, from, note. For example,
        // "A001\t12.5" gives key A001 through the code column and cost 12.5.
        const bool kindLeads = first < rows.size() && TCostTable::KindFromText(rows[first].value(0)).has_value();
        layout = TLayout();
        const TColumnRole order[] = {crKind, crKey, crCost, crFrom, crNote};
        const TColumnRole codeOrder[] = {crCode, crCost, crFrom, crNote};
        int column = 0;
        if (kindLeads)
            for (TColumnRole role : order)
                layout.Column[role] = column++;
        else
            for (TColumnRole role : codeOrder)
                layout.Column[role] = column++;
        // -1 makes ReadRecords start at the first line, since none of the lines is a header.
        header = -1;
    }
    ReadRecords(records, header, layout, false, read);
    return read;
}
} // namespace CostFile
