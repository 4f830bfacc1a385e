/*
 * Opens an xlsx archive and learns from it which sheets exist, where each is stored, and the
 * shared strings. Open opens the archive, and FindSheet reads xl/workbook.xml for the sheet names
 * and relationship ids in order. FindSheet then reads the relationships to map those ids to member
 * paths and to find the shared-strings member, and chooses the default sheet. ReadSharedStrings
 * packs every shared string into one text with a table of start offsets, which SharedString
 * slices. Each failure leaves its message in FError through Damaged or EncryptedText.
 */
#include "XlsxWorkbook.h"

#include <QDir>
#include <QList>
#include <zip.h>

namespace {
/// The value of the attribute of that local name, whatever its namespace.
QStringView attribute(const QXmlStreamAttributes& attributes, QLatin1String name)
{
    // The first attribute with a matching local name wins, so the sheet's r:id is found by "id";
    // an empty view when there is none.
    for (const QXmlStreamAttribute& a : attributes)
        if (a.name() == name)
            return a.value();
    return {};
}
} // namespace

QString TXlsxWorkbook::EncryptedText()
{
    return QStringLiteral("这个工作簿设置了打开密码(已加密), 无法读取; 请在表格程序中取消密码, 另存后再导入");
}

QString TXlsxWorkbook::DamagedText(const QString& detail)
{
    return QStringLiteral("这个xlsx文件已损坏或不完整, 无法读取: %1").arg(detail);
}

bool TXlsxWorkbook::Damaged(const QString& detail)
{
    FError = DamagedText(detail);
    return false;
}

bool TXlsxWorkbook::Open(const QString& fileName)
{
    int code = 0;
    if (!FArchive.Open(fileName, code)) {
        // These two codes mean the file itself could not be read, so the message names the file
        // instead of calling it damaged.
        if (code == ZIP_ER_OPEN || code == ZIP_ER_READ)
            FError = QStringLiteral("无法打开文件 %1: %2").arg(fileName, TZipArchive::ErrorText(code));
        else
            Damaged(TZipArchive::ErrorText(code));
        return false;
    }
    QString sharedPath;
    if (!FindSheet(sharedPath))
        return false;
    // Without a shared-strings member FSharedStart stays empty, and SharedString gives empty text
    // for every index.
    return sharedPath.isEmpty() || ReadSharedStrings(sharedPath);
}

bool TXlsxWorkbook::FindSheet(QString& sharedPath)
{
    // The workbook lists its sheets in order, each by a relationship id; its relationships name the files.
    struct TSheetEntry
    {
        QString Name;
        QString Relation;
    };
    QList<TSheetEntry> sheets;
    {
        // The inner scope closes this member before the relationships member is opened.
        TZipMember workbook(FArchive, QStringLiteral("xl/workbook.xml"));
        if (workbook.Encrypted()) {
            FError = EncryptedText();
            return false;
        }
        if (!workbook.IsOpen())
            return Damaged(
                workbook.Missing() ? QStringLiteral("这不是Excel工作簿(没有 xl/workbook.xml)") : workbook.Error());
        for (;;) {
            const QXmlStreamReader::TokenType token = workbook.Next();
            if (token == QXmlStreamReader::Invalid)
                return Damaged(workbook.ErrorText());
            if (token == QXmlStreamReader::EndDocument)
                break;
            if (token == QXmlStreamReader::StartElement && workbook.Xml().name() == QLatin1String("sheet")) {
                const QXmlStreamAttributes attributes = workbook.Xml().attributes();
                // A sheet without an id attribute gets an empty relation.
                sheets.append({attribute(attributes, QLatin1String("name")).toString(),
                    attribute(attributes, QLatin1String("id")).toString()});
            }
        }
    }
    if (sheets.isEmpty())
        return Damaged(QStringLiteral("工作簿里没有工作表"));
    for (const TSheetEntry& sheet : sheets)
        FSheets.append({sheet.Name, QString()});

    TZipMember relations(FArchive, QStringLiteral("xl/_rels/workbook.xml.rels"));
    // Any failure to open the relationships, not only their absence, takes the fallback; the third
    // sheet then becomes xl/worksheets/sheet3.xml.
    if (!relations.IsOpen()) {
        // Without its relationships a workbook still has its sheets where every program puts them.
        for (int i = 0; i < FSheets.size(); ++i)
            FSheets[i].Path = QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1);
        if (FArchive.Contains("xl/sharedStrings.xml"))
            sharedPath = QStringLiteral("xl/sharedStrings.xml");
    } else {
        // Targets are relative to xl/ unless they begin with a slash; they only name members to read.
        const auto member = [](QStringView target) {
            // "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml", and "/xl/styles.xml"
            // becomes "xl/styles.xml"; cleanPath folds "..", so "../a.xml" becomes "a.xml".
            return QDir::cleanPath(target.startsWith(QLatin1Char('/')) ? target.mid(1).toString()
                                                                       : QStringLiteral("xl/") + target.toString());
        };
        for (;;) {
            const QXmlStreamReader::TokenType token = relations.Next();
            if (token == QXmlStreamReader::Invalid)
                return Damaged(relations.ErrorText());
            if (token == QXmlStreamReader::EndDocument)
                break;
            if (token != QXmlStreamReader::StartElement || relations.Xml().name() != QLatin1String("Relationship"))
                continue;
            const QXmlStreamAttributes attributes = relations.Xml().attributes();
            const QStringView target = attribute(attributes, QLatin1String("Target"));
            const QStringView id = attribute(attributes, QLatin1String("Id"));
            bool sheet = false;
            // Every sheet is checked, so two sheets with the same id both take the path. A sheet
            // whose id no relationship names keeps an empty path, which the reader of the sheet
            // reports.
            for (int i = 0; i < sheets.size(); ++i)
                if (sheets.at(i).Relation == id) {
                    FSheets[i].Path = member(target);
                    sheet = true;
                }
            // Only a relationship that names no sheet can be the shared strings; a later match
            // replaces an earlier one.
            if (!sheet && attribute(attributes, QLatin1String("Type")).endsWith(QLatin1String("/sharedStrings")))
                sharedPath = member(target);
        }
    }
    int chosen = 0;
    // The first sheet named "export" in any letter case is chosen, else sheet 0.
    for (int i = 0; i < FSheets.size(); ++i)
        if (FSheets.at(i).Name.compare(QLatin1String("export"), Qt::CaseInsensitive) == 0) {
            chosen = i;
            break;
        }
    SelectSheet(chosen);
    return true;
}

