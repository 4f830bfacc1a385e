/*
 * Forwards an import run's listener calls as WM_ORDER_IMPORT notices: the start and the end are
 * sent, and the position and counts are updated.
 */
#include "ImportNotices.h"

void TImportNotices::Started(qint64)
{
    FNotices.Send(ImportStarted, 0);
}

void TImportNotices::Progress(qint64 bytesRead, qint64 totalBytes)
{
    // A pipe's size is 0, so it gives no position; the clamp keeps the position within
    // 0..ImportPositionScale, so 50 of 200 bytes gives a quarter of the scale.
    if (totalBytes > 0)
        FNotices.Update(
            ImportPosition, int(qBound<qint64>(0, bytesRead, totalBytes) * ImportPositionScale / totalBytes));
}

void TImportNotices::Counted(quint8 kind, const TImportCounts& counts)
{
    FNotices.Update(kind, kind == ImportInserted ? counts.New : kind == ImportUpdated ? counts.Updated : counts.Failed);
}

void TImportNotices::Ended(qint64, const QString&)
{
    FNotices.Send(ImportFinished, 0);
}
