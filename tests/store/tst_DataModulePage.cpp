/*
 * Tests the order list query: page counts, filters, paging with and without a sort column, date
 * ranges, running totals and the display of dates. Each case compares QueryOrderPage with an
 * answer worked out in C++ from every stored row. Expect applies the filter rules, the list order
 * and cent-rounded sums itself; AllPages walks every page, and SortedIds reorders ids by one
 * column with the list's tie rule. FillMixed seeds 230 orders from a fixed seed, with many shared
 * times, amounts and names, so that only the tie-break keeps the list order stable. Each test
 * builds its own fixture; init and cleanup only set and clear the shop identity.
 */
#include "DataModuleFixture.h"
#include "store/SearchIndex.h"

#include <QHash>
#include <QRandomGenerator>
#include <QTest>
#include <QVariant>
#include <algorithm>

namespace {
// What a list query must give for one filter: the match count, the totals over all matches and the
// ids in list order.
struct TExpected
{
    int Count = 0;
    TOrderTotals Totals;
    QStringList Ids; ///< every match, newest first, then by order number
};

// Example: Contains("WANGXM", "WangXM") is true, because both become wangxm; every character from
// 128 up is compared unchanged.
bool Contains(const QString& text, const QString& part)
{
    // The store's LIKE ignores the case of ASCII letters only.
    QString a = text, b = part;
    for (QString* s : {&a, &b})
        for (QChar& c : *s)
            if (c.unicode() < 128)
                c = c.toLower();
    return a.contains(b);
}

// What the list query must return, worked out from every stored row without SQL.
TExpected Expect(TDataModule1& store, const TOrderFilter& f)
{
    // Every row is read back through ReadStored by its two key columns, so the expectation rests
    // on the stored values, not the inserted ones.
    TSqliteStatement all(
        store.Database(), QStringLiteral("select OrderID, OrderCreateDate from %1").arg(GetOrderTableName()));
    QList<TDBOrderDetailModel> rows;
    while (all.Next())
        rows.append(ReadStored(store, all.Text(0), all.Text(1)));
    QList<TDBOrderDetailModel> matching;
    for (const TDBOrderDetailModel& o : rows) {
        bool ok = true;
        // The text boxes exclude one another: the first non-empty one, in the order number, member
        // name, pay account, remark, tracking number, decides and the rest are ignored; the number
        // must match whole, the others by part.
        if (!f.OrderID.isEmpty())
            ok = o.OrderID == f.OrderID;
        else if (!f.Username.isEmpty())
            ok = Contains(o.Username, f.Username);
        else if (!f.UserPayID.isEmpty())
            ok = Contains(o.UserPayID, f.UserPayID);
        else if (!f.OrderRemark.isEmpty())
            ok = Contains(o.OrderRemark, f.OrderRemark);
        else if (!f.LogisticsID.isEmpty())
            ok = Contains(o.LogisticsID, f.LogisticsID);
        // Status, date range and title narrow the result whatever text box was used; status and
        // title must match whole.
        if (!f.OrderStatus.isEmpty())
            ok = ok && o.OrderStatus == f.OrderStatus;
        // The range applies only when both ends are set; it compares the stored text, so both ends
        // are inclusive.
        if (f.StartDateTime != 0 && f.EndDateTime != 0)
            ok = ok && o.OrderCreateDate >= DateTimeToStoreText(f.StartDateTime)
                && o.OrderCreateDate <= DateTimeToStoreText(f.EndDateTime);
        if (!f.ItemTitle.isEmpty())
            ok = ok && o.ItemTitle == f.ItemTitle;
        if (ok)
            matching.append(o);
    }
    // List order: newest creation first, and equal times by ascending order number compared as
    // text.
    std::sort(matching.begin(), matching.end(), [](const TDBOrderDetailModel& a, const TDBOrderDetailModel& b) {
        return a.OrderCreateDate != b.OrderCreateDate ? a.OrderCreateDate > b.OrderCreateDate : a.OrderID < b.OrderID;
    });
    TExpected e;
    e.Count = int(matching.size());
    // Money is summed in whole cents: each amount is rounded to cents before it is added, so 0.1
    // and 0.2 give 10 + 20 = 30 cents, exactly 0.3 after the division.
    qint64 payCents = 0, postageCents = 0;
    for (const TDBOrderDetailModel& o : matching) {
        e.Ids.append(o.OrderID);
        e.Totals.TotalItemCount += o.ItemCount;
        payCents += qRound64(o.TotalAmount * 100);
        postageCents += qRound64(o.Postage * 100);
        e.Totals.TotalActualScore += o.ActualScore;
        e.Totals.TotalPayScore += o.PayScore;
        e.Totals.TotalBackScore += o.BackScore;
    }
    e.Totals.TotalPay = payCents / 100.0;
    e.Totals.TotalPostage = postageCents / 100.0;
    return e;
}

// Money is compared exactly, so the store's sums must equal Expect's cent-based ones to the last
// bit.
void CompareTotals(const TOrderTotals& actual, const TOrderTotals& expected)
{
    QCOMPARE(actual.TotalItemCount, expected.TotalItemCount);
    QCOMPARE(actual.TotalPay, expected.TotalPay);
    QCOMPARE(actual.TotalPostage, expected.TotalPostage);
    QCOMPARE(actual.TotalActualScore, expected.TotalActualScore);
    QCOMPARE(actual.TotalPayScore, expected.TotalPayScore);
    QCOMPARE(actual.TotalBackScore, expected.TotalBackScore);
}

// Every page in turn; fails the test when a page's count or totals are wrong.
QStringList AllPages(TDataModule1& store, const TOrderFilter& filter, int expectedCount)
{
    QStringList ids;
    const int pages = store.GetPageCount(expectedCount);
    // Goes one page past the last, which must still report the full match count and a return value
    // equal to its record count.
    for (int page = 1; page <= pages + 1; ++page) {
        QList<TDBOrderDetailModel> records;
        int matches = -1;
        TOrderTotals totals;
        const int got = store.QueryOrderPage(records, page, filter, matches, totals);
        // On a wrong count it returns a one-entry message list, which then fails the caller's
        // comparison with the expected ids.
        if (matches != expectedCount || got != records.size())
            return {QStringLiteral("wrong count on page %1").arg(page)};
        ids += OrderIds(records);
    }
    return ids;
}

// The matches sorted by that column as the list must sort them: numbers by value, texts and dates by their
// stored bytes; equal values the latest stored first.
QStringList SortedIds(TDataModule1& store, const QStringList& listOrder, const QString& column, bool descending)
{
    // The last field with that column name wins; an unknown column gives back a message instead of
    // ids.
    const TOrderField* field = nullptr;
    for (const TOrderField& f : TOrderFields::All())
        if (f.Column == column)
            field = &f;
    if (!field)
        return {QStringLiteral("no field %1").arg(column)};
    QHash<QString, QVariant> values;
    TSqliteStatement all(
        store.Database(), QStringLiteral("select OrderID, OrderCreateDate from %1").arg(GetOrderTableName()));
    while (all.Next()) {
        const TDBOrderDetailModel o = ReadStored(store, all.Text(0), all.Text(1));
        // Money and integers compare as doubles, everything else as UTF-8 bytes, so ASCII text
        // sorts before Chinese.
        values.insert(o.OrderID,
            field->Form == TValueForm::Money         ? QVariant(field->Money(o))
                : field->Form == TValueForm::Integer ? QVariant(double(field->Integer(o)))
                                                     : QVariant(field->Text(o).toUtf8()));
    }
    // Equal values: the latest stored first.
    QHash<QString, int> stored;
    // Rank 0 goes to the highest rowid, the row stored last.
    TSqliteStatement byRowId(
        store.Database(), QStringLiteral("select OrderID from %1 order by rowid desc").arg(GetOrderTableName()));
    while (byRowId.Next())
        stored.insert(byRowId.Text(0), int(stored.size()));
    QStringList ids = listOrder;
    // Sorting by rank first and then stable_sort by value leaves equal values latest-stored first;
    // descending swaps the operands rather than reversing the list, which keeps that tie order.
    std::sort(ids.begin(), ids.end(), [&](const QString& a, const QString& b) { return stored[a] < stored[b]; });
    std::stable_sort(ids.begin(), ids.end(), [&](const QString& a, const QString& b) {
        const QVariant& x = values[descending ? b : a];
        const QVariant& y = values[descending ? a : b];
        return x.typeId() == QMetaType::Double ? x.toDouble() < y.toDouble() : x.toByteArray() < y.toByteArray();
    });
    return ids;
}

// Sets the one filter field named by field; any other name, the empty one included, gives an
// unfiltered filter.
TOrderFilter Filter(const QString& field, const QString& value)
{
    TOrderFilter f;
    if (field == QLatin1String("OrderID"))
        f.OrderID = value;
    else if (field == QLatin1String("Username"))
        f.Username = value;
    else if (field == QLatin1String("UserPayID"))
        f.UserPayID = value;
    else if (field == QLatin1String("OrderRemark"))
        f.OrderRemark = value;
    else if (field == QLatin1String("LogisticsID"))
        f.LogisticsID = value;
    else if (field == QLatin1String("OrderStatus"))
        f.OrderStatus = value;
    else if (field == QLatin1String("ItemTitle"))
        f.ItemTitle = value;
    return f;
}
// 230 orders of which many share a creation time, an amount or a name, so only the order number keeps an
// order stable.
bool FillMixed(TDataModule1& store)
{
    // The fixed seed 7 gives the same data on every run.
    QRandomGenerator random(7);
    // All 230 inserts run in one transaction; a failed insert returns false and the guard rolls
    // the rest back.
    auto transaction = store.StartTransaction();
    if (!transaction)
        return false;
    // Example: a random 42 at place 5 gives order number 42005, created on one of days 01 to 09 at
    // 10:00.
    for (int i = 0; i < 230; ++i) {
        // Order numbers end in the order's place, so no two are alike but their order is random.
        TDBOrderDetailModel o =
            MakeOrder(QStringLiteral("%1%2").arg(random.bounded(100000)).arg(i, 3, 10, QLatin1Char('0')),
                QStringLiteral("2024-01-%1 10:00:00").arg(1 + random.bounded(9), 2, 10, QLatin1Char('0')));
        // About two thirds get one status; statuses, titles and names repeat heavily, so filters
        // match many rows.
        o.OrderStatus = random.bounded(3) ? QStringLiteral("交易成功") : QStringLiteral("交易关闭");
        o.ItemTitle = random.bounded(2) ? QStringLiteral("围巾") : QStringLiteral("帽子");
        o.Username = random.bounded(2) ? QStringLiteral("王五") : QStringLiteral("李四");
        o.OrderRemark = random.bounded(4) ? QString() : QStringLiteral("加急");
        // Amounts are multiples of 2.5 from 0 to 97.5, so many orders tie when sorted by amount.
        o.TotalAmount = random.bounded(40) * 2.5;
        o.ItemCount = 1 + random.bounded(5);
        // Pay times fall on days 01 to 09 at hours 10 to 19.
        o.OrderPayDate = QStringLiteral("2024-01-%1 1%2:00:00")
                             .arg(1 + random.bounded(9), 2, 10, QLatin1Char('0'))
                             .arg(random.bounded(10));
        if (!store.InsertOrder(o))
            return false;
    }
    return transaction->Commit();
}
} // namespace

