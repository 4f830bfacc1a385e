#pragma once

#include "maintenance/DataCheck.h"
#include "store/DataModuleFixture.h"

#include <QDateTime>

// The date forms earlier versions stored as raw text, read as the import reads them now; the check takes the
// reader from its caller, so its tests need not follow the import's list of forms.
inline QString ReadTestDate(const QString& text)
{
    for (const char* format : {"yyyy年M月d日 H:mm:ss", "yyyy年M月d日", "yyyy/M/d H:mm:ss", "yyyy/M/d"}) {
        const QDateTime value = QDateTime::fromString(text, QString::fromUtf8(format));
        if (value.isValid())
            return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    return QString();
}

// A sale: order number, creation time, buyer and total amount, paid at `paid`.
inline TDBOrderDetailModel Sale(const QString& id, const QString& created,
    const QString& buyer = QStringLiteral("王小明"), double total = 30, const QString& paid = QString())
{
    TDBOrderDetailModel o = BuildOrder(id, created, total, QStringLiteral("交易成功"), QStringLiteral("羊毛围巾"));
    o.Username = buyer;
    o.OrderPayDate = paid;
    return o;
}

// Every stored order as "number creation-time payment-time", sorted.
inline QStringList StoredKeys(TDataModule1& store)
{
    QStringList keys;
    TSqliteStatement q(store.Database(),
        QStringLiteral("select OrderID, OrderCreateDate, coalesce(OrderPayDate, '') from %1").arg(GetOrderTableName()));
    while (q.Next())
        keys << (q.Text(0) + QLatin1Char(' ') + q.Text(1) + QLatin1Char(' ') + q.Text(2)).trimmed();
    keys.sort();
    return keys;
}
