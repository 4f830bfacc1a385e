#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

/// One SQLite connection (RAII). A connection belongs to one thread at a time: the caller keeps two
/// threads from using it at once (the windows stay modal while a worker uses the store).
class TSqliteDatabase
{
public:
    TSqliteDatabase() = default;
    ~TSqliteDatabase();
    TSqliteDatabase(const TSqliteDatabase&) = delete;
    TSqliteDatabase& operator=(const TSqliteDatabase&) = delete;

    /// Opens the file, creating it when missing, and checks that it really is an SQLite database.
    bool Open(const QString& fileName);
    void Close();
    bool IsOpen() const { return FDb != nullptr; }
    sqlite3* Handle() const { return FDb; }

    /// Runs statements that return no rows. False on error (see LastError).
    bool Exec(const QString& sql);
    int Changes() const;
    QString LastError() const { return FLastError; }
    void SetLastError(const QString& error) { FLastError = error; }

private:
    sqlite3* FDb = nullptr;
    QString FLastError;
};

/// One prepared statement (RAII) with positional parameters bound from 1.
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

private:
    void Fail();

    TSqliteDatabase& FDb;
    sqlite3_stmt* FStmt = nullptr;
    bool FError = false;
    /// The bytes of bound texts, kept until rebound so SQLite need not copy them.
    QList<QByteArray> FTexts;
};
