/*
 * Checks how report choices turn into SQL and captions. It covers the kind lookups by number and
 * by text, the order-by text for each kind and sort entry, the where clause in bound and literal
 * form, and the date range caption. Each `_data` slot fills a table that its same-named slot reads
 * row by row with QFETCH. The last pair of slots fills a fixture store and runs each master
 * statement twice, once with bound values and once with the literal clause put in its place. For
 * kinds with detail rows, it also checks QueryReportData's one-pass detail against one statement
 * per master row.
 */
#include "base/DateTimeValue.h"
#include "common/ReportFixture.h"
#include "reports/ReportQuery.h"
#include "reports/ReportSelection.h"
#include "store/OrderTable.h"

#include <QTest>

Q_DECLARE_METATYPE(TReportChoices)
Q_DECLARE_METATYPE(TSortItem)

namespace {
// Turns store-format text into a TDateTime through StoreTextToDateTime, so each fixed instant is
// written once as readable text.
TDateTime At(const char* text)
{
    return StoreTextToDateTime(QString::fromLatin1(text));
}

// Every row of a statement as one text per row.
QStringList Rows(TSqliteStatement& q)
{
    // Reads the statement to its end. A NULL cell becomes the text "NULL" so it stays apart from
    // an empty string, and the cells of a row are joined with '|'.
    QStringList rows;
    while (q.Next()) {
        QStringList cells;
        for (int c = 0; c < q.ColumnCount(); ++c)
            cells << (q.IsNull(c) ? QStringLiteral("NULL") : q.Text(c));
        rows << cells.join(QLatin1Char('|'));
    }
    // A statement that failed becomes one marker row rather than an empty list, so a broken query
    // cannot pass as "no rows". The row-count check against the master groups then fails unless
    // exactly one row was expected.
    if (!q.IsValid() || q.HasError())
        return {QStringLiteral("statement failed")};
    return rows;
}
} // namespace

// Each `_data` slot builds the table for the slot of the same name without the suffix. The other
// slots take no data.
class tst_ReportSelection : public QObject
{
    Q_OBJECT
private slots:
    void kindNumbers();
    void kindNames_data();
    void kindNames();
    void everyKindHasItsOwnNameAndKey();
    void orderBy_data();
    void orderBy();
    void conditions_data();
    void conditions();
    void dateRangeText_data();
    void dateRangeText();
    void boundAndLiteralFormsSelectTheSameRows_data();
    void boundAndLiteralFormsSelectTheSameRows();
};

void tst_ReportSelection::kindNumbers()
{
    // The numbers are those of the command line and the tool bar: 0 to 9 without 5, then the item kinds.
    const QList<int> numbers {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11};
    // The kinds are collected in the order ReportKinds yields them, so the comparison checks that
    // order as well as the set.
    QList<int> listed;
    for (TReportKind kind : ReportKinds()) {
        listed << int(kind);
        QCOMPARE(ReportKindInfo(kind).Kind, kind);
        QCOMPARE(ReportKindInfo(kind).Number(), int(kind));
    }
    QCOMPARE(listed, numbers);
    // The loop runs from -1 to 12 so that the edges and the gap (-1, 5, 12) must be refused while
    // every listed number is accepted.
    for (int n = -1; n <= 12; ++n) {
        // The preset value only matters when the lookup succeeds. On a refusal, only the return
        // value is checked.
        TReportKind kind = TReportKind::Hours;
        QCOMPARE(ReportKindFromNumber(n, kind), numbers.contains(n));
        if (numbers.contains(n))
            QCOMPARE(int(kind), n);
    }
}

