#include "CSVReader.h"

#include "CSVStream.h"
#include "ImportSource.h"
#include "LinePipe.h"
#include "base/EventManager.h"
#include "base/FileReplacement.h"
#include "store/BulkWrite.h"
#include "store/DataModule1.h"
#include "store/ImportRunWriter.h"
#include "store/ItemFields.h"
#include "store/OrderTable.h"
#include "store/ShopRegistry.h"
#include "store/Sqlite.h"
#include "store/StoreWriteSession.h"
#include "store/TitleRules.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <memory>
#include <vector>

namespace {
const QString kLogPrefix = QStringLiteral("导入失败明细-");

/// Removes what runs killed while writing a failure log left in the folder (their temporary files).
void removeKilledLogs(const QString& folder)
{
    const QStringList leftovers = QDir(folder).entryList(
        {QStringLiteral(".") + kLogPrefix + QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden);
    for (const QString& name : leftovers) {
        // ".<target>.<pid>.tmp"
        const QString inner = name.mid(1, name.size() - 5);
        const qsizetype pidDot = inner.lastIndexOf(QLatin1Char('.'));
        if (pidDot > 0)
            TFileReplacement::RemoveLeftovers(QDir(folder).filePath(inner.left(pidDot)));
    }
}
} // namespace

TCSVReader::TCSVReader(const QString& fileName, const QString& databaseFile, TImportListener* listener, QObject* parent)
    : TWorker(listener, parent)
    , FFileName(fileName)
    , FDatabaseFile(databaseFile)
    , FListener(listener)
    , FLocale(QLocale::system())
{ }

TCSVReader::~TCSVReader() = default;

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

bool TCSVReader::ReadColumns(const QString& fileName, TColumns& columns)
{
    if (!QFileInfo(fileName).isFile())
        return false;
    QString reason;
    const std::unique_ptr<TRecordSource> source = OpenSource(fileName, reason);
    return source && ReadHeader(*source, columns, reason);
}

namespace {
// The marketplace shop the first order of the lines that names one names; false when none does.
bool firstMarketShop(const std::vector<TParsedLine>& lines, QString& shopId, QString& shopName)
{
    for (const TParsedLine& line : lines) {
        if (line.Kind != lkOrder)
            continue;
        const TSideValue& id = line.Info.Values[TItemFields::oMarketShopId];
        const TSideValue& name = line.Info.Values[TItemFields::oMarketShopName];
        if (!id.Text.isEmpty() || !name.Text.isEmpty()) {
            shopId = id.Text;
            shopName = name.Text;
            return true;
        }
    }
    return false;
}
} // namespace

QString TCSVReader::MarketShopWords(const QString& shopId, const QString& shopName)
{
    if (shopName.isEmpty())
        return QStringLiteral("店铺ID %1").arg(shopId);
    return shopId.isEmpty() ? shopName : QStringLiteral("%1 (店铺ID %2)").arg(shopName, shopId);
}

QString TCSVReader::OtherShopText(const QString& recorded, const QString& inFile)
{
    return QStringLiteral("文件中的订单属于淘宝店铺 %1, 而当前店铺 %2 以前导入的是淘宝店铺 %3 的订单")
        .arg(inFile, ShopIdentity(), recorded);
}

bool TCSVReader::ReadMarketShop(const QString& fileName, QString& shopId, QString& shopName)
{
    TColumns columns;
    QString reason;
    if (!QFileInfo(fileName).isFile())
        return false;
    std::unique_ptr<TRecordSource> source = OpenSource(fileName, reason);
    if (!source || !ReadHeader(*source, columns, reason) || columns.IsItemReport())
        return false;
    std::vector<TParsedLine> lines;
    {
        TLinePipe pipe(*source, columns, QLocale::system());
        TParsedLine* line = nullptr;
        while (int(lines.size()) < JudgedLines && pipe.Next(line))
            lines.push_back(std::move(*line));
    }
    return firstMarketShop(lines, shopId, shopName);
}

bool TCSVReader::CheckFileFormat(const QString& fileName, QString* reason)
{
    return CheckImportFile(fileName, reason);
}

QString TCSVReader::StoreError(const TDataModule1& store)
{
    return QStringLiteral("数据库操作失败: %1").arg(store.LastError());
}

QString TCSVReader::CountsText(const TImportCounts& counts, int payTimeUnread)
{
    QString text = QStringLiteral("新增%1条,更新%2条,失败%3条").arg(counts.New).arg(counts.Updated).arg(counts.Failed);
    if (payTimeUnread > 0)
        text += QStringLiteral(",付款时间无法识别%1条").arg(payTimeUnread);
    return text;
}

QString TCSVReader::ItemCountsText(const TImportCounts& counts)
{
    return QStringLiteral("宝贝明细: 新增%1条, 更新%2条, 失败%3条")
        .arg(counts.New)
        .arg(counts.Updated)
        .arg(counts.Failed);
}

QStringList TCSVReader::HeaderWarnings(const TColumns& columns)
{
    QStringList notes;
    const QString separator = QStringLiteral("、");
    if (!columns.Unrecognised.isEmpty())
        notes << QStringLiteral("标题行中无法识别的列: %1").arg(columns.Unrecognised.join(separator));
    if (!columns.MissingForReports().isEmpty())
        notes << QStringLiteral("文件缺少报表要用的列: %1 (这些订单的这一项为空, 报表会不完整)")
                     .arg(columns.MissingForReports().join(separator));
    return notes;
}

QStringList TCSVReader::HeaderNotes(const TColumns& columns)
{
    QStringList notes = HeaderWarnings(columns);
    QStringList others = columns.Missing();
    for (const QString& name : columns.MissingForReports())
        others.removeAll(name);
    if (!others.isEmpty())
        notes << QStringLiteral("文件没有的列: %1").arg(others.join(QStringLiteral("、")));
    return notes;
}

QString TCSVReader::ResultText() const
{
    QStringList lines {IsItemRun() ? ItemCountsText(FCounts) : CountsText(FCounts, FPayTimeUnread)};
    lines << HeaderNotes(FColumns);
    if (!FFailureLog.isEmpty())
        lines << QStringLiteral("失败明细: %1").arg(QDir::toNativeSeparators(FFailureLog));
    else if (!FFailureLogError.isEmpty())
        lines << QStringLiteral("失败明细无法写入: %1").arg(FFailureLogError);
    return lines.join(QLatin1Char('\n'));
}

void TCSVReader::Fail(const TParsedLine& line, const QString& reason)
{
    if (FFailures.size() < KeptFailures)
        FFailures.append({line.Record, reason});
    Count(ImportFailed);
    if (!FLog && FFailureLogError.isEmpty()) {
        const QString folder = FLogFolder.isEmpty() ? QFileInfo(FDatabaseFile).absolutePath() : FLogFolder;
        const QDateTime now = FNow ? FNow() : QDateTime::currentDateTime();
        QString target = QDir(folder).filePath(kLogPrefix + now.toString(QStringLiteral("yyyyMMdd-HHmmss")));
        // Two runs in one second keep a log each.
        for (int n = 2; QFileInfo::exists(target + QStringLiteral(".txt")); ++n)
            target = QDir(folder).filePath(kLogPrefix + now.toString(QStringLiteral("yyyyMMdd-HHmmss")))
                + QStringLiteral("-%1").arg(n);
        FLog = std::make_unique<TFileReplacement>(target + QStringLiteral(".txt"));
        if (!FLog->Open()) {
            FFailureLogError = FLog->ErrorText();
            FLog.reset();
        } else {
            FLog->Device()->write(QStringLiteral("导入文件: %1\n").arg(QDir::toNativeSeparators(FFileName)).toUtf8());
        }
    }
    if (FLog)
        FLog->Device()->write(
            (line.Record > 0 ? QStringLiteral("第%1行: %2\n").arg(line.Record).arg(reason) : reason + QLatin1Char('\n'))
                .toUtf8());
}

void TCSVReader::FinishFailureLog(bool keep)
{
    if (!FLog)
        return;
    if (!keep) {
        FLog->Discard();
    } else {
        FLog->Device()->write(QStringLiteral("共%1条失败\n").arg(FCounts.Failed).toUtf8());
        if (FLog->Commit())
            FFailureLog = FLog->Target();
        else
            FFailureLogError = FLog->ErrorText();
    }
    FLog.reset();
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
    FRefused = false;
    FColumns = TColumns();
    FPayTimeUnread = 0;
    FFailures.clear();
    FFailureLog.clear();
    FFailureLogError.clear();
    FRunId = 0;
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
    FColumns = columns;
    if (FListener)
        FListener->HeaderRead(columns);
    if (FStrictColumns && !columns.MissingForReports().isEmpty()) {
        FRefused = true;
        FErrorText =
            QStringLiteral("文件缺少报表要用的列: %1").arg(columns.MissingForReports().join(QStringLiteral("、")));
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
    FStoreWarning = session.Warning();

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

    // What a killed run left of its failure log goes, whether or not this run has failures to log.
    removeKilledLogs(FLogFolder.isEmpty() ? QFileInfo(FDatabaseFile).absolutePath() : FLogFolder);

    // Reading and converting run on a helper thread a few hundred lines ahead, so they overlap the store's
    // work; storing, the transactions and the notices stay on this thread, in file order.
    TLinePipe pipe(*source, columns, FLocale);
    // The first data lines are read before anything is stored: when most of their order numbers were made
    // by a spreadsheet, the whole file is refused (it works for a pipe too, which cannot be read again).
    std::vector<TParsedLine> ahead;
    size_t aheadAt = 0;
    {
        int data = 0;
        int spreadsheet = 0;
        TParsedLine* peek = nullptr;
        while (data < JudgedLines && !StopRequested() && pipe.Next(peek)) {
            if (peek->Kind != lkBlank) {
                ++data;
                spreadsheet += peek->Note.SpreadsheetNumber();
            }
            ahead.push_back(std::move(*peek));
        }
        if (spreadsheet * 2 > data) {
            FRefused = true;
            FErrorText =
                SpreadsheetOrderNumberText() + QStringLiteral(" (前%1行订单中有%2行是这样)").arg(data).arg(spreadsheet);
            return;
        }
        // Another marketplace shop's file is not mixed into this shop's orders unasked.
        QString fileShopId;
        QString fileShopName;
        TShopEntry recorded;
        if (!FAllowOtherShop && !columns.IsItemReport() && firstMarketShop(ahead, fileShopId, fileShopName)
            && TShopRegistry(store.Database()).Find(ShopIdentity(), recorded)
            && TShopRegistry::Conflicts(recorded, fileShopId, fileShopName)) {
            FRefused = true;
            FOtherShop = true;
            FErrorText = OtherShopText(MarketShopWords(recorded.MarketShopId, recorded.MarketShopName),
                MarketShopWords(fileShopId, fileShopName));
            return;
        }
    }
    // A zero tail in a file whose numbers are mostly whole is a true order number.
    const auto next = [&](TParsedLine*& line) {
        if (aheadAt < ahead.size()) {
            line = &ahead[aheadAt++];
            return true;
        }
        return pipe.Next(line);
    };
    const auto now = [this] { return FNow ? FNow() : QDateTime::currentDateTime(); };
    const bool items = columns.IsItemReport();
    // The run's record, and what it overwrites, so that it can be taken back.
    TImportRunWriter writer(store);
    if (items)
        writer.SetItemFields(columns.ItemFields());
    else
        writer.SetOrderFields(fields, columns.InfoFields());
    const QString shopId = ShopIdentity();
    bool shopSeen = items;
    // Titles merged in the window are merged in what the file brings too, and recorded so a merge can be undone.
    TTitleRules titleRules(store.Database(), store.Connection().TableName());
    if (!items && !titleRules.Load()) {
        FErrorText = StoreError(store);
        return;
    }
    // Batches written in bulk: a bounded cache, and a long run without indexes to keep up (see TBulkWrite).
    TBulkWrite bulk(store);
    // The counts as of the last commit: a batch that cannot be committed takes its counts with it.
    TImportCounts committed;
    int payTimeUnread = 0;
    int committedPayTimeUnread = 0;
    std::unique_ptr<TSqliteTransaction> transaction;
    int lines = 0;
    TParsedLine* line = nullptr;
    bool readWhole = false;
    for (;;) {
        if (StopRequested()) {
            FStopped = true;
            break;
        }
        if (!next(line)) {
            FErrorText = pipe.ErrorText();
            readWhole = FErrorText.isEmpty();
            break;
        }
        // The position moves a batch of lines at a time: one comparison per line, one step per batch.
        if (totalBytes > 0 && pipe.BytesRead() != Progress().Done())
            Progress().Advance(pipe.BytesRead());
        // A file with data lines is a run of its own, recorded before its first batch.
        if (lines == 0) {
            if (!writer.Begin(FFileName, items ? TImportRunWriter::fkItems : TImportRunWriter::fkOrders, now())) {
                FErrorText = StoreError(store);
                break;
            }
            FRunId = writer.RunId();
        }
        if (lines % FBatchSize == 0) {
            // An item run adds nothing to the orders table, whose indexes stay.
            bulk.BeforeBatch(items ? 0 : FCounts.New);
            transaction = store.StartTransaction();
            if (!transaction) {
                FErrorText = StoreError(store);
                break;
            }
        }
        ++lines;
        if (line->Kind == lkOrder) {
            const bool retitled = !items && titleRules.Apply(line->Order);
            bool inserted = false;
            const TWriteResult result =
                items ? writer.WriteItem(line->Item, inserted) : writer.WriteOrder(line->Order, line->Info, inserted);
            const quint8 kind = inserted ? ImportInserted : ImportUpdated;
            if (!shopSeen && result) {
                // The marketplace's shop of the first order that names one.
                const TSideValue& id = line->Info.Values[TItemFields::oMarketShopId];
                const TSideValue& name = line->Info.Values[TItemFields::oMarketShopName];
                if (!id.Text.isEmpty() || !name.Text.isEmpty()) {
                    shopSeen = true;
                    TShopRegistry(store.Database()).RecordMarketShop(shopId, id.Text, name.Text);
                }
            }
            if (result.IsDatabaseFailure()) {
                // The file or the disk, not this order: nothing more can be stored.
                FErrorText = StoreError(store);
                break;
            }
            if (result && retitled && !titleRules.Record(line->Order)) {
                FErrorText = StoreError(store);
                break;
            }
            if (result) {
                Count(kind);
                payTimeUnread += line->Note.PayTimeUnread;
            } else {
                Fail(*line, QStringLiteral("无法保存: %1").arg(store.LastError()));
            }
        } else if (line->Kind == lkFailed) {
            Fail(*line, line->Note.Reason);
        }
        if (lines % FBatchSize == 0) {
            if (!transaction->Commit()) {
                FErrorText = StoreError(store);
                break;
            }
            transaction.reset();
            ++FCommitCount;
            committed = FCounts;
            committedPayTimeUnread = payTimeUnread;
        }
    }
    if (transaction && FErrorText.isEmpty()) {
        if (transaction->Commit()) {
            ++FCommitCount;
            committed = FCounts;
            committedPayTimeUnread = payTimeUnread;
        } else {
            FErrorText = StoreError(store);
        }
    }
    // Whatever was not committed is rolled back with the guard.
    transaction.reset();
    FCounts = committed;
    FPayTimeUnread = committedPayTimeUnread;
    // The record ends with what was committed, also for a run stopped or failed.
    writer.End(now(), {FCounts.New, FCounts.Updated, FCounts.Failed});
    writer.ResetStatements();
    // The log is kept when a failure was counted; lines of a batch rolled back are not.
    FinishFailureLog(FCounts.Failed > 0);
    if (!bulk.Finish() && FErrorText.isEmpty())
        FErrorText = StoreError(store);
    // A file read and stored to its end is read whole, whatever the last batch's count (there may be none).
    if (readWhole && FErrorText.isEmpty() && totalBytes > 0 && Progress().Done() != totalBytes)
        Progress().Advance(totalBytes);
}
