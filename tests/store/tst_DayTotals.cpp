/*
 * Checks that the per-day totals table kept beside the orders matches a group-by over the orders
 * themselves after each kind of change to the store. The first test imports a generated export,
 * applies one change from its data table, and then compares both ways: by `BothSides` text rows
 * and by `TDayTotals::Agrees`. The second drops the insert trigger so the totals fall behind, then
 * expects `Agrees` to notice and `Create` to rebuild them. The third drops the totals and their
 * triggers and rebuilds them with `BuildStep`, changing orders between steps. Throughout, it
 * checks that the order list's count stays right while the totals are only partly built.
 */
#include "ExportGenerator.h"
#include "base/DateTimeValue.h"
#include "common/FreshStore.h"
#include "common/ImportRun.h"
#include "common/OrderBuilders.h"
#include "store/DayTotals.h"
#include "store/ImportRuns.h"
#include "store/OrderListQuery.h"
#include "store/OrderTableSetup.h"
#include "store/Sqlite.h"

#include <QtTest>
#include <functional>

// The day totals never disagree with the orders, whatever changes the store: every change below is followed by
// a comparison of each day's totals with a group-by over the orders themselves.
class tst_DayTotals : public QObject
{
    Q_OBJECT

private slots:
    void agreeAfterEveryChange_data();
    void agreeAfterEveryChange();
    void outOfStepIsFoundAndRebuilt();
    void builtInStepsWhileTheStoreChanges_data();
    void builtInStepsWhileTheStoreChanges();
};

namespace {
using TChange = std::function<bool(TFreshStore&, const QString& exportFile)>;

// Every SQL text given here writes %1 for the orders table. A "%" followed by a space, as in
// "rowid % 3", is no place marker for `QString::arg`, so only %1 is filled.
bool Exec(TFreshStore& s, const QString& sql)
{
    return s.Store.Database().Exec(sql.arg(GetOrderTableName()));
}

// The partway case below passes 120 as `stopAt` and then expects some, but not all, of the 300
// orders to be stored.
bool Import(TFreshStore& s, const QString& file, int stopAt = -1)
{
    return ImportInBatches(s, file, stopAt);
}

// A shuffled export of 300 orders over that many days, written into the store's folder and imported.
bool ImportGenerated(TFreshStore& s, int days, QString& file)
{
    TExportGenerator::TOptions options;
    options.Count = 300;
    options.Days = days;
    options.Shuffled = true;
    // The path goes back through `file` so that a change can import the same export again.
    file = s.Dir.filePath(QStringLiteral("orders.csv"));
    return TExportGenerator::Write(file, options) && Import(s, file);
}

// Each day's totals that hold orders, and the same figures summed over the orders.
QPair<QStringList, QStringList> BothSides(TSqliteDatabase& db)
{
    const QString t = GetOrderTableName();
    // Each row's columns are joined with '|', so the two sides compare as plain string lists, one
    // entry per day and status.
    const auto rows = [&db](const QString& sql) {
        QStringList out;
        TSqliteStatement q(db, sql);
        while (q.Next()) {
            QStringList values;
            for (int c = 0; c < q.ColumnCount(); ++c)
                values << q.Text(c);
            out << values.join(QLatin1Char('|'));
        }
        return out;
    };
    // Rows whose `OrderCount` is 0 are left out of the kept side, since a day whose orders have
    // all gone may keep a zero row. The counted side takes the day as the first 10 characters of
    // the creation time and a null status as ''. Both sides are ordered by day and then status, so
    // equal figures give equal lists.
    return {rows(QStringLiteral("select Day, OrderStatus, OrderCount, ItemCount, PostageCents, TotalCents "
                                "from %1 where OrderCount <> 0 order by 1, 2")
                     .arg(TDayTotals::TableName(t))),
        rows(QStringLiteral("select substr(OrderCreateDate,1,10), coalesce(OrderStatus,''), count(*), "
                            "sum(coalesce(ItemCount,0)), sum(%2), sum(%3) from %1 group by 1, 2 order by 1, 2")
                 .arg(t, TOrderTableSetup::CentsExpression("Postage"),
                     TOrderTableSetup::CentsExpression("TotalAmount")))};
}
} // namespace

