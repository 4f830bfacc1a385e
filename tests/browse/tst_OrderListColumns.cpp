/*
 * Checks the order list's column table. Columns are known by their number in the full set of 24.
 * Visible turns the config's flags into the ordered list of columns to show, and always keeps the
 * order number first. Blue highlighting follows a column's position in that visible list, so
 * hiding a column shifts it. Text formats a cell with a given locale. Arrange puts the visible
 * columns into a saved key order, and GeneralNumber writes amounts without grouping.
 */
#include "browse/OrderListColumns.h"

#include <QTemporaryDir>
#include <QTest>

class tst_OrderListColumns : public QObject
{
    Q_OBJECT
private slots:
    void everyColumnInOrder();
    void hiddenColumnsCloseUpAndTheBlueMoves();
    void cellTexts();
    void arrangedAsSaved_data();
    void arrangedAsSaved();
    void generalNumber_data();
    void generalNumber();
};

void tst_OrderListColumns::everyColumnInOrder()
{
    QStringList captions;
    // A null config shows every column, in full-set order.
    for (int c : TOrderListColumns::Visible(nullptr))
        captions << TOrderListColumns::Column(c).Caption;
    QCOMPARE(captions,
        QStringList({"订单ID", "宝贝标题", "数量", "创建时间", "付款时间", "实际支付", "总金额", "会员名", "支付宝账号",
            "应付货款", "应付邮费", "应付积分", "实付积分", "返点积分", "订单状态", "收货人姓名", "收货地址",
            "运送方式", "联系电话", "联系手机", "宝贝种类", "物流单号", "物流公司", "订单备注"}));
    // Column takes a full-set number: 16 is the address column, which is wider than the count
    // column, 2.
    QCOMPARE(TOrderListColumns::Column(16).Width, 180);
    QCOMPARE(TOrderListColumns::Column(2).Width, 60);
}

void tst_OrderListColumns::hiddenColumnsCloseUpAndTheBlueMoves()
{
    QTemporaryDir dir;
    TConfig config(dir.filePath("dbconfig.ini"));
    // The lambda collects the captions standing at blue positions of the current visible list, so
    // it reports blue by place, not by column.
    auto blueCaptions = [&config]() {
        QStringList blue;
        const QList<int> visible = TOrderListColumns::Visible(&config);
        for (int pos = 0; pos < visible.size(); ++pos) {
            if (TOrderListColumns::IsBluePosition(pos))
                blue << TOrderListColumns::Column(visible[pos]).Caption;
        }
        return blue;
    };
    // With every column shown, these are positions 1, 2, 6, 7, 10 and 13.
    QCOMPARE(blueCaptions(), QStringList({"宝贝标题", "数量", "总金额", "会员名", "应付邮费", "实付积分"}));

    // Hiding the title gives a visible list that starts {0, 2, 3}, so positions 1 and 2 now hold
    // the count and the creation time, and those turn blue.
    config.Columns[lcTitle] = false;
    QCOMPARE(TOrderListColumns::Visible(&config).mid(0, 3), QList<int>({0, 2, 3}));
    QCOMPARE(blueCaptions().mid(0, 2), QStringList({"数量", "创建时间"}));

    // The order number has no flag of its own that could hide it.
    config.Columns[lcOrderid] = false;
    // Every flag from 1 on is cleared, yet column 0 is still expected first.
    for (int i = 1; i < ListColumnCount; ++i)
        config.Columns[i] = false;
    config.Columns[lcActScore] = true;
    config.Columns[lcBackScore] = true;
    // Only the two score flags are set again, and they are columns 12 and 13 in the full set.
    QCOMPARE(TOrderListColumns::Visible(&config), QList<int>({0, 12, 13}));
}

