#pragma once

#include "store/DataModule1.h"
#include "store/OrderTable.h"

#include <QTemporaryDir>

// A fresh database file in a temporary folder with the shop TEST's orders table made and prepared.
struct TFreshStore
{
    QTemporaryDir Dir;
    TDataModule1 Store;
    TFreshStore()
    {
        SetShopIdentity(QStringLiteral("TEST"));
        Store.Open(Dir.filePath(QStringLiteral("Orders_1.dat")));
        Store.CreateOrderTable(GetOrderTableName());
        Store.PrepareOrderTable(GetOrderTableName());
    }
    QString File() const { return Store.DatabaseFile(); }
};
