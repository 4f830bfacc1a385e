#pragma once

#include "ExportQuery.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <vector>

class TExportListener;
class TExportFile;
class TSqliteStatement;

/// One export run: counts the orders of the statement, writes the header and one line per order in the
/// statement's order, and tells its listener of the start, the rows written and the end.
///
/// Threads: Execute runs on the thread the object lives on (a worker for the window, the caller's own for
/// the headless export) with a connection of its own to the database file. RequestStop may be called from
/// any thread. The results may be read once Finished has been emitted, or by the listener's Ended (the run
/// waits while it runs).
class TCSVWriter : public QObject
{
    Q_OBJECT
public:
    /// Progress reaches the listener at most this often by default: a notice per row would make a large
    /// export crawl, and the eye sees no more than this.
    static constexpr int DefaultProgressIntervalMs = 50;

    /// Writes the captions' columns (in the given order) of the statement's orders to fileName. The
    /// listener may be null.
    TCSVWriter(const QString& fileName, const QStringList& columns, const TExportStatement& statement,
        const QString& databaseFile, TExportFormat format = TExportFormat::CsvGbk, TExportListener* listener = nullptr,
        QObject* parent = nullptr);
    ~TCSVWriter() override;

    /// The locale of the date-times and of the decimal sign; the one the list shows them in by default.
    void SetLocale(const QLocale& locale) { FLocale = locale; }
    /// Progress at most every `ms` milliseconds (0: after every row). Whatever the interval, the start comes
    /// first, the end last, and a progress notice always carries the rows written at that moment; before
    /// the end the listener hears the final count.
    void SetProgressInterval(int ms) { FProgressInterval = ms; }
    /// Ends the run before its next row; the rows written so far are kept.
    void RequestStop() { FStopRequested = true; }

    QString FileName() const { return FFileName; }
    int RowCount() const { return FRowCount; }
    int WrittenCount() const { return FWritten; }
    /// Why the run failed; empty when it ended well or was stopped. A failed run leaves no file.
    QString ErrorText() const { return FErrorText; }
    bool Stopped() const { return FStopped; }
    /// Whether the file exists now, complete or (when stopped) up to the rows written.
    bool FileWritten() const { return FFileWritten; }

public slots:
    /// The run. Always ends with the listener's Ended and Finished.
    void Execute();

signals:
    void Finished();

private:
    void Run();
    struct TResultColumn;
    bool WriteRows(TSqliteStatement& query, const std::vector<TResultColumn>& columns, TExportFile& file);
    void RowWritten();

    const QString FFileName;
    const QStringList FColumns;
    const TExportStatement FStatement;
    const QString FDatabaseFile;
    const TExportFormat FFormat;
    TExportListener* const FListener;
    QLocale FLocale;
    int FProgressInterval = DefaultProgressIntervalMs;
    std::atomic<bool> FStopRequested {false};
    bool FStarted = false;
    bool FStopped = false;
    bool FFileWritten = false;
    int FRowCount = 0;
    int FWritten = 0;
    int FReported = 0;
    QElapsedTimer FProgressClock;
    QString FErrorText;
};
