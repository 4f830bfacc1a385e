#include "DataModule1.h"

TDataModule1::TDataModule1()
{
    // The writer keeps statements on the connection: they go before it closes or opens afresh.
    FConnection.SetReleaseStatements([this] { FWriter.ResetStatements(); });
}
