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
    return QStringLiteral("新增%1条,更新%2条,失败%3条").arg(counts.New).arg(counts.Updated).arg(counts.Failed);
}

/// Progress on the console at most once a second: a line per order would bury the result in a scheduled
/// job's log.
class TConsoleProgress : public TImportListener
{
public:
    explicit TConsoleProgress(QTextStream& out)
        : FOut(out)
    { }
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
    TProgressThrottle FThrottle {1000};
    int FPercent = -1; ///< of the file read; -1 for a pipe
};
} // namespace

int RunImportCommand(const QString& fileName, const QString& databaseFile, QTextStream& out, QTextStream& err)
{
    QString reason;
    if (!TCSVReader::CheckFileFormat(fileName, &reason)) {
        err << QStringLiteral("您选择的文件格式不正确,请参看帮助如何导出数据!") << Qt::endl
            << fileName << ": " << reason << Qt::endl;
        return ImportExitFileRefused;
    }

    // One writer per database file, whichever login or scheduler started it; a store known or found to be
    // damaged takes nothing; the day's backup before the day's first change.
    TStoreWriteSession session(databaseFile, TDatabaseLock::lhImport);
    if (!session.Begin(TStoreWriteSession::CheckWhenUnknown)) {
        if (session.Refusal() == TStoreWriteSession::wsDamaged) {
            err << session.ErrorText() << Qt::endl;
            return ImportExitRunFailed;
        }
        if (session.Lock().HeldByWindow())
            err << QStringLiteral("系统正在写入订单数据,请等它完成后再导入") << Qt::endl;
        err << QStringLiteral("数据库文件 %1 正由%2使用, 请稍后再导入")
                   .arg(QDir::toNativeSeparators(databaseFile), session.Lock().HolderText())
            << Qt::endl;
        return ImportExitRunning;
    }
    if (!session.Warning().isEmpty())
        err << session.Warning() << Qt::endl;

    {
        // Refuse early, with its own exit code, a database that cannot even be opened.
        TDataModule1 store;
        switch (store.OpenShopTable(databaseFile)) {
        case TDataModule1::TOpenShop::OpenFailed:
            err << QStringLiteral("无法打开数据库文件 %1: %2").arg(databaseFile, store.LastError()) << Qt::endl;
            return ImportExitStoreFailed;
        case TDataModule1::TOpenShop::CreateFailed:
            err << QStringLiteral("创建数据文件失败: %1").arg(store.LastError()) << Qt::endl;
            return ImportExitStoreFailed;
        case TDataModule1::TOpenShop::Ready:
            break;
        }
    }
    out << QStringLiteral("店铺: %1  数据库: %2").arg(ShopIdentity(), QDir::toNativeSeparators(databaseFile))
        << Qt::endl;

    TConsoleProgress progress(out);
    TCSVReader reader(fileName, databaseFile, &progress);
    reader.Execute();
    if (!reader.ErrorText().isEmpty()) {
        err << QStringLiteral("导入中断: %1").arg(reader.ErrorText()) << Qt::endl
            << QStringLiteral("已经保存的订单: ") << countsText(reader.Counts()) << Qt::endl;
        return ImportExitRunFailed;
    }
    out << QStringLiteral("导入完毕...") << countsText(reader.Counts()) << Qt::endl;
    return ImportExitOk;
}
