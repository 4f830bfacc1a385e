#include "base/DateTimeValue.h"

#include <QTest>

class tst_DateTimeValue : public QObject
{
    Q_OBJECT
private slots:
    void displayLocale_data();
    void displayLocale();
    void valuesBeforeTheEpoch();
};

void tst_DateTimeValue::displayLocale_data()
{
    QTest::addColumn<QLocale>("system");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    // C has no regional format of its own ("30 Dec 2021"): the dates read as the rest of the program does.
    QTest::newRow("C") << QLocale::c() << "zh_CN" << QStringLiteral("2021/12/30 08:05:09");
    QTest::newRow("POSIX") << QLocale(QStringLiteral("POSIX")) << "zh_CN" << QStringLiteral("2021/12/30 08:05:09");
    QTest::newRow("zh_CN") << QLocale(QLocale::Chinese, QLocale::China) << "zh_CN"
                           << QStringLiteral("2021/12/30 08:05:09");
    QTest::newRow("de_DE stays German") << QLocale(QLocale::German, QLocale::Germany) << "de_DE"
                                        << QStringLiteral("30.12.21 08:05:09");
    QTest::newRow("en_US stays American")
        << QLocale(QLocale::English, QLocale::UnitedStates) << "en_US" << QStringLiteral("12/30/21 8:05:09 AM");
}

void tst_DateTimeValue::displayLocale()
{
    QFETCH(QLocale, system);
    QFETCH(QString, name);
    QFETCH(QString, shown);
    const QLocale locale = DisplayLocale(system);
    QCOMPARE(locale.name(), name);
    QCOMPARE(DisplayDateTimeText(QStringLiteral("2021-12-30 08:05:09"), locale), shown);
    // Not a store text: shown as it is rather than as an empty or invalid date.
    QCOMPARE(DisplayDateTimeText(QStringLiteral("昨天"), locale), QStringLiteral("昨天"));
}

void tst_DateTimeValue::valuesBeforeTheEpoch()
{
    // The OLE form: before 1899-12-30 the whole days count back while the fraction still counts forward.
    const TDateTime value = DateTimeFromParts(QDate(1899, 12, 29), QTime(6, 0));
    QCOMPARE(value, -1.25);
    QDate date;
    QTime time;
    SplitDateTime(value, date, time);
    QCOMPARE(date, QDate(1899, 12, 29));
    QCOMPARE(time, QTime(6, 0));
    QCOMPARE(QDateTimeFromDateTime(value), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    QCOMPARE(DateTimeFromQDateTime(QDateTime(QDate(1899, 12, 29), QTime(6, 0))), value);
    // A value a hair under midnight rounds to the next day, not to 24:00.
    SplitDateTime(DateTimeFromParts(QDate(2014, 3, 1), QTime(0, 0)) - 1e-10, date, time);
    QCOMPARE(date, QDate(2014, 3, 1));
    QCOMPARE(time, QTime(0, 0));
}

QTEST_GUILESS_MAIN(tst_DateTimeValue)
#include "tst_DateTimeValue.moc"
