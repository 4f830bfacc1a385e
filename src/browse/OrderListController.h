#pragma once

#include "OrderFilterControls.h"
#include "store/DataModule1.h"

#include <QList>
#include <QString>
#include <QStringList>

/// What loading a page gives the main window to show.
struct TOrderPage
{
    int Rows = 0; ///< orders on the page
    int Total = 0; ///< orders matching the filter, on every page
    TOrderTotals Totals; ///< sums over every matching order; read on page 1 only
    bool TotalsRead = false; ///< page 1 was loaded, so Totals is fresh
    bool StoreEmpty = false; ///< nothing matches because the store holds no order at all
};

/// The main list without its widgets: the filter, the text search that holds for every page of its result,
/// the page shown and the page count, the column the whole selection is sorted by, and the loading through
/// the data module. The window gathers its controls into a TFilterControls, calls this and shows what it returns.
/// Window thread only (it uses the window's connection).
class TOrderListController
{
public:
    explicit TOrderListController(TDataModule1* dataModule);

    /// 全部商品 and the store's item titles: the item list's entries.
    QStringList ItemTitleChoices();
    /// The status list's entries ("所有状态" first); also reads the store's first and last order dates.
    QStringList ReadStoreChoices();
    TDateTime FirstOrderDate() const { return FFirstOrderDate; }
    TDateTime LastOrderDate() const { return FLastOrderDate; }
    /// Where the store's first and last order dates are kept, for the quick date-range menu to read.
    const TDateTime* FirstOrderDateValue() const { return &FFirstOrderDate; }
    const TDateTime* LastOrderDateValue() const { return &FLastOrderDate; }

    /// A 查询: the three search texts, trimmed, hold for every page until ClearSearch. Returns them as they
    /// are kept, for the search boxes to show.
    TFilterControls Search(const QString& orderId, const QString& username, const QString& logisticsId);
    /// Drops the text search: a change of the other filters starts a new list.
    void ClearSearch() { FSearch = TFilterControls(); }
    /// The item list's choice; entry 0 is every item.
    void ChooseItemTitle(int index, const QString& text);
    /// No filter at all, the search dropped.
    void ResetFilter();
    /// The search kept and the status and date controls into the filter; the item title stays as chosen.
    void ReadFilter(const TFilterControls& controls);
    const TOrderFilter& Filter() const { return FFilter; }

    /// The store holds at least one order.
    bool StoreHasOrders() { return FDataModule->GetOrderCount() >= 1; }

    int CurrentPage() const { return FCurrentPage; }
    int PageCount() const { return FPageCount; }
    /// Page 1 next, with one page assumed until it is loaded: after a new filter or notice.
    void Restart();
    /// Page to load next; false (nothing changes) for 0 or less, which the paging rules give for "stay".
    bool SetPage(int page);
    /// Loads page CurrentPage with the search kept and these controls, in the order SortBy chose.
    TOrderPage LoadCurrentPage(const TFilterControls& controls);
    const QList<TDBOrderDetailModel>& PageOrders() const { return FPageOrders; }
    /// Empties the page (before the list model is told so).
    void ClearPage() { FPageOrders.clear(); }

    /// Sorts every order of the selection (not only the page) by the column of that caption (full-set column
    /// number column): largest first, then the other way at each further click on the same column. The sort
    /// holds for every page and filter until another column is chosen; page 1 is loaded next. False (nothing
    /// changes) for a column with no comparison.
    bool SortBy(const QString& caption, int column);
    /// Full-set number of the column the list is sorted by; -1 in the list's own order (newest first).
    int SortedColumn() const { return FSortedColumn; }
    /// The true direction of that sort.
    Qt::SortOrder SortedOrder() const { return FOrder.Descending ? Qt::DescendingOrder : Qt::AscendingOrder; }
    const TOrderListOrder& Order() const { return FOrder; }

private:
    TDataModule1* FDataModule;
    TDateTime FFirstOrderDate = 0;
    TDateTime FLastOrderDate = 0;
    int FCurrentPage = 0;
    int FPageCount = 0;
    TOrderFilter FFilter;
    TFilterControls FSearch; ///< the search boxes' texts at the last 查询; the other members unused
    QList<TDBOrderDetailModel> FPageOrders;
    int FSortedColumn = -1;
    TOrderListOrder FOrder;
};