void TXlsxWorkbook::SelectSheet(int index)
{
    // `index` must lie within FSheets; nothing here checks it.
    FSheetIndex = index;
    FSheetName = FSheets.at(index).Name;
    FSheetPath = FSheets.at(index).Path;
}

bool TXlsxWorkbook::ReadSharedStrings(const QString& path)
{
    TZipMember shared(FArchive, path);
    if (shared.Encrypted()) {
        FError = EncryptedText();
        return false;
    }
    if (!shared.IsOpen())
        return Damaged(shared.Missing() ? QStringLiteral("找不到 %1").arg(path) : shared.Error());
    // A string is the text of its runs; a phonetic guide (rPh) is no part of it.
    int phonetic = 0;
    bool inText = false;
    for (;;) {
        const QXmlStreamReader::TokenType token = shared.Next();
        switch (token) {
        case QXmlStreamReader::Invalid:
            return Damaged(shared.ErrorText());
        case QXmlStreamReader::EndDocument:
            // The closing offset makes each string's length the difference of two neighbours. For
            // "ab" and "c", FSharedText is "abc" and FSharedStart is {0, 2, 3}, so SharedString(1)
            // is mid(2, 1), which is "c".
            FSharedStart.push_back(FSharedText.size());
            return true;
        case QXmlStreamReader::StartElement: {
            const QStringView name = shared.Xml().name();
            if (name == QLatin1String("si"))
                FSharedStart.push_back(FSharedText.size());
            else if (name == QLatin1String("rPh"))
                ++phonetic;
            else if (name == QLatin1String("t"))
                inText = phonetic == 0 && !FSharedStart.empty();
            break;
        }
        case QXmlStreamReader::EndElement: {
            const QStringView name = shared.Xml().name();
            if (name == QLatin1String("rPh"))
                --phonetic;
            else if (name == QLatin1String("t"))
                inText = false;
            break;
        }
        case QXmlStreamReader::Characters:
            if (inText) {
                // Text split over several tokens or runs joins into the current string.
                FSharedText += shared.Xml().text();
                // A member that inflates without end (a zip bomb) must not take all the memory there is.
                if (FSharedText.size() > MaxSharedChars)
                    return Damaged(QStringLiteral("共享字符串超过%1M个字符").arg(MaxSharedChars >> 20));
            }
            break;
        default:
            break;
        }
    }
}

QString TXlsxWorkbook::SharedString(qsizetype index) const
{
    // With starts {0, 2, 3}, index 2 fails because 3 >= 3: only indexes with a following offset
    // exist.
    if (index < 0 || size_t(index) + 1 >= FSharedStart.size())
        return QString();
    return FSharedText.mid(FSharedStart[size_t(index)], FSharedStart[size_t(index) + 1] - FSharedStart[size_t(index)]);
}
