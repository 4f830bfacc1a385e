/*
 * Runs one report from command-line options. It checks the kind, the output format and the sort
 * entry, and builds the choices from the kind's defaults and the request. It then reads the
 * store's date range and shop title, runs a report job and exports the result. The store is opened
 * only for these reads and is closed before the job starts. Each failure writes a message to err
 * and returns its exit code; success writes a one-line summary to out.
 */
#include "ReportCommand.h"

#include "ReportExport.h"
#include "ReportRun.h"
#include "ReportShopName.h"
#include "base/AppCore.h"
#include "base/DateRange.h"
#include "store/Config.h"
#include "store/DataModule1.h"
#include "store/OrderTable.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

int RunReportCommand(const TReportRequest& request, const QString& databaseFile, QTextStream& out, QTextStream& err)
{
    TReportKind kind = TReportKind::SalesList;
    // An unknown kind or output extension is rejected before the store is opened.
    if (!ReportKindFromText(request.Kind, kind)) {
        err << QStringLiteral("未知的报表种类: %1 (可用 %2)").arg(request.Kind, ReportKindsHelpText()) << Qt::endl;
        return ecBadOptions;
    }
    const TReportKindInfo& info = ReportKindInfo(kind);
    const ReportExport::TFormat format = ReportExport::FormatOfFile(request.Out);
    if (format == ReportExport::TFormat::Unknown) {
        err << QStringLiteral("不支持的文件类型: %1 (可用 .pdf .xlsx .csv .html .png)").arg(request.Out) << Qt::endl;
        return ecBadOptions;
    }
    TReportChoices choices;
    choices.Kind = info.Kind;
    choices.SortItem = info.DefaultSort;
    choices.Ascending = info.DefaultAscending;
    if (!request.Sort.isEmpty()) {
        TSortItem item = TSortItem::OrderTime;
        // A sort entry must parse and must also be one this kind offers. The message lists the
        // captions of the entries it does offer.
        if (!SortItemFromCaption(request.Sort, item) || !SortItems(kind).contains(item)) {
            QStringList offered;
            for (TSortItem entry : SortItems(kind))
                offered << SortItemCaption(entry);
            err << QStringLiteral("此报表不能按 \"%1\" 排序 (可用 %2)")
                       .arg(request.Sort, offered.join(QStringLiteral(", ")))
                << Qt::endl;
            return ecBadOptions;
        }
        choices.SortItem = item;
    }
    // Descending is applied last, so when both flags are given descending wins. With neither flag,
    // the kind's default order stays.
    if (request.Ascending)
        choices.Ascending = true;
    if (request.Descending)
        choices.Ascending = false;
    choices.StatusList = request.Statuses;
    choices.ItemList = request.Titles;
    choices.ByPayTime = request.ByPayTime;
    choices.PaidOnly = request.PaidOnly;

    TDataModule1 store;
    // For a missing file the store error is empty, so the message shows a not-found text instead.
    if (!QFileInfo::exists(databaseFile) || !store.Open(databaseFile)) {
        err << QStringLiteral("无法打开数据库文件 %1: %2")
                   .arg(QDir::toNativeSeparators(databaseFile),
                       store.LastError().isEmpty() ? QStringLiteral("文件不存在") : store.LastError())
            << Qt::endl;
        return ecStoreUnavailable;
    }
    // Like the window: the store's first and last order dates unless a range is given; by payment time, the
    // first and last payment, so that orders paid after the newest one was placed are not left out.
    TDateTime first = 0, last = 0;
    store.GetFirstLastOrderDate(first, last);
    if (choices.ByPayTime)
        store.GetFirstLastPayDate(first, last);
    choices.StartDateTime = first;
    choices.EndDateTime = last;
    // From and To, when given, override the store's range. ReadCommandTime is told which end each
    // text sets and is handed err. Either failure returns ecBadOptions.
    if (!ReadCommandTime(request.From, "from", TRangeEnd::Start, choices.StartDateTime, err)
        || !ReadCommandTime(request.To, "to", TRangeEnd::End, choices.EndDateTime, err))
        return ecBadOptions;

    TReportRunInput input;
    input.Choices = choices;
    input.Table = GetOrderTableName();
    input.TemplateFolder = TAppCore::GetResourceFolder(QStringLiteral("ReportSource"));
    input.UserTemplateFolder = UserTemplateFolder(TConfig::Instance() ? TConfig::Instance()->FileName() : QString());
    // The picker range is the resolved range, the same one the choices carry.
    input.PickerStart = choices.StartDateTime;
    input.PickerEnd = choices.EndDateTime;
    // A store without this shop's order table counts as unavailable rather than as an empty
    // report.
    if (!store.TableExists(input.Table)) {
        err << QStringLiteral("数据库中没有店铺 %1 的订单").arg(ShopIdentity()) << Qt::endl;
        return ecStoreUnavailable;
    }
    const TConfig* config = TConfig::Instance();
    // The shop title is read while the store is still open, and the store is closed right after.
    input.ShopTitle = ReportShopTitle(config ? config->ShopTitle : QString(), store.Database(), ShopIdentity());
    store.Close();
    // On connections of its own: the detail rows are read beside the master rows.
    TReportJob job(databaseFile, input);
    const TReportRunOutcome outcome = job.Run();
    // A broken template writes both the message and the detail. Any other non-Ok result counts as
    // the store being unavailable.
    if (outcome.Result == TReportRunOutcome::TemplateBroken) {
        err << outcome.Message << Qt::endl << outcome.Detail << Qt::endl;
        return ecTemplateBroken;
    }
    if (outcome.Result != TReportRunOutcome::Ok) {
        err << outcome.Message << Qt::endl;
        return ecStoreUnavailable;
    }
    QString error;
    if (!ReportExport::Export(*outcome.Report, kind, request.Out, &error)) {
        err << error << Qt::endl;
        return ecOutputUnwritable;
    }
    // The summary line gives the kind's name, the master row count, the page count and the output
    // path in native separators.
    out << QStringLiteral("%1: %2 行, %3 页 -> %4")
               .arg(info.Name)
               .arg(outcome.Report->Data().Master.RowCount())
               .arg(outcome.Report->PageCount())
               .arg(QDir::toNativeSeparators(request.Out))
        << Qt::endl;
    return ecDone;
}
