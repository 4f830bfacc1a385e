/*
 * Tests the CSV reader: SplitCSVFields on single lines, and TCSVStream over files for encoding
 * detection, records that cross block boundaries, and an over-long record. Each stream test writes
 * bytes to a temporary file, opens a TCSVStream, then calls Next until it stops returning
 * crRecord. After each crRecord it checks Field, FieldCount, LineNumber or IsBroken. The
 * data-driven tests pair each input row with its expected result through QFETCH.
 */
#include "base/TextCodec.h"
#include "import/CSVStream.h"
#include "import/ColumnMap.h"
#include "import/ValueCleaning.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

namespace {
QByteArray gbk(const QString& text)
{
    return ToGbk(text);
}

// Succeeds only if the file opens and every byte is written, so a short write counts as a failure.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
} // namespace

/// The CSV grammar and the stream of records over a file's blocks.
class tst_CSVStream : public QObject
{
    Q_OBJECT
private slots:
    void splitFields_data();
    void splitFields();
    void encodings_data();
    void encodings();
    void multiLineValuesAcrossChunks();
    void overLongRecordIsOneBrokenRecord_data();
    void overLongRecordIsOneBrokenRecord();
};

void tst_CSVStream::splitFields_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("quoted") << "\"a\",\"b\",\"c\"" << QStringList {"a", "b", "c"};
    QTest::newRow("bare") << "a,b,,c" << QStringList {"a", "b", "", "c"};
    // A bare field that begins with = keeps its quotes as literal text.
    QTest::newRow("formula") << "=\"123\",x" << QStringList {"=\"123\"", "x"};
    QTest::newRow("formula in quotes, doubled") << "\"=\"\"123\"\"\",x" << QStringList {"=\"123\"", "x"};
    // Inner quotes that are not doubled and not followed by a separator stay in the value, giving
    // the same result as the doubled form.
    QTest::newRow("formula in quotes, undoubled") << "\"=\"123\"\",\"x\"" << QStringList {"=\"123\"", "x"};
    QTest::newRow("doubled quote") << "\"say \"\"hi\"\"\",x" << QStringList {"say \"hi\"", "x"};
    QTest::newRow("comma inside quotes") << "\"1,234.50\",c" << QStringList {"1,234.50", "c"};
    // A quote followed by neither a separator nor the line end is kept as part of the value.
    QTest::newRow("stray quote kept") << "\"5\" screen\",x" << QStringList {"5\" screen", "x"};
    // A CRLF inside quotes comes back as a single LF.
    QTest::newRow("line break inside quotes") << "\"a\r\nb\",c" << QStringList {"a\nb", "c"};
    QTest::newRow("trailing CR") << "a,b\r" << QStringList {"a", "b"};
    // An empty line yields no fields, not one empty field.
    QTest::newRow("empty line") << "" << QStringList {};
    QTest::newRow("no separator") << "abc" << QStringList {"abc"};
}

void tst_CSVStream::splitFields()
{
    QFETCH(QString, line);
    QFETCH(QStringList, fields);
    QCOMPARE(SplitCSVFields(line, QLatin1Char(',')), fields);
}

void tst_CSVStream::encodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("encoding");
    // 䶮 is outside GBK's two-byte range: GB18030 keeps it.
    const QString text = TColumnMap::ColumnNames().join(',') + "\r\n" + "刘䶮,北京市\r\n";
    // Plain GBK bytes are expected to be reported as ceGb18030.
    QTest::newRow("GBK") << ToGbk(text) << int(TCSVStream::ceGb18030);
    QTest::newRow("UTF-8 with BOM") << "\xEF\xBB\xBF" + text.toUtf8() << int(TCSVStream::ceUtf8);
    QTest::newRow("UTF-8") << text.toUtf8() << int(TCSVStream::ceUtf8);
    QStringEncoder gb18030("GB18030");
    QTest::newRow("GB18030 with BOM") << "\x84\x31\x95\x33" + QByteArray(gb18030.encode(text))
                                      << int(TCSVStream::ceGb18030);
    QStringEncoder le(QStringEncoder::Utf16LE), be(QStringEncoder::Utf16BE);
    // A spreadsheet's "Unicode text": a byte-order mark, and pairs that a block may split.
    QTest::newRow("UTF-16LE with BOM") << "\xFF\xFE" + QByteArray(le.encode(text)) << int(TCSVStream::ceUtf16LE);
    QTest::newRow("UTF-16BE with BOM") << "\xFE\xFF" + QByteArray(be.encode(text)) << int(TCSVStream::ceUtf16BE);
    // Without a byte-order mark, UTF-16LE must still be recognised.
    QTest::newRow("UTF-16LE without BOM") << QByteArray(le.encode(text)) << int(TCSVStream::ceUtf16LE);
}

