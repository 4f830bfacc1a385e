/*
 * Stores one import run: a row in the runs table, the orders or items the file carries, and a copy
 * of each stored row the first time the run overwrites it. Begin must come first, since it clears
 * the prior tables and sets FRunId, which every later write binds as RunId or LastRun.
 * SetOrderFields and SetItemFields choose the columns the file carries and drop the cached
 * statements, because their SQL is built from those sets. WriteOrder and WriteItem prepare their
 * statements on first use and keep them in the unique_ptr members. End then writes the run's end
 * time and counts into its row.
 */
#include "ImportRunWriter.h"

#include "DataModule1.h"
#include "ItemTables.h"
#include "Sqlite.h"

#include <sqlite3.h>

namespace {
// One text format for StartedAt and EndedAt alike.
const char* const kStamp = "yyyy-MM-dd hh:mm:ss";

// A null value binds NULL whatever the field's form; otherwise the form picks text, StoredMoney of
// the number, or the number cut to a 64-bit integer.
void bindSide(TSqliteStatement& query, int index, const TSideField& field, const TSideValue& value)
{
    if (value.Null) {
        query.BindNull(index);
        return;
    }
    switch (field.Form) {
    case TSideForm::Text:
    case TSideForm::OrderNumber:
    case TSideForm::DateTime:
        query.Bind(index, value.Text);
        break;
    case TSideForm::Money:
        query.Bind(index, StoredMoney(value.Number));
        break;
    case TSideForm::Integer:
        query.Bind(index, qint64(value.Number));
        break;
    }
}

// Reads the value through the field's own accessor for its form, so one loop can bind any mix of
// order columns.
void bindOrderField(TSqliteStatement& query, int index, const TOrderField& f, const TDBOrderDetailModel& o)
{
    switch (f.Form) {
    case TValueForm::Text:
    case TValueForm::DateTime:
        query.Bind(index, f.Text(o));
        break;
    case TValueForm::Integer:
        query.Bind(index, f.Integer(o));
        break;
    case TValueForm::Money:
        query.Bind(index, StoredMoney(f.Money(o)));
        break;
    }
}

// Columns come in array order, which the VALUES placeholders must follow; a prefix such as "i."
// qualifies each one for a join.
template <size_t N> QString columnList(const std::array<TSideField, N>& fields, const QString& prefix = QString())
{
    QStringList names;
    for (const TSideField& f : fields)
        names << prefix + f.Column;
    return names.join(QLatin1Char(','));
}

QString orderColumnList()
{
    QStringList names;
    for (const TOrderField& f : TOrderFields::All())
        names << f.Column;
    return names.join(QLatin1Char(','));
}

// For example, placeholders(3, 2) gives "?3,?4".
QString placeholders(int first, int count)
{
    QStringList marks;
    for (int i = 0; i < count; ++i)
        marks << QStringLiteral("?%1").arg(first + i);
    return marks.join(QLatin1Char(','));
}

/// "(a is not ?n or b is not ?m ...)" over the set's columns, numbering from `next`; "0" for none.
template <size_t N, size_t M>
QString differences(const std::array<TSideField, N>& fields, const std::bitset<M>& set, const QString& prefix,
    int& next, std::vector<int>& params)
{
    QStringList parts;
    for (const TSideField& f : fields) {
        // Columns the file does not carry are never compared, so their stored values can't count
        // as a difference.
        if (!set.test(size_t(f.Index)))
            continue;
        // `next` keeps counting across calls, and `params` records which field each number stands
        // for, so the later binding loop walks the same order. With Refund and ShipDate in the
        // set, the prefix "i." and next = 5, this gives "i.Refund is not ?5" and "i.ShipDate is
        // not ?6", leaving next at 7. "is not" treats two NULLs as equal.
        parts << QStringLiteral("%1%2 is not ?%3").arg(prefix, f.Column).arg(next++);
        params.push_back(f.Index);
    }
    // "0" is false in SQL, so an empty set never reports a difference.
    return parts.isEmpty() ? QStringLiteral("0")
                           : QLatin1Char('(') + parts.join(QLatin1String(" or ")) + QLatin1Char(')');
}
} // namespace

