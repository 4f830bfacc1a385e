/*
 * Checks the dashboard figures against an independent model computed here from the generated
 * orders. Each figure is checked for three periods: the chosen span, the span of equal length just
 * before it, and the same dates a year earlier. A shared store is filled once in initTestCase.
 * Each figures row first sets aside or builds the day summaries, may mark days stale, and may read
 * items on a second connection with a small PipedItemChunk. RefundOf, Selected, SumsOf and
 * Expected form the model. Other slots build small stores of their own to check masked buyers,
 * gross profit against ComputeProfit, order numbers that share a prefix, and the item ranking
 * under every summary state.
 */
#include "ShopFixture.h"
#include "reports/ShopFigures.h"
#include "store/Config.h"
#include "store/CostTable.h"
#include "store/ItemTables.h"
#include "store/OrderCosts.h"
#include "store/OrderSelection.h"
#include "store/ReportDays.h"

#include <QTest>
#include <map>

// Every figure of the dashboard against sums this test makes itself from the generated orders, for the period
// chosen, the one before it and the one a year before.
namespace {
using TPeriod = TShopFigures::TPeriod;

// Holds the model's totals for one period, all amounts in cents. Known turns false once any paid
// order has an empty or masked buyer. Buyers counts the paid orders of each buyer name.
struct TSums
{
    // NoRefundData counts the selected orders that have no refund record at either order or item
    // level.
    qint64 Orders = 0, PaidOrders = 0, Paid = 0, Refund = 0, NoRefundData = 0;
    bool Known = true;
    std::map<QString, int> Buyers;
};

// An order-level refund wins whenever it holds a value, even zero. Otherwise the item refunds that
// exist are summed, and none at all gives nullopt. For example, item refunds of 200 and none give
// 200.
std::optional<qint64> RefundOf(const TFixtureOrder& o)
{
    if (o.OrderRefundCents)
        return o.OrderRefundCents;
    std::optional<qint64> sum;
    for (const TFixtureItem& item : o.Items)
        if (item.RefundCents)
            sum = sum.value_or(0) + *item.RefundCents;
    return sum;
}

// Both ends of the range are inclusive, an empty status list admits every status, and paidOnly
// admits only orders marked paid.
bool Selected(
    const TFixtureOrder& o, const QDateTime& from, const QDateTime& to, const QStringList& statuses, bool paidOnly)
{
    return o.Created >= from && o.Created <= to && (statuses.isEmpty() || statuses.contains(o.Status))
        && (!paidOnly || o.Paid);
}

// Paid adds the cents of every selected order, paid or not. Only paid orders count toward
// PaidOrders and the buyer map.
TSums SumsOf(const QList<TFixtureOrder>& orders, const QDateTime& from, const QDateTime& to,
    const QStringList& statuses, bool paidOnly)
{
    TSums s;
    for (const TFixtureOrder& o : orders) {
        if (!Selected(o, from, to, statuses, paidOnly))
            continue;
        ++s.Orders;
        s.Paid += o.PaidCents;
        const std::optional<qint64> refund = RefundOf(o);
        s.Refund += refund.value_or(0);
        s.NoRefundData += refund ? 0 : 1;
        if (o.Paid) {
            ++s.PaidOrders;
            // An empty name or one containing '*' counts as masked, which makes every buyer figure
            // of the period unknown.
            if (o.Buyer.isEmpty() || o.Buyer.contains(QLatin1Char('*')))
                s.Known = false;
            ++s.Buyers[o.Buyer];
        }
    }
    return s;
}

// Mirrors each dashboard figure from the totals, giving nullopt where the figure is undefined.
// GrossProfit is always nullopt because this model has no costs. For example, Paid 10000 and
// Refund 500 give Sales 100, Net 95 and RefundRate 5.
std::optional<double> Expected(const TSums& s, TShopFigure figure)
{
    const qint64 net = s.Paid - s.Refund;
    qint64 repeat = 0;
    for (const auto& entry : s.Buyers)
        repeat += entry.second > 1;
    switch (figure) {
    case TShopFigure::Sales:
        return s.Paid / 100.0;
    case TShopFigure::Net:
        return net / 100.0;
    case TShopFigure::Orders:
        return double(s.Orders);
    case TShopFigure::AverageNet:
        return s.PaidOrders ? std::optional<double>(net / 100.0 / s.PaidOrders) : std::nullopt;
    case TShopFigure::Refund:
        return s.Refund / 100.0;
    case TShopFigure::RefundRate:
        return s.Paid ? std::optional<double>(100.0 * s.Refund / s.Paid) : std::nullopt;
    case TShopFigure::Buyers:
        return s.Known ? std::optional<double>(double(s.Buyers.size())) : std::nullopt;
    case TShopFigure::RepeatRate:
        return s.Known && !s.Buyers.empty() ? std::optional<double>(100.0 * repeat / s.Buyers.size()) : std::nullopt;
    case TShopFigure::GrossProfit:
        return std::nullopt;
    }
    return std::nullopt;
}

// The tolerance is relative, 1e-6 of the expected value, but never below 1e-6 absolute. A missing
// value must match a missing value.
void CompareOptional(const std::optional<double>& actual, const std::optional<double>& expected, const QString& what)
{
    QVERIFY2(actual.has_value() == expected.has_value(), qPrintable(what));
    // QVERIFY2 returns on failure, so reaching this line with an expected value means actual holds
    // one as well.
    if (expected)
        QVERIFY2(std::abs(*actual - *expected) < 1e-6 * std::max(1.0, std::abs(*expected)),
            qPrintable(QStringLiteral("%1: %2, expected %3").arg(what).arg(*actual).arg(*expected)));
}

// Parses local time in one fixed format. Text in any other shape gives an invalid QDateTime.
QDateTime At(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Converts to the store's TDateTime through the date and time parts.
TDateTime Value(const QDateTime& t)
{
    return DateTimeFromParts(t.date(), t.time());
}

// The figures of November 2026 of a store of its own holding `orders`.
bool NovemberOf(const QList<TFixtureOrder>& orders, TShopFigures& figures)
{
    // The store lives only for this call, so the figures are computed before it is destroyed.
    TFreshStore store;
    TShopFigureChoices choices;
    choices.Start = Value(At("2026-11-01 00:00:00"));
    choices.End = Value(At("2026-11-30 23:59:59"));
    // If writing the orders fails, no figures are computed.
    return ShopFixture::Write(store.Store.Database(), orders)
        && figures.Compute(store.Store.Database(), GetOrderTableName(), choices);
}
} // namespace

class TestShopFigures : public QObject
{
    Q_OBJECT

private:
    // Created in initTestCase and deleted in cleanupTestCase. The Compute helper, figures() and
    // texts() all read this one store.
    TFreshStore* FStore = nullptr;
    // The same generated orders written into FStore, from which the model computes its expected
    // sums.
    QList<TFixtureOrder> FOrders;