// Every test makes its own TStoreFixture, so init and cleanup only set and clear the shop
// identity.
class tst_DataModulePage : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void pageCount_data();
    void pageCount();
    void pagesOf250_data();
    void pagesOf250();
    void filters_data();
    void filters();
    void pagesNeitherRepeatNorSkip_data();
    void pagesNeitherRepeatNorSkip();
    void sortedAndJumpedPagesFollowOneOrder_data();
    void sortedAndJumpedPagesFollowOneOrder();
    void keptOrderFollowsStoreChanges();
    void dateRanges_data();
    void dateRanges();
    void runningTotalsFollowEveryChange();
    void datesAreShownInTheLocaleForm();
};

void tst_DataModulePage::init()
{
    SetShopIdentity(QStringLiteral("测试小店"));
}

void tst_DataModulePage::cleanup()
{
    SetShopIdentity(QString());
}

void tst_DataModulePage::pageCount_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("pages");
    // Zero rows still give one page.
    QTest::newRow("none") << 0 << 1;
    QTest::newRow("one") << 1 << 1;
    // 100 rows over 100 per page give one page, and 250 give 100 + 100 + 50, three pages.
    QTest::newRow("exactly one page") << 100 << 1; // no empty page after an exact multiple
    QTest::newRow("one more") << 101 << 2;
    QTest::newRow("250") << 250 << 3;
}

