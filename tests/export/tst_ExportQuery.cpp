/*
 * Checks the export's query pieces without running the command. It covers the sort entry and
 * caption lists and how captions map to columns, and it compares the exact SQL text BuildExportSQL
 * produces with its bound values. It also covers how ticked lists turn into conditions, and how a
 * chosen file name gets its extension. One test runs the built statement and its count statement
 * on an in-memory SQLite table. That test checks that values bound as parameters select exactly
 * the expected rows in the expected order, even values that look like column names or contain
 * quotes.
 */
#include "export/ExportQuery.h"
#include "store/OrderFields.h"
#include "store/OrderTable.h"
#include "store/Sqlite.h"

#include <QTest>

Q_DECLARE_METATYPE(TExportChoice)
Q_DECLARE_METATYPE(TExportFormat)

namespace {
// Turns the store's date-time text into a TDateTime through StoreTextToDateTime.
TDateTime At(const char* storeText)
{
    return StoreTextToDateTime(QString::fromLatin1(storeText));
}

// Used both as the table BuildExportSQL names and as the in-memory table the rows go into.
const QString kTable = QStringLiteral("Order_TEST");
} // namespace

class tst_ExportQuery : public QObject
{
    Q_OBJECT
private slots:
    void sortEntriesAndCaptions();
    void statementText_data();
    void statementText();
    void conditionLists_data();
    void conditionLists();
    void statementSelectsExactlyItsOrders_data();
    void statementSelectsExactlyItsOrders();
    void fileNameExtension_data();
    void fileNameExtension();
};

void tst_ExportQuery::sortEntriesAndCaptions()
{
    // A choice's SortEntry is an index into this list, and the columns list in statementText_data
    // follows the same order.
    QCOMPARE(ExportSortEntries(),
        QStringList({"创建时间", "付款时间", "订单ID", "宝贝标题", "数量", "实际支付", "买家会员名", "买家支付宝账号",
            "应付货款", "应付邮费", "应付积分", "返点积分", "实付积分", "订单状态", "收货人姓名", "收货地址",
            "运送方式", "联系电话", "联系手机", "宝贝种类", "物流单号", "物流公司", "订单备注"}));
    // These captions differ from the sort entries: 数量 here is 订单数量, and 总金额, 买家留言 and 省份 appear
    // only here.
    QCOMPARE(ExportCaptions(),
        QStringList({"订单ID", "宝贝标题", "订单数量", "创建时间", "付款时间", "实际支付", "总金额", "买家会员名",
            "支付宝账号", "应付货款", "应付邮费", "应付积分", "实付积分", "返点积分", "订单状态", "收货人姓名",
            "收货地址", "运送方式", "联系电话", "联系手机", "宝贝种类", "物流单号", "物流公司", "订单备注", "买家留言",
            "省份"}));
    QCOMPARE(ExportField(QStringLiteral("总金额"))->Column, QStringLiteral("TotalAmount"));
    QCOMPARE(ExportField(QStringLiteral("订单数量"))->Column, QStringLiteral("ItemCount"));
    QCOMPARE(ExportField(QStringLiteral("买家留言"))->Column, QStringLiteral("LeaveMessage"));
    QCOMPARE(ExportField(QStringLiteral("省份"))->Column, QStringLiteral("province"));
    // A caption that is not exported gives a null field.
    QVERIFY(!ExportField(QStringLiteral("店铺ID")));
}

