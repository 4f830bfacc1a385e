#pragma once

#include "ColumnMap.h"
#include "base/WorkerProgress.h"

#include <QtGlobal>

/// The running counts of one import run.
struct TImportCounts
{
    int New = 0;
    int Updated = 0;
    int Failed = 0;
};

/// Hears how an import run goes: a worker's sink (see TProgressSink) whose steps are bytes of the file, and
/// every order besides. Called on the run's own thread, in file order; the run waits while a call is handled.
/// The import window forwards the calls to its windows, the headless import prints them, tests record them.
///
/// - Started(totalBytes): the file is open, nothing is read yet; totalBytes is 0 when the size is not known
///   (a pipe).
/// - Progress(bytesRead, totalBytes): how far the run has read the file, at most once an interval and only
///   when it moved on; the last position before Ended, also of a stopped or failed run, and the whole when
///   the run read to the end. Never when totalBytes is 0.
/// - HeaderRead(columns): the header is read, before any order (what it lacks or holds unrecognised).
/// - Counted: every order, never throttled.
/// - Ended(bytesRead, error): the run is over; error says why it ended early, empty when it read the whole
///   file or was asked to stop. The counts of the orders really stored (a batch that could not be committed
///   is not counted) are the reader's by then.
class TImportListener : public TProgressSink
{
public:
    virtual void HeaderRead(const TColumnMap& columns) { Q_UNUSED(columns); }
    /// One more order: kind ImportInserted, ImportUpdated or ImportFailed (base/EventManager.h), and the
    /// counts after it.
    virtual void Counted(quint8 kind, const TImportCounts& counts)
    {
        Q_UNUSED(kind);
        Q_UNUSED(counts);
    }
};