void tst_ReportSelection::kindNames_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind"); // -1: names no kind
    // What the command line takes: numbers, keys in any case, names, the captions the menu used before.
    const struct
    {
        const char16_t* Text;
        int Kind;
    } rows[] = {{u"3", 3}, {u"month", 3}, {u"MONTH", 3}, {u"月份汇总", 3}, {u"月份统计", 3}, {u"0", 0}, {u"list", 0},
        {u"销售清单汇总", 0}, {u"item", 1}, {u"宝贝汇总", 1}, {u"day", 2}, {u"year", 4}, {u"province", 6},
        {u"区域排行", 6}, {u"销量排行榜", 6}, {u"province-items", 7}, {u"区域汇总", 7}, {u"销量详细信息", 7},
        {u"status", 8}, {u"hour", 9}, {u"下单时段汇总", 9}, {u"下单时间汇总", 9}, {u" 9 ", 9}, {u"sku", 10},
        {u"SKU", 10}, {u"商品明细汇总", 10}, {u"10", 10}, {u"code", 11}, {u"商家编码汇总", 11}, {u"12", -1}, {u"5", -1},
        {u"weekly", -1}, {u"", -1}, {u"按月统计报表", -1}, {u"mon", -1}};
    // Each row is named after its own text, so a failing lookup shows the text that caused it.
    for (const auto& row : rows)
        QTest::newRow(QString::fromUtf16(row.Text).toUtf8().constData()) << QString::fromUtf16(row.Text) << row.Kind;
}

void tst_ReportSelection::kindNames()
{
    QFETCH(QString, text);
    QFETCH(int, kind);
    // The preset differs from most expected kinds, so a lookup that reports success without
    // writing its output fails for them.
    TReportKind found = TReportKind::Items;
    QCOMPARE(ReportKindFromText(text, found), kind >= 0);
    if (kind >= 0)
        QCOMPARE(int(found), kind);
}

// The names of all kinds, current and former, share one namespace, and the keys form another. A
// duplicate in either would make a text lookup ambiguous.
void tst_ReportSelection::everyKindHasItsOwnNameAndKey()
{
    QStringList names, keys;
    for (TReportKind kind : ReportKinds()) {
        const TReportKindInfo& info = ReportKindInfo(kind);
        QVERIFY(!info.Name.isEmpty() && !info.Key.isEmpty());
        QVERIFY2(!names.contains(info.Name), qPrintable(info.Name));
        QVERIFY2(!keys.contains(info.Key), qPrintable(info.Key));
        for (const QString& former : info.FormerNames)
            QVERIFY2(!names.contains(former), qPrintable(former));
        // Former names join the list after the checks, so every later kind's name is also checked
        // against them.
        names << info.Name << info.FormerNames;
        keys << info.Key;
        // The help lists each kind with its number, key and name.
        QVERIFY(ReportKindsHelpText().contains(QStringLiteral("%1 %2 %3").arg(info.Number()).arg(info.Key, info.Name)));
    }
}

// The expected text keeps the exact spacing, including the doubled spaces before amount columns,
// and the direction is appended. For example, kind 1, OrderAmount, descending gives " order by
// Total " + "  Desc ", which is " order by  Total   Desc ".
void tst_ReportSelection::orderBy_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<TSortItem>("item");
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<QString>("expected");

    // The column of each sort entry per kind; kinds 6, 7 and 8 do not offer 订单时间.
    struct TRow
    {
        TSortItem Item;
        const char* Kind0;
        const char* Kind1;
        // One column entry serves kinds 2, 3 and 4 together.
        const char* Kinds234;
        const char* Kind9;
        // A nullptr entry adds no row, so OrderTime is never asked of kinds 6, 7 and 8.
        const char* Kinds678;
    };
    const TRow table[] = {
        {TSortItem::OrderTime, " order by OrderCreateDate ", " order by OrderCreateDate ",
            " order by OrderCreateDate1 ", " order by OrderCreateDate1 ", nullptr},
        {TSortItem::OrderCount, " order by ItemCount ", " order by ItemTotal ", " order by TotalItemCount ",
            " order by TotalItemCount ", " order by TotalItemCount "},
        {TSortItem::OrderAmount, " order by  totalAmount ", " order by  Total ", " order by  TotalTotalAmount ",
            " order by  TotalTotalAmount ", " order by  TotalTotalAmount "},
        {TSortItem::ItemTitle, " order by itemtitle ", " order by itemtitle ", " order by OrderCreateDate1 ",
            " order by Province ", " order by Province "},
        {TSortItem::Postage, " order by Postage ", " order by PostageTotal ", " order by TotalPostage ",
            " order by TotalPostage ", " order by TotalPostage "},
    };
    for (const TRow& row : table) {
        // Kinds 5, 10 and 11 have no entry here, so their order-by text is not checked by this
        // table.
        const QList<std::pair<int, const char*>> kinds {{0, row.Kind0}, {1, row.Kind1}, {2, row.Kinds234},
            {3, row.Kinds234}, {4, row.Kinds234}, {6, row.Kinds678}, {7, row.Kinds678}, {8, row.Kinds678},
            {9, row.Kind9}};
        for (const auto& [kind, column] : kinds) {
            if (!column)
                continue;
            for (bool ascending : {false, true}) {
                QTest::addRow("kind %d %s %s", kind, qPrintable(SortItemCaption(row.Item)), ascending ? "升序" : "降序")
                    << kind << row.Item << ascending
                    << QString::fromLatin1(column) + (ascending ? QStringLiteral("  Asc ") : QStringLiteral("  Desc "));
            }
        }
    }
}

