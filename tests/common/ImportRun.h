#pragma once

#include "common/FreshStore.h"
#include "import/CSVReader.h"
#include "import/ImportListener.h"

// Asks the run to stop once `StopAt` orders are counted: the batch under way is rolled back, those before stay.
class TImportStopper : public TImportListener
{
public:
    TCSVReader* Reader = nullptr;
    int StopAt = -1;
    void Counted(quint8, const TImportCounts& counts) override
    {
        if (StopAt > 0 && counts.New + counts.Updated == StopAt)
            Reader->RequestStop();
    }
};

// Imports a file into the store in batches of 50; with `stopAt`, stopped once that many orders are counted.
inline bool ImportInBatches(TFreshStore& s, const QString& file, int stopAt = -1)
{
    TImportStopper stopper;
    stopper.StopAt = stopAt;
    TCSVReader reader(file, s.File(), &stopper);
    stopper.Reader = &reader;
    reader.SetBatchSize(50);
    reader.Execute();
    return reader.ErrorText().isEmpty() && reader.Stopped() == (stopAt > 0);
}
