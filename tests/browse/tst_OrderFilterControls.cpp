/*
 * Checks how the list's filter controls become a TOrderFilter. SearchValue turns a search edit's
 * text into a search value, and Read copies each control into the filter. ItemTitleFilter handles
 * the item list's choice, which Read leaves alone. The rows also fix how Read handles
 * placeholders, the "all" status, milliseconds and the zero date.
 */
#include "base/DateTimeValue.h"
#include "browse/OrderFilterControls.h"

#include <QTest>

class tst_OrderFilterControls : public QObject
{
    Q_OBJECT
private slots:
    void searchValues_data();
    void searchValues();
    void readsEveryControlButTheItem();
};

void tst_OrderFilterControls::searchValues_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("value");
    // The placeholder is compared after trimming: surrounding spaces still give an empty search
    // value, not a search for the placeholder text.
    QTest::newRow("placeholder") << "订单号码"
                                 << "";
    QTest::newRow("placeholder with spaces") << "  订单号码 "
                                             << "";
    QTest::newRow("only spaces") << "   "
                                 << "";
    QTest::newRow("typed, trimmed") << " 12345 "
                                    << "12345";
    // Only the placeholder passed as the second argument counts, so another edit's placeholder
    // text is searched for as typed.
    QTest::newRow("another edit's placeholder is a value") << "会员名"
                                                           << "会员名";
}

void tst_OrderFilterControls::searchValues()
{
    QFETCH(QString, text);
    QTEST(TOrderFilterControls::SearchValue(text, TOrderFilterControls::OrderIdPlaceholder), "value");
}

void tst_OrderFilterControls::readsEveryControlButTheItem()
{
    TOrderFilter filter;
    // These three fields start filled so the checks below can show which ones Read overwrites:
    // only ItemTitle survives, while UserPayID and OrderRemark come back empty.
    filter.ItemTitle = "kept";
    filter.UserPayID = "x";
    filter.OrderRemark = "y";

    TFilterControls c;
    c.OrderIdText = "订单号码";
    c.UsernameText = " 王 ";
    c.LogisticsIdText = "快递单号";
    // Status index 0 is the "all statuses" entry and must give an empty OrderStatus whatever its
    // text says.
    c.StatusIndex = 0;
    c.StatusText = "所有状态";
    c.StartDate = QDate(2014, 3, 1);
    // The 999 ms are dropped, not rounded up: the expected start is 8:30:15, and the end's 500 ms
    // likewise vanish.
    c.StartTime = QTime(8, 30, 15, 999);
    c.EndDate = QDate(2014, 3, 31);
    c.EndTime = QTime(23, 59, 59, 500);
    TOrderFilterControls::Read(c, filter);
    QCOMPARE(filter.ItemTitle, QStringLiteral("kept"));
    QCOMPARE(filter.OrderID, QString());
    QCOMPARE(filter.Username, QStringLiteral("王"));
    QCOMPARE(filter.LogisticsID, QString());
    QCOMPARE(filter.OrderStatus, QString());
    QCOMPARE(filter.UserPayID, QString());
    QCOMPARE(filter.OrderRemark, QString());
    QCOMPARE(filter.StartDateTime, DateTimeFromParts(QDate(2014, 3, 1), QTime(8, 30, 15)));
    QCOMPARE(filter.EndDateTime, DateTimeFromParts(QDate(2014, 3, 31), QTime(23, 59, 59)));

    c.StatusIndex = 2;
    c.StatusText = "交易成功";
    c.LogisticsIdText = "SF1";
    // Midnight of 1899-12-30 must read as the date-time value 0.0.
    c.StartDate = QDate(1899, 12, 30);
    c.StartTime = QTime(0, 0);
    TOrderFilterControls::Read(c, filter);
    QCOMPARE(filter.OrderStatus, QStringLiteral("交易成功"));
    QCOMPARE(filter.LogisticsID, QStringLiteral("SF1"));
    QCOMPARE(filter.StartDateTime, 0.0);

    // Index 0 of the item list means every item and gives an empty title, whatever its caption.
    QCOMPARE(TOrderFilterControls::ItemTitleFilter(0, "全部商品"), QString());
    QCOMPARE(TOrderFilterControls::ItemTitleFilter(3, "连衣裙"), QStringLiteral("连衣裙"));
}

QTEST_GUILESS_MAIN(tst_OrderFilterControls)
#include "tst_OrderFilterControls.moc"
