/*
 * Checks ToDateTimeText, which turns a date-time text or a workbook serial into "yyyy-MM-dd
 * HH:mm:ss", or into an empty string when the text cannot be read. The locale decides how short
 * dates are read, so the same digits can mean month-first under en_US or a dotted two-digit year
 * under de_DE. A third argument chooses the workbook's date system, and serialsOfBothDateSystems
 * covers that choice.
 */
#include "import/DateTimeText.h"

#include <QTest>

/// The date-time texts of every export and workbook, as the store keeps them, under the locales whose short
/// date the reading follows.
class tst_DateTimeText : public QObject
{
    Q_OBJECT
private slots:
    void dateTimeText_data();
    void dateTimeText();
    void serialsOfBothDateSystems();
};

void tst_DateTimeText::dateTimeText_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");

    QTest::newRow("iso") << "zh_CN"
                         << "2011-05-10 08:03:07"
                         << "2011-05-10 08:03:07";
    // Missing seconds become ":00", and one-digit months, days and hours are padded to two digits.
    QTest::newRow("spreadsheet") << "zh_CN"
                                 << "2011/5/10 8:03"
                                 << "2011-05-10 08:03:00";
    QTest::newRow("spreadsheet seconds") << "en_US"
                                         << "2011/5/10 18:03:09"
                                         << "2011-05-10 18:03:09";
    // Under en_US the first number of a slashed date is the month.
    QTest::newRow("us short date") << "en_US"
                                   << "5/10/2011 8:03:07"
                                   << "2011-05-10 08:03:07";
    // The dotted form with a two-digit year is read under de_DE, and "11" becomes a four-digit
    // year in the stored text.
    QTest::newRow("german short date") << "de_DE"
                                       << "10.05.11 08:03"
                                       << "2011-05-10 08:03:00";
    // A date without a time is stored at midnight.
    QTest::newRow("date alone") << "zh_CN"
                                << "2011-05-10"
                                << "2011-05-10 00:00:00";
    QTest::newRow("date alone, spreadsheet") << "zh_CN"
                                             << "2019/3/6"
                                             << "2019-03-06 00:00:00";
    QTest::newRow("date alone, us short date") << "en_US"
                                               << "3/6/2019"
                                               << "2019-03-06 00:00:00";
    // The year-month-day form with CJK marks is read even under en_US, so it does not depend on
    // the locale.
    QTest::newRow("chinese date") << "en_US"
                                  << "2019年3月6日"
                                  << "2019-03-06 00:00:00";
    QTest::newRow("chinese date and time") << "zh_CN"
                                           << "2019年3月6日 9:05:07"
                                           << "2019-03-06 09:05:07";
    QTest::newRow("chinese date, minutes") << "zh_CN"
                                           << "2019年03月06日 21:05"
                                           << "2019-03-06 21:05:00";
    // Without the day mark, or with trailing words, the text is refused as a whole instead of
    // being read in part.
    QTest::newRow("chinese date, no day mark") << "zh_CN"
                                               << "2019年3月6"
                                               << "";
    QTest::newRow("chinese date, words") << "zh_CN"
                                         << "2019年3月6日 上午"
                                         << "";
    // The ISO 'T' separator is accepted under a non-Chinese locale too.
    QTest::newRow("iso with T") << "de_DE"
                                << "2019-03-06T09:05:07"
                                << "2019-03-06 09:05:07";
    // Fractions of a second are dropped from the stored text.
    QTest::newRow("iso with fractions") << "zh_CN"
                                        << "2019-03-06T09:05:07.250"
                                        << "2019-03-06 09:05:07";
    // A date followed by only an hour is refused, not read as a whole hour.
    QTest::newRow("date and hour only") << "zh_CN"
                                        << "2019-03-06 09"
                                        << "";
    // Out-of-range fields give an empty result rather than a rolled-over date: month 13 and hour
    // 24 are both refused.
    QTest::newRow("bad month") << "zh_CN"
                               << "2011-13-10 08:03:07"
                               << "";
    QTest::newRow("bad hour") << "zh_CN"
                              << "2011-05-10 24:03:07"
                              << "";
    QTest::newRow("words") << "zh_CN"
                           << "明天"
                           << "";
    QTest::newRow("empty") << "zh_CN"
                           << ""
                           << "";
    // The fraction holds the time of day: 0.43229166667 × 86400 ≈ 37350 seconds, which is 10 h 22
    // min 30 s.
    QTest::newRow("workbook serial") << "zh_CN"
                                     << "45717.43229166667"
                                     << "2025-03-01 10:22:30";
    QTest::newRow("workbook serial, whole day") << "zh_CN"
                                                << "40673"
                                                << "2011-05-10 00:00:00";
    // 0.999999999 × 86400 ≈ 86399.99991 seconds, which rounds to a full day and so moves the
    // result to the next date at midnight.
    QTest::newRow("serial rounding to the next day") << "zh_CN"
                                                     << "40673.999999999"
                                                     << "2011-05-11 00:00:00";
    // A serial of 0 gives no date at all.
    QTest::newRow("zero is no date") << "zh_CN"
                                     << "0"
                                     << "";
    // An eight-digit number gives an empty result instead of a date far in the future.
    QTest::newRow("eight digits are no serial") << "zh_CN"
                                                << "20110510"
                                                << "";
}

void tst_DateTimeText::serialsOfBothDateSystems()
{
    // The same day and time in a workbook of each date system; the 1904 one is 1462 days fewer.
    QCOMPARE(ToDateTimeText("43530.37855324074", QLocale::c(), false), QStringLiteral("2019-03-06 09:05:07"));
    QCOMPARE(ToDateTimeText("42068.37855324074", QLocale::c(), true), QStringLiteral("2019-03-06 09:05:07"));
    // The same serial read in the other system lands on another day, so the flag and not the
    // number decides the date.
    QCOMPARE(ToDateTimeText("42068.37855324074", QLocale::c(), false), QStringLiteral("2015-03-05 09:05:07"));
    // Texts are read alike in both.
    QCOMPARE(ToDateTimeText("2019/3/6 9:05:07", QLocale::c(), true), QStringLiteral("2019-03-06 09:05:07"));
}

void tst_DateTimeText::dateTimeText()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(QString, stored);
    // The data rows use the two-argument form, and only the locale varies between them.
    QCOMPARE(ToDateTimeText(text, QLocale(locale)), stored);
}

QTEST_GUILESS_MAIN(tst_DateTimeText)
#include "tst_DateTimeText.moc"
