/*
 * Checks how the list sorts orders by a column caption. Compare gives a sign for two orders under
 * a caption and a locale. Sort orders a whole list ascending or descending, and returns false
 * without touching the list when the caption has no comparison. HasComparison tells which captions
 * sort. ReadListDateTime reads a date back from the text the list shows for the display locale, so
 * date columns sort by time, not by text.
 */
#include "browse/OrderSort.h"
#include "common/OrderBuilders.h"
#include "store/DataModule1.h"

#include <QTest>

namespace {
// The helper sets only the number, amount, member name, payment time and count. The creation time
// stays empty.
TDBOrderDetailModel order(const QString& id, double total = 0, const QString& name = QString(),
    const QString& payDate = QString(), int count = 0)
{
    TDBOrderDetailModel o = BuildOrder(id, QString(), total);
    o.Username = name;
    o.OrderPayDate = payDate;
    o.ItemCount = count;
    return o;
}
} // namespace

class tst_OrderSort : public QObject
{
    Q_OBJECT
private slots:
    void amountsCompareThemselves();
    void sorts_data();
    void sorts();
    void captionWithoutComparisonChangesNothing();
    void unreadableDatesKeepTogether();
    void readsTheStoresListDates_data();
    void readsTheStoresListDates();
};

void tst_OrderSort::amountsCompareThemselves()
{
    const QLocale c(QLocale::C);
    // Amounts only 0.2 or 0.4 apart, and equal ones, must compare by value and in both directions.
    QVERIFY(TOrderSort::Compare("总金额", order("a", 10.20), order("b", 10.40), c) < 0);
    QVERIFY(TOrderSort::Compare("总金额", order("a", 10.80), order("b", 10.20), c) > 0);
    QCOMPARE(TOrderSort::Compare("总金额", order("a", 10.20), order("b", 10.20), c), 0);
}

void tst_OrderSort::sorts_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<QStringList>("expected");
    // The amounts run c 10.20, a 10.40, b 10.80, d 100.00.
    QTest::newRow("amount ascending") << "总金额" << true << QStringList {"c", "a", "b", "d"};
    QTest::newRow("amount descending") << "总金额" << false << QStringList {"d", "b", "a", "c"};
    // The counts run d 1, b 2, c 5, a 9.
    QTest::newRow("count ascending") << "数量" << true << QStringList {"d", "b", "c", "a"};
    // GBK bytes put the common characters in pinyin order: 李 (li) < 王 (wang) < 张 (zhang); ASCII first.
    QTest::newRow("name ascending, GBK bytes") << "会员名" << true << QStringList {"b", "c", "d", "a"};
    // Order numbers are compared as text, so "d" comes first when descending.
    QTest::newRow("order number descending") << "订单ID" << false << QStringList {"d", "c", "b", "a"};
    // The pay times run c then b (one second later), a (next day), d (December).
    QTest::newRow("payment time ascending") << "付款时间" << true << QStringList {"c", "b", "a", "d"};
}

void tst_OrderSort::sorts()
{
    QFETCH(QString, caption);
    QFETCH(bool, ascending);
    QFETCH(QStringList, expected);
    QList<TDBOrderDetailModel> orders = {
        order("a", 10.40, "张三", "2014-03-02 10:00:00", 9),
        order("b", 10.80, "alice", "2014-03-01 10:00:01", 2),
        order("c", 10.20, "李四", "2014-03-01 10:00:00", 5),
        order("d", 100.00, "王五", "2014-12-01 00:00:00", 1),
    };
    // Sort returns true because these captions have a comparison.
    QVERIFY(TOrderSort::Sort(orders, caption, ascending, QLocale(QLocale::C)));
    QCOMPARE(OrderIds(orders), expected);
}

