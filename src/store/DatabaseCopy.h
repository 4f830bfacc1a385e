#pragma once

#include <QString>

class TSqliteDatabase;

/// Copies the whole database of an open connection to `target` with SQLite's online backup, which reads a
/// consistent state even while other connections use the file. The copy is written under a temporary name
/// beside the target and renamed into place only when complete, so a failure leaves no partial file (and any
/// older file of that name as it was). False, with *error, when it fails. The thread of the connection.
bool CopyDatabase(TSqliteDatabase& db, const QString& target, QString* error = nullptr);