void tst_ExportQuery::statementText_data()
{
    QTest::addColumn<TExportChoice>("choice");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("values");

    // The comparison is exact, so the spacing inside the statement is part of what is tested.
    const QString head = QStringLiteral("select * from   Order_TEST  where 1=1 ");
    // columns[i] is the column behind sort entry i. Index 11 (返点积分) is BackScore and index 12
    // (实付积分) is ActualScore.
    const QStringList columns {"OrderCreateDate", "OrderPayDate", "OrderID", "ItemTitle", "ItemCount", "ActuallyPaid",
        "Username", "UserPayID", "Payables", "Postage", "PayScore", "BackScore", "ActualScore", "OrderStatus",
        "recvUserName", "addressee", "DeliveryType", "ContactTel", "ContactPhone", "ItemCategory", "LogisticsID",
        "LogisticsCompany", "OrderRemark"};
    // 23 entries in both directions give 46 rows. A default choice has no range or lists, so no
    // values are bound.
    for (int entry = 0; entry < columns.size(); ++entry) {
        for (const bool descending : {true, false}) {
            TExportChoice choice;
            choice.SortEntry = entry;
            choice.Descending = descending;
            QTest::addRow("%s %s", qPrintable(ExportSortEntries()[entry]), descending ? "降序" : "升序")
                << choice << head + QStringLiteral("  order by ") + columns[entry] + (descending ? "  Desc " : "  Asc ")
                << QStringList();
        }
    }

    // A window choice with no sort set shows that the default sort is creation date, descending.
    TExportChoice window; // a freshly opened window: every status and title, the store's first and last date
    window.StartDateTime = At("2019-01-02 03:04:05");
    window.EndDateTime = At("2019-12-31 23:59:59");
    QTest::newRow("the window's defaults")
        << window << head + QStringLiteral(" and OrderCreateDate between ? and ?   order by OrderCreateDate  Desc ")
        << QStringList {"2019-01-02 03:04:05", "2019-12-31 23:59:59"};

    TExportChoice zeroStart = window;
    // A range needs both ends; a zero at either end leaves out the between clause and its two
    // values.
    zeroStart.StartDateTime = 0;
    QTest::newRow("a zero start drops the range")
        << zeroStart << head + QStringLiteral("  order by OrderCreateDate  Desc ") << QStringList();
    TExportChoice zeroEnd = window;
    zeroEnd.EndDateTime = 0;
    QTest::newRow("a zero end drops the range")
        << zeroEnd << head + QStringLiteral("  order by OrderCreateDate  Desc ") << QStringList();

    TExportChoice all = window;
    all.StatusList = QStringList {"交易成功", "交易关闭"};
    all.ItemList = QStringList {"围巾", "帽子\""};
    // Entry 15 is 收货地址, so the statement sorts by addressee.
    all.SortEntry = 15;
    all.Descending = false;
    // Values follow the placeholders: statuses, then the two dates, then titles. The quote in 帽子"
    // travels as a value, not as SQL text.
    QTest::newRow("statuses, range and titles, in that order")
        << all
        << head
            + QStringLiteral(" and OrderStatus in (?,?)  and OrderCreateDate between ? and ?  and ItemTitle in (?,?)  "
                             " order by addressee  Asc ")
        << QStringList {"交易成功", "交易关闭", "2019-01-02 03:04:05", "2019-12-31 23:59:59", "围巾", "帽子\""};
}

void tst_ExportQuery::statementText()
{
    QFETCH(TExportChoice, choice);
    QFETCH(QString, sql);
    QFETCH(QStringList, values);
    const TExportStatement statement = BuildExportSQL(choice, kTable);
    QCOMPARE(statement.Sql, sql);
    QCOMPARE(statement.Values, values);
    // The count statement shares the where clause but has no order by.
    QCOMPARE(statement.CountSql, QStringLiteral("select count(*) from Order_TEST") + BuildExportWhere(choice).Where());
}

void tst_ExportQuery::conditionLists_data()
{
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<int>("entries");
    QTest::addColumn<QStringList>("condition");
    // Ticking nothing adds no condition.
    QTest::newRow("none ticked") << QStringList() << 3 << QStringList();
    // Ticking every entry filters nothing, so it adds no condition either.
    QTest::newRow("all ticked") << QStringList {"a", "b", "c"} << 3 << QStringList();
    QTest::newRow("some ticked") << QStringList {"a", "c"} << 3 << QStringList {"a", "c"};
    // A lone entry that is ticked counts as all of them.
    QTest::newRow("the only entry") << QStringList {"a"} << 1 << QStringList();
}

void tst_ExportQuery::conditionLists()
{
    QFETCH(QStringList, ticked);
    QFETCH(int, entries);
    QFETCH(QStringList, condition);
    QCOMPARE(ExportConditionList(ticked, entries), condition);
}

void tst_ExportQuery::statementSelectsExactlyItsOrders_data()
{
    QTest::addColumn<TExportChoice>("choice");
    QTest::addColumn<QStringList>("ids");

    TExportChoice byTitle;
    // Bound as a value, so it matches only O2. Written into the SQL as a name, it would compare
    // the column with itself and match every row.
    byTitle.ItemList = QStringList {"ItemTitle"};
    QTest::newRow("a title equal to a column name") << byTitle << QStringList {"O2"};
    TExportChoice byQuotedTitle;
    byQuotedTitle.ItemList = QStringList {"5\" 帽", "it's"};
    QTest::newRow("titles with quotes") << byQuotedTitle << QStringList {"O4", "O3"};
    TExportChoice byStatus;
    // Only O5 has the status "OrderStatus". The default sort is creation date, so ascending puts
    // O2 (2024-01-05) before O5 (2024-02-01).
    byStatus.StatusList = QStringList {"OrderStatus", "交易关闭"};
    byStatus.Descending = false;
    QTest::newRow("a status equal to a column name, ascending") << byStatus << QStringList {"O2", "O5"};
    TExportChoice range;
    range.StartDateTime = At("2024-01-05 23:59:59");
    range.EndDateTime = At("2024-02-01 12:00:00");
    // Both ends are included: O2 is exactly at the start and O4 exactly at the end. O5, one second
    // later, is left out.
    QTest::newRow("range holds both ends") << range << QStringList {"O4", "O3", "O2"};
    TExportChoice byTitleSort;
    byTitleSort.SortEntry = 3;
    byTitleSort.Descending = false;
    // Entry 3 sorts by ItemTitle. Plain code order gives 5" 帽 < ItemTitle < it's < 围巾 < 帽子.
    QTest::newRow("sorted by title") << byTitleSort << QStringList {"O4", "O2", "O3", "O1", "O5"};
}

