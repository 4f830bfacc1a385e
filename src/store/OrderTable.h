#pragma once

#include <QByteArray>
#include <QString>

/// The shop whose orders table every store statement addresses. Set once at start-up, before the
/// data module is used; the window thread and the import/export workers only read it afterwards.
QString ShopIdentity();
void SetShopIdentity(const QString& identity);

/// "Order_" + ten upper-case hex digits of the MD5 of the identity's GBK bytes ("" counts as "TEST").
QString GetOrderTableName(const QString& identity);
inline QString GetOrderTableName()
{
    return GetOrderTableName(ShopIdentity());
}

/// The CREATE TABLE statement of a shop's orders table, exactly as existing database files hold it.
QString CreateOrderTableStatement(const QString& tableName);
