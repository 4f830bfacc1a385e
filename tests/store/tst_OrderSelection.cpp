/*
 * Checks that each TOrderSelection built by chained Add calls gives the same orders in both of its
 * forms: conditions with placeholders that Bind fills in order, and conditions with the values
 * quoted into the text. Each data row gives the expected literal text, the values in bind order
 * and the expected order numbers. The test then runs both forms against six fixed rows in an
 * in-memory table, first on their own and then after a condition and placeholder of the caller's.
 * The rows hold the awkward values: quotes, a NUL, LIKE wildcards, a backslash, texts equal to
 * column names and times on range edges.
 */
#include "base/DateTimeValue.h"
#include "store/OrderSelection.h"
#include "store/OrderTable.h"
#include "store/Sqlite.h"

#include <QTest>

// Lets TOrderSelection be a column type of the data table and be read back with QFETCH.
Q_DECLARE_METATYPE(TOrderSelection)

namespace {
using TColumn = TOrderSelection::TColumn;
using TTimeColumn = TOrderSelection::TTimeColumn;

// Turns store-format text into the day-number TDateTime the selection takes, so each range is
// written as the text it must produce.
TDateTime At(const char* storeText)
{
    return StoreTextToDateTime(QString::fromLatin1(storeText));
}

// The order numbers a statement yields, or a note of the error.
QStringList Ids(TSqliteStatement& query)
{
    QStringList ids;
    while (query.Next())
        ids.append(query.Text(0));
    // Checked after the loop because a statement that failed to prepare or step simply ends the
    // loop early. The single note then differs from any expected list, so the failure shows up in
    // the comparison.
    if (!query.IsValid() || query.HasError())
        return {QStringLiteral("statement failed")};
    return ids;
}

// O5's title has a NUL in the middle, which the literal form must write as a char(0) join and the
// bound form must pass whole.
const QString kTitleWithNul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
} // namespace

class tst_OrderSelection : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void bothFormsSelectTheSameOrders_data();
    void bothFormsSelectTheSameOrders();

private:
    // One in-memory database for the whole class, filled once by initTestCase and only read by
    // each data row.
    TSqliteDatabase FDb;
};

void tst_OrderSelection::initTestCase()
{
    QVERIFY(FDb.Open(QStringLiteral(":memory:")));
    QVERIFY(FDb.Exec(CreateOrderTableStatement(QStringLiteral("Orders"))));
    // ASCII fields are char pointers turned into text at binding, while texts with other
    // characters are QString so they keep their exact characters.
    struct TRow
    {
        const char* Id;
        QString Status, Title, User, Remark, Logistics;
        const char* Created;
        const char* Paid;
        QString Province;
    };
    // O2 and O5 hold texts equal to column names, and O2 and O3 have no payment time. O2's user
    // holds % and _, and O3's user would match the same part if those acted as wildcards. O1 and
    // O2 are created exactly on the creation range's ends, and O6 is paid one second after the
    // payment range ends.
    const TRow rows[] = {
        {"O1", QStringLiteral("交易成功"), QStringLiteral("围巾"), QStringLiteral("王小明"), "", "SF1",
            "2024-01-01 10:00:00", "2024-01-02 09:00:00", QStringLiteral("浙江省")},
        {"O2", QStringLiteral("交易关闭"), QStringLiteral("ItemTitle"), QStringLiteral("100%_fan"),
            QStringLiteral("老客户"), "SF2", "2024-01-05 23:59:59", "", QStringLiteral("上海")},
        {"O3", QStringLiteral("等待买家付款"), QStringLiteral("it's"), QStringLiteral("1000xfan"), "", "",
            "2024-01-06 00:00:00", "", QStringLiteral("浙江省")},
        {"O4", QStringLiteral("交易成功"), QStringLiteral("5\" 帽"), QStringLiteral("o'brien"),
            QStringLiteral("老客户,加急"), "", "2024-02-01 12:00:00", "2024-02-03 08:00:00", QStringLiteral("北京")},
        {"O5", QStringLiteral("OrderStatus"), kTitleWithNul, QStringLiteral("wangxm"), "", "", "2024-02-10 08:00:00",
            "2024-02-10 08:05:00", ""},
        {"O6", QStringLiteral("交易成功"), QStringLiteral("帽子"), QStringLiteral("WANGXM a\\b"), "", "SF10",
            "2024-03-01 00:00:00", "2024-03-01 00:00:01", ""},
    };
    TSqliteStatement insert(FDb,
        QStringLiteral("insert into Orders (OrderID, OrderStatus, ItemTitle, Username, OrderRemark, LogisticsID, "
                       "OrderCreateDate, OrderPayDate, province) values (?,?,?,?,?,?,?,?,?)"));
    for (const TRow& row : rows) {
        // Reset before each row so the one prepared statement runs again with new values.
        insert.Reset();
        int i = 1;
        insert.Bind(i++, QString::fromLatin1(row.Id));
        // Binds in the order of the column list above, with parameter numbers starting at 1.
        for (const QString& text : {row.Status, row.Title, row.User, row.Remark, row.Logistics})
            insert.Bind(i++, text);
        insert.Bind(i++, QString::fromLatin1(row.Created));
        // O2 and O3 get an empty payment text, which no payment range may match.
        insert.Bind(i++, QString::fromLatin1(row.Paid));
        insert.Bind(i++, row.Province);
        // A failed insert stops the whole class here, since every data row relies on all six rows.
        QVERIFY(insert.Exec());
    }
}

