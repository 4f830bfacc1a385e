/*
 * Tests the report kinds against three stores made once in initTestCase: the shared report
 * fixture, a store of odd orders, and the same odd orders kept only where the creation time lies
 * inside its own day. Reports run through RunReport or a TReportJob, and their CSV is compared
 * with golden files. Master and detail rows are checked against sums the fixture works out without
 * SQL. The single-read query is checked against the statement-by-statement query, with and without
 * day summaries and with stale days. Later tests cover refused templates, the job's progress sink
 * and cancelling, and the dashboard's period and change texts.
 */
#include "common/ReportFixture.h"
#include "reports/ReportCsv.h"
#include "reports/ReportReference.h"
#include "reports/ReportRun.h"
#include "store/ItemTables.h"
#include "store/OrderTable.h"
#include "store/ReportDays.h"
#include "store/Sqlite.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Lets TReportChoices be a QTest data column, so the _data functions can add whole choice sets and
// the tests can QFETCH them.
Q_DECLARE_METATYPE(TReportChoices)

namespace {
// Default template folder for Run and the jobs, taken from a build-time macro;
// unusableTemplateIsRefusedWithItsName and jobTellsItsSinkAndStops swap in a temporary folder
// instead.
const QString kTemplates = QStringLiteral(QM_REPORT_SOURCE_DIR);

// The golden file of a kind's default report; QM_UPDATE_GOLDEN=1 writes it instead of comparing.
QString GoldenFile(const QString& name)
{
    // Joins by string-literal concatenation, so QM_TEST_DATA_DIR must expand to a string literal.
    return QStringLiteral(QM_TEST_DATA_DIR "/reports/") + name;
}

// What a job's sink hears, in order; `stop` (when set) is cancelled on Started, as a window's 取消 may be.
class TRecordingSink : public TProgressSink
{
public:
    // Records the total, then cancels Stop from inside the job's own first callback, so the job
    // sees the cancel only after it has started.
    void Started(qint64 total) override
    {
        Heard << QStringLiteral("started %1").arg(total);
        if (Stop)
            Stop->Cancel();
    }
    void Progress(qint64 done, qint64 total) override { Heard << QStringLiteral("rows %1 of %2").arg(done).arg(total); }
    // The first argument is not recorded; an empty error gives just "ended: ", which is what a
    // successful or cancelled run is expected to produce.
    void Ended(qint64, const QString& error) override { Heard << QStringLiteral("ended: ") + error; }

    QStringList Heard;
    // Not owned; points at the job whose Run gets this sink, and stays null when the run must not
    // be cancelled.
    TReportJob* Stop = nullptr;
};

// Writes a report's dataset as CSV into memory; on failure it returns a fixed marker text, so the
// golden comparison fails with readable text instead of an empty array.
QByteArray Csv(const TPreparedReport& report, TReportKind kind)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!WriteDatasetCsv(report.Data(), kind, buffer))
        return "write failed";
    return buffer.data();
}

// Orders the import never writes but a store may hold, each where it can trip the adding up: NULL and blank
// keys and titles, titles differing in case or a trailing space, times SQLite reads its own way (a day that
// does not exist, a fraction of a second, a zone, a date alone, a Julian day number, no time at all, 24:00), a
// NULL or fractional item count, a text where an amount belongs, a group whose amounts are all NULL, and equal sums
// (amounts in halves and quarters, exact in binary) between groups and between titles of a group.
bool FillOddOrders(TSqliteDatabase& db)
{
    // An invalid QVariant, which the insert loop binds as SQL NULL.
    const QVariant null;
    const QVariantList titles {QStringLiteral("Hat"), QStringLiteral("hat"), QStringLiteral("HAT"),
        QStringLiteral("Hat "), QString(""), null, QStringLiteral("羊毛围巾")};
    const QVariantList provinces {
        QStringLiteral("浙江省"), null, QStringLiteral("上海"), QString(""), QStringLiteral("北京")};
    const QVariantList statuses {QStringLiteral("交易成功"), null, QStringLiteral("交易关闭")};
    // Each list has its own length (7 titles, 3 statuses, 5 provinces, 5 counts, 6 postages, 8
    // totals), so cycling them by the order's index mixes the values across orders instead of
    // repeating one pattern.
    const QVariantList counts {1, 2, null, 1, 3};
    // The text "n/a" is bound as text, so the amount column holds a string for those orders.
    const QVariantList postages {0, 5.0, 10, null, 2.5, QStringLiteral("n/a")};
    const QVariantList totals {10.5, 20.25, 5, 0.75, null, 10.5, 20.25, 30};
    const QVariantList created {QStringLiteral("2024-02-30 10:00:00"), QStringLiteral("2024-06-15 10:00:00.500"),
        QStringLiteral("2024-06-15 23:30:00+08:00"), QStringLiteral("2024-06-15"), 2460477.25,
        QStringLiteral("garbage"), QStringLiteral("2024-06-15 24:00:00")};
    QList<QVariantList> orders;
    // Seventy orders, X0 to X69, each column chosen by i modulo its list's length.
    for (int i = 0; i < 70; ++i) {
        // Every tenth order (i = 9, 19, ... 69) takes the next odd time in turn, so i = 9 gets the
        // first and i = 69 the seventh. The others are built from i; for i = 3 that is month 05,
        // day 17, hour 21, minute 33, giving "2024-05-17 21:33:00".
        const QVariant time = i % 10 == 9 ? created.at((i / 10) % created.size())
                                          : QVariant(QStringLiteral("2024-%1-%2 %3:%4:00")
                                                         .arg(5 + i % 3, 2, 10, QLatin1Char('0'))
                                                         .arg(14 + i % 4, 2, 10, QLatin1Char('0'))
                                                         .arg((i * 7) % 24, 2, 10, QLatin1Char('0'))
                                                         .arg((i * 11) % 60, 2, 10, QLatin1Char('0')));
        // The payment time is blank when i % 6 == 5, NULL when i % 6 == 4, and the creation time
        // otherwise, so selections by payment time lose those orders.
        const QVariant paid = i % 6 == 5 ? QVariant(QString("")) : i % 6 == 4 ? null : time;
        orders << QVariantList {QStringLiteral("X%1").arg(i), time, paid, titles.at(i % titles.size()),
            statuses.at(i % statuses.size()), provinces.at(i % provinces.size()), counts.at(i % counts.size()),
            postages.at(i % postages.size()), totals.at(i % totals.size())};
    }
    // Y1 and Y2 share the province "无金额" and have NULL postage and total, so that group's amounts
    // are all NULL. Y1 also carries a fractional item count of 1.5, and the two titles differ only
    // in case.
    orders << QVariantList {QStringLiteral("Y1"), QStringLiteral("2024-06-16 08:00:00"),
        QStringLiteral("2024-06-16 08:00:00"), QStringLiteral("Hat"), QStringLiteral("交易成功"),
        QStringLiteral("无金额"), 1.5, null, null};
    orders << QVariantList {QStringLiteral("Y2"), QStringLiteral("2024-06-16 09:00:00"),
        QStringLiteral("2024-06-16 09:00:00"), QStringLiteral("hat"), QStringLiteral("交易成功"),
        QStringLiteral("无金额"), 1, null, null};
    // The parameter order must match the positions in each order list, since the loop binds column
    // c to parameter c + 1.
    TSqliteStatement insert(db,
        QStringLiteral("insert into %1 (OrderID, OrderCreateDate, OrderPayDate, ItemTitle, OrderStatus, province, "
                       "ItemCount, Postage, TotalAmount) values (?, ?, ?, ?, ?, ?, ?, ?, ?)")
            .arg(GetOrderTableName()));
    for (const QVariantList& order : orders) {
        // Reset clears the previous order's run, so one prepared statement serves all 72 inserts.
        insert.Reset();
        for (int c = 0; c < order.size(); ++c) {
            const QVariant& v = order.at(c);
            // Binds by the variant's type: invalid gives NULL, QString gives text, double gives
            // real (2.5, 5.0 and the Julian day 2460477.25), and any other type, such as the int
            // 0, 10 or 1, goes through toInt.
            if (!v.isValid())
                insert.BindNull(c + 1);
            else if (v.typeId() == QMetaType::QString)
                insert.Bind(c + 1, v.toString());
            else if (v.typeId() == QMetaType::Double)
                insert.Bind(c + 1, v.toDouble());
            else
                insert.Bind(c + 1, v.toInt());
        }
        // Stops at the first failed insert, so initTestCase fails instead of testing a partial
        // store.
        if (!insert.Exec())
            return false;
    }
    return true;
}

