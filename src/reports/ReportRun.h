#pragma once

#include "PreparedReport.h"
#include "ReportQuery.h"
#include "base/WorkerProgress.h"
#include "store/Sqlite.h"

#include <QString>
#include <memory>
#include <mutex>

/// Everything one run of a report needs besides the store.
struct TReportRunInput
{
    TReportChoices Choices;
    QString Table; ///< the shop's orders table
    QString TemplateFolder; ///< the installed ReportSource folder
    /// The seller's own ReportSource folder (beside the settings): a template there is used before the
    /// installed one, which an upgrade may replace. Empty for none.
    QString UserTemplateFolder;
    QString ShopTitle; ///< text of the memo mmReportTitle
    /// The range as the pickers show it, for the memo mmReportDateRange (the choices' range may be empty).
    TDateTime PickerStart = 0;
    TDateTime PickerEnd = 0;
};

struct TReportRunOutcome
{
    enum TResult { Ok, TemplateBroken, QueryFailed, Cancelled };
    TResult Result = Ok;
    QString Message; ///< for the user, in Chinese; empty on success and on cancelling
    QString Detail; ///< the technical reason, for the command line
    std::shared_ptr<TPreparedReport> Report;
};

/// The template file of a kind in a ReportSource folder.
QString ReportTemplateFile(const QString& templateFolder, TReportKind kind);
/// The template a run uses: the seller's own where that folder has the kind's file, else the installed one.
QString ReportTemplateFile(const TReportRunInput& input);
/// The seller's ReportSource folder beside a settings file.
QString UserTemplateFolder(const QString& settingsFile);

/// One whole run on the calling thread's connection: loads and checks the kind's template, reads the rows,
/// fills the title and date-range memos and the WhereSQL variable, and lays the pages out.
/// `secondDb`: a second connection on which part of the rows are read at the same time (see QueryReportData).
TReportRunOutcome RunReport(TSqliteDatabase& db, const TReportRunInput& input, const TReportProgress& progress = {},
    TSqliteDatabase* secondDb = nullptr);

/// A run on a connection of its own, so that it can go on a worker thread while the window stays
/// responsive, and be cancelled from the window thread at any moment (even inside a long statement).
class TReportJob
{
public:
    TReportJob(const QString& databaseFile, TReportRunInput input);
    TReportJob(const TReportJob&) = delete;
    TReportJob& operator=(const TReportJob&) = delete;

    /// Any one thread, once: opens the file and runs. `sink` hears, on that thread, Started with a total of
    /// 0 (unknown), the rows read so far now and then, and Ended with the outcome's message (empty on
    /// success and when cancelled).
    TReportRunOutcome Run(TProgressSink* sink = nullptr);
    /// Any thread: requests the stop and interrupts the running statements; the run ends soon after as
    /// Cancelled.
    void Cancel();

private:
    TReportRunOutcome RunOn(TWorkerProgress& rows);

    QString FDatabaseFile;
    TReportRunInput FInput;
    TStopFlag FStop;
    std::mutex FLock; ///< guards opening the connection against Cancel
    TSqliteDatabase FDb;
    TSqliteDatabase FSecondDb;
};
