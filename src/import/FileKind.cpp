/*
 * Works out what kind of file an import was given, so that a file which is neither CSV nor xlsx
 * gets a message saying why. KindOfHead classes the leading bytes, and KindText gives the message
 * for the kinds that the head alone settles. CompoundFileNames walks an OLE compound file's
 * allocation table and directory to list its entry names, and CompoundFileText turns those names
 * into a message. ZipFileText looks inside a zip for members of other formats and leaves a
 * workbook without a message.
 */
#include "FileKind.h"

#include "XlsxWorkbook.h"
#include "ZipMember.h"

#include <QFile>
#include <QSet>
#include <QtEndian>
#include <zip.h>

namespace {
const QString kSaveAs = QStringLiteral("请在表格程序中另存为xlsx或CSV后再导入");

// Compound-file header and table fields are read as little-endian 32-bit numbers.
quint32 le32(const char* p)
{
    return qFromLittleEndian<quint32>(p);
}

/// The first bytes after a UTF-8 byte-order mark and white space, in lower case.
QByteArray textStart(const QByteArray& head)
{
    // The byte-order mark and leading white space are passed over and the rest is lower-cased, so
    // both "<HTML" and " <!DOCTYPE html" match the tests that follow.
    QByteArray text = head.startsWith("\xEF\xBB\xBF") ? head.mid(3) : head;
    qsizetype i = 0;
    while (i < text.size() && (text.at(i) == ' ' || text.at(i) == '\t' || text.at(i) == '\r' || text.at(i) == '\n'))
        ++i;
    return text.mid(i).toLower();
}
} // namespace