TImportRunWriter::TImportRunWriter(TDataModule1& store)
    : FStore(store)
    , FTable(store.Connection().TableName())
{ }

TImportRunWriter::~TImportRunWriter() = default;

// The next write prepares each statement again from the current field sets.
void TImportRunWriter::ResetStatements()
{
    FOrderDiffers.reset();
    FPriorOrder.reset();
    FPriorInfo.reset();
    FInfoUpsert.reset();
    FItemInsert.reset();
    FPriorItem.reset();
    FItemUpdate.reset();
}

TWriteResult TImportRunWriter::Failure(int code) const
{
    TWriteResult result;
    // A negative code, the default, means the database's own last error; WriteOrder passes 0 when
    // the stored order it expected is not found. Kind keeps its default.
    result.Code = code < 0 ? FStore.Database().LastErrorCode() : code;
    return result;
}

// Prepares only when the pointer is empty. An invalid statement is released, so the pointer is
// null again and the next call retries.
bool TImportRunWriter::Ready(std::unique_ptr<TSqliteStatement>& statement, const QString& sql)
{
    if (!statement)
        statement = std::make_unique<TSqliteStatement>(FStore.Database(), sql);
    if (statement->IsValid())
        return true;
    statement.reset();
    return false;
}

bool TImportRunWriter::Begin(const QString& fileName, TFileKind kind, const QDateTime& started)
{
    FKind = kind;
    TSqliteDatabase& db = FStore.Database();
    // The refund indexes, the emptied prior tables and the run row are committed together or not
    // at all.
    TSqliteTransaction transaction(db);
    if (!transaction.IsActive())
        return false;
    // Stores made before the refund indexes get them with their next import, which reads the tables anyway.
    if (!TItemTables(db, FTable).CreateRefundIndexes())
        return false;
    // Only the newest run can be taken back: what older runs overwrote goes.
    for (const QString& table : {TItemTables::PriorOrdersTable(FTable), TItemTables::PriorInfoTable(FTable),
             TItemTables::PriorItemsTable(FTable)})
        if (!db.Exec(QStringLiteral("delete from %1").arg(table)))
            return false;
    TSqliteStatement insert(db,
        QStringLiteral("insert into %1 (OrdersTable, FileName, FileKind, StartedAt) values (?, ?, ?, ?)")
            .arg(TItemTables::RunsTable()));
    insert.Bind(1, FTable);
    insert.Bind(2, fileName);
    insert.Bind(3, kind == fkOrders ? QStringLiteral("orders") : QStringLiteral("items"));
    insert.Bind(4, started.toString(QLatin1String(kStamp)));
    if (!insert.Exec())
        return false;
    // Read on the same connection straight after the insert, so it is the new run's id.
    TSqliteStatement id(db, QStringLiteral("select last_insert_rowid()"));
    if (!id.Next())
        return false;
    FRunId = id.Int64(0);
    return transaction.Commit();
}

bool TImportRunWriter::End(const QDateTime& ended, const TRunCounts& counts)
{
    // FRunId is 0 until a Begin has got this far.
    if (FRunId <= 0)
        return false;
    // An items run writes its counts to NewItems, UpdatedItems and FailedItems, and an orders run
    // to NewCount, UpdatedCount and FailedCount.
    const bool items = FKind == fkItems;
    TSqliteStatement update(FStore.Database(),
        QStringLiteral("update %1 set EndedAt = ?1, %2 = ?2, %3 = ?3, %4 = ?4 where RunId = ?5")
            .arg(TItemTables::RunsTable(), items ? QStringLiteral("NewItems") : QStringLiteral("NewCount"),
                items ? QStringLiteral("UpdatedItems") : QStringLiteral("UpdatedCount"),
                items ? QStringLiteral("FailedItems") : QStringLiteral("FailedCount")));
    update.Bind(1, ended.toString(QLatin1String(kStamp)));
    update.Bind(2, counts.New);
    update.Bind(3, counts.Updated);
    update.Bind(4, counts.Failed);
    update.Bind(5, FRunId);
    return update.Exec();
}

