#include "ImportCommand.h"

#include "CSVReader.h"
#include "base/EventManager.h"
#include "store/DataModule1.h"
#include "store/OrderTable.h"
#include "store/StoreWriteSession.h"

#include <QDir>
#include <QTextStream>

namespace {
QString countsText(const TImportCounts& counts)
{
    return TCSVReader::CountsText(counts);
}

/// Progress on the console at most once a second: a line per order would bury the result in a scheduled
/// job's log.
class TConsoleProgress : public TImportListener
{
public:
    TConsoleProgress(QTextStream& out, QTextStream& err)
        : FOut(out)
        , FErr(err)
    { }
    void HeaderRead(const TColumnMap& columns) override
    {
        // Orders stored without a column the reports read make wrong reports: say so where a job's log shows it.
        for (const QString& note : TCSVReader::HeaderWarnings(columns))
            FErr << QStringLiteral("警告: ") << note << Qt::endl;
    }
    void Started(qint64) override
    {
        FOut << QStringLiteral("开始导入...") << Qt::endl;
        FThrottle.Restart();
    }
    void Counted(quint8, const TImportCounts& counts) override
    {
        if (!FThrottle.Due())
            return;
        FOut << QStringLiteral("正在导入... ") << countsText(counts);
        if (FPercent >= 0)
            FOut << QStringLiteral(", 已读文件的%1%").arg(FPercent);
        FOut << Qt::endl;
        FThrottle.Restart();
    }
    void Progress(qint64 bytesRead, qint64 totalBytes) override
    {
        if (totalBytes > 0)
            FPercent = int(bytesRead * 100 / totalBytes);
    }

private:
    QTextStream& FOut;
    QTextStream& FErr;
    TProgressThrottle FThrottle {1000};
    int FPercent = -1; ///< of the file read; -1 for a pipe
};

/// One file's import; its exit code.
int importFile(const QString& fileName, const QString& databaseFile, const TImportRequest& request, QTextStream& out,
    QTextStream& err)
{
    QString reason;
    if (!TCSVReader::CheckFileFormat(fileName, &reason)) {
        err << QStringLiteral("您选择的文件格式不正确,请参看帮助如何导出数据!") << Qt::endl
            << fileName << ": " << reason << Qt::endl;
        return ecFileRefused;
    }
    TConsoleProgress progress(out, err);
    TCSVReader reader(fileName, databaseFile, &progress);
    reader.SetStrictColumns(request.Strict);
    reader.SetAllowOtherShop(request.ShopNamed);
    reader.Execute();
    if (reader.Refused()) {
        err << fileName << QStringLiteral(": 文件未导入: ") << reader.ErrorText() << Qt::endl;
        if (reader.OtherShop())
            err << QStringLiteral("要导入到当前店铺, 请用 --shop %1 明确指定店铺").arg(ShopIdentity()) << Qt::endl;
        return ecFileRefused;
    }
    const QList<TImportFailure>& failures = reader.Failures();
    for (const TImportFailure& failure : failures)
        out << QStringLiteral("失败: 第%1行: %2").arg(failure.Record).arg(failure.Reason) << Qt::endl;
    if (reader.FailCount() > failures.size())
        out << QStringLiteral("...另有%1条失败").arg(reader.FailCount() - failures.size()) << Qt::endl;
    if (!reader.ErrorText().isEmpty()) {
        err << QStringLiteral("导入中断: %1").arg(reader.ErrorText()) << Qt::endl
            << (reader.IsItemRun() ? QStringLiteral("已经保存的宝贝明细: ") : QStringLiteral("已经保存的订单: "))
            << reader.ResultText() << Qt::endl;
        return ecRunFailed;
    }
    out << QStringLiteral("导入完毕...") << reader.ResultText() << Qt::endl;
    // Lines were there, and not one could be stored: the file is of no use as it is.
    if (reader.FailCount() > 0 && reader.NewCount() + reader.UpdateCount() == 0) {
        err << fileName
            << (reader.IsItemRun() ? QStringLiteral(": 没有一条宝贝明细能导入")
                                   : QStringLiteral(": 没有一条订单能导入"))
            << Qt::endl;
        return ecFileRefused;
    }
    return ecDone;
}
} // namespace

int RunImportCommand(const TImportRequest& request, const QString& databaseFile, QTextStream& out, QTextStream& err)
{
    // One writer per database file, whichever login or scheduler started it; a store known or found to be
    // damaged takes nothing; the day's backup before the day's first change.
    TStoreWriteSession session(databaseFile, TDatabaseLock::lhImport);
    if (!session.Begin(TStoreWriteSession::CheckWhenUnknown)) {
        if (session.Refusal() == TStoreWriteSession::wsDamaged) {
            err << session.ErrorText() << Qt::endl;
            return ecRunFailed;
        }
        if (session.Lock().HeldByWindow())
            err << QStringLiteral("系统正在写入订单数据,请等它完成后再导入") << Qt::endl;
        err << QStringLiteral("数据库文件 %1 正由%2使用, 请稍后再导入")
                   .arg(QDir::toNativeSeparators(databaseFile), session.Lock().HolderText())
            << Qt::endl;
        return ecRunning;
    }
    if (!session.Warning().isEmpty())
        err << session.Warning() << Qt::endl;

    {
        // Refuse early, with its own exit code, a database that cannot even be opened.
        TDataModule1 store;
        switch (store.OpenShopTable(databaseFile)) {
        case TDataModule1::TOpenShop::OpenFailed:
            err << QStringLiteral("无法打开数据库文件 %1: %2").arg(databaseFile, store.LastError()) << Qt::endl;
            return ecStoreUnavailable;
        case TDataModule1::TOpenShop::CreateFailed:
            err << QStringLiteral("创建数据文件失败: %1").arg(store.LastError()) << Qt::endl;
            return ecStoreUnavailable;
        case TDataModule1::TOpenShop::Ready:
            break;
        }
    }
    out << QStringLiteral("店铺: %1  数据库: %2").arg(ShopIdentity(), QDir::toNativeSeparators(databaseFile))
        << Qt::endl;

    int worst = ecDone;
    for (const QString& fileName : request.Files) {
        if (request.Files.size() > 1)
            out << QStringLiteral("文件: %1").arg(QDir::toNativeSeparators(fileName)) << Qt::endl;
        worst = qMax(worst, importFile(fileName, databaseFile, request, out, err));
    }
    return worst;
}
