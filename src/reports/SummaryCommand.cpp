/*
 * Answers the --summary command for a shop. It checks the output file type and the times, opens
 * the store for reading, settles the range, and has TShopFigures compute all three periods
 * (possibly with a second connection). It then prints the figures as text, or writes them as CSV
 * or JSON. All three outputs go through Shown, so they list the same figures in the same order,
 * with 毛利 dropped where the shop has no costs.
 */
#include "SummaryCommand.h"

#include "ReportShopName.h"
#include "ShopFigures.h"
#include "base/CsvField.h"
#include "base/DateRange.h"
#include "base/FileReplacement.h"
#include "store/Config.h"
#include "store/DataModule1.h"
#include "store/OrderTable.h"
#include "store/Sqlite.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

namespace {
using TPeriod = TShopFigures::TPeriod;

// The figures a file or the text shows: 毛利 only where the shop has costs.
QList<TShopFigureInfo> Shown(const TShopFigures& figures)
{
    QList<TShopFigureInfo> shown;
    for (const TShopFigureInfo& info : ShopFigureInfos())
        if (info.Figure != TShopFigure::GrossProfit || figures.HasCosts())
            shown << info;
    return shown;
}

// A value for a file: money and rates with two decimals, counts whole; empty where there is none.
QString PlainNumber(const TShopFigureInfo& info, const std::optional<double>& value)
{
    if (!value)
        return {};
    // Counts are cut to whole numbers through qint64, so 37.0 gives "37". Money and percentages
    // keep two decimals, so 1234.5 gives "1234.50". Unlike ValueText, there is no thousands
    // separator, unit or % sign, so files stay numeric.
    return info.Form == TFigureForm::Count ? QString::number(qint64(*value)) : QString::number(*value, 'f', 2);
}

QString PlainChange(const std::optional<double>& change)
{
    // A bare number with two decimals, such as -4 giving "-4.00". It has no '+' or '%', unlike
    // ChangeText.
    return change ? QString::number(*change, 'f', 2) : QString();
}

QString RangeOf(const TShopFigures& figures, TPeriod period)
{
    return TShopFigures::RangeText(figures.Period(period).Start, figures.Period(period).End);
}
} // namespace

QString SummaryText(const TShopFigures& figures, const QString& shopTitle)
{
    QString text;
    QTextStream out(&text);
    out << QStringLiteral("经营概况: %1").arg(shopTitle) << Qt::endl
        << QStringLiteral("统计时间: %1%2")
               .arg(RangeOf(figures, TPeriod::Current),
                   figures.Choices().PaidOnly ? QStringLiteral(" (只计已付款订单)") : QString())
        << Qt::endl
        << QStringLiteral("环比: %1; 同比: %2")
               .arg(RangeOf(figures, TPeriod::Previous), RangeOf(figures, TPeriod::YearBefore))
        << Qt::endl;
    // Swaps an empty change text for "-" so every text line has something after 环比 and 同比.
    auto change = [&figures](TShopFigure figure, TPeriod earlier) {
        const QString shown = figures.ChangeText(figure, earlier);
        return shown.isEmpty() ? QStringLiteral("-") : shown;
    };
    for (const TShopFigureInfo& info : Shown(figures))
        out << QStringLiteral("%1: %2  环比 %3  同比 %4")
                   .arg(info.Caption, figures.ValueText(info.Figure), change(info.Figure, TPeriod::Previous),
                       change(info.Figure, TPeriod::YearBefore))
            << Qt::endl;
    // Only the current period's orders without refund data are reported; the earlier periods'
    // counts are not shown here.
    const qint64 noRefundData = figures.Period(TPeriod::Current).NoRefundData;
    if (noRefundData > 0)
        out << QStringLiteral("其中 %1 笔订单没有退款数据, 退款按 0 计").arg(noRefundData) << Qt::endl;
    return text;
}

