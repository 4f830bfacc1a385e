#pragma once

#include "PreparedReport.h"
#include "ReportQuery.h"

#include <QString>
#include <memory>

class TSqliteDatabase;

/// Everything one run of a report needs besides the store.
struct TReportRunInput
{
    TReportChoices Choices;
    QString Table; ///< the shop's orders table
    QString TemplateFolder; ///< the ReportSource folder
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
QString ReportTemplateFile(const QString& templateFolder, int kind);

/// One whole run on the calling thread's connection: loads and checks the kind's template, reads the rows,
/// fills the title and date-range memos and the WhereSQL variable, and lays the pages out.
TReportRunOutcome RunReport(TSqliteDatabase& db, const TReportRunInput& input, const TReportProgress& progress = {});
