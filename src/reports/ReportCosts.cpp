#include "ReportCosts.h"

#include "store/OrderCosts.h"

#include <algorithm>

void TOrderCostShares::Add(const TOrderCost& cost)
{
    FShares.push_back({cost.RowId, cost.GoodsCents + cost.PackagingCents + cost.PostageCents, cost.UncostedItems});
}

void TOrderCostShares::Seal()
{
    std::sort(FShares.begin(), FShares.end(), [](const TShare& a, const TShare& b) { return a.RowId < b.RowId; });
}

bool TOrderCostShares::Find(qint64 rowId, qint64& costCents, qint64& uncostedItems) const
{
    const auto it = std::lower_bound(
        FShares.begin(), FShares.end(), rowId, [](const TShare& share, qint64 id) { return share.RowId < id; });
    if (it == FShares.end() || it->RowId != rowId)
        return false;
    costCents = it->CostCents;
    uncostedItems = it->Uncosted;
    return true;
}
