/*
 * Checks how exported values are written: numbers and date-times must come out the same under four
 * default locales, store date-times convert to day counts, and the GB18030 encoder must agree with
 * ToGbk. Each locale-dependent test sets the default locale once per pass and sets it back to C at
 * the end. The encoder tests feed UTF-8 bytes and compare against ToGbk of the same text.
 * Malformed input is checked byte by byte against the GBK form of the replacement character.
 */
#include "base/TextCodec.h"
#include "export/ExportValues.h"

#include <QLocale>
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
    void excelDates();
    void gb18030MatchesTheCodecForEveryCharacter();
    void malformedUtf8BecomesReplacementCharacters();
};

void tst_ExportValues::numbers_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // Trailing zeros of the fraction are dropped, so 30.0 gives "30" and 12.5 gives "12.5".
    QTest::newRow("30.00") << 30.0 << "30";
    QTest::newRow("12.50") << 12.5 << "12.5";
    QTest::newRow("100.00") << 100.0 << "100";
    QTest::newRow("cents") << 1234567.89 << "1234567.89";
    QTest::newRow("zero") << 0.0 << "0";
    // The sign of negative zero is not written: -0.0 gives "0", not "-0".
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("negative") << -3.5 << "-3.5";
    // 0.1 + 0.2 is 0.30000000000000004 as a double; rounded to 15 significant digits this is
    // 0.300000000000000, which loses its zeros and becomes "0.3".
    QTest::newRow("15 significant digits") << 0.1 + 0.2 << "0.3";
    QTest::newRow("largest amount") << 99999999.99 << "99999999.99";
    // Fixed notation even where a shortest form would use an exponent, so the field stays a plain
    // decimal.
    QTest::newRow("small, no exponent") << 0.0000012 << "0.0000012";
    QTest::newRow("large, no exponent") << -1.5e20 << "-150000000000000000000";
}

void tst_ExportValues::numbers()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    // A decimal point and no grouping whatever the display locale: a comma would split the CSV field, and a
    // German "1.234,5" reads back as 1.2345 elsewhere.
    for (const char* locale : {"C", "zh_CN", "de_DE", "en_US"}) {
        QLocale::setDefault(QLocale(QLatin1String(locale)));
        QByteArray out;
        TExportValues::AppendNumber(out, value);
        QCOMPARE(QString::fromUtf8(out), text);
    }
    // Sets the C locale back so later tests do not run under the last locale of the loop.
    QLocale::setDefault(QLocale::c());
}

void tst_ExportValues::integers()
{
    QByteArray out;
    // The 32-bit limits are passed as qint64, and `out` is never cleared between calls, so each
    // call must append rather than overwrite.
    for (const qint64 value : {qint64(0), qint64(-3), qint64(120), qint64(2147483647), qint64(-2147483648LL)}) {
        TExportValues::AppendInteger(out, value);
        out += ' ';
    }
    QCOMPARE(out, QByteArray("0 -3 120 2147483647 -2147483648 "));
}

void tst_ExportValues::dateTimes_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("text");
    // The century and the seconds stay in every locale: the list's short regional dates (31.12.19,
    // 12/31/19 11:59:59 PM) would be read back as another year or not at all.
    QTest::newRow("store form") << QByteArray("2019-12-31 23:59:59") << "2019-12-31 23:59:59";
    QTest::newRow("midnight") << QByteArray("2019-12-31 00:00:00") << "2019-12-31 00:00:00";
    // Blanks and tabs around the value are trimmed, and the date-time is written in its store
    // form.
    QTest::newRow("blanks around") << QByteArray(" 2019-03-05 08:03:07\t") << "2019-03-05 08:03:07";
    // An empty stored value gives an empty field and not a default date.
    QTest::newRow("unpaid: empty") << QByteArray() << "";
    // Values that are not in the store form, or that name a day which does not exist, are written
    // through unchanged and are not rejected.
    QTest::newRow("not a date-time") << QByteArray("2019年3月6日") << "2019年3月6日";
    QTest::newRow("no such day") << QByteArray("2019-02-30 08:00:00") << "2019-02-30 08:00:00";
}

void tst_ExportValues::dateTimes()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, text);
    for (const char* locale : {"C", "zh_CN", "de_DE", "en_US"}) {
        QLocale::setDefault(QLocale(QLatin1String(locale)));
        QByteArray out;
        TExportValues::AppendDateTime(out, stored);
        QCOMPARE(QString::fromUtf8(out), text);
    }
    QLocale::setDefault(QLocale::c());
}

void tst_ExportValues::excelDates()
{
    double days = 0;
    QVERIFY(TExportValues::ParseStoreDateTime("2019-03-05 12:00:00", days));
    QCOMPARE(days, 43529.5); // what Excel shows as 2019-03-05 12:00
    QVERIFY(TExportValues::ParseStoreDateTime("1900-03-01 00:00:00", days));
    QCOMPARE(days, 61.0);
    // An empty string fails, and so does a date without a time; `days` is not checked after a
    // failure.
    QVERIFY(!TExportValues::ParseStoreDateTime("", days));
    QVERIFY(!TExportValues::ParseStoreDateTime("2019-03-05", days));
}

void tst_ExportValues::gb18030MatchesTheCodecForEveryCharacter()
{
    QString all;
    // Builds every code point of the first plane from 1 upwards and skips the surrogate range
    // D800–DFFF, because lone surrogates have no UTF-8 form.
    for (char32_t c = 1; c < 0x10000; ++c)
        if (c < 0xD800 || c > 0xDFFF)
            all += QChar(char16_t(c));
    // Beyond the first plane: rare name characters and emoji.
    all += QStringLiteral("𠮷𡈼🙂\U0010FFFD");
    QByteArray out;
    TGb18030Encoder encoder;
    // The encoder takes UTF-8 bytes, while ToGbk takes the QString, so the two paths must give the
    // same bytes for every character.
    encoder.Append(out, all.toUtf8());
    QCOMPARE(out, ToGbk(all));
    // GBK characters keep their GBK bytes.
    out.clear();
    // The same encoder object is reused after `out.clear()`, and ASCII quotes and letters stay
    // single bytes.
    encoder.Append(out, QByteArray("订单\"a\""));
    QCOMPARE(out, QByteArray("\xB6\xA9\xB5\xA5\"a\""));
}

void tst_ExportValues::malformedUtf8BecomesReplacementCharacters()
{
    QByteArray out;
    TGb18030Encoder encoder;
    // Each byte of a bad sequence becomes one replacement: \xFF gives 1, the overlong \xC0\xAF
    // gives 2, the encoded surrogate \xED\xA0\x80 gives 3, and the sequence \xE4\xB8 cut off at
    // the end gives 2.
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
