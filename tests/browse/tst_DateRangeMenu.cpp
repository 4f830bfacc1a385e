/*
 * Checks the quick date ranges and menu entries that TDateRangeMenu builds from a current time and
 * the first and last order dates. Range resolves an entry name to start and end values, and
 * Entries lists names, captions, separators and the default for each menu kind. The data rows pin
 * each range at ordinary dates and at the turn of a year and of a leap year's month. Further tests
 * check that neighbouring ranges meet with no gap, that month captions are right, that entry order
 * differs by menu kind, and that zero dates and unknown names are handled.
 */
#include "browse/DateRangeMenu.h"
#include "common/DateTimeParts.h"

#include <QTest>

namespace {
// A separator has no name that is compared, so each one is shown as "-".
QStringList names(const QList<TDateRangeEntry>& entries)
{
    QStringList result;
    for (const TDateRangeEntry& e : entries)
        result << (e.Separator ? QStringLiteral("-") : e.Name);
    return result;
}

// Returns an empty string when no entry has the name.
QString captionOf(const QList<TDateRangeEntry>& entries, const QString& name)
{
    for (const TDateRangeEntry& e : entries) {
        if (e.Name == name)
            return e.Caption;
    }
    return QString();
}
} // namespace

class tst_DateRangeMenu : public QObject
{
    Q_OBJECT
private slots:
    void ranges_data();
    void ranges();
    void neighbouringRangesShareNoSecond();
    void monthCaptions_data();
    void monthCaptions();
    void entryOrderDiffersByWindow();
    void zeroOrderDatesGiveOneYearAndZeroRange();
    void unknownNameLeavesRangeAlone();
};

// Every quick range at a year's turn and a leap year's month's turn: the rows of the one range check.
static void addRangesAtTurns()
{
    // Half a minute into a new year, and into March of a leap year.
    const QDateTime year(QDate(2014, 1, 1), QTime(0, 0, 30, 500));
    // 2016 is a leap year, so the day and month ranges before 1 March must land on 29 February.
    const QDateTime month(QDate(2016, 3, 1), QTime(0, 0, 30, 500));
    // Now refers to one of the two locals above, which outlive the array.
    const struct
    {
        const QDateTime& Now;
        const char* Name;
        const char* Start;
        const char* End;
    } rows[] = {
        {year, "pop_Today", "2014-01-01 00:00:00.000", "2014-01-01 23:59:59.000"},
        {year, "pop_Yestoday", "2013-12-31 00:00:00.000", "2013-12-31 23:59:59.000"},
        {year, "pop_ThreeDay", "2013-12-30 00:00:00.000", "2013-12-30 23:59:59.000"},
        {year, "pop_FourDay", "2013-12-29 00:00:00.000", "2013-12-29 23:59:59.000"},
        {year, "pop_Week", "2013-12-25 00:00:00.000", "2014-01-01 23:59:59.000"},
        {year, "pop_Tomonth", "2014-01-01 00:00:00.000", "2014-01-01 00:00:30.500"},
        {year, "pop_ToYear", "2014-01-01 00:00:00.000", "2014-01-01 00:00:30.500"},
        {year, "s_D1", "2013-12-01 00:00:00.000", "2013-12-31 23:59:59.000"},
        {year, "s_D2", "2013-11-01 00:00:00.000", "2013-11-30 23:59:59.000"},
        {year, "s_D6", "2013-07-01 00:00:00.000", "2013-07-31 23:59:59.000"},
        {year, "s_D6_6", "2013-07-01 00:00:30.000", "2014-01-01 00:00:30.000"},
        {year, "s_D12", "2013-01-01 00:00:00.000", "2013-01-31 23:59:59.000"},
        {year, "s_D12_12", "2013-01-01 00:00:30.000", "2014-01-01 00:00:30.000"},
        {year, "pop_CYear2013", "2013-01-01 00:00:00.000", "2013-12-31 23:59:59.000"},
        {month, "pop_Today", "2016-03-01 00:00:00.000", "2016-03-01 23:59:59.000"},
        {month, "pop_Yestoday", "2016-02-29 00:00:00.000", "2016-02-29 23:59:59.000"},
        {month, "pop_ThreeDay", "2016-02-28 00:00:00.000", "2016-02-28 23:59:59.000"},
        {month, "pop_FourDay", "2016-02-27 00:00:00.000", "2016-02-27 23:59:59.000"},
        {month, "pop_Week", "2016-02-23 00:00:00.000", "2016-03-01 23:59:59.000"},
        {month, "pop_Tomonth", "2016-03-01 00:00:00.000", "2016-03-01 00:00:30.500"},
        {month, "pop_ToYear", "2016-01-01 00:00:00.000", "2016-03-01 00:00:30.500"},
        {month, "s_D1", "2016-02-01 00:00:00.000", "2016-02-29 23:59:59.000"},
        {month, "s_D2", "2016-01-01 00:00:00.000", "2016-01-31 23:59:59.000"},
        {month, "s_D3", "2015-12-01 00:00:00.000", "2015-12-31 23:59:59.000"},
        {month, "s_D6_6", "2015-09-01 00:00:30.000", "2016-03-01 00:00:30.000"},
        {month, "s_D12", "2015-03-01 00:00:00.000", "2015-03-31 23:59:59.000"},
        {month, "s_D12_12", "2015-03-01 00:00:30.000", "2016-03-01 00:00:30.000"},
        {month, "pop_CYear2015", "2015-01-01 00:00:00.000", "2015-12-31 23:59:59.000"},
    };
    // The row title joins the name and the date, as in "pop_Today at 2014-01-01". Because
    // pop_Today appears at both turns, the titles stay unique.
    for (const auto& row : rows)
        QTest::addRow("%s at %s", row.Name, qPrintable(row.Now.toString("yyyy-MM-dd")))
            << row.Now << QString::fromLatin1(row.Name) << QString::fromLatin1(row.Start)
            << QString::fromLatin1(row.End);
}