void tst_CSVStream::encodings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, encoding);
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("e.csv"), bytes));
    TCSVStream stream;
    stream.SetLimits(7, TCSVStream::MaxRecordChars); // odd blocks split UTF-16 pairs and GB18030 sequences
    QVERIFY(stream.Open(dir.filePath("e.csv")));
    QCOMPARE(int(stream.Encoding()), encoding);
    QCOMPARE(stream.Next(), TCSVStream::crRecord);
    QCOMPARE(stream.Field(0), QStringLiteral("订单编号")); // no byte-order mark left in front
    QCOMPARE(stream.Next(), TCSVStream::crRecord);
    QCOMPARE(stream.Field(0), QStringLiteral("刘䶮"));
    // The header and one data row give exactly two records, then crEnd.
    QCOMPARE(stream.Next(), TCSVStream::crEnd);
}

void tst_CSVStream::multiLineValuesAcrossChunks()
{
    // Enough records that some cross the reader's 256 KB blocks, GBK characters and line breaks included.
    QTemporaryDir dir;
    QByteArray bytes = gbk("订单编号,买家留言,收货地址\r\n");
    const int records = 12000;
    for (int i = 0; i < records; ++i)
        bytes += gbk(
            QStringLiteral("=\"%1\",\"请尽快发货\r\n第二行 \"\"加急\"\"\r\n第三行\",\"北京市朝阳区%1号\"\r\n").arg(i));
    // Guarantees the data spans at least three 256 KB blocks.
    QVERIFY(bytes.size() > 2 * 256 * 1024);
    QVERIFY(writeFile(dir.filePath("m.csv"), bytes));
    TCSVStream stream;
    QVERIFY(stream.Open(dir.filePath("m.csv")));
    QCOMPARE(stream.Next(), TCSVStream::crRecord);
    int count = 0;
    while (stream.Next() == TCSVStream::crRecord) {
        QCOMPARE(stream.FieldCount(), 3);
        // Field 0 arrives as ="i" exactly as written, and CleanValue must reduce it to the bare
        // number.
        QCOMPARE(CleanValue(stream.Field(0)), QString::number(count));
        QCOMPARE(stream.Field(1), QStringLiteral("请尽快发货\n第二行 \"加急\"\n第三行"));
        QCOMPARE(stream.Field(2), QStringLiteral("北京市朝阳区%1号").arg(count));
        QCOMPARE(stream.LineNumber(), qint64(2 + 3 * count));
        ++count;
    }
    QCOMPARE(count, records);
}

void tst_CSVStream::overLongRecordIsOneBrokenRecord_data()
{
    QTest::addColumn<QByteArray>("value"); // after the quote that opens the second record's last field
    QByteArray lines;
    // Appends 101-byte lines until the value is longer than MaxRecordChars plus 200 KB.
    while (lines.size() < TCSVStream::MaxRecordChars + 200 * 1024)
        lines += QByteArray(100, 'x') + "\n";
    // Without a closing quote the value ends before the line that begins the next order.
    QTest::newRow("unclosed, over many lines") << lines;
    // Closed: the record ends at its own line end, and the plain line after it is a record of its own.
    QTest::newRow("closed, on one line") << QByteArray(TCSVStream::MaxRecordChars + 200 * 1024, 'x') + "\",end\n"
            + "plain,line\n";
}

void tst_CSVStream::overLongRecordIsOneBrokenRecord()
{
    QFETCH(QByteArray, value);
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("q.csv"), "a,b\n1,\"" + value + "=\"42\",last\n"));
    TCSVStream stream;
    QVERIFY(stream.Open(dir.filePath("q.csv")));
    QCOMPARE(stream.Next(), TCSVStream::crRecord);
    QCOMPARE(stream.Next(), TCSVStream::crRecord);
    // The over-long record comes back as one broken record with no fields, numbered at the line
    // where it began.
    QVERIFY(stream.IsBroken());
    QCOMPARE(stream.FieldCount(), 0);
    QCOMPARE(stream.LineNumber(), qint64(2));
    QStringList firstFields;
    qint64 lastLine = 0;
    // Every record after the broken one must be intact.
    while (stream.Next() == TCSVStream::crRecord) {
        QVERIFY(!stream.IsBroken());
        firstFields << stream.Field(0);
        lastLine = stream.LineNumber();
    }
    QCOMPARE(firstFields.last(), QStringLiteral("=\"42\""));
    // The closed case gives two records after the broken one ("plain,line" and the ="42" line);
    // the unclosed case gives only the ="42" line.
    QCOMPARE(firstFields.size(), value.endsWith("plain,line\n") ? 2 : 1);
    // In the closed case the value holds two newlines, so the ="42" line is numbered 2 + 2 = 4.
    QCOMPARE(lastLine, qint64(2 + value.count('\n')));
}

QTEST_GUILESS_MAIN(tst_CSVStream)
#include "tst_CSVStream.moc"
