/*
 * Builds the quick date-range menu's entries in the order they are shown, with separators as blank
 * entries, and maps an entry's name back to a start and end. The two functions share only the
 * entry names, so a name added to Entries needs a matching branch in Range, or Range returns false
 * for it. The window kind decides three things: a leading separator, the 今年 entry, and the
 * separator before the year entries. Range checks the fixed names first, then the year prefix,
 * then the calendar-month names s_D1 to s_D12.
 */
#include "DateRangeMenu.h"

namespace {
// Name of the calendar-month entry that many months back: 3 gives s_D3. Range rebuilds it from the
// parsed number, so only this exact spelling is accepted.
QString monthName(int monthsBack)
{
    return QStringLiteral("s_D%1").arg(monthsBack);
}
} // namespace

QList<TDateRangeEntry> TDateRangeMenu::Entries(
    TDateRangeMenuKind kind, const QDateTime& now, TDateTime firstOrderDate, TDateTime lastOrderDate)
{
    QList<TDateRangeEntry> entries;
    auto entry = [&entries](const QString& name, const QString& caption) {
        entries << TDateRangeEntry {name, caption, false, false};
    };
    auto separator = [&entries]() { entries << TDateRangeEntry {QString(), QString(), true, false}; };
    // Each caption is the year and month of the clock's date moved back n months, so n = 1 is the
    // previous month.
    auto months = [&](int from, int to) {
        for (int n = from; n <= to; ++n)
            entry(monthName(n), now.date().addMonths(-n).toString(QStringLiteral("yyyy年-MM月")));
    };

    // The Report window opens with a separator and leaves out both 今年 and the separator before the
    // year entries.
    if (kind == TDateRangeMenuKind::Report)
        separator();
    // The only entry built with Default set.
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
    // One entry per year that SpannedYears gives for the order dates, named by the prefix followed
    // by the year's digits.
    for (int year : TDateRange::SpannedYears(firstOrderDate, lastOrderDate))
        entry(YearPrefix + QString::number(year), QStringLiteral("%1年").arg(year));
    return entries;
}

bool TDateRangeMenu::Range(const QString& name, const QDateTime& now, TDateTime firstOrderDate, TDateTime lastOrderDate,
    TDateTime& start, TDateTime& end)
{
    TDateRange range;
    // Unlike the other entries, this takes the window's order dates rather than the clock.
    if (name == QLatin1String("s_DALL")) {
        range = {firstOrderDate, lastOrderDate};
    } else if (name == QLatin1String("pop_Today")) {
        range = TDateRange::Day(now, 0);
    } else if (name == QLatin1String("pop_Yestoday")) {
        range = TDateRange::Day(now, 1);
    } else if (name == QLatin1String("pop_ThreeDay")) {
        range = TDateRange::Day(now, 2);
    } else if (name == QLatin1String("pop_FourDay")) {
        range = TDateRange::Day(now, 3);
    } else if (name == QLatin1String("pop_Week")) {
        range = TDateRange::LastWeek(now);
    } else if (name == QLatin1String("pop_Tomonth")) {
        range = TDateRange::MonthToNow(now);
    } else if (name == QLatin1String("pop_ToYear")) {
        range = TDateRange::YearToNow(now);
    } else if (name == QLatin1String("s_D6_6")) {
        range = TDateRange::MonthsToNow(now, 6);
    } else if (name == QLatin1String("s_D12_12")) {
        range = TDateRange::MonthsToNow(now, 12);
    } else if (name.startsWith(YearPrefix, Qt::CaseInsensitive)) {
        bool ok = false;
        const int year = name.mid(YearPrefix.size()).toInt(&ok);
        if (!ok)
            return false;
        range = TDateRange::WholeYear(year);
    } else {
        // ok stays false when the name lacks the s_D prefix, because toInt is then never called.
        // The name comparison rejects forms such as s_D03 or s_D+3, which parse as 3 but do not
        // spell s_D3. Numbers outside 1-12 are rejected too.
        bool ok = false;
        const int monthsBack = name.startsWith(QLatin1String("s_D")) ? name.mid(3).toInt(&ok) : 0;
        if (!ok || monthsBack < 1 || monthsBack > 12 || name != monthName(monthsBack))
            return false;
        range = TDateRange::WholeMonth(now, monthsBack);
    }
    // start and end are written only here, after a name has matched.
    start = range.Start;
    end = range.End;
    return true;
}
