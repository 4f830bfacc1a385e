/*
 * Table-driven checks of the value cleaning rules. CleanValue gets raw text alone, and
 * CleanFieldValue gets the field that TOrderFields::ByColumn finds for a column name, so a rule
 * can apply to some fields and not others. Each row gives the raw text and the text expected after
 * cleaning.
 */
#include "import/ValueCleaning.h"
#include "store/OrderFields.h"

#include <QTest>

class tst_ValueCleaning : public QObject
{
    Q_OBJECT
private slots:
    void cleanValue_data();
    void cleanValue();
    void cleanFieldValue_data();
    void cleanFieldValue();
};

void tst_ValueCleaning::cleanValue_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("clean");
    QTest::newRow("apostrophes") << "'0'"
                                 << "0";
    // Commas are dropped, so a thousands separator disappears while the decimal point stays.
    QTest::newRow("thousands") << "1,234.50"
                               << "1234.50";
    // Apostrophes go anywhere in the text, not only at the start.
    QTest::newRow("apostrophe in name") << "o'neil"
                                        << "oneil";
    // Commas and double quotes are removed from free text too.
    QTest::newRow("quote and comma in remark") << "发顺丰, 别发\"韵达\""
                                               << "发顺丰 别发韵达";
    QTest::newRow("all spaces") << "   "
                                << "";
    QTest::newRow("tabs and trailing space") << "\t收货地址 "
                                             << "收货地址";
    // Only the ="..." form is unwrapped; a bare equals sign before other text stays.
    QTest::newRow("formula") << "=\"35153131473293579\""
                             << "35153131473293579";
    QTest::newRow("empty formula") << "=\"\""
                                   << "";
    QTest::newRow("equals sign stays") << "=abc"
                                       << "=abc";
    // Only the ends are trimmed; an inner line break is kept.
    QTest::newRow("inner line break kept") << "请尽快发货\n谢谢 "
                                           << "请尽快发货\n谢谢";
}

void tst_ValueCleaning::cleanValue()
{
    QFETCH(QString, raw);
    QFETCH(QString, clean);
    QCOMPARE(CleanValue(raw), clean);
}

void tst_ValueCleaning::cleanFieldValue_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("clean");
    // The 元 suffix, and any blank before it, is dropped only from amount fields; a text field
    // keeps it.
    QTest::newRow("amount with 元") << "ActuallyPaid"
                                    << "861.80元"
                                    << "861.80";
    QTest::newRow("amount with space and 元") << "TotalAmount"
                                              << " 12.50 元"
                                              << "12.50";
    QTest::newRow("元 kept in a text") << "ItemTitle"
                                       << "9.9元包邮"
                                       << "9.9元包邮";
    // Lowercase null empties both text and amount fields, while Null with a capital is kept as a
    // name.
    QTest::newRow("null text") << "LeaveMessage"
                               << "null"
                               << "";
    QTest::newRow("null amount") << "Postage"
                                 << "null"
                                 << "";
    QTest::newRow("Null is a name") << "ItemTitle"
                                    << "Null"
                                    << "Null";
    // In the status field a half-width comma becomes a full-width one instead of being dropped,
    // and in other fields commas still go.
    QTest::newRow("status, half-width comma") << "OrderStatus"
                                              << "买家已付款,等待卖家发货"
                                              << "买家已付款，等待卖家发货";
    QTest::newRow("status, full-width comma") << "OrderStatus"
                                              << "买家已付款，等待卖家发货"
                                              << "买家已付款，等待卖家发货";
    QTest::newRow("other commas still go") << "OrderRemark"
                                           << "发顺丰, 到付"
                                           << "发顺丰 到付";
    // The No: prefix is stripped only from the tracking number field.
    QTest::newRow("tracking number after No:") << "LogisticsID"
                                               << "No:78939466185575"
                                               << "78939466185575";
    QTest::newRow("tracking number") << "LogisticsID"
                                     << "78939466185575"
                                     << "78939466185575";
    QTest::newRow("No: only on tracking numbers") << "OrderRemark"
                                                  << "No:3"
                                                  << "No:3";
    QTest::newRow("order number formula") << "OrderID"
                                          << "=\"35153131473293579\""
                                          << "35153131473293579";
    QTest::newRow("telephone apostrophe") << "ContactPhone"
                                          << "'13800138000"
                                          << "13800138000";
}

void tst_ValueCleaning::cleanFieldValue()
{
    QFETCH(QString, column);
    QFETCH(QString, raw);
    QFETCH(QString, clean);
    // ByColumn's result is dereferenced without a check, so every column name in the data must be
    // known to TOrderFields.
    QCOMPARE(CleanFieldValue(*TOrderFields::ByColumn(column), raw), clean);
}

QTEST_GUILESS_MAIN(tst_ValueCleaning)
#include "tst_ValueCleaning.moc"
