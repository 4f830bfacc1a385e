#include "CSVReader.h"

#include "CSVStream.h"
#include "ImportSource.h"
#include "LinePipe.h"
#include "base/EventManager.h"
#include "store/BulkWrite.h"
#include "store/DataModule1.h"
#include "store/Sqlite.h"
#include "store/StoreWriteSession.h"

#include <memory>

TCSVReader::TCSVReader(const QString& fileName, const QString& databaseFile, TImportListener* listener, QObject* parent)
    : TWorker(listener, parent)
    , FFileName(fileName)
    , FDatabaseFile(databaseFile)
    , FListener(listener)
    , FLocale(QLocale::system())
{ }

QStringList TCSVReader::SplitFields(const QString& line, QChar separator)
{
    return SplitCSVFields(line, separator);
}

std::unique_ptr<TRecordSource> TCSVReader::OpenSource(const QString& fileName, QString& reason)
{
    return OpenImportSource(fileName, reason);
}

bool TCSVReader::ReadHeader(TRecordSource& source, TColumns& columns, QString& reason)
{
    return ReadImportHeader(source, columns, reason);
}

bool TCSVReader::CheckFileFormat(const QString& fileName, QString* reason)
{
    return CheckImportFile(fileName, reason);
}

QString TCSVReader::StoreError(const TDataModule1& store)
{
    return QStringLiteral("数据库操作失败: %1").arg(store.LastError());
}

void TCSVReader::Count(quint8 kind)
{
    int& count = kind == ImportInserted ? FCounts.New : kind == ImportUpdated ? FCounts.Updated : FCounts.Failed;
    ++count;
    if (FListener)
        FListener->Counted(kind, FCounts);
}

void TCSVReader::Run()
{
    FCounts = TImportCounts();
    FCommitCount = 0;
    FErrorText.clear();
    FStopped = false;
    // The run's own connection, opened and closed on this thread before the listener hears the end.
    TDataModule1 store;
    Import(store);
}

void TCSVReader::Import(TDataModule1& store)
{
    QString reason;
    const std::unique_ptr<TRecordSource> source = OpenSource(FFileName, reason);
    if (!source) {
        FErrorText = reason;
        return;
    }
    const qint64 totalBytes = source->TotalBytes();
    Progress().Start(totalBytes);

    TColumns columns;
    if (!ReadHeader(*source, columns, reason)) {
        FErrorText = reason;
        return;
    }
    // Columns the file lacks are neither stored on a new order nor overwritten on a stored one.
    const TOrderFieldSet fields = columns.Fields();

    // One writer at a time, never into a store known to be damaged, the day's backup first.
    TStoreWriteSession session(FDatabaseFile, TDatabaseLock::lhWindow);
    if (!session.Begin()) {
        FErrorText = session.ErrorText();
        return;
    }

    store.SetOpenHook(FStoreSetup);
    switch (store.OpenShopTable(FDatabaseFile)) {
    case TDataModule1::TOpenShop::OpenFailed:
        FErrorText = QStringLiteral("无法打开数据库文件 %1: %2").arg(FDatabaseFile, store.LastError());
        return;
    case TDataModule1::TOpenShop::CreateFailed:
        FErrorText = QStringLiteral("创建数据文件失败: %1").arg(store.LastError());
        return;
    case TDataModule1::TOpenShop::Ready:
        break;
    }
    // Orders written now in the new encoding would be garbled by the conversion still to come.
    if (!store.IsReadyForImport()) {
        FErrorText =
            QStringLiteral("订单数据需要先转换为新的存储格式, 但转换没有完成(例如磁盘空间不足, 无法写入备份文件): %1")
                .arg(store.LastError());
        return;
    }

    // Reading and converting run on a helper thread a few hundred lines ahead, so they overlap the store's
    // work; storing, the transactions and the notices stay on this thread, in file order.
    TLinePipe pipe(*source, columns, FLocale);
    // Batches written in bulk: a bounded cache, and a long run without indexes to keep up (see TBulkWrite).
    TBulkWrite bulk(store);
    // The counts as of the last commit: a batch that cannot be committed takes its counts with it.
    TImportCounts committed;
    std::unique_ptr<TSqliteTransaction> transaction;
    int lines = 0;
    TParsedLine* line = nullptr;
    bool readWhole = false;
    for (;;) {
        if (StopRequested()) {
            FStopped = true;
            break;
        }
        if (!pipe.Next(line)) {
            FErrorText = pipe.ErrorText();
            readWhole = FErrorText.isEmpty();
            break;
        }
        // The position moves a batch of lines at a time: one comparison per line, one step per batch.
        if (totalBytes > 0 && pipe.BytesRead() != Progress().Done())
            Progress().Advance(pipe.BytesRead());
        if (lines % BatchSize == 0) {
            bulk.BeforeBatch(FCounts.New);
            transaction = store.StartTransaction();
            if (!transaction) {
                FErrorText = StoreError(store);
                break;
            }
        }
        ++lines;
        if (line->Kind == lkOrder) {
            TWriteResult result = store.InsertOrder(line->Order, fields);
            quint8 kind = ImportInserted;
            if (result.Kind == TWriteResult::wrKeyExists) {
                result = store.UpdateOrder(line->Order, fields);
                kind = ImportUpdated;
            }
            if (result.IsDatabaseFailure()) {
                // The file or the disk, not this order: nothing more can be stored.
                FErrorText = StoreError(store);
                break;
            }
            Count(result ? kind : quint8(ImportFailed));
        } else if (line->Kind == lkFailed) {
            Count(ImportFailed);
        }
        if (lines % BatchSize == 0) {
            if (!transaction->Commit()) {
                FErrorText = StoreError(store);
                break;
            }
            transaction.reset();
            ++FCommitCount;
            committed = FCounts;
        }
    }
    if (transaction && FErrorText.isEmpty()) {
        if (transaction->Commit()) {
            ++FCommitCount;
            committed = FCounts;
        } else {
            FErrorText = StoreError(store);
        }
    }
    // Whatever was not committed is rolled back with the guard.
    transaction.reset();
    FCounts = committed;
    if (!bulk.Finish() && FErrorText.isEmpty())
        FErrorText = StoreError(store);
    // A file read and stored to its end is read whole, whatever the last batch's count (there may be none).
    if (readWhole && FErrorText.isEmpty() && totalBytes > 0 && Progress().Done() != totalBytes)
        Progress().Advance(totalBytes);
}
