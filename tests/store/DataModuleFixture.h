#pragma once

#include "common/OrderBuilders.h"
#include "store/Config.h"
#include "store/DataModule1.h"
#include "store/OrderFields.h"
#include "store/OrderTable.h"

#include <QTemporaryDir>

// Stores MarchOrder(from) … MarchOrder(to) into the current shop's table of that file, made when missing.
inline bool FillStore(const QString& file, int from, int to)
{
    TDataModule1 store;
    if (store.OpenShopTable(file) != TDataModule1::TOpenShop::Ready)
        return false;
    auto transaction = store.StartTransaction();
    for (int i = from; i <= to; ++i)
        if (!store.InsertOrder(MarchOrder(i)))
            return false;
    return transaction->Commit();
}

// The current row of a `select *` of an orders table, without the list query's conversions.
inline TDBOrderDetailModel ReadStoredRow(TSqliteStatement& q)
{
    TDBOrderDetailModel o;
    for (const TOrderField& f : TOrderFields::All()) {
        switch (f.Form) {
        case TValueForm::Text:
        case TValueForm::DateTime:
            f.SetText(o, q.Text(f.Index));
            break;
        case TValueForm::Integer:
            f.SetInteger(o, q.Int(f.Index));
            break;
        case TValueForm::Money:
            f.SetMoney(o, q.Double(f.Index));
            break;
        }
    }
    return o;
}

// The stored row as the store wrote it, read back without the list query's conversions.
inline TDBOrderDetailModel ReadStored(TDataModule1& store, const QString& id, const QString& created)
{
    TSqliteStatement q(store.Database(),
        QStringLiteral("select * from %1 where OrderID = ? and OrderCreateDate = ?").arg(GetOrderTableName()));
    q.Bind(1, id);
    q.Bind(2, created);
    return q.Next() ? ReadStoredRow(q) : TDBOrderDetailModel();
}

/// A store on a fresh database file in a temporary folder, with its own settings, for the current shop.
struct TStoreFixture
{
    QTemporaryDir Dir;
    TConfig Config {Dir.filePath(QStringLiteral("dbconfig.ini"))};
    TDataModule1 Store;

    QString File() const { return Dir.filePath(QStringLiteral("Orders_1.dat")); }

    /// Opens the file and creates the shop's table; prepares it as start-up does unless told not to.
    bool Open(bool prepare = true)
    {
        Store.SetConfig(&Config);
        if (!Store.Open(File()))
            return false;
        const QString table = GetOrderTableName();
        if (!Store.TableExists(table) && !Store.CreateOrderTable(table))
            return false;
        return !prepare || Store.PrepareOrderTable(table);
    }
};