void tst_DataModulePage::pageCount()
{
    QFETCH(int, rows);
    QFETCH(int, pages);
    TStoreFixture fixture;
    fixture.Config.PageSize = 100;
    // The store is never opened here; the page count needs only the page size from the config.
    fixture.Store.SetConfig(&fixture.Config);
    QCOMPARE(fixture.Store.GetPageCount(rows), pages);
}

void tst_DataModulePage::pagesOf250_data()
{
    QTest::addColumn<bool>("prepared");
    QTest::newRow("prepared table") << true;
    QTest::newRow("unprepared table") << false;
}

void tst_DataModulePage::pagesOf250()
{
    QFETCH(bool, prepared);
    TStoreFixture fixture;
    fixture.Config.PageSize = 100;
    QVERIFY(fixture.Open(prepared));
    TDataModule1& store = fixture.Store;

    QList<TDBOrderDetailModel> records;
    int matches = -1;
    TOrderTotals totals;
    // On an empty table the query finds no matches and all totals are zero.
    QCOMPARE(store.QueryOrderPage(records, 1, TOrderFilter(), matches, totals), 0);
    QCOMPARE(matches, 0);
    CompareTotals(totals, TOrderTotals());

    auto transaction = store.StartTransaction();
    QVERIFY(transaction);
    for (int i = 0; i < 250; ++i) {
        // Numbers 0000 to 0249, created an hour apart (i / 24 days), so every time differs and the
        // list order is the reverse of insertion.
        TDBOrderDetailModel o = MakeOrder(QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')),
            DateTimeToStoreText(StoreTextToDateTime(QStringLiteral("2024-01-01 00:00:00")) + i / 24.0));
        o.TotalAmount = 10.01 + i;
        o.ItemCount = 1 + i % 3;
        QVERIFY(store.InsertOrder(o));
    }
    QVERIFY(transaction->Commit());
    const TExpected all = Expect(store, TOrderFilter());

    // Page 4 lies past the end: no records, but still 250 matches.
    const int sizes[] = {100, 100, 50, 0};
    for (int page = 1; page <= 4; ++page) {
        records.clear();
        totals = TOrderTotals();
        QCOMPARE(store.QueryOrderPage(records, page, TOrderFilter(), matches, totals), sizes[page - 1]);
        QCOMPARE(records.size(), sizes[page - 1]);
        QCOMPARE(matches, 250);
        // Totals over all 250 on page 1 only.
        CompareTotals(totals, page == 1 ? all.Totals : TOrderTotals());
        // Page p starts at index (p − 1) · 100 of the expected ids, so page 3 holds indexes 200 to
        // 249.
        for (int i = 0; i < records.size(); ++i)
            QCOMPARE(records.at(i).OrderID, all.Ids.at((page - 1) * 100 + i));
    }
    QCOMPARE(store.GetPageCount(matches), 3);
}