// Every row with NULL told from blank, each master row followed by its detail rows.
QStringList Dump(const TReportData& data)
{
    // One row's cells joined by '|', with a NULL written as the word NULL so it never compares
    // equal to a blank text.
    auto row = [](const TReportDataset& set, int r) {
        QStringList cells;
        for (int c = 0; c < set.ColumnCount(); ++c)
            cells << (set.IsNull(r, c) ? QStringLiteral("NULL") : set.Text(r, c));
        return cells.join(QLatin1Char('|'));
    };
    // The first line holds the two order counters, so a comparison of dumps also compares them.
    QStringList lines {QStringLiteral("without refund data: %1, without items: %2")
                           .arg(data.OrdersWithoutRefund)
                           .arg(data.OrdersWithoutItems)};
    for (int m = 0; m < data.Master.RowCount(); ++m) {
        lines << row(data.Master, m);
        // DetailBegin and DetailEnd give a half-open range of detail rows for master row m; an
        // empty range adds no lines.
        for (int d = data.DetailBegin(m); d < data.DetailEnd(m); ++d)
            lines << QStringLiteral("    ") + row(data.Detail, d);
    }
    return lines;
}

// The report read with the day summaries set aside (a stray order counted makes them unusable) and as they are.
bool ReadAsideAndSummed(TSqliteDatabase& db, const TReportChoices& choices, TReportData& aside, TReportData& summed)
{
    const QString table = GetOrderTableName();
    // Raises or lowers the Strays count in the day-summary state table by one; per the comment
    // above, a nonzero count makes the summaries unusable.
    auto strays = [&](const char* sign) {
        return db.Exec(QStringLiteral("update %1 set Strays = Strays %2 1")
                           .arg(TReportDays::StateTable(table), QLatin1String(sign)));
    };
    // The order matters. Raise Strays, read (the summaries are set aside, so the report comes from
    // the orders), lower it again, and read once more with the summaries as they are. The && chain
    // skips every later step once one fails.
    return strays("+") && QueryReportData(db, table, choices, aside) == TReportQueryResult::Ok && strays("-")
        && QueryReportData(db, table, choices, summed) == TReportQueryResult::Ok;
}
} // namespace

// Uses three stores, and the span FFirst to FLast of the shared fixture, all set once in
// initTestCase. oneReadGivesTheStatementsRows and itemKindsFromTheSummaries build summaries and
// mark stale days in the shared stores, so those changes stay for the rows that run after them.
class tst_ReportKinds : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void csvMatchesGoldenFile_data();
    void csvMatchesGoldenFile();
    void rowsAddUp_data();
    void rowsAddUp();
    void oneReadGivesTheStatementsRows_data();
    void oneReadGivesTheStatementsRows();
    void itemKindsFromTheSummaries_data();
    void itemKindsFromTheSummaries();
    void itemKindsTakeATwinNumbersItemsOnce();
    void memosAndVariables();
    void unusableTemplateIsRefusedWithItsName_data();
    void unusableTemplateIsRefusedWithItsName();
    void jobTellsItsSinkAndStops();
    void earlierPeriodsByTheCalendar_data();
    void earlierPeriodsByTheCalendar();
    void changesAsTheDashboardShowsThem();

