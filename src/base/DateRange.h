#pragma once

#include "base/DateTimeValue.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

class QTextStream;

/// The source of "now"; tests fix it.
using TClock = std::function<QDateTime()>;

/// A span of date-time values, both ends included, and the quick ranges the windows offer. Every range is
/// worked out from a "now" the caller passes in (its date is today), never from the system clock.
struct TDateRange
{
    TDateTime Start = 0;
    TDateTime End = 0;

    /// The whole day daysBack days before today: 00:00:00 to 23:59:59 (0 today, 1 yesterday, 2 the day
    /// before yesterday …).
    static TDateRange Day(const QDateTime& now, int daysBack);
    /// From 00:00:00 seven days back to the end of today: eight calendar days.
    static TDateRange LastWeek(const QDateTime& now);
    /// From the first of this month to now, now's fraction of a second kept.
    static TDateRange MonthToNow(const QDateTime& now);
    /// From 1 January to now, now's fraction of a second kept.
    static TDateRange YearToNow(const QDateTime& now);
    /// From the same date and time months calendar months back to now, both ends to the whole second. A day
    /// the earlier month lacks becomes its last day (31 August, six months back: 28 or 29 February).
    static TDateRange MonthsToNow(const QDateTime& now, int months);
    /// The calendar month monthsBack months before this one: its first day 00:00:00 to its last day 23:59:59,
    /// so that an order at midnight on the 1st falls in one month only.
    static TDateRange WholeMonth(const QDateTime& now, int monthsBack);
    /// 1 January 00:00:00 to 31 December 23:59:59 of that year.
    static TDateRange WholeYear(int year);

    /// The years a span of dates reaches into, newest first: one per whole span of 365.25 days between the
    /// two dates, counted up from the first date's year.
    static QList<int> SpannedYears(TDateTime first, TDateTime last);
};

/// Which end of a range a time given on the command line is.
enum class TRangeEnd { Start, End };

/// A time as every headless command takes it: "yyyy-MM-dd hh:mm:ss", or a date alone, which means the whole
/// day: its 00:00:00 at the start of a range and its 23:59:59 at the end. False for a text of any other form.
bool ParseRangeTime(const QString& text, TRangeEnd end, TDateTime& value);
/// The text of a headless command's --`option` read as ParseRangeTime reads it (an empty text leaves `value`);
/// false, with the reason on `err`, for a text of another form.
bool ReadCommandTime(const QString& text, const char* option, TRangeEnd end, TDateTime& value, QTextStream& err);
