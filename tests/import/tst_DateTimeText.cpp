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
};

void tst_DateTimeText::dateTimeText_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");
    QTest::newRow("iso") << "zh_CN"
                         << "2011-05-10 08:03:07"
                         << "2011-05-10 08:03:07";
    QTest::newRow("spreadsheet") << "zh_CN"
                                 << "2011/5/10 8:03"
                                 << "2011-05-10 08:03:00";
    QTest::newRow("spreadsheet seconds") << "en_US"
                                         << "2011/5/10 18:03:09"
                                         << "2011-05-10 18:03:09";
    QTest::newRow("us short date") << "en_US"
                                   << "5/10/2011 8:03:07"
                                   << "2011-05-10 08:03:07";
    QTest::newRow("german short date") << "de_DE"
                                       << "10.05.11 08:03"
                                       << "2011-05-10 08:03:00";
    QTest::newRow("no time") << "zh_CN"
                             << "2011-05-10"
                             << "";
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
    QTest::newRow("workbook serial") << "zh_CN"
                                     << "45717.43229166667"
                                     << "2025-03-01 10:22:30";
    QTest::newRow("workbook serial, whole day") << "zh_CN"
                                                << "40673"
                                                << "2011-05-10 00:00:00";
    QTest::newRow("serial rounding to the next day") << "zh_CN"
                                                     << "40673.999999999"
                                                     << "2011-05-11 00:00:00";
    QTest::newRow("zero is no date") << "zh_CN"
                                     << "0"
                                     << "";
    QTest::newRow("eight digits are no serial") << "zh_CN"
                                                << "20110510"
                                                << "";
}

void tst_DateTimeText::dateTimeText()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(QString, stored);
    QCOMPARE(ToDateTimeText(text, QLocale(locale)), stored);
}

QTEST_GUILESS_MAIN(tst_DateTimeText)
#include "tst_DateTimeText.moc"
