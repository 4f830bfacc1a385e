/*
 * Reads and parses records on a thread of its own, ahead of the consumer. The constructor starts
 * Produce, which reads the source in batches of LinesPerBatch records and parses each as an item,
 * or as an order with its extra columns. It queues the batches under FLock and waits while
 * BatchesAhead are queued. Next hands out the lines of the current batch one by one and takes the
 * next batch from the queue, waiting until one arrives or the producer is done. The destructor
 * stops the producer and waits for it, so the source must outlive the pipe.
 */
#include "LinePipe.h"

#include "ItemLine.h"
#include "RecordSource.h"

TLinePipe::TLinePipe(TRecordSource& source, const TColumnMap& columns, const QLocale& locale)
    : FSource(source)
    , FColumns(columns)
    , FLocale(locale)
    , FTotalBytes(source.TotalBytes())
    , FThread(QThread::create([this] { Produce(); }))
{
    FThread->start();
}

TLinePipe::~TLinePipe()
{
    {
        QMutexLocker locker(&FLock);
        FStop = true;
        // Wakes a producer waiting for room, so that it sees FStop and returns.
        FNotFull.wakeAll();
    }
    FThread->wait();
}

bool TLinePipe::Next(TParsedLine*& line)
{
    if (FIndex >= FCurrent.size()) {
        QMutexLocker locker(&FLock);
        while (FFull.empty() && !FDone)
            FNotEmpty.wait(&FLock);
        // The producer is done and nothing is left: ErrorText tells whether reading ended by an
        // error.
        if (FFull.empty())
            return false;
        FCurrent = std::move(FFull.front().Lines);
        FCurrentBytes = FFull.front().BytesRead;
        FFull.pop_front();
        FIndex = 0;
        // A batch has left the queue: a producer waiting for room may go on.
        FNotFull.wakeOne();
    }
    // The pointer stays valid only until the next batch replaces FCurrent.
    line = &FCurrent[FIndex++];
    return true;
}

QString TLinePipe::ErrorText() const
{
    QMutexLocker locker(&FLock);
    return FError;
}

void TLinePipe::Produce()
{
    // Both lambdas read the source's current record and are called only on this thread.
    const auto field = [this](int i) { return FSource.Field(i); };
    TRecordForms forms;
    forms.IsNumberCell = [this](int i) { return FSource.IsNumberCell(i); };
    forms.Date1904 = FSource.Date1904();
    const bool items = FColumns.IsItemReport();
    const bool info = FColumns.InfoFields().any();
    QHash<QString, int> places; // an order's item rows so far, for the keys of items without a sub-order number
    for (;;) {
        std::vector<TParsedLine> batch(LinesPerBatch);
        size_t count = 0;
        bool end = false;
        QString error;
        while (count < LinesPerBatch) {
            const TRecordSource::TResult result = FSource.Next();
            if (result != TRecordSource::crRecord) {
                end = true;
                if (result == TRecordSource::crError)
                    error = QStringLiteral("读取文件出错: %1").arg(FSource.ErrorString());
                break;
            }
            TParsedLine& line = batch[count++];
            // A record that ran on past the longest one kept is one failure, however many lines it took.
            line.Record = FSource.RecordNumber();
            if (FSource.IsBroken()) {
                line.Kind = lkFailed;
                line.Note.Reason = FSource.BrokenReason();
            } else if (items) {
                line.Kind =
                    ReadItem(FSource.FieldCount(), field, FColumns, FLocale, line.Item, places, &line.Note, forms);
            } else {
                line.Kind = ReadOrder(FSource.FieldCount(), field, FColumns, FLocale, line.Order, &line.Note, forms);
                if (line.Kind == lkOrder && info)
                    line.Kind =
                        ReadOrderInfo(FSource.FieldCount(), field, FColumns, FLocale, line.Info, &line.Note, forms);
            }
        }
        batch.resize(count);
        // Taken per batch, so the consumer's count follows the lines it has taken, not how far the
        // producer has read ahead.
        const qint64 bytesRead = FSource.BytesRead();
        QMutexLocker locker(&FLock);
        while (FFull.size() >= BatchesAhead && !FStop)
            FNotFull.wait(&FLock);
        if (FStop)
            return;
        // An empty last batch is not queued, yet FDone is still set and the consumer is woken to
        // see it.
        if (count > 0)
            FFull.push_back({std::move(batch), bytesRead});
        if (end) {
            FDone = true;
            FError = error;
        }
        FNotEmpty.wakeOne();
        if (end)
            return;
    }
}
