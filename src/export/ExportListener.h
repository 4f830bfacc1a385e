#pragma once

#include <QString>

/// Receives the progress of an export run. Called on the run's thread; the run waits while a call is
/// handled. The export window forwards the calls as WM_ORDER_EXPORT notices, the headless export prints
/// them, tests record them.
class TExportListener
{
public:
    virtual ~TExportListener() = default;
    /// The selection holds rowCount orders (at least one); the file is not created yet. Notice kind 1.
    virtual void Started(int rowCount) { Q_UNUSED(rowCount); }
    /// Rows written so far. Notice kind 2.
    virtual void Progress(int written) { Q_UNUSED(written); }
    /// The run is over: also when nothing matched, when it was stopped and when it failed (error says why,
    /// empty otherwise). Notice kind 3.
    virtual void Ended(int written, const QString& error)
    {
        Q_UNUSED(written);
        Q_UNUSED(error);
    }
};