void tst_DayTotals::agreeAfterEveryChange_data()
{
    QTest::addColumn<TChange>("change");
    // The import in the test body is the whole change here.
    QTest::newRow("import") << TChange([](TFreshStore&, const QString&) { return true; });
    QTest::newRow("the same file again") << TChange([](TFreshStore& s, const QString& f) { return Import(s, f); });
    QTest::newRow("statuses, amounts and titles updated") << TChange([](TFreshStore& s, const QString&) {
        return Exec(s,
            "update %1 set OrderStatus = '交易关闭', TotalAmount = TotalAmount + 1.25, ItemTitle = 'x' "
            "where rowid % 3 = 0");
    });
    // Adding 36 hours moves an 08:00 order to 20:00 the next day and a 13:00 order to 01:00 two
    // days later, so both neighbouring days' totals must change.
    QTest::newRow("creation times moved to other days") << TChange([](TFreshStore& s, const QString&) {
        return Exec(s, "update %1 set OrderCreateDate = datetime(OrderCreateDate, '+36 hours') where rowid % 4 = 0");
    });
    QTest::newRow("title merge") << TChange([](TFreshStore& s, const QString&) {
        TSqliteStatement q(s.Store.Database(),
            QStringLiteral("select ItemTitle from %1 where ItemTitle is not null limit 1").arg(GetOrderTableName()));
        return q.Next() && s.Store.UpdateItemTitle(q.Text(0), QStringLiteral("合并后的标题")) > 0;
    });
    QTest::newRow("orders deleted by another program")
        << TChange([](TFreshStore& s, const QString&) { return Exec(s, "delete from %1 where rowid % 5 = 1"); });
    // Deleting every order must leave no day with a nonzero count.
    QTest::newRow("清空") << TChange([](TFreshStore& s, const QString&) { return s.Store.DeleteAllOrders(); });
    QTest::newRow("清空, then an import")
        << TChange([](TFreshStore& s, const QString& f) { return s.Store.DeleteAllOrders() && Import(s, f); });
    QTest::newRow("import stopped partway") << TChange([](TFreshStore& s, const QString& f) {
        return s.Store.DeleteAllOrders() && Import(s, f, 120) && s.Store.GetOrderCount() > 0
            && s.Store.GetOrderCount() < 300;
    });
    QTest::newRow("newest import taken back") << TChange([](TFreshStore& s, const QString& f) {
        // The amounts are changed first so that the re-import overwrites rows, which gives the
        // undo something to restore. The undo then takes the first listed run, the newest one.
        if (!Exec(s, "update %1 set TotalAmount = 1 where rowid % 2 = 0") || !Import(s, f))
            return false;
        TImportRuns runs(s.Store.Database(), GetOrderTableName());
        const QList<TImportRun> list = runs.List();
        return !list.isEmpty() && runs.Undo(list.first().RunId, QStringLiteral("2026-01-01 00:00:00"));
    });
}

void tst_DayTotals::agreeAfterEveryChange()
{
    QFETCH(TChange, change);
    TFreshStore s;
    QString file;
    QVERIFY(ImportGenerated(s, 20, file));
    QVERIFY(change(s, file));
    const auto [kept, counted] = BothSides(s.Store.Database());
    QCOMPARE(kept, counted);
    // `agrees` starts false, so a check that failed to set it cannot pass.
    bool agrees = false;
    QVERIFY(TDayTotals(s.Store.Database(), GetOrderTableName()).Agrees(agrees));
    QVERIFY(agrees);
}

void tst_DayTotals::outOfStepIsFoundAndRebuilt()
{
    TFreshStore s;
    for (int i = 1; i <= 9; ++i)
        QVERIFY(s.Store.InsertOrder(MarchOrder(i)));
    TSqliteDatabase& db = s.Store.Database();
    TDayTotals days(db, GetOrderTableName());
    // A program that knows nothing of the triggers dropped one and wrote on.
    QVERIFY(db.Exec(QStringLiteral("drop trigger %1_Insert").arg(TDayTotals::TableName(GetOrderTableName()))));
    // With the insert trigger gone, this tenth order is missing from the day totals.
    QVERIFY(s.Store.InsertOrder(MarchOrder(10)));
    // Starts true, so the expected false must come from `Agrees` itself. `Agrees` returning true
    // only means the check ran.
    bool agrees = true;
    QVERIFY(days.Agrees(agrees));
    QVERIFY(!agrees);
    // Opening the shop again finds the trigger missing and builds the totals from the orders.
    QVERIFY(days.Create());
    QVERIFY(days.Agrees(agrees));
    QVERIFY(agrees);
    // An insert after the rebuild still agrees, which shows `Create` put the dropped trigger back.
    QVERIFY(s.Store.InsertOrder(MarchOrder(11)));
    QVERIFY(days.Agrees(agrees));
    QVERIFY(agrees);
}

void tst_DayTotals::builtInStepsWhileTheStoreChanges_data()
{
    QTest::addColumn<bool>("changes");
    QTest::addColumn<bool>("oddTime");
    QTest::newRow("alone") << false << false;
    QTest::newRow("orders added, changed, moved and deleted between the steps") << true << false;
    // An unreadable creation time must not stop the build from finishing.
    QTest::newRow("a creation time that is no date") << true << true;
}

