#pragma once

#include "OrderLine.h"
#include "store/ItemFields.h"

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
    TLineKind Kind = lkBlank;
    TDBOrderDetailModel Order; ///< of an order report
    TOrderInfoRecord Info; ///< of an order report: its columns kept beside the orders table
    TItemRecord Item; ///< of an item report
    TLineNote Note; ///< why it failed, and what was odd about a line read
    qint64 Record = 0; ///< its line (a workbook's row) number, from 1; 0 when not known
};

/// Reads and converts records on a thread of its own, at most a few batches ahead of the consumer. Every
/// record the source yields becomes one line: an order (with its extra columns) or an item, a failure (see
/// ReadOrder and ReadItem; also a record too long to keep) with its reason, or a blank line.
///
/// Threads: Next and ErrorText are for the consuming thread only; the source belongs to the helper thread
/// from construction until destruction.
class TLinePipe
{
public:
    TLinePipe(TRecordSource& source, const TColumnMap& columns, const QLocale& locale);
    ~TLinePipe();
    TLinePipe(const TLinePipe&) = delete;
    TLinePipe& operator=(const TLinePipe&) = delete;

    /// The next line, valid until the next call; false at the end of the file or after a read error.
    bool Next(TParsedLine*& line);
    /// Why reading stopped early; empty at the end of the file.
    QString ErrorText() const;
    /// How far the source had been read when the line Next gave last was read (a batch at a time), out of
    /// TotalBytes (0 when not known).
    qint64 BytesRead() const { return FCurrentBytes; }
    qint64 TotalBytes() const { return FTotalBytes; }

private:
    static constexpr size_t LinesPerBatch = 256;
    static constexpr size_t BatchesAhead = 4;

    void Produce();

    TRecordSource& FSource;
    const TColumnMap FColumns;
    const QLocale FLocale;
    mutable QMutex FLock;
    QWaitCondition FNotEmpty;
    QWaitCondition FNotFull;
    struct TBatch
    {
        std::vector<TParsedLine> Lines;
        qint64 BytesRead = 0; ///< the source's, after the batch's last line
    };
    std::deque<TBatch> FFull;
    bool FDone = false;
    bool FStop = false;
    QString FError;
    std::vector<TParsedLine> FCurrent;
    size_t FIndex = 0;
    qint64 FCurrentBytes = 0;
    const qint64 FTotalBytes;
    const std::unique_ptr<QThread> FThread; ///< last: starts once everything above is in place
};
