#include "ImportNotices.h"

void TImportNotices::Started()
{
    FNotices.Send(ImportStarted, 0);
}

void TImportNotices::Progress(quint8 kind, const TImportCounts& counts)
{
    FNotices.Update(kind, kind == ImportInserted ? counts.New : kind == ImportUpdated ? counts.Updated : counts.Failed);
}

void TImportNotices::Position(qint64 bytesRead, qint64 totalBytes)
{
    FNotices.Update(ImportPosition, int(qBound<qint64>(0, bytesRead, totalBytes) * ImportPositionScale / totalBytes));
}

void TImportNotices::Ended(const TImportCounts&, const QString&)
{
    FNotices.Send(ImportFinished, 0);
}
