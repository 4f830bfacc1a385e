#include "ImportNotices.h"

void TImportNotices::Started()
{
    FNotices.Send(ImportStarted, 0);
}

void TImportNotices::Progress(quint8 kind, const TImportCounts& counts)
{
    FNotices.Update(kind, kind == ImportInserted ? counts.New : kind == ImportUpdated ? counts.Updated : counts.Failed);
}

void TImportNotices::Ended(const TImportCounts&, const QString&)
{
    FNotices.Send(ImportFinished, 0);
}