void tst_DataModulePage::filters_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<bool>("prepared");
    QTest::addColumn<bool>("indexed");

    struct TRow
    {
        const char* Name;
        const char* Field;
        QString Value;
        QStringList Ids;
    };
    // Ids are in list order, newest first, and later seeds get later days. '0%_' must not match
    // A5's '1000xfan', as it would if % and _ acted as wildcards; the quote and backslash rows
    // check the same for those characters.
    const TRow rows[] = {
        {"member name part", "Username", QStringLiteral("小明"), {"A1"}},
        {"ASCII letters in any case", "Username", QStringLiteral("WangXM"), {"A7", "A6"}},
        {"percent and underscore as text", "Username", QStringLiteral("0%_"), {"A3"}},
        {"double quotes as text", "Username", QStringLiteral("\"hi\""), {"A4"}},
        {"backslash as text", "Username", QStringLiteral("a\\b"), {"A5"}},
        {"Alipay account part", "UserPayID", QStringLiteral("@y.com"), {"A6"}},
        {"remark part", "OrderRemark", QStringLiteral("老客户"), {"A7", "A2"}},
        {"order number", "OrderID", QStringLiteral("A2"), {"A2"}},
        {"order number is exact", "OrderID", QStringLiteral("A"), {}},
        {"tracking number", "LogisticsID", QStringLiteral("SF1"), {"A1"}},
        {"tracking number part", "LogisticsID", QStringLiteral("F2"), {"A2"}},
        {"tracking number part of several", "LogisticsID", QStringLiteral("SF"), {"A2", "A1"}},
        {"status", "OrderStatus", QStringLiteral("交易关闭"), {"A5", "A2"}},
        {"title", "ItemTitle", QStringLiteral("围巾"), {"A3", "A1"}},
        {"title equal to a column name", "ItemTitle", QStringLiteral("ItemTitle"), {"A2"}},
        {"title with a double quote", "ItemTitle", QStringLiteral("5\" 帽"), {"A7"}},
        {"title nobody carries", "ItemTitle", QStringLiteral("手套"), {}},
    };
    // Every row runs on a prepared and on an unprepared table, without the search index.
    for (const bool prepared : {true, false})
        for (const TRow& row : rows)
            QTest::newRow(qPrintable(QString::fromLatin1(row.Name) + (prepared ? "" : " (unprepared)")))
                << QString::fromLatin1(row.Field) << row.Value << row.Ids << prepared << false;
    // Found by part through the search index rather than by testing every text.
    for (const TRow& row : rows)
        if (QByteArrayList {"Username", "LogisticsID"}.contains(row.Field))
            QTest::newRow(qPrintable(QString::fromLatin1(row.Name) + " (indexed)"))
                << QString::fromLatin1(row.Field) << row.Value << row.Ids << true << true;
}

void tst_DataModulePage::filters()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QStringList, ids);
    QFETCH(bool, prepared);
    QFETCH(bool, indexed);
    TStoreFixture fixture;
    QVERIFY(fixture.Open(prepared));
    TDataModule1& store = fixture.Store;
    struct TSeed
    {
        const char* Id;
        QString User, PayId, Status, Title, Remark, Logistics;
    };
    const TSeed seeds[] = {
        {"A1", QStringLiteral("王小明"), "wang@x.com", QStringLiteral("交易成功"), QStringLiteral("围巾"), "", "SF1"},
        {"A2", QStringLiteral("张三"), "z@x.com", QStringLiteral("交易关闭"), QStringLiteral("ItemTitle"),
            QStringLiteral("老客户"), "SF2"},
        {"A3", QStringLiteral("100%_fan"), "f@x.com", QStringLiteral("交易成功"), QStringLiteral("围巾"), "", ""},
        {"A4", QStringLiteral("say \"hi\""), "s@x.com", QStringLiteral("交易成功"), QStringLiteral("帽子"), "", ""},
        {"A5", QStringLiteral("1000xfan a\\b"), "t@x.com", QStringLiteral("交易关闭"), QStringLiteral("帽子"), "", ""},
        {"A6", QStringLiteral("WANGXM"), "w@y.com", QStringLiteral("交易成功"), QStringLiteral("帽子"), "", ""},
        {"A7", QStringLiteral("wangxm"), "v@x.com", QStringLiteral("交易成功"), QStringLiteral("5\" 帽"),
            QStringLiteral("老客户,加急"), ""},
    };
    // Days rise with the seed order, so A7 is the newest and lists first.
    int day = 1;
    for (const TSeed& s : seeds) {
        TDBOrderDetailModel o = MakeOrder(
            QString::fromLatin1(s.Id), QStringLiteral("2024-01-%1 10:00:00").arg(day++, 2, 10, QLatin1Char('0')));
        o.Username = s.User;
        o.UserPayID = s.PayId;
        o.OrderStatus = s.Status;
        o.ItemTitle = s.Title;
        o.OrderRemark = s.Remark;
        o.LogisticsID = s.Logistics;
        QVERIFY(store.InsertOrder(o));
    }
    if (indexed)
        QVERIFY(TSearchIndex(store.Database(), GetOrderTableName()).BuildWhole());

    TOrderFilter filter = Filter(field, value);
    QList<TDBOrderDetailModel> records;
    int matches = -1;
    TOrderTotals totals;
    QCOMPARE(store.QueryOrderPage(records, 1, filter, matches, totals), ids.size());
    QCOMPARE(OrderIds(records), ids);
    QCOMPARE(matches, ids.size());
    // The totals are checked against Expect rather than written out by hand.
    CompareTotals(totals, Expect(store, filter).Totals);

    // An order number beats every other search box; status, range and title still narrow it.
    if (field == QLatin1String("OrderID") && !ids.isEmpty()) {
        // Every other text box holds something no order has, and the number still finds its one
        // order, so those boxes are ignored.
        filter.Username = filter.UserPayID = filter.OrderRemark = QStringLiteral("nobody");
        filter.LogisticsID = QStringLiteral("none");
        records.clear();
        QCOMPARE(store.QueryOrderPage(records, 1, filter, matches, totals), 1);
        // A2 is closed, so a success status narrows the result to nothing.
        filter.OrderStatus = QStringLiteral("交易成功");
        records.clear();
        QCOMPARE(store.QueryOrderPage(records, 1, filter, matches, totals), 0);
    }
}

