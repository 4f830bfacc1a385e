/*
 * Names, creates and clears the tables, indexes and triggers beside one shop's orders table. Each
 * side name is the orders table's name behind a fixed prefix, and the column arrays feed both the
 * create statements and ItemColumns/OrderInfoColumns, so the column lists stay in step with the
 * tables. Create builds everything in one transaction, making the refund indexes only while the
 * side tables are empty; DeleteAll, DropTriggers and CreateTriggers let a caller empty a shop in
 * bulk.
 */
#include "ItemTables.h"

#include "OrderFields.h"
#include "OrderTableSetup.h"
#include "Sqlite.h"

namespace {
// For example "QmItems_" and "Orders" give "QmItems_Orders".
QString Prefixed(const char* prefix, const QString& table)
{
    return QLatin1String(prefix) + table;
}

// Column definitions, in table order, of the columns after the key.
const char* const kItemColumns[][2] = {
    {"SubOrderID", "text"}, // the marketplace's 子订单编号; empty when the file has none
    {"MainOrderID", "text not null"},
    {"Title", "text"},
    {"Sku", "text"}, // 商品属性: "颜色分类:黑色;尺码:M"
    {"Price", "real"},
    {"Quantity", "integer"},
    {"MerchantCode", "text"}, // 商家编码
    {"ExternalCode", "text"}, // 外部系统编号
    {"PackageInfo", "text"}, // 套餐信息
    {"Remark", "text"},
    {"Status", "text"},
    {"Payable", "real"},
    {"Paid", "real"},
    {"RefundStatus", "text"},
    {"Refund", "real"},
    {"CreateDate", "text"},
    {"PayDate", "text"},
    {"LastRun", "integer"},
};
// Each pair is a column name and its SQLite type; LastRun closes both arrays, so ItemColumns and
// OrderInfoColumns end with it.
const char* const kInfoColumns[][2] = {
    {"Refund", "real"},
    {"ShipDate", "text"},
    {"ReceiveDate", "text"},
    {"Settlement", "real"}, // 确认收货打款金额, 打款商家金额
    {"MarketShopId", "text"},
    {"MarketShopName", "text"},
    {"SkuText", "text"}, // 商品属性SKU
    {"PaymentNo", "text"}, // 支付单号
    {"Compensation", "real"}, // 主动赔付金额
    {"LastRun", "integer"},
};

// Takes the first of each pair: kInfoColumns gives ten names, Refund to LastRun.
template <size_t N> QStringList Names(const char* const (&columns)[N][2])
{
    QStringList names;
    for (const auto& c : columns)
        names << QLatin1String(c[0]);
    return names;
}

// Joins each name and type with a space and the pairs with commas: {"Price", "real"} becomes
// "Price real".
template <size_t N> QString Definitions(const char* const (&columns)[N][2])
{
    QStringList parts;
    for (const auto& c : columns)
        parts << QLatin1String(c[0]) + QLatin1Char(' ') + QLatin1String(c[1]);
    return parts.join(QStringLiteral(", "));
}

// Lists the orders table's column names without types, which SQLite accepts; the prior-orders
// table takes its columns from here, after RunId.
QString OrderColumnDefinitions()
{
    QStringList parts;
    for (const TOrderField& f : TOrderFields::All())
        parts << f.Column;
    return parts.join(QStringLiteral(", "));
}
} // namespace

TItemTables::TItemTables(TSqliteDatabase& db, const QString& ordersTable)
    : FDb(db)
    , FTable(ordersTable)
{ }

QString TItemTables::ItemsTable(const QString& ordersTable)
{
    return Prefixed("QmItems_", ordersTable);
}

QString TItemTables::OrderInfoTable(const QString& ordersTable)
{
    return Prefixed("QmOrderInfo_", ordersTable);
}

QString TItemTables::PriorOrdersTable(const QString& ordersTable)
{
    return Prefixed("QmRunPriorOrders_", ordersTable);
}

QString TItemTables::PriorInfoTable(const QString& ordersTable)
{
    return Prefixed("QmRunPriorInfo_", ordersTable);
}

QString TItemTables::PriorItemsTable(const QString& ordersTable)
{
    return Prefixed("QmRunPriorItems_", ordersTable);
}

