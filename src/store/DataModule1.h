#pragma once

#include "Sqlite.h"

#include <QString>

/// The orders database: one connection and every statement against the current shop's orders table.
/// Operations show no messages; each returns its failure value (false, 0, empty) when the connection is
/// closed or its statement fails, and the caller decides what to tell the user.
/// Threads: one thread at a time. The window thread uses it, except while an import or export worker
/// runs behind its modal window; then only that worker does.
class TDataModule1
{
public:
    TDataModule1() = default;

    /// Opens (creating when missing) the database file. False when it cannot be opened or is no database.
    bool Open(const QString& fileName);
    void Close();
    bool Connected() const { return FDb.IsOpen(); }
    QString LastError() const { return FDb.LastError(); }
    QString DatabaseFile() const { return FDatabaseFile; }

    /// Whether the schema holds a table of that name (compared without regard to case).
    bool TableExists(const QString& tableName);
    bool CreateOrderTable(const QString& tableName);
    int GetOrderCount();

    /// The connection itself, for code of the store that runs its own statements.
    TSqliteDatabase& Database() { return FDb; }

private:
    TSqliteDatabase FDb;
    QString FDatabaseFile;
};
