#include "Sqlite.h"

#include <sqlite3.h>

TSqliteDatabase::~TSqliteDatabase()
{
    Close();
}

bool TSqliteDatabase::Open(const QString& fileName)
{
    Close();
    const QByteArray path = fileName.toUtf8();
    sqlite3* db = nullptr;
    // No per-call mutex: a connection is only ever used by one thread at a time (see the header).
    int rc = sqlite3_open_v2(
        path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK) {
        // sqlite3_open is lazy: a file that is not a database is only found out by reading its schema.
        rc = sqlite3_exec(db, "select count(*) from sqlite_master", nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) {
        FLastError = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(db);
        return false;
    }
    sqlite3_extended_result_codes(db, 1);
    FDb = db;
    FLastError.clear();
    return true;
}

void TSqliteDatabase::Close()
{
    if (FDb) {
        sqlite3_close_v2(FDb);
        FDb = nullptr;
    }
}

bool TSqliteDatabase::Exec(const QString& sql)
{
    if (!FDb) {
        FLastError = QStringLiteral("database not open");
        return false;
    }
    char* message = nullptr;
    const int rc = sqlite3_exec(FDb, sql.toUtf8().constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        FLastError = message ? QString::fromUtf8(message) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(message);
        return false;
    }
    return true;
}

int TSqliteDatabase::Changes() const
{
    return FDb ? sqlite3_changes(FDb) : 0;
}

TSqliteStatement::TSqliteStatement(TSqliteDatabase& db, const QString& sql)
    : FDb(db)
{
    if (!db.Handle()) {
        FError = true;
        db.SetLastError(QStringLiteral("database not open"));
        return;
    }
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db.Handle(), text.constData(), int(text.size()), &FStmt, nullptr) != SQLITE_OK) {
        Fail();
        sqlite3_finalize(FStmt);
        FStmt = nullptr;
    }
}

TSqliteStatement::~TSqliteStatement()
{
    sqlite3_finalize(FStmt);
}

void TSqliteStatement::Fail()
{
    FError = true;
    FDb.SetLastError(QString::fromUtf8(sqlite3_errmsg(FDb.Handle())));
}

void TSqliteStatement::Bind(int index, const QString& value)
{
    if (!FStmt)
        return;
    if (index < 1) {
        Fail();
        return;
    }
    if (FTexts.size() < index)
        FTexts.resize(index);
    QByteArray& text = FTexts[index - 1];
    text = value.toUtf8();
    if (sqlite3_bind_text(FStmt, index, text.constData(), int(text.size()), SQLITE_STATIC) != SQLITE_OK)
        Fail();
}

void TSqliteStatement::Bind(int index, double value)
{
    if (FStmt && sqlite3_bind_double(FStmt, index, value) != SQLITE_OK)
        Fail();
}

void TSqliteStatement::Bind(int index, int value)
{
    if (FStmt && sqlite3_bind_int(FStmt, index, value) != SQLITE_OK)
        Fail();
}

void TSqliteStatement::Bind(int index, qint64 value)
{
    if (FStmt && sqlite3_bind_int64(FStmt, index, value) != SQLITE_OK)
        Fail();
}

void TSqliteStatement::BindRawText(int index, const QByteArray& bytes)
{
    if (FStmt && sqlite3_bind_text(FStmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        Fail();
}

void TSqliteStatement::BindNull(int index)
{
    if (FStmt && sqlite3_bind_null(FStmt, index) != SQLITE_OK)
        Fail();
}

bool TSqliteStatement::Next()
{
    if (!FStmt || FError)
        return false;
    const int rc = sqlite3_step(FStmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        Fail();
    return false;
}

bool TSqliteStatement::Exec()
{
    if (!FStmt || FError)
        return false;
    const int rc = sqlite3_step(FStmt);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        Fail();
        return false;
    }
    return true;
}

void TSqliteStatement::Reset()
{
    if (!FStmt)
        return;
    sqlite3_reset(FStmt);
    sqlite3_clear_bindings(FStmt);
    FError = false;
}

int TSqliteStatement::ColumnCount() const
{
    return FStmt ? sqlite3_column_count(FStmt) : 0;
}

QString TSqliteStatement::ColumnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(FStmt, column));
}

bool TSqliteStatement::IsNull(int column) const
{
    return sqlite3_column_type(FStmt, column) == SQLITE_NULL;
}

QString TSqliteStatement::Text(int column) const
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(FStmt, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(FStmt, column)) : QString();
}

QByteArray TSqliteStatement::Bytes(int column) const
{
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_blob(FStmt, column));
    return data ? QByteArray(data, sqlite3_column_bytes(FStmt, column)) : QByteArray();
}

double TSqliteStatement::Double(int column) const
{
    return sqlite3_column_double(FStmt, column);
}

int TSqliteStatement::Int(int column) const
{
    return sqlite3_column_int(FStmt, column);
}

qint64 TSqliteStatement::Int64(int column) const
{
    return sqlite3_column_int64(FStmt, column);
}
