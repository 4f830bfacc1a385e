#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <mutex>

class QThread;
struct sqlite3;
struct sqlite3_stmt;

/// One SQLite connection (RAII). A connection belongs to the thread that opened it: every other thread
/// (an import or export worker) opens a connection of its own. Debug builds assert this on every use.
class TSqliteDatabase
{
public:
    TSqliteDatabase() = default;
    ~TSqliteDatabase();
    TSqliteDatabase(const TSqliteDatabase&) = delete;
    TSqliteDatabase& operator=(const TSqliteDatabase&) = delete;

    enum class TOpenMode {
        Shared, ///< the write-ahead log while open, the schema read to prove it is a database
        Inspect, ///< the file's journal and bytes as they are, nothing read yet (the damage check)
        ReadOnly, ///< reads only, the file's journal as it is (a backup being listed or restored from)
    };
    /// Opens the file, creating it when missing, and checks that it really is an SQLite database. Every
    /// connection waits up to 5 s for another's lock. A shared connection uses the write-ahead log, so readers
    /// and one writer work at once; when the last connection on the file closes, the file goes back to the
    /// rollback journal.
    bool Open(const QString& fileName, TOpenMode mode = TOpenMode::Shared);
    void Close();
    bool IsOpen() const { return FDb != nullptr; }
    sqlite3* Handle() const { return FDb; }

    /// Runs statements that return no rows. False on error (see LastError).
    bool Exec(const QString& sql);
    /// Whether the schema holds a table of exactly that name.
    bool HasTable(const QString& name);
    /// Whether the schema holds an index of exactly that name.
    bool HasIndex(const QString& name);
    /// Whether the schema holds every one of these names (tables, indexes, triggers: the parts of a structure that
    /// must all be in place), in `all`. False when the schema cannot be read.
    bool HasAll(const QStringList& names, bool& all);
    /// The first and last rowid of a table (a plain name); false when it is empty or cannot be read.
    bool RowIdSpan(const QString& table, qint64& first, qint64& last);
    int Changes() const;
    /// Whether a transaction is open (SQLite may end one by itself after a disk or I/O error).
    bool InTransaction() const;
    /// How long a statement waits for another connection's lock before failing with SQLITE_BUSY.
    void SetBusyTimeout(int milliseconds);
    /// What every connection waits from its opening: a scheduled import, an export and the window may meet on one
    /// file.
    static constexpr int DefaultBusyTimeoutMs = 5000;

    QString LastError() const { return FLastError; }
    /// SQLite's extended result code of the last failure; 0 when the last failure had none.
    int LastErrorCode() const { return FLastErrorCode; }
    void SetLastError(const QString& error, int code = 0)
    {
        FLastError = error;
        FLastErrorCode = code;
    }
    /// Takes the connection's own message and code (after a failed step or prepare).
    void TakeError(int code);
    /// Whether a failure with that code concerns the database as a whole (read-only, full, I/O error, locked,
    /// damaged...) rather than the values of one statement (a constraint, a value too large).
    static bool IsDatabaseFailure(int code);

    /// Debug builds: the calling thread is the one that opened the connection.
    void CheckThread() const;
    /// Hands the connection to the calling thread, which then uses it alone until it hands it on again.
    void AdoptByCurrentThread();

    /// Copies the whole database into `destination` (opened, and used by no statement meanwhile) with SQLite's
    /// online backup, in one read transaction: writers on other connections go on meanwhile, and the copy is
    /// the state of one commit. False, with the reason in the destination's LastError, when it fails.
    bool BackupTo(TSqliteDatabase& destination);

    /// Any thread, even while another one runs a statement on the connection: that statement and the ones
    /// started before it returns fail soon after with SQLITE_INTERRUPT. The caller keeps the connection from
    /// being closed meanwhile. Safe against this connection's Open and Close on its own thread: interrupting a
    /// connection that has closed, or not opened yet, does nothing.
    void Interrupt();

private:
    sqlite3* FDb = nullptr;
    std::mutex FHandleLock; ///< FDb's changes against Interrupt from another thread
    QThread* FOwner = nullptr;
    QString FCountedFile; ///< the file, while this connection counts among the process's open on it
    QString FLastError;
    int FLastErrorCode = 0;
};

