#include "ReportRun.h"

#include <QDir>

QString ReportTemplateFile(const QString& templateFolder, int kind)
{
    const TReportKindInfo* info = ReportKindInfo(kind);
    return QDir(templateFolder).filePath(info ? info->TemplateFile : QString());
}

TReportRunOutcome RunReport(TSqliteDatabase& db, const TReportRunInput& input, const TReportProgress& progress)
{
    TReportRunOutcome outcome;
    const QString file = QDir::toNativeSeparators(ReportTemplateFile(input.TemplateFolder, input.Choices.Kind));
    TReportTemplate reportTemplate;
    if (!reportTemplate.Load(file, input.Choices.Kind, &outcome.Detail)) {
        outcome.Result = TReportRunOutcome::TemplateBroken;
        outcome.Message = TemplateBrokenMessage(file);
        outcome.Detail = file + QStringLiteral(": ") + outcome.Detail;
        return outcome;
    }
    TReportData data;
    switch (QueryReportData(db, input.Table, input.Choices, data, progress, &outcome.Detail)) {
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
    auto report = std::make_shared<TPreparedReport>(std::move(reportTemplate), std::move(data));
    report->SetMemoText(QStringLiteral("mmReportTitle"), input.ShopTitle);
    report->SetMemoText(QStringLiteral("mmReportDateRange"),
        DateRangeText(input.Choices.Kind, input.PickerStart, input.PickerEnd, input.Choices.ByPayTime));
    report->SetVariable(QStringLiteral("WhereSQL"), WhereSQLText(input.Choices));
    if (!report->Prepare(progress.Stop)) {
        outcome.Result = TReportRunOutcome::Cancelled;
        return outcome;
    }
    outcome.Report = std::move(report);
    return outcome;
}
