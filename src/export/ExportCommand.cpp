/*
 * Runs an export from the command line. It checks the request's format, columns, sort and time
 * range before any store is opened. It then reads the store's defaults and condition lists and
 * closes the store. Finally it builds the export statement and runs a TCSVWriter with progress
 * written to the console. Each failure writes to err and returns an ec code, while a run with
 * nothing to write still returns ecDone. Order and item exports follow the same path and differ in
 * their captions, their statement builder and the wording of their counts.
 */
#include "ExportCommand.h"

#include "CSVWriter.h"
#include "ExportQuery.h"
#include "base/DateRange.h"
#include "base/WorkerProgress.h"
#include "store/DataModule1.h"
#include "store/ItemTables.h"
#include "store/OrderTable.h"
#include "store/ShopRegistry.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

namespace {
/// Progress on the console at most once a second: a log reads better slower than a progress bar moves.
class TConsoleProgress : public TProgressSink
{
public:
    TConsoleProgress(QTextStream& out, const QString& rows)
        : FOut(out)
        , FRows(rows)
    { }
    void Started(qint64 total) override
    {
        FOut << QStringLiteral("开始导出%1%2...").arg(total).arg(FRows) << Qt::endl;
        // Restarting the throttle here means the first progress line comes at least a second after
        // the start line.
        FThrottle.Restart();
    }
    void Progress(qint64 done, qint64) override
    {
        if (!FThrottle.Due())
            return;
        FOut << QStringLiteral("已写入%1%2").arg(done).arg(FRows) << Qt::endl;
        FThrottle.Restart();
    }

private:
    QTextStream& FOut;
    const QString FRows; ///< "个订单" or "条宝贝明细"
    TProgressThrottle FThrottle {1000};
};

/// The values to select by: none when they cover every value the store holds, as ticking every entry does.
QStringList conditionList(const QStringList& given, const QStringList& stored, const QString& what, QTextStream& err)
{
    for (const QString& value : given)
        if (!stored.contains(value))
            err << QStringLiteral("注意: 店铺里没有%1为 \"%2\" 的订单").arg(what, value) << Qt::endl;
    // The condition is dropped only when the given values cover every stored value. Given {A} with
    // stored {A,B} keeps {A}; given {A,B,X} with stored {A,B} drops it after a warning about X. An
    // option that was not given, with nothing read from the store, also gives an empty list.
    for (const QString& value : stored)
        if (!given.contains(value))
            return given;
    return {};
}
} // namespace

