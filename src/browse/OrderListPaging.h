#pragma once

#include "store/DataModule1.h"

#include <QLocale>
#include <QString>
#include <QStringList>

/// The paging rules of the order list and the texts of its status bar and page jump list. Each paging rule
/// takes the current page and the page count and gives the page to load, or 0 when nothing is to be loaded.
class TOrderListPaging
{
public:
    static int First(int currentPage, int pageCount);
    static int Prev(int currentPage, int pageCount);
    static int Next(int currentPage, int pageCount);
    static int Last(int currentPage, int pageCount);
    /// The user picked the entry at that position of the jump list.
    static int Jump(int currentPage, int pageCount, int position);

    /// A page number typed into the jump list ("250", "第250页", or typed after the page shown: "第1页250"): the
    /// page to load, kept within 1 to pageCount,
    /// or 0 when the text names no page or it is the page shown.
    static int TypedPage(const QString& text, int currentPage, int pageCount);

    /// "记录数: rows/total  页数: page/pages".
    static QString PageInfoText(int rows, int total, int currentPage, int pageCount);
    /// The page jump list's entry for a page: "第1页" ….
    static QString JumpPageText(int page);
    /// The totals panel, money in the locale's currency format.
    static QString TotalsText(const TOrderTotals& totals, const QLocale& locale = QLocale());
};