void tst_OrderSelection::bothFormsSelectTheSameOrders_data()
{
    QTest::addColumn<TOrderSelection>("selection");
    QTest::addColumn<QString>("literal");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QStringList>("ids");

    // Rows whose selection adds nothing expect an empty literal, no values and every order.
    const QStringList all {"O1", "O2", "O3", "O4", "O5", "O6"};
    QTest::newRow("no condition") << TOrderSelection() << QString() << QStringList() << all;
    // An empty text or an empty set leaves its condition out, rather than matching only empty
    // columns.
    QTest::newRow("empty values and sets add nothing") << TOrderSelection()
                                                              .AddEquals(TColumn::OrderID, QString())
                                                              .AddContains(TColumn::Username, QString())
                                                              .AddIn(TColumn::OrderStatus, {})
                                                              .AddIn(TColumn::ItemTitle, {})
                                                       << QString() << QStringList() << all;
    // A range with either end zero is dropped for both inside and outside ranges, so no open-ended
    // condition is made.
    QTest::newRow("a range with a zero end is none")
        << TOrderSelection()
               .AddRange(TTimeColumn::OrderCreateDate, 0, At("2024-12-31 00:00:00"))
               .AddRange(TTimeColumn::OrderPayDate, At("2024-01-01 00:00:00"), 0)
               .AddOutsideRange(TTimeColumn::OrderCreateDate, At("2024-01-01 00:00:00"), 0)
        << QString() << QStringList() << all;

    QTest::newRow("one status") << TOrderSelection().AddIn(TColumn::OrderStatus, {QStringLiteral("交易关闭")})
                                << QStringLiteral(" and OrderStatus in ('交易关闭') ")
                                << QStringList {QStringLiteral("交易关闭")} << QStringList {"O2"};
    QTest::newRow("statuses") << TOrderSelection().AddIn(
        TColumn::OrderStatus, {QStringLiteral("交易关闭"), QStringLiteral("等待买家付款")})
                              << QStringLiteral(" and OrderStatus in ('交易关闭','等待买家付款') ")
                              << QStringList {QStringLiteral("交易关闭"), QStringLiteral("等待买家付款")}
                              << QStringList {"O2", "O3"};
    // A single quote is doubled inside the quoted text, while a double quote stays as it is.
    QTest::newRow("titles with quotes") << TOrderSelection().AddIn(
        TColumn::ItemTitle, {QStringLiteral("it's"), QStringLiteral("5\" 帽")})
                                        << QStringLiteral(" and ItemTitle in ('it''s','5\" 帽') ")
                                        << QStringList {QStringLiteral("it's"), QStringLiteral("5\" 帽")}
                                        << QStringList {"O3", "O4"};
    // The literal joins the parts around char(0) so that the NUL is part of the compared value.
    QTest::newRow("title with a NUL character") << TOrderSelection().AddIn(TColumn::ItemTitle, {kTitleWithNul})
                                                << QStringLiteral(" and ItemTitle in ('a'||char(0)||'b') ")
                                                << QStringList {kTitleWithNul} << QStringList {"O5"};
    // Texts equal to column names must be compared as text. In SQLite a double-quoted word that
    // names a column is read as that column, which would match every row.
    QTest::newRow("title equal to a column name")
        << TOrderSelection().AddIn(TColumn::ItemTitle, {QStringLiteral("ItemTitle")})
        << QStringLiteral(" and ItemTitle in ('ItemTitle') ") << QStringList {"ItemTitle"} << QStringList {"O2"};
    QTest::newRow("status equal to a column name")
        << TOrderSelection().AddEquals(TColumn::OrderStatus, QStringLiteral("OrderStatus"))
        << QStringLiteral(" and OrderStatus='OrderStatus' ") << QStringList {"OrderStatus"} << QStringList {"O5"};
    // No order number equals this text, so both forms must return nothing.
    QTest::newRow("order number equal to a column name")
        << TOrderSelection().AddEquals(TColumn::OrderID, QStringLiteral("OrderID"))
        << QStringLiteral(" and OrderID='OrderID' ") << QStringList {"OrderID"} << QStringList();

    // between keeps both ends, and O1 and O2 sit exactly on them. The next row adds fractions of a
    // second to these ends. Rounding would move the start a second later and lose O1, and would
    // push the end onto O3's creation time and add O3.
    QTest::newRow("creation range holds both ends")
        << TOrderSelection().AddRange(
               TTimeColumn::OrderCreateDate, At("2024-01-01 10:00:00"), At("2024-01-05 23:59:59"))
        << QStringLiteral(" and OrderCreateDate between '2024-01-01 10:00:00' and '2024-01-05 23:59:59' ")
        << QStringList {"2024-01-01 10:00:00", "2024-01-05 23:59:59"} << QStringList {"O1", "O2"};
    // 0.9 s past the start and 0.999 s past the end: dropped, not rounded.
    QTest::newRow("milliseconds are dropped")
        << TOrderSelection().AddRange(TTimeColumn::OrderCreateDate, At("2024-01-01 10:00:00") + 0.9 / 86400,
               At("2024-01-05 23:59:59") + 0.999 / 86400)
        << QStringLiteral(" and OrderCreateDate between '2024-01-01 10:00:00' and '2024-01-05 23:59:59' ")
        << QStringList {"2024-01-01 10:00:00", "2024-01-05 23:59:59"} << QStringList {"O1", "O2"};
    // O4 is paid at the start and O6 one second after the end. O2 and O3 have empty payment times
    // and fall outside.
    QTest::newRow("payment range") << TOrderSelection().AddRange(
        TTimeColumn::OrderPayDate, At("2024-02-03 08:00:00"), At("2024-03-01 00:00:00"))
                                   << QStringLiteral(
                                          " and OrderPayDate between '2024-02-03 08:00:00' and '2024-03-01 00:00:00' ")
                                   << QStringList {"2024-02-03 08:00:00", "2024-03-01 00:00:00"}
                                   << QStringList {"O4", "O5"};
    // Both ends are strict, so O2 and O5, created exactly on them, are left out along with O3 and
    // O4 between them.
    QTest::newRow("outside a range")
        << TOrderSelection().AddOutsideRange(
               TTimeColumn::OrderCreateDate, At("2024-01-05 23:59:59"), At("2024-02-10 08:00:00"))
        << QStringLiteral(" and (OrderCreateDate < '2024-01-05 23:59:59' or OrderCreateDate > '2024-02-10 08:00:00') ")
        << QStringList {"2024-01-05 23:59:59", "2024-02-10 08:00:00"} << QStringList {"O1", "O6"};

    QTest::newRow("order number") << TOrderSelection().AddEquals(TColumn::OrderID, QStringLiteral("O3"))
                                  << QStringLiteral(" and OrderID='O3' ") << QStringList {"O3"} << QStringList {"O3"};
    // An equals condition, not a part: O6's SF10 begins with SF1 but is not picked.
    QTest::newRow("tracking number is whole")
        << TOrderSelection().AddEquals(TColumn::LogisticsID, QStringLiteral("SF1"))
        << QStringLiteral(" and LogisticsID='SF1' ") << QStringList {"SF1"} << QStringList {"O1"};
    QTest::newRow("province") << TOrderSelection().AddEquals(TColumn::Province, QStringLiteral("浙江省"))
                              << QStringLiteral(" and province='浙江省' ") << QStringList {QStringLiteral("浙江省")}
                              << QStringList {"O1", "O3"};
    // SQLite's LIKE ignores case for ASCII letters, so the pattern is passed unchanged and still
    // matches both the lower- and upper-case user.
    QTest::newRow("part in any ASCII case")
        << TOrderSelection().AddContains(TColumn::Username, QStringLiteral("WangXM"))
        << QStringLiteral(" and Username like '%WangXM%' escape '\\' ") << QStringList {"%WangXM%"}
        << QStringList {"O5", "O6"};
    // With the escape, % and _ are plain characters. Unescaped, the pattern would also match O3's
    // user, which has a 0 followed by more characters.
    QTest::newRow("percent and underscore as text")
        << TOrderSelection().AddContains(TColumn::Username, QStringLiteral("0%_"))
        << QStringLiteral(" and Username like '%0\\%\\_%' escape '\\' ") << QStringList {"%0\\%\\_%"}
        << QStringList {"O2"};
    // The escape character itself is doubled in the pattern. The literal form adds no further
    // doubling, since a backslash is ordinary inside a SQL string.
    QTest::newRow("backslash as text") << TOrderSelection().AddContains(TColumn::Username, QStringLiteral("a\\b"))
                                       << QStringLiteral(" and Username like '%a\\\\b%' escape '\\' ")
                                       << QStringList {"%a\\\\b%"} << QStringList {"O6"};
    // The bound value keeps one quote, and only the literal text doubles it.
    QTest::newRow("single quote in a part")
        << TOrderSelection().AddContains(TColumn::Username, QStringLiteral("o'b"))
        << QStringLiteral(" and Username like '%o''b%' escape '\\' ") << QStringList {"%o'b%"} << QStringList {"O4"};
    QTest::newRow("remark part") << TOrderSelection().AddContains(TColumn::OrderRemark, QStringLiteral("老客户"))
                                 << QStringLiteral(" and OrderRemark like '%老客户%' escape '\\' ")
                                 << QStringList {QStringLiteral("%老客户%")} << QStringList {"O2", "O4"};

    // The orders in which the report, export and list statements put their conditions.
    const QStringList statuses {QStringLiteral("交易成功"), QStringLiteral("交易关闭")};
    const QStringList titles {QStringLiteral("围巾"), QStringLiteral("ItemTitle"), QStringLiteral("5\" 帽")};
    const TDateTime start = At("2024-01-01 00:00:00"), end = At("2024-02-29 23:59:59");
    const QString statusText = QStringLiteral(" and OrderStatus in ('交易成功','交易关闭') ");
    const QString rangeText =
        QStringLiteral(" and OrderCreateDate between '2024-01-01 00:00:00' and '2024-02-29 23:59:59' ");
    const QString titleText = QStringLiteral(" and ItemTitle in ('围巾','ItemTitle','5\" 帽') ");
    const QStringList range {"2024-01-01 00:00:00", "2024-02-29 23:59:59"};
    // The same conditions are added in two orders. The literal text and the values follow the
    // order of the Add calls, so the placeholders line up with the values either way. The statuses
    // leave O1, O2, O4 and O6, the range removes O6, and each remaining order has a listed title.
    QTest::newRow("statuses, range, titles")
        << TOrderSelection()
               .AddIn(TColumn::OrderStatus, statuses)
               .AddRange(TTimeColumn::OrderCreateDate, start, end)
               .AddIn(TColumn::ItemTitle, titles)
        << statusText + rangeText + titleText << statuses + range + titles << QStringList {"O1", "O2", "O4"};
    QTest::newRow("statuses, titles, range")
        << TOrderSelection()
               .AddIn(TColumn::OrderStatus, statuses)
               .AddIn(TColumn::ItemTitle, titles)
               .AddRange(TTimeColumn::OrderCreateDate, start, end)
        << statusText + titleText + rangeText << statuses + titles + range << QStringList {"O1", "O2", "O4"};
    // Each condition brings its own surrounding spaces, so adjacent equals conditions are
    // separated by two spaces in the literal.
    QTest::newRow("search, status, range, title")
        << TOrderSelection()
               .AddEquals(TColumn::OrderID, QStringLiteral("O4"))
               .AddEquals(TColumn::OrderStatus, QStringLiteral("交易成功"))
               .AddRange(TTimeColumn::OrderCreateDate, start, end)
               .AddEquals(TColumn::ItemTitle, QStringLiteral("5\" 帽"))
        << QStringLiteral(" and OrderID='O4'  and OrderStatus='交易成功' ") + rangeText
            + QStringLiteral(" and ItemTitle='5\" 帽' ")
        << QStringList {"O4", QStringLiteral("交易成功")} + range + QStringList {QStringLiteral("5\" 帽")}
        << QStringList {"O4"};
}

