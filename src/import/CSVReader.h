#pragma once

#include "ColumnMap.h"
#include "DateTimeText.h"
#include "ImportListener.h"
#include "OrderLine.h"
#include "Provinces.h"
#include "ValueCleaning.h"
#include "store/OrderDetailModel.h"
#include "store/OrderFields.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TDataModule1;
class TRecordSource;
class TSqliteDatabase;

/// Reads a marketplace order export and stores its orders: each order is inserted, or updated when its
/// key (order number and creation time) is stored already, in transactions of 1000 records, telling its
/// listener of the start, how far it has read, every order and the end (see TImportListener). The name says
/// CSV, as it always has, but the run reads an xlsx workbook's order sheet just as well: it takes the records
/// from a TRecordSource (TCSVStream or TXlsxSheet), read and converted a few batches ahead by TLinePipe.
///
/// The steps of reading have rooms of their own: the column map (TColumnMap), value cleaning (CleanValue),
/// date parsing (ToDateTimeText) and a record's conversion to an order (ReadOrder). The static functions here
/// are the names the rest of the program and the tests know them by.
///
/// Threads: the static parsing functions are safe on any thread. The run is a TWorker's: Execute runs it on
/// the thread the object lives on (a worker, or the caller's own thread for the headless import) with a
/// connection of its own to the database file, and RequestStop ends it before its next record, committing
/// what was stored. The counts, ErrorText and Stopped may be read once Finished has been emitted, or by the
/// listener's Ended (the run waits while it runs).
class TCSVReader : public TWorker
{
    Q_OBJECT
public:
    /// The column map and the kinds of line, under the names callers have always used.
    using TColumns = TColumnMap;
    using TLineKind = ::TLineKind;
    static constexpr TLineKind lkOrder = ::lkOrder;
    static constexpr TLineKind lkBlank = ::lkBlank;
    static constexpr TLineKind lkFailed = ::lkFailed;

    /// Orders per transaction.
    static constexpr int BatchSize = 1000;

    /// Imports the file into the current shop's table of the database file; the listener may be null.
    TCSVReader(const QString& fileName, const QString& databaseFile, TImportListener* listener = nullptr,
        QObject* parent = nullptr);

    /// The usual header names of the 25 columns the store can take, in the order of the record's fields.
    static const QStringList& ColumnNames() { return TColumnMap::ColumnNames(); }

    /// Whether the file is an order export the run can read (see FindColumns), a CSV text or an xlsx workbook.
    /// On refusal *reason (when given) says why, in words for the seller. A pipe or /dev/stdin that passes is
    /// left open, with what the check read of it, for the run that follows (TInputFile::HandOver).
    static bool CheckFileFormat(const QString& fileName, QString* reason = nullptr);
    /// The raw fields of one record: split at the separator outside double quotes, the enclosing quotes
    /// removed and "" read as one quote. An empty line gives no field.
    static QStringList SplitFields(const QString& line, QChar separator = QLatin1Char(','));
    /// See ::CleanValue.
    static QString CleanValue(const QString& raw) { return ::CleanValue(raw); }
    /// See ::CleanFieldValue.
    static QString CleanFieldValue(const TOrderField& field, const QString& raw)
    {
        return ::CleanFieldValue(field, raw);
    }
    /// The 0-based position of the first header field whose cleaned text is the name; -1 when none is.
    static int FindColumn(const QString& headerLine, const QString& name)
    {
        return TColumnMap::FindColumn(headerLine, name);
    }
    /// See TColumnMap::Find.
    static bool FindColumns(const QStringList& headerFields, TColumns& columns, QString* reason = nullptr)
    {
        return columns.Find(headerFields, reason);
    }
    /// The province the address begins with, else "其他".
    static QString ProvinceOf(const QString& address) { return ::ProvinceOf(address); }
    /// See ::ToDateTimeText.
    static QString ToDateTimeText(const QString& text, const QLocale& locale) { return ::ToDateTimeText(text, locale); }
    /// See ::ReadOrder.
    static TLineKind ReadOrder(int fieldCount, const std::function<QString(int)>& field, const TColumns& columns,
        const QLocale& locale, TDBOrderDetailModel& order)
    {
        return ::ReadOrder(fieldCount, field, columns, locale, order);
    }
    static TLineKind ReadOrder(
        const QStringList& fields, const TColumns& columns, const QLocale& locale, TDBOrderDetailModel& order)
    {
        return ::ReadOrder(fields, columns, locale, order);
    }

    /// The locale whose short-date order and decimal separator the file is read with; the system's by default.
    void SetLocale(const QLocale& locale) { FLocale = locale; }
    /// Called with the run's own connection each time it opens, before anything runs on it (tests limit the
    /// file's size or the wait for locks with it).
    void SetStoreSetup(std::function<void(TSqliteDatabase&)> setup) { FStoreSetup = std::move(setup); }

    int NewCount() const { return FCounts.New; }
    int UpdateCount() const { return FCounts.Updated; }
    int FailCount() const { return FCounts.Failed; }
    TImportCounts Counts() const { return FCounts; }
    /// Transactions the run committed.
    int CommitCount() const { return FCommitCount; }

protected:
    /// The import run; never leaves a transaction open, and always ends with the listener's Ended and
    /// Finished (TWorker::Execute). ErrorText says why it ended early, empty when it read the whole file (or
    /// was asked to stop).
    void Run() override;

private:
    void Import(TDataModule1& store);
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
    TImportCounts FCounts;
    int FCommitCount = 0;
};
