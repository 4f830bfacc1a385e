/*
 * Checks the ranges TDateRange builds from a given moment, the parsing of range times typed on the
 * command line, and the list of years a span of dates covers. Each expectation is compared as text
 * in yyyy-MM-dd hh:mm:ss.zzz form through text(), so a change in the second or millisecond an end
 * lands on shows up as a string mismatch.
 */
#include "base/DateRange.h"
#include "common/DateTimeParts.h"

#include <QTest>

class tst_DateRange : public QObject
{
    Q_OBJECT
private slots:
    void ranges_data();
    void ranges();
    void commandLineTimes_data();
    void commandLineTimes();
    void spannedYears_data();
    void spannedYears();
};

using TRangeOf = TDateRange (*)(const QDateTime&);
// Registering the function pointer type lets a data column hold the range maker to call. Lambdas
// without captures convert to it.
Q_DECLARE_METATYPE(TRangeOf)

void tst_DateRange::ranges_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<TRangeOf>("rangeOf");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");

    const QDateTime march1(QDate(2014, 3, 1), QTime(0, 30));
    // 2014 is not a leap year, so from March 1 one day back is February 28 and two days back is
    // February 27. The range is that whole day, ending at 23:59:59.000.
    QTest::newRow("two days back across a month end")
        << march1 << TRangeOf([](const QDateTime& now) { return TDateRange::Day(now, 2); }) << "2014-02-27 00:00:00.000"
        << "2014-02-27 23:59:59.000";
    // LastWeek runs from seven days before now's date to the end of today, so January 3 minus
    // seven days gives December 27 of the year before.
    QTest::newRow("a week back across a year end")
        << QDateTime(QDate(2014, 1, 3), QTime(8, 0)) << TRangeOf(&TDateRange::LastWeek) << "2013-12-27 00:00:00.000"
        << "2014-01-03 23:59:59.000";
    const QDateTime march31(QDate(2014, 3, 31), QTime(16, 45, 10, 250));
    // The ToNow ranges end at now itself with the .250 kept, whereas whole-day ends stop at .000.
    QTest::newRow("month to now keeps the milliseconds")
        << march31 << TRangeOf(&TDateRange::MonthToNow) << "2014-03-01 00:00:00.000"
        << "2014-03-31 16:45:10.250";
    QTest::newRow("year to now keeps the milliseconds")
        << march31 << TRangeOf(&TDateRange::YearToNow) << "2014-01-01 00:00:00.000"
        << "2014-03-31 16:45:10.250";
    // From March 31, the month before is all of February, so the day of the month in now does not
    // carry over.
    QTest::newRow("a whole month back from the 31st")
        << march31 << TRangeOf([](const QDateTime& now) { return TDateRange::WholeMonth(now, 1); })
        << "2014-02-01 00:00:00.000"
        << "2014-02-28 23:59:59.000";
    QTest::newRow("a whole month back across a year end")
        << QDateTime(QDate(2014, 1, 15), QTime(9, 0))
        << TRangeOf([](const QDateTime& now) { return TDateRange::WholeMonth(now, 1); }) << "2013-12-01 00:00:00.000"
        << "2013-12-31 23:59:59.000";
    const auto halfYear = [](const QDateTime& now) { return TDateRange::MonthsToNow(now, 6); };
    // August 31 minus six months would be February 31, which does not exist, so the start falls
    // back to the month's last day: the 28th in 2014 and the 29th in 2016. Both ends drop the 300
    // milliseconds.
    QTest::newRow("six months back to the second, short month")
        << QDateTime(QDate(2014, 8, 31), QTime(15, 20, 5, 300)) << TRangeOf(halfYear) << "2014-02-28 15:20:05.000"
        << "2014-08-31 15:20:05.000";
    QTest::newRow("six months back to the second, leap year")
        << QDateTime(QDate(2016, 8, 31), QTime(15, 20, 5, 300)) << TRangeOf(halfYear) << "2016-02-29 15:20:05.000"
        << "2016-08-31 15:20:05.000";
}

void tst_DateRange::ranges()
{
    QFETCH(QDateTime, now);
    QFETCH(TRangeOf, rangeOf);
    QFETCH(QString, start);
    QFETCH(QString, end);
    const TDateRange range = rangeOf(now);
    QCOMPARE(text(range.Start), start);
    QCOMPARE(text(range.End), end);
}

void tst_DateRange::commandLineTimes_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("value"); ///< empty: refused
    // TRangeEnd passes through the data table as an int and is cast back in the test.
    const int start = int(TRangeEnd::Start), last = int(TRangeEnd::End);
    QTest::newRow("a date alone starts its day") << "2020-06-30" << start << "2020-06-30 00:00:00.000";
    QTest::newRow("a date alone ends its day") << "2020-06-30" << last << "2020-06-30 23:59:59.000";
    // Blanks around the text are accepted.
    QTest::newRow("the last day of a leap February") << " 2024-02-29 " << last << "2024-02-29 23:59:59.000";
    QTest::newRow("the last day of a year") << "2013-12-31" << last << "2013-12-31 23:59:59.000";
    QTest::newRow("a full time is kept as given, at either end")
        << "2020-06-30 00:00:00" << last << "2020-06-30 00:00:00.000";
    QTest::newRow("a full time at the start") << "2020-06-30 12:34:56" << start << "2020-06-30 12:34:56.000";
    QTest::newRow("slashes") << "2020/06/30" << last << QString();
    QTest::newRow("no such day") << "2023-02-29" << last << QString();
    QTest::newRow("a time without seconds") << "2020-06-30 12:34" << start << QString();
    QTest::newRow("a word") << "yesterday" << start << QString();
}

void tst_DateRange::commandLineTimes()
{
    QFETCH(QString, given);
    QFETCH(int, end);
    QFETCH(QString, value);
    // Starting at -1 lets a refused text show that the output is left untouched.
    TDateTime parsed = -1;
    QCOMPARE(ParseRangeTime(given, TRangeEnd(end), parsed), !value.isEmpty());
    if (value.isEmpty())
        QCOMPARE(parsed, TDateTime(-1));
    else
        QCOMPARE(text(parsed), value);
}

void tst_DateRange::spannedYears_data()
{
    QTest::addColumn<TDateTime>("first");
    QTest::addColumn<TDateTime>("last");
    QTest::addColumn<QList<int>>("years");
    // The years follow from the length of the span rather than from the calendar years of its
    // ends. About 320 days across a new year lists only 2012, while 367 days list 2013 and 2012,
    // newest first.
    QTest::newRow("less than 365.25 days across a new year")
        << at(2012, 11, 15) << at(2013, 10, 1) << QList<int> {2012};
    QTest::newRow("just over a year") << at(2012, 1, 1) << at(2013, 1, 2) << QList<int> {2013, 2012};
    QTest::newRow("three years") << at(2011, 6, 1) << at(2014, 6, 2) << QList<int> {2014, 2013, 2012, 2011};
    // A zero value at both ends gives the year of day zero, 1899.
    QTest::newRow("no dates") << TDateTime(0) << TDateTime(0) << QList<int> {1899};
}

void tst_DateRange::spannedYears()
{
    QFETCH(TDateTime, first);
    QFETCH(TDateTime, last);
    QFETCH(QList<int>, years);
    QCOMPARE(TDateRange::SpannedYears(first, last), years);
}

QTEST_GUILESS_MAIN(tst_DateRange)
#include "tst_DateRange.moc"