void tst_DayTotals::builtInStepsWhileTheStoreChanges()
{
    // An older program's store has no day totals: they are made empty with their triggers and filled a week at a
    // time, while imports and other programs go on changing the orders of days built and not yet built.
    QFETCH(bool, changes);
    QFETCH(bool, oddTime);
    TFreshStore s;
    QString file;
    QVERIFY(ImportGenerated(s, 40, file));
    TSqliteDatabase& db = s.Store.Database();
    const QString totals = TDayTotals::TableName(GetOrderTableName());
    // Dropping all three triggers and the table leaves the store as an older program's would be,
    // with no day totals.
    for (const char* kind : {"Insert", "Delete", "Update"})
        QVERIFY(db.Exec(QStringLiteral("drop trigger %1_%2").arg(totals, QLatin1String(kind))));
    QVERIFY(db.Exec(QStringLiteral("drop table %1").arg(totals)));
    if (oddTime)
        QVERIFY(Exec(s, "update %1 set OrderCreateDate = 'unknown' where rowid = 7"));

    TDayTotals days(db, GetOrderTableName());
    QVERIFY(days.Create(100));
    // Right after `Create`, the totals are empty and not ready until `BuildStep` reports done.
    QVERIFY(!days.IsReady());
    bool done = false;
    int steps = 0;
    // The list's count of whole days reads the orders while the totals hold only some of the days.
    const auto listAgrees = [&s, &db] {
        // Only creation times starting with '2' are taken, so the 'unknown' time set above is left
        // out of the span.
        TSqliteStatement span(db,
            QStringLiteral("select min(OrderCreateDate), max(OrderCreateDate) from %1 where OrderCreateDate like '2%'")
                .arg(GetOrderTableName()));
        if (!span.Next())
            return false;
        TOrderFilter filter;
        filter.StartDateTime = DateTimeFromParts(QDate::fromString(span.Text(0).left(10), Qt::ISODate), QTime(0, 0));
        // The window ends at 23:59:59 on the day before the last order's day, so it covers whole
        // days only.
        filter.EndDateTime =
            DateTimeFromParts(QDate::fromString(span.Text(1).left(10), Qt::ISODate).addDays(-1), QTime(23, 59, 59));
        QList<TDBOrderDetailModel> page;
        int matches = -1;
        TOrderTotals listTotals;
        // `matches` from the list query is compared against a direct count over the same window.
        // The list must count right even while some days' totals are still unbuilt.
        s.Store.QueryOrderPage(page, 1, filter, matches, listTotals);
        TSqliteStatement count(db,
            QStringLiteral("select count(*) from %1 where OrderCreateDate between ? and ?").arg(GetOrderTableName()));
        count.Bind(1, DateTimeToStoreText(filter.StartDateTime));
        count.Bind(2, DateTimeToStoreText(filter.EndDateTime));
        return count.Next() && count.Int(0) == matches;
    };
    while (!done) {
        QVERIFY(listAgrees());
        QVERIFY(days.BuildStep(done));
        // The cap stops the loop if `BuildStep` never reports done.
        QVERIFY(++steps < 100);
        if (!changes)
            continue;
        // Four changes rotate between steps. Step 1 moves some orders back nine days, possibly
        // into days already built. Step 2 deletes some orders. Step 3 re-imports the file. Step 4
        // closes some orders and raises their amounts.
        switch (steps % 4) {
        case 0:
            QVERIFY(
                Exec(s, "update %1 set OrderStatus = '交易关闭', TotalAmount = TotalAmount + 1 where rowid % 7 = 1"));
            break;
        case 1:
            QVERIFY(
                Exec(s, "update %1 set OrderCreateDate = datetime(OrderCreateDate, '-9 days') where rowid % 11 = 2"));
            break;
        case 2:
            QVERIFY(Exec(s, "delete from %1 where rowid % 13 = 3"));
            break;
        default:
            QVERIFY(Import(s, file)); // the deleted come back, the rest are updated
            break;
        }
    }
    // Built at once in the end where a creation time is no date; a week a step otherwise.
    QVERIFY(oddTime || steps >= 5);
    QVERIFY(days.IsReady());
    const auto [kept, counted] = BothSides(db);
    QCOMPARE(kept, counted);
    // An insert after the build must be picked up by the triggers that `Create` made.
    QVERIFY(s.Store.InsertOrder(MarchOrder(1)));
    bool agrees = false;
    QVERIFY(days.Agrees(agrees));
    QVERIFY(agrees);
}

QTEST_GUILESS_MAIN(tst_DayTotals)
#include "tst_DayTotals.moc"