private:
    // Runs a report on the shared fixture's database with the shop title 小店; the date picker falls
    // back to the store's span when the choices leave a time at 0.
    TReportRunOutcome Run(const TReportChoices& choices, const QString& folder = kTemplates);

    std::unique_ptr<TStoreFixture> FFixture;
    std::unique_ptr<TStoreFixture> FOdd;
    std::unique_ptr<TStoreFixture> FOddDays; ///< the odd orders whose times lie in some day
    // First and last order times of the shared fixture, read in initTestCase and used as the
    // window's default span.
    TDateTime FFirst = 0;
    TDateTime FLast = 0;
};

void tst_ReportKinds::initTestCase()
{
    // The shop identity is set before any store opens and is cleared again in cleanupTestCase.
    SetShopIdentity(QStringLiteral("报表测试店"));
    FFixture = std::make_unique<TStoreFixture>();
    QVERIFY(FFixture->Open());
    QVERIFY(FillReportFixture(FFixture->Store));
    // FFirst and FLast come from the filled fixture, so the golden files and the date-range memo
    // depend on its contents.
    QVERIFY(FFixture->Store.GetFirstLastOrderDate(FFirst, FLast));
    FOdd = std::make_unique<TStoreFixture>();
    QVERIFY(FOdd->Open());
    // FOdd and FOddDays are filled the same way, so they differ only by the delete below.
    QVERIFY(FillOddOrders(FOdd->Store.Database()));
    FOddDays = std::make_unique<TStoreFixture>();
    QVERIFY(FOddDays->Open());
    QVERIFY(FillOddOrders(FOddDays->Store.Database()));
    // Deletes each order whose creation time is not text or falls outside its own date's 00:00:00
    // to 23:59:59 when compared as text. "2024-06-15" alone sorts before "2024-06-15 00:00:00" and
    // goes; so do "2024-06-15 24:00:00", "garbage" and the real Julian number. "2024-06-15
    // 10:00:00.500" and "2024-02-30 10:00:00" stay.
    QVERIFY(FOddDays->Store.Database().Exec(
        QStringLiteral("delete from %1 where typeof(OrderCreateDate) <> 'text' or OrderCreateDate not between "
                       "substr(OrderCreateDate,1,10)||' 00:00:00' and substr(OrderCreateDate,1,10)||' 23:59:59'")
            .arg(GetOrderTableName())));
}

void tst_ReportKinds::cleanupTestCase()
{
    FFixture.reset();
    FOdd.reset();
    FOddDays.reset();
    // Clears the identity so it does not leak into other tests in the same process.
    SetShopIdentity(QString());
}

TReportRunOutcome tst_ReportKinds::Run(const TReportChoices& choices, const QString& folder)
{
    TReportRunInput input;
    input.Choices = choices;
    input.Table = GetOrderTableName();
    input.TemplateFolder = folder;
    input.ShopTitle = QStringLiteral("小店");
    // A zero time in the choices means unset, and then the picker shows the store's first or last
    // order time.
    input.PickerStart = choices.StartDateTime ? choices.StartDateTime : FFirst;
    input.PickerEnd = choices.EndDateTime ? choices.EndDateTime : FLast;
    return RunReport(FFixture->Store.Database(), input);
}

void tst_ReportKinds::csvMatchesGoldenFile_data()
{
    QTest::addColumn<TReportChoices>("choices");
    QTest::addColumn<QString>("golden");
    // One row per report kind, named by the kind's number, with the window's defaults and the
    // golden file kindN.csv.
    for (TReportKind k : ReportKinds()) {
        const int kind = int(k);
        // The window's defaults: the store's whole span, every status and title, the kind's sort.
        TReportChoices c;
        c.Kind = k;
        c.SortItem = ReportKindInfo(k).DefaultSort;
        c.Ascending = ReportKindInfo(k).DefaultAscending;
        QTest::addRow("kind %d", kind) << c << QStringLiteral("kind%1.csv").arg(kind);
    }
    // An extra row for the Days kind grouped by payment time, with its own golden file.
    TReportChoices paid;
    paid.Kind = TReportKind::Days;
    paid.ByPayTime = true;
    paid.Ascending = true;
    QTest::newRow("kind 2 by payment time") << paid << QStringLiteral("kind2_paytime.csv");
}

void tst_ReportKinds::csvMatchesGoldenFile()
{
    QFETCH(TReportChoices, choices);
    QFETCH(QString, golden);
    // The span is put into the choices here, since FFirst and FLast are read from the store in
    // initTestCase.
    choices.StartDateTime = FFirst;
    choices.EndDateTime = FLast;
    const TReportRunOutcome outcome = Run(choices);
    QCOMPARE(outcome.Message, QString());
    QVERIFY(outcome.Report);
    const QByteArray csv = Csv(*outcome.Report, choices.Kind);
    // The window's way, the detail rows read on a second connection at the same time, gives the same rows.
    TReportRunInput input;
    input.Choices = choices;
    input.Table = GetOrderTableName();
    input.TemplateFolder = kTemplates;
    // The job opens the store file itself, and its result must match RunReport's CSV byte for
    // byte.
    TReportJob job(FFixture->File(), input);
    const TReportRunOutcome concurrent = job.Run();
    QVERIFY(concurrent.Report);
    QCOMPARE(Csv(*concurrent.Report, choices.Kind), csv);
    QFile file(GoldenFile(golden));
    // With QM_UPDATE_GOLDEN set to a nonzero number the CSV is written and the row passes without
    // a comparison.
    if (qEnvironmentVariableIntValue("QM_UPDATE_GOLDEN")) {
        QDir().mkpath(QFileInfo(file).path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(csv);
        return;
    }
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(QStringLiteral("missing golden file ") + file.fileName()));
    // Compared as strings, so a mismatch shows readable text in the failure message.
    QCOMPARE(QString::fromUtf8(csv), QString::fromUtf8(file.readAll()));
}

