#include "XlsxSheet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <zip.h>

namespace {
constexpr qint64 ChunkBytes = 64 * 1024;
constexpr qsizetype MaxRowBytes = 16 * 1024 * 1024;

QString encryptedText()
{
    return QStringLiteral("这个xlsx文件设置了打开密码(已加密), 无法读取; 请在表格程序中取消密码, 另存后再导入");
}

QString zipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromLocal8Bit(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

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

/// The value of the attribute of that local name, whatever its namespace.
QStringView attribute(const QXmlStreamAttributes& attributes, QLatin1String name)
{
    for (const QXmlStreamAttribute& a : attributes)
        if (a.name() == name)
            return a.value();
    return {};
}
} // namespace

/// One member of the archive, inflated a chunk at a time, as bytes or into an XML reader.
class TXlsxSheet::TMember
{
public:
    TMember(zip_t* zip, const QString& name)
    {
        const QByteArray path = name.toUtf8();
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat(zip, path.constData(), 0, &stat) != 0) {
            Missing = true;
            return;
        }
        if (stat.valid & ZIP_STAT_SIZE)
            Size = qint64(stat.size);
        if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE) {
            Encrypted = true;
            return;
        }
        File = zip_fopen(zip, path.constData(), 0);
        if (!File)
            Error = QString::fromLocal8Bit(zip_strerror(zip));
    }
    ~TMember()
    {
        if (File)
            zip_fclose(File);
    }
    TMember(const TMember&) = delete;
    TMember& operator=(const TMember&) = delete;

    bool IsOpen() const { return File != nullptr; }

    /// The next token of the member read as XML; Invalid at an error of the archive (Error) or of the XML.
    QXmlStreamReader::TokenType Next()
    {
        for (;;) {
            const QXmlStreamReader::TokenType token = Xml.readNext();
            if (token != QXmlStreamReader::Invalid || Xml.error() != QXmlStreamReader::PrematureEndOfDocumentError
                || AtEnd)
                return token;
            QByteArray chunk;
            if (!ReadRaw(chunk, ChunkBytes))
                return QXmlStreamReader::Invalid;
            // At the end nothing is added, and the reader then reports the document cut short.
            Xml.addData(chunk);
        }
    }
    /// Appends the next chunk of the inflated member to `bytes`; false at an error of the archive (Error).
    /// AtEnd once the member is read whole.
    bool ReadRaw(QByteArray& bytes, qint64 chunkBytes)
    {
        const qsizetype old = bytes.size();
        bytes.resize(old + chunkBytes);
        const zip_int64_t read = zip_fread(File, bytes.data() + old, zip_uint64_t(chunkBytes));
        if (read < 0) {
            bytes.resize(old);
            Error = QString::fromLocal8Bit(zip_file_strerror(File));
            return false;
        }
        bytes.resize(old + qsizetype(read));
        Inflated += read;
        AtEnd = read == 0;
        return true;
    }
    /// Why the member could not be read, in the archive's or the XML's words.
    QString ErrorText() const
    {
        return Error.isEmpty() ? QStringLiteral("%1 (第%2行)").arg(Xml.errorString()).arg(Xml.lineNumber()) : Error;
    }

    zip_file_t* File = nullptr;
    qint64 Size = 0; ///< inflated, as the archive's directory gives it; 0 when it does not
    qint64 Inflated = 0; ///< read so far
    QXmlStreamReader Xml;
    bool Missing = false;
    bool Encrypted = false;
    bool AtEnd = false;
    QString Error;
};

TXlsxSheet::TFileKind TXlsxSheet::KindOf(const QString& fileName)
{
    if (!QFileInfo(fileName).isFile())
        return fkText;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return fkText;
    const QByteArray head = file.read(8);
    if (head.startsWith("PK\x03\x04") || head.startsWith("PK\x05\x06"))
        return fkZip;
    if (head == QByteArray::fromHex("d0cf11e0a1b11ae1"))
        return fkCompound;
    return fkText;
}

