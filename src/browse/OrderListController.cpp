/*
 * Keeps the order list's state apart from its widgets: the text search fixed at the last 查询, the
 * filter, the current page and page count, and the sort column with its direction. It loads pages
 * through the data module. Search stores trimmed texts, and ReadFilter puts them over every later
 * set of controls, so a page load uses the kept search and not what the boxes show now.
 * ReadStoreChoices must run before the first and last order dates hold anything. SortBy and
 * Restart go back to page 1, with one page assumed until LoadCurrentPage sets the real count.
 */
#include "OrderListController.h"

#include "OrderSort.h"

TOrderListController::TOrderListController(TDataModule1* dataModule)
    : FDataModule(dataModule)
{ }

QStringList TOrderListController::ItemTitleChoices()
{
    QStringList titles;
    FDataModule->GetItemTitles(titles);
    // Entry 0 is the every-item choice, so the store's titles follow from index 1, which matches
    // the index ChooseItemTitle receives.
    titles.prepend(QStringLiteral("全部商品"));
    return titles;
}

QStringList TOrderListController::ReadStoreChoices()
{
    QStringList statuses;
    FDataModule->GetOrderStatusList(statuses);
    // This fills the date members that the quick date-range menu reads through FirstOrderDateValue
    // and LastOrderDateValue.
    FDataModule->GetFirstLastOrderDate(FFirstOrderDate, FLastOrderDate);
    return statuses;
}

TFilterControls TOrderListController::Search(
    const QString& orderId, const QString& username, const QString& logisticsId)
{
    FSearch.OrderIdText = orderId.trimmed();
    FSearch.UsernameText = username.trimmed();
    FSearch.LogisticsIdText = logisticsId.trimmed();
    return FSearch;
}

void TOrderListController::ChooseItemTitle(int index, const QString& text)
{
    FFilter.ItemTitle = TOrderFilterControls::ItemTitleFilter(index, text);
}

void TOrderListController::ResetFilter()
{
    ClearSearch();
    FFilter = TOrderFilter();
}

void TOrderListController::ReadFilter(const TFilterControls& controls)
{
    TFilterControls c = controls;
    // The search the seller last asked for, which holds for every page of its result.
    c.OrderIdText = FSearch.OrderIdText;
    c.UsernameText = FSearch.UsernameText;
    c.LogisticsIdText = FSearch.LogisticsIdText;
    TOrderFilterControls::Read(c, FFilter);
}

void TOrderListController::Restart()
{
    FCurrentPage = 1;
    FPageCount = 1;
}

bool TOrderListController::SetPage(int page)
{
    if (page < 1)
        return false;
    FCurrentPage = page;
    return true;
}

TOrderPage TOrderListController::LoadCurrentPage(const TFilterControls& controls)
{
    // The previous page's orders are dropped before the query fills the list for this page.
    FPageOrders.clear();
    ReadFilter(controls);
    TOrderPage page;
    page.Rows = FDataModule->QueryOrderPage(FPageOrders, FCurrentPage, FFilter, page.Total, page.Totals, FOrder);
    // The totals count as fresh only on page 1; on other pages the caller keeps the sums it
    // already shows.
    page.TotalsRead = FCurrentPage == 1;
    // Zero matches alone does not mean the store is empty: the count of all orders tells a filter
    // that is too narrow apart from a store with no order.
    page.StoreEmpty = page.Total == 0 && FDataModule->GetOrderCount() < 1;
    // The page count comes from the matching total, so the paging rules see the true last page
    // after each load.
    FPageCount = FDataModule->GetPageCount(page.Total);
    return page;
}

bool TOrderListController::SortBy(const QString& caption, int column)
{
    const QString storeColumn = TOrderSort::StoreColumn(caption);
    if (storeColumn.isEmpty())
        return false;
    // "My biggest orders" first; the same header again turns the list round.
    const bool again = column == FSortedColumn && storeColumn == FOrder.Column;
    // For example, a first click on a column gives descending order; a second click on the same
    // column and store column gives ascending; a click on another column gives descending again.
    FOrder.Descending = again ? !FOrder.Descending : true;
    FOrder.Column = storeColumn;
    FSortedColumn = column;
    Restart();
    return true;
}