void tst_ReportKinds::rowsAddUp_data()
{
    QTest::addColumn<TReportChoices>("choices");
    const TDateTime start = StoreTextToDateTime(QStringLiteral("2023-06-01 00:00:00"));
    const TDateTime end = StoreTextToDateTime(QStringLiteral("2024-06-15 23:59:59"));
    for (TReportKind k : ReportKinds()) {
        const int kind = int(k);
        // Kinds whose rows come from item rows are left out; tst_ReportFigures checks their
        // figures.
        if (ReportKindInfo(k).ByItemRows())
            continue; // the item rows' figures: tst_ReportFigures
        TReportChoices all;
        all.Kind = k;
        QTest::addRow("kind %d, everything", kind) << all;
        TReportChoices some = all;
        some.StatusList = QStringList {QStringLiteral("交易成功"), QStringLiteral("卖家已发货,等待买家确认")};
        // The titles include a quote, Chinese text, and a title equal to a column name,
        // "ItemTitle".
        some.ItemList = QStringList {QStringLiteral("wool hat"), QStringLiteral("It's 5\" 帽"),
            QStringLiteral("羊毛围巾"), QStringLiteral("ItemTitle")};
        some.StartDateTime = start;
        some.EndDateTime = end;
        some.SortItem = TSortItem::Postage;
        some.Ascending = true;
        QTest::addRow("kind %d, statuses, titles, range", kind) << some;
        TReportChoices paid = all;
        paid.ByPayTime = true;
        paid.StartDateTime = start;
        // The end runs just past midnight into 2024-06-16, so orders paid in that first minute are
        // inside the range.
        paid.EndDateTime = StoreTextToDateTime(QStringLiteral("2024-06-16 00:00:59"));
        QTest::addRow("kind %d, by payment time", kind) << paid;
    }
}

void tst_ReportKinds::rowsAddUp()
{
    QFETCH(TReportChoices, choices);
    const TReportRunOutcome outcome = Run(choices);
    QVERIFY(outcome.Report);
    const TReportData& data = outcome.Report->Data();
    const TReportDataset& master = data.Master;
    const TReportKindInfo* info = &ReportKindInfo(choices.Kind);
    const int kind = int(choices.Kind);

    // Each master row against the sums the fixture gives without SQL.
    const QMap<QString, TFixtureSums> groups = FixtureGroups(choices, false);
    QCOMPARE(master.RowCount(), groups.size());
    // The master columns are named per kind: kind 0 uses itemcount, Postage and totalAmount, kind
    // 1 ItemTotal, PostageTotal and Total, and every other kind the Total... names.
    const int count = master.ColumnIndex(kind == 0 ? QStringLiteral("itemcount")
            : kind == 1                            ? QStringLiteral("ItemTotal")
                                                   : QStringLiteral("TotalItemCount"));
    const int postage = master.ColumnIndex(kind == 0 ? QStringLiteral("Postage")
            : kind == 1                              ? QStringLiteral("PostageTotal")
                                                     : QStringLiteral("TotalPostage"));
    const int total = master.ColumnIndex(kind == 0 ? QStringLiteral("totalAmount")
            : kind == 1                            ? QStringLiteral("Total")
                                                   : QStringLiteral("TotalTotalAmount"));
    // Kind 1 is keyed by its title column; the other grouped kinds by their first column.
    const int key = kind == 1 ? master.ColumnIndex(QStringLiteral("ItemTitle")) : 0;
    QMap<QString, TFixtureSums> seen;
    for (int m = 0; m < master.RowCount(); ++m) {
        const TFixtureSums sums {master.Number(m, count), master.Number(m, postage), master.Number(m, total)};
        // Kind 0 rows are single orders with no group key, so only their number is checked, by
        // counting them under the row index.
        if (kind == 0) {
            seen[QString::number(m)] = sums;
            continue;
        }
        const QString k = master.Text(m, key);
        QVERIFY2(groups.contains(k), qPrintable(k));
        QVERIFY2(groups.value(k) == sums, qPrintable(k));
        seen[k] = sums;
        if (!info->HasDetail())
            continue;
        // Its detail rows: one per title, largest amount first, adding up to the row.
        TFixtureSums detailSums;
        const TReportDataset& detail = data.Detail;
        // A kind with a time format has one leading detail column, so total, postage, count and
        // title sit at first, first + 1, first + 2 and first + 3.
        const int first = info->TimeFormat.isEmpty() ? 0 : 1;
        for (int d = data.DetailBegin(m); d < data.DetailEnd(m); ++d) {
            const TFixtureSums part {detail.Number(d, first + 2), detail.Number(d, first + 1), detail.Number(d, first)};
            QVERIFY(FixtureGroups(choices, true).value(k + QLatin1Char('|') + detail.Text(d, first + 3)) == part);
            // Within one master row the detail totals must never rise: each is at most the one
            // before it.
            if (d > data.DetailBegin(m))
                QVERIFY(detail.Number(d - 1, first) >= part.Total);
            detailSums.Count += part.Count;
            detailSums.Postage += part.Postage;
            detailSums.Total += part.Total;
        }
        QVERIFY2(detailSums == sums, qPrintable(k));
    }
    // Equal sizes mean each group appeared once, with no key repeated and none missing.
    QCOMPARE(seen.size(), groups.size());
    // The rows come in the chosen order.
    const int sortColumn = choices.SortItem == TSortItem::Postage ? postage : total;
    // Only the postage and order-amount sorts are checked for order; other sort items leave the
    // rows unchecked here.
    if (choices.SortItem == TSortItem::Postage || choices.SortItem == TSortItem::OrderAmount) {
        for (int m = 1; m < master.RowCount(); ++m) {
            const qint64 a = master.Number(m - 1, sortColumn), b = master.Number(m, sortColumn);
            QVERIFY(choices.Ascending ? a <= b : a >= b);
        }
    }
}