    // Copies the range, statuses and paid flag into the choices. A failed computation only logs
    // its error text, so callers check ErrorText themselves.
    TShopFigures Compute(const QDateTime& from, const QDateTime& to, const QStringList& statuses = {},
        bool paidOnly = false, TSqliteDatabase* second = nullptr)
    {
        TShopFigureChoices choices;
        choices.Start = Value(from);
        choices.End = Value(to);
        choices.Statuses = statuses;
        choices.PaidOnly = paidOnly;
        TShopFigures figures;
        if (!figures.Compute(FStore->Store.Database(), GetOrderTableName(), choices, nullptr, second))
            qWarning() << figures.ErrorText();
        return figures;
    }

private slots:
    void initTestCase()
    {
        FStore = new TFreshStore;
        FOrders = ShopFixture::Generate();
        QVERIFY(ShopFixture::Write(FStore->Store.Database(), FOrders));
    }
    void cleanupTestCase() { delete FStore; }

    // The range is the thirty whole days ending the day before now, previous is the thirty days
    // before that, and yearBefore has the same dates a year earlier. For example, now 2024-03-01
    // gives Jan 31 to Feb 29, then Jan 1 to Jan 30, and 2023-01-31 to 2023-02-28 since 2023 has no
    // Feb 29.
    void periods_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("range");
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QString>("yearBefore");
        QTest::newRow("最近30天 ends yesterday") << At("2026-12-01 10:00:00") << "2026-11-01 至 2026-11-30"
                                                 << "2026-10-02 至 2026-10-31"
                                                 << "2025-11-01 至 2025-11-30";
        QTest::newRow("ending on a leap day") << At("2024-03-01 08:00:00") << "2024-01-31 至 2024-02-29"
                                              << "2024-01-01 至 2024-01-30"
                                              << "2023-01-31 至 2023-02-28";
    }
    void periods()
    {
        QFETCH(QDateTime, now);
        const TDateRange range = TShopFigures::LastThirtyDays(now);
        const TDateRange previous = TShopFigures::PreviousPeriod(range);
        const TDateRange year = TShopFigures::YearBefore(range);
        QTEST(TShopFigures::RangeText(range.Start, range.End), "range");
        QTEST(TShopFigures::RangeText(previous.Start, previous.End), "previous");
        QTEST(TShopFigures::RangeText(year.Start, year.End), "yearBefore");
    }

