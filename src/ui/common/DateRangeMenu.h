#pragma once

#include "base/DateTimeValue.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

/// Where the quick date-range menu is shown; the windows differ in a few entries.
enum class TDateRangeMenuKind { Main, Report, Export };

/// One line of the quick date-range menu: an entry (name and caption) or a separator.
struct TDateRangeEntry
{
    QString Name;
    QString Caption;
    bool Separator = false;
    bool Default = false;
};

/// The source of "now"; tests fix it.
using TClock = std::function<QDateTime()>;

/// The entries of the quick date-range menu and the range each gives. No state: the entries are computed
/// afresh from the clock and the window's first and last order dates every time the menu opens.
class TDateRangeMenu
{
public:
    /// Prefix of the year entries' names; the year follows in decimal digits.
    static inline const QString YearPrefix = QStringLiteral("pop_CYear");

    static QList<TDateRangeEntry> Entries(
        TDateRangeMenuKind kind, const QDateTime& now, TDateTime firstOrderDate, TDateTime lastOrderDate);

    /// The range of the entry of that name; false (start and end untouched) for an unknown name.
    /// The ends of 本月 and 今年 keep the clock's fraction of a second.
    static bool Range(const QString& name, const QDateTime& now, TDateTime firstOrderDate, TDateTime lastOrderDate,
        TDateTime& start, TDateTime& end);

    /// The year entries' years, newest first: one per whole span of 365.25 days between the two dates,
    /// counted up from the first date's year.
    static QList<int> Years(TDateTime firstOrderDate, TDateTime lastOrderDate);

    static QDateTime SystemClock() { return QDateTime::currentDateTime(); }
};

/// A date-time value from a calendar date and a time of day, without going through a time zone.
TDateTime DateTimeFromParts(const QDate& date, const QTime& time);
/// The calendar date and time of day (to the millisecond) of a date-time value.
void SplitDateTime(TDateTime value, QDate& date, QTime& time);