QByteArray SummaryCsv(const TShopFigures& figures)
{
    // These three bytes are the UTF-8 byte order mark, so spreadsheet programs read the Chinese
    // captions as UTF-8.
    QByteArray buffer("\xEF\xBB\xBF");
    TCsvLine line(buffer, TCsvStyle::Plain());
    for (const char* caption : {"指标", "本期", "上期", "环比%", "去年同期", "同比%"})
        line.Field(caption);
    line.End();
    // The range line fills the two change columns with empty fields so its six fields line up
    // under the header.
    line.Field("统计时间");
    line.Field(RangeOf(figures, TPeriod::Current).toUtf8());
    line.Field(RangeOf(figures, TPeriod::Previous).toUtf8());
    line.Field("");
    line.Field(RangeOf(figures, TPeriod::YearBefore).toUtf8());
    line.Field("");
    line.End();
    for (const TShopFigureInfo& info : Shown(figures)) {
        line.Field(info.Caption.toUtf8());
        // For each period the value is written, followed by its change for the two earlier
        // periods. This yields 本期, 上期, 环比%, 去年同期, 同比%, matching the header's order.
        for (TPeriod period : {TPeriod::Current, TPeriod::Previous, TPeriod::YearBefore}) {
            const std::optional<double> value = figures.Value(info.Figure, period);
            // Only the buyer figures get 无买家数据, and only for the period whose own BuyersKnown is
            // false. A missing value for another reason stays an empty field.
            const bool noBuyers = !value && !figures.Period(period).BuyersKnown
                && (info.Figure == TShopFigure::Buyers || info.Figure == TShopFigure::RepeatRate);
            line.Field(noBuyers ? QByteArray("无买家数据") : PlainNumber(info, value).toUtf8());
            if (period != TPeriod::Current)
                line.Field(PlainChange(figures.Change(info.Figure, period)).toUtf8());
        }
        line.End();
    }
    return buffer;
}