QString TItemTables::ItemRefundsIndex(const QString& ordersTable)
{
    return Prefixed("QmItemRefunds_", ordersTable);
}

QString TItemTables::OrderRefundsIndex(const QString& ordersTable)
{
    return Prefixed("QmOrderRefunds_", ordersTable);
}

const QString& TItemTables::RunsTable()
{
    static const QString name = QStringLiteral("QuillmarkImportRuns");
    return name;
}

const QString& TItemTables::ShopsTable()
{
    static const QString name = QStringLiteral("QuillmarkShops");
    return name;
}

const QStringList& TItemTables::ItemColumns()
{
    static const QStringList names = Names(kItemColumns);
    return names;
}

const QStringList& TItemTables::OrderInfoColumns()
{
    static const QStringList names = Names(kInfoColumns);
    return names;
}

// Example: order "123", place 2, title "Pen", SKU "Blue" give "123#2|Pen|Blue".
QString TItemTables::ItemKeyWithoutSubOrder(const QString& orderId, int place, const QString& title, const QString& sku)
{
    // The order number leads, so an order's items sort together; the separators cannot occur in an order number.
    return orderId + QLatin1Char('#') + QString::number(place) + QLatin1Char('|') + title + QLatin1Char('|') + sku;
}

bool TItemTables::Run(const QString& sql)
{
    return FDb.Exec(sql);
}

bool TItemTables::Exists()
{
    return FDb.HasTable(ItemsTable(FTable));
}

bool TItemTables::Create()
{
    // The name is spliced into every statement and written as a literal into the triggers, so any
    // other name is refused before anything is written.
    if (!TOrderTableSetup::IsPlainName(FTable))
        return false;
    const QString items = ItemsTable(FTable);
    const QString info = OrderInfoTable(FTable);
    // Each create uses if not exists, so a repeated Create changes nothing. The info table is
    // keyed like the orders table; each prior table puts RunId ahead of its row's key, so every
    // run keeps its own copy of a row.
    const QString statements[] = {
        QStringLiteral("create table if not exists %1 (ItemKey text primary key, %2)")
            .arg(items, Definitions(kItemColumns)),
        QStringLiteral("create index if not exists %1_Order on %1 (MainOrderID)").arg(items),
        QStringLiteral("create table if not exists %1 (OrderID text not null, OrderCreateDate text not null, %2, "
                       "primary key (OrderID, OrderCreateDate))")
            .arg(info, Definitions(kInfoColumns)),
        QStringLiteral("create table if not exists %1 (RunId integer not null, %2, "
                       "primary key (RunId, OrderID, OrderCreateDate))")
            .arg(PriorOrdersTable(FTable), OrderColumnDefinitions()),
        QStringLiteral("create table if not exists %1 (RunId integer not null, OrderID text not null, "
                       "OrderCreateDate text not null, %2, primary key (RunId, OrderID, OrderCreateDate))")
            .arg(PriorInfoTable(FTable), Definitions(kInfoColumns)),
        QStringLiteral("create table if not exists %1 (RunId integer not null, ItemKey text not null, %2, "
                       "primary key (RunId, ItemKey))")
            .arg(PriorItemsTable(FTable), Definitions(kItemColumns)),
        QStringLiteral("create table if not exists %1 (RunId integer primary key, OrdersTable text not null collate "
                       "nocase, FileName text, FileKind text, StartedAt text, EndedAt text, NewCount integer, "
                       "UpdatedCount integer, FailedCount integer, NewItems integer, UpdatedItems integer, "
                       "FailedItems integer, UndoneAt text)")
            .arg(RunsTable()),
        QStringLiteral("create table if not exists %1 (Identity text primary key collate nocase, OrdersTable text, "
                       "MarketShopId text, MarketShopName text, SellerName text, FirstSeen text)")
            .arg(ShopsTable()),
    };
    // Every create below runs inside this one transaction, and Commit is reached only when all of
    // them have succeeded.
    TSqliteTransaction transaction(FDb);
    if (!transaction.IsActive())
        return false;
    for (const QString& statement : statements)
        if (!Run(statement))
            return false;
    bool empty = false;
    {
        TSqliteStatement rows(
            FDb, QStringLiteral("select exists (select 1 from %1) or exists (select 1 from %2)").arg(items, info));
        // An exists() query yields one row, so none means the query failed.
        if (!rows.Next())
            return false;
        // 1 when either table has a row: a store with only item rows already counts as not empty.
        empty = rows.Int64(0) == 0;
    }
    // Short-circuit order: a non-empty store skips CreateRefundIndexes and goes straight to the
    // triggers, and a failure anywhere skips Commit.
    return (!empty || CreateRefundIndexes()) && CreateTriggers() && transaction.Commit();
}

