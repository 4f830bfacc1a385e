#pragma once

#include "store/Config.h"
#include "store/DataModule1.h"
#include "store/OrderFields.h"
#include "store/OrderTable.h"

#include <QTemporaryDir>

// Orders for the store tests: every field holds a value, the ones below chosen for what they exercise.
inline TDBOrderDetailModel MakeOrder(const QString& id, const QString& created)
{
    TDBOrderDetailModel o;
    for (const TOrderField& f : TOrderFields::All()) {
        switch (f.Form) {
        case TValueForm::Text:
        case TValueForm::DateTime:
            f.SetText(o, f.Column.toLower());
            break;
        case TValueForm::Integer:
            f.SetInteger(o, f.Index + 1);
            break;
        case TValueForm::Money:
            f.SetMoney(o, f.Index + 0.5);
            break;
        }
    }
    o.OrderID = id;
    o.Username = QStringLiteral("王小明");
    o.UserPayID = QStringLiteral("wxm@example.com");
    o.Payables = 12.3456; // "%f" rounding: 12.35
    o.Postage = 2.675; // just below 2.675 in binary: 2.67
    o.PayScore = 3;
    o.TotalAmount = 14.99;
    o.BackScore = -1;
    o.ActuallyPaid = 15;
    o.ActualScore = 4;
    o.OrderStatus = QStringLiteral("交易成功");
    o.LeaveMessage = QStringLiteral("请尽快发货 🙂");
    o.recvUserName = QStringLiteral("王小明");
    o.addressee = QStringLiteral("浙江省 杭州市 西湖区");
    o.DeliveryType = QStringLiteral("快递");
    o.ContactTel = QStringLiteral("0571-1234567");
    o.ContactPhone = QStringLiteral("13800000000");
    o.OrderCreateDate = created;
    o.OrderPayDate = created;
    o.ItemTitle = QStringLiteral("羊毛围巾");
    o.ItemCategory = QStringLiteral("1");
    o.LogisticsID = QStringLiteral("SF100");
    o.LogisticsCompany = QStringLiteral("顺丰");
    o.OrderRemark = QStringLiteral("老客户");
    o.ItemCount = 2;
    o.province = QStringLiteral("浙江省");
    return o;
}

// The stored row as the store wrote it, read back without the list query's conversions.
inline TDBOrderDetailModel ReadStored(TDataModule1& store, const QString& id, const QString& created)
{
    TSqliteStatement q(store.Database(),
        QStringLiteral("select * from %1 where OrderID = ? and OrderCreateDate = ?").arg(GetOrderTableName()));
    q.Bind(1, id);
    q.Bind(2, created);
    TDBOrderDetailModel o;
    if (!q.Next())
        return o;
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
