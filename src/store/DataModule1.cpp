#include "DataModule1.h"

#include "Config.h"
#include "OrderTable.h"

bool TDataModule1::Open(const QString& fileName)
{
    FDatabaseFile = fileName;
    return FDb.Open(fileName);
}

void TDataModule1::Close()
{
    FDb.Close();
}

int TDataModule1::PageSize() const
{
    const TConfig* config = FConfig ? FConfig : TConfig::Instance();
    return config && config->PageSize > 0 ? config->PageSize : TConfig::DefaultPageSize;
}

bool TDataModule1::StartTransaction()
{
    return FDb.Exec(QStringLiteral("begin transaction"));
}

bool TDataModule1::Commit()
{
    return FDb.Exec(QStringLiteral("commit transaction"));
}

int TDataModule1::RowsAffected() const
{
    return FDb.Changes();
}

bool TDataModule1::TableExists(const QString& tableName)
{
    if (!Connected())
        return false;
    TSqliteStatement query(FDb, QStringLiteral("select name from sqlite_master where type = 'table'"));
    while (query.Next())
        if (query.Text(0).compare(tableName, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool TDataModule1::CreateOrderTable(const QString& tableName)
{
    if (!Connected())
        return false;
    return FDb.Exec(CreateOrderTableStatement(tableName));
}

int TDataModule1::GetOrderCount()
{
    if (!Connected())
        return 0;
    TSqliteStatement query(FDb, QStringLiteral("Select Count(*) as Count from  %1  ").arg(GetOrderTableName()));
    return query.Next() ? query.Int(0) : 0;
}

// Not yet built: the operations below return their failure values.
bool TDataModule1::PrepareOrderTable(const QString&)
{
    return Connected();
}

bool TDataModule1::DeleteAllOrders()
{
    return false;
}

bool TDataModule1::InsertOrder(const TDBOrderDetailModel&)
{
    return false;
}

bool TDataModule1::UpdateOrder(const TDBOrderDetailModel&)
{
    return false;
}

int TDataModule1::UpdateItemTitle(const QString&, const QString&)
{
    return 0;
}

int TDataModule1::GetItemTitles(QStringList&)
{
    return 0;
}

int TDataModule1::GetOrderStatusList(QStringList& statuses)
{
    statuses = QStringList {QStringLiteral("所有状态")};
    return 0;
}

int TDataModule1::GetOrderStatuses(QStringList& statuses)
{
    statuses.clear();
    return 0;
}

bool TDataModule1::GetFirstLastOrderDate(TDateTime&, TDateTime&)
{
    return false;
}

int TDataModule1::QueryOrderPage(QList<TDBOrderDetailModel>&, int, const TOrderFilter&, int&, TOrderTotals&)
{
    return 0;
}

int TDataModule1::GetPageCount(int rowCount) const
{
    return qMax(1, (rowCount + PageSize() - 1) / PageSize());
}
