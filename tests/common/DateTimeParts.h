#pragma once

#include "base/DateTimeValue.h"

#include <QDate>
#include <QString>
#include <QTime>

/// A date-time value from its parts, for tables of ranges.
inline TDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return DateTimeFromParts(QDate(y, mo, d), QTime(h, mi, s, ms));
}

/// A date-time value as "yyyy-MM-dd HH:mm:ss.zzz", so a failed comparison shows both values readably.
inline QString text(TDateTime value)
{
    QDate date;
    QTime time;
    SplitDateTime(value, date, time);
    return date.toString("yyyy-MM-dd") + ' ' + time.toString("HH:mm:ss.zzz");
}
