#include "Sqlite.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QThread>
#include <atomic>
#include <sqlite3.h>

namespace {
/// The connections this process has open on each file (that may write it), by the file's absolute name: only
/// the last one of the process tries to end the file's write-ahead log.
QMutex& openMutex()
{
    static QMutex mutex;
    return mutex;
}

QHash<QString, int>& openCounts()
{
    static QHash<QString, int> counts;
    return counts;
}

int countOpen(const QString& file, int change)
{
    QMutexLocker locker(&openMutex());
    int& count = openCounts()[file];
    count += change;
    const int now = count;
    if (now <= 0)
        openCounts().remove(file);
    return now;
}

QString JournalMode(sqlite3* db);

/// Puts the file back to the rollback journal once no other connection has it open: checkpoints and removes
/// the log. False while another connection (of any process) is open; that one does it when it leaves.
bool endLog(sqlite3* db)
{
    sqlite3_busy_timeout(db, 0);
    sqlite3_exec(db, "pragma journal_mode = delete", nullptr, nullptr, nullptr);
    return JournalMode(db) != QLatin1String("wal");
}

/// After this process's last connection has closed while another process's was still open: the other one
/// may have tried at the same moment and given up too, so the file is looked at again a few times, briefly,
/// on a connection of its own.
void endLogOnceAlone(const QString& file)
{
    const QByteArray path = file.toUtf8();
    for (int attempt = 0; attempt < 4; ++attempt) {
        // Apart from each other in time, so two processes leaving together do not keep meeting.
        QThread::msleep(5 + 10 * attempt + QCoreApplication::applicationPid() % 7);
        if (countOpen(file, 0) > 0)
            return; // another connection of this process came, and will do it
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            return;
        }
        const bool ended = JournalMode(db) != QLatin1String("wal") || endLog(db);
        sqlite3_close(db);
        if (ended)
            return;
    }
}

QString JournalMode(sqlite3* db)
{
    sqlite3_stmt* stmt = nullptr;
    QString mode;
    if (sqlite3_prepare_v2(db, "pragma journal_mode", -1, &stmt, nullptr) == SQLITE_OK
        && sqlite3_step(stmt) == SQLITE_ROW)
        mode = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return mode;
}

void NoteBound([[maybe_unused]] QList<bool>& bound, [[maybe_unused]] int index)
{
#ifndef QT_NO_DEBUG
    if (index < 1)
        return;
    if (bound.size() < index)
        bound.resize(index);
    bound[index - 1] = true;
#endif
}
} // namespace

TSqliteDatabase::~TSqliteDatabase()
{
    Close();
}

bool TSqliteDatabase::Open(const QString& fileName, TOpenMode mode)
{
    Close();
    // SQLite would open a private temporary database for an empty name: never what the caller meant.
    if (fileName.isEmpty()) {
        SetLastError(QStringLiteral("no database file"), SQLITE_CANTOPEN);
        return false;
    }
    const QByteArray path = fileName.toUtf8();
    sqlite3* db = nullptr;
    // No per-call mutex: a connection is only ever used by one thread at a time (see the header).
    // A check or a read never creates the file it was asked to look at.
    const int access = mode == TOpenMode::Shared ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE
        : mode == TOpenMode::Inspect             ? SQLITE_OPEN_READWRITE
                                                 : SQLITE_OPEN_READONLY;
    int rc = sqlite3_open_v2(path.constData(), &db, access | SQLITE_OPEN_NOMUTEX, nullptr);
    // Before the first read: a writer holding the file must be waited out even by the schema's read.
    if (rc == SQLITE_OK)
        sqlite3_busy_timeout(db, DefaultBusyTimeoutMs);
    // sqlite3_open is lazy: a file that is not a database is only found out by reading its schema. The check
    // reads nothing itself first: a damaged schema is one of the faults it is there to name.
    if (rc == SQLITE_OK && mode != TOpenMode::Inspect)
        rc = sqlite3_exec(db, "select count(*) from sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        SetLastError(db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc)),
            db ? sqlite3_extended_errcode(db) : rc);
        sqlite3_close(db);
        return false;
    }
    sqlite3_extended_result_codes(db, 1);
    // Readers (the window, an export, a report) see the last commit while an import writes, and the import
    // never waits for them. Where the log cannot be used (a folder that takes no more files) the rollback
    // journal stays: slower to share, still correct.
    if (mode == TOpenMode::Shared)
        sqlite3_exec(db, "pragma journal_mode = wal", nullptr, nullptr, nullptr);
    {
        const std::lock_guard<std::mutex> lock(FHandleLock);
        FDb = db;
    }
    FOwner = QThread::currentThread();
    if (!sqlite3_db_readonly(db, "main")) {
        FCountedFile = QFileInfo(fileName).absoluteFilePath();
        countOpen(FCountedFile, 1);
    }
    SetLastError(QString());
    return true;
}

