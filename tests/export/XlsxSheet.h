#pragma once

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QString>
#include <QXmlStreamReader>
#include <zip.h>

// One member of a zip file (an xlsx is one), or an empty array.
inline QByteArray ZipMember(const QString& zipPath, const char* member)
{
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &error);
    if (!zip)
        return {};
    QByteArray data;
    if (zip_file_t* file = zip_fopen(zip, member, 0)) {
        char buffer[65536];
        zip_int64_t n = 0;
        while ((n = zip_fread(file, buffer, sizeof buffer)) > 0)
            data.append(buffer, qsizetype(n));
        zip_fclose(file);
    }
    zip_close(zip);
    return data;
}

// The cells of the first sheet of a workbook, by reference ("A1"): its type attribute ("inlineStr", "s",
// none for a number), its style index and its text or number.
struct TXlsxCell
{
    QString Type;
    QString Style;
    QString Value;
};

inline QMap<QString, TXlsxCell> ReadSheetCells(const QByteArray& sheetXml)
{
    QMap<QString, TXlsxCell> cells;
    QXmlStreamReader xml(sheetXml);
    QString ref;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("c")) {
            ref = xml.attributes().value("r").toString();
            cells[ref] = {xml.attributes().value("t").toString(), xml.attributes().value("s").toString(), {}};
        } else if (xml.name() == QLatin1String("v") || xml.name() == QLatin1String("t")) {
            cells[ref].Value = xml.readElementText();
        }
    }
    return cells;
}
