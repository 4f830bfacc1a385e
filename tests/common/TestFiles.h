#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// The test data folder's files, and files a test writes, in one call each.
inline QByteArray DataFileBytes(const QString& name)
{
    QFile file(QStringLiteral(QM_TEST_DATA_DIR) + QLatin1Char('/') + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool WriteBytes(const QString& path, const QByteArray& bytes, QIODevice::OpenMode mode = QIODevice::WriteOnly)
{
    QFile file(path);
    return file.open(mode) && file.write(bytes) == bytes.size();
}