void tst_ReportSelection::orderBy()
{
    QFETCH(int, kind);
    QFETCH(TSortItem, item);
    QFETCH(bool, ascending);
    QFETCH(QString, expected);
    QCOMPARE(BuildOrderBy(TReportKind(kind), item, ascending), expected);
    // Besides the text, each sort item tested must be one that SortItems offers for that kind.
    QVERIFY(SortItems(TReportKind(kind)).contains(item));
}

void tst_ReportSelection::conditions_data()
{
    QTest::addColumn<TReportChoices>("choices");
    QTest::addColumn<QString>("reportWhere"); ///< the master clause, values bound
    QTest::addColumn<QStringList>("reportValues");
    QTest::addColumn<QString>("whereSQL"); ///< the template variable: values as SQL literals

    // With nothing chosen, the clause is only " where 1=1 " with no values, and the literal form
    // is four spaces.
    TReportChoices none;
    QTest::newRow("nothing chosen") << none << QStringLiteral(" where 1=1 ") << QStringList() << QStringLiteral("    ");

    TReportChoices one;
    one.StatusList = QStringList {QStringLiteral("交易成功")};
    QTest::newRow("one status") << one << QStringLiteral(" where 1=1  and OrderStatus in (?) ")
                                << QStringList {QStringLiteral("交易成功")}
                                << QStringLiteral("     and OrderStatus in ('交易成功') ");

    TReportChoices all;
    all.StatusList = QStringList {QStringLiteral("交易成功"), QStringLiteral("交易关闭")};
    // The title carries a single quote and a double quote. In the literal form the single quote is
    // doubled ("It''s") and the double quote stays as it is.
    all.ItemList = QStringList {QStringLiteral("It's 5\" 帽"), QStringLiteral("ItemTitle")};
    all.StartDateTime = At("2024-01-01 00:00:00");
    all.EndDateTime = At("2024-06-15 23:59:59");
    // The two forms list their parts in different orders: the bound clause puts the range before
    // the titles, and the literal one puts the titles last but one. The values follow the bound
    // order.
    QTest::newRow("statuses, range, titles")
        << all
        << QStringLiteral(" where 1=1  and OrderStatus in (?,?)  and OrderCreateDate between ? and ?  and ItemTitle "
                          "in (?,?) ")
        << QStringList {QStringLiteral("交易成功"), QStringLiteral("交易关闭"), QStringLiteral("2024-01-01 00:00:00"),
               QStringLiteral("2024-06-15 23:59:59"), QStringLiteral("It's 5\" 帽"), QStringLiteral("ItemTitle")}
        << QStringLiteral("     and OrderStatus in ('交易成功','交易关闭')  and ItemTitle in ('It''s 5\" "
                          "帽','ItemTitle')  and OrderCreateDate between '2024-01-01 00:00:00' and '2024-06-15 "
                          "23:59:59' ");

    TReportChoices zeroStart = all;
    zeroStart.StatusList.clear();
    zeroStart.ItemList.clear();
    // A zero start, like a zero end below, drops the whole range and its two bound values. Neither
    // form keeps half a range.
    zeroStart.StartDateTime = 0;
    QTest::newRow("a zero start drops the range")
        << zeroStart << QStringLiteral(" where 1=1 ") << QStringList() << QStringLiteral("    ");
    TReportChoices zeroEnd = zeroStart;
    zeroEnd.StartDateTime = all.StartDateTime;
    zeroEnd.EndDateTime = 0;
    QTest::newRow("a zero end drops the range")
        << zeroEnd << QStringLiteral(" where 1=1 ") << QStringList() << QStringLiteral("    ");

    TReportChoices millis;
    // 0.999 / 86400 adds 999 milliseconds as a day fraction. The expected texts show the seconds
    // are cut, not rounded up to 08:00:01.
    millis.StartDateTime = At("2024-01-01 08:00:00") + 0.999 / 86400;
    millis.EndDateTime = At("2024-01-01 08:59:59") + 0.999 / 86400;
    QTest::newRow("milliseconds never reach the SQL")
        << millis << QStringLiteral(" where 1=1  and OrderCreateDate between ? and ? ")
        << QStringList {QStringLiteral("2024-01-01 08:00:00"), QStringLiteral("2024-01-01 08:59:59")}
        << QStringLiteral("     and OrderCreateDate between '2024-01-01 08:00:00' and '2024-01-01 08:59:59' ");

    TReportChoices paid = millis;
    // Paying time moves the range to OrderPayDate. Only the literal form adds "OrderPayDate <>
    // ''"; MasterSql adds it after the bound clause, as the check at the end of conditions()
    // expects.
    paid.ByPayTime = true;
    QTest::newRow("by payment time")
        << paid << QStringLiteral(" where 1=1  and OrderPayDate between ? and ? ")
        << QStringList {QStringLiteral("2024-01-01 08:00:00"), QStringLiteral("2024-01-01 08:59:59")}
        << QStringLiteral("     and OrderPayDate between '2024-01-01 08:00:00' and '2024-01-01 08:59:59'  and "
                          "OrderPayDate <> '' ");

    TReportChoices paidOnly = one;
    // PaidOnly adds the same not-null and non-empty test to both forms and binds no value for it.
    paidOnly.PaidOnly = true;
    QTest::newRow("paid orders only")
        << paidOnly
        << QStringLiteral(" where 1=1  and OrderStatus in (?)  and OrderPayDate is not null and OrderPayDate <> '' ")
        << QStringList {QStringLiteral("交易成功")}
        << QStringLiteral("     and OrderStatus in ('交易成功')  and OrderPayDate is not null and OrderPayDate <> '' ");
}