void tst_DateRangeMenu::ranges_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");

    // 2014 is not a leap year, so the month before 31 March ends on 28 February at 23:59:59.
    const QDateTime march31(QDate(2014, 3, 31), QTime(16, 45, 10, 250));
    QTest::newRow("本月 on 31 March") << march31 << "pop_Tomonth"
                                      << "2014-03-01 00:00:00.000"
                                      << "2014-03-31 16:45:10.250";
    // The rows in this function check Tomonth and ToYear, which end at now with its milliseconds,
    // and whole-day or whole-month ranges, which end at the last second, 23:59:59.000.
    QTest::newRow("s_D1 on 31 March") << march31 << "s_D1"
                                      << "2014-02-01 00:00:00.000"
                                      << "2014-02-28 23:59:59.000";
    QTest::newRow("今天") << march31 << "pop_Today"
                          << "2014-03-31 00:00:00.000"
                          << "2014-03-31 23:59:59.000";
    QTest::newRow("昨天") << march31 << "pop_Yestoday"
                          << "2014-03-30 00:00:00.000"
                          << "2014-03-30 23:59:59.000";
    QTest::newRow("前天") << march31 << "pop_ThreeDay"
                          << "2014-03-29 00:00:00.000"
                          << "2014-03-29 23:59:59.000";
    QTest::newRow("大前天") << march31 << "pop_FourDay"
                            << "2014-03-28 00:00:00.000"
                            << "2014-03-28 23:59:59.000";

    const QDateTime january15(QDate(2014, 1, 15), QTime(9, 0));
    QTest::newRow("s_D1 on 15 January") << january15 << "s_D1"
                                        << "2013-12-01 00:00:00.000"
                                        << "2013-12-31 23:59:59.000";
    QTest::newRow("今年 on 15 January") << january15 << "pop_ToYear"
                                        << "2014-01-01 00:00:00.000"
                                        << "2014-01-15 09:00:00.000";
    QTest::newRow("s_D12 on 15 January") << january15 << "s_D12"
                                         << "2013-01-01 00:00:00.000"
                                         << "2013-01-31 23:59:59.000";

    QTest::newRow("最近一周 at 10:00 on 10 June") << QDateTime(QDate(2014, 6, 10), QTime(10, 0)) << "pop_Week"
                                                  << "2014-06-03 00:00:00.000"
                                                  << "2014-06-10 23:59:59.000";
    // Six months back from 31 August would be 31 February, so the start expected is 28 February,
    // at the time of now with its milliseconds dropped: 15:20:05.300 becomes 15:20:05.000.
    const QDateTime august31(QDate(2014, 8, 31), QTime(15, 20, 5, 300));
    QTest::newRow("最近半年 at 31 August") << august31 << "s_D6_6"
                                           << "2014-02-28 15:20:05.000"
                                           << "2014-08-31 15:20:05.000";
    QTest::newRow("最近一年") << august31 << "s_D12_12"
                              << "2013-08-31 15:20:05.000"
                              << "2014-08-31 15:20:05.000";
    // A year entry is the prefix followed by four digits. The next row expects the name to match
    // whatever its letter case.
    QTest::newRow("a year entry") << august31 << "pop_CYear2012"
                                  << "2012-01-01 00:00:00.000"
                                  << "2012-12-31 23:59:59.000";
    QTest::newRow("a year entry, other case") << august31 << "POP_CYEAR2013"
                                              << "2013-01-01 00:00:00.000"
                                              << "2013-12-31 23:59:59.000";
    // s_DALL spans the two order dates that ranges passes in, from 2012-11-15 08:30 to 2013-10-01
    // 21:00.
    QTest::newRow("所有时间范围") << august31 << "s_DALL"
                                  << "2012-11-15 08:30:00.000"
                                  << "2013-10-01 21:00:00.000";
    addRangesAtTurns();
}