void tst_DataModulePage::pagesNeitherRepeatNorSkip_data()
{
    QTest::addColumn<bool>("prepared");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("range");
    for (const bool prepared : {true, false}) {
        const char* suffix = prepared ? "" : " (unprepared)";
        QTest::addRow("unfiltered%s", suffix) << prepared << QString() << QString() << false;
        QTest::addRow("status%s", suffix) << prepared << "OrderStatus" << QStringLiteral("交易成功") << false;
        QTest::addRow("title%s", suffix) << prepared << "ItemTitle" << QStringLiteral("围巾") << false;
        QTest::addRow("member name%s", suffix) << prepared << "Username" << QStringLiteral("王") << false;
        QTest::addRow("remark%s", suffix) << prepared << "OrderRemark" << QStringLiteral("急") << false;
        // Combines a date range with a status filter.
        QTest::addRow("date range and status%s", suffix)
            << prepared << "OrderStatus" << QStringLiteral("交易成功") << true;
    }
}

void tst_DataModulePage::pagesNeitherRepeatNorSkip()
{
    QFETCH(bool, prepared);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(bool, range);
    TStoreFixture fixture;
    fixture.Config.PageSize = 7; // pages that do not divide the matches evenly
    QVERIFY(fixture.Open(prepared));
    TDataModule1& store = fixture.Store;
    QVERIFY(FillMixed(store));

    TOrderFilter filter = Filter(field, value);
    if (range) {
        filter.StartDateTime = StoreTextToDateTime(QStringLiteral("2024-01-03 10:00:00"));
        // Days 3 to 6, both at 10:00, where orders exactly on the ends must be included.
        filter.EndDateTime = StoreTextToDateTime(QStringLiteral("2024-01-06 10:00:00"));
    }
    const TExpected expected = Expect(store, filter);
    // More than 20 matches at seven per page means at least three pages, so the page boundaries
    // are exercised.
    QVERIFY(expected.Count > 20);
    // The pages joined in order must equal the whole expected list, with no id repeated or
    // missing.
    QCOMPARE(AllPages(store, filter, expected.Count), expected.Ids);
}

void tst_DataModulePage::sortedAndJumpedPagesFollowOneOrder_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("route"); // "all", "back" or the pages in the order they are asked for
    const QString success = QStringLiteral("交易成功");
    // An empty column means the list's own order, newest first, which the expectation takes as it
    // is.
    QTest::newRow("list order, forward") << QString() << true << QString() << QString() << "all";
    QTest::newRow("list order, backward") << QString() << true << QString() << QString() << "back";
    // The routes revisit pages and go backward; 33 is the last page, because 230 orders at 7 per
    // page need 32 full pages and one of 6.
    QTest::newRow("list order, jumps") << QString() << true << QString() << QString() << "17 18 16 2 33 1 17 32";
    QTest::newRow("list order, status, jumps") << QString() << true << "OrderStatus" << success << "12 11 13 1 12";
    QTest::newRow("list order, name search, jumps") << QString() << true << "Username"
                                                    << "王"
                                                    << "9 8 10 1";
    QTest::newRow("amount, largest first") << "TotalAmount" << true << QString() << QString() << "all";
    QTest::newRow("amount, smallest first, jumps") << "TotalAmount" << false << QString() << QString() << "17 1 33 16";
    QTest::newRow("amount, status") << "TotalAmount" << true << "OrderStatus" << success << "all";
    QTest::newRow("amount, name search") << "TotalAmount" << true << "Username"
                                         << "王"
                                         << "back";
    // A number search finds one order; the test replaces x with a number that is stored.
    QTest::newRow("amount, order number") << "TotalAmount" << true << "OrderID"
                                          << "x"
                                          << "all";
    QTest::newRow("item count") << "ItemCount" << false << QString() << QString() << "all";
    QTest::newRow("member name") << "Username" << true << "ItemTitle" << QStringLiteral("围巾") << "all";
    QTest::newRow("payment time") << "OrderPayDate" << false << QString() << QString() << "back";
    QTest::newRow("creation time") << "OrderCreateDate" << false << QString() << QString() << "all";
    // Any other text reads the list's own order and never reaches a statement.
    QTest::newRow("not a list column") << "rowid; drop table x" << true << QString() << QString() << "all";
}