void tst_OrderSort::captionWithoutComparisonChangesNothing()
{
    QList<TDBOrderDetailModel> orders = {order("b"), order("a")};
    orders[0].ItemCategory = "z";
    orders[1].ItemCategory = "a";
    QVERIFY(!TOrderSort::HasComparison("宝贝种类"));
    // A caption without a comparison, or an empty one, leaves the list as it was, even though
    // ItemCategory would order it.
    QVERIFY(!TOrderSort::Sort(orders, "宝贝种类", true));
    QVERIFY(!TOrderSort::Sort(orders, "", true));
    QCOMPARE(OrderIds(orders), QStringList({"b", "a"}));
    QVERIFY(TOrderSort::HasComparison("应付邮费"));
    QVERIFY(TOrderSort::HasComparison("创建时间"));
}

void tst_OrderSort::unreadableDatesKeepTogether()
{
    // Unpaid orders have no payment time; they must not make the order inconsistent.
    QList<TDBOrderDetailModel> orders;
    // Every i divisible by 3 (0, 3, …, 39) gets an empty pay date, 14 orders in all. The others
    // get zero-padded days 1 to 28.
    for (int i = 0; i < 40; ++i)
        orders << order(QString::number(i), 0, QString(),
            i % 3 ? QString("2014-03-%1 10:00:00").arg(1 + i % 28, 2, 10, QChar('0')) : "");
    QVERIFY(TOrderSort::Sort(orders, "付款时间", true, QLocale(QLocale::C)));
    int firstReadable = 0;
    while (firstReadable < orders.size() && orders[firstReadable].OrderPayDate.isEmpty())
        ++firstReadable;
    // Ascending, all 14 orders whose pay time cannot be read come first and stay together.
    QCOMPARE(firstReadable, 14);
    // The readable dates are zero-padded with a fixed layout, so plain text comparison is enough
    // to check they ascend.
    for (int i = firstReadable + 1; i < orders.size(); ++i)
        QVERIFY(orders[i - 1].OrderPayDate <= orders[i].OrderPayDate);
}

void tst_OrderSort::readsTheStoresListDates_data()
{
    QTest::addColumn<QString>("earlier");
    QTest::addColumn<QString>("later");
    // Each pair puts a later time second across a different boundary: a second, noon, midnight and
    // a year change.
    QTest::newRow("seconds apart") << "2014-03-01 10:00:00"
                                   << "2014-03-01 10:00:01";
    QTest::newRow("morning and afternoon") << "2014-03-01 11:59:59"
                                           << "2014-03-01 13:00:00";
    QTest::newRow("days apart, evening first") << "2014-03-01 23:00:00"
                                               << "2014-03-02 01:00:00";
    QTest::newRow("years apart") << "2013-12-31 23:59:59"
                                 << "2014-01-01 00:00:00";
}

void tst_OrderSort::readsTheStoresListDates()
{
    // The list shows dates as the store writes them for the user's locale (this test runs under several);
    // sorting must read them back in order.
    QFETCH(QString, earlier);
    QFETCH(QString, later);
    // LocaleDateTimeText turns the store's text into the form the list shows. ReadListDateTime
    // must read it back to milliseconds in the same order.
    const QString a = TDataModule1::LocaleDateTimeText(earlier);
    const QString b = TDataModule1::LocaleDateTimeText(later);
    qint64 ma = 0, mb = 0;
    QVERIFY2(TOrderSort::ReadListDateTime(a, DisplayLocale(), ma), qPrintable(a));
    QVERIFY2(TOrderSort::ReadListDateTime(b, DisplayLocale(), mb), qPrintable(b));
    QVERIFY2(ma < mb, qPrintable(a + " / " + b));

    // x gets the later text and y the earlier, so an ascending sort by creation time must swap
    // them. The Sort call uses no locale argument.
    TDBOrderDetailModel x = order("x"), y = order("y");
    x.OrderCreateDate = b;
    y.OrderCreateDate = a;
    QList<TDBOrderDetailModel> orders = {x, y};
    QVERIFY(TOrderSort::Sort(orders, "创建时间", true));
    QCOMPARE(OrderIds(orders), QStringList({"y", "x"}));
}

QTEST_GUILESS_MAIN(tst_OrderSort)
#include "tst_OrderSort.moc"
