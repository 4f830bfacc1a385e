#include "base/TextCodec.h"
#include "export/ExportValues.h"
#include "store/DataModule1.h"

#include <QStringEncoder>
#include <QTest>

class tst_ExportValues : public QObject
{
    Q_OBJECT
private slots:
    void numbers_data();
    void numbers();
    void integers();
    void dateTimes_data();
    void dateTimes();
    void dateTimesAsTheListShowsThem();
    void excelDates();
    void gb18030MatchesTheCodecForEveryCharacter();
    void malformedUtf8BecomesReplacementCharacters();
};

void tst_ExportValues::numbers_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::newRow("30.00") << 30.0 << "zh_CN"
                           << "30";
    QTest::newRow("12.50") << 12.5 << "zh_CN"
                           << "12.5";
    QTest::newRow("100.00") << 100.0 << "zh_CN"
                            << "100";
    QTest::newRow("cents") << 1234567.89 << "zh_CN"
                           << "1234567.89";
    QTest::newRow("zero") << 0.0 << "zh_CN"
                          << "0";
    QTest::newRow("negative zero") << -0.0 << "zh_CN"
                                   << "0";
    QTest::newRow("negative") << -3.5 << "zh_CN"
                              << "-3.5";
    QTest::newRow("15 significant digits") << 0.1 + 0.2 << "zh_CN"
                                           << "0.3";
    QTest::newRow("largest amount") << 99999999.99 << "zh_CN"
                                    << "99999999.99";
    QTest::newRow("small, no exponent") << 0.0000012 << "zh_CN"
                                        << "0.0000012";
    QTest::newRow("large, no exponent") << -1.5e20 << "zh_CN"
                                        << "-150000000000000000000";
    QTest::newRow("no grouping, regional decimal sign") << 1234567.5 << "de_DE"
                                                        << "1234567,5";
}

void tst_ExportValues::numbers()
{
    QFETCH(double, value);
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QByteArray out;
    TExportValues(QLocale(locale)).AppendNumber(out, value);
    QCOMPARE(QString::fromUtf8(out), text);
}

void tst_ExportValues::integers()
{
    QByteArray out;
    for (const qint64 value : {qint64(0), qint64(-3), qint64(120), qint64(2147483647), qint64(-2147483648LL)}) {
        TExportValues::AppendInteger(out, value);
        out += ' ';
    }
    QCOMPARE(out, QByteArray("0 -3 120 2147483647 -2147483648 "));
}

void tst_ExportValues::dateTimes_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("text");
    QTest::newRow("zh_CN") << "zh_CN" << QByteArray("2019-03-05 08:03:07") << "2019/3/5 08:03:07";
    QTest::newRow("zh_CN again, from the kept texts")
        << "zh_CN" << QByteArray("2019-03-05 08:03:07") << "2019/3/5 08:03:07";
    QTest::newRow("en_US") << "en_US" << QByteArray("2019-12-31 23:59:59") << "12/31/19 11:59:59 PM";
    QTest::newRow("de_DE") << "de_DE" << QByteArray("2019-12-31 00:00:00") << "31.12.19 00:00:00";
    QTest::newRow("blanks around") << "zh_CN" << QByteArray(" 2019-03-05 08:03:07\t") << "2019/3/5 08:03:07";
    QTest::newRow("unpaid: empty") << "zh_CN" << QByteArray() << "";
    QTest::newRow("not a date-time") << "zh_CN" << QByteArray("明天") << "明天";
    QTest::newRow("no such day") << "zh_CN" << QByteArray("2019-02-30 08:00:00") << "2019-02-30 08:00:00";
}

void tst_ExportValues::dateTimes()
{
    QFETCH(QString, locale);
    QFETCH(QByteArray, stored);
    QFETCH(QString, text);
    TExportValues values {QLocale(locale)};
    QByteArray out;
    values.AppendDateTime(out, stored);
    QCOMPARE(QString::fromUtf8(out), text);
    out.clear();
    values.AppendDateTime(out, stored);
    QCOMPARE(QString::fromUtf8(out), text);
}

void tst_ExportValues::dateTimesAsTheListShowsThem()
{
    // Whatever the system's locale (ctest runs this under several), the list's own reading of a stored time.
    TExportValues values {DisplayLocale()};
    for (const char* stored :
        {"2014-01-15 00:00:00", "2019-03-05 08:03:07", "2020-02-29 13:14:15", "2099-12-31 23:59:59"}) {
        QByteArray out;
        values.AppendDateTime(out, stored);
        QCOMPARE(QString::fromUtf8(out), TDataModule1::LocaleDateTimeText(QString::fromLatin1(stored)));
    }
}

void tst_ExportValues::excelDates()
{
    double days = 0;
    QVERIFY(TExportValues::ParseStoreDateTime("2019-03-05 12:00:00", days));
    QCOMPARE(days, 43529.5); // what Excel shows as 2019-03-05 12:00
    QVERIFY(TExportValues::ParseStoreDateTime("1900-03-01 00:00:00", days));
    QCOMPARE(days, 61.0);
    QVERIFY(!TExportValues::ParseStoreDateTime("", days));
    QVERIFY(!TExportValues::ParseStoreDateTime("2019-03-05", days));
}

void tst_ExportValues::gb18030MatchesTheCodecForEveryCharacter()
{
    QString all;
    for (char32_t c = 1; c < 0x10000; ++c)
        if (c < 0xD800 || c > 0xDFFF)
            all += QChar(char16_t(c));
    // Beyond the first plane: rare name characters and emoji.
    all += QStringLiteral("𠮷𡈼🙂\U0010FFFD");
    QByteArray out;
    TGb18030Encoder encoder;
    encoder.Append(out, all.toUtf8());
    QCOMPARE(out, ToGbk(all));
    // GBK characters keep their GBK bytes.
    out.clear();
    encoder.Append(out, QByteArray("订单\"a\""));
    QCOMPARE(out, QByteArray("\xB6\xA9\xB5\xA5\"a\""));
}

void tst_ExportValues::malformedUtf8BecomesReplacementCharacters()
{
    QByteArray out;
    TGb18030Encoder encoder;
    encoder.Append(out,
        QByteArray("a\xFF"
                   "b\xC0\xAF"
                   "c\xED\xA0\x80"
                   "d\xE4\xB8"));
    const QByteArray replacement = ToGbk(QString(QChar::ReplacementCharacter));
    QCOMPARE(out,
        "a" + replacement + "b" + replacement.repeated(2) + "c" + replacement.repeated(3) + "d"
            + replacement.repeated(2));
}

QTEST_GUILESS_MAIN(tst_ExportValues)
#include "tst_ExportValues.moc"
