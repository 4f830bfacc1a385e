#pragma once

// Writes item rows, extra order fields and import runs the way an import records them (what it overwrites kept
// beside, what it writes marked with its run), with plain statements, for tests of what reads them.
#include "store/DataModule1.h"
#include "store/ItemTables.h"
#include "store/OrderTable.h"
#include "store/Sqlite.h"

#include <QVariant>

struct TItemRow
{
    QString Key;
    QString MainOrder;
    QString Title;
    QString Sku;
    QVariant Price; ///< null: the file left it empty
    QVariant Quantity;
    QVariant Paid;
    QVariant Refund;
    QString SubOrder;
};

namespace ItemRows {
inline void BindVariant(TSqliteStatement& q, int index, const QVariant& value)
{
    if (value.isNull())
        q.BindNull(index);
    else if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong)
        q.Bind(index, value.toLongLong());
    else if (value.typeId() == QMetaType::Double)
        q.Bind(index, value.toDouble());
    else
        q.Bind(index, value.toString());
}

inline bool Exec(TSqliteDatabase& db, const QString& sql, const QVariantList& values = {})
{
    TSqliteStatement q(db, sql);
    for (int i = 0; i < values.size(); ++i)
        BindVariant(q, i + 1, values[i]);
    return q.Exec();
}

/// A run's start: the record of the previous run's overwritten rows goes. The run's id.
inline qint64 StartRun(TSqliteDatabase& db, const QString& fileName, const QString& kind, const QString& startedAt,
    const QString& table = GetOrderTableName())
{
    if (!TItemTables(db, table).Create())
        return 0;
    for (const QString& prior :
        {TItemTables::PriorOrdersTable(table), TItemTables::PriorInfoTable(table), TItemTables::PriorItemsTable(table)})
        if (!db.Exec(QStringLiteral("delete from %1").arg(prior)))
            return 0;
    if (!Exec(db,
            QStringLiteral("insert into %1 (OrdersTable, FileName, FileKind, StartedAt) values (?, ?, ?, ?)")
                .arg(TItemTables::RunsTable()),
            {table, fileName, kind, startedAt}))
        return 0;
    TSqliteStatement id(db, QStringLiteral("select max(RunId) from %1").arg(TItemTables::RunsTable()));
    return id.Next() ? id.Int64(0) : 0;
}

/// The run's end with its counts (orders new, updated, failed, then items).
inline bool EndRun(TSqliteDatabase& db, qint64 run, const QString& endedAt, const QList<int>& counts)
{
    QVariantList values {endedAt};
    for (int i = 0; i < 6; ++i)
        values << counts.value(i);
    values << run;
    return Exec(db,
        QStringLiteral("update %1 set EndedAt = ?, NewCount = ?, UpdatedCount = ?, FailedCount = ?, NewItems = ?, "
                       "UpdatedItems = ?, FailedItems = ? where RunId = ?")
            .arg(TItemTables::RunsTable()),
        values);
}

/// Stores the order as the run writes it, with its extra fields: a stored one is kept aside first.
inline bool WriteOrder(TDataModule1& store, qint64 run, const TDBOrderDetailModel& o, const QVariant& refund = {},
    const QString& shipDate = {})
{
    TSqliteDatabase& db = store.Database();
    const QString t = GetOrderTableName();
    const QVariantList key {run, o.OrderID, o.OrderCreateDate};
    if (!Exec(db,
            QStringLiteral("insert or ignore into %1 select ?, * from %2 where OrderID = ? and OrderCreateDate = ?")
                .arg(TItemTables::PriorOrdersTable(t), t),
            key)
        || !Exec(db,
            QStringLiteral("insert or ignore into %1 select ?, * from %2 where OrderID = ? and OrderCreateDate = ?")
                .arg(TItemTables::PriorInfoTable(t), TItemTables::OrderInfoTable(t)),
            key))
        return false;
    const TWriteResult inserted = store.InsertOrder(o);
    if (inserted.Kind == TWriteResult::wrKeyExists && store.UpdateOrder(o).Kind != TWriteResult::wrDone)
        return false;
    if (inserted.Kind == TWriteResult::wrFailed)
        return false;
    return Exec(db,
        QStringLiteral("insert or replace into %1 (OrderID, OrderCreateDate, Refund, ShipDate, LastRun) "
                       "values (?, ?, ?, ?, ?)")
            .arg(TItemTables::OrderInfoTable(t)),
        {o.OrderID, o.OrderCreateDate, refund, shipDate.isEmpty() ? QVariant() : QVariant(shipDate), run});
}

/// Stores the item as the run writes it: a stored one is kept aside first.
inline bool WriteItem(TSqliteDatabase& db, qint64 run, const TItemRow& item, const QString& table = GetOrderTableName())
{
    if (!TItemTables(db, table).Create())
        return false;
    if (!Exec(db,
            QStringLiteral("insert or ignore into %1 select ?, * from %2 where ItemKey = ?")
                .arg(TItemTables::PriorItemsTable(table), TItemTables::ItemsTable(table)),
            {run, item.Key}))
        return false;
    return Exec(db,
        QStringLiteral("insert or replace into %1 (ItemKey, SubOrderID, MainOrderID, Title, Sku, Price, Quantity, "
                       "Paid, Refund, LastRun) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
            .arg(TItemTables::ItemsTable(table)),
        {item.Key, item.SubOrder, item.MainOrder, item.Title, item.Sku, item.Price, item.Quantity, item.Paid,
            item.Refund, run});
}
} // namespace ItemRows