QString TXlsxSheet::CompoundFileText(const QString& fileName)
{
    // Excel keeps a workbook saved with a password in this form, and so were the old .xls workbooks.
    if (fileName.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive))
        return QStringLiteral("这是旧的Excel工作簿(.xls), 无法读取; 请在表格程序中另存为xlsx或CSV后再导入");
    return encryptedText();
}

TXlsxSheet::TXlsxSheet() = default;

TXlsxSheet::~TXlsxSheet()
{
    FSheet.reset();
    if (FZip)
        zip_discard(FZip);
}

bool TXlsxSheet::Damaged(const QString& detail)
{
    FError = QStringLiteral("这个xlsx文件已损坏或不完整, 无法读取: %1").arg(detail);
    return false;
}

bool TXlsxSheet::Open(const QString& fileName)
{
    int code = 0;
    FZip = zip_open(QFile::encodeName(fileName).constData(), ZIP_RDONLY, &code);
    if (!FZip) {
        if (code == ZIP_ER_OPEN || code == ZIP_ER_READ)
            FError = QStringLiteral("无法打开文件 %1: %2").arg(fileName, zipErrorText(code));
        else
            Damaged(zipErrorText(code));
        return false;
    }
    QString sheetPath, sharedPath;
    if (!FindSheet(sheetPath, sharedPath))
        return false;
    if (!sharedPath.isEmpty() && !ReadSharedStrings(sharedPath))
        return false;
    FSheet = std::make_unique<TMember>(FZip, sheetPath);
    if (FSheet->Encrypted)
        FError = encryptedText();
    else if (!FSheet->IsOpen())
        return Damaged(FSheet->Missing ? QStringLiteral("找不到工作表 %1").arg(sheetPath) : FSheet->Error);
    return FError.isEmpty();
}

bool TXlsxSheet::FindSheet(QString& sheetPath, QString& sharedPath)
{
    // The workbook lists its sheets in order, each by a relationship id; its relationships name the files.
    struct TSheetEntry
    {
        QString Name;
        QString Relation;
    };
    QList<TSheetEntry> sheets;
    {
        TMember workbook(FZip, QStringLiteral("xl/workbook.xml"));
        if (workbook.Encrypted) {
            FError = encryptedText();
            return false;
        }
        if (!workbook.IsOpen())
            return Damaged(
                workbook.Missing ? QStringLiteral("这不是Excel工作簿(没有 xl/workbook.xml)") : workbook.Error);
        for (;;) {
            const QXmlStreamReader::TokenType token = workbook.Next();
            if (token == QXmlStreamReader::Invalid)
                return Damaged(workbook.ErrorText());
            if (token == QXmlStreamReader::EndDocument)
                break;
            if (token == QXmlStreamReader::StartElement && workbook.Xml.name() == QLatin1String("sheet")) {
                const QXmlStreamAttributes attributes = workbook.Xml.attributes();
                sheets.append({attribute(attributes, QLatin1String("name")).toString(),
                    attribute(attributes, QLatin1String("id")).toString()});
            }
        }
    }
    if (sheets.isEmpty())
        return Damaged(QStringLiteral("工作簿里没有工作表"));
    const TSheetEntry* chosen = &sheets.first();
    for (const TSheetEntry& sheet : sheets)
        if (sheet.Name.compare(QLatin1String("export"), Qt::CaseInsensitive) == 0) {
            chosen = &sheet;
            break;
        }
    FSheetName = chosen->Name;

    TMember relations(FZip, QStringLiteral("xl/_rels/workbook.xml.rels"));
    if (!relations.IsOpen()) {
        // Without its relationships a workbook still has its sheets where every program puts them.
        sheetPath = QStringLiteral("xl/worksheets/sheet%1.xml").arg(chosen - sheets.constData() + 1);
        if (zip_name_locate(FZip, "xl/sharedStrings.xml", 0) >= 0)
            sharedPath = QStringLiteral("xl/sharedStrings.xml");
        return true;
    }
    // Targets are relative to xl/ unless they begin with a slash; they only name members to read.
    const auto member = [](QStringView target) {
        return QDir::cleanPath(
            target.startsWith(QLatin1Char('/')) ? target.mid(1).toString() : QStringLiteral("xl/") + target.toString());
    };
    for (;;) {
        const QXmlStreamReader::TokenType token = relations.Next();
        if (token == QXmlStreamReader::Invalid)
            return Damaged(relations.ErrorText());
        if (token == QXmlStreamReader::EndDocument)
            break;
        if (token != QXmlStreamReader::StartElement || relations.Xml.name() != QLatin1String("Relationship"))
            continue;
        const QXmlStreamAttributes attributes = relations.Xml.attributes();
        const QStringView target = attribute(attributes, QLatin1String("Target"));
        if (attribute(attributes, QLatin1String("Id")) == chosen->Relation)
            sheetPath = member(target);
        else if (attribute(attributes, QLatin1String("Type")).endsWith(QLatin1String("/sharedStrings")))
            sharedPath = member(target);
    }
    if (sheetPath.isEmpty())
        return Damaged(QStringLiteral("找不到工作表 %1").arg(FSheetName));
    return true;
}

