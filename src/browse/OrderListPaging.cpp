/*
 * Pure functions that map the current page, the page count and a user action to the page to load,
 * with 0 meaning stay, plus the texts of the status bar, the jump list and the totals panel. The 0
 * result fits the controller's SetPage, which makes no change for it.
 */
#include "OrderListPaging.h"

#include "OrderListColumns.h"

int TOrderListPaging::First(int currentPage, int)
{
    return currentPage != 1 ? 1 : 0;
}

int TOrderListPaging::Prev(int currentPage, int)
{
    return currentPage >= 2 ? currentPage - 1 : 0;
}

int TOrderListPaging::Next(int currentPage, int pageCount)
{
    // qMin keeps the step within the count; page 3 of 3, or any page with a count of 0, gives 0.
    return currentPage < pageCount ? qMin(currentPage + 1, pageCount) : 0;
}

int TOrderListPaging::Last(int currentPage, int pageCount)
{
    return currentPage != pageCount ? pageCount : 0;
}

int TOrderListPaging::Jump(int currentPage, int pageCount, int position)
{
    // position is the zero-based jump list entry, so position 4 names page 5; a position past the
    // last page names no page.
    if (position < 0 || position >= pageCount)
        return 0;
    return position + 1 != currentPage ? position + 1 : 0;
}

int TOrderListPaging::TypedPage(const QString& text, int currentPage, int pageCount)
{
    if (pageCount < 1)
        return 0;
    // Digits typed after the caption the box showed ("第1页25") are the page asked for, not "125".
    const int caption = text.lastIndexOf(QStringLiteral("页"));
    const QString tail = caption >= 0 ? text.mid(caption + 1) : QString();
    QString digits;
    for (const QChar c : tail.isEmpty() ? text : tail)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    bool ok = false;
    // Taking at most 12 digits keeps toLongLong from overflowing. "第1页25" reads its tail "25";
    // "第250页" has an empty tail, so the whole text gives "250"; a text with no digits fails here
    // and gives 0.
    const qlonglong typed = digits.left(12).toLongLong(&ok);
    if (!ok)
        return 0;
    // The value is clamped: a typed 0 becomes page 1, and 999 with 40 pages becomes 40.
    const int page = int(qBound(qlonglong(1), typed, qlonglong(pageCount)));
    return page != currentPage ? page : 0;
}

QString TOrderListPaging::PageInfoText(int rows, int total, int currentPage, int pageCount)
{
    return QStringLiteral("记录数: %1/%2  页数: %3/%4").arg(rows).arg(total).arg(currentPage).arg(pageCount);
}

QString TOrderListPaging::JumpPageText(int page)
{
    return QStringLiteral("第%1页").arg(page);
}

QString TOrderListPaging::TotalsText(const TOrderTotals& t, const QLocale& locale)
{
    return QStringLiteral("销量:%1 销售额:%2 邮费:%3 应付积分:%4 实付积分:%5 返点积分:%6")
        .arg(t.TotalItemCount)
        .arg(TOrderListColumns::Money(t.TotalPay, locale), TOrderListColumns::Money(t.TotalPostage, locale))
        .arg(t.TotalPayScore)
        .arg(t.TotalActualScore)
        .arg(t.TotalBackScore);
}