QByteArray SummaryJson(const TShopFigures& figures, const QString& shopTitle)
{
    auto number = [](const std::optional<double>& value) { return value ? QJsonValue(*value) : QJsonValue(); };
    auto range = [&figures](TPeriod period) {
        const TPeriodFigures& p = figures.Period(period);
        return QJsonObject {{QStringLiteral("from"), DateTimeToStoreText(p.Start)},
            {QStringLiteral("to"), DateTimeToStoreText(p.End)}, {QStringLiteral("orders"), p.Orders}};
    };
    QJsonArray list;
    for (const TShopFigureInfo& info : Shown(figures)) {
        QJsonObject figure {{QStringLiteral("key"), QLatin1String(info.Key)}, {QStringLiteral("name"), info.Caption},
            {QStringLiteral("value"), number(figures.Value(info.Figure))},
            {QStringLiteral("previous"), number(figures.Value(info.Figure, TPeriod::Previous))},
            {QStringLiteral("change"), number(figures.Change(info.Figure, TPeriod::Previous))},
            {QStringLiteral("yearBefore"), number(figures.Value(info.Figure, TPeriod::YearBefore))},
            {QStringLiteral("yearChange"), number(figures.Change(info.Figure, TPeriod::YearBefore))}};
        // The note looks at the current period only. Earlier periods without buyer data just show
        // null.
        if ((info.Figure == TShopFigure::Buyers || info.Figure == TShopFigure::RepeatRate)
            && !figures.Period(TPeriod::Current).BuyersKnown)
            figure.insert(QStringLiteral("note"), QStringLiteral("无买家数据"));
        list << figure;
    }
    const QJsonObject root {{QStringLiteral("shop"), shopTitle},
        {QStringLiteral("paidOnly"), figures.Choices().PaidOnly}, {QStringLiteral("current"), range(TPeriod::Current)},
        {QStringLiteral("previous"), range(TPeriod::Previous)},
        {QStringLiteral("yearBefore"), range(TPeriod::YearBefore)},
        {QStringLiteral("noRefundData"), figures.Period(TPeriod::Current).NoRefundData},
        {QStringLiteral("figures"), list}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

int RunSummaryCommand(const TSummaryRequest& request, const QString& databaseFile, QTextStream& out, QTextStream& err)
{
    // The suffix is checked only when a file is asked for. It is checked before the store is
    // opened, so an unusable file type fails without touching the store.
    const QString suffix = QFileInfo(request.Out).suffix().toLower();
    if (!request.Out.isEmpty() && suffix != QLatin1String("csv") && suffix != QLatin1String("json")) {
        err << QStringLiteral("不支持的文件类型: %1 (可用 .csv .json)").arg(request.Out) << Qt::endl;
        return ecBadOptions;
    }
    TShopFigureChoices choices;
    choices.PaidOnly = request.PaidOnly;
    TDateTime from = 0, to = 0;
    if (!ReadCommandTime(request.From, "from", TRangeEnd::Start, from, err)
        || !ReadCommandTime(request.To, "to", TRangeEnd::End, to, err))
        return ecBadOptions;

    TDataModule1 store;
    const QString refusal = store.OpenShopForReading(databaseFile);
    if (!refusal.isEmpty()) {
        err << refusal << Qt::endl;
        return ecStoreUnavailable;
    }
    // With neither end given, 最近30天 is taken from the request's clock if set, otherwise from the
    // system clock. Any parsed times are replaced.
    if (request.From.isEmpty() && request.To.isEmpty()) {
        const TDateRange last30 =
            TShopFigures::LastThirtyDays(request.Clock ? request.Clock() : QDateTime::currentDateTime());
        from = last30.Start;
        to = last30.End;
    } else if (from == 0 || to == 0) {
        TDateTime first = 0, last = 0;
        store.GetFirstLastOrderDate(first, last);
        from = from == 0 ? first : from;
        to = to == 0 ? last : to;
    }
    // A 0 end left here means the store gave no order times, for instance when the shop has no
    // orders. from > to catches a reversed range.
    if (from == 0 || to == 0 || from > to) {
        err << QStringLiteral("统计时间不正确: 开始时间晚于结束时间, 或店铺没有订单") << Qt::endl;
        return ecBadOptions;
    }
    choices.Start = from;
    choices.End = to;

    TShopFigures figures;
    const QString table = GetOrderTableName();
    // A second connection reads meanwhile (the profit scan, or the item table of the whole store); without one,
    // everything is read on the first.
    TSqliteDatabase second;
    // A failure to open the second connection is not an error: Compute then gets null and reads
    // everything on the first connection.
    const bool hasSecond = second.Open(store.DatabaseFile());
    // No stop flag is passed, so Compute runs to the end or fails. A failure maps to ecRunFailed
    // with the figures' own error text.
    if (!figures.Compute(store.Database(), table, choices, nullptr, hasSecond ? &second : nullptr)) {
        err << figures.ErrorText() << Qt::endl;
        return ecRunFailed;
    }
    const TConfig* config = TConfig::Instance();
    // The configured shop title is passed only when a TConfig instance exists; otherwise an empty
    // title goes to ReportShopTitle.
    const QString shop = ReportShopTitle(config ? config->ShopTitle : QString(), store.Database(), ShopIdentity());
    if (request.Out.isEmpty()) {
        out << SummaryText(figures, shop);
        out.flush();
        return ecDone;
    }
    // The suffix can only be csv or json here, because of the check at the start, so anything
    // other than csv means JSON.
    const QByteArray bytes = suffix == QLatin1String("csv") ? SummaryCsv(figures) : SummaryJson(figures, shop);
    QString error;
    // A failed write is reported with the native path and the writer's error text, and returns
    // ecOutputUnwritable.
    if (!TFileReplacement::WriteWhole(request.Out, bytes, &error)) {
        err << QStringLiteral("无法写入文件 %1: %2").arg(QDir::toNativeSeparators(request.Out), error) << Qt::endl;
        return ecOutputUnwritable;
    }
    // After a successful write, one confirmation line names the current range and the file
    // written.
    out << QStringLiteral("经营概况: %1 -> %2")
               .arg(RangeOf(figures, TPeriod::Current), QDir::toNativeSeparators(request.Out))
        << Qt::endl;
    return ecDone;
}