void tst_ReportKinds::oneReadGivesTheStatementsRows_data()
{
    QTest::addColumn<int>("store"); ///< 0 the fixture, 1 odd orders, 2 odd orders that all lie in days
    QTest::addColumn<TReportChoices>("choices");
    TReportChoices everything;
    TReportChoices some;
    some.StatusList = QStringList {QStringLiteral("交易成功"), QStringLiteral("交易关闭")};
    some.ItemList = QStringList {QStringLiteral("Hat"), QStringLiteral("hat"), QString(""), QStringLiteral("羊毛围巾"),
        QStringLiteral("wool hat")};
    // A month of the fixture's three years: read through the creation-time index.
    TReportChoices month;
    month.StartDateTime = StoreTextToDateTime(QStringLiteral("2024-06-01 00:00:00"));
    month.EndDateTime = StoreTextToDateTime(QStringLiteral("2024-06-30 23:59:59"));
    TReportChoices paid = month;
    paid.ByPayTime = true;
    paid.StartDateTime = StoreTextToDateTime(QStringLiteral("2024-05-01 00:00:00"));
    // The store's first to last order, as the window starts: set in the test, where the store is known.
    TReportChoices span;
    // -1 marks a span that oneReadGivesTheStatementsRows fills in with the chosen store's first
    // and last order times.
    span.StartDateTime = span.EndDateTime = -1;
    TReportChoices paidOnly = some;
    paidOnly.PaidOnly = true;
    paidOnly.StartDateTime = StoreTextToDateTime(QStringLiteral("2024-05-15 12:00:00"));
    paidOnly.EndDateTime = StoreTextToDateTime(QStringLiteral("2025-02-10 08:00:00"));
    const QList<std::pair<const char*, TReportChoices>> selections {{"everything", everything},
        {"statuses and titles", some}, {"a month", month}, {"paid", paid}, {"the store's span", span},
        {"paid-only, statuses and titles, partial days", paidOnly}};
    const char* const stores[] = {"fixture", "odd", "odd days"};
    // The odd stores run first, then the shared fixture; each row also builds summaries and marks
    // stale days in the store it uses.
    for (int store : {1, 2, 0}) {
        for (const auto& [name, selection] : selections) {
            for (TReportKind k : ReportKinds()) {
                // SalesList and the item-row kinds are left out; every other kind is tried with
                // each of its sort items in both directions.
                if (k == TReportKind::SalesList || ReportKindInfo(k).ByItemRows())
                    continue;
                for (TSortItem item : SortItems(k)) {
                    for (bool ascending : {false, true}) {
                        TReportChoices c = selection;
                        c.Kind = k;
                        c.SortItem = item;
                        c.Ascending = ascending;
                        QTest::addRow("%s, %s, kind %d, %s %s", stores[store], name, int(k),
                            qPrintable(SortItemCaption(item)), ascending ? "asc" : "desc")
                            << store << c;
                    }
                }
            }
        }
    }
}

void tst_ReportKinds::oneReadGivesTheStatementsRows()
{
    QFETCH(int, store);
    QFETCH(TReportChoices, choices);
    TStoreFixture& fixture = store == 1 ? *FOdd : store == 2 ? *FOddDays : *FFixture;
    TSqliteDatabase& db = fixture.Store.Database();
    const QString table = GetOrderTableName();
    if (choices.StartDateTime < 0)
        QVERIFY(fixture.Store.GetFirstLastOrderDate(choices.StartDateTime, choices.EndDateTime));
    TReportData expected;
    // The statement-by-statement read is the reference; results are compared as ints so QCOMPARE
    // can print them.
    QCOMPARE(int(QueryReportDataByStatements(db, table, choices, expected)), int(TReportQueryResult::Ok));
    // A non-empty reference keeps the dump comparisons from passing on two empty reports.
    QVERIFY(expected.Master.RowCount() > 0);
    TReportData one;
    QCOMPARE(int(QueryReportData(db, table, choices, one)), int(TReportQueryResult::Ok));
    QCOMPARE(Dump(one), Dump(expected));
    // Two halves of the table read on two connections and merged.
    TSqliteDatabase second;
    QVERIFY(second.Open(fixture.File()));
    TReportData two;
    // The extra connection lets the table be read in two halves at the same time and merged, which
    // must give the same rows as one read.
    QCOMPARE(int(QueryReportData(db, table, choices, two, {}, nullptr, &second)), int(TReportQueryResult::Ok));
    QCOMPARE(Dump(two), Dump(expected));
    // From the day summaries, built whole, then with every other day stale (read from the orders).
    TReportDays days(db, table);
    QVERIFY(days.BuildWhole());
    // Only the odd store with times outside their days (store 1) must leave the summaries
    // unusable; the rows that follow must still match the reference, read from the orders.
    QCOMPARE(days.IsUsable(), store != 1);
    TReportData summed;
    QCOMPARE(int(QueryReportData(db, table, choices, summed)), int(TReportQueryResult::Ok));
    QCOMPARE(Dump(summed), Dump(expected));
    // One day stale: its month read by its days, the others by their own rows.
    QVERIFY(db.Exec(QStringLiteral("insert into %1 select substr(max(OrderCreateDate),1,10) from %2 where "
                                   "OrderCreateDate like '2024-06-%' on conflict do nothing")
                        .arg(TReportDays::StaleTable(table), table)));
    TReportData oneStale;
    QCOMPARE(int(QueryReportData(db, table, choices, oneStale)), int(TReportQueryResult::Ok));
    QCOMPARE(Dump(oneStale), Dump(expected));
    // Marks the day of every even-rowid order as stale. typeof and the length check keep out
    // non-text times and ones like "garbage" whose first ten characters are not a date.
    QVERIFY(db.Exec(QStringLiteral("insert into %1 select distinct substr(OrderCreateDate,1,10) from %2 where "
                                   "typeof(OrderCreateDate) = 'text' and rowid % 2 = 0 and "
                                   "length(substr(OrderCreateDate,1,10)) = 10 on conflict do nothing")
                        .arg(TReportDays::StaleTable(table), table)));
    TReportData partly;
    QCOMPARE(int(QueryReportData(db, table, choices, partly)), int(TReportQueryResult::Ok));
    QCOMPARE(Dump(partly), Dump(expected));
}

