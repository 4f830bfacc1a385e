/*
 * Turns a user's report choices into a prepared report: it picks the template, preferring the
 * user's own copy in a ReportSource folder beside the settings file over the shipped one, loads
 * it, reads the rows and fills the template's memos and WhereSQL variable. TReportJob runs this on
 * a worker thread and owns both connections. RunOn opens them under FLock, adding a second
 * connection only for the grouping kinds. Cancel sets the stop flag and then interrupts both
 * connections under the same lock, so an interrupt never overlaps an Open.
 */
#include "ReportRun.h"

#include <QDir>
#include <QFileInfo>

QString ReportTemplateFile(const QString& templateFolder, TReportKind kind)
{
    return QDir(templateFolder).filePath(ReportKindInfo(kind).TemplateFile);
}

QString ReportTemplateFile(const TReportRunInput& input)
{
    // The fallback is per kind: a user folder that lacks this kind's file still uses the shipped
    // template for it.
    if (!input.UserTemplateFolder.isEmpty()) {
        const QString own = ReportTemplateFile(input.UserTemplateFolder, input.Choices.Kind);
        if (QFileInfo::exists(own))
            return own;
    }
    return ReportTemplateFile(input.TemplateFolder, input.Choices.Kind);
}

QString UserTemplateFolder(const QString& settingsFile)
{
    // Without a settings file there is no user folder, and the empty result makes
    // ReportTemplateFile use only the shipped folder.
    if (settingsFile.isEmpty())
        return {};
    return QFileInfo(settingsFile).dir().filePath(QStringLiteral("ReportSource"));
}

TReportRunOutcome RunReport(
    TSqliteDatabase& db, const TReportRunInput& input, const TReportProgress& progress, TSqliteDatabase* secondDb)
{
    TReportRunOutcome outcome;
    const QString file = QDir::toNativeSeparators(ReportTemplateFile(input));
    TReportTemplate reportTemplate;
    // Load writes its reason into outcome.Detail, which is then prefixed with the file's native
    // path for the log.
    if (!reportTemplate.Load(file, input.Choices.Kind, &outcome.Detail)) {
        outcome.Result = TReportRunOutcome::TemplateBroken;
        outcome.Message = TemplateBrokenMessage(file);
        outcome.Detail = file + QStringLiteral(": ") + outcome.Detail;
        return outcome;
    }
    TReportData data;
    // Query errors land in outcome.Detail, and on failure the user-facing Message repeats them
    // after a fixed prefix.
    switch (QueryReportData(db, input.Table, input.Choices, data, progress, &outcome.Detail, secondDb)) {
    case TReportQueryResult::Ok:
        break;
    case TReportQueryResult::Cancelled:
        outcome.Result = TReportRunOutcome::Cancelled;
        return outcome;
    case TReportQueryResult::Failed:
        outcome.Result = TReportRunOutcome::QueryFailed;
        outcome.Message = QStringLiteral("读取订单数据失败: ") + outcome.Detail;
        return outcome;
    }
    // The note and the cost totals are read from data here because data is moved into the prepared
    // report below.
    const QString note = ReportNoteText(data, input.Choices.Kind);
    // The 合计 row's cost figures: a sum of the rows would add up the known part of an incomplete one.
    const auto money = [](const std::optional<qint64>& cents) {
        return cents ? TReportDataset::MoneyText(*cents) : QString();
    };
    const QString costTotal = money(data.CostTotalCents);
    const QString profitTotal = money(data.ProfitTotalCents);
    const QString marginTotal = data.MarginTotalText;
    auto report = std::make_shared<TPreparedReport>(std::move(reportTemplate), std::move(data));
    report->SetMemoText(QStringLiteral("mmReportNote"), note);
    report->SetMemoText(QStringLiteral("mmCostTotal"), costTotal);
    report->SetMemoText(QStringLiteral("mmProfitTotal"), profitTotal);
    report->SetMemoText(QStringLiteral("mmMarginTotal"), marginTotal);
    report->SetMemoText(QStringLiteral("mmReportTitle"), input.ShopTitle);
    report->SetMemoText(QStringLiteral("mmReportDateRange"),
        DateRangeText(input.Choices.Kind, input.PickerStart, input.PickerEnd, input.Choices.ByPayTime));
    report->SetVariable(QStringLiteral("WhereSQL"), WhereSQLText(input.Choices));
    // A false result from Prepare is taken only as a cancellation, and the raw stop flag lets it
    // stop early.
    if (!report->Prepare(progress.Stop ? progress.Stop->Flag() : nullptr)) {
        outcome.Result = TReportRunOutcome::Cancelled;
        return outcome;
    }
    outcome.Report = std::move(report);
    return outcome;
}

TReportJob::TReportJob(const QString& databaseFile, TReportRunInput input)
    : FDatabaseFile(databaseFile)
    , FInput(std::move(input))
{ }

TReportRunOutcome TReportJob::Run(TProgressSink* sink)
{
    TWorkerProgress rows(sink);
    rows.Start(0); // how many rows there are is known only at the end
    const TReportRunOutcome outcome = RunOn(rows);
    rows.End(outcome.Message);
    return outcome;
}

TReportRunOutcome TReportJob::RunOn(TWorkerProgress& rows)
{
    TReportRunOutcome outcome;
    {
        // Holding the lock keeps Cancel from interrupting a connection while it is being opened.
        const std::lock_guard<std::mutex> lock(FLock);
        // A Cancel that came before the run ends it without opening the database.
        if (FStop.Requested()) {
            outcome.Result = TReportRunOutcome::Cancelled;
            return outcome;
        }
        if (!FDb.Open(FDatabaseFile)) {
            outcome.Result = TReportRunOutcome::QueryFailed;
            outcome.Detail = FDb.LastError();
            outcome.Message = QStringLiteral("无法打开数据库文件: %1").arg(QDir::toNativeSeparators(FDatabaseFile));
            return outcome;
        }
        // The grouping kinds read half the orders on a second connection.
        if (ReportKindInfo(FInput.Choices.Kind).Groups() && !FSecondDb.Open(FDatabaseFile))
            FSecondDb.Close(); // read on one connection instead
    }
    TReportProgress progress;
    progress.Rows = &rows;
    progress.Stop = &FStop;
    // The second connection is passed only when it opened, so RunReport falls back to one
    // connection otherwise.
    outcome = RunReport(FDb, FInput, progress, FSecondDb.IsOpen() ? &FSecondDb : nullptr);
    // An interrupted statement fails; it was the cancelling.
    if (FStop.Requested() && outcome.Result != TReportRunOutcome::Ok) {
        outcome.Result = TReportRunOutcome::Cancelled;
        outcome.Message.clear();
        // Any partly prepared report is dropped, so a cancelled run hands back nothing.
        outcome.Report.reset();
    }
    return outcome;
}

void TReportJob::Cancel()
{
    // The flag is set before waiting for the lock, so a run still opening sees it at its next
    // poll.
    FStop.Request();
    // The flag is polled between rows; a long statement (sorting, a first row far off) ends only when
    // interrupted.
    const std::lock_guard<std::mutex> lock(FLock);
    FDb.Interrupt();
    FSecondDb.Interrupt();
}