void TSqliteDatabase::Close()
{
    // Closing may happen wherever the owner of a finished worker's connection destroys it.
    if (FDb) {
        // The last connection to leave puts the file back to the rollback journal, the log checkpointed into
        // it and removed: the file alone is then whole (a copy, a backup tool, an older program all read it).
        // While another connection is open the switch is refused at once, and that one does it later.
        const bool lastHere = !FCountedFile.isEmpty() && countOpen(FCountedFile, -1) == 0;
        const bool logLeft = lastHere && JournalMode(FDb) == QLatin1String("wal") && !endLog(FDb);
        sqlite3* db = FDb;
        {
            const std::lock_guard<std::mutex> lock(FHandleLock);
            FDb = nullptr;
        }
        sqlite3_close_v2(db);
        FOwner = nullptr;
        if (logLeft)
            endLogOnceAlone(FCountedFile);
        FCountedFile.clear();
    }
}

void TSqliteDatabase::CheckThread() const
{
    Q_ASSERT_X(!FDb || FOwner == QThread::currentThread(), "TSqliteDatabase",
        "a connection is used only by the thread that opened it");
}

void TSqliteDatabase::AdoptByCurrentThread()
{
    FOwner = QThread::currentThread();
}

void TSqliteDatabase::TakeError(int code)
{
    SetLastError(QString::fromUtf8(FDb ? sqlite3_errmsg(FDb) : sqlite3_errstr(code)), code);
}

bool TSqliteDatabase::IsDatabaseFailure(int code)
{
    switch (code & 0xff) {
    case SQLITE_CONSTRAINT:
    case SQLITE_TOOBIG:
    case SQLITE_MISMATCH:
    case SQLITE_RANGE:
        return false;
    default:
        return code != SQLITE_OK;
    }
}

bool TSqliteDatabase::Exec(const QString& sql)
{
    if (!FDb) {
        SetLastError(QStringLiteral("database not open"), SQLITE_MISUSE);
        return false;
    }
    CheckThread();
    char* message = nullptr;
    const int rc = sqlite3_exec(FDb, sql.toUtf8().constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        SetLastError(message ? QString::fromUtf8(message) : QString::fromUtf8(sqlite3_errstr(rc)),
            sqlite3_extended_errcode(FDb));
        sqlite3_free(message);
        return false;
    }
    return true;
}

bool TSqliteDatabase::HasTable(const QString& name)
{
    TSqliteStatement query(*this, QStringLiteral("select 1 from sqlite_master where type = 'table' and name = ?"));
    query.Bind(1, name);
    return query.Next();
}

bool TSqliteDatabase::HasIndex(const QString& name)
{
    TSqliteStatement query(*this, QStringLiteral("select 1 from sqlite_master where type = 'index' and name = ?"));
    query.Bind(1, name);
    return query.Next();
}