bool TXlsxSheet::ReadSharedStrings(const QString& path)
{
    TMember shared(FZip, path);
    if (shared.Encrypted) {
        FError = encryptedText();
        return false;
    }
    if (!shared.IsOpen())
        return Damaged(shared.Missing ? QStringLiteral("找不到 %1").arg(path) : shared.Error);
    // A string is the text of its runs; a phonetic guide (rPh) is no part of it.
    int phonetic = 0;
    bool inText = false;
    for (;;) {
        const QXmlStreamReader::TokenType token = shared.Next();
        switch (token) {
        case QXmlStreamReader::Invalid:
            return Damaged(shared.ErrorText());
        case QXmlStreamReader::EndDocument:
            FSharedStart.push_back(FSharedText.size());
            return true;
        case QXmlStreamReader::StartElement: {
            const QStringView name = shared.Xml.name();
            if (name == QLatin1String("si"))
                FSharedStart.push_back(FSharedText.size());
            else if (name == QLatin1String("rPh"))
                ++phonetic;
            else if (name == QLatin1String("t"))
                inText = phonetic == 0 && !FSharedStart.empty();
            break;
        }
        case QXmlStreamReader::EndElement: {
            const QStringView name = shared.Xml.name();
            if (name == QLatin1String("rPh"))
                --phonetic;
            else if (name == QLatin1String("t"))
                inText = false;
            break;
        }
        case QXmlStreamReader::Characters:
            if (inText)
                FSharedText += shared.Xml.text();
            break;
        default:
            break;
        }
    }
}

QString TXlsxSheet::SharedString(qsizetype index) const
{
    if (index < 0 || size_t(index) + 1 >= FSharedStart.size())
        return QString();
    return FSharedText.mid(FSharedStart[size_t(index)], FSharedStart[size_t(index) + 1] - FSharedStart[size_t(index)]);
}

bool TXlsxSheet::Fill()
{
    // What was scanned is dropped first, so the buffer holds about a chunk and the row being read.
    if (FPos > 0) {
        FBytes.remove(0, FPos);
        FPos = 0;
    }
    if (FSheet->AtEnd)
        return false;
    if (!FSheet->ReadRaw(FBytes, FChunkBytes)) {
        FError = QStringLiteral("这个xlsx文件已损坏或不完整: %1").arg(FSheet->Error);
        FFailed = true;
        return false;
    }
    return true;
}

qsizetype TXlsxSheet::FindOrFill(const QByteArray& text, qsizetype from)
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

