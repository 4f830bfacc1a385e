#include "OrderWriter.h"

#include "ShopConnection.h"

#include <sqlite3.h>

namespace {
// The record's columns as the statements list them, in record order.
QStringList StatementColumns()
{
    QStringList columns;
    for (const TOrderField& f : TOrderFields::All())
        columns << f.Column;
    return columns;
}

// "or fail": a stored key is refused without the per-statement undo journal that "abort" needs once the
// running-totals triggers make every insert write two tables; the outcome is the same.
const char* InsertSql()
{
    static const QByteArray sql = [] {
        const QStringList columns = StatementColumns();
        return QStringLiteral("insert or fail into %1 (%2) values (%3);")
            .arg(QStringLiteral("%1"), columns.join(QLatin1Char(',')),
                QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(',')))
            .toLatin1();
    }();
    return sql.constData();
}

// Only the fields the file carries are written: a column the file lacks keeps what the store holds. An
// identical record (a file imported again) is left alone rather than rewritten with its indexes and totals;
// the statement still runs, so the update counts as done. Each field binds to its own number, the key's
// values after the fields'.
QByteArray UpdateSql(const TOrderFieldSet& fields)
{
    const QStringList columns = StatementColumns();
    QStringList assignments, differences;
    for (int i = 0; i < columns.size(); ++i) {
        if (!fields.test(i))
            continue;
        assignments << QStringLiteral("%1=?%2").arg(columns[i]).arg(i + 1);
        differences << QStringLiteral("%1 is not ?%2").arg(columns[i]).arg(i + 1);
    }
    return QStringLiteral("update or fail %1 Set %2  where (OrderId=?%3 and OrderCreateDate=?%4) and (%5)  ")
        .arg(QStringLiteral("%1"), assignments.join(QLatin1Char(',')), QString::number(columns.size() + 1),
            QString::number(columns.size() + 2), differences.join(QLatin1String(" or ")))
        .toLatin1();
}

const TOrderFieldSet& KeyFields()
{
    static const TOrderFieldSet key = [] {
        TOrderFieldSet fields;
        for (const TOrderField& f : TOrderFields::All())
            fields.set(f.Index, f.Key);
        return fields;
    }();
    return key;
}

// Binds every field in column order from index 1, NULL for a field not in `fields`; returns the next free
// index.
int BindOrder(TSqliteStatement& query, const TDBOrderDetailModel& o, const TOrderFieldSet& fields)
{
    int i = 1;
    for (const TOrderField& f : TOrderFields::All()) {
        if (!fields.test(f.Index)) {
            query.BindNull(i++);
            continue;
        }
        switch (f.Form) {
        case TValueForm::Text:
        case TValueForm::DateTime:
            query.Bind(i++, f.Text(o));
            break;
        case TValueForm::Integer:
            query.Bind(i++, f.Integer(o));
            break;
        case TValueForm::Money:
            query.Bind(i++, StoredMoney(f.Money(o)));
            break;
        }
    }
    return i;
}

// Runs a kept statement once and readies it for the next use, so it holds no lock in between.
bool RunOnce(TSqliteStatement& query)
{
    const bool ok = query.Exec();
    query.Reset();
    return ok;
}

const char* const kExistsSql = "select 1 from %1 where OrderID = ? and OrderCreateDate = ?";
} // namespace

TOrderWriter::TOrderWriter(TShopConnection& connection)
    : FConnection(connection)
{ }

TOrderWriter::~TOrderWriter() = default;

void TOrderWriter::ResetStatements()
{
    FInsert.reset();
    FUpdate.reset();
    FExists.reset();
    FStatementTable.clear();
}

TSqliteStatement* TOrderWriter::KeptStatement(TSlot slot, const char* sql)
{
    const QString table = FConnection.TableName();
    if (FStatementTable != table)
        ResetStatements();
    std::unique_ptr<TSqliteStatement>& statement = this->*slot;
    if (!statement) {
        statement = std::make_unique<TSqliteStatement>(FConnection.Database(), QString::fromLatin1(sql).arg(table));
        FStatementTable = table;
    }
    if (!statement->IsValid()) {
        statement.reset();
        return nullptr;
    }
    return statement.get();
}

TWriteResult TOrderWriter::InsertOrder(const TDBOrderDetailModel& order, const TOrderFieldSet& fields)
{
    TWriteResult result;
    if (!FConnection.Connected())
        return result;
    TSqliteDatabase& db = FConnection.Database();
    TSqliteStatement* query = KeptStatement(&TOrderWriter::FInsert, InsertSql());
    if (!query) {
        result.Code = db.LastErrorCode();
        return result;
    }
    BindOrder(*query, order, fields);
    if (RunOnce(*query)) {
        result.Kind = TWriteResult::wrDone;
        return result;
    }
    result.Code = db.LastErrorCode();
    // Only the key's own constraint means "stored already"; a full disk or a read-only file is a failure.
    if (result.Code == SQLITE_CONSTRAINT_PRIMARYKEY || result.Code == SQLITE_CONSTRAINT_UNIQUE)
        result.Kind = TWriteResult::wrKeyExists;
    return result;
}

TWriteResult TOrderWriter::UpdateOrder(const TDBOrderDetailModel& order, const TOrderFieldSet& fields)
{
    TWriteResult result;
    if (!FConnection.Connected())
        return result;
    TSqliteDatabase& db = FConnection.Database();
    // The key is always written (it names the row); an import keeps one set of fields for all its orders.
    const TOrderFieldSet written = fields | KeyFields();
    if (FUpdateSql.isEmpty() || FUpdateFields != written) {
        FUpdate.reset();
        FUpdateFields = written;
        FUpdateSql = UpdateSql(written);
    }
    TSqliteStatement* query = KeptStatement(&TOrderWriter::FUpdate, FUpdateSql.constData());
    if (!query) {
        result.Code = db.LastErrorCode();
        return result;
    }
    int next = BindOrder(*query, order, written);
    query->Bind(next++, order.OrderID);
    query->Bind(next, order.OrderCreateDate);
    if (!RunOnce(*query)) {
        result.Code = db.LastErrorCode();
        return result;
    }
    if (db.Changes() > 0) {
        result.Kind = TWriteResult::wrDone;
        return result;
    }
    // No row changed: either the stored order already holds every value, or there is no such order.
    TSqliteStatement* exists = KeptStatement(&TOrderWriter::FExists, kExistsSql);
    if (!exists) {
        result.Code = db.LastErrorCode();
        return result;
    }
    exists->Bind(1, order.OrderID);
    exists->Bind(2, order.OrderCreateDate);
    const bool found = exists->Next();
    result.Code = exists->HasError() ? db.LastErrorCode() : 0;
    exists->Reset();
    if (found)
        result.Kind = TWriteResult::wrDone;
    return result;
}

int TOrderWriter::UpdateItemTitle(const QString& oldTitle, const QString& newTitle)
{
    if (!FConnection.Connected())
        return 0;
    TSqliteDatabase& db = FConnection.Database();
    // Nothing half renamed: the rows and their running totals change together or not at all.
    TSqliteTransaction transaction(db);
    if (!transaction.IsActive())
        return 0;
    TSqliteStatement query(
        db, QStringLiteral("Update %1 set ItemTitle=? where ItemTitle=?").arg(FConnection.TableName()));
    query.Bind(1, newTitle);
    query.Bind(2, oldTitle);
    if (!query.Exec())
        return 0;
    const int changed = FConnection.RowsAffected();
    return transaction.Commit() ? changed : 0;
}