/// A transaction (RAII): begins on construction, commits on request, rolls back in its destructor when not
/// committed. Inside an open transaction it is a savepoint of its own, so guards nest. A top-level one takes
/// the write lock at once (begin immediate), so a second writer waits there, not halfway through its work.
class TSqliteTransaction
{
public:
    explicit TSqliteTransaction(TSqliteDatabase& db);
    ~TSqliteTransaction();
    TSqliteTransaction(const TSqliteTransaction&) = delete;
    TSqliteTransaction& operator=(const TSqliteTransaction&) = delete;

    /// Whether it began and is neither committed nor rolled back.
    bool IsActive() const { return FActive; }
    /// Makes the work permanent. False when it did not begin or the commit failed; the work is then rolled
    /// back and the connection's LastError says why.
    bool Commit();
    void Rollback();

private:
    TSqliteDatabase& FDb;
    QString FSavepoint; ///< empty for a top-level transaction
    bool FActive = false;
};

/// One prepared statement (RAII) with positional parameters bound from 1. Debug builds assert that every
/// parameter has been bound since the statement was made or last Reset before it steps.
class TSqliteStatement
{
public:
    TSqliteStatement(TSqliteDatabase& db, const QString& sql);
    ~TSqliteStatement();
    TSqliteStatement(const TSqliteStatement&) = delete;
    TSqliteStatement& operator=(const TSqliteStatement&) = delete;

    bool IsValid() const { return FStmt != nullptr; }
    void Bind(int index, const QString& value);
    void Bind(int index, double value);
    void Bind(int index, int value);
    void Bind(int index, qint64 value);
    void BindNull(int index);
    /// Text given as its bytes, stored unchanged whatever their encoding.
    void BindRawText(int index, const QByteArray& bytes);
    void BindBlob(int index, const QByteArray& bytes);

    /// Steps once: true while a row is available. Errors end the walk and are kept in HasError.
    bool Next();
    /// Runs a statement that returns no rows. False on error.
    bool Exec();
    /// For reuse with new bindings.
    void Reset();
    bool HasError() const { return FError; }

    int ColumnCount() const;
    QString ColumnName(int column) const;
    bool IsNull(int column) const;
    QString Text(int column) const;
    QByteArray Bytes(int column) const;
    double Double(int column) const;
    int Int(int column) const;
    qint64 Int64(int column) const;
    /// A column value's storage class; the numbers are SQLite's own.
    enum class TType { Integer = 1, Float = 2, Text = 3, Blob = 4, Null = 5 };
    /// Readers for walking many rows without copies (inline: the report scan reads millions of rows). A view
    /// holds until the statement steps, resets or reads that column in another form.
    inline TType Type(int column) const;
    /// The bytes of a text column (UTF-8, no terminator counted); empty for NULL.
    inline QByteArrayView TextView(int column) const;
    /// The bytes of a blob column; empty for NULL and for an empty blob.
    inline QByteArrayView BlobView(int column) const;
    /// Binds a column of another statement's current row as it is, whatever its type.
    void BindColumn(int index, const TSqliteStatement& from, int column);

private:
    void Fail();
    /// Debug builds: asserts that every parameter is bound, before the first step.
    void CheckBound() const;

    TSqliteDatabase& FDb;
    sqlite3_stmt* FStmt = nullptr;
    bool FError = false;
    /// The bytes of bound texts, kept until rebound so SQLite need not copy them.
    QList<QByteArray> FTexts;
    /// Debug builds: the parameters bound since the last Reset.
    QList<bool> FBound;
};

// The inline row readers, here so that no caller needs SQLite's header of its own.
#include <sqlite3.h>

TSqliteStatement::TType TSqliteStatement::Type(int column) const
{
    static_assert(int(TType::Integer) == SQLITE_INTEGER && int(TType::Float) == SQLITE_FLOAT
        && int(TType::Text) == SQLITE_TEXT && int(TType::Blob) == SQLITE_BLOB && int(TType::Null) == SQLITE_NULL);
    return TType(sqlite3_column_type(FStmt, column));
}

QByteArrayView TSqliteStatement::TextView(int column) const
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(FStmt, column));
    return QByteArrayView(text, text ? sqlite3_column_bytes(FStmt, column) : 0);
}

QByteArrayView TSqliteStatement::BlobView(int column) const
{
    const auto* data = static_cast<const char*>(sqlite3_column_blob(FStmt, column));
    return QByteArrayView(data, data ? sqlite3_column_bytes(FStmt, column) : 0);
}