void tst_DataModulePage::sortedAndJumpedPagesFollowOneOrder()
{
    QFETCH(QString, column);
    QFETCH(bool, descending);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, route);
    TStoreFixture fixture;
    fixture.Config.PageSize = 7;
    QVERIFY(fixture.Open(true));
    TDataModule1& store = fixture.Store;
    QVERIFY(FillMixed(store));
    TOrderFilter filter = Filter(field, value);
    if (field == QLatin1String("OrderID")) {
        // One order found by its number.
        TSqliteStatement any(
            store.Database(), QStringLiteral("select OrderID from %1 limit 1").arg(GetOrderTableName()));
        QVERIFY(any.Next());
        filter.OrderID = any.Text(0);
    }
    // The window's range: every order.
    filter.StartDateTime = StoreTextToDateTime(QStringLiteral("2024-01-01 00:00:00"));
    filter.EndDateTime = StoreTextToDateTime(QStringLiteral("2024-01-31 00:00:00"));
    const TExpected expected = Expect(store, filter);
    // The list's own order and the rejected column both expect Expect's order; every real column
    // is reordered by SortedIds.
    const QStringList sorted = column.startsWith(QLatin1String("rowid")) || column.isEmpty()
        ? expected.Ids
        : SortedIds(store, expected.Ids, column, descending);
    const int pages = store.GetPageCount(expected.Count);
    QList<int> visits;
    if (route == QLatin1String("all") || route == QLatin1String("back")) {
        for (int page = 1; page <= pages; ++page)
            visits.append(route == QLatin1String("all") ? page : pages + 1 - page);
    } else {
        for (const QString& page : route.split(QLatin1Char(' ')))
            visits.append(page.toInt());
        // Only the last page on the route is checked against the page count.
        QVERIFY(visits.last() <= pages);
    }
    const TOrderListOrder order {column, descending};
    for (int page : visits) {
        QList<TDBOrderDetailModel> records;
        int matches = -1;
        TOrderTotals totals;
        store.QueryOrderPage(records, page, filter, matches, totals, order);
        QCOMPARE(matches, expected.Count);
        // Page p must show ids (p − 1) · 7 to (p − 1) · 7 + 6 of the one order, however it was
        // reached; mid clips the last page, so page 33 shows six.
        QCOMPARE(OrderIds(records), sorted.mid((page - 1) * 7, 7));
    }
}

void tst_DataModulePage::keptOrderFollowsStoreChanges()
{
    TStoreFixture fixture;
    fixture.Config.PageSize = 7;
    QVERIFY(fixture.Open(true));
    TDataModule1& store = fixture.Store;
    QVERIFY(FillMixed(store));
    // The kept sort, the known page boundaries and a buyer search's matches are learned first, then the store
    // changes under them.
    const TOrderFilter filter;
    TOrderFilter search;
    search.Username = QStringLiteral("王");
    // Asks for pages 1 to 3 with the given order, so that whatever the store keeps from them is in
    // place before the changes.
    auto learn = [&store](const TOrderFilter& f, const TOrderListOrder& order) {
        QList<TDBOrderDetailModel> records;
        int matches = 0;
        TOrderTotals totals;
        for (int page : {1, 2, 3})
            store.QueryOrderPage(records, page, f, matches, totals, order);
    };
    // An amount sort and the default order are learned for the whole list, and the default order
    // for the name search.
    for (const TOrderListOrder& order : {TOrderListOrder {QStringLiteral("TotalAmount"), true}, TOrderListOrder()})
        learn(filter, order);
    learn(search, TOrderListOrder());
    // Changes that leave the number of orders as it was: new amounts for two old orders the search finds, one
    // through this connection and one through another.
    TSqliteStatement pick(store.Database(),
        QStringLiteral(
            "select OrderID, OrderCreateDate from %1 where Username like '%王%' order by TotalAmount limit 2")
            .arg(GetOrderTableName()));
    QVERIFY(pick.Next());
    TDBOrderDetailModel first = ReadStored(store, pick.Text(0), pick.Text(1));
    QVERIFY(pick.Next());
    TDBOrderDetailModel second = ReadStored(store, pick.Text(0), pick.Text(1));
    // Reset ends the reading statement before the same table is written.
    pick.Reset();
    first.TotalAmount = 5000;
    QVERIFY(store.UpdateOrder(first));
    {
        // A second store on the same file writes without going through the first store.
        TDataModule1 other;
        QCOMPARE(other.OpenShopTable(store.DatabaseFile()), TDataModule1::TOpenShop::Ready);
        second.TotalAmount = 4000;
        QVERIFY(other.UpdateOrder(second));
    }
    // The search's pages and totals as they are now, whatever was kept.
    {
        const TExpected found = Expect(store, search);
        for (int page : {3, 2, 1}) {
            QList<TDBOrderDetailModel> records;
            int matches = 0;
            TOrderTotals totals;
            store.QueryOrderPage(records, page, search, matches, totals, TOrderListOrder());
            QCOMPARE(matches, found.Count);
            QCOMPARE(OrderIds(records), found.Ids.mid((page - 1) * 7, 7));
            if (page == 1)
                CompareTotals(totals, found.Totals);
        }
    }
    const TExpected expected = Expect(store, filter);
    for (const TOrderListOrder& order : {TOrderListOrder {QStringLiteral("TotalAmount"), true}, TOrderListOrder()}) {
        const QStringList sorted =
            order.Column.isEmpty() ? expected.Ids : SortedIds(store, expected.Ids, order.Column, true);
        if (!order.Column.isEmpty())
            QCOMPARE(sorted.mid(0, 2), QStringList({first.OrderID, second.OrderID}));
        for (int page : {3, 2, 1}) {
            QList<TDBOrderDetailModel> records;
            int matches = 0;
            TOrderTotals totals;
            store.QueryOrderPage(records, page, filter, matches, totals, order);
            QCOMPARE(OrderIds(records), sorted.mid((page - 1) * 7, 7));
        }
    }
}

