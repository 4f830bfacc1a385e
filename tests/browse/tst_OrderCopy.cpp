/*
 * Checks the text and menu that TOrderCopy builds for copying an order. DetailsFields turns an
 * order model into labelled fields, which CopyAllText joins into lines. GbkLength counts a
 * string's GBK bytes. CopyMenuEntries lists a disabled heading, a separator, the order ID and the
 * cells long enough to offer.
 */
#include "browse/OrderCopy.h"

#include <QTest>

namespace {
// Separators are listed as "-" so that the expected lists can mark where they fall.
QStringList names(const QList<TCopyMenuEntry>& entries)
{
    QStringList result;
    for (const TCopyMenuEntry& e : entries)
        result << (e.Separator ? QStringLiteral("-") : e.Name);
    return result;
}
} // namespace

class tst_OrderCopy : public QObject
{
    Q_OBJECT
private slots:
    void copyAllHas25LinesInCreationOrder();
    void gbkLength_data();
    void gbkLength();
    void copyMenuSkipsShortCells_data();
    void copyMenuSkipsShortCells();
};

void tst_OrderCopy::copyAllHas25LinesInCreationOrder()
{
    TDBOrderDetailModel o;
    o.OrderID = "1001";
    o.ItemTitle = "连衣裙";
    o.ItemCount = 2;
    o.TotalAmount = 1234.5;
    o.Username = "张三";
    o.ContactPhone = "13800000000";
    o.OrderStatus = "交易成功";
    o.LeaveMessage = "请尽快发货";
    const QString text =
        TOrderCopy::CopyAllText(TOrderCopy::DetailsFields(o, QLocale(QLocale::Chinese, QLocale::China)));
    // Lines are joined with CRLF, so splitting on it gives the fields one per line.
    const QStringList lines = text.split("\r\n");
    QCOMPARE(lines.size(), 25);
    // There is no line break after the last field, so 25 lines carry 24 breaks.
    QVERIFY(!text.endsWith('\n'));
    QCOMPARE(text.count('\n'), 24);
    QCOMPARE(lines[0], QStringLiteral("订单    ID:1001"));
    QCOMPARE(lines[2], QStringLiteral("订单数量:2"));
    // The amount uses the Chinese locale's grouping and two decimals: 1234.5 becomes ¥1,234.50.
    QCOMPARE(lines[6], QStringLiteral("总  金  额:¥1,234.50"));
    QCOMPARE(lines[7], QStringLiteral("会   员 名:张三"));
    // Fields left unset in the model still get their line, with an empty value after the colon.
    QCOMPARE(lines[8], QStringLiteral("支  付 宝:"));
    QCOMPARE(lines[14], QStringLiteral("收  货  人:"));
    QCOMPARE(lines[21], QStringLiteral("订单备注:"));
    QCOMPARE(lines[22], QStringLiteral("联系手机:13800000000"));
    QCOMPARE(lines[23], QStringLiteral("订单状态:交易成功"));
    // The buyer's message comes last, under every field of the order.
    QCOMPARE(lines[24], QStringLiteral("买家留言:请尽快发货"));
}

void tst_OrderCopy::gbkLength_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("bytes");
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("ascii") << "12.5" << 4;
    QTest::newRow("two Chinese") << "张三" << 4;
    // In GBK an ASCII character takes one byte and a Chinese character two, so 王a is 2 + 1 = 3.
    QTest::newRow("mixed") << "王a" << 3;
}

void tst_OrderCopy::gbkLength()
{
    QFETCH(QString, text);
    QTEST(TOrderCopy::GbkLength(text), "bytes");
}

void tst_OrderCopy::copyMenuSkipsShortCells_data()
{
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QStringList>("names");
    // Cell n is listed as pmi_n. In these rows cells of four GBK bytes or fewer are left out: 张三
    // and 12.5 have 4, while 100.5 has 5 and 连衣裙 has 6.
    QTest::newRow("short name and count skipped, numbers kept") << QStringList {
        "连衣裙", "1", "张三", "12.5", "100.5"} << QStringList {"pmi_00", "-", "pmi_0", "pmi_1", "pmi_5"};
    QTest::newRow("three-character name listed")
        << QStringList {"", "1", "张三丰"} << QStringList {"pmi_00", "-", "pmi_0", "pmi_3"};
    QTest::newRow("no cells") << QStringList {} << QStringList {"pmi_00", "-", "pmi_0"};
}

void tst_OrderCopy::copyMenuSkipsShortCells()
{
    QFETCH(QStringList, cells);
    QFETCH(QStringList, names);
    const auto entries = TOrderCopy::CopyMenuEntries("1001", cells);
    QCOMPARE(::names(entries), names);
    QCOMPARE(entries[0].Caption, QStringLiteral("点击菜单项进行复制"));
    QVERIFY(!entries[0].Enabled);
    QCOMPARE(entries[2].Caption, QStringLiteral("1001"));
    QVERIFY(entries[2].Enabled);
    // Each listed cell's caption is the cell it names. For pmi_5, mid(4) gives "5", which selects
    // cells[4], "100.5".
    for (const TCopyMenuEntry& e : entries.mid(3))
        QCOMPARE(e.Caption, cells[e.Name.mid(4).toInt() - 1]);
}

QTEST_GUILESS_MAIN(tst_OrderCopy)
#include "tst_OrderCopy.moc"
