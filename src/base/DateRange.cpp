/*
 * Builds TDateRange spans from a "now" the caller passes in, and reads the times headless commands
 * take. Every value goes through DateTimeFromParts, so no time-zone conversion happens. dayStart
 * and dayEnd fix the 00:00:00 and 23:59:59 bounds that the whole-day ranges share.
 */
#include "DateRange.h"

#include <QTextStream>
#include <cmath>

namespace {
TDateTime dayStart(const QDate& date)
{
    return DateTimeFromParts(date, QTime(0, 0));
}

TDateTime dayEnd(const QDate& date)
{
    return DateTimeFromParts(date, QTime(23, 59, 59));
}

QDate monthStart(const QDate& date)
{
    return QDate(date.year(), date.month(), 1);
}

QTime wholeSeconds(const QTime& time)
{
    return QTime(time.hour(), time.minute(), time.second());
}
} // namespace

TDateRange TDateRange::Day(const QDateTime& now, int daysBack)
{
    const QDate day = now.date().addDays(-daysBack);
    return {dayStart(day), dayEnd(day)};
}

TDateRange TDateRange::LastWeek(const QDateTime& now)
{
    // Seven days back plus today: for now 2024-03-10, the range is 2024-03-03 00:00:00 to
    // 2024-03-10 23:59:59.
    return {dayStart(now.date().addDays(-7)), dayEnd(now.date())};
}

TDateRange TDateRange::MonthToNow(const QDateTime& now)
{
    return {dayStart(monthStart(now.date())), DateTimeFromParts(now.date(), now.time())};
}

TDateRange TDateRange::YearToNow(const QDateTime& now)
{
    return {dayStart(QDate(now.date().year(), 1, 1)), DateTimeFromParts(now.date(), now.time())};
}

TDateRange TDateRange::MonthsToNow(const QDateTime& now, int months)
{
    // Milliseconds are dropped from both ends alike, so both match the store's whole-second text.
    const QTime time = wholeSeconds(now.time());
    return {DateTimeFromParts(now.date().addMonths(-months), time), DateTimeFromParts(now.date(), time)};
}

TDateRange TDateRange::WholeMonth(const QDateTime& now, int monthsBack)
{
    const QDate month = monthStart(now.date().addMonths(-monthsBack));
    // The last day is the first of the next month less one day: February 2024 gives 2024-03-01 - 1
    // = 2024-02-29.
    return {dayStart(month), dayEnd(month.addMonths(1).addDays(-1))};
}

TDateRange TDateRange::WholeYear(int year)
{
    return {dayStart(QDate(year, 1, 1)), dayEnd(QDate(year, 12, 31))};
}

QList<int> TDateRange::SpannedYears(TDateTime first, TDateTime last)
{
    QDate firstDate;
    QTime unused;
    SplitDateTime(first, firstDate, unused);
    const int firstYear = firstDate.year();
    // Elapsed time, not calendar years: orders from November to the next October give one entry.
    const int spans = int(std::fabs(last - first) / 365.25);
    QList<int> years;
    // Counting down gives the newest year first.
    for (int year = firstYear + spans; year >= firstYear; --year)
        years << year;
    return years;
}

bool ParseRangeTime(const QString& text, TRangeEnd end, TDateTime& value)
{
    const QString t = text.trimmed();
    const QDateTime full = QDateTime::fromString(t, QLatin1String(StoreDateTimeFormat));
    if (full.isValid()) {
        value = DateTimeFromParts(full.date(), full.time());
        return true;
    }
    // The date-alone form is tried only after the full form fails, and `end` then chooses 23:59:59
    // or 00:00:00.
    const QDate date = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return false;
    value = end == TRangeEnd::End ? dayEnd(date) : dayStart(date);
    return true;
}

bool ReadCommandTime(const QString& text, const char* option, TRangeEnd end, TDateTime& value, QTextStream& err)
{
    // An empty option counts as success and leaves `value` unchanged, so the caller's default
    // stays.
    if (text.isEmpty() || ParseRangeTime(text, end, value))
        return true;
    err << QStringLiteral("--%1 的时间格式不正确: %2 (应为 \"yyyy-MM-dd hh:mm:ss\" 或 \"yyyy-MM-dd\")")
               .arg(QLatin1String(option), text)
        << Qt::endl;
    return false;
}
