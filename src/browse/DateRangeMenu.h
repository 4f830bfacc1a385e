#pragma once

#include "base/DateRange.h"

#include <QDateTime>
#include <QList>
#include <QString>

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

/// The entries of the quick date-range menu (names and captions) and which range of TDateRange each gives.
/// No state: the entries are computed afresh from the clock and the window's first and last order dates every
/// time the menu opens. The entry names are fixed, and some say less than they seem: pop_ThreeDay is 前天 (the day
/// before yesterday, two days back) and pop_FourDay 大前天 (three days back); s_DN is the whole calendar month N
/// months back, while s_D6_6 (最近半年) and s_D12_12 (最近一年) run from six or twelve months ago up to now.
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

    static QDateTime SystemClock() { return QDateTime::currentDateTime(); }
};