void tst_ReportKinds::itemKindsFromTheSummaries_data()
{
    QTest::addColumn<int>("store"); ///< as in oneReadGivesTheStatementsRows
    QTest::addColumn<TReportChoices>("choices");
    TReportChoices everything;
    TReportChoices statuses;
    statuses.StatusList = QStringList {QStringLiteral("交易成功"), QStringLiteral("交易关闭")};
    TReportChoices month;
    month.StartDateTime = StoreTextToDateTime(QStringLiteral("2024-06-01 00:00:00"));
    month.EndDateTime = StoreTextToDateTime(QStringLiteral("2024-06-30 23:59:59"));
    TReportChoices paidOnly = statuses;
    paidOnly.PaidOnly = true;
    paidOnly.StartDateTime = StoreTextToDateTime(QStringLiteral("2024-05-15 12:00:00"));
    paidOnly.EndDateTime = StoreTextToDateTime(QStringLiteral("2025-02-10 08:00:00"));
    const QList<std::pair<const char*, TReportChoices>> selections {{"everything", everything}, {"statuses", statuses},
        {"a month", month}, {"paid-only, statuses, partial days", paidOnly}};
    const char* const stores[] = {"fixture", "odd", "odd days"};
    // Only stores whose summaries are usable; the odd store would fail the IsUsable check below.
    for (int store : {0, 2}) {
        for (const auto& [name, selection] : selections) {
            // The two item kinds, each with its default sort, over the same selections as above.
            for (TReportKind k : {TReportKind::Skus, TReportKind::MerchantCodes}) {
                TReportChoices c = selection;
                c.Kind = k;
                c.SortItem = ReportKindInfo(k).DefaultSort;
                QTest::addRow("%s, %s, %s", stores[store], name, qPrintable(ReportKindInfo(k).Key)) << store << c;
            }
        }
    }
}

void tst_ReportKinds::itemKindsFromTheSummaries()
{
    QFETCH(int, store);
    QFETCH(TReportChoices, choices);
    TStoreFixture& fixture = store == 2 ? *FOddDays : *FFixture;
    TSqliteDatabase& db = fixture.Store.Database();
    const QString table = GetOrderTableName();
    TReportDays days(db, table);
    QVERIFY(days.BuildWhole());
    // The comparison below is only meaningful when the summaries are in use for the second read.
    QVERIFY(days.IsUsable());
    TReportData aside, summed;
    QVERIFY(ReadAsideAndSummed(db, choices, aside, summed));
    QVERIFY(aside.Master.RowCount() > 0);
    QCOMPARE(Dump(summed), Dump(aside));
    // Every other day stale: those read from the orders by number.
    QVERIFY(db.Exec(QStringLiteral("insert into %1 select distinct substr(OrderCreateDate,1,10) from %2 where "
                                   "typeof(OrderCreateDate) = 'text' and rowid % 2 = 0 and "
                                   "length(substr(OrderCreateDate,1,10)) = 10 on conflict do nothing")
                        .arg(TReportDays::StaleTable(table), table)));
    QVERIFY(ReadAsideAndSummed(db, choices, aside, summed));
    QCOMPARE(Dump(summed), Dump(aside));
}

