#pragma once

#include "CSVReader.h"

#include <QLocale>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>
#include <deque>
#include <memory>
#include <vector>

class TRecordSource;

/// One record of the export as the import run takes it.
struct TParsedLine
{
    TCSVReader::TLineKind Kind = TCSVReader::lkBlank;
    TDBOrderDetailModel Order;
};

/// Reads and converts records on a thread of its own, at most a few batches ahead of the consumer. Every
/// record the source yields becomes one line: an order, a failure (a record too short or too long, or a
/// value that does not convert) or a blank line.
///
/// Threads: Next and ErrorText are for the consuming thread only; the source belongs to the helper thread
/// from construction until destruction.
class TLinePipe
{
public:
    TLinePipe(TRecordSource& source, const TCSVReader::TColumns& columns, const QLocale& locale);
    ~TLinePipe();
    TLinePipe(const TLinePipe&) = delete;
    TLinePipe& operator=(const TLinePipe&) = delete;

    /// The next line, valid until the next call; false at the end of the file or after a read error.
    bool Next(TParsedLine*& line);
    /// Why reading stopped early; empty at the end of the file.
    QString ErrorText() const;

private:
    static constexpr size_t LinesPerBatch = 256;
    static constexpr size_t BatchesAhead = 4;

    void Produce();

    TRecordSource& FSource;
    const TCSVReader::TColumns FColumns;
    const QLocale FLocale;
    mutable QMutex FLock;
    QWaitCondition FNotEmpty;
    QWaitCondition FNotFull;
    std::deque<std::vector<TParsedLine>> FFull;
    bool FDone = false;
    bool FStop = false;
    QString FError;
    std::vector<TParsedLine> FCurrent;
    size_t FIndex = 0;
    const std::unique_ptr<QThread> FThread; ///< last: starts once everything above is in place
};
