/*
 * Keeps the process-wide shop identity and derives the name and CREATE statement of that shop's
 * orders table from it. The identity lives in one function-local static string: SetShopIdentity
 * writes it and ShopIdentity reads it, with no lock. GetOrderTableName hashes the identity's GBK
 * bytes with MD5 and keeps ten of the 32 hex digits, so one identity always maps to the same table
 * name. The statement builder only joins a given name onto a fixed column list.
 */
#include "OrderTable.h"

#include "base/TextCodec.h"

#include <QCryptographicHash>

namespace {
// A function-local static is built on its first call, so the string exists before anyone reads it,
// whatever order other files' statics are set up in.
QString& identityStore()
{
    static QString identity;
    return identity;
}
} // namespace

QString ShopIdentity()
{
    return identityStore();
}

void SetShopIdentity(const QString& identity)
{
    identityStore() = identity;
}

QString GetOrderTableName(const QString& identity)
{
    // An empty identity is hashed as "TEST", so a shop that was never set still gets a fixed table
    // name.
    const QString text = identity.isEmpty() ? QStringLiteral("TEST") : identity;
    // The text goes through ToGbk first, so the name follows the GBK bytes rather than Qt's
    // UTF-16. toHex gives 32 lower-case digits for the 16-byte digest.
    const QByteArray hex = QCryptographicHash::hash(ToGbk(text), QCryptographicHash::Md5).toHex();
    // Digits 1-8 and 12-13 (counting from 1): existing database files carry tables named this way.
    const QByteArray digits = hex.left(8) + hex.mid(11, 2);
    // For example, a hex digest starting "0123456789abcdef" keeps "01234567" plus "bc" (indexes 11
    // and 12), which gives "Order_01234567BC".
    return QStringLiteral("Order_") + QString::fromLatin1(digits).toUpper();
}

QString CreateOrderTableStatement(const QString& tableName)
{
    // The name is joined in unquoted, so it must be a plain identifier. The key is the pair
    // (OrderID, OrderCreateDate), so one order number can be stored again with another creation
    // time.
    return QStringLiteral("CREATE TABLE ") + tableName
        + QStringLiteral(" (  "
                         " OrderID varchar(32) NOT NULL DEFAULT NULL ,     "
                         " Username varchar(64) DEFAULT NULL,       "
                         " UserPayID varchar(128) DEFAULT NULL,    "
                         " Payables decimal(10,2) DEFAULT NULL , "
                         " Postage decimal(10,2) DEFAULT NULL ,   "
                         " PayScore int(11) DEFAULT NULL ,       "
                         " TotalAmount decimal(10,2) DEFAULT NULL,  "
                         " BackScore int(11) DEFAULT NULL ,       "
                         " ActuallyPaid decimal(10,2) DEFAULT NULL , "
                         " ActualScore int(11) DEFAULT NULL ,     "
                         " OrderStatus varchar(64) DEFAULT NULL,   "
                         " LeaveMessage varchar(512) DEFAULT NULL, "
                         " recvUserName varchar(16) DEFAULT NULL, "
                         " addressee varchar(512) DEFAULT NULL,    "
                         " DeliveryType varchar(64) DEFAULT NULL,  "
                         " ContactTel varchar(64) DEFAULT NULL,    "
                         " ContactPhone varchar(64) DEFAULT NULL,  "
                         " OrderCreateDate datetime NOT NULL  ,   "
                         " OrderPayDate datetime DEFAULT NULL ,    "
                         " ItemTitle varchar(256) DEFAULT NULL ,  "
                         " ItemCategory varchar(128) DEFAULT NULL ,"
                         " LogisticsID varchar(64) DEFAULT NULL,     "
                         " LogisticsCompany varchar(32) DEFAULT NULL , "
                         " OrderRemark varchar(1024) DEFAULT NULL,  "
                         " ItemCount int(11) DEFAULT NULL ,       "
                         " ShopID varchar(32) DEFAULT NULL ,     "
                         " ShopTitle varchar(64) DEFAULT NULL ,  "
                         " province varchar(32) DEFAULT NULL,       "
                         " PRIMARY KEY (`OrderID`,`OrderCreateDate`));    ");
}
