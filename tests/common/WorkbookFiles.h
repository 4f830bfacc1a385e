#pragma once

// Small workbooks and other office files put together byte by byte, as the damaged and odd files sellers
// bring are: a zip of chosen members (libzip), a worksheet's markup, an OLE compound file of named streams.
#include <QFile>
#include <QList>
#include <QMap>
#include <QPair>
#include <QtEndian>
#include <zip.h>

/// Writes a zip archive of the given members (name → content); false when libzip fails.
inline bool writeZip(const QString& path, const QMap<QString, QByteArray>& members, const char* password = nullptr)
{
    int code = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip)
        return false;
    bool ok = true;
    for (auto it = members.begin(); it != members.end() && ok; ++it) {
        zip_source_t* source = zip_source_buffer(zip, it.value().constData(), zip_uint64_t(it.value().size()), 0);
        const zip_int64_t index = source ? zip_file_add(zip, it.key().toUtf8().constData(), source, 0) : -1;
        if (index < 0) {
            zip_source_free(source);
            ok = false;
        } else if (password) {
            ok = zip_file_set_encryption(zip, zip_uint64_t(index), ZIP_EM_AES_256, password) == 0;
        }
    }
    // The buffers are read when the archive is written, here.
    if (!ok) {
        zip_discard(zip);
        return false;
    }
    return zip_close(zip) == 0;
}

inline QByteArray sheetXml(const QByteArray& rows)
{
    return "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
           "<sheetData>"
        + rows + "</sheetData></worksheet>";
}

/// A row of inline strings: cells A, B, C... in order; an empty text leaves its cell out.
inline QByteArray inlineRow(int number, const QStringList& texts)
{
    QByteArray row = "<row r=\"" + QByteArray::number(number) + "\">";
    for (int i = 0; i < texts.size(); ++i)
        if (!texts.at(i).isEmpty())
            row += "<c r=\"" + QByteArray(1, char('A' + i)) + QByteArray::number(number) + "\" t=\"inlineStr\"><is><t>"
                + texts.at(i).toUtf8() + "</t></is></c>";
    return row + "</row>";
}

/// The members of a workbook of the given sheets (name, rows), without shared strings.
inline QMap<QString, QByteArray> workbookMembers(const QList<QPair<QString, QByteArray>>& sheets)
{
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    QByteArray list, relations;
    QMap<QString, QByteArray> members;
    for (int i = 0; i < sheets.size(); ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        list += "<sheet name=\"" + sheets.at(i).first.toUtf8() + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        relations += "<Relationship Id=\"rId" + n + "\" Type=\"" + rel + "/worksheet\" Target=\"worksheets/sheet" + n
            + ".xml\"/>";
        members.insert("xl/worksheets/sheet" + n + ".xml", sheetXml(sheets.at(i).second));
    }
    members.insert("xl/workbook.xml",
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\"" + rel + "\"><sheets>"
            + list + "</sheets></workbook>");
    members.insert("xl/_rels/workbook.xml.rels",
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + relations
            + "</Relationships>");
    return members;
}

/// An OLE compound file (512-byte sectors: header, one sector of the allocation table, one of the directory)
/// whose directory holds the root and streams of the given names, all empty.
inline QByteArray compoundFile(const QStringList& streams)
{
    const auto put32 = [](QByteArray& bytes, int at, quint32 value) { qToLittleEndian(value, bytes.data() + at); };
    QByteArray header(512, '\0');
    header.replace(0, 8, QByteArray::fromHex("d0cf11e0a1b11ae1"));
    qToLittleEndian<quint16>(0x3E, header.data() + 0x18);
    qToLittleEndian<quint16>(3, header.data() + 0x1A);
    qToLittleEndian<quint16>(0xFFFE, header.data() + 0x1C);
    qToLittleEndian<quint16>(9, header.data() + 0x1E);
    qToLittleEndian<quint16>(6, header.data() + 0x20);
    put32(header, 0x2C, 1); // one sector of the allocation table
    put32(header, 0x30, 1); // the directory in sector 1
    put32(header, 0x38, 4096);
    put32(header, 0x3C, 0xFFFFFFFE);
    put32(header, 0x44, 0xFFFFFFFE);
    for (int i = 0; i < 109; ++i)
        put32(header, 0x4C + 4 * i, i == 0 ? 0 : 0xFFFFFFFF);
    QByteArray fat(512, '\xFF');
    put32(fat, 0, 0xFFFFFFFD); // sector 0 holds the table
    put32(fat, 4, 0xFFFFFFFE); // the directory's chain ends in sector 1
    QByteArray directory(512, '\0');
    const QStringList names = QStringList {QStringLiteral("Root Entry")} + streams.mid(0, 3);
    for (int e = 0; e < names.size(); ++e) {
        char* entry = directory.data() + 128 * e;
        for (int c = 0; c < names.at(e).size(); ++c)
            qToLittleEndian<quint16>(names.at(e).at(c).unicode(), entry + 2 * c);
        qToLittleEndian<quint16>(quint16(2 * (names.at(e).size() + 1)), entry + 0x40);
        entry[0x42] = char(e == 0 ? 5 : 2);
    }
    return header + fat + directory;
}