void tst_ReportSelection::conditions()
{
    QFETCH(TReportChoices, choices);
    QFETCH(QString, reportWhere);
    QFETCH(QStringList, reportValues);
    QFETCH(QString, whereSQL);
    // The clause is built once and then rebuilt further down; equal results show that building
    // keeps no state between calls.
    const TOrderSelection where = BuildReportWhere(choices);
    QCOMPARE(where.Where(), reportWhere);
    QCOMPARE(where.Values(), reportValues);
    QCOMPARE(WhereSQLText(choices), whereSQL);
    // The same choices build the same texts every time.
    QCOMPARE(BuildReportWhere(choices).Where(), reportWhere);
    QCOMPARE(WhereSQLText(choices), whereSQL);
    // Kind 2's master statement: select, table, clause, group, order, as the clauses are built.
    choices.Kind = TReportKind::Days;
    // The expected statement is assembled from the row's own clause. With ByPayTime, both the
    // strftime column and the extra pay-date filter switch, and the filter sits between the clause
    // and the group by.
    QCOMPARE(MasterSql(choices, QStringLiteral("Order_X")),
        QStringLiteral("select strftime('%Y-%m-%d',%1) AS OrderCreateDate1,Sum(ItemCount) as TotalItemCount,"
                       "Sum(Postage) as TotalPostage,Sum(TotalAmount) as TotalTotalAmount from  Order_X ")
                .arg(choices.ByPayTime ? QStringLiteral("OrderPayDate") : QStringLiteral("OrderCreateDate"))
            + reportWhere + (choices.ByPayTime ? QStringLiteral(" and OrderPayDate <> '' ") : QString())
            + QStringLiteral(" group by OrderCreateDate1  order by OrderCreateDate1   Desc "));
}

