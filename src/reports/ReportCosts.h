#pragma once

#include <QtGlobal>
#include <vector>

struct TOrderCost;

/// Each selected order's cost (goods, packaging and postage where the seller counts them) and its items without a
/// cost, by rowid, as the profit scan (ComputeProfit) tells them. Filled on one thread, then read from any.
class TOrderCostShares
{
public:
    void Add(const TOrderCost& cost);
    /// An order's cost as a summary keeps it (the options' packaging and postage added).
    void Add(qint64 rowId, qint64 costCents, qint64 uncostedItems)
    {
        FShares.push_back({rowId, costCents, uncostedItems});
    }
    /// After the last Add, before the first Find.
    void Seal();
    /// False for an order the scan did not hear of (it costs nothing then).
    bool Find(qint64 rowId, qint64& costCents, qint64& uncostedItems) const;

private:
    struct TShare
    {
        qint64 RowId;
        qint64 CostCents;
        qint64 Uncosted;
    };
    std::vector<TShare> FShares; ///< by rowid once sealed, unless FSlots holds them
    /// Where the rowids run with few gaps (a store's orders do): each rowid's place in FShares (-1: none), from
    /// FFirstRowId on; found in one step, and no sort of a million shares.
    std::vector<qint32> FSlots;
    qint64 FFirstRowId = 0;
};