void TImportRunWriter::SetOrderFields(const TOrderFieldSet& fields, const TInfoFieldSet& info)
{
    FOrderFields = fields;
    FInfoFields = info;
    // The cached SQL embeds the old field sets, so it has to be rebuilt.
    ResetStatements();
}

void TImportRunWriter::SetItemFields(const TItemFieldSet& fields)
{
    FItemFields = fields;
    ResetStatements();
}

TWriteResult TImportRunWriter::WriteOrder(
    const TDBOrderDetailModel& order, const TOrderInfoRecord& info, bool& inserted)
{
    inserted = false;
    const auto& infoFields = TItemFields::OrderInfo();
    const QString infoTable = TItemTables::OrderInfoTable(FTable);

    // wrDone means a new order; wrKeyExists leads to the difference test; any other result is
    // returned as it is.
    TWriteResult result = FStore.InsertOrder(order, FOrderFields);
    bool changed = result.Kind == TWriteResult::wrDone;
    inserted = changed;
    if (result.Kind == TWriteResult::wrKeyExists) {
        // Does the stored order, or what is stored beside it, differ from the file's?
        if (!FOrderDiffers) {
            // ?1 and ?2 hold the key (OrderID, OrderCreateDate), so compared values start at ?3.
            int next = 3;
            FOrderDiffParams.clear();
            FInfoDiffParams.clear();
            QStringList orderParts;
            for (const TOrderField& f : TOrderFields::All()) {
                // Key columns are skipped because they are the join's and the WHERE clause's
                // condition.
                if (f.Key || !FOrderFields.test(size_t(f.Index)))
                    continue;
                orderParts << QStringLiteral("o.%1 is not ?%2").arg(f.Column).arg(next++);
                FOrderDiffParams.push_back(f.Index);
            }
            const QString orderDiff = orderParts.isEmpty()
                ? QStringLiteral("0")
                : QLatin1Char('(') + orderParts.join(QLatin1String(" or ")) + QLatin1Char(')');
            // The extra fields' numbers go on from where the order's left off, in one shared
            // parameter list.
            const QString infoDiff = differences(infoFields, FInfoFields, QStringLiteral("i."), next, FInfoDiffParams);
            // Column 0: an order column differs; column 1: no extra-field row is stored, found
            // through the left join; column 2: an extra field differs.
            const QString sql = QStringLiteral("select %1, i.OrderID is null, %2 from %3 o left join %4 i on "
                                               "i.OrderID = o.OrderID and i.OrderCreateDate = o.OrderCreateDate "
                                               "where o.OrderID = ?1 and o.OrderCreateDate = ?2")
                                    .arg(orderDiff, infoDiff, FTable, infoTable);
            if (!Ready(FOrderDiffers, sql))
                return Failure();
        }
        TSqliteStatement& query = *FOrderDiffers;
        query.Bind(1, order.OrderID);
        query.Bind(2, order.OrderCreateDate);
        // Binds in the same order as the SQL was built, through the same two index vectors.
        int next = 3;
        for (const int index : FOrderDiffParams)
            bindOrderField(query, next++, TOrderFields::All()[size_t(index)], order);
        for (const int index : FInfoDiffParams)
            bindSide(query, next++, infoFields[size_t(index)], info.Values[size_t(index)]);
        const bool found = query.Next();
        changed = found && (query.Int(0) != 0 || query.Int(1) != 0 || query.Int(2) != 0);
        // Read before Reset, which would lose the step's error.
        const bool failed = query.HasError();
        query.Reset();
        if (failed)
            return Failure();
        // Stored by key per InsertOrder, yet no row matched.
        if (!found)
            return Failure(0);
        // Unchanged: neither the order nor its extra-field row is touched, so its LastRun stays
        // with an earlier run and undoing this run leaves it alone. `inserted` stays false.
        if (!changed) {
            result.Kind = TWriteResult::wrDone;
            return result;
        }
        // What the run overwrites, the first time it does (an order twice in one file keeps its first prior).
        if (!Ready(FPriorOrder,
                QStringLiteral("insert or ignore into %1 (RunId,%2) select ?1,%2 from %3 "
                               "where OrderID = ?2 and OrderCreateDate = ?3")
                    .arg(TItemTables::PriorOrdersTable(FTable), orderColumnList(), FTable))
            || !Ready(FPriorInfo,
                QStringLiteral("insert or ignore into %1 (RunId,OrderID,OrderCreateDate,%2,LastRun) "
                               "select ?1,OrderID,OrderCreateDate,%2,LastRun from %3 "
                               "where OrderID = ?2 and OrderCreateDate = ?3")
                    .arg(TItemTables::PriorInfoTable(FTable), columnList(infoFields), infoTable)))
            return Failure();
        // Both copies take ?1 RunId, ?2 OrderID and ?3 OrderCreateDate. They run before
        // UpdateOrder, while the stored values are still there to copy. With no extra-field row
        // stored, the second copy adds nothing.
        for (TSqliteStatement* prior : {FPriorOrder.get(), FPriorInfo.get()}) {
            prior->Bind(1, FRunId);
            prior->Bind(2, order.OrderID);
            prior->Bind(3, order.OrderCreateDate);
            const bool ok = prior->Exec();
            prior->Reset();
            if (!ok)
                return Failure();
        }
        result = FStore.UpdateOrder(order, FOrderFields);
        if (!result)
            return result;
    } else if (result.Kind != TWriteResult::wrDone) {
        return result;
    }

    // One row beside every order the run wrote; columns the file lacks keep what a stored row holds.
    if (!FInfoUpsert) {
        // Only columns the file carries are overwritten on conflict; the others keep the stored
        // value.
        QStringList assignments;
        for (const TSideField& f : infoFields)
            if (FInfoFields.test(size_t(f.Index)))
                assignments << QStringLiteral("%1=excluded.%1").arg(f.Column);
        // LastRun is always set, so every order written or changed is marked with this run.
        assignments << QStringLiteral("LastRun=excluded.LastRun");
        const int count = int(infoFields.size());
        // Parameters: ?1 OrderID, ?2 OrderCreateDate, ?3 to ?(count+2) the fields by Index,
        // ?(count+3) LastRun. With 9 fields that is ?1 to ?12. It lines up only while each field's
        // Index equals its position in the array.
        const QString sql =
            QStringLiteral("insert into %1 (OrderID,OrderCreateDate,%2,LastRun) values (%3) "
                           "on conflict (OrderID,OrderCreateDate) do update set %4")
                .arg(infoTable, columnList(infoFields), placeholders(1, count + 3), assignments.join(QLatin1Char(',')));
        if (!Ready(FInfoUpsert, sql))
            return Failure();
    }
    TSqliteStatement& upsert = *FInfoUpsert;
    upsert.Bind(1, order.OrderID);
    upsert.Bind(2, order.OrderCreateDate);
    // Missing columns bind NULL: a new row stores NULL, and a stored row keeps its value because
    // they are not in the update list.
    for (const TSideField& f : infoFields) {
        if (FInfoFields.test(size_t(f.Index)))
            bindSide(upsert, 3 + f.Index, f, info.Values[size_t(f.Index)]);
        else
            upsert.BindNull(3 + f.Index);
    }
    upsert.Bind(3 + int(infoFields.size()), FRunId);
    const bool ok = upsert.Exec();
    upsert.Reset();
    if (!ok)
        return Failure();
    // wrDone for a new order and for a changed one alike; `inserted` tells them apart.
    result.Kind = TWriteResult::wrDone;
    return result;
}