bool TItemTables::CreateRefundIndexes()
{
    // Both are partial indexes holding only rows whose Refund is not null; the second runs only if
    // the first succeeds.
    return Run(QStringLiteral("create index if not exists %1 on %2 (MainOrderID, Refund) where Refund is not null")
                   .arg(ItemRefundsIndex(FTable), ItemsTable(FTable)))
        && Run(QStringLiteral("create index if not exists %1 on %2 (OrderID, OrderCreateDate, Refund) "
                              "where Refund is not null")
                   .arg(OrderRefundsIndex(FTable), OrderInfoTable(FTable)));
}

bool TItemTables::CreateTriggers()
{
    // OrderGone removes the deleted order's info row by its full key but its items by MainOrderID
    // alone, so every item of that number goes, even when another stored order shares the number.
    const QString items = ItemsTable(FTable);
    // OrderRekeyed moves the info row to the new key and the items only when the number itself
    // changed, since items carry no creation date.
    const QString info = OrderInfoTable(FTable);
    // The table name is a plain name (Create checks it), so it may stand as a literal in the trigger.
    const QString statements[] = {
        QStringLiteral("create trigger if not exists %1_OrderGone after delete on %2 begin "
                       "delete from %3 where OrderID = old.OrderID and OrderCreateDate = old.OrderCreateDate; "
                       "delete from %1 where MainOrderID = old.OrderID; end")
            .arg(items, FTable, info),
        QStringLiteral("create trigger if not exists %1_OrderRekeyed after update of OrderID, OrderCreateDate on %2 "
                       "begin update %3 set OrderID = new.OrderID, OrderCreateDate = new.OrderCreateDate "
                       "where OrderID = old.OrderID and OrderCreateDate = old.OrderCreateDate; "
                       "update %1 set MainOrderID = new.OrderID where MainOrderID = old.OrderID "
                       "and old.OrderID <> new.OrderID; end")
            .arg(items, FTable, info),
        QStringLiteral("create trigger if not exists %1_Emptied after delete on %2 "
                       "when not exists (select 1 from %2) begin "
                       "delete from %1; delete from %3; delete from %4; delete from %5; delete from %6; "
                       "delete from %7 where OrdersTable = '%2'; end")
            .arg(items, FTable, info, PriorOrdersTable(FTable), PriorInfoTable(FTable), PriorItemsTable(FTable),
                RunsTable()),
    };
    // Emptied fires after each deleted order row but acts only once the orders table has no row
    // left; its runs delete compares OrdersTable with the table name placed in quotes.
    for (const QString& statement : statements)
        if (!Run(statement))
            return false;
    return true;
}

// The names are the items table name plus the suffixes CreateTriggers gives, e.g.
// QmItems_Orders_OrderGone.
bool TItemTables::DropTriggers()
{
    const QString items = ItemsTable(FTable);
    for (const char* name : {"_OrderGone", "_OrderRekeyed", "_Emptied"})
        if (!Run(QStringLiteral("drop trigger if exists %1%2").arg(items, QLatin1String(name))))
            return false;
    return true;
}

bool TItemTables::DeleteAll()
{
    // The triggers stand on the orders table, not on these, so each delete empties its table in
    // one statement; a failure stops before the runs are touched.
    const QString tables[] = {ItemsTable(FTable), OrderInfoTable(FTable), PriorOrdersTable(FTable),
        PriorInfoTable(FTable), PriorItemsTable(FTable)};
    for (const QString& table : tables)
        if (!Run(QStringLiteral("delete from %1").arg(table)))
            return false;
    // The runs table is shared by every shop, so only this table's runs go; the column's nocase
    // collation lets "orders" match "Orders".
    TSqliteStatement runs(FDb, QStringLiteral("delete from %1 where OrdersTable = ?").arg(RunsTable()));
    runs.Bind(1, FTable);
    return runs.Exec();
}
