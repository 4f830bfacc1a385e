/*
 * Keeps the file's list of shops in the shops table named by TItemTables::ShopsTable, one row per
 * identity with its orders table, marketplace shop id and name, and seller name. List merges those
 * rows with any table in the file named like an orders table but never registered, and can count
 * each one's orders. Register adds a row and creates the shops table when missing; SetSellerName
 * and RecordMarketShop register first and then update that row. Conflicts and DisplayName work
 * only on an entry already read.
 */
#include "ShopRegistry.h"

#include "ItemTables.h"
#include "OrderTable.h"
#include "OrderTableSetup.h"
#include "Sqlite.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>

TShopRegistry::TShopRegistry(TSqliteDatabase& db)
    : FDb(db)
{ }

// Before the shops table exists, List shows only unregistered tables and Find answers false.
bool TShopRegistry::Ready()
{
    return FDb.HasTable(TItemTables::ShopsTable());
}

QList<TShopEntry> TShopRegistry::List(bool countOrders)
{
    QList<TShopEntry> shops;
    QSet<QString> listed;
    if (Ready()) {
        TSqliteStatement query(FDb,
            QStringLiteral("select Identity, OrdersTable, MarketShopId, MarketShopName, SellerName from %1 "
                           "order by FirstSeen, Identity")
                .arg(TItemTables::ShopsTable()));
        while (query.Next()) {
            TShopEntry e;
            e.Identity = query.Text(0);
            e.OrdersTable = query.Text(1);
            e.MarketShopId = query.Text(2);
            e.MarketShopName = query.Text(3);
            e.SellerName = query.Text(4);
            // Kept in lower case so the scan below matches a registered table whatever the case of
            // its name.
            listed.insert(e.OrdersTable.toLower());
            shops << e;
        }
    }
    // Orders tables are named "Order_" and ten hex digits; anything else in the file is not a shop.
    static const QRegularExpression ordersTable(QStringLiteral("^Order_[0-9A-Fa-f]{10}$"));
    TSqliteStatement tables(FDb, QStringLiteral("select name from sqlite_master where type = 'table' order by name"));
    while (tables.Next()) {
        const QString name = tables.Text(0);
        // A registered table is skipped here, so each table appears once; an unregistered one
        // carries only its table name.
        if (ordersTable.match(name).hasMatch() && !listed.contains(name.toLower())) {
            TShopEntry e;
            e.OrdersTable = name;
            shops << e;
        }
    }
    if (countOrders) {
        for (TShopEntry& e : shops) {
            // Only a plain name is pasted into the count statement; any other keeps its default
            // count.
            if (!TOrderTableSetup::IsPlainName(e.OrdersTable))
                continue;
            TSqliteStatement count(FDb, QStringLiteral("select count(*) from %1").arg(e.OrdersTable));
            e.Orders = count.Next() ? count.Int64(0) : 0; // a registered shop whose table is not made yet has none
        }
    }
    return shops;
}

bool TShopRegistry::Find(const QString& identity, TShopEntry& entry)
{
    // The entry gets the identity and its derived table name even when Find answers false, so a
    // caller can still use an unregistered shop.
    entry = TShopEntry();
    entry.Identity = identity;
    entry.OrdersTable = GetOrderTableName(identity);
    if (!Ready())
        return false;
    TSqliteStatement query(FDb,
        QStringLiteral("select MarketShopId, MarketShopName, SellerName from %1 where Identity = ?")
            .arg(TItemTables::ShopsTable()));
    query.Bind(1, identity);
    if (!query.Next())
        return false;
    entry.MarketShopId = query.Text(0);
    entry.MarketShopName = query.Text(1);
    entry.SellerName = query.Text(2);
    return true;
}

bool TShopRegistry::Register(const QString& identity)
{
    // When the shops table is missing, TItemTables' Create runs for this shop's orders table
    // before the insert.
    if (!Ready() && !TItemTables(FDb, GetOrderTableName(identity)).Create())
        return false;
    TSqliteStatement insert(FDb,
        QStringLiteral("insert or ignore into %1 (Identity, OrdersTable, FirstSeen) values (?, ?, ?)")
            .arg(TItemTables::ShopsTable()));
    insert.Bind(1, identity);
    insert.Bind(2, GetOrderTableName(identity));
    // This format sorts as text in time order, which List's order by FirstSeen relies on.
    insert.Bind(3, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    return insert.Exec();
}

bool TShopRegistry::SetSellerName(const QString& identity, const QString& name)
{
    if (!Register(identity))
        return false;
    TSqliteStatement update(
        FDb, QStringLiteral("update %1 set SellerName = ? where Identity = ?").arg(TItemTables::ShopsTable()));
    update.Bind(1, name.trimmed());
    update.Bind(2, identity);
    return update.Exec();
}

bool TShopRegistry::RecordMarketShop(const QString& identity, const QString& shopId, const QString& shopName)
{
    // Nothing to record: succeeds without registering the shop.
    if (shopId.isEmpty() && shopName.isEmpty())
        return true;
    if (!Register(identity))
        return false;
    // Fills only a row with neither value yet, so the first shop recorded stays; a later,
    // different one is left for Conflicts to find.
    TSqliteStatement update(FDb,
        QStringLiteral("update %1 set MarketShopId = ?, MarketShopName = ? where Identity = ? "
                       "and coalesce(MarketShopId, '') = '' and coalesce(MarketShopName, '') = ''")
            .arg(TItemTables::ShopsTable()));
    update.Bind(1, shopId);
    update.Bind(2, shopName);
    update.Bind(3, identity);
    return update.Exec();
}

bool TShopRegistry::Conflicts(const TShopEntry& recorded, const QString& shopId, const QString& shopName)
{
    // Ids decide when both are known: recorded "A" against "B" conflicts even with equal names;
    // names are compared only when an id is missing.
    if (!recorded.MarketShopId.isEmpty() && !shopId.isEmpty())
        return recorded.MarketShopId != shopId;
    if (!recorded.MarketShopName.isEmpty() && !shopName.isEmpty())
        return recorded.MarketShopName != shopName;
    return false;
}

QString TShopRegistry::DisplayName(const TShopEntry& entry)
{
    // Falls back from seller name to marketplace shop name, then identity, then the table name.
    if (!entry.SellerName.isEmpty())
        return entry.SellerName;
    if (!entry.MarketShopName.isEmpty())
        return entry.MarketShopName;
    return entry.Identity.isEmpty() ? entry.OrdersTable : entry.Identity;
}
