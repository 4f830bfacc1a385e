/*
 * Converts between Qt dates and times and a TDateTime day count from 1899-12-30, whose fraction is
 * the time of day, and builds the quick date-range menu on top of it. Entries lists the menu's
 * lines, each entry keyed by a fixed name. Range turns such a name back into a start and an end,
 * so the two functions must agree on every name. Neither keeps state: both take the clock's
 * reading and the first and last order dates as arguments.
 */
#include "DateRangeMenu.h"

#include <cmath>

namespace {
const QDate kEpoch(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;

// Name of the entry for the month that many months back, e.g. 3 gives "s_D3". Range checks
// incoming names against it.
QString monthName(int monthsBack)
{
    return QStringLiteral("s_D%1").arg(monthsBack);
}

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

// Drops the milliseconds, so the half-year and year ranges end on a whole second.
TDateTime nowToTheSecond(const QDateTime& now)
{
    const QTime t = now.time();
    return DateTimeFromParts(now.date(), QTime(t.hour(), t.minute(), t.second()));
}

// The same time of day that many months back. Qt's addMonths clamps the day, so six months back
// from 31 August lands on the last day of February.
TDateTime monthsBackToTheSecond(const QDateTime& now, int months)
{
    const QTime t = now.time();
    return DateTimeFromParts(now.date().addMonths(-months), QTime(t.hour(), t.minute(), t.second()));
}
} // namespace

TDateTime DateTimeFromParts(const QDate& date, const QTime& time)
{
    // Example: 1900-01-01 12:00 is 2 days after the epoch plus 43200000 / 86400000 = 0.5, giving
    // 2.5. 1899-12-29 06:00 gives -1 - 0.25 = -1.25.
    const qint64 days = kEpoch.daysTo(date);
    const double fraction = time.msecsSinceStartOfDay() / kMsPerDay;
    // Before the epoch the fraction still counts forward from midnight, as the OLE date does.
    return days >= 0 ? days + fraction : days - fraction;
}

void SplitDateTime(TDateTime value, QDate& date, QTime& time)
{
    // Whole days come from truncating toward zero, and the time from the size of the fraction,
    // which undoes both signs of DateTimeFromParts. For example, -1.25 splits into day -1
    // (1899-12-29) and 21600000 ms (06:00).
    double days = std::trunc(value);
    qint64 ms = std::llround(std::fabs(value - days) * kMsPerDay);
    // A fraction that rounds to a whole day, e.g. 2.99999999999, carries into the next day at
    // 00:00, so QTime never receives 86400000 ms.
    if (ms >= qint64(kMsPerDay)) {
        ms -= qint64(kMsPerDay);
        days += value >= 0 ? 1 : -1;
    }
    date = kEpoch.addDays(qint64(days));
    time = QTime::fromMSecsSinceStartOfDay(int(ms));
}

QList<int> TDateRangeMenu::Years(TDateTime firstOrderDate, TDateTime lastOrderDate)
{
    QDate firstDate;
    QTime unused;
    SplitDateTime(firstOrderDate, firstDate, unused);
    const int firstYear = firstDate.year();
    // Elapsed time, not calendar years: orders from November to the next October give one entry.
    const int spans = int(std::fabs(lastOrderDate - firstOrderDate) / 365.25);
    QList<int> years;
    // Example: a first order in 2020 with 800 days between the dates gives spans 2 and the list
    // 2022, 2021, 2020. Because of fabs, the order of the two dates does not matter.
    for (int year = firstYear + spans; year >= firstYear; --year)
        years << year;
    return years;
}

QList<TDateRangeEntry> TDateRangeMenu::Entries(
    TDateRangeMenuKind kind, const QDateTime& now, TDateTime firstOrderDate, TDateTime lastOrderDate)
{
    QList<TDateRangeEntry> entries;
    auto entry = [&entries](const QString& name, const QString& caption) {
        entries << TDateRangeEntry {name, caption, false, false};
    };
    auto separator = [&entries]() { entries << TDateRangeEntry {QString(), QString(), true, false}; };
    // Month entries from..to months back, captioned with that month's year and month. For example,
    // in March 2024, n = 1 gives 2024年-02月.
    auto months = [&](int from, int to) {
        for (int n = from; n <= to; ++n)
            entry(monthName(n), now.date().addMonths(-n).toString(QStringLiteral("yyyy年-MM月")));
    };

    // The report menu starts with a separator, leaves out 今年 and has no separator before the
    // years. The other two kinds build the same list.
    if (kind == TDateRangeMenuKind::Report)
        separator();
    entries << TDateRangeEntry {QStringLiteral("s_DALL"), QStringLiteral("所有时间范围"), false, true};
    entry(QStringLiteral("pop_Today"), QStringLiteral("今天"));
    entry(QStringLiteral("pop_Yestoday"), QStringLiteral("昨天"));
    entry(QStringLiteral("pop_ThreeDay"), QStringLiteral("前天"));
    entry(QStringLiteral("pop_FourDay"), QStringLiteral("大前天"));
    entry(QStringLiteral("pop_Week"), QStringLiteral("最近一周"));
    entry(QStringLiteral("pop_Tomonth"), QStringLiteral("本月"));
    if (kind != TDateRangeMenuKind::Report)
        entry(QStringLiteral("pop_ToYear"), QStringLiteral("今年"));
    separator();
    months(1, 6);
    separator();
    entry(QStringLiteral("s_D6_6"), QStringLiteral("最近半年"));
    separator();
    months(7, 12);
    separator();
    entry(QStringLiteral("s_D12_12"), QStringLiteral("最近一年"));
    if (kind != TDateRangeMenuKind::Report)
        separator();
    // Each year entry is named YearPrefix plus the year, e.g. pop_CYear2021, which Range parses
    // back.
    for (int year : Years(firstOrderDate, lastOrderDate))
        entry(YearPrefix + QString::number(year), QStringLiteral("%1年").arg(year));
    return entries;
}

bool TDateRangeMenu::Range(const QString& name, const QDateTime& now, TDateTime firstOrderDate, TDateTime lastOrderDate,
    TDateTime& start, TDateTime& end)
{
    const QDate today = now.date();
    const TDateTime nowValue = DateTimeFromParts(today, now.time());
    // One whole calendar day that many days back, from 00:00:00 to 23:59:59.
    auto days = [&](int back) {
        start = dayStart(today.addDays(-back));
        end = dayEnd(today.addDays(-back));
    };

    if (name == QLatin1String("s_DALL")) {
        start = firstOrderDate;
        end = lastOrderDate;
    } else if (name == QLatin1String("pop_Today")) {
        days(0);
    } else if (name == QLatin1String("pop_Yestoday")) {
        days(1);
    } else if (name == QLatin1String("pop_ThreeDay")) {
        days(2);
    } else if (name == QLatin1String("pop_FourDay")) {
        days(3);
    } else if (name == QLatin1String("pop_Week")) {
        // From 00:00 seven days ago to the end of today: eight calendar days, today included.
        start = dayStart(today.addDays(-7));
        end = dayEnd(today);
    } else if (name == QLatin1String("pop_Tomonth")) {
        start = dayStart(monthStart(today));
        end = nowValue;
    } else if (name == QLatin1String("pop_ToYear")) {
        start = dayStart(QDate(today.year(), 1, 1));
        end = nowValue;
    } else if (name == QLatin1String("s_D6_6")) {
        start = monthsBackToTheSecond(now, 6);
        end = nowToTheSecond(now);
    } else if (name == QLatin1String("s_D12_12")) {
        start = monthsBackToTheSecond(now, 12);
        end = nowToTheSecond(now);
    } else if (name.startsWith(YearPrefix, Qt::CaseInsensitive)) {
        // The prefix matches in any case, so pop_cyear2021 also gives 2021. A tail that toInt
        // cannot read returns false with start and end untouched.
        bool ok = false;
        const int year = name.mid(YearPrefix.size()).toInt(&ok);
        if (!ok)
            return false;
        start = dayStart(QDate(year, 1, 1));
        end = dayEnd(QDate(year, 12, 31));
    } else {
        bool ok = false;
        // Any other name must equal monthName(1..12) exactly. "s_D01" reads as 1 but differs from
        // "s_D1" and is refused, as is any name without the s_D prefix.
        const int monthsBack = name.startsWith(QLatin1String("s_D")) ? name.mid(3).toInt(&ok) : 0;
        if (!ok || monthsBack < 1 || monthsBack > 12 || name != monthName(monthsBack))
            return false;
        // Example: on 2024-03-15 with n 1, start is 2024-02-01 00:00:00 and end is 2024-03-01
        // 00:00:00, the first instant of the next month.
        const QDate month = monthStart(today.addMonths(-monthsBack));
        start = dayStart(month);
        end = dayStart(month.addMonths(1));
    }
    return true;
}
