/*
 * Collects cost shares per order. Seal then builds one of two lookups: a dense slot table indexed
 * by rowid offset when the rowids lie close together, or a sort by rowid for binary search. Find
 * picks the path by whether FSlots is empty.
 */
#include "ReportCosts.h"

#include "store/OrderCosts.h"

#include <algorithm>
#include <limits>

void TOrderCostShares::Add(const TOrderCost& cost)
{
    // The order's cost is its goods, packaging and postage cents added together.
    FShares.push_back({cost.RowId, cost.GoodsCents + cost.PackagingCents + cost.PostageCents, cost.UncostedItems});
}

void TOrderCostShares::Seal()
{
    FSlots.clear();
    if (FShares.empty())
        return;
    const auto [low, high] = std::minmax_element(
        FShares.begin(), FShares.end(), [](const TShare& a, const TShare& b) { return a.RowId < b.RowId; });
    const quint64 span = quint64(high->RowId) - quint64(low->RowId);
    // Slots are used when the rowid span is under four times the share count. For example, 1000
    // shares over rowids 5000 to 7999 (span 2999) qualify. The count limit keeps every index
    // within qint32.
    if (span < quint64(FShares.size()) * 4 && FShares.size() < size_t(std::numeric_limits<qint32>::max())) {
        FFirstRowId = low->RowId;
        FSlots.assign(size_t(span) + 1, -1);
        for (size_t i = 0; i < FShares.size(); ++i) {
            qint32& slot = FSlots[size_t(FShares[i].RowId - FFirstRowId)];
            if (slot < 0) // the first share told of a row, as the sorted search finds it
                slot = qint32(i);
        }
        return;
    }
    // The sort is stable, so among shares with the same rowid the first one added is the one
    // lower_bound finds, as the slot table does.
    std::stable_sort(
        FShares.begin(), FShares.end(), [](const TShare& a, const TShare& b) { return a.RowId < b.RowId; });
}

bool TOrderCostShares::Find(qint64 rowId, qint64& costCents, qint64& uncostedItems) const
{
    if (!FSlots.empty()) {
        // Unsigned: a rowid below the first wraps past the slots' end.
        const quint64 at = quint64(rowId) - quint64(FFirstRowId);
        if (at >= FSlots.size() || FSlots[size_t(at)] < 0)
            return false;
        const TShare& share = FShares[size_t(FSlots[size_t(at)])];
        costCents = share.CostCents;
        uncostedItems = share.Uncosted;
        return true;
    }
    // On the sorted path, lower_bound finds the first share at or after rowId. No exact match
    // means an unknown order.
    const auto it = std::lower_bound(
        FShares.begin(), FShares.end(), rowId, [](const TShare& share, qint64 id) { return share.RowId < id; });
    if (it == FShares.end() || it->RowId != rowId)
        return false;
    costCents = it->CostCents;
    uncostedItems = it->Uncosted;
    return true;
}