void tst_ReportKinds::itemKindsTakeATwinNumbersItemsOnce()
{
    // An older copy stored an order with items twice, on two days: the item kinds take its items once.
    TStoreFixture fixture;
    QVERIFY(fixture.Open());
    QVERIFY(FillReportFixture(fixture.Store));
    TSqliteDatabase& db = fixture.Store.Database();
    const QString table = GetOrderTableName();
    const QString items = TItemTables::ItemsTable(table);
    // Creates the item tables; the insert below needs them to exist.
    QVERIFY(TItemTables(db, table).Create());
    // Gives each order whose rowid is a multiple of 7 two items, n = 1 and 2, keyed OrderID-n,
    // with quantity n and paid 10 × n, by joining with the two-row select.
    QVERIFY2(
        db.Exec(QStringLiteral("insert into %1 (ItemKey, SubOrderID, MainOrderID, Title, Sku, Quantity, Paid, "
                               "LastRun) select OrderID || '-' || n, OrderID || '-' || n, OrderID, 'item ' || n, "
                               "'sku', n, 10 * n, 1 from %2 o, (select 1 as n union select 2) where o.rowid % 7 = 0")
                    .arg(items, table)),
        qPrintable(db.LastError()));
    // Copies one such order, the earliest created before 2024-06-20, under the same OrderID to
    // 2024-06-20 10:00:00, making a single twin.
    QVERIFY(db.Exec(
        QStringLiteral("insert into %1 (OrderID, OrderCreateDate, OrderStatus, ItemTitle, ActuallyPaid) "
                       "select OrderID, '2024-06-20 10:00:00', OrderStatus, ItemTitle, ActuallyPaid from %1 "
                       "where rowid % 7 = 0 and OrderCreateDate < '2024-06-20' order by OrderCreateDate limit 1")
            .arg(table)));
    {
        // Confirms exactly one twin, so the later delete removes the right OrderID.
        TSqliteStatement twin(
            db, QStringLiteral("select count(*) from %1 where OrderCreateDate = '2024-06-20 10:00:00'").arg(table));
        QVERIFY(twin.Next());
        QCOMPARE(twin.Int(0), 1);
    }
    TReportDays days(db, table);
    QVERIFY(days.BuildWhole());
    QVERIFY(days.IsUsable());
    TReportChoices month;
    month.StartDateTime = StoreTextToDateTime(QStringLiteral("2024-06-01 00:00:00"));
    month.EndDateTime = StoreTextToDateTime(QStringLiteral("2024-06-30 23:59:59"));
    TReportChoices whole;
    // The newer order in a part of a day, the older in the whole days before it.
    TReportChoices partDay;
    // From 2000 to midday on 2024-06-20, so the twin lies in a partial day and its original in the
    // whole days before it.
    partDay.StartDateTime = StoreTextToDateTime(QStringLiteral("2000-01-01 00:00:00"));
    partDay.EndDateTime = StoreTextToDateTime(QStringLiteral("2024-06-20 12:00:00"));
    // c is a copy for each range, so the kind set inside never leaks into the next range.
    for (TReportChoices c : {whole, month, partDay}) {
        for (TReportKind k : {TReportKind::Skus, TReportKind::MerchantCodes}) {
            c.Kind = k;
            c.SortItem = ReportKindInfo(k).DefaultSort;
            TReportData aside, summed;
            QVERIFY(ReadAsideAndSummed(db, c, aside, summed));
            QCOMPARE(Dump(summed), Dump(aside));
        }
    }
    // The older order gone: the twin's day counts it alone again.
    QVERIFY(db.Exec(QStringLiteral("delete from %1 where rowid = (select min(rowid) from %1 where OrderID = (select "
                                   "OrderID from %1 where OrderCreateDate = '2024-06-20 10:00:00'))")
                        .arg(table)));
    // Rebuilt after the delete; Agrees returns whether the check ran and puts the outcome in
    // agrees.
    QVERIFY(days.BuildWhole());
    bool agrees = false;
    QVERIFY2(days.Agrees(agrees), qPrintable(db.LastError()));
    QVERIFY(agrees);
    TReportChoices c;
    c.Kind = TReportKind::Skus;
    TReportData aside, summed;
    QVERIFY(ReadAsideAndSummed(db, c, aside, summed));
    QCOMPARE(Dump(summed), Dump(aside));
}

void tst_ReportKinds::memosAndVariables()
{
    TReportChoices c;
    c.Kind = TReportKind::Items;
    c.StatusList = QStringList {QStringLiteral("交易成功")};
    c.StartDateTime = FFirst;
    c.EndDateTime = FLast;
    const TReportRunOutcome outcome = Run(c);
    QVERIFY(outcome.Report);
    QCOMPARE(outcome.Report->NamedMemoText(QStringLiteral("MMREPORTTITLE")), QStringLiteral("小店"));
    QCOMPARE(outcome.Report->NamedMemoText(QStringLiteral("mmReportDateRange")),
        DateRangeText(TReportKind::Items, FFirst, FLast));
    // Pins the exact text for the fixture's span, including the label and the two spaces around 至
    // and at the end.
    QCOMPARE(outcome.Report->NamedMemoText(QStringLiteral("mmReportDateRange")),
        QStringLiteral("统计时间: 2023-01-01 00:00:00  至  2025-11-15 22:12:58  "));
    // Each page shows the title, the date range and its number.
    const QList<TReportItem> items = outcome.Report->PageItems(0);
    QStringList texts;
    for (const TReportItem& item : items)
        texts << item.Text;
    QVERIFY(texts.contains(QStringLiteral("小店")));
    QVERIFY(texts.contains(QStringLiteral("第 1 页 / 共 %1 页").arg(outcome.Report->PageCount())));
}

void tst_ReportKinds::unusableTemplateIsRefusedWithItsName_data()
{
    // An empty array makes the test write no file, so the template is missing.
    QTest::addColumn<QByteArray>("contents"); ///< empty: no file at all
    QTest::newRow("missing") << QByteArray();
    QTest::newRow("not XML") << QByteArray("PK\x03\x04 binary");
    QTest::newRow("cut short") << QByteArray(
        "<report><band type=\"MasterData\" dataset=\"Dataset_byDay\" height=\"7\">");
    QTest::newRow("another kind's dataset")
        << QByteArray("<report><band type=\"MasterData\" dataset=\"Dataset_item\" height=\"7\"/></report>");
    QTest::newRow("unknown column") << QByteArray(
        "<report><band type=\"MasterData\" dataset=\"Dataset_byDay\" height=\"7\"><memo>[Dataset_byDay.Nope]</memo>"
        "</band></report>");
    // A band height of 400 is more than a page holds.
    QTest::newRow("band taller than a page")
        << QByteArray("<report><band type=\"MasterData\" dataset=\"Dataset_byDay\" height=\"400\"/></report>");
}

void tst_ReportKinds::unusableTemplateIsRefusedWithItsName()
{
    QFETCH(QByteArray, contents);
    QTemporaryDir folder;
    // The name the Days kind's template is loaded under. Native separators match the path the
    // refusal message shows.
    const QString file = QDir::toNativeSeparators(folder.filePath(QStringLiteral("OrderByDayReport.fr3")));
    if (!contents.isEmpty()) {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(contents);
    }
    TReportChoices c;
    c.Kind = TReportKind::Days;
    const TReportRunOutcome outcome = Run(c, folder.path());
    QCOMPARE(int(outcome.Result), int(TReportRunOutcome::TemplateBroken));
    // The message names the template's full path, so the user learns which file to replace.
    QCOMPARE(outcome.Message, QStringLiteral("报表模板文件不存在或已损坏: ") + file);
    QVERIFY(!outcome.Report);
}