TRecordSource::TResult TXlsxSheet::Cut(const QString& what)
{
    if (!FFailed)
        FError = QStringLiteral("这个xlsx文件已损坏或不完整: 工作表%1").arg(what);
    FFailed = true;
    return crError;
}

TRecordSource::TResult TXlsxSheet::Next()
{
    // The rows are scanned as bytes: a parser that builds every token of a sheet of 100,000 orders takes
    // several times longer than storing them. The markup of a sheet's rows is plain (no text holds an
    // unescaped '<'), so the end of a row is found by its end tag and the row is then read as a whole.
    FCells.clear();
    FFieldCount = 0;
    if (!FSheet || !FSheet->IsOpen() || FFailed)
        return crError;
    if (FRowTag.isEmpty()) {
        // The sheet's rows follow <sheetData>, whose prefix, if any, the rows share.
        qsizetype at;
        for (;;) {
            at = FBytes.indexOf("sheetData", FPos);
            if (at >= 0 && at + 10 <= FBytes.size())
                break;
            FPos = qMax(FPos, FBytes.size() - 64); // where "<prefix:sheetData" may yet begin
            if (!Fill())
                return FFailed ? crError : Cut(QStringLiteral("里没有数据区(sheetData)"));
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
            return crEnd;
        }
    }
    if (FEnded)
        return crEnd;

    // The next row, or the end of the rows.
    qsizetype row;
    for (;;) {
        row = FBytes.indexOf(FRowTag, FPos);
        // Only what lies before the next row can end the rows; the rest of the buffer is no concern yet.
        const QByteArrayView before = QByteArrayView(FBytes).sliced(FPos, (row < 0 ? FBytes.size() : row) - FPos);
        if (before.indexOf(FDataEnd) >= 0) {
            FEnded = true;
            return crEnd;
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
            return FFailed ? crError : Cut(QStringLiteral("没有正常结束"));
    }
    // The row's start tag, then its cells up to the end tag, all in the buffer.
    FPos = row;
    qsizetype tagEnd;
    while ((tagEnd = TagEnd(FPos)) < 0)
        if (FBytes.size() - FPos > MaxRowBytes || !Fill())
            return FFailed ? crError : Cut(QStringLiteral("在一行中间中断"));
    qsizetype next = tagEnd;
    if (FBytes.at(tagEnd - 2) != '/') {
        const qsizetype rowEnd = FindOrFill(FRowEnd, tagEnd);
        if (rowEnd < 0)
            return FFailed ? crError : Cut(QStringLiteral("在一行中间中断"));
        if (!ReadCells(TagEnd(FPos), rowEnd))
            return Cut(QStringLiteral("的一行无法识别"));
        next = rowEnd + FRowEnd.size();
    }
    FPos = next;

    int lastFilled = -1;
    for (int i = int(FCells.size()) - 1; i >= 0 && lastFilled < 0; --i)
        if (!FCells.at(i).isEmpty())
            lastFilled = i;
    if (FWidth < 0) {
        FWidth = lastFilled + 1;
        FFieldCount = FWidth;
    } else {
        FFieldCount = lastFilled < 0 ? 0 : FWidth;
    }
    return crRecord;
}

qsizetype TXlsxSheet::TagEnd(qsizetype from) const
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

bool TXlsxSheet::ReadCells(qsizetype from, qsizetype to)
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
            text = SharedString(text.trimmed().toLongLong());
        if (text.isEmpty() || (FWidth >= 0 && column >= FWidth))
            continue; // beyond the header's columns a value belongs to no field
        if (FCells.size() <= column)
            FCells.resize(column + 1);
        FCells[column] = text;
    }
    return true;
}

qint64 TXlsxSheet::BytesRead() const
{
    return FSheet ? FSheet->Inflated : 0;
}

qint64 TXlsxSheet::TotalBytes() const
{
    return FSheet ? FSheet->Size : 0;
}
