#include "XlsxRowScanner.h"

#include "XlsxWorkbook.h"
#include "ZipMember.h"

#include <cstring>

namespace {
constexpr qsizetype MaxRowBytes = 16 * 1024 * 1024;

/// The column of a cell reference such as "AB12", from 0; -1 when it has no letters.
int columnOf(QByteArrayView reference)
{
    int column = 0;
    int letters = 0;
    for (const char u : reference) {
        if (u >= 'A' && u <= 'Z')
            column = column * 26 + (u - 'A' + 1);
        else if (u >= 'a' && u <= 'z')
            column = column * 26 + (u - 'a' + 1);
        else
            break;
        // Sheets end at column XFD (16384); anything longer is no reference.
        if (++letters > 3)
            return -1;
    }
    return letters ? column - 1 : -1;
}

QByteArrayView attributeOf(const char* p, const char* end, QByteArrayView name);
} // namespace

TXlsxRowScanner::TXlsxRowScanner(TZipMember& sheet, const TXlsxWorkbook& workbook, qint64 chunkBytes)
    : FSheet(sheet)
    , FWorkbook(workbook)
    , FChunkBytes(chunkBytes)
{ }

bool TXlsxRowScanner::Fill()
{
    // What was scanned is dropped first, so the buffer holds about a chunk and the row being read.
    if (FPos > 0) {
        FBytes.remove(0, FPos);
        FPos = 0;
    }
    if (FSheet.AtEnd())
        return false;
    if (!FSheet.ReadRaw(FBytes, FChunkBytes)) {
        FError = TXlsxWorkbook::DamagedText(FSheet.Error());
        FFailed = true;
        return false;
    }
    return true;
}

qsizetype TXlsxRowScanner::FindOrFill(const QByteArray& text, qsizetype from)
{
    for (;;) {
        const qsizetype at = FBytes.indexOf(text, from);
        if (at >= 0)
            return at;
        // Search on from where a match could still begin once more arrives; Fill drops what lies before FPos.
        from = qMax(from, FBytes.size() - text.size() + 1) - FPos;
        // A row of megabytes is damage; following it would hold the rest of the sheet.
        if (FBytes.size() - FPos > MaxRowBytes) {
            Cut(QStringLiteral("的一行过长"));
            return -1;
        }
        if (!Fill())
            return -1;
    }
}

TRecordSource::TResult TXlsxRowScanner::Cut(const QString& what)
{
    if (!FFailed)
        FError = TXlsxWorkbook::DamagedText(QStringLiteral("工作表%1").arg(what));
    FFailed = true;
    return TRecordSource::crError;
}

