#pragma once

#include "ImportListener.h"
#include "store/OrderDetailModel.h"
#include "store/OrderFields.h"

#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

class TDataModule1;
class TRecordSource;
class TSqliteDatabase;

/// Reads a marketplace order export and stores its orders: each order is inserted, or updated when its
/// key (order number and creation time) is stored already, in transactions of 1000 records, telling its
/// listener of the start, every order and the end.
///
/// Threads: the static parsing functions are safe on any thread. Execute runs the import on the thread
/// the object lives on (a worker, or the caller's own thread for the headless import) with a connection of
/// its own to the database file. RequestStop may be called from any thread. The counts and ErrorText may be
/// read once Finished has been emitted, or by the listener's Ended (the run waits while it runs).
class TCSVReader : public QObject
{
    Q_OBJECT
public:
    /// Where the column of each field the export carries lies in the file's records, by the field's index
    /// in the table of order fields (TOrderFields::ImportOrder()); -1 when the file has no such column.
    struct TColumns
    {
        int Position[TOrderFields::Count] = {};
        int HeaderFields = 0; ///< fields of the header line; 0 when not known
        /// The fields the file's orders carry: those whose column it has, the shop's two (always stored
        /// empty) and the province when the address is there.
        TOrderFieldSet Fields() const;
    };
    enum TLineKind { lkOrder, lkBlank, lkFailed };

    /// Orders per transaction.
    static constexpr int BatchSize = 1000;

    /// Imports the file into the current shop's table of the database file; the listener may be null.
    TCSVReader(const QString& fileName, const QString& databaseFile, TImportListener* listener = nullptr,
        QObject* parent = nullptr);

    /// The usual header names of the 25 columns the store can take, in the order of the record's fields.
    static const QStringList& ColumnNames();

    /// Whether the file is an order export the run can read (see FindColumns), a CSV text or an xlsx workbook.
    /// On refusal *reason (when given) says why, in words for the seller. A pipe or /dev/stdin that passes is
    /// left open, with what the check read of it, for the run that follows (TCSVStream::HandOver).
    static bool CheckFileFormat(const QString& fileName, QString* reason = nullptr);
    /// The raw fields of one record: split at the separator outside double quotes, the enclosing quotes
    /// removed and "" read as one quote. An empty line gives no field.
    static QStringList SplitFields(const QString& line, QChar separator = QLatin1Char(','));
    /// A raw field as stored: an Excel text formula ="..." gives the text between its quotes; then every
    /// apostrophe, double quote and comma goes, and so do leading and trailing blanks and control characters.
    static QString CleanValue(const QString& raw);
    /// A raw field of one order field as stored: CleanValue, and what the later exports write differently
    /// made to read as the classic ones: the text null is empty, a status keeps its comma as the full-width
    /// one, an amount loses its trailing 元 and a tracking number its leading "No:".
    static QString CleanFieldValue(const TOrderField& field, const QString& raw);
    /// The 0-based position of the first header field whose cleaned text is the name; -1 when none is.
    static int FindColumn(const QString& headerLine, const QString& name);
    /// Finds each field's column under any of its names. True when the header is that of an order export: it
    /// has the order number, the creation time and at least one amount; otherwise false, with *reason (when
    /// given) naming what is missing, or saying that the file is an item report (one line per item).
    static bool FindColumns(const QStringList& headerFields, TColumns& columns, QString* reason = nullptr);
    /// The province the address begins with, else "其他".
    static QString ProvinceOf(const QString& address);
    /// A date-time text of the export as "yyyy-MM-dd hh:mm:ss", or an empty text when it is none.
    /// Takes the regional short-date order of the locale, "yyyy-MM-dd H:mm[:ss]", "yyyy/M/d H:mm[:ss]" and a
    /// spreadsheet's serial number (days since 1899-12-30, the time of day as the fraction).
    static QString ToDateTimeText(const QString& text, const QLocale& locale);

    /// Reads one record into an order; fields whose column the file lacks are left empty. lkBlank for a line
    /// of white space (skipped silently); lkFailed when the record is too short for the columns, holds values
    /// beyond the header's last column (two records run together), or an amount or count does not convert.
    static TLineKind ReadOrder(int fieldCount, const std::function<QString(int)>& field, const TColumns& columns,
        const QLocale& locale, TDBOrderDetailModel& order);
    static TLineKind ReadOrder(
        const QStringList& fields, const TColumns& columns, const QLocale& locale, TDBOrderDetailModel& order);

    /// The locale whose short-date order and decimal separator the file is read with; the system's by default.
    void SetLocale(const QLocale& locale) { FLocale = locale; }
    /// Ends the run before its next record; what was stored is committed.
    void RequestStop() { FStopRequested = true; }
    /// Called with the run's own connection each time it opens, before anything runs on it (tests limit the
    /// file's size or the wait for locks with it).
    void SetStoreSetup(std::function<void(TSqliteDatabase&)> setup) { FStoreSetup = std::move(setup); }

    int NewCount() const { return FCounts.New; }
    int UpdateCount() const { return FCounts.Updated; }
    int FailCount() const { return FCounts.Failed; }
    TImportCounts Counts() const { return FCounts; }
    /// Why the run ended early; empty when it read the whole file (or was asked to stop).
    QString ErrorText() const { return FErrorText; }
    bool Stopped() const { return FStopped; }
    /// Transactions the run committed.
    int CommitCount() const { return FCommitCount; }

public slots:
    /// The import run. Always ends with the ImportFinished notice and Finished, and never leaves a
    /// transaction open.
    void Execute();

signals:
    void Finished();

private:
    void Run(TDataModule1& store);
    /// Opens the file as the records of a CSV text or of an xlsx workbook's order sheet; null, with *reason,
    /// when it cannot be opened or is neither.
    static std::unique_ptr<TRecordSource> OpenSource(const QString& fileName, QString& reason);
    /// Reads the header and finds the columns; false, with *reason, when the file is no order export.
    static bool ReadHeader(TRecordSource& source, TColumns& columns, QString& reason);
    void Count(quint8 kind);
    static QString StoreError(const TDataModule1& store);

    QString FFileName;
    QString FDatabaseFile;
    TImportListener* FListener;
    std::function<void(TSqliteDatabase&)> FStoreSetup;
    QLocale FLocale;
    std::atomic<bool> FStopRequested {false};
    bool FStopped = false;
    TImportCounts FCounts;
    int FCommitCount = 0;
    QString FErrorText;
};
