#include "DataModule1.h"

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