TRecordSource::TResult TXlsxRowScanner::Next(QList<QString>& cells, int width)
{
    // The rows are scanned as bytes: a parser that builds every token of a sheet of 100,000 orders takes
    // several times longer than storing them. The markup of a sheet's rows is plain (no text holds an
    // unescaped '<'), so the end of a row is found by its end tag and the row is then read as a whole.
    cells.clear();
    if (FFailed)
        return TRecordSource::crError;
    if (FRowTag.isEmpty()) {
        // The sheet's rows follow <sheetData>, whose prefix, if any, the rows share.
        qsizetype at;
        for (;;) {
            at = FBytes.indexOf("sheetData", FPos);
            if (at >= 0 && at + 10 <= FBytes.size())
                break;
            FPos = qMax(FPos, FBytes.size() - 64); // where "<prefix:sheetData" may yet begin
            if (!Fill())
                return FFailed ? TRecordSource::crError : Cut(QStringLiteral("里没有数据区(sheetData)"));
        }
        const qsizetype open = FBytes.lastIndexOf('<', at);
        if (open < FPos || at - open > 32)
            return Cut(QStringLiteral("的开头无法识别"));
        const QByteArray prefix = FBytes.mid(open + 1, at - open - 1);
        FRowTag = "<" + prefix + "row";
        FRowEnd = "</" + prefix + "row>";
        FCellTag = prefix + "c";
        FCellEnd = "</" + prefix + "c>";
        FValueTag = prefix + "v";
        FTextTag = prefix + "t";
        FPhoneticTag = prefix + "rPh";
        FDataEnd = "</" + prefix + "sheetData";
        FPos = at + 9;
        if (FBytes.at(FPos) == '/') {
            FEnded = true; // <sheetData/>: no rows
            return TRecordSource::crEnd;
        }
    }
    if (FEnded)
        return TRecordSource::crEnd;

    // The next row, or the end of the rows.
    qsizetype row;
    for (;;) {
        row = FBytes.indexOf(FRowTag, FPos);
        // Only what lies before the next row can end the rows; the rest of the buffer is no concern yet.
        const QByteArrayView before = QByteArrayView(FBytes).sliced(FPos, (row < 0 ? FBytes.size() : row) - FPos);
        if (before.indexOf(FDataEnd) >= 0) {
            FEnded = true;
            return TRecordSource::crEnd;
        }
        if (row >= 0 && row + FRowTag.size() < FBytes.size()) {
            const char after = FBytes.at(row + FRowTag.size());
            if (after == '>' || after == '/' || after == ' ' || after == '\t' || after == '\r' || after == '\n')
                break;
            FPos = row + FRowTag.size(); // <rowBreaks> and the like
            continue;
        }
        // Keep the tail where either tag may yet begin.
        FPos = row >= 0 ? row : qMax(FPos, FBytes.size() - qMax(FRowTag.size(), FDataEnd.size()));
        if (!Fill())
            return FFailed ? TRecordSource::crError : Cut(QStringLiteral("没有正常结束"));
    }
    // The row's start tag, then its cells up to the end tag, all in the buffer.
    FPos = row;
    qsizetype tagEnd;
    while ((tagEnd = TagEnd(FPos)) < 0)
        if (FBytes.size() - FPos > MaxRowBytes || !Fill())
            return FFailed ? TRecordSource::crError : Cut(QStringLiteral("在一行中间中断"));
    qsizetype next = tagEnd;
    bool numbered = false;
    const int number = QByteArrayView(attributeOf(FBytes.constData() + row, FBytes.constData() + tagEnd, "r"))
                           .toByteArray()
                           .toInt(&numbered);
    FRowNumber = numbered && number > FRowNumber ? number : FRowNumber + 1;
    if (FBytes.at(tagEnd - 2) != '/') {
        const qsizetype rowEnd = FindOrFill(FRowEnd, tagEnd);
        if (rowEnd < 0)
            return FFailed ? TRecordSource::crError : Cut(QStringLiteral("在一行中间中断"));
        if (!ReadCells(TagEnd(FPos), rowEnd, cells, width))
            return Cut(QStringLiteral("的一行无法识别"));
        next = rowEnd + FRowEnd.size();
    }
    FPos = next;
    return TRecordSource::crRecord;
}

qsizetype TXlsxRowScanner::TagEnd(qsizetype from) const
{
    // A tag ends at the first '>' outside its quoted attribute values.
    char quote = 0;
    for (qsizetype i = from; i < FBytes.size(); ++i) {
        const char c = FBytes.at(i);
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i + 1;
        }
    }
    return -1;
}

namespace {
/// The name of the tag that begins at `p` ('<' at p): its bytes up to a blank, '/' or '>'.
QByteArrayView tagName(const char* p, const char* end)
{
    const char* q = ++p;
    while (q < end && *q != ' ' && *q != '>' && *q != '/' && *q != '\t' && *q != '\r' && *q != '\n')
        ++q;
    return QByteArrayView(p, q - p);
}

/// The value of an attribute within a start tag [p, end), without decoding; empty when absent.
QByteArrayView attributeOf(const char* p, const char* end, QByteArrayView name)
{
    for (const char* q = p + 1; q + name.size() + 2 < end; ++q) {
        if ((q[-1] == ' ' || q[-1] == '\t' || q[-1] == '\r' || q[-1] == '\n')
            && memcmp(q, name.data(), size_t(name.size())) == 0 && q[name.size()] == '=') {
            const char quote = q[name.size() + 1];
            const char* v = q + name.size() + 2;
            const char* e = v;
            while (e < end && *e != quote)
                ++e;
            return QByteArrayView(v, e - v);
        }
    }
    return {};
}

/// Appends XML character data, references decoded and CDATA taken as it is.
bool appendText(QString& out, const char* p, const char* end)
{
    const char* plain = p;
    const auto flush = [&](const char* upTo) {
        if (upTo > plain)
            out += QString::fromUtf8(plain, upTo - plain);
    };
    while (p < end) {
        if (*p == '&') {
            flush(p);
            const char* semi = static_cast<const char*>(memchr(p, ';', size_t(end - p)));
            if (!semi)
                return false;
            const QByteArrayView name(p + 1, semi - p - 1);
            if (name == "amp")
                out += QLatin1Char('&');
            else if (name == "lt")
                out += QLatin1Char('<');
            else if (name == "gt")
                out += QLatin1Char('>');
            else if (name == "quot")
                out += QLatin1Char('"');
            else if (name == "apos")
                out += QLatin1Char('\'');
            else if (name.startsWith("#")) {
                bool ok = false;
                const uint code = name.startsWith("#x") ? QByteArray(name.data() + 2, name.size() - 2).toUInt(&ok, 16)
                                                        : QByteArray(name.data() + 1, name.size() - 1).toUInt(&ok);
                if (!ok || code > 0x10FFFF)
                    return false;
                out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
            } else {
                return false;
            }
            p = plain = semi + 1;
        } else if (*p == '<') {
            // Only a CDATA section may stand inside a value.
            if (end - p < 12 || memcmp(p, "<![CDATA[", 9) != 0)
                return false;
            flush(p);
            const char* close = p + 9;
            while (close + 2 < end && memcmp(close, "]]>", 3) != 0)
                ++close;
            if (close + 2 >= end)
                return false;
            out += QString::fromUtf8(p + 9, close - p - 9);
            p = plain = close + 3;
        } else {
            ++p;
        }
    }
    flush(end);
    return true;
}
} // namespace