TWriteResult TImportRunWriter::WriteItem(const TItemRecord& item, bool& inserted)
{
    inserted = false;
    TSqliteDatabase& db = FStore.Database();
    const auto& fields = TItemFields::Items();
    const QString items = TItemTables::ItemsTable(FTable);
    const int count = int(fields.size());
    // Ready runs only when no insert is cached yet.
    if (!FItemInsert
        && !Ready(FItemInsert,
            QStringLiteral("insert or fail into %1 (ItemKey,%2,LastRun) values (%3)")
                .arg(items, columnList(fields), placeholders(1, count + 2))))
        return Failure();
    TSqliteStatement& insert = *FItemInsert;
    insert.Bind(1, item.Key);
    for (const TSideField& f : fields) {
        if (FItemFields.test(size_t(f.Index)))
            bindSide(insert, 2 + f.Index, f, item.Values[size_t(f.Index)]);
        else
            insert.BindNull(2 + f.Index);
    }
    insert.Bind(2 + count, FRunId);
    const bool added = insert.Exec();
    // The error code is taken before Reset, which could replace it.
    const int code = added ? 0 : db.LastErrorCode();
    insert.Reset();
    TWriteResult result;
    if (added) {
        inserted = true;
        result.Kind = TWriteResult::wrDone;
        return result;
    }
    // Only a key conflict means the item is already stored; any other failure returns its code.
    if (code != SQLITE_CONSTRAINT_PRIMARYKEY && code != SQLITE_CONSTRAINT_UNIQUE)
        return Failure(code);

    // Stored already: keep the stored item the first time the run changes it, then write what differs.
    if (!FPriorItem) {
        // ?1 is RunId and ?2 ItemKey, so compared values start at ?3.
        int next = 3;
        FItemDiffParams.clear();
        // Both statements share this condition, so they touch the stored item only when a carried
        // column differs. An unchanged item keeps its LastRun and its earlier prior.
        const QString diff = differences(fields, FItemFields, QString(), next, FItemDiffParams);
        if (!Ready(FPriorItem,
                QStringLiteral("insert or ignore into %1 (RunId,ItemKey,%2,LastRun) select ?1,ItemKey,%2,LastRun "
                               "from %3 where ItemKey = ?2 and %4")
                    .arg(TItemTables::PriorItemsTable(FTable), columnList(fields), items, diff)))
            return Failure();
        QStringList assignments;
        // The k-th changed field is set from ?(3+k), the same number `differences` gave it.
        for (size_t k = 0; k < FItemDiffParams.size(); ++k)
            assignments << QStringLiteral("%1=?%2").arg(fields[size_t(FItemDiffParams[k])].Column).arg(3 + int(k));
        // ?1 is the run id here, marking the item with this run.
        assignments << QStringLiteral("LastRun=?1");
        if (!Ready(FItemUpdate,
                QStringLiteral("update %1 set %2 where ItemKey = ?2 and %3")
                    .arg(items, assignments.join(QLatin1Char(',')), diff))) {
            // Both statements are built only when FPriorItem is empty, so this drops it too, and
            // the next call prepares the pair again.
            FPriorItem.reset();
            return Failure();
        }
    }
    // The copy has to run before the update: afterwards the stored values are gone and the
    // difference no longer holds. When the file carries no fields, the condition is "0" and both
    // match nothing.
    for (TSqliteStatement* query : {FPriorItem.get(), FItemUpdate.get()}) {
        query->Bind(1, FRunId);
        query->Bind(2, item.Key);
        int next = 3;
        for (const int index : FItemDiffParams)
            bindSide(*query, next++, fields[size_t(index)], item.Values[size_t(index)]);
        const bool ok = query->Exec();
        query->Reset();
        if (!ok)
            return Failure();
    }
    // wrDone whether the item changed or not, with `inserted` false.
    result.Kind = TWriteResult::wrDone;
    return result;
}
