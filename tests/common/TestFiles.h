/*
 * Helpers for the test data folder and for files a test writes. DataFileBytes gives an empty array
 * when the file cannot be opened, and WriteBytes is true only when every byte was written. CsvRows
 * splits text into rows of fields; for example, "a,""b"",c" followed by a line end gives one row
 * whose fields are a,"b" and c.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

// The test data folder's files, and files a test writes, in one call each.
inline QByteArray DataFileBytes(const QString& name)
{
    QFile file(QStringLiteral(QM_TEST_DATA_DIR) + QLatin1Char('/') + name);
    // A missing or unreadable file gives an empty array, the same result as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool WriteBytes(const QString& path, const QByteArray& bytes, QIODevice::OpenMode mode = QIODevice::WriteOnly)
{
    QFile file(path);
    return file.open(mode) && file.write(bytes) == bytes.size();
}

/// A CSV of quoted fields that may hold commas, quotes and line ends.
inline QList<QStringList> CsvRows(const QString& text)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool inQuotes = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (inQuotes) {
            // A doubled quote inside quotes adds one quote and skips the second one.
            if (c == QLatin1Char('"') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"'))
                field += text.at(++i);
            else if (c == QLatin1Char('"'))
                inQuotes = false;
            else
                field += c;
        } else if (c == QLatin1Char('"') && field.isEmpty()) {
            // A quote opens quoting only at a field's start; a quote later in an unquoted field is
            // kept as a character.
            inQuotes = true;
        } else if (c == QLatin1Char(',')) {
            row << field;
            field.clear();
        } else if (c == QLatin1Char('\n')) {
            row << field;
            rows << row;
            row.clear();
            field.clear();
        } else if (c != QLatin1Char('\r')) {
            field += c;
        }
    }
    // A final line with no line end is not added to the rows.
    return rows;
}