void tst_OrderListColumns::cellTexts()
{
    TDBOrderDetailModel o;
    o.OrderID = "12345678";
    o.ItemCount = 3;
    o.ActuallyPaid = 100.5;
    o.TotalAmount = 1234567.25;
    o.Payables = 0.01;
    o.Postage = 12;
    o.PayScore = 5;
    o.ActualScore = 6;
    o.BackScore = 7;
    o.LogisticsID = "SF100";
    o.OrderCreateDate = "2014/3/1 8:05:00";
    // The C locale gives a point for decimals and no grouping.
    const QLocale c(QLocale::C);
    QCOMPARE(TOrderListColumns::Text(o, 0, c), QStringLiteral("12345678"));
    QCOMPARE(TOrderListColumns::Text(o, 2, c), QStringLiteral("3"));
    QCOMPARE(TOrderListColumns::Text(o, 3, c), QStringLiteral("2014/3/1 8:05:00"));
    QCOMPARE(TOrderListColumns::Text(o, 5, c), QStringLiteral("100.5"));
    QCOMPARE(TOrderListColumns::Text(o, 6, c), QStringLiteral("1234567.25"));
    QCOMPARE(TOrderListColumns::Text(o, 9, c), QStringLiteral("0.01"));
    QCOMPARE(TOrderListColumns::Text(o, 10, c), QStringLiteral("12"));
    // The three score columns hold 5, 6 and 7. Joined they give "567", so whole numbers carry no
    // decimals.
    QCOMPARE(TOrderListColumns::Text(o, 11, c) + TOrderListColumns::Text(o, 12, c) + TOrderListColumns::Text(o, 13, c),
        QStringLiteral("567"));
    QCOMPARE(TOrderListColumns::Text(o, 21, c), QStringLiteral("SF100"));
}

void tst_OrderListColumns::arrangedAsSaved_data()
{
    // Columns by full-set number: 0 订单ID, 1 宝贝标题 (ItemTitle), 2 数量 (ItemCount), 3 创建时间
    // (OrderCreateDate), 7 会员名 (Username).
    QTest::addColumn<QList<int>>("visible");
    QTest::addColumn<QStringList>("saved");
    QTest::addColumn<QList<int>>("arranged");
    // Arrange takes full-set numbers and saved field keys. With nothing saved, the visible order
    // stays as it is.
    QTest::newRow("nothing saved") << QList<int> {0, 1, 2, 3} << QStringList() << QList<int> {0, 1, 2, 3};
    QTest::newRow("moved") << QList<int> {0, 1, 2, 3} << QStringList {"OrderCreateDate", "ItemTitle", "ItemCount"}
                           << QList<int> {0, 3, 1, 2};
    // A saved OrderID key is ignored and column 0 stays in front.
    QTest::newRow("the order number stays first")
        << QList<int> {0, 1, 2} << QStringList {"ItemCount", "OrderID", "ItemTitle"} << QList<int> {0, 2, 1};
    // The saved key for the hidden count column is skipped: 3 then 1 follow 0, with nothing in
    // between.
    QTest::newRow("a hidden column leaves no gap")
        << QList<int> {0, 1, 3} << QStringList {"OrderCreateDate", "ItemCount", "ItemTitle"} << QList<int> {0, 3, 1};
    // ItemCount (2) is missing from the saved keys, so it is placed right after ItemTitle (1), its
    // neighbour in the full set: 0, 7, 1, 2, 3.
    QTest::newRow("a column shown again goes after its neighbour")
        << QList<int> {0, 1, 2, 3, 7} << QStringList {"Username", "ItemTitle", "OrderCreateDate"}
        << QList<int> {0, 7, 1, 2, 3};
    // An unknown key is skipped, and a repeated key counts only at its first place.
    QTest::newRow("unknown and repeated keys")
        << QList<int> {0, 1, 2, 3} << QStringList {"Nonsense", "OrderCreateDate", "OrderCreateDate", "ItemTitle"}
        << QList<int> {0, 3, 1, 2};
}

void tst_OrderListColumns::arrangedAsSaved()
{
    QFETCH(QList<int>, visible);
    QFETCH(QStringList, saved);
    QTEST(TOrderListColumns::Arrange(visible, saved), "arranged");
}

void tst_OrderListColumns::generalNumber_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    const QLocale c(QLocale::C);
    QTest::newRow("half") << c << 12.5 << "12.5";
    QTest::newRow("whole") << c << 100.0 << "100";
    QTest::newRow("cent") << c << 0.01 << "0.01";
    // Even a locale that groups thousands must give plain digits here.
    QTest::newRow("no grouping") << QLocale(QLocale::English, QLocale::UnitedStates) << 1234567.5 << "1234567.5";
    // 0.1 + 0.2 is not exactly 0.3 in binary; writing at most 15 significant digits hides that
    // remainder.
    QTest::newRow("sum noise cut at 15 digits") << c << 0.1 + 0.2 << "0.3";
    // The decimal separator still comes from the locale.
    QTest::newRow("locale's decimal comma") << QLocale(QLocale::German, QLocale::Germany) << 12.5 << "12,5";
}

void tst_OrderListColumns::generalNumber()
{
    QFETCH(QLocale, locale);
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(TOrderListColumns::GeneralNumber(value, locale), text);
}

QTEST_GUILESS_MAIN(tst_OrderListColumns)
#include "tst_OrderListColumns.moc"
