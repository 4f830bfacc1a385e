#include "DataModule1.h"

#include "OrderTable.h"

#include <QDir>
#include <QFileInfo>

TDataModule1::TDataModule1()
{
    // The writer keeps statements on the connection: they go before it closes or opens afresh.
    FConnection.SetReleaseStatements([this] { FWriter.ResetStatements(); });
}

QString TDataModule1::OpenShopForReading(const QString& fileName)
{
    const QString native = QDir::toNativeSeparators(fileName);
    // Opening a missing file would create it.
    if (!QFileInfo(fileName).isFile() || !Open(fileName))
        return QStringLiteral("无法打开数据库文件 %1: %2")
            .arg(native, LastError().isEmpty() ? QStringLiteral("文件不存在") : LastError());
    if (!TableExists(GetOrderTableName()))
        return QStringLiteral("数据库文件 %1 里没有店铺 \"%2\" 的订单").arg(native, ShopIdentity());
    if (!IsReadyForImport())
        return QStringLiteral("这个店铺的订单还需要一次性转换: 请先用窗口程序打开一次");
    return QString();
}