bool TXlsxRowScanner::ReadCells(qsizetype from, qsizetype to, QList<QString>& cells, int width)
{
    const char* const base = FBytes.constData();
    const char* p = base + from;
    const char* const end = base + to;
    int column = -1;
    while (p < end) {
        p = static_cast<const char*>(memchr(p, '<', size_t(end - p)));
        if (!p)
            return true;
        if (tagName(p, end) != FCellTag) {
            // Anything else between cells (row extensions) is passed over whole.
            const qsizetype close = TagEnd(p - base);
            if (close < 0 || close > to)
                return false;
            p = base + close;
            continue;
        }
        const qsizetype startEnd = TagEnd(p - base);
        if (startEnd < 0 || startEnd > to)
            return false;
        const char* const tagEndPtr = base + startEnd;
        const int at = columnOf(attributeOf(p, tagEndPtr, "r"));
        column = at >= 0 ? at : column + 1;
        const QByteArrayView type = attributeOf(p, tagEndPtr, "t");
        p = tagEndPtr;
        if (tagEndPtr[-2] == '/')
            continue; // an empty cell
        // The cell's content up to its end tag: a value <v>, or the text runs <t> of an inline string.
        const QByteArray& cellEnd = FCellEnd;
        const char* close =
            static_cast<const char*>(memmem(p, size_t(end - p), cellEnd.constData(), size_t(cellEnd.size())));
        if (!close)
            return false;
        QString text;
        int phonetic = 0;
        while (p < close) {
            const char* tag = static_cast<const char*>(memchr(p, '<', size_t(close - p)));
            if (!tag)
                break;
            const bool closing = tag + 1 < close && tag[1] == '/';
            const QByteArrayView name = tagName(closing ? tag + 1 : tag, close);
            const qsizetype afterTag = TagEnd(tag - base);
            if (afterTag < 0 || base + afterTag > close)
                return false;
            p = base + afterTag;
            if (name == FPhoneticTag) {
                phonetic += closing ? -1 : (p[-2] == '/' ? 0 : 1);
            } else if (!closing && p[-2] != '/' && (name == FValueTag || name == FTextTag)) {
                // The value runs to the next tag: its end tag, or a CDATA section within it.
                const QByteArray valueEnd = "</" + name.toByteArray() + ">";
                const char* valueClose = static_cast<const char*>(
                    memmem(p, size_t(close - p), valueEnd.constData(), size_t(valueEnd.size())));
                if (!valueClose)
                    return false;
                if (phonetic == 0 && !appendText(text, p, valueClose))
                    return false;
                p = valueClose + valueEnd.size();
            }
        }
        p = close + cellEnd.size();
        if (type == "s")
            text = FWorkbook.SharedString(text.trimmed().toLongLong());
        if (text.isEmpty() || (width >= 0 && column >= width))
            continue; // beyond the header's columns a value belongs to no field
        if (cells.size() <= column)
            cells.resize(column + 1);
        cells[column] = text;
    }
    return true;
}
