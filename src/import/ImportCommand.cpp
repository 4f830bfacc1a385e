#include "ImportCommand.h"

#include "CSVReader.h"
#include "base/EventManager.h"
#include "store/DataModule1.h"
#include "store/OrderTable.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTextStream>

namespace {
QString counts(const TCSVReader& reader)
{
    return QStringLiteral("新增%1条,更新%2条,失败%3条")
        .arg(reader.NewCount())
        .arg(reader.UpdateCount())
        .arg(reader.FailCount());
}
} // namespace

int RunImportCommand(const QString& fileName, const QString& databaseFile, QTextStream& out, QTextStream& err)
{
    QString reason;
    if (!TCSVReader::CheckFileFormat(fileName, &reason)) {
        err << QStringLiteral("您选择的文件格式不正确,请参看帮助如何导出数据!") << Qt::endl
            << fileName << ": " << reason << Qt::endl;
        return ImportExitFileRefused;
    }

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
    out << QStringLiteral("店铺: %1  数据库: %2").arg(ShopIdentity(), QDir::toNativeSeparators(databaseFile))
        << Qt::endl;

    TCSVReader reader(fileName, &store);
    // Progress at most once a second: a line per order would bury the result in a scheduled job's log.
    QElapsedTimer clock;
    QObject console;
    TEventSource source(&console);
    source.OnImportEvent = [&](TEventSource*, quint8 kind, int) {
        if (kind == ImportStarted) {
            out << QStringLiteral("开始导入...") << Qt::endl;
            clock.start();
        } else if (kind != ImportFinished && clock.isValid() && clock.elapsed() >= 1000) {
            out << QStringLiteral("正在导入... ") << counts(reader) << Qt::endl;
            clock.start();
        }
    };
    reader.Execute();
    if (!reader.ErrorText().isEmpty()) {
        err << QStringLiteral("导入中断: %1").arg(reader.ErrorText()) << Qt::endl
            << QStringLiteral("已经保存的订单: ") << counts(reader) << Qt::endl;
        return ImportExitRunFailed;
    }
    out << QStringLiteral("导入完毕...") << counts(reader) << Qt::endl;
    return ImportExitOk;
}