    void figures_data()
    {
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDateTime>("to");
        QTest::addColumn<QStringList>("statuses");
        QTest::addColumn<bool>("paidOnly");
        QTest::addColumn<bool>("secondConnection");
        // The reports' day summaries: set aside (0), built (1), built with two days of November stale since (2).
        QTest::addColumn<int>("summaries");
        QTest::newRow("November") << At("2026-11-01 00:00:00") << At("2026-11-30 23:59:59") << QStringList() << false
                                  << false << 0;
        QTest::newRow("November, two statuses")
            << At("2026-11-01 00:00:00") << At("2026-11-30 23:59:59")
            << QStringList {QStringLiteral("交易成功"), QStringLiteral("交易关闭")} << false << false << 0;
        QTest::newRow("November, paid only")
            << At("2026-11-01 00:00:00") << At("2026-11-30 23:59:59") << QStringList() << true << false << 0;
        // Few orders against many items: their items are found through the order numbers rather than read whole.
        QTest::newRow("three days") << At("2026-11-10 00:00:00") << At("2026-11-12 23:59:59") << QStringList() << false
                                    << false << 0;
        QTest::newRow("exact times") << At("2026-11-03 12:30:00") << At("2026-11-20 08:15:45") << QStringList() << false
                                     << false << 0;
        // Four months are more than 90 days, so this row checks the monthly trend.
        QTest::newRow("four months, by month")
            << At("2026-08-01 00:00:00") << At("2026-11-30 23:59:59") << QStringList() << true << false << 0;
        QTest::newRow("the whole store: overlaps its year before, nothing before it")
            << At("2025-10-20 00:00:00") << At("2026-12-05 23:59:59") << QStringList() << false << false << 0;
        // The item rows read on a second connection meanwhile, handed over a few at a time.
        QTest::newRow("the whole store, items read on a second connection")
            << At("2025-10-20 00:00:00") << At("2026-12-05 23:59:59") << QStringList() << false << true << 0;
        QTest::newRow("the whole store, paid only, a second connection")
            << At("2025-10-20 00:00:00") << At("2026-12-05 23:59:59") << QStringList() << true << true << 0;
        // The item ranking from the summaries' whole days, the parts of days and the stale days from the orders and
        // their items; every order's item refunds from the refunded items.
        QTest::newRow("November from the summaries")
            << At("2026-11-01 00:00:00") << At("2026-11-30 23:59:59") << QStringList() << false << false << 1;
        QTest::newRow("November, two statuses, from the summaries with stale days")
            << At("2026-11-01 00:00:00") << At("2026-11-30 23:59:59")
            << QStringList {QStringLiteral("交易成功"), QStringLiteral("交易关闭")} << false << false << 2;
        QTest::newRow("exact times, paid only, from the summaries")
            << At("2026-11-03 12:30:00") << At("2026-11-20 08:15:45") << QStringList() << true << false << 1;
        QTest::newRow("the whole store from the summaries with stale days, a second connection")
            << At("2025-10-20 00:00:00") << At("2026-12-05 23:59:59") << QStringList() << false << true << 2;
    }

