#pragma once

// Orders built for tests, and the order numbers of a page or list. A builder sets only what it names; every
// other field stays empty or zero, so a test that adds a field shows that it relies on it.
#include "store/OrderDetailModel.h"
#include "store/OrderFields.h"

#include <QList>
#include <QStringList>

/// The order numbers of a page or list, in its order.
inline QStringList OrderIds(const QList<TDBOrderDetailModel>& orders)
{
    QStringList ids;
    for (const TDBOrderDetailModel& o : orders)
        ids << o.OrderID;
    return ids;
}

/// An order with a number, a creation time, an amount, a status and a title.
inline TDBOrderDetailModel BuildOrder(const QString& id, const QString& created, double total = 0,
    const QString& status = QString(), const QString& title = QString())
{
    TDBOrderDetailModel o;
    o.OrderID = id;
    o.OrderCreateDate = created;
    o.TotalAmount = total;
    o.OrderStatus = status;
    o.ItemTitle = title;
    return o;
}

/// Order i (1-based) of a month of sales: number "9000" and i in two digits, created on day i of March 2014 at
/// 10:00 and paid five minutes later, so order 25 is the newest; every fifth closed, odd ones scarves.
inline TDBOrderDetailModel MarchOrder(int i)
{
    const QString day = QStringLiteral("%1").arg(i, 2, 10, QChar('0'));
    TDBOrderDetailModel o = BuildOrder(QStringLiteral("9000") + day, QStringLiteral("2014-03-%1 10:00:00").arg(day),
        10 + i * 0.2, i % 5 == 0 ? QStringLiteral("交易关闭") : QStringLiteral("交易成功"),
        i % 2 ? QStringLiteral("羊毛围巾") : QStringLiteral("连衣裙"));
    o.OrderPayDate = QStringLiteral("2014-03-%1 10:05:00").arg(day);
    o.Username = QStringLiteral("买家%1").arg(i);
    o.Payables = 10 + i * 0.2;
    o.Postage = 5;
    o.ActuallyPaid = 10 + i * 0.2;
    o.LogisticsID = QStringLiteral("SF%1").arg(i);
    o.ItemCount = 1;
    return o;
}

/// An order with every field holding a value, the ones below chosen for what a store or a file must keep
/// exactly.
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
