/*
 * Checks how AppendCsvField and TCsvLine turn byte strings into CSV text. Each data function
 * supplies rows of input and expected bytes, and its test runs every row through both the free
 * function and a line writer. The line writer is also fed through FieldWith, whose callback
 * appends raw text that the line must then quote and guard just as Field does. TCsvStyle::Plain
 * and OrderExport are compared byte for byte, so a change in either style's quoting, separator or
 * line end shows up here.
 */
#include "base/CsvField.h"

#include <QTest>

class tst_CsvField : public QObject
{
    Q_OBJECT
private slots:
    void field_data();
    void field();
    void outsideTexts_data();
    void outsideTexts();
    void lines_data();
    void lines();
};

void tst_CsvField::field_data()
{
    // Always wraps every field in quotes. WhenNeeded quotes only for a comma, a double quote, LF
    // or CR, as the rows below show. Both modes double each inner quote.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("always");
    QTest::addColumn<QByteArray>("whenNeeded");
    QTest::newRow("plain") << QByteArray("abc") << QByteArray("\"abc\"") << QByteArray("abc");
    // An empty field tells the two modes apart: Always writes two quotes, while WhenNeeded writes
    // nothing.
    QTest::newRow("empty") << QByteArray() << QByteArray("\"\"") << QByteArray();
    QTest::newRow("number") << QByteArray("-12.50") << QByteArray("\"-12.50\"") << QByteArray("-12.50");
    QTest::newRow("comma") << QByteArray("含,逗号") << QByteArray("\"含,逗号\"") << QByteArray("\"含,逗号\"");
    QTest::newRow("quotes doubled") << QByteArray("羊毛围巾 \"加厚\"") << QByteArray("\"羊毛围巾 \"\"加厚\"\"\"")
                                    << QByteArray("\"羊毛围巾 \"\"加厚\"\"\"");
    // A lone quote becomes four bytes: the opening quote, the doubled quote and the closing quote.
    QTest::newRow("only a quote") << QByteArray("\"") << QByteArray("\"\"\"\"") << QByteArray("\"\"\"\"");
    QTest::newRow("quotes at both ends") << QByteArray("\"a\"\"b\"") << QByteArray("\"\"\"a\"\"\"\"b\"\"\"")
                                         << QByteArray("\"\"\"a\"\"\"\"b\"\"\"");
    QTest::newRow("LF") << QByteArray("a\nb") << QByteArray("\"a\nb\"") << QByteArray("\"a\nb\"");
    QTest::newRow("CR LF") << QByteArray("a\r\nb") << QByteArray("\"a\r\nb\"") << QByteArray("\"a\r\nb\"");
    QTest::newRow("CR alone") << QByteArray("a\rb") << QByteArray("\"a\rb\"") << QByteArray("\"a\rb\"");
    // Blanks at the ends are kept and need no quotes of their own.
    QTest::newRow("blanks at the ends") << QByteArray("  a b ") << QByteArray("\"  a b \"") << QByteArray("  a b ");
    // Tab and semicolon do not count as separators here, so WhenNeeded leaves them bare.
    QTest::newRow("tab and semicolon") << QByteArray("a\tb;c") << QByteArray("\"a\tb;c\"") << QByteArray("a\tb;c");
    // GBK "加厚": multi-byte characters pass byte for byte.
    QTest::newRow("GBK bytes") << QByteArray("\xBC\xD3\xBA\xF1,") << QByteArray("\"\xBC\xD3\xBA\xF1,\"")
                               << QByteArray("\"\xBC\xD3\xBA\xF1,\"");
}

void tst_CsvField::field()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, always);
    QFETCH(QByteArray, whenNeeded);
    // Starting from "x" checks that the field is appended to what the buffer already holds rather
    // than replacing it.
    QByteArray out("x");
    AppendCsvField(out, text, TCsvQuoting::Always);
    QCOMPARE(out, "x" + always);
    out = "x";
    AppendCsvField(out, text, TCsvQuoting::WhenNeeded);
    QCOMPARE(out, "x" + whenNeeded);

    // A line writes a field the same way, also when its text is appended straight into the buffer.
    for (const TCsvQuoting quoting : {TCsvQuoting::Always, TCsvQuoting::WhenNeeded}) {
        const QByteArray expected = quoting == TCsvQuoting::Always ? always : whenNeeded;
        QByteArray line;
        // With true as the second member, the expected text has a comma after the last field too,
        // so two fields give expected,expected, followed by the line end.
        TCsvLine csv(line, {quoting, true, "\n"});
        csv.Field(text);
        // The callback writes unquoted text straight into the buffer. The line must quote it and
        // double its quotes afterwards, giving the same bytes as Field.
        csv.FieldWith([&text](QByteArray& buffer) { buffer.append(text); });
        csv.End();
        QCOMPARE(line, expected + ',' + expected + ",\n");
    }
}

