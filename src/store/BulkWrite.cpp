#include "BulkWrite.h"

#include "DataModule1.h"
#include "OrderTable.h"
#include "OrderTableSetup.h"
#include "Sqlite.h"

#include <QtGlobal>

namespace {
/// The import's page cache: enough for the pages one batch changes in a large store, and no more (a larger
/// cache only fills with table pages the run never reads again).
const char* const kCacheSize = "pragma cache_size = -16384";

QString ReadPragma(TSqliteDatabase& db, const char* name)
{
    TSqliteStatement query(db, QStringLiteral("pragma %1").arg(QLatin1String(name)));
    return query.Next() ? query.Text(0) : QString();
}
} // namespace

TBulkWrite::TBulkWrite(TDataModule1& store)
    : FStore(store)
    , FTable(GetOrderTableName())
{
    TSqliteDatabase& db = store.Database();
    if (!db.IsOpen())
        return;
    // Rebuilding costs about as much per stored order as keeping the indexes costs per new one: worth it
    // once the run has brought a good share of what the table holds.
    FSwitchAt = qMax(MinimumOrders, store.GetOrderCount() / 2);
    FCacheSize = ReadPragma(db, "cache_size").toInt();
    db.Exec(QLatin1String(kCacheSize));
    // Only on the rollback journal (the log could not be used): a mode of this connection only, other
    // connections and the file are unchanged. Under the write-ahead log nothing is switched, since leaving
    // the log would need every other connection gone.
    if (ReadPragma(db, "journal_mode") == QLatin1String("delete"))
        FPersistent = db.Exec(QStringLiteral("pragma journal_mode = persist"));
}

TBulkWrite::~TBulkWrite()
{
    Finish();
}

void TBulkWrite::BeforeBatch(int newOrders)
{
    if (FTried || FFinished || newOrders < FSwitchAt || !FStore.Connected())
        return;
    FTried = true;
    TSqliteDatabase& db = FStore.Database();
    // Dropping them in a transaction of its own: a run that ends early (or a program that dies) leaves a
    // table that only lacks its indexes, and opening it builds them.
    const QString error = db.LastError();
    const int code = db.LastErrorCode();
    FSuspended = TOrderTableSetup(db, FTable, FStore.DatabaseFile()).DropIndexes();
    // Whatever failed here, the batches find it out themselves and say so.
    db.SetLastError(error, code);
}

bool TBulkWrite::Finish()
{
    if (FFinished)
        return FRestored;
    FFinished = true;
    TSqliteDatabase& db = FStore.Database();
    if (!db.IsOpen())
        return FRestored = !FSuspended;
    if (FSuspended) {
        TSqliteTransaction transaction(db);
        FRestored = transaction.IsActive() && TOrderTableSetup(db, FTable, FStore.DatabaseFile()).CreateIndexes()
            && transaction.Commit();
        FSuspended = !FRestored;
    }
    const QString error = db.LastError();
    const int code = db.LastErrorCode();
    // Back to deleting the journal, which also deletes the file kept so far.
    if (FPersistent)
        db.Exec(QStringLiteral("pragma journal_mode = delete"));
    if (FCacheSize != 0)
        db.Exec(QStringLiteral("pragma cache_size = %1").arg(FCacheSize));
    db.SetLastError(error, code);
    return FRestored;
}
