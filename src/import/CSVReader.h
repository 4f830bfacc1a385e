#pragma once

#include "ColumnMap.h"
#include "DateTimeText.h"
#include "ImportListener.h"
#include "OrderLine.h"
#include "Provinces.h"
#include "ValueCleaning.h"
#include "store/OrderDetailModel.h"
#include "store/OrderFields.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TDataModule1;
class TFileReplacement;
class TRecordSource;
class TSqliteDatabase;
struct TParsedLine;

/// A line the run did not store, for the seller to find it.
struct TImportFailure
{
    qint64 Record = 0; ///< its line (a workbook's row) number, from 1; 0 when not known
    QString Reason;
};

/// Reads a marketplace order export and stores its orders: each order is inserted, or updated when its
/// key (order number and creation time) is stored already, with its columns kept beside the orders table; an
/// item report's items likewise by their key (TImportRunWriter records the run). In transactions of 5000 records,
/// telling its listener of the start, how far it has read, every order and the end (see TImportListener). The name says
/// CSV, as it always has, but the run reads an xlsx workbook's order sheet just as well: it takes the records
/// from a TRecordSource (TCSVStream or TXlsxSheet), read and converted a few batches ahead by TLinePipe.
///
/// Before storing anything the run reads the first JudgedLines data lines: a file whose order numbers were
/// mostly made by a spreadsheet is refused whole (Refused). Every failed line is counted, kept (the first
/// KeptFailures) and written with its line number and reason to a failure log beside the database.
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

    /// Orders per transaction: a shuffled file changes pages of the key indexes all over the file, and each commit
    /// writes every page it changed, so fewer, larger commits write far less (5000 stays within the page cache).
    static constexpr int DefaultBatchSize = 5000;
    /// The data lines read before anything is stored, to judge the file's order numbers.
    static constexpr int JudgedLines = 1000;
    /// Failures the reader keeps in memory (all of them go to the failure log).
    static constexpr int KeptFailures = 20;

    /// Imports the file into the current shop's table of the database file; the listener may be null.
    TCSVReader(const QString& fileName, const QString& databaseFile, TImportListener* listener = nullptr,
        QObject* parent = nullptr);
    ~TCSVReader() override;

    /// The usual header names of the 25 columns the store can take, in the order of the record's fields.
    static const QStringList& ColumnNames() { return TColumnMap::ColumnNames(); }

    /// Whether the file is an order export the run can read (see FindColumns), a CSV text or an xlsx workbook.
    /// On refusal *reason (when given) says why, in words for the seller. A pipe or /dev/stdin that passes is
    /// left open, with what the check read of it, for the run that follows (TInputFile::HandOver).
    static bool CheckFileFormat(const QString& fileName, QString* reason = nullptr);
    /// The columns of a regular file that CheckFileFormat accepted, for a question before its run (a pipe
    /// cannot be read twice: false for one, and for a file that cannot be read).
    static bool ReadColumns(const QString& fileName, TColumns& columns);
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
        const QLocale& locale, TDBOrderDetailModel& order, TLineNote* note = nullptr)
    {
        return ::ReadOrder(fieldCount, field, columns, locale, order, note);
    }
    static TLineKind ReadOrder(const QStringList& fields, const TColumns& columns, const QLocale& locale,
        TDBOrderDetailModel& order, TLineNote* note = nullptr)
    {
        return ::ReadOrder(fields, columns, locale, order, note);
    }

    /// The locale whose short-date order and decimal separator the file is read with; the system's by default.
    void SetLocale(const QLocale& locale) { FLocale = locale; }
    /// Called with the run's own connection each time it opens, before anything runs on it (tests limit the
    /// file's size or the wait for locks with it).
    void SetStoreSetup(std::function<void(TSqliteDatabase&)> setup) { FStoreSetup = std::move(setup); }

    /// Refuse the file (Refused) when it lacks a column the reports read, instead of storing its orders
    /// without it.
    void SetStrictColumns(bool strict) { FStrictColumns = strict; }
    /// Store a file that names another marketplace shop (店铺ID, 店铺名称) than the one recorded for the current
    /// shop; without it such a file is refused (Refused and OtherShop), nothing stored.
    void SetAllowOtherShop(bool allow) { FAllowOtherShop = allow; }
    /// The marketplace shop that the first of the file's first JudgedLines orders names; false when none names
    /// one, the file is an item report, or it cannot be read twice (a pipe).
    static bool ReadMarketShop(const QString& fileName, QString& shopId, QString& shopName);
    /// A marketplace shop in words: "名称 (店铺ID 123)".
    static QString MarketShopWords(const QString& shopId, const QString& shopName);
    /// What the refusal of another shop's file says, given the recorded shop and the file's in words.
    static QString OtherShopText(const QString& recorded, const QString& inFile);
    /// Where the failure log goes; the database file's folder by default. The log is named by `now`'s time.
    void SetFailureLogFolder(const QString& folder) { FLogFolder = folder; }
    void SetClock(std::function<QDateTime()> now) { FNow = std::move(now); }

    int NewCount() const { return FCounts.New; }
    int UpdateCount() const { return FCounts.Updated; }
    int FailCount() const { return FCounts.Failed; }
    TImportCounts Counts() const { return FCounts; }
    /// Transactions the run committed.
    int CommitCount() const { return FCommitCount; }
    /// Orders per transaction for this run (DefaultBatchSize unless set): a test's small file can span several batches.
    void SetBatchSize(int size) { FBatchSize = qMax(1, size); }
    int BatchSize() const { return FBatchSize; }
    /// The file was refused as a whole, nothing stored (ErrorText says why): its order numbers were made by a
    /// spreadsheet, or under SetStrictColumns it lacks a column the reports read.
    bool Refused() const { return FRefused; }
    /// Refused because the file names another marketplace shop than the one recorded (see SetAllowOtherShop).
    bool OtherShop() const { return FOtherShop; }
    /// The file is an item report: the counts are of items (sub-orders), not orders.
    bool IsItemRun() const { return FColumns.IsItemReport(); }
    /// The run's row in the import runs' record; 0 when none was written (a file refused, or
    /// without a data line).
    qint64 RunId() const { return FRunId; }
    /// The header's columns, once the run has read it.
    const TColumns& Columns() const { return FColumns; }
    /// Orders stored whose payment time could not be read (stored empty).
    int PayTimeUnread() const { return FPayTimeUnread; }
    /// The first KeptFailures failed lines, in file order (FailCount says how many failed).
    const QList<TImportFailure>& Failures() const { return FFailures; }
    /// The failure log written beside the database (every failed line with its number and reason); empty when
    /// no line failed or it could not be written (FailureLogError says why).
    QString FailureLog() const { return FFailureLog; }
    QString FailureLogError() const { return FFailureLogError; }
    /// Why the day's backup before the run could not be made (a disk without room); the run went on.
    QString StoreWarning() const { return FStoreWarning; }
    /// The result for the seller: the counts, the payment times not read, and the header's columns not
    /// recognised and the known ones the file lacks, a line each.
    QString ResultText() const;
    /// The counts as the result line words them: "新增%1条,更新%2条,失败%3条" and the payment times not read.
    static QString CountsText(const TImportCounts& counts, int payTimeUnread = 0);
    /// The result line of an item report's run: "宝贝明细: 新增%1条, 更新%2条, 失败%3条".
    static QString ItemCountsText(const TImportCounts& counts);
    /// What the header lacked or held unrecognised, a line each; empty when nothing.
    static QStringList HeaderNotes(const TColumns& columns);
    /// Of those, what makes the reports of the file's orders wrong: names not recognised, and the columns the
    /// reports read that it lacks.
    static QStringList HeaderWarnings(const TColumns& columns);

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
    /// Counts a failed line and logs it.
    void Fail(const TParsedLine& line, const QString& reason);
    void FinishFailureLog(bool keep);
    static QString StoreError(const TDataModule1& store);

    QString FFileName;
    QString FDatabaseFile;
    TImportListener* FListener;
    std::function<void(TSqliteDatabase&)> FStoreSetup;
    QLocale FLocale;
    TImportCounts FCounts;
    int FCommitCount = 0;
    int FBatchSize = DefaultBatchSize;
    bool FStrictColumns = false;
    bool FRefused = false;
    bool FAllowOtherShop = false;
    bool FOtherShop = false;
    TColumns FColumns;
    int FPayTimeUnread = 0;
    qint64 FRunId = 0;
    QList<TImportFailure> FFailures;
    QString FLogFolder;
    std::function<QDateTime()> FNow;
    std::unique_ptr<TFileReplacement> FLog;
    QString FFailureLog;
    QString FFailureLogError;
    QString FStoreWarning;
};