    void figures()
    {
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, to);
        QFETCH(QStringList, statuses);
        QFETCH(bool, paidOnly);
        QFETCH(bool, secondConnection);
        QFETCH(int, summaries);
        TSqliteDatabase& db = FStore->Store.Database();
        TReportDays days(db, GetOrderTableName());
        // Summary state 0 sets the summaries aside through Rebuild(0), and states 1 and 2 build
        // them whole. IsUsable must follow that choice.
        QVERIFY(summaries == 0 ? days.Rebuild(0) : days.BuildWhole());
        QCOMPARE(days.IsUsable(), summaries != 0);
        // The "summaries < 2 ||" short-circuit means days are inserted into the stale table only
        // for state 2.
        for (const char* day : {"2026-11-15", "2026-11-20"})
            QVERIFY(summaries < 2
                || db.Exec(QStringLiteral("insert into %1 (Day) values ('%2')")
                               .arg(TReportDays::StaleTable(GetOrderTableName()), QLatin1String(day))));
        // The second connection opens the same store file and is handed over only when the row
        // asks for it.
        TSqliteDatabase second;
        if (secondConnection)
            QVERIFY(second.Open(FStore->File()));
        // PipedItemChunk is static, so it is restored straight after Compute and before any check
        // that could end the slot, keeping the chunk of 5 out of other rows.
        const size_t chunk = TShopFigures::PipedItemChunk;
        TShopFigures::PipedItemChunk = 5;
        const TShopFigures figures = Compute(from, to, statuses, paidOnly, secondConnection ? &second : nullptr);
        TShopFigures::PipedItemChunk = chunk;
        QVERIFY(figures.ErrorText().isEmpty());
        // The length counts whole seconds inclusively, and the previous period ends one second
        // before from. For November, 2592000 s gives 2026-10-02 00:00:00 to 2026-10-31 23:59:59.
        const qint64 length = from.secsTo(to) + 1;
        const TSums sums[] = {SumsOf(FOrders, from, to, statuses, paidOnly),
            SumsOf(FOrders, from.addSecs(-length), from.addSecs(-1), statuses, paidOnly),
            SumsOf(FOrders, from.addYears(-1), to.addYears(-1), statuses, paidOnly)};
        // Requiring more than three orders keeps the comparisons from passing on an empty period.
        QVERIFY(sums[0].Orders > 3);
        const TPeriod periods[] = {TPeriod::Current, TPeriod::Previous, TPeriod::YearBefore};
        for (int p = 0; p < 3; ++p) {
            QCOMPARE(figures.Period(periods[p]).Orders, sums[p].Orders);
            QCOMPARE(figures.Period(periods[p]).NoRefundData, sums[p].NoRefundData);
            for (const TShopFigureInfo& info : ShopFigureInfos()) {
                CompareOptional(figures.Value(info.Figure, periods[p]), Expected(sums[p], info.Figure),
                    QStringLiteral("%1 of period %2").arg(info.Caption).arg(p));
                if (p == 0)
                    continue;
                const std::optional<double> now = Expected(sums[0], info.Figure);
                const std::optional<double> then = Expected(sums[p], info.Figure);
                // The change is a percentage against the absolute earlier value. It is absent when
                // the earlier period has no orders, either value is absent, or the earlier value
                // is zero. For example, 120 against 100 gives +20, and -25 against -50 gives +50.
                const std::optional<double> change = sums[p].Orders && now && then && *then != 0
                    ? std::optional<double>(100 * (*now - *then) / std::abs(*then))
                    : std::nullopt;
                CompareOptional(figures.Change(info.Figure, periods[p]), change,
                    QStringLiteral("change of %1 against period %2").arg(info.Caption).arg(p));
            }
        }