bool TSqliteDatabase::HasAll(const QStringList& names, bool& all)
{
    all = names.isEmpty();
    if (all)
        return true;
    TSqliteStatement query(*this,
        QStringLiteral("select count(*) from sqlite_master where name in (?%1)")
            .arg(QStringLiteral(", ?").repeated(int(names.size()) - 1)));
    for (int i = 0; i < names.size(); ++i)
        query.Bind(i + 1, names.at(i));
    if (!query.Next())
        return false;
    all = query.Int(0) == int(names.size());
    return true;
}

bool TSqliteDatabase::RowIdSpan(const QString& table, qint64& first, qint64& last)
{
    TSqliteStatement span(
        *this, QStringLiteral("select (select min(rowid) from %1), (select max(rowid) from %1)").arg(table));
    if (!span.Next() || span.IsNull(0) || span.IsNull(1))
        return false;
    first = span.Int64(0);
    last = span.Int64(1);
    return true;
}

int TSqliteDatabase::Changes() const
{
    return FDb ? sqlite3_changes(FDb) : 0;
}

bool TSqliteDatabase::InTransaction() const
{
    return FDb && !sqlite3_get_autocommit(FDb);
}

void TSqliteDatabase::SetBusyTimeout(int milliseconds)
{
    if (FDb)
        sqlite3_busy_timeout(FDb, milliseconds);
}

TSqliteTransaction::TSqliteTransaction(TSqliteDatabase& db)
    : FDb(db)
{
    if (!db.IsOpen())
        return;
    if (db.InTransaction()) {
        static std::atomic<int> counter {0};
        FSavepoint = QStringLiteral("QmSavepoint%1").arg(++counter);
        FActive = db.Exec(QStringLiteral("savepoint %1").arg(FSavepoint));
    } else {
        FActive = db.Exec(QStringLiteral("begin immediate transaction"));
    }
}

TSqliteTransaction::~TSqliteTransaction()
{
    Rollback();
}

bool TSqliteTransaction::Commit()
{
    if (!FActive)
        return false;
    const bool ok = FSavepoint.isEmpty() ? FDb.Exec(QStringLiteral("commit transaction"))
                                         : FDb.Exec(QStringLiteral("release %1").arg(FSavepoint));
    if (ok) {
        FActive = false;
        return true;
    }
    // A commit that failed (disk full, a reader holding the file) may leave the transaction open: undo it,
    // keeping the reason.
    const QString error = FDb.LastError();
    const int code = FDb.LastErrorCode();
    Rollback();
    FDb.SetLastError(error, code);
    return false;
}

void TSqliteTransaction::Rollback()
{
    if (!FActive)
        return;
    FActive = false;
    // SQLite itself may have rolled back already after a disk or I/O error; then nothing is left to undo.
    if (!FDb.InTransaction())
        return;
    const QString error = FDb.LastError();
    const int code = FDb.LastErrorCode();
    if (FSavepoint.isEmpty()) {
        FDb.Exec(QStringLiteral("rollback transaction"));
    } else {
        FDb.Exec(QStringLiteral("rollback to %1").arg(FSavepoint));
        FDb.Exec(QStringLiteral("release %1").arg(FSavepoint));
    }
    FDb.SetLastError(error, code);
}

TSqliteStatement::TSqliteStatement(TSqliteDatabase& db, const QString& sql)
    : FDb(db)
{
    if (!db.Handle()) {
        FError = true;
        db.SetLastError(QStringLiteral("database not open"), SQLITE_MISUSE);
        return;
    }
    db.CheckThread();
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
    FDb.TakeError(FDb.Handle() ? sqlite3_extended_errcode(FDb.Handle()) : SQLITE_MISUSE);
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
    NoteBound(FBound, index);
    if (sqlite3_bind_text(FStmt, index, text.constData(), int(text.size()), SQLITE_STATIC) != SQLITE_OK)
        Fail();
}

void TSqliteStatement::Bind(int index, double value)
{
    NoteBound(FBound, index);
    if (FStmt && sqlite3_bind_double(FStmt, index, value) != SQLITE_OK)
        Fail();
}