void tst_ReportKinds::jobTellsItsSinkAndStops()
{
    TReportRunInput input;
    input.Choices.Kind = TReportKind::Items;
    input.Table = GetOrderTableName();
    input.TemplateFolder = kTemplates;
    {
        TReportJob job(FFixture->File(), input);
        TRecordingSink sink;
        const TReportRunOutcome outcome = job.Run(&sink);
        QVERIFY(outcome.Report);
        // The total is unknown up front; the fixture is too small for a count of rows on the way.
        QCOMPARE(sink.Heard, (QStringList {QStringLiteral("started 0"), QStringLiteral("ended: ")}));
    }
    {
        // Cancelled once started: no report, and the sink still hears the end, without a message.
        TReportJob job(FFixture->File(), input);
        TRecordingSink sink;
        // The job is cancelled from inside Started, once it is already running.
        sink.Stop = &job;
        const TReportRunOutcome outcome = job.Run(&sink);
        QCOMPARE(int(outcome.Result), int(TReportRunOutcome::Cancelled));
        QVERIFY(!outcome.Report);
        QCOMPARE(sink.Heard, (QStringList {QStringLiteral("started 0"), QStringLiteral("ended: ")}));
    }
    {
        // A failure ends with the message the user is shown.
        QTemporaryDir empty;
        // An empty folder holds no template, so the run ends as TemplateBroken.
        input.TemplateFolder = empty.path();
        TReportJob job(FFixture->File(), input);
        TRecordingSink sink;
        const TReportRunOutcome outcome = job.Run(&sink);
        QCOMPARE(int(outcome.Result), int(TReportRunOutcome::TemplateBroken));
        QVERIFY(!outcome.Message.isEmpty());
        // The message passed to Ended is the same one the outcome carries for the user.
        QCOMPARE(sink.Heard, (QStringList {QStringLiteral("started 0"), QStringLiteral("ended: ") + outcome.Message}));
    }
    // Without a sink the headless report runs all the same.
    input.TemplateFolder = kTemplates;
    TReportJob job(FFixture->File(), input);
    QVERIFY(job.Run().Report);
}

void tst_ReportKinds::earlierPeriodsByTheCalendar_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("before"); ///< the period before
    QTest::addColumn<QString>("yearBefore"); ///< the same period a year before
    QTest::newRow("day") << "2025-03-15"
                         << "2025-03-14"
                         << "2024-03-15";
    // The day before 1 March in a leap year is 29 February.
    QTest::newRow("first of a leap March") << "2024-03-01"
                                           << "2024-02-29"
                                           << "2023-03-01";
    // A leap day has no twin a year before, so it maps to 28 February 2023.
    QTest::newRow("leap day") << "2024-02-29"
                              << "2024-02-28"
                              << "2023-02-28";
    QTest::newRow("new year's day") << "2025-01-01"
                                    << "2024-12-31"
                                    << "2024-01-01";
    QTest::newRow("month") << "2025-07"
                           << "2025-06"
                           << "2024-07";
    QTest::newRow("January") << "2025-01"
                             << "2024-12"
                             << "2024-01";
    // For a whole year the period before and the year before are the same year.
    QTest::newRow("year") << "2025"
                          << "2024"
                          << "2024";
    // Year 0001 has nothing before it, so both labels are empty.
    QTest::newRow("the first year") << "0001"
                                    << ""
                                    << "";
    QTest::newRow("no month") << "2025-13"
                              << ""
                              << "";
    QTest::newRow("no day") << "2025-02-30"
                            << ""
                            << "";
    // A time of day is no calendar period, so it gives empty labels.
    QTest::newRow("an hour") << "13:00"
                             << ""
                             << "";
}

void tst_ReportKinds::earlierPeriodsByTheCalendar()
{
    QFETCH(QString, label);
    QFETCH(QString, before);
    QFETCH(QString, yearBefore);
    // false asks for the period just before; true for the same period a year before. Labels go in
    // and come out as Latin-1 bytes.
    QCOMPARE(QString::fromLatin1(ReportEarlierLabel(label.toLatin1(), false)), before);
    QCOMPARE(QString::fromLatin1(ReportEarlierLabel(label.toLatin1(), true)), yearBefore);
}

void tst_ReportKinds::changesAsTheDashboardShowsThem()
{
    // One decimal with its sign, against the earlier figure's size (a loss growing is a fall), none against 0.
    QCOMPARE(ReportChangeText(15000, 10000), QStringLiteral("+50.0%"));
    // (10000 - 15000) / 15000 = -0.3333, so -33.3%.
    QCOMPARE(ReportChangeText(10000, 15000), QStringLiteral("-33.3%"));
    // Measured against the earlier figure's size: (-2000 - -1000) / 1000 = -1, so a loss doubling
    // reads -100.0%.
    QCOMPARE(ReportChangeText(-2000, -1000), QStringLiteral("-100.0%"));
    QCOMPARE(ReportChangeText(10000, 10000), QStringLiteral("0.0%"));
    // (1 - 100000) / 100000 = -0.99999, which rounds to -100.0% at one decimal.
    QCOMPARE(ReportChangeText(1, 100000), QStringLiteral("-100.0%"));
    // An earlier figure of 0 gives an empty text rather than a division by zero.
    QCOMPARE(ReportChangeText(500, 0), QString());
    // The margin has two decimals: 2500 / 10000 gives 25.00%.
    QCOMPARE(ReportMarginText(2500, 10000), QStringLiteral("25.00%"));
    QCOMPARE(ReportMarginText(-500, 10000), QStringLiteral("-5.00%"));
    // A zero base gives an empty text.
    QCOMPARE(ReportMarginText(100, 0), QString());
}

// Runs the tests without a GUI application; the moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(tst_ReportKinds)
#include "tst_ReportKinds.moc"
