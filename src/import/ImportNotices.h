#pragma once

#include "ImportListener.h"
#include "base/EventManager.h"

/// Hands an import run's progress to every subscribed window as WM_ORDER_IMPORT notices on the window
/// thread: the start and the end wait until every window has handled them, the counts and the position never
/// make the run wait (the windows get the latest ones whenever they get to them, always ones the run has
/// reached). The run throttles the position it sends; the windows coalesce whatever reaches them.
/// The import window uses it; so does the benchmark that times the window's path.
class TImportNotices : public TImportListener
{
public:
    void Started(qint64 totalBytes) override;
    void Progress(qint64 bytesRead, qint64 totalBytes) override;
    void Counted(quint8 kind, const TImportCounts& counts) override;
    void Ended(qint64 bytesRead, const QString& error) override;

private:
    TCoalescedNotices FNotices {WM_ORDER_IMPORT};
};