void tst_DataModulePage::dateRanges_data()
{
    QTest::addColumn<bool>("prepared");
    QTest::addColumn<bool>("indexGone");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("status");
    // An import that could not build the list index again (a full disk) leaves a prepared table without it.
    const struct
    {
        bool Prepared, IndexGone;
        const char* Suffix;
    } setups[] = {{true, false, ""}, {false, false, " (unprepared)"}, {true, true, " (list index gone)"}};
    for (const auto& setup : setups) {
        const auto row = [&setup](const char* name) -> QTestData& {
            return QTest::addRow("%s%s", name, setup.Suffix) << setup.Prepared << setup.IndexGone;
        };
        // The window's default: a range over every order.
        row("whole store") << "2023-12-31 00:00:00"
                           << "2024-03-01 00:00:00" << QString();
        row("most orders, one status") << "2024-01-03 10:00:00"
                                       << "2024-02-20 00:00:00" << QStringLiteral("交易成功");
        row("a few orders") << "2024-01-05 00:00:00"
                            << "2024-01-09 23:59:59" << QString();
        // The orders at exactly 10:00 on days 10 and 12 lie on the two ends and must be included.
        row("both ends inclusive") << "2024-01-10 10:00:00"
                                   << "2024-01-12 10:00:00" << QString();
        row("no order in it") << "2025-01-01 00:00:00"
                              << "2025-12-31 00:00:00" << QString();
        // With no end, EndDateTime is 0 and the range is ignored, so every order matches.
        row("only a start: no range") << "2024-02-01 00:00:00" << QString() << QString();
    }
}

void tst_DataModulePage::dateRanges()
{
    QFETCH(bool, prepared);
    QFETCH(bool, indexGone);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, status);
    TStoreFixture fixture;
    fixture.Config.PageSize = 10;
    QVERIFY(fixture.Open(prepared));
    TDataModule1& store = fixture.Store;
    if (indexGone) {
        TSqliteDatabase other;
        QVERIFY(other.Open(fixture.File()));
        // Dropped through a separate connection, as another writer would leave it.
        QVERIFY(other.Exec(QStringLiteral("drop index QmIdx_%1_List").arg(GetOrderTableName())));
    }
    for (int day = 1; day <= 50; ++day) {
        TDBOrderDetailModel o = MakeOrder(QString::number(day),
            DateTimeToStoreText(StoreTextToDateTime(QStringLiteral("2024-01-01 10:00:00")) + day - 1));
        o.OrderStatus = day % 4 ? QStringLiteral("交易成功") : QStringLiteral("交易关闭");
        // The amounts carry cents (day 12 gives 12.12), which exercises the cent sums.
        o.TotalAmount = day + 0.01 * day;
        o.ItemCount = day % 3;
        o.BackScore = day;
        QVERIFY(store.InsertOrder(o));
    }
    TOrderFilter filter;
    filter.StartDateTime = StoreTextToDateTime(start);
    filter.EndDateTime = end.isEmpty() ? 0 : StoreTextToDateTime(end);
    filter.OrderStatus = status;
    const TExpected expected = Expect(store, filter);
    QList<TDBOrderDetailModel> records;
    int matches = -1;
    TOrderTotals totals;
    // Page 1 holds at most 10 orders; the days 5 to 9 row gives 5, the empty range gives 0.
    QCOMPARE(store.QueryOrderPage(records, 1, filter, matches, totals), qMin(10, expected.Count));
    QCOMPARE(matches, expected.Count);
    CompareTotals(totals, expected.Totals);
    QCOMPARE(AllPages(store, filter, expected.Count), expected.Ids);
}