void tst_OrderSelection::bothFormsSelectTheSameOrders()
{
    QFETCH(TOrderSelection, selection);
    QFETCH(QString, literal);
    QFETCH(QStringList, values);
    QFETCH(QStringList, ids);

    QCOMPARE(selection.LiteralConditions(), literal);
    QCOMPARE(selection.Values(), values);
    // Every row that adds a condition also adds a value, so emptiness follows from the values.
    QCOMPARE(selection.IsEmpty(), values.isEmpty());

    const QString select = QStringLiteral("select OrderID from Orders");
    const QString order = QStringLiteral(" order by OrderID");
    TSqliteStatement bound(FDb, select + selection.Where() + order);
    // Bind starts at parameter 1 here and returns the next free number: with two values it returns
    // 3.
    QCOMPARE(selection.Bind(bound), values.size() + 1);
    QCOMPARE(Ids(bound), ids);
    // The literal form runs without any binding and must give the same orders.
    TSqliteStatement quoted(FDb, select + selection.LiteralWhere() + order);
    QCOMPARE(Ids(quoted), ids);

    // After a condition and a bound value of the caller's own, as a report's detail query appends them.
    QStringList withoutFirst = ids;
    // The caller's own condition excludes O1, so each expected list loses O1 if it had it.
    withoutFirst.removeAll(QStringLiteral("O1"));
    TSqliteStatement boundAfter(FDb, select + QStringLiteral(" where OrderID <> ?") + selection.Conditions() + order);
    boundAfter.Bind(1, QStringLiteral("O1"));
    // The statement already has its where clause, so Conditions supplies only the appended part
    // and the selection's values start at parameter 2, after the caller's.
    selection.Bind(boundAfter, 2);
    QCOMPARE(Ids(boundAfter), withoutFirst);
    TSqliteStatement quotedAfter(
        FDb, select + QStringLiteral(" where OrderID <> 'O1'") + selection.LiteralConditions() + order);
    QCOMPARE(Ids(quotedAfter), withoutFirst);
}

QTEST_GUILESS_MAIN(tst_OrderSelection)
#include "tst_OrderSelection.moc"
