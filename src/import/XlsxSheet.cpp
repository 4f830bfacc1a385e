#include "XlsxSheet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <zip.h>

namespace {
constexpr qint64 ChunkBytes = 64 * 1024;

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
int columnOf(QStringView reference)
{
    int column = 0;
    int letters = 0;
    for (QChar c : reference) {
        const char16_t u = c.unicode();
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

/// One member of the archive, inflated a chunk at a time into an XML reader.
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

    /// The next token; Invalid at an error of the archive (Error) or of the XML (Xml.errorString()).
    QXmlStreamReader::TokenType Next()
    {
        for (;;) {
            const QXmlStreamReader::TokenType token = Xml.readNext();
            if (token != QXmlStreamReader::Invalid || Xml.error() != QXmlStreamReader::PrematureEndOfDocumentError
                || AtEnd)
                return token;
            QByteArray chunk(ChunkBytes, Qt::Uninitialized);
            const zip_int64_t read = zip_fread(File, chunk.data(), zip_uint64_t(chunk.size()));
            if (read < 0) {
                Error = QString::fromLocal8Bit(zip_file_strerror(File));
                return QXmlStreamReader::Invalid;
            }
            if (read == 0) {
                AtEnd = true;
                continue; // the reader reports the document cut short
            }
            chunk.truncate(qsizetype(read));
            Xml.addData(chunk);
        }
    }
    /// Why the member could not be read, in the archive's or the XML's words.
    QString ErrorText() const
    {
        return Error.isEmpty() ? QStringLiteral("%1 (第%2行)").arg(Xml.errorString()).arg(Xml.lineNumber()) : Error;
    }

    zip_file_t* File = nullptr;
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

TRecordSource::TResult TXlsxSheet::Next()
{
    if (!FSheet || !FSheet->IsOpen())
        return crError;
    QXmlStreamReader& xml = FSheet->Xml;
    FCells.clear();
    FFieldCount = 0;
    bool inRow = false;
    int column = -1;
    QString type;
    QString value;
    bool inValue = false;
    int phonetic = 0;
    int lastFilled = -1;
    for (;;) {
        const QXmlStreamReader::TokenType token = FSheet->Next();
        switch (token) {
        case QXmlStreamReader::Invalid:
            FError = QStringLiteral("这个xlsx文件已损坏或不完整: %1").arg(FSheet->ErrorText());
            return crError;
        case QXmlStreamReader::EndDocument:
            return crEnd;
        case QXmlStreamReader::StartElement: {
            const QStringView name = xml.name();
            if (name == QLatin1String("row")) {
                inRow = true;
                column = -1;
            } else if (inRow && name == QLatin1String("c")) {
                const QXmlStreamAttributes attributes = xml.attributes();
                const int at = columnOf(attribute(attributes, QLatin1String("r")));
                column = at >= 0 ? at : column + 1;
                type = attribute(attributes, QLatin1String("t")).toString();
                value.clear();
            } else if (name == QLatin1String("rPh")) {
                ++phonetic;
            } else if (inRow && (name == QLatin1String("v") || name == QLatin1String("t"))) {
                inValue = phonetic == 0;
            }
            break;
        }
        case QXmlStreamReader::Characters:
            if (inValue)
                value += xml.text();
            break;
        case QXmlStreamReader::EndElement: {
            const QStringView name = xml.name();
            if (name == QLatin1String("v") || name == QLatin1String("t")) {
                inValue = false;
            } else if (name == QLatin1String("rPh")) {
                --phonetic;
            } else if (inRow && name == QLatin1String("c") && column >= 0) {
                const QString text = type == QLatin1String("s") ? SharedString(value.trimmed().toLongLong()) : value;
                if (text.isEmpty() || (FWidth >= 0 && column >= FWidth))
                    break; // beyond the header's columns a value belongs to no field
                if (FCells.size() <= column)
                    FCells.resize(column + 1);
                FCells[column] = text;
                lastFilled = qMax(lastFilled, column);
            } else if (name == QLatin1String("row")) {
                if (FWidth < 0) {
                    FWidth = lastFilled + 1;
                    FFieldCount = FWidth;
                } else {
                    FFieldCount = lastFilled < 0 ? 0 : FWidth;
                }
                return crRecord;
            }
            break;
        }
        default:
            break;
        }
    }
}
