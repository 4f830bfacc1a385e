#pragma once

// Damaged stores for tests: a page of a store found by its role, and bytes turned over there as a failing disk
// would.
#include "store/OrderTable.h"
#include "store/Sqlite.h"

#include <QFile>

/// Where a byte is spoiled: a page found in the store by its role, and the offset in that page.
enum TStorePlace { plFileHeader, plSchemaPage, plOrdersRoot, plOrdersLeaf, plIndexRoot, plFreelistTrunk };

inline QByteArray ReadWholeFile(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline qint64 StoreScalar(TSqliteDatabase& db, const QString& sql)
{
    TSqliteStatement query(db, sql);
    return query.Next() ? query.Int64(0) : -1;
}

/// The byte offset in the file of the place.
inline qint64 StorePlaceOffset(const QString& file, TStorePlace place)
{
    TSqliteDatabase db;
    if (!db.Open(file, TSqliteDatabase::TOpenMode::ReadOnly))
        return -1;
    const qint64 pageSize = StoreScalar(db, QStringLiteral("pragma page_size"));
    const QString table = GetOrderTableName();
    const auto page = [&](qint64 number) { return (number - 1) * pageSize; };
    switch (place) {
    case plFileHeader:
        return 0; // "SQLite format 3"
    case plSchemaPage:
        return 100; // the schema table's page header, after the file header
    case plOrdersRoot:
        return page(StoreScalar(db, QStringLiteral("select rootpage from sqlite_master where name = '%1'").arg(table)));
    case plOrdersLeaf: {
        // The root's right-most child (an interior page keeps it at offset 8 of its header).
        const qint64 root =
            StoreScalar(db, QStringLiteral("select rootpage from sqlite_master where name = '%1'").arg(table));
        const QByteArray bytes = ReadWholeFile(file).mid(page(root), 12);
        if (quint8(bytes[0]) != 0x05)
            return -1;
        const qint64 child =
            (quint8(bytes[8]) << 24) | (quint8(bytes[9]) << 16) | (quint8(bytes[10]) << 8) | quint8(bytes[11]);
        return page(child);
    }
    case plIndexRoot:
        return page(StoreScalar(db,
            QStringLiteral("select rootpage from sqlite_master where type = 'index' and tbl_name = '%1' and sql "
                           "is not null order by name limit 1")
                .arg(table)));
    case plFreelistTrunk: {
        const QByteArray header = ReadWholeFile(file).mid(32, 4);
        const qint64 trunk =
            (quint8(header[0]) << 24) | (quint8(header[1]) << 16) | (quint8(header[2]) << 8) | quint8(header[3]);
        // The trunk's count of leaf pages, at offset 4.
        return trunk > 0 ? page(trunk) + 4 : -1;
    }
    }
    return -1;
}

/// Turns the four bytes at that offset over; false when the file or the offset cannot be had.
inline bool SpoilBytes(const QString& file, qint64 offset)
{
    QFile f(file);
    if (offset < 0 || !f.open(QIODevice::ReadWrite) || !f.seek(offset))
        return false;
    QByteArray bytes = f.read(4);
    for (char& byte : bytes)
        byte = char(~quint8(byte));
    return f.seek(offset) && f.write(bytes) == bytes.size();
}
