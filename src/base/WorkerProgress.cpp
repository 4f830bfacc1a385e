/*
 * Throttled progress reporting, and the worker run that always ends with a final count, Ended and
 * Finished.
 */
#include "WorkerProgress.h"

void TWorkerProgress::Start(qint64 total)
{
    FStarted = true;
    FTotal = total;
    FThrottle.Restart();
    if (FSink)
        FSink->Started(total);
}

void TWorkerProgress::Advance(qint64 done)
{
    FDone = done;
    if (!FSink || !FThrottle.Due())
        return;
    FSink->Progress(done, FTotal);
    FReported = done;
    FThrottle.Restart();
}

void TWorkerProgress::End(const QString& error)
{
    if (!FSink)
        return;
    // A last Progress is sent only when the final count was not heard yet, e.g. done 100 after a
    // throttled report of 97.
    if (FStarted && FDone != FReported)
        FSink->Progress(FDone, FTotal);
    FReported = FDone;
    FSink->Ended(FDone, error);
}

void TWorker::Execute()
{
    Run();
    FProgress.End(FErrorText);
    emit Finished();
}