void tst_DateRangeMenu::ranges()
{
    QFETCH(QDateTime, now);
    QFETCH(QString, name);
    QFETCH(QString, start);
    QFETCH(QString, end);
    // The outputs start at -1, a value that no expected range has.
    TDateTime s = -1, e = -1;
    QVERIFY(TDateRangeMenu::Range(name, now, at(2012, 11, 15, 8, 30), at(2013, 10, 1, 21), s, e));
    QCOMPARE(text(s), start);
    QCOMPARE(text(e), end);
}

// For example, at 2014-01-01 00:00:30, pop_Yestoday ends 2013-12-31 23:59:59 and pop_Today starts
// one second later, at 2014-01-01 00:00:00.
void tst_DateRangeMenu::neighbouringRangesShareNoSecond()
{
    // Days, months and years that follow each other leave no second out and count none twice: an order at
    // midnight on the 1st falls in exactly one of them.
    const QStringList days = {"pop_FourDay", "pop_ThreeDay", "pop_Yestoday", "pop_Today"};
    const QStringList months = {"s_D12", "s_D11", "s_D10", "s_D9", "s_D8", "s_D7", "s_D6", "s_D5", "s_D4", "s_D3",
        "s_D2", "s_D1", "pop_Tomonth"};
    // The three times are a year's first minute, a leap year's March 1st, and the last second of a
    // year.
    for (const QDateTime& now : {QDateTime(QDate(2014, 1, 1), QTime(0, 0, 30)),
             QDateTime(QDate(2016, 3, 1), QTime(0, 0, 30)), QDateTime(QDate(2015, 12, 31), QTime(23, 59, 59))}) {
        // The year chain runs from two years back, to last year, to the current year so far.
        const QStringList years = {TDateRangeMenu::YearPrefix + QString::number(now.date().year() - 2),
            TDateRangeMenu::YearPrefix + QString::number(now.date().year() - 1), "pop_ToYear"};
        for (const QStringList& chain : {days, months, years}) {
            for (int i = 1; i < chain.size(); ++i) {
                // Day, month and year ranges do not depend on the order dates, so zero is passed
                // for both.
                TDateTime s0 = 0, e0 = 0, s1 = 0, e1 = 0;
                QVERIFY(TDateRangeMenu::Range(chain[i - 1], now, 0, 0, s0, e0));
                QVERIFY(TDateRangeMenu::Range(chain[i], now, 0, 0, s1, e1));
                QDate endDate, startDate;
                QTime endTime, startTime;
                SplitDateTime(e0, endDate, endTime);
                SplitDateTime(s1, startDate, startTime);
                // Every pair in each chain is checked: the earlier range's end plus one second
                // must equal the later range's start.
                QVERIFY2(QDateTime(endDate, endTime).addSecs(1) == QDateTime(startDate, startTime),
                    qPrintable(
                        QStringLiteral("%1 ends %2, %3 starts %4").arg(chain[i - 1], text(e0), chain[i], text(s1))));
            }
        }
    }
}

void tst_DateRangeMenu::monthCaptions_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    // Captions read year, then month with two digits. For example, seven months back from 31
    // October 2014 is March, shown as "2014年-03月".
    QTest::newRow("31 March, one back") << QDate(2014, 3, 31) << "s_D1"
                                        << "2014年-02月";
    QTest::newRow("15 January, one back") << QDate(2014, 1, 15) << "s_D1"
                                          << "2013年-12月";
    QTest::newRow("15 January, twelve back") << QDate(2014, 1, 15) << "s_D12"
                                             << "2013年-01月";
    QTest::newRow("31 October, seven back") << QDate(2014, 10, 31) << "s_D7"
                                            << "2014年-03月";
}