int RunExportCommand(const TExportRequest& request, const QString& databaseFile, QTextStream& out, QTextStream& err)
{
    // The format, the columns, the order and the range, before anything is opened.
    const bool workbook = QFileInfo(request.FileName).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0;
    // --utf8 with an .xlsx name is refused, not ignored.
    if (workbook && request.Utf8) {
        err << QStringLiteral("--utf8 只用于 CSV 文件") << Qt::endl;
        return ecBadOptions;
    }
    const TExportFormat format =
        workbook ? TExportFormat::Xlsx : (request.Utf8 ? TExportFormat::CsvUtf8 : TExportFormat::CsvGbk);
    const QString fileName = ExportFileName(request.FileName, format);

    QStringList columns = request.Items ? ItemExportCaptions() : ExportCaptions();
    if (!request.Columns.trimmed().isEmpty()) {
        // Both ASCII and full-width commas separate captions, and empty pieces are dropped.
        QStringList asked = request.Columns.split(QRegularExpression(QStringLiteral("[,，]")), Qt::SkipEmptyParts);
        for (QString& caption : asked) {
            caption = caption.trimmed();
            if (!columns.contains(caption)) {
                err << QStringLiteral("没有这个列: %1\n可以导出的列: %2").arg(caption, columns.join(QLatin1Char(',')))
                    << Qt::endl;
                return ecBadOptions;
            }
        }
        // Written in the order of the window's column list, whatever the order asked in.
        columns.removeIf([&asked](const QString& caption) { return !asked.contains(caption); });
    }

    TExportChoice choice;
    if (!request.Sort.isEmpty()) {
        // The sort name must match an entry exactly after trimming, and the entry's position
        // becomes the choice.
        choice.SortEntry = int(ExportSortEntries().indexOf(request.Sort.trimmed()));
        if (choice.SortEntry < 0) {
            err << QStringLiteral("没有这个排序: %1\n可以排序的: %2")
                       .arg(request.Sort, ExportSortEntries().join(QLatin1Char(',')))
                << Qt::endl;
            return ecBadOptions;
        }
    }
    choice.Descending = !request.Ascending;
    choice.PaidOnly = request.PaidOnly;
    TDateTime from = 0, to = 0;
    for (const auto& [text, end, value] :
        {std::tuple(request.From, TRangeEnd::Start, &from), std::tuple(request.To, TRangeEnd::End, &to)}) {
        // Each given time is read for its own end of the range. An empty one leaves 0, and below
        // it is replaced by the store's first or last order.
        if (!text.isEmpty() && !ParseRangeTime(text, end, *value)) {
            err << QStringLiteral("时间 \"%1\" 的格式不对, 应为 yyyy-MM-dd hh:mm:ss 或 yyyy-MM-dd").arg(text)
                << Qt::endl;
            return ecBadOptions;
        }
    }

    // An export only reads.
    TDataModule1 store;
    if (const QString problem = store.OpenShopForReading(databaseFile); !problem.isEmpty()) {
        err << problem << Qt::endl;
        return ecStoreUnavailable;
    }

    // The window's defaults: the store's first and last order, every status and title.
    TDateTime first = 0, last = 0;
    store.GetFirstLastOrderDate(first, last);
    choice.StartDateTime = request.From.isEmpty() ? first : from;
    choice.EndDateTime = request.To.isEmpty() ? last : to;
    // The store's statuses and titles only when asked for: listing them reads every order.
    QStringList statuses, titles;
    if (!request.Statuses.isEmpty())
        store.GetOrderStatuses(statuses);
    if (!request.Titles.isEmpty())
        store.GetItemTitles(titles);
    choice.StatusList = conditionList(request.Statuses, statuses, QStringLiteral("订单状态"), err);
    choice.ItemList = conditionList(request.Titles, titles, QStringLiteral("宝贝标题"), err);
    const QString databasePath = store.DatabaseFile();
    // A store no import of items has written to has none to export.
    const bool hasItems = !request.Items || TItemTables(store.Database(), GetOrderTableName()).Exists();
    QString shopName;
    if (request.Items) {
        TShopEntry shop;
        TShopRegistry(store.Database()).Find(ShopIdentity(), shop);
        shopName = TShopRegistry::DisplayName(shop);
    }
    // The store is closed before the run, because the writer opens its own connection to
    // databasePath.
    store.Close();
    const QString rows = request.Items ? QStringLiteral("条宝贝明细") : QStringLiteral("个订单");
    // A store with no item tables ends normally with ecDone and writes no file.
    if (!hasItems) {
        out << QStringLiteral("店铺还没有导入宝贝明细, 没有导出文件") << Qt::endl;
        return ecDone;
    }

    out << QStringLiteral("店铺: %1  数据库: %2").arg(ShopIdentity(), QDir::toNativeSeparators(databasePath))
        << Qt::endl;
    TConsoleProgress progress(out, rows);
    const TExportStatement statement = request.Items ? BuildItemExportSQL(choice, GetOrderTableName(), shopName)
                                                     : BuildExportSQL(choice, GetOrderTableName());
    TCSVWriter writer(fileName, columns, statement, databasePath, format, &progress);
    writer.Execute();
    // The result is read right after Execute: an error text means failure; otherwise, a file that
    // was not written means nothing matched.
    if (!writer.ErrorText().isEmpty()) {
        err << QStringLiteral("导出失败: ") << writer.ErrorText() << Qt::endl;
        return ecRunFailed;
    }
    // No file and no error means zero rows matched the conditions.
    if (!writer.FileWritten()) {
        out << QStringLiteral("没有符合条件的%1, 没有导出文件")
                   .arg(request.Items ? QStringLiteral("宝贝明细") : QStringLiteral("订单"))
            << Qt::endl;
        return ecDone;
    }
    out << QStringLiteral("已导出%1%2到 %3").arg(writer.WrittenCount()).arg(rows, QDir::toNativeSeparators(fileName))
        << Qt::endl;
    return ecDone;
}
