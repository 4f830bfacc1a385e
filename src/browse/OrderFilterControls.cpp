/*
 * Converts a snapshot of the filter controls into the order filter. Search edits are trimmed and
 * their placeholders dropped, a status index of 0 or below means any status, and dates are cut to
 * whole seconds.
 */
#include "OrderFilterControls.h"

#include "base/DateTimeValue.h"

namespace {
// Drops the milliseconds. An invalid time counts as midnight, and an invalid date gives 0.
TDateTime wholeSeconds(const QDate& date, const QTime& time)
{
    const QTime t = time.isValid() ? QTime(time.hour(), time.minute(), time.second()) : QTime(0, 0);
    return date.isValid() ? DateTimeFromParts(date, t) : 0;
}
} // namespace

QString TOrderFilterControls::SearchValue(const QString& text, const QString& placeholder)
{
    const QString value = text.trimmed();
    return value == placeholder ? QString() : value;
}

void TOrderFilterControls::Read(const TFilterControls& c, TOrderFilter& filter)
{
    filter.OrderID = SearchValue(c.OrderIdText, OrderIdPlaceholder);
    filter.Username = SearchValue(c.UsernameText, UsernamePlaceholder);
    filter.LogisticsID = SearchValue(c.LogisticsIdText, LogisticsIdPlaceholder);
    // Index 0 and a negative index (nothing selected) both leave the status empty.
    filter.OrderStatus = c.StatusIndex <= 0 ? QString() : c.StatusText;
    filter.UserPayID.clear();
    filter.OrderRemark.clear();
    filter.StartDateTime = wholeSeconds(c.StartDate, c.StartTime);
    filter.EndDateTime = wholeSeconds(c.EndDate, c.EndTime);
}

QString TOrderFilterControls::ItemTitleFilter(int index, const QString& text)
{
    return index == 0 ? QString() : text;
}