void tst_DateRangeMenu::monthCaptions()
{
    QFETCH(QDate, today);
    QFETCH(QString, name);
    QFETCH(QString, caption);
    // The entries are built at noon on the given day with zero order dates.
    const auto entries = TDateRangeMenu::Entries(TDateRangeMenuKind::Main, QDateTime(today, QTime(12, 0)), 0, 0);
    QCOMPARE(captionOf(entries, name), caption);
}

void tst_DateRangeMenu::entryOrderDiffersByWindow()
{
    const QDateTime now(QDate(2014, 6, 10), QTime(10, 0));
    const TDateTime first = at(2012, 1, 1), last = at(2013, 1, 2);
    const QStringList common = {
        "s_DALL", "pop_Today", "pop_Yestoday", "pop_ThreeDay", "pop_FourDay", "pop_Week", "pop_Tomonth"};
    const QStringList months = {"-", "s_D1", "s_D2", "s_D3", "s_D4", "s_D5", "s_D6", "-", "s_D6_6", "-", "s_D7", "s_D8",
        "s_D9", "s_D10", "s_D11", "s_D12", "-", "s_D12_12"};
    const QStringList years = {"pop_CYear2013", "pop_CYear2012"};

    const auto main = TDateRangeMenu::Entries(TDateRangeMenuKind::Main, now, first, last);
    // Main and Export match. Report starts with a separator and has no pop_ToYear and no separator
    // before the years. Years run newest first, from the last order date's year down to the
    // first's.
    QCOMPARE(names(main), common + QStringList {"pop_ToYear"} + months + QStringList {"-"} + years);
    QCOMPARE(names(TDateRangeMenu::Entries(TDateRangeMenuKind::Export, now, first, last)), names(main));
    QCOMPARE(names(TDateRangeMenu::Entries(TDateRangeMenuKind::Report, now, first, last)),
        QStringList {"-"} + common + months + years);

    // The first entry, s_DALL, is the only default.
    QVERIFY(main.first().Default);
    QCOMPARE(main.first().Caption, QStringLiteral("所有时间范围"));
    int defaults = 0;
    for (const TDateRangeEntry& e : main)
        defaults += e.Default ? 1 : 0;
    QCOMPARE(defaults, 1);
    QCOMPARE(captionOf(main, "pop_CYear2013"), QStringLiteral("2013年"));
    QCOMPARE(captionOf(main, "s_D6_6"), QStringLiteral("最近半年"));

    // Every entry the menu offers has a range.
    for (const TDateRangeEntry& e : main) {
        TDateTime s = 0, t = 0;
        // Separators have no range. Every other entry must resolve.
        QVERIFY2(e.Separator || TDateRangeMenu::Range(e.Name, now, first, last, s, t), qPrintable(e.Name));
    }
}

void tst_DateRangeMenu::zeroOrderDatesGiveOneYearAndZeroRange()
{
    const QDateTime now(QDate(2014, 6, 10), QTime(10, 0));
    const auto entries = TDateRangeMenu::Entries(TDateRangeMenuKind::Main, now, 0, 0);
    // Zero order dates give a single year entry, 1899, after a separator.
    QCOMPARE(entries.last().Name, QStringLiteral("pop_CYear1899"));
    QCOMPARE(entries.last().Caption, QStringLiteral("1899年"));
    QCOMPARE(entries[entries.size() - 2].Separator, true);

    TDateTime s = -1, e = -1;
    QVERIFY(TDateRangeMenu::Range("s_DALL", now, 0, 0, s, e));
    QCOMPARE(s, 0.0);
    QCOMPARE(e, 0.0);
    // The zero value shows as 1899-12-30 at midnight.
    QCOMPARE(text(s), QStringLiteral("1899-12-30 00:00:00.000"));
}

void tst_DateRangeMenu::unknownNameLeavesRangeAlone()
{
    const QDateTime now(QDate(2014, 6, 10), QTime(10, 0));
    // These names are rejected: an empty name, month offsets 13 and 0, a leading zero, a year
    // prefix without digits, and an unknown name. The outputs must keep 7 and 8 untouched.
    for (const QString name : {"", "s_D13", "s_D0", "s_D01", "pop_CYear", "pop_Tomorrow"}) {
        TDateTime s = 7, e = 8;
        QVERIFY2(!TDateRangeMenu::Range(name, now, 0, 0, s, e), qPrintable(name));
        QCOMPARE(s, 7.0);
        QCOMPARE(e, 8.0);
    }
}

QTEST_GUILESS_MAIN(tst_DateRangeMenu)
#include "tst_DateRangeMenu.moc"