void TSqliteStatement::Bind(int index, int value)
{
    NoteBound(FBound, index);
    if (FStmt && sqlite3_bind_int(FStmt, index, value) != SQLITE_OK)
        Fail();
}

void TSqliteStatement::Bind(int index, qint64 value)
{
    NoteBound(FBound, index);
    if (FStmt && sqlite3_bind_int64(FStmt, index, value) != SQLITE_OK)
        Fail();
}

void TSqliteStatement::BindRawText(int index, const QByteArray& bytes)
{
    NoteBound(FBound, index);
    if (FStmt && sqlite3_bind_text(FStmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        Fail();
}

void TSqliteStatement::BindBlob(int index, const QByteArray& bytes)
{
    NoteBound(FBound, index);
    if (FStmt && sqlite3_bind_blob(FStmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        Fail();
}

void TSqliteStatement::BindNull(int index)
{
    NoteBound(FBound, index);
    if (FStmt && sqlite3_bind_null(FStmt, index) != SQLITE_OK)
        Fail();
}

void TSqliteStatement::CheckBound() const
{
#ifndef QT_NO_DEBUG
    // Once running, the statement keeps the values it started with.
    if (sqlite3_stmt_busy(FStmt))
        return;
    const int count = sqlite3_bind_parameter_count(FStmt);
    for (int i = 1; i <= count; ++i)
        Q_ASSERT_X(i <= FBound.size() && FBound[i - 1], "TSqliteStatement",
            qPrintable(QStringLiteral("parameter %1 of \"%2\" is not bound")
                           .arg(i)
                           .arg(QString::fromUtf8(sqlite3_sql(FStmt)))));
#endif
}

bool TSqliteStatement::Next()
{
    if (!FStmt || FError)
        return false;
    FDb.CheckThread();
    CheckBound();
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
    FDb.CheckThread();
    CheckBound();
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
    FBound.clear();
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

void TSqliteDatabase::Interrupt()
{
    // sqlite3_interrupt is the one call SQLite allows from any thread while the connection is open.
    const std::lock_guard<std::mutex> lock(FHandleLock);
    if (FDb)
        sqlite3_interrupt(FDb);
}

void TSqliteStatement::BindColumn(int index, const TSqliteStatement& from, int column)
{
    NoteBound(FBound, index);
    if (FStmt && sqlite3_bind_value(FStmt, index, sqlite3_column_value(from.FStmt, column)) != SQLITE_OK)
        Fail();
}

bool TSqliteDatabase::BackupTo(TSqliteDatabase& destination)
{
    if (!FDb || !destination.FDb) {
        destination.SetLastError(QStringLiteral("database not open"), SQLITE_MISUSE);
        return false;
    }
    CheckThread();
    destination.CheckThread();
    sqlite3_backup* backup = sqlite3_backup_init(destination.FDb, "main", FDb, "main");
    if (!backup) {
        destination.TakeError(sqlite3_extended_errcode(destination.FDb));
        return false;
    }
    // All pages in one step: one read transaction, so the copy is one commit's state even while an import
    // writes (under the write-ahead log the writer does not wait for it).
    const int step = sqlite3_backup_step(backup, -1);
    const int rc = sqlite3_backup_finish(backup);
    if (step != SQLITE_DONE || rc != SQLITE_OK) {
        const int code = step != SQLITE_DONE ? step : rc;
        // The source's words when the source failed (a damaged page), else the destination's (a full disk).
        const int sourceCode = sqlite3_extended_errcode(FDb);
        if ((sourceCode & 0xff) != SQLITE_OK && (sourceCode & 0xff) != SQLITE_DONE)
            destination.SetLastError(QString::fromUtf8(sqlite3_errmsg(FDb)), sourceCode);
        else
            destination.SetLastError(QString::fromUtf8(sqlite3_errstr(code)), code);
        return false;
    }
    return true;
}