void tst_ExportQuery::statementSelectsExactlyItsOrders()
{
    QFETCH(TExportChoice, choice);
    QFETCH(QStringList, ids);
    TSqliteDatabase db;
    QVERIFY(db.Open(QStringLiteral(":memory:")));
    // The table comes from the store's own create statement, so its columns are the ones the query
    // expects.
    QVERIFY(db.Exec(CreateOrderTableStatement(kTable)));
    const char* const rows[][4] = {
        {"O1", "交易成功", "围巾", "2024-01-01 10:00:00"},
        {"O2", "交易关闭", "ItemTitle", "2024-01-05 23:59:59"},
        {"O3", "等待买家付款", "it's", "2024-01-06 00:00:00"},
        {"O4", "交易成功", "5\" 帽", "2024-02-01 12:00:00"},
        {"O5", "OrderStatus", "帽子", "2024-02-01 12:00:01"},
    };
    TSqliteStatement insert(db,
        QStringLiteral("insert into %1 (OrderID, OrderStatus, ItemTitle, OrderCreateDate) values (?,?,?,?)")
            .arg(kTable));
    for (const auto& row : rows) {
        // Clears the previous row's bindings before the next row.
        insert.Reset();
        for (int i = 0; i < 4; ++i)
            insert.Bind(i + 1, QString::fromUtf8(row[i]));
        QVERIFY(insert.Exec());
    }
    const TExportStatement statement = BuildExportSQL(choice, kTable);
    TSqliteStatement query(db, statement.Sql);
    TSqliteStatement count(db, statement.CountSql);
    // The count statement has the same placeholders, so both statements take the same values at
    // the same 1-based positions.
    for (int i = 0; i < statement.Values.size(); ++i) {
        query.Bind(i + 1, statement.Values[i]);
        count.Bind(i + 1, statement.Values[i]);
    }
    QStringList selected;
    while (query.Next())
        selected << query.Text(0);
    // Checked after the loop, because Next also stops on an error.
    QVERIFY(!query.HasError());
    QCOMPARE(selected, ids);
    QVERIFY(count.Next());
    // The count must agree with the rows the query returned.
    QCOMPARE(count.Int(0), ids.size());
}

void tst_ExportQuery::fileNameExtension_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<TExportFormat>("format");
    QTest::addColumn<QString>("written");
    const auto gbk = TExportFormat::CsvGbk;
    QTest::newRow("none") << "/home/u/订单" << gbk << "/home/u/订单.csv";
    QTest::newRow(".csv") << "/home/u/a.csv" << gbk << "/home/u/a.csv";
    QTest::newRow(".CSV stays as typed") << "/home/u/a.CSV" << gbk << "/home/u/a.CSV";
    QTest::newRow(".txt replaced") << "/home/u/a.txt" << gbk << "/home/u/a.csv";
    // Only the part after the last dot is replaced.
    QTest::newRow("only the last dot") << "/home/u/a.2019.txt" << gbk << "/home/u/a.2019.csv";
    // Dots in folder names are not taken as an extension.
    QTest::newRow("dots in folder names") << "/home/u.v/exports.2019/订单" << gbk << "/home/u.v/exports.2019/订单.csv";
    // A trailing dot counts as an empty extension and is replaced: "a." becomes "a.csv".
    QTest::newRow("a trailing dot") << "/home/u/a." << gbk << "/home/u/a.csv";
    QTest::newRow("UTF-8 CSV") << "/home/u/a.txt" << TExportFormat::CsvUtf8 << "/home/u/a.csv";
    QTest::newRow("workbook: none") << "/home/u/a" << TExportFormat::Xlsx << "/home/u/a.xlsx";
    QTest::newRow("workbook: .csv replaced") << "/home/u/a.csv" << TExportFormat::Xlsx << "/home/u/a.xlsx";
    // The matching extension is found regardless of case and kept as typed.
    QTest::newRow("workbook: .XLSX stays") << "/home/u/a.XLSX" << TExportFormat::Xlsx << "/home/u/a.XLSX";
    // A dot in a folder name is not an extension, with native separators either.
    QTest::newRow("Windows separators") << QDir::toNativeSeparators("C:/a.b/c") << gbk
                                        << QDir::toNativeSeparators("C:/a.b/c") + ".csv";
}

void tst_ExportQuery::fileNameExtension()
{
    QFETCH(QString, chosen);
    QFETCH(TExportFormat, format);
    QFETCH(QString, written);
    QCOMPARE(ExportFileName(chosen, format), written);
}

QTEST_GUILESS_MAIN(tst_ExportQuery)
#include "tst_ExportQuery.moc"