void tst_DataModulePage::runningTotalsFollowEveryChange()
{
    // The prepared table answers status and title filters from running totals; after any mix of writes,
    // by this store or by anything else writing the file, they must equal the orders themselves.
    TStoreFixture fixture;
    QVERIFY(fixture.Open());
    TDataModule1& store = fixture.Store;
    // An empty status filters nothing, and the title with a leading space differs from the plain
    // title under the exact title match.
    const QStringList statuses {QStringLiteral("交易成功"), QStringLiteral("交易关闭"), QString()};
    const QStringList titles {QStringLiteral("围巾"), QStringLiteral("帽子"), QStringLiteral(" 围巾")};
    // The fixed seed 11 makes the mix of writes the same on every run.
    QRandomGenerator random(11);
    // Every order has the same creation time, so its number alone picks the row an update
    // rewrites.
    auto randomOrder = [&](int id) {
        TDBOrderDetailModel o = MakeOrder(QString::number(id), QStringLiteral("2024-01-01 10:00:00"));
        o.OrderStatus = statuses.at(random.bounded(statuses.size()));
        o.ItemTitle = titles.at(random.bounded(titles.size()));
        // Amounts to the cent, from 0 to 999.99.
        o.TotalAmount = random.bounded(100000) / 100.0;
        o.Postage = random.bounded(3) * 5.5;
        o.ItemCount = random.bounded(5);
        o.PayScore = random.bounded(10);
        o.BackScore = random.bounded(10);
        o.ActualScore = random.bounded(10);
        return o;
    };
    // Returns an empty string when all filters agree, or a message naming the step and the filter,
    // so that one QCOMPARE shows where the totals went wrong.
    auto check = [&](const char* step) {
        // The unfiltered filter plus every status and title pair: 1 + 3 · 3 = 10 filters.
        QList<TOrderFilter> filters {TOrderFilter()};
        for (const QString& s : statuses) {
            for (const QString& t : titles) {
                TOrderFilter f;
                f.OrderStatus = s;
                f.ItemTitle = t;
                filters.append(f);
            }
        }
        for (const TOrderFilter& f : filters) {
            QList<TDBOrderDetailModel> records;
            int matches = -1;
            TOrderTotals totals;
            store.QueryOrderPage(records, 1, f, matches, totals);
            const TExpected e = Expect(store, f);
            const TOrderTotals& t = e.Totals;
            if (matches != e.Count || totals.TotalPay != t.TotalPay || totals.TotalItemCount != t.TotalItemCount
                || totals.TotalPostage != t.TotalPostage || totals.TotalBackScore != t.TotalBackScore
                || totals.TotalActualScore != t.TotalActualScore || totals.TotalPayScore != t.TotalPayScore)
                return QStringLiteral("%1: status '%2' title '%3': %4 orders, expected %5")
                    .arg(QLatin1String(step), f.OrderStatus, f.ItemTitle)
                    .arg(matches)
                    .arg(e.Count);
        }
        return QString();
    };

    for (int i = 0; i < 60; ++i)
        QVERIFY(store.InsertOrder(randomOrder(i)));
    QCOMPARE(check("inserts"), QString());
    // Every third order is rewritten with new random values.
    for (int i = 0; i < 60; i += 3)
        QVERIFY(store.UpdateOrder(randomOrder(i)));
    QCOMPARE(check("updates"), QString());
    // Exports that lack columns: amounts without the status and title, then the reverse; new orders without
    // amounts hold NULL there.
    TOrderFieldSet amounts, groups;
    for (const TOrderField& f : TOrderFields::All()) {
        // The key fields are in both sets; one set holds the money and integer columns, the other
        // the status and title.
        amounts.set(f.Index, f.Key || f.Form == TValueForm::Money || f.Form == TValueForm::Integer);
        groups.set(f.Index, f.Key || f.Column == "OrderStatus" || f.Column == "ItemTitle");
    }
    for (int i = 1; i < 60; i += 4)
        QVERIFY(store.UpdateOrder(randomOrder(i), amounts));
    for (int i = 2; i < 60; i += 5)
        QVERIFY(store.UpdateOrder(randomOrder(i), groups));
    for (int i = 100; i < 110; ++i)
        QVERIFY(store.InsertOrder(randomOrder(i), groups));
    QCOMPARE(check("writes of some fields"), QString());
    // Merging two titles moves the totals from one title group to another.
    store.UpdateItemTitle(QStringLiteral("围巾"), QStringLiteral("帽子"));
    QCOMPARE(check("title merge"), QString());
    // Raw SQL writes that bypass the store: orders with numbers divisible by 4 are deleted, and
    // one order gets a new amount and a NULL status.
    QVERIFY(store.Database().Exec(
        QStringLiteral("delete from %1 where cast(OrderID as integer) % 4 = 0").arg(GetOrderTableName())));
    QVERIFY(store.Database().Exec(
        QStringLiteral("update %1 set TotalAmount = TotalAmount + 0.01, OrderStatus = null where OrderID = '5'")
            .arg(GetOrderTableName())));
    QCOMPARE(check("changes by another writer"), QString());
    // After clearing, every filter must show zero.
    QVERIFY(store.DeleteAllOrders());
    QCOMPARE(check("all orders cleared"), QString());
    for (int i = 0; i < 10; ++i)
        QVERIFY(store.InsertOrder(randomOrder(i)));
    QCOMPARE(check("inserts after clearing"), QString());

    // Opened again, the totals are taken as they stand; a lost trigger makes them rebuilt.
    store.Close();
    QVERIFY(fixture.Open());
    QCOMPARE(check("reopened"), QString());
    // Drops the insert trigger and then inserts a row it would have counted; the next open has to
    // notice the lost trigger and rebuild the totals.
    QVERIFY(store.Database().Exec(QStringLiteral("drop trigger QmTotals_%1_Insert").arg(GetOrderTableName())));
    QVERIFY(store.Database().Exec(QStringLiteral("insert into %1 (OrderID, OrderCreateDate, TotalAmount) values "
                                                 "('x', '2024-01-01 00:00:00', 5)")
                                      .arg(GetOrderTableName())));
    store.Close();
    QVERIFY(fixture.Open());
    QCOMPARE(check("trigger restored"), QString());
}

void tst_DataModulePage::datesAreShownInTheLocaleForm()
{
    TStoreFixture fixture;
    QVERIFY(fixture.Open());
    TDBOrderDetailModel o = MakeOrder(QStringLiteral("1"), QStringLiteral("2024-03-01 10:20:30"));
    o.OrderPayDate = QString();
    QVERIFY(fixture.Store.InsertOrder(o));
    // A creation time not written in the store's usual form.
    TDBOrderDetailModel odd = MakeOrder(QStringLiteral("2"), QStringLiteral("2024/3/1 9:05"));
    QVERIFY(fixture.Store.InsertOrder(odd));

    QList<TDBOrderDetailModel> records;
    int matches = 0;
    TOrderTotals totals;
    QCOMPARE(fixture.Store.QueryOrderPage(records, 1, TOrderFilter(), matches, totals), 2);
    const QString shown = TDataModule1::LocaleDateTimeText(QStringLiteral("2024-03-01 10:20:30"));
    // The display form keeps the seconds, so the minutes and seconds appear in it.
    QVERIFY2(shown.contains(QStringLiteral("20:30")), qPrintable(shown)); // seconds are kept
    const auto first = std::find_if(records.begin(), records.end(), [](const auto& r) { return r.OrderID == "1"; });
    QCOMPARE(first->OrderCreateDate, shown);
    QCOMPARE(first->OrderPayDate, QString());
    QCOMPARE(first->province, QString()); // not read for the list
    // A text the import kept as the export wrote it is shown as it is.
    const auto second = std::find_if(records.begin(), records.end(), [](const auto& r) { return r.OrderID == "2"; });
    QCOMPARE(second->OrderCreateDate, QStringLiteral("2024/3/1 9:05"));
}

QTEST_GUILESS_MAIN(tst_DataModulePage)
#include "tst_DataModulePage.moc"
