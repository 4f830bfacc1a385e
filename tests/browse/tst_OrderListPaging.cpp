/*
 * Checks the paging rules behind the list's page buttons, the page box and the page texts. Each
 * rule takes the page shown and the page count and returns the page to load, with 0 meaning
 * nothing is to be loaded. A current page of 0 means nothing is loaded yet. TypedPage reads a page
 * from text typed into the page box and clamps it to the page count. The text builders format the
 * record and page counts, a page's name and the money totals.
 */
#include "browse/OrderListPaging.h"

#include <QTest>

class tst_OrderListPaging : public QObject
{
    Q_OBJECT
private slots:
    void rules_data();
    void rules();
    void jump_data();
    void jump();
    void typedPage_data();
    void typedPage();
    void texts();
};

void tst_OrderListPaging::rules_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("prev");
    QTest::addColumn<int>("next");
    QTest::addColumn<int>("last");
    // 0 = nothing is loaded.
    QTest::newRow("before the first load") << 0 << 0 << 1 << 0 << 0 << 0;
    QTest::newRow("single page") << 1 << 1 << 0 << 0 << 0 << 0;
    // On the first page, First and Prev give 0 because that page is already shown.
    QTest::newRow("first of three") << 1 << 3 << 0 << 0 << 2 << 3;
    QTest::newRow("middle of three") << 2 << 3 << 1 << 1 << 3 << 3;
    // On the last page, Next and Last give 0 by the same rule.
    QTest::newRow("last of three") << 3 << 3 << 1 << 2 << 0 << 0;
}

void tst_OrderListPaging::rules()
{
    QFETCH(int, current);
    QFETCH(int, count);
    QTEST(TOrderListPaging::First(current, count), "first");
    QTEST(TOrderListPaging::Prev(current, count), "prev");
    QTEST(TOrderListPaging::Next(current, count), "next");
    QTEST(TOrderListPaging::Last(current, count), "last");
}

void tst_OrderListPaging::jump_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("page");
    // Position is the zero-based entry of the page box, so entry 2 is page 3.
    QTest::newRow("another page") << 1 << 2 << 3;
    QTest::newRow("the page shown") << 3 << 2 << 0;
    QTest::newRow("back to the first") << 3 << 0 << 1;
    // Position -1, no entry chosen, loads nothing.
    QTest::newRow("no entry") << 1 << -1 << 0;
}

void tst_OrderListPaging::jump()
{
    QFETCH(int, current);
    QFETCH(int, position);
    QTEST(TOrderListPaging::Jump(current, 3, position), "page");
}

void tst_OrderListPaging::typedPage_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("page");
    // Three pages; 0 = nothing to load.
    QTest::newRow("a number") << "2" << 1 << 2;
    // The list's own page text "第N页" reads back as page N, and a half-written form still gives its
    // number.
    QTest::newRow("as the list writes it") << "第3页" << 1 << 3;
    QTest::newRow("half written") << "第2" << 1 << 2;
    // A digit typed after the text of the page shown wins: "第1页3" must give 3, not 1.
    QTest::newRow("typed after the page shown") << "第1页3" << 1 << 3;
    QTest::newRow("beyond the last page") << "99" << 1 << 3;
    // A number far past int range is clamped to the last page instead of overflowing.
    QTest::newRow("far beyond, no overflow") << "99999999999999999999" << 1 << 3;
    QTest::newRow("zero is the first page") << "0" << 3 << 1;
    QTest::newRow("the page shown") << "第1页" << 1 << 0;
    // 7 clamps to page 3, which is the page shown, so nothing loads.
    QTest::newRow("clamped to the page shown") << "7" << 3 << 0;
    QTest::newRow("no number") << "第页" << 1 << 0;
    QTest::newRow("empty") << "" << 1 << 0;
}

void tst_OrderListPaging::typedPage()
{
    QFETCH(QString, typed);
    QFETCH(int, current);
    QTEST(TOrderListPaging::TypedPage(typed, current, 3), "page");
    // With a page count of 0, every typed text gives 0.
    QCOMPARE(TOrderListPaging::TypedPage(typed, 0, 0), 0); // nothing loaded yet
}

void tst_OrderListPaging::texts()
{
    // The record figures are passed as 100 and 250, and the page figures as 1 of 3.
    QCOMPARE(TOrderListPaging::PageInfoText(100, 250, 1, 3), QStringLiteral("记录数: 100/250  页数: 1/3"));
    QCOMPARE(TOrderListPaging::JumpPageText(3), QStringLiteral("第3页"));

    TOrderTotals t;
    t.TotalItemCount = 12;
    t.TotalPay = 1234.5;
    t.TotalPostage = 10;
    t.TotalPayScore = 1;
    t.TotalActualScore = 2;
    t.TotalBackScore = 3;
    // The Chinese locale groups thousands and gives money two decimals and the ¥ sign, while
    // counts and scores stay whole numbers.
    QCOMPARE(TOrderListPaging::TotalsText(t, QLocale(QLocale::Chinese, QLocale::China)),
        QStringLiteral("销量:12 销售额:¥1,234.50 邮费:¥10.00 应付积分:1 实付积分:2 返点积分:3"));
    // Default totals must print as zeros, with the money still showing two decimals.
    QCOMPARE(TOrderListPaging::TotalsText(TOrderTotals(), QLocale(QLocale::Chinese, QLocale::China)),
        QStringLiteral("销量:0 销售额:¥0.00 邮费:¥0.00 应付积分:0 实付积分:0 返点积分:0"));
}

QTEST_GUILESS_MAIN(tst_OrderListPaging)
#include "tst_OrderListPaging.moc"
