#include "LinePipe.h"

#include "CSVStream.h"

TLinePipe::TLinePipe(TCSVStream& stream, const TCSVReader::TColumns& columns, const QLocale& locale)
    : FStream(stream)
    , FColumns(columns)
    , FLocale(locale)
    , FThread(QThread::create([this] { Produce(); }))
{
    FThread->start();
}

TLinePipe::~TLinePipe()
{
    {
        QMutexLocker locker(&FLock);
        FStop = true;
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
        if (FFull.empty())
            return false;
        FCurrent = std::move(FFull.front());
        FFull.pop_front();
        FIndex = 0;
        FNotFull.wakeOne();
    }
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
    const auto field = [this](int i) { return FStream.Field(i); };
    for (;;) {
        std::vector<TParsedLine> batch(LinesPerBatch);
        size_t count = 0;
        bool end = false;
        QString error;
        while (count < LinesPerBatch) {
            const TCSVStream::TResult result = FStream.Next();
            if (result != TCSVStream::crRecord) {
                end = true;
                if (result == TCSVStream::crError)
                    error = QStringLiteral("读取文件出错: %1").arg(FStream.ErrorString());
                break;
            }
            TParsedLine& line = batch[count++];
            // A record that ran on past the longest one kept is one failure, however many lines it took.
            line.Kind = FStream.IsBroken()
                ? TCSVReader::lkFailed
                : TCSVReader::ReadOrder(FStream.FieldCount(), field, FColumns, FLocale, line.Order);
        }
        batch.resize(count);
        QMutexLocker locker(&FLock);
        while (FFull.size() >= BatchesAhead && !FStop)
            FNotFull.wait(&FLock);
        if (FStop)
            return;
        if (count > 0)
            FFull.push_back(std::move(batch));
        if (end) {
            FDone = true;
            FError = error;
        }
        FNotEmpty.wakeOne();
        if (end)
            return;
    }
}