TFileKind KindOfHead(const QByteArray& head)
{
    // Binary signatures are tested first; only a head that matches none of them is looked at as
    // text.
    if (head.startsWith("PK\x03\x04") || head.startsWith("PK\x05\x06") || head.startsWith("PK\x07\x08"))
        return TFileKind::Zip;
    if (head.startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1")))
        return TFileKind::Compound;
    if (head.startsWith("%PDF-"))
        return TFileKind::Pdf;
    if (head.startsWith("\x89PNG") || head.startsWith("\xFF\xD8\xFF") || head.startsWith("GIF8"))
        return TFileKind::Image;
    if (head.startsWith("\x1F\x8B") || head.startsWith("Rar!\x1A\x07") || head.startsWith("7z\xBC\xAF\x27\x1C"))
        return TFileKind::Archive;
    const QByteArray text = textStart(head);
    // An XML head counts as a 2003 spreadsheet only when the bytes read also name that namespace;
    // any other XML goes on to the later tests.
    if (text.startsWith("<?xml") && text.contains("urn:schemas-microsoft-com:office:spreadsheet"))
        return TFileKind::Xml2003;
    if (text.startsWith("<!doctype html") || text.startsWith("<html") || text.startsWith("<table")
        || text.startsWith("<meta"))
        return TFileKind::Html;
    // A null byte anywhere in the head makes the file binary; the markup tests come first, so a
    // page is still named as a page.
    if (head.contains('\0'))
        return TFileKind::Binary;
    return TFileKind::Text;
}

QString KindText(TFileKind kind)
{
    switch (kind) {
    case TFileKind::Pdf:
        return QStringLiteral("这是PDF文件, 不是订单导出文件");
    case TFileKind::Image:
        return QStringLiteral("这是图片文件, 不是订单导出文件");
    case TFileKind::Archive:
        return QStringLiteral("这是压缩文件(gzip、rar或7z), 请先解压, 再导入解压出的订单文件");
    case TFileKind::Html:
        return QStringLiteral("这是网页(HTML)文件, 不是CSV或xlsx(有的“xls”文件其实是网页); ") + kSaveAs;
    case TFileKind::Xml2003:
        return QStringLiteral("这是XML格式的表格(Excel 2003 XML), 无法读取; ") + kSaveAs;
    case TFileKind::Binary:
        return QStringLiteral("这不是文本文件(含有空字节0x00), 无法当作CSV读取");
    case TFileKind::Zip:
    case TFileKind::Compound:
    case TFileKind::Text:
        // The head alone cannot say what is wrong with these kinds; ZipFileText and
        // CompoundFileText look into the two container kinds.
        break;
    }
    return QString();
}

bool CompoundFileNames(const QString& fileName, QStringList& names)
{
    // A false return may leave the names found before the failure.
    names.clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(512);
    if (header.size() < 512)
        return false;
    // The sector size is 1 << shift, so 512 for 9 and 4096 for 12; any other value is taken as
    // damage.
    const int shift = qFromLittleEndian<quint16>(header.constData() + 0x1E);
    if (shift != 9 && shift != 12)
        return false;
    const qint64 sectorSize = qint64(1) << shift;
    const qint64 perSector = sectorSize / 4;
    // Every chain is bounded by the sectors the file has, so a damaged table that loops cannot hold the reading.
    const qint64 sectors = file.size() / sectorSize;
    constexpr quint32 lastSector = 0xFFFFFFFA;
    const auto sector = [&](quint32 index, QByteArray& bytes) {
        // Sector index i lies at (i + 1) * sectorSize, because the first sector's worth of the
        // file is the header. Indexes at or above lastSector end a chain, and any index past the
        // file's size is refused.
        if (index >= lastSector || qint64(index) >= sectors || !file.seek((qint64(index) + 1) * sectorSize))
            return false;
        bytes = file.read(sectorSize);
        return bytes.size() == sectorSize;
    };

    // The allocation table's sectors: the first 109 in the header, the rest in a chain of their own.
    QList<quint32> fat;
    const quint32 fatCount = le32(header.constData() + 0x2C);
    for (int i = 0; i < 109 && quint32(i) < fatCount; ++i)
        fat.append(le32(header.constData() + 0x4C + 4 * i));
    quint32 more = le32(header.constData() + 0x44);
    QByteArray bytes;
    // Each sector of the further chain holds perSector - 1 table sector numbers, and its last four
    // bytes give the next chain sector. hops bounds this walk by the file's sector count.
    for (qint64 hops = 0; quint32(fat.size()) < fatCount && more < lastSector; ++hops) {
        if (hops > sectors || !sector(more, bytes))
            return false;
        for (qint64 i = 0; i + 1 < perSector && quint32(fat.size()) < fatCount; ++i)
            fat.append(le32(bytes.constData() + 4 * i));
        more = le32(bytes.constData() + 4 * (perSector - 1));
    }
    const auto next = [&](quint32 index, quint32& following) {
        QByteArray table;
        // The entry for index sits in table sector index / perSector, at slot index % perSector.
        // With 512-byte sectors (128 slots each), index 300 is slot 44 of table sector 2.
        const qint64 at = qint64(index) / perSector;
        if (at >= fat.size() || !sector(fat.at(at), table))
            return false;
        following = le32(table.constData() + 4 * (qint64(index) % perSector));
        return true;
    };

    // The directory: entries of 128 bytes, each a UTF-16 name with its length, and a type.
    quint32 at = le32(header.constData() + 0x30);
    // The directory chain starts at the header's sector number and is followed through next until
    // an end index, again bounded by the sector count.
    for (qint64 hops = 0; at < lastSector; ++hops) {
        if (hops > sectors || !sector(at, bytes))
            return false;
        for (qint64 entry = 0; entry + 128 <= sectorSize; entry += 128) {
            const char* p = bytes.constData() + entry;
            const int length = qFromLittleEndian<quint16>(p + 0x40);
            const int type = p[0x42];
            // Only entries of types 1, 2 and 5 with an even byte length up to 64 are named. The
            // length counts a closing null, so a length of 10 gives a four-character name.
            if ((type == 1 || type == 2 || type == 5) && length >= 2 && length <= 64 && length % 2 == 0) {
                QString name;
                for (int c = 0; c < length / 2 - 1; ++c)
                    name += QChar(qFromLittleEndian<quint16>(p + 2 * c));
                names << name;
            }
        }
        if (!next(at, at))
            return false;
    }
    // A directory that gave no names is treated as unreadable, just like a broken one.
    return !names.isEmpty();
}

QString CompoundFileText(const QString& fileName)
{
    QStringList names;
    if (!CompoundFileNames(fileName, names))
        return QStringLiteral("这是一个旧格式的Office文件(OLE复合文档), 但已损坏, 看不出是什么文件; ") + kSaveAs;
    // An xlsx workbook saved with a password is kept encrypted in these two streams.
    if (names.contains(QStringLiteral("EncryptionInfo")) || names.contains(QStringLiteral("EncryptedPackage")))
        return TXlsxWorkbook::EncryptedText();
    // Because the tests run in this order, a file holding both the encrypted streams and a
    // workbook stream is reported as encrypted.
    if (names.contains(QStringLiteral("Workbook")) || names.contains(QStringLiteral("Book")))
        return QStringLiteral("这是旧格式的Excel工作簿(.xls), 无法读取; ") + kSaveAs;
    if (names.contains(QStringLiteral("WordDocument")))
        return QStringLiteral("这是Word文档(.doc), 不是订单导出文件");
    if (names.contains(QStringLiteral("PowerPoint Document")))
        return QStringLiteral("这是PowerPoint演示文稿(.ppt), 不是订单导出文件");
    return QStringLiteral("这是一个旧格式的Office文件(OLE复合文档), 但里面没有工作簿; ") + kSaveAs;
}

QString ZipFileText(const QString& fileName)
{
    TZipArchive archive;
    int code = 0;
    if (!archive.Open(fileName, code))
        return QString(); // the workbook's own opening says how it is damaged
    // A zip with xl/workbook.xml gets no message, so it is left to be opened as a workbook.
    if (archive.Contains("xl/workbook.xml"))
        return QString();
    // An OpenDocument file names its kind in its first member.
    if (archive.Contains("mimetype")) {
        TZipMember member(archive, QStringLiteral("mimetype"));
        QByteArray type;
        // At most 256 bytes of the member are read. Another OpenDocument type is shown from after
        // its 35-character common prefix, cut to 40 characters.
        if (member.IsOpen() && member.ReadRaw(type, 256)) {
            if (type.trimmed() == "application/vnd.oasis.opendocument.spreadsheet")
                return QStringLiteral("这是OpenDocument表格(.ods), 无法读取; ") + kSaveAs;
            if (type.startsWith("application/vnd.oasis.opendocument."))
                return QStringLiteral("这是OpenDocument文档(%1), 不是订单导出文件")
                    .arg(QString::fromLatin1(type.mid(35).trimmed().left(40)));
        }
    }
    if (archive.Contains("xl/workbook.bin"))
        return QStringLiteral("这是Excel二进制工作簿(.xlsb), 无法读取; ") + kSaveAs;
    if (archive.Contains("word/document.xml"))
        return QStringLiteral("这是Word文档(.docx), 不是订单导出文件");
    if (archive.Contains("ppt/presentation.xml"))
        return QStringLiteral("这是PowerPoint演示文稿(.pptx), 不是订单导出文件");
    // A zip of exports, as a download may come: say what it holds.
    QStringList members;
    const zip_int64_t count = zip_get_num_entries(archive.Handle(), 0);
    // Up to five member names are listed, with the total count added when the zip holds more. A
    // zip none of whose names could be read is reported as empty.
    for (zip_int64_t i = 0; i < count && members.size() < 5; ++i)
        if (const char* name = zip_get_name(archive.Handle(), zip_uint64_t(i), ZIP_FL_ENC_GUESS))
            members << QString::fromUtf8(name);
    if (members.isEmpty())
        return QStringLiteral("这是一个空的zip压缩包, 不是Excel工作簿");
    if (count > members.size())
        members << QStringLiteral("等%1个文件").arg(count);
    return QStringLiteral("这是一个zip压缩包, 不是Excel工作簿(包里有: %1); 请先解压, 再导入其中的订单文件")
        .arg(members.join(QStringLiteral("、")));
}
