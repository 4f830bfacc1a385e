#pragma once

#include <QString>
#include <QtGlobal>

/// The running counts of one import run.
struct TImportCounts
{
    int New = 0;
    int Updated = 0;
    int Failed = 0;
};

/// Receives the progress of an import run. Called on the run's own thread, in file order; the run waits
/// while a call is handled. The import window forwards the calls to its windows, the headless import prints
/// them, tests record them.
class TImportListener
{
public:
    virtual ~TImportListener() = default;
    /// The file is open; nothing is read yet.
    virtual void Started() { }
    /// One more order: kind ImportInserted, ImportUpdated or ImportFailed (base/EventManager.h), and the
    /// counts after it.
    virtual void Progress(quint8 kind, const TImportCounts& counts)
    {
        Q_UNUSED(kind);
        Q_UNUSED(counts);
    }
    /// How far the run has read the file, out of totalBytes (never 0); now and then, when it moves on, and
    /// once with the whole when the run read to the end. Not for a file whose size is not known (a pipe).
    virtual void Position(qint64 bytesRead, qint64 totalBytes)
    {
        Q_UNUSED(bytesRead);
        Q_UNUSED(totalBytes);
    }
    /// The run has ended. The counts are those of the orders really stored (a batch that could not be
    /// committed is not counted); error says why the run ended early, empty when it read the whole file or
    /// was asked to stop.
    virtual void Ended(const TImportCounts& counts, const QString& error)
    {
        Q_UNUSED(counts);
        Q_UNUSED(error);
    }
};
