#include "ShopConnection.h"

#include "DatabaseLock.h"
#include "DayTotals.h"
#include "ItemTables.h"
#include "OrderTable.h"
#include "OrderTableSetup.h"
#include "ReportDays.h"
#include "SearchIndex.h"

#include <QDir>
#include <QFileInfo>

void TShopConnection::Reset()
{
    if (FReleaseStatements)
        FReleaseStatements();
    FPreparedTables.clear();
}

QString TShopConnection::TableName()
{
    const QString identity = ShopIdentity();
    if (!FHasTableName || identity != FIdentity) {
        FIdentity = identity;
        FTableName = GetOrderTableName(identity);
        FHasTableName = true;
    }
    return FTableName;
}

bool TShopConnection::Open(const QString& fileName)
{
    Reset();
    FDatabaseFile = fileName;
    if (!FDb.Open(fileName))
        return false;
    if (FOpenHook)
        FOpenHook(FDb);
    // A larger page cache keeps the pages the list reads in memory (the import sets its own, see TBulkWrite).
    // No memory map of the file: a read error on a mapped page would end the program instead of failing one
    // operation.
    FDb.Exec(QStringLiteral("pragma cache_size = -65536"));
    return true;
}

void TShopConnection::Close()
{
    Reset();
    FDb.Close();
}

std::unique_ptr<TSqliteTransaction> TShopConnection::StartTransaction()
{
    if (!Connected() && (FDatabaseFile.isEmpty() || !Open(FDatabaseFile)))
        return nullptr;
    auto transaction = std::make_unique<TSqliteTransaction>(FDb);
    if (!transaction->IsActive())
        return nullptr;
    return transaction;
}

int TShopConnection::RowsAffected() const
{
    return FDb.Changes();
}

bool TShopConnection::TableExists(const QString& tableName)
{
    if (!Connected())
        return false;
    TSqliteStatement query(FDb, QStringLiteral("select name from sqlite_master where type = 'table'"));
    while (query.Next())
        if (query.Text(0).compare(tableName, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

TShopConnection::TOpenShop TShopConnection::OpenShopTable(const QString& fileName)
{
    // A fresh account may not have its documents folder yet.
    if (!fileName.isEmpty())
        QDir().mkpath(QFileInfo(fileName).absolutePath());
    if (!Open(fileName))
        return TOpenShop::OpenFailed;
    const QString table = TableName();
    if (!TableExists(table) && !CreateOrderTable(table))
        return TOpenShop::CreateFailed;
    // Without its indexes and totals (a read-only file, a full disk) the table still works, only slower. While
    // another process's import writes, its indexes may be away on purpose: building them now would hold the
    // file for long enough to make that import fail. Whoever opens it next builds them.
    if (!TDatabaseLock::HeldElsewhere(fileName))
        PrepareOrderTable(table);
    return TOpenShop::Ready;
}

bool TShopConnection::CreateOrderTable(const QString& tableName)
{
    if (!Connected())
        return false;
    // Written by this program, so UTF-8 from the start: PrepareOrderTable need not look for GBK text. In one
    // transaction: an export or report reading meanwhile must never see the table without its mark (it would
    // take it for an older program's table still to be converted).
    TSqliteTransaction transaction(FDb);
    return transaction.IsActive() && FDb.Exec(CreateOrderTableStatement(tableName))
        && TOrderTableSetup(FDb, tableName, FDatabaseFile).MarkUtf8() && transaction.Commit();
}

bool TShopConnection::PrepareOrderTable(const QString& tableName)
{
    if (!Connected() || !TOrderTableSetup::IsPlainName(tableName) || !TableExists(tableName))
        return false;
    TOrderTableSetup setup(FDb, tableName, FDatabaseFile);
    if (!setup.ConvertToUtf8() || !setup.CreateIndexes() || !setup.CreateTotals()
        || !TDayTotals(FDb, tableName).Create() || !TItemTables(FDb, tableName).Create()
        || !TReportDays(FDb, tableName).Create())
        return false;
    // Only a help to the searches: an SQLite built without its full-text module leaves them reading every name.
    TSearchIndex(FDb, tableName).Create();
    FPreparedTables.insert(tableName);
    return true;
}

bool TShopConnection::IsReadyForImport()
{
    if (!Connected())
        return false;
    const QString table = TableName();
    return TOrderTableSetup(FDb, table, FDatabaseFile).IsMarkedUtf8();
}

bool TShopConnection::DeleteAllOrders()
{
    if (!Connected())
        return false;
    const QString table = TableName();
    if (!IsPrepared(table))
        return FDb.Exec(QStringLiteral("Delete from %1 ").arg(table));
    TOrderTableSetup setup(FDb, table, FDatabaseFile);
    return setup.DeleteAllOrders();
}