        // The trend, the rankings, the hours and the repeat buyers of the chosen period.
        const bool byMonth = from.date().daysTo(to.date()) + 1 > 90;
        QCOMPARE(figures.TrendByMonth(), byMonth);
        std::map<QString, qint64> trend, items, provinces;
        std::array<qint64, 24> hours {};
        struct TBuyer
        {
            qint64 Orders = 0, Net = 0;
            QDateTime First, Last;
        };
        std::map<QString, TBuyer> buyers;
        for (const TFixtureOrder& o : FOrders) {
            if (!Selected(o, from, to, statuses, paidOnly))
                continue;
            const qint64 refund = RefundOf(o).value_or(0);
            const qint64 net = o.PaidCents - refund;
            // Trend keys are yyyyMM or yyyyMMdd, so the map groups net cents by bucket and sorts
            // in date order.
            trend[o.Created.date().toString(byMonth ? QStringLiteral("yyyyMM") : QStringLiteral("yyyyMMdd"))] += net;
            provinces[o.Province] += net;
            ++hours[size_t(o.Created.time().hour())];
            if (o.Paid) {
                TBuyer& b = buyers[o.Buyer];
                ++b.Orders;
                b.Net += net;
                // An invalid First is replaced by the first order seen, and later orders keep the
                // earliest.
                b.First = b.First.isValid() ? std::min(b.First, o.Created) : o.Created;
                b.Last = std::max(b.Last, o.Created);
            }
            // An order without items credits its whole net to its own title.
            if (o.Items.isEmpty()) {
                items[o.Title] += net;
                continue;
            }
            // An order refund is shared out only when no item has a refund of its own, in
            // proportion to item paid cents and rounded to the nearest cent. For example, 700 over
            // items of 1000 and 2000 gives 233 and 467. If the items paid nothing, it is split
            // evenly.
            bool itemRefunds = false;
            qint64 itemsPaid = 0;
            for (const TFixtureItem& item : o.Items) {
                itemRefunds = itemRefunds || item.RefundCents.has_value();
                itemsPaid += item.PaidCents;
            }
            for (const TFixtureItem& item : o.Items) {
                qint64 share = item.RefundCents.value_or(0);
                if (!itemRefunds && o.OrderRefundCents)
                    share = itemsPaid ? std::llround(double(*o.OrderRefundCents) * item.PaidCents / itemsPaid)
                                      : std::llround(double(*o.OrderRefundCents) / o.Items.size());
                items[item.Title] += item.PaidCents - share;
            }
        }
        qint64 trendSum = 0;
        for (const TFigurePoint& point : figures.Trend())
            trendSum += point.Cents;
        // The trend points must add up to the period's net, which is paid minus refunds.
        QCOMPARE(trendSum, sums[0].Paid - sums[0].Refund);
        // Every day or month of the span has a point, so Aug–Nov gives 4. Buckets without orders
        // must show 0.
        const int expectedPoints = byMonth
            ? (to.date().year() * 12 + to.date().month()) - (from.date().year() * 12 + from.date().month()) + 1
            : int(from.date().daysTo(to.date())) + 1;
        QCOMPARE(figures.Trend().size(), expectedPoints);
        const QDate firstDay = from.date();
        for (int i = 0; i < figures.Trend().size(); ++i) {
            const QDate day = byMonth ? QDate(firstDay.year(), firstDay.month(), 1).addMonths(i) : firstDay.addDays(i);
            const auto found =
                trend.find(day.toString(byMonth ? QStringLiteral("yyyyMM") : QStringLiteral("yyyyMMdd")));
            QCOMPARE(figures.Trend().at(i).Cents, found == trend.end() ? 0 : found->second);
        }
        // Ranks by cents descending, breaks ties by label ascending, and keeps at most ten.
        auto top = [](const std::map<QString, qint64>& byName) {
            std::vector<std::pair<QString, qint64>> all(byName.begin(), byName.end());
            std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
                return a.second != b.second ? a.second > b.second : a.first < b.first;
            });
            all.resize(std::min(all.size(), size_t(10)));
            return all;
        };
        auto compareTop = [&top](const QList<TFigurePoint>& actual, const std::map<QString, qint64>& byName) {
            const auto expected = top(byName);
            QCOMPARE(size_t(actual.size()), expected.size());
            for (size_t i = 0; i < expected.size(); ++i) {
                QCOMPARE(actual.at(int(i)).Label, expected[i].first);
                QCOMPARE(actual.at(int(i)).Cents, expected[i].second);
            }
        };
        compareTop(figures.TopItems(), items);
        compareTop(figures.TopProvinces(), provinces);
        for (int h = 0; h < 24; ++h)
            QCOMPARE(figures.OrdersByHour()[size_t(h)], hours[size_t(h)]);
        int repeat = 0;
        // Each listed repeat buyer must match the model. An unknown name gets a default entry in
        // the map, so its order count fails the comparison.
        for (const TRepeatBuyer& b : figures.RepeatBuyers()) {
            const TBuyer& expected = buyers[b.Name];
            QCOMPARE(b.Orders, expected.Orders);
            QCOMPARE(b.NetCents, expected.Net);
            QCOMPARE(b.FirstOrder, ShopFixture::Time(expected.First));
            QCOMPARE(b.LastOrder, ShopFixture::Time(expected.Last));
            ++repeat;
        }
        QCOMPARE(qint64(repeat), figures.Period(TPeriod::Current).RepeatBuyers);
    }

    // A paid order with a masked or empty buyer makes both buyer figures unknown, while an unpaid
    // one is not a buyer at all. In the last row, November's paid buyers are the first name twice
    // and the second once, giving 2 buyers and 1 repeat buyer, so 50.00%.
    void buyersMaskedOrMissing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("paid");
        QTest::addColumn<QString>("buyers");
        QTest::addColumn<QString>("repeatRate");
        QTest::newRow("masked") << QStringLiteral("t**1") << true << QStringLiteral("无买家数据")
                                << QStringLiteral("无买家数据");
        QTest::newRow("missing") << QString() << true << QStringLiteral("无买家数据") << QStringLiteral("无买家数据");
        QTest::newRow("masked, but not paid: not a buyer")
            << QStringLiteral("t**1") << false << QStringLiteral("2") << QStringLiteral("50.00%");
    }
    void buyersMaskedOrMissing()
    {
        QFETCH(QString, name);
        QFETCH(bool, paid);
        QList<TFixtureOrder> orders;
        auto add = [&orders](const QString& buyer, const char* created, bool isPaid) {
            TFixtureOrder o;
            // Ids are 100 plus the count so far, so every order number differs.
            o.Id = QString::number(100 + orders.size());
            o.Created = At(created);
            o.Paid = isPaid;
            // Unpaid orders carry no paid cents, so they add nothing to sales.
            o.PaidCents = isPaid ? 1000 : 0;
            o.Buyer = buyer;
            orders << o;
        };
        add(QStringLiteral("王小明"), "2026-11-02 10:00:00", true);
        add(QStringLiteral("王小明"), "2026-11-05 10:00:00", true);
        add(QStringLiteral("李红"), "2026-11-06 10:00:00", true);
        add(name, "2026-11-07 10:00:00", paid);
        add(QStringLiteral("李红"), "2026-10-07 10:00:00", true); // the month before keeps its buyers
        TShopFigures figures;
        QVERIFY(NovemberOf(orders, figures));
        QTEST(figures.ValueText(TShopFigure::Buyers), "buyers");
        QTEST(figures.ValueText(TShopFigure::RepeatRate), "repeatRate");
        // October holds one paid order, so its buyer count stays known whatever November holds.
        QCOMPARE(figures.ValueText(TShopFigure::Buyers, TPeriod::Previous), QStringLiteral("1"));
        // The repeat buyer list is empty exactly when the buyers are unknown. In the unpaid row,
        // the buyer with two orders is listed.
        QCOMPARE(
            figures.RepeatBuyers().isEmpty(), figures.ValueText(TShopFigure::Buyers) == QStringLiteral("无买家数据"));
        // Without a value now there is no change to show either.
        QCOMPARE(
            figures.ChangeText(TShopFigure::Buyers, TPeriod::Previous).isEmpty(), !figures.Value(TShopFigure::Buyers));
    }

    // 毛利 of each period equals the profit scan of that period alone, whether the three periods are read in one
    // scan of their span on the same connection or on a second one meanwhile, or from the reports' day summaries
    // once they are made for the costs; none where an item lacks a cost. Packaging counts as cost.
    void grossProfit_data()
    {
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDateTime>("to");
        QTest::addColumn<bool>("paidOnly");
        QTest::addColumn<bool>("everyTitleCosted");
        QTest::newRow("November") << At("2026-11-01 00:00:00") << At("2026-11-30 23:59:59") << false << true;
        QTest::newRow("November, paid only") << At("2026-11-01 00:00:00") << At("2026-11-30 23:59:59") << true << true;
        QTest::newRow("the whole store") << At("2025-10-20 00:00:00") << At("2026-12-05 23:59:59") << false << true;
        QTest::newRow("parts of days") << At("2026-11-03 12:00:00") << At("2026-11-27 08:00:00") << false << true;
        QTest::newRow("a title without a cost")
            << At("2026-11-01 00:00:00") << At("2026-11-30 23:59:59") << false << false;
    }
    void grossProfit()
    {
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, to);
        QFETCH(bool, paidOnly);
        QFETCH(bool, everyTitleCosted);
        TFreshStore store;
        QVERIFY(ShopFixture::Write(store.Store.Database(), FOrders));
        // Every title an order or item has, its cost changed in the middle of November.
        QSet<QString> titles;
        for (const TFixtureOrder& o : FOrders) {
            titles.insert(o.Title);
            for (const TFixtureItem& i : o.Items)
                titles.insert(i.Title);
        }
        QList<TCostEntry> entries;
        qint64 unit = 300;
        for (const QString& title : titles) {
            // When not every title is costed, titles ending in 款1 get no cost entry at all.
            if (!everyTitleCosted && title.endsWith(QStringLiteral("款1")))
                continue;
            // Each title gets its own unit cost starting at 337 and rising by 37. A second entry
            // from 2026-11-15 raises it by 50, so periods across that day use both costs.
            unit += 37;
            entries << TCostEntry {0, TCostKind::Title, title, unit, QString(), QString()}
                    << TCostEntry {0, TCostKind::Title, title, unit + 50, QStringLiteral("2026-11-15"), QString()};
        }
        TCostTable costs(store.Store.Database(), GetOrderTableName());
        TCostTable::TStoreCounts counts;
        QVERIFY(costs.Create());
        QVERIFY2(costs.StoreAll(entries, counts), qPrintable(costs.LastError()));
        TConfig config(store.Dir.filePath(QStringLiteral("Quillmark.ini")));
        // The config instance is global. The scope guard clears it when the slot ends, including
        // an early return from a failed check.
        config.SetPackagingCostCents(35);
        TConfig::SetInstance(&config);
        const auto noConfig = qScopeGuard([] { TConfig::SetInstance(nullptr); });

        TShopFigureChoices choices;
        choices.Start = Value(from);
        choices.End = Value(to);
        choices.PaidOnly = paidOnly;
        TSqliteDatabase second;
        QVERIFY(second.Open(store.File()));
        TReportDays summaries(store.Store.Database(), GetOrderTableName());
        // The summaries do not carry the costs before BuildWhole; after it, CostsCurrent must be
        // true.
        QVERIFY(!summaries.CostsCurrent());
        // Whichever connection reads the items (the second one only once the summaries gave the profit), they are
        // all read: the item ranking and the refunds stay those of the first run.
        std::optional<QList<TFigurePoint>> topItems;
        std::optional<qint64> refunds;
        // Four runs cover summaries not built or built, each with one connection or with items
        // read on a second connection.
        for (const bool built : {false, true}) {
            if (built) {
                QVERIFY(summaries.BuildWhole());
                QVERIFY(summaries.IsUsable() && summaries.CostsCurrent());
            }
            for (TSqliteDatabase* other : {static_cast<TSqliteDatabase*>(nullptr), &second}) {
                TShopFigures figures;
                QVERIFY2(figures.Compute(store.Store.Database(), GetOrderTableName(), choices, nullptr, other),
                    qPrintable(figures.ErrorText()));
                QVERIFY(figures.HasCosts());
                // The first run's ranking and current refunds become the reference that every
                // later run must match.
                if (!topItems) {
                    topItems = figures.TopItems();
                    refunds = figures.Period(TPeriod::Current).RefundCents;
                }
                QCOMPARE(figures.TopItems().size(), topItems->size());
                for (int i = 0; i < topItems->size(); ++i)
                    QCOMPARE(figures.TopItems().at(i).Cents, topItems->at(i).Cents);
                QCOMPARE(figures.Period(TPeriod::Current).RefundCents, *refunds);
                bool someWithout = false;
                for (TPeriod period : {TPeriod::Current, TPeriod::Previous, TPeriod::YearBefore}) {
                    const TPeriodFigures& figuresOf = figures.Period(period);
                    TOrderSelection where;
                    where.AddRange(TOrderSelection::TTimeColumn::OrderCreateDate, figuresOf.Start, figuresOf.End);
                    TProfitOptions options = TProfitOptions::FromConfig(config);
                    options.PaidOnly = paidOnly;
                    TProfitFigures profit;
                    QVERIFY(ComputeProfit(store.Store.Database(), GetOrderTableName(), where, options, profit));
                    const QString what = QStringLiteral("period %1, %2, summaries %3")
                                             .arg(int(period))
                                             .arg(other ? "two connections" : "one connection")
                                             .arg(built ? "built" : "not built");
                    QVERIFY2(figuresOf.GrossProfitCents == profit.GrossProfitCents(), qPrintable(what));
                    // A period counts as lacking a cost when it has orders but its gross profit
                    // evaluates false.
                    someWithout = someWithout || (profit.Orders > 0 && !profit.GrossProfitCents());
                }
                QCOMPARE(someWithout, !everyTitleCosted);
            }
        }
    }

    // An order number that begins with another's digits ("123A" before "123") is not that order: the item of "123"
    // and its refund belong to "123" and its province.
    void itemsOfANumberNotOfItsLongerTwin()
    {
        QList<TFixtureOrder> orders;
        // "123A" is written before "123", so a match on the number prefix would reach the wrong
        // order first.
        for (const char* id : {"123A", "123"}) {
            TFixtureOrder o;
            o.Id = QLatin1String(id);
            o.Created = At("2026-11-02 10:00:00");
            o.PaidCents = 1000;
            o.Status = QStringLiteral("交易成功");
            o.Province = o.Id == QLatin1String("123") ? QStringLiteral("广东省") : QStringLiteral("浙江省");
            o.Title = QStringLiteral("围巾");
            orders << o;
        }
        // Only "123" has an item, with 400 refunded, so its province must show 1000 − 400 = 600
        // while the other keeps its full 1000.
        orders[1].Items << TFixtureItem {QStringLiteral("围巾"), 1000, 400};
        TShopFigures figures;
        QVERIFY(NovemberOf(orders, figures));
        QMap<QString, qint64> provinces;
        for (const TFigurePoint& point : figures.TopProvinces())
            provinces.insert(point.Label, point.Cents);
        QCOMPARE(provinces.value(QStringLiteral("广东省")), qint64(600));
        QCOMPARE(provinces.value(QStringLiteral("浙江省")), qint64(1000));
    }

    // The ranking the summaries keep follows the items' own rule where it is odd: an order report's refund shared by
    // what each item was paid, an item with only a payable amount, a number two orders hold (each takes its items),
    // an order without items under its own title; alike with the summaries set aside, built, and with a day stale.
    void rankingFromTheSummariesAsFromTheItems()
    {
        QList<TFixtureOrder> orders;
        auto add = [&](const char* id, const char* created, qint64 paid, const char* title) {
            TFixtureOrder o;
            o.Id = QLatin1String(id);
            o.Created = At(created);
            o.PaidCents = paid;
            o.Paid = true;
            o.Status = QStringLiteral("交易成功");
            o.Buyer = QStringLiteral("tb_alice");
            o.Province = QStringLiteral("浙江省");
            o.Title = QString::fromUtf8(title);
            orders << o;
        };
        add("5001", "2026-11-02 10:00:00", 3000, "围巾套装");
        // The order refund of 700 is shared by item paid cents, 233 for the first item and 467 for
        // the second, because neither item has a refund of its own.
        orders.last().OrderRefundCents = 700;
        orders.last().Items << TFixtureItem {QStringLiteral("围巾"), 1000, {}}
                            << TFixtureItem {QStringLiteral("手套"), 2000, {}};
        add("5002", "2026-11-03 11:00:00", 1000, "帽子");
        orders.last().Items << TFixtureItem {QStringLiteral("帽子"), 1000, 200};
        add("5003", "2026-11-04 12:00:00", 800, "手套");
        orders.last().Items << TFixtureItem {QStringLiteral("手套"), 800, {}};
        add("5004", "2026-11-05 13:00:00", 700, "袜子");
        // Read by the second connection where the orders are read in two halves: a number of letters, and the
        // other order of 5002.
        add("A-77", "2026-11-06 14:00:00", 300, "袜子");
        orders.last().Items << TFixtureItem {QStringLiteral("袜子"), 300, {}};
        // A second order with number 5002 has no items, so it is ranked under its own title, while
        // the first 5002 keeps its item.
        add("5002", "2026-11-20 09:00:00", 500, "帽子");
        TFreshStore store;
        TSqliteDatabase& db = store.Store.Database();
        QVERIFY(ShopFixture::Write(db, orders));
        // The items of 5003 keep their amount only in Payable, with Paid set to null, so the
        // ranking must fall back to the payable amount.
        QVERIFY(db.Exec(QStringLiteral("update %1 set Payable = Paid, Paid = null where MainOrderID = '5003'")
                            .arg(TItemTables::ItemsTable(GetOrderTableName()))));
        TShopFigureChoices choices;
        choices.Start = Value(At("2026-11-01 00:00:00"));
        choices.End = Value(At("2026-11-30 23:59:59"));
        TReportDays days(db, GetOrderTableName());
        TSqliteDatabase secondConnection;
        QVERIFY(secondConnection.Open(store.File()));
        std::optional<QList<TFigurePoint>> expected;
        // Six runs: run / 2 gives summary state 0, 1 or 2, and odd runs read items on the second
        // connection.
        for (int run = 0; run < 6; ++run) {
            const int summaries = run / 2;
            TSqliteDatabase* second = run % 2 ? &secondConnection : nullptr;
            QVERIFY(summaries == 0 ? days.Rebuild(0) : days.BuildWhole());
            // Only state 2 marks 2026-11-20 as stale, the day of the second 5002.
            QVERIFY(summaries < 2
                || db.Exec(QStringLiteral("insert into %1 (Day) values ('2026-11-20')")
                               .arg(TReportDays::StaleTable(GetOrderTableName()))));
            TShopFigures figures;
            QVERIFY2(
                figures.Compute(db, GetOrderTableName(), choices, nullptr, second), qPrintable(figures.ErrorText()));
            QString ranking;
            for (const TFigurePoint& point : figures.TopItems())
                ranking += QStringLiteral("%1 %2; ").arg(point.Label).arg(point.Cents);
            // The first run is checked against the fixed ranking text and then serves as the
            // reference for the rest.
            if (!expected) {
                // 手套 2000 - 1400/3 + 800, 帽子 (1000 - 200) twice, 袜子 700 + 300, 围巾 1000 - 700/3.
                QCOMPARE(ranking, QStringLiteral("手套 2333; 帽子 1600; 袜子 1000; 围巾 767; "));
                expected = figures.TopItems();
            }
            QCOMPARE(figures.TopItems().size(), expected->size());
            for (int i = 0; i < expected->size(); ++i)
                QVERIFY2(figures.TopItems().at(i).Label == expected->at(i).Label
                        && figures.TopItems().at(i).Cents == expected->at(i).Cents,
                    qPrintable(QStringLiteral("run %1: %2").arg(run).arg(ranking)));
        }
    }

    void texts()
    {
        // Uses the shared store, which has no cost table.
        const TShopFigures figures = Compute(At("2026-11-01 00:00:00"), At("2026-11-30 23:59:59"));
        QVERIFY(figures.ValueText(TShopFigure::Sales).endsWith(QStringLiteral(" 元")));
        QVERIFY(figures.ValueText(TShopFigure::RefundRate).endsWith(QLatin1Char('%')));
        const QString change = figures.ChangeText(TShopFigure::Orders, TPeriod::Previous);
        // A change text carries a sign, unless it is exactly "0.0%".
        QVERIFY2(change.startsWith(QLatin1Char('+')) || change.startsWith(QLatin1Char('-')) || change == "0.0%",
            qPrintable(change));
        // No cost table: 毛利 has no value and is not offered.
        QVERIFY(!figures.HasCosts());
        QCOMPARE(figures.ValueText(TShopFigure::GrossProfit), QStringLiteral("-"));
    }
};

QTEST_GUILESS_MAIN(TestShopFigures)
#include "tst_ShopFigures.moc"