void tst_CsvField::outsideTexts_data()
{
    QTest::addColumn<QByteArray>("text");
    // Outside marks text that came from elsewhere. When its first byte is =, +, -, @, tab or CR,
    // an apostrophe is put in front of it, and only the first byte is looked at.
    QTest::addColumn<bool>("outside");
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QByteArray>("orderExport");
    QTest::newRow("a formula") << QByteArray("=1+1") << true << QByteArray("'=1+1") << QByteArray("\"'=1+1\",");
    // The apostrophe goes inside the quotes, ahead of the doubled quotes of the text itself.
    QTest::newRow("a link, quoted and guarded") << QByteArray("=HYPERLINK(\"http://x\",\"a\")") << true
                                                << QByteArray("\"'=HYPERLINK(\"\"http://x\"\",\"\"a\"\")\"")
                                                << QByteArray("\"'=HYPERLINK(\"\"http://x\"\",\"\"a\"\")\",");
    QTest::newRow("a command") << QByteArray("=cmd|' /C calc'!A0") << true << QByteArray("'=cmd|' /C calc'!A0")
                               << QByteArray("\"'=cmd|' /C calc'!A0\",");
    QTest::newRow("plus") << QByteArray("+86 138") << true << QByteArray("'+86 138") << QByteArray("\"'+86 138\",");
    QTest::newRow("minus") << QByteArray("-2+3") << true << QByteArray("'-2+3") << QByteArray("\"'-2+3\",");
    QTest::newRow("at") << QByteArray("@SUM(A1)") << true << QByteArray("'@SUM(A1)") << QByteArray("\"'@SUM(A1)\",");
    QTest::newRow("tab") << QByteArray("\t=1") << true << QByteArray("'\t=1") << QByteArray("\"'\t=1\",");
    // In Plain, CR both draws the apostrophe and forces quotes, whereas tab draws only the
    // apostrophe.
    QTest::newRow("CR, quoted") << QByteArray("\r=1") << true << QByteArray("\"'\r=1\"") << QByteArray("\"'\r=1\",");
    QTest::newRow("a sign inside") << QByteArray("a=b-c") << true << QByteArray("a=b-c") << QByteArray("\"a=b-c\",");
    QTest::newRow("a blank first") << QByteArray(" =1") << true << QByteArray(" =1") << QByteArray("\" =1\",");
    // A text that already starts with an apostrophe is left as it is, since an apostrophe is not
    // one of the six guarded bytes.
    QTest::newRow("already guarded") << QByteArray("'=1") << true << QByteArray("'=1") << QByteArray("\"'=1\",");
    QTest::newRow("empty") << QByteArray() << true << QByteArray() << QByteArray("\"\",");
    // GB18030 "加厚" then "=": a lead byte is never one of the six.
    QTest::newRow("GBK first") << QByteArray("\xBC\xD3\xBA\xF1=") << true << QByteArray("\xBC\xD3\xBA\xF1=")
                               << QByteArray("\"\xBC\xD3\xBA\xF1=\",");
    // Own text is never guarded, so a negative number stays a number and =own keeps its sign.
    QTest::newRow("a negative number") << QByteArray("-12.50") << false << QByteArray("-12.50")
                                       << QByteArray("\"-12.50\",");
    QTest::newRow("own text") << QByteArray("=own") << false << QByteArray("=own") << QByteArray("\"=own\",");
}

void tst_CsvField::outsideTexts()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, outside);
    QFETCH(QByteArray, plain);
    QFETCH(QByteArray, orderExport);
    const TCsvText kind = outside ? TCsvText::Outside : TCsvText::Own;
    for (const bool exported : {false, true}) {
        // The field written whole, and appended straight into the buffer (as an encoder does): the same.
        QByteArray line;
        // OrderExport quotes every field and ends each one with a comma, then ends the line with
        // CR LF. Plain quotes only when needed, separates fields with commas and ends the line
        // with LF.
        TCsvLine csv(line, exported ? TCsvStyle::OrderExport() : TCsvStyle::Plain());
        csv.Field(text, kind);
        csv.FieldWith([&text](QByteArray& buffer) { buffer.append(text); }, kind);
        csv.End();
        const QByteArray one = exported ? orderExport : plain;
        // Each orderExport value already carries its own trailing comma, so the two are simply
        // joined. Plain values need a comma put between them.
        QCOMPARE(line, exported ? one + one + "\r\n" : one + ',' + one + '\n');
    }
}

void tst_CsvField::lines_data()
{
    QTest::addColumn<bool>("orderExport");
    QTest::addColumn<QByteArray>("written");
    // Two lines: two fields, then an empty line, then one field.
    QTest::newRow("order export") << true << QByteArray("\"订单ID\",\"a,b\",\r\n\r\n\"1\",\r\n");
    QTest::newRow("plain") << false << QByteArray("订单ID,\"a,b\"\n\n1\n");
}

void tst_CsvField::lines()
{
    QFETCH(bool, orderExport);
    QFETCH(QByteArray, written);
    QByteArray out;
    TCsvLine line(out, orderExport ? TCsvStyle::OrderExport() : TCsvStyle::Plain());
    line.Field("订单ID");
    line.Field("a,b");
    line.End();
    // Calling End on a line with no fields writes only the line end, with no comma even in
    // OrderExport. After End, the next field starts a fresh line without a leading comma.
    line.End();
    line.Field("1");
    line.End();
    QCOMPARE(out, written);
}

QTEST_GUILESS_MAIN(tst_CsvField)
#include "tst_CsvField.moc"
