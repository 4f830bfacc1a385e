#pragma once

#include <QList>
#include <QString>

class TSqliteDatabase;

/// One shop of the database.
struct TShopEntry
{
    QString Identity; ///< the shop identity the orders table is named from; empty for a table without an entry
    QString OrdersTable;
    QString MarketShopId; ///< 店铺ID as the first imported file that named one gave it
    QString MarketShopName; ///< 店铺名称, likewise
    QString SellerName; ///< the name the seller gave the shop
    qint64 Orders = -1; ///< orders stored; -1 when not counted
};

/// The database's shops (table QuillmarkShops, created by TItemTables::Create): each shop identity with its orders
/// table, the marketplace's shop id and name as first seen in an imported file, and the name the seller gives
/// it. Orders tables that have no entry (made by an older program, or before the registry) are listed by their
/// table name. Threads: the connection's.
class TShopRegistry
{
public:
    explicit TShopRegistry(TSqliteDatabase& db);

    /// Every shop: the entries, then the orders tables without one (Identity empty); with their order counts
    /// when `countOrders`.
    QList<TShopEntry> List(bool countOrders = false);
    /// The entry of the identity; false when it has none (the entry is then the identity and its table only).
    bool Find(const QString& identity, TShopEntry& entry);
    /// Adds the identity's entry when it has none. False when it cannot be written.
    bool Register(const QString& identity);
    bool SetSellerName(const QString& identity, const QString& name);
    /// Records the marketplace's shop id and name of a file imported into the shop, when none is recorded yet
    /// (later files never overwrite them: TShopRegistry::Conflicts tells a file that names another shop).
    bool RecordMarketShop(const QString& identity, const QString& shopId, const QString& shopName);
    /// Whether a file naming this marketplace shop belongs to another shop than the one recorded (an empty id or
    /// name in the file, or nothing recorded yet, never conflicts).
    static bool Conflicts(const TShopEntry& recorded, const QString& shopId, const QString& shopName);

    /// The name to show: the seller's name for the shop, else the marketplace's shop name, else the identity
    /// (the table name for a table without an entry).
    static QString DisplayName(const TShopEntry& entry);

private:
    bool Ready();

    TSqliteDatabase& FDb;
};
