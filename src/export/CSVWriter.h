#pragma once

#include "ExportQuery.h"
#include "base/WorkerProgress.h"

#include <QString>
#include <QStringList>
#include <vector>

class TExportFile;
class TSqliteStatement;

/// One export run: counts the orders of the statement, writes the header and one line per order in the
/// statement's order, and tells its sink of the start (the number of orders, at least one; the file is not
/// created yet), the rows written (the steps) and the end (also when nothing matched). A failed run leaves
/// no file; a stopped one keeps the header and the rows written so far.
///
/// Threads: as every TWorker, with a connection of its own to the database file.
class TCSVWriter : public TWorker
{
    Q_OBJECT
public:
    /// Writes the captions' columns (in the given order) of the statement's orders to fileName. The sink
    /// may be null.
    TCSVWriter(const QString& fileName, const QStringList& columns, const TExportStatement& statement,
        const QString& databaseFile, TExportFormat format = TExportFormat::CsvGbk, TProgressSink* sink = nullptr,
        QObject* parent = nullptr);
    ~TCSVWriter() override;

    QString FileName() const { return FFileName; }
    const TExportStatement& Statement() const { return FStatement; }
    int RowCount() const { return FRowCount; }
    int WrittenCount() const { return FWritten; }
    /// Whether the file exists now, complete or (when stopped) up to the rows written.
    bool FileWritten() const { return FFileWritten; }

protected:
    void Run() override;

private:
    struct TResultColumn;
    bool WriteRows(TSqliteStatement& query, const std::vector<TResultColumn>& columns, TExportFile& file);

    const QString FFileName;
    const QStringList FColumns;
    const TExportStatement FStatement;
    const QString FDatabaseFile;
    const TExportFormat FFormat;
    bool FFileWritten = false;
    int FRowCount = 0;
    int FWritten = 0;
};