// Kind 0 shows full times. Kind 1 shows them with doubled spaces around the separator and a
// trailing double space. The grouped kinds show dates only, and with ByPayTime the caption changes
// to the payment label.
void tst_ReportSelection::dateRangeText_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("byPayTime");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("empty"); // no range: a store without orders
    QTest::newRow("kind 0") << 0 << false << QStringLiteral("统计时间: 2024-01-02 03:04:05 至 2024-12-31 23:59:59 ")
                            << false;
    QTest::newRow("kind 1") << 1 << false << QStringLiteral("统计时间: 2024-01-02 03:04:05  至  2024-12-31 23:59:59  ")
                            << false;
    for (int kind : {2, 3, 4, 6, 7, 8, 9})
        QTest::addRow("kind %d", kind) << kind << false << QStringLiteral("统计时间: 2024-01-02  至 2024-12-31  ")
                                       << false;
    QTest::newRow("kind 2 by payment time")
        << 2 << true << QStringLiteral("付款时间: 2024-01-02  至 2024-12-31  ") << false;
    // No orders: no 1899-12-30 on the page.
    QTest::newRow("kind 0, empty store") << 0 << false << QStringLiteral("统计时间: 没有订单") << true;
    QTest::newRow("kind 2, empty store") << 2 << false << QStringLiteral("统计时间: 没有订单") << true;
}

void tst_ReportSelection::dateRangeText()
{
    QFETCH(int, kind);
    QFETCH(bool, byPayTime);
    QFETCH(QString, expected);
    QFETCH(bool, empty);
    // Both ends zero stands for a store without orders. The caption must then say so instead of
    // formatting the zero date.
    if (empty) {
        QCOMPARE(DateRangeText(TReportKind(kind), 0, 0, byPayTime), expected);
        return;
    }
    // Half a second is added to the start, and the expected 03:04:05 shows it is cut rather than
    // rounded.
    QCOMPARE(
        DateRangeText(TReportKind(kind), At("2024-01-02 03:04:05") + 0.5 / 86400, At("2024-12-31 23:59:59"), byPayTime),
        expected);
}

// One row for each kind that has its own statement, plus kind 9 by payment time, share the same
// statuses, titles and range.
void tst_ReportSelection::boundAndLiteralFormsSelectTheSameRows_data()
{
    QTest::addColumn<TReportChoices>("choices");

    TReportChoices plain;
    plain.StatusList = QStringList {QStringLiteral("交易成功"), QStringLiteral("交易关闭")};
    plain.ItemList = QStringList {QStringLiteral("羊毛围巾"), QStringLiteral("wool hat"), QStringLiteral("羊毛手套")};
    plain.StartDateTime = At("2023-03-01 00:00:00");
    plain.EndDateTime = At("2024-06-15 23:59:59");
    for (TReportKind kind : ReportKinds()) {
        if (ReportKindInfo(kind).ByItemRows())
            continue; // no statement of theirs
        TReportChoices c = plain;
        c.Kind = kind;
        // The second offered sort item is taken rather than the first, which needs every such kind
        // to offer at least two.
        c.SortItem = SortItems(kind).at(1);
        QTest::addRow("kind %d", int(kind)) << c;
    }
    TReportChoices paid = plain;
    paid.Kind = TReportKind::Hours;
    paid.ByPayTime = true;
    QTest::newRow("kind 9 by payment time") << paid;
}

void tst_ReportSelection::boundAndLiteralFormsSelectTheSameRows()
{
    QFETCH(TReportChoices, choices);
    // The expected master row count comes from the fixture's own grouping, computed before the
    // store is opened and filled.
    const int masterRows = FixtureGroups(choices, false).size();
    TStoreFixture fixture;
    QVERIFY(fixture.Open());
    QVERIFY(FillReportFixture(fixture.Store));
    TSqliteDatabase& db = fixture.Store.Database();
    const QString table = GetOrderTableName();

    const TOrderSelection where = BuildReportWhere(choices);
    const QString bound = MasterSql(choices, table);
    // The bound statement is prepared from MasterSql and then takes the clause's values through
    // Bind.
    TSqliteStatement boundQuery(db, bound);
    where.Bind(boundQuery);
    const QStringList boundRows = Rows(boundQuery);
    // The literal statement swaps the bound clause text for LiteralWhere inside the same
    // statement. This relies on Where() appearing verbatim in MasterSql's output; otherwise
    // replace() changes nothing and both runs use placeholders.
    QString literal = bound;
    literal.replace(where.Where(), where.LiteralWhere());
    TSqliteStatement literalQuery(db, literal);
    // Comparing lists checks the same rows in the same order, since each row is one joined text.
    QCOMPARE(Rows(literalQuery), boundRows);
    QCOMPARE(boundRows.size(), masterRows);

    // The one-pass detail rows are those of a statement per master row with the key and WhereSQL as text.
    const TReportKindInfo* info = &ReportKindInfo(choices.Kind);
    // Kinds without detail rows end after the master comparison.
    if (!info->HasDetail())
        return;
    TReportData data;
    // The result enum is cast to int so that a mismatch prints as numbers.
    QCOMPARE(int(QueryReportData(db, table, choices, data)), int(TReportQueryResult::Ok));
    QCOMPARE(data.Master.RowCount(), masterRows);
    const QString time = choices.ByPayTime ? QStringLiteral("OrderPayDate") : QStringLiteral("OrderCreateDate");
    for (int m = 0; m < data.Master.RowCount(); ++m) {
        QString select;
        // Time-grouped kinds match the detail key through strftime of the chosen time column. The
        // others compare the kind's KeyColumn directly.
        if (!info->TimeFormat.isEmpty())
            select = QStringLiteral("select strftime('%1',%2) as OrderCreatedate1,sum(TotalAmount) as  SubTotal, "
                                    "Sum(Postage) as SubPostage,Sum(ItemCount) as SubItemCount,ItemTitle from %3"
                                    " where OrderCreateDate1=")
                         .arg(info->TimeFormat, time, table);
        else
            select = QStringLiteral("select sum(TotalAmount) as  SubTotal,Sum(Postage) as SubPostage,Sum(ItemCount) "
                                    "as SubItemCount,ItemTitle from  %1  where %2=")
                         .arg(table, info->KeyColumn);
        // The master key from column 0 goes in as an SQL literal, then WhereSQLText is appended.
        // The rows are sorted by SubTotal rounded to cents, descending, then by title.
        const QString sql = select + TOrderSelection::Literal(data.Master.Text(m, 0)) + QLatin1Char(' ')
            + WhereSQLText(choices)
            + QStringLiteral("  group by Itemtitle order by round(SubTotal,2) desc, ItemTitle ");
        TSqliteStatement perRow(db, sql);
        QStringList expected;
        // Every cell is first printed as a number with two decimals, except a time key. For
        // example, a SubTotal of 12.5 becomes "12.50".
        while (perRow.Next()) {
            QStringList cells;
            for (int c = 0; c < perRow.ColumnCount(); ++c)
                cells << (c == 0 && !info->TimeFormat.isEmpty() ? perRow.Text(c)
                                                                : QString::number(perRow.Double(c), 'f', 2));
            // The last two columns, ItemTitle and SubItemCount, are set back to their raw text, so
            // titles and counts are not shown as decimals.
            cells.last() = perRow.Text(perRow.ColumnCount() - 1);
            cells[cells.size() - 2] = perRow.Text(perRow.ColumnCount() - 2);
            expected << cells.join(QLatin1Char('|'));
        }
        // Without this check, a failed per-row statement would leave an empty expected list that
        // an empty detail range would match.
        QVERIFY(!perRow.HasError());
        QStringList actual;
        // The detail rows of master row m are the half-open range from DetailBegin(m) to
        // DetailEnd(m) in data.Detail.
        for (int d = data.DetailBegin(m); d < data.DetailEnd(m); ++d) {
            QStringList cells;
            for (int c = 0; c < data.Detail.ColumnCount(); ++c)
                cells << data.Detail.Text(d, c);
            actual << cells.join(QLatin1Char('|'));
        }
        QCOMPARE(actual, expected);
    }
}

QTEST_GUILESS_MAIN(tst_ReportSelection)
#include "tst_ReportSelection.moc"
