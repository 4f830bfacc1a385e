// One piece: Compute's single read of the orders feeds every figure of the three periods, and its steps share
// that read's tables; split, each part would take all of them as arguments.
#include "ShopFigures.h"

#include "ShopFigureTables.h"
#include "store/ConnectionThread.h"
#include "store/ItemTables.h"
#include "store/OrderCosts.h"
#include "store/OrderMoney.h"
#include "store/OrderSelection.h"
#include "store/ReportDays.h"
#include "store/Sqlite.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <unordered_map>
#include <vector>

using ShopFigureTables::TFigureTextIds;
using ShopFigureTables::TFigureTextStore;
using ShopFigureTables::TOrderNumberTable;

namespace {
constexpr qint64 kDay = 86400;
constexpr int kTrendDaysAtMost = 90;
constexpr int kTop = 10;
constexpr int kStopEvery = 4096;

// Times as whole seconds on one count (days of the Julian calendar's day number), so periods compare as numbers.
qint64 SecondsOf(TDateTime value)
{
    QDate date;
    QTime time;
    SplitDateTime(value, date, time);
    return date.toJulianDay() * kDay + time.msecsSinceStartOfDay() / 1000;
}

TDateTime DateTimeOfSeconds(qint64 seconds)
{
    return DateTimeFromParts(QDate::fromJulianDay(seconds / kDay), QTime(0, 0).addSecs(int(seconds % kDay)));
}

int Digits(const char* p, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return -1;
        value = value * 10 + (p[i] - '0');
    }
    return value;
}

// A stored "yyyy-MM-dd hh:mm:ss" as SecondsOf counts it, read straight from its bytes (a million of them); -1 for
// a text of another form. `day` keeps the last date read and its day number: orders of a day come together.
qint64 SecondsOfText(QByteArrayView text);

struct TDayCache
{
    char Text[10] = {};
    qint64 Day = -1;
};

qint64 SecondsOfText(QByteArrayView text, TDayCache& day)
{
    if (text.size() >= 19 && day.Day >= 0 && std::equal(text.data(), text.data() + 10, day.Text)) {
        const char* p = text.data();
        const int hour = Digits(p + 11, 2), minute = Digits(p + 14, 2), second = Digits(p + 17, 2);
        if (p[13] == ':' && p[16] == ':' && hour >= 0 && minute >= 0 && second >= 0)
            return day.Day * kDay + hour * 3600 + minute * 60 + second;
    }
    const qint64 seconds = SecondsOfText(text);
    if (seconds >= 0) {
        std::copy_n(text.data(), 10, day.Text);
        day.Day = seconds / kDay;
    }
    return seconds;
}

qint64 SecondsOfText(QByteArrayView text)
{
    if (text.size() < 19 || text[4] != '-' || text[7] != '-' || text[13] != ':' || text[16] != ':')
        return -1;
    const char* p = text.data();
    const int year = Digits(p, 4), month = Digits(p + 5, 2), day = Digits(p + 8, 2);
    const int hour = Digits(p + 11, 2), minute = Digits(p + 14, 2), second = Digits(p + 17, 2);
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || minute < 0 || second < 0)
        return -1;
    return QDate(year, month, day).toJulianDay() * kDay + hour * 3600 + minute * 60 + second;
}

qint64 CentsOf(double value)
{
    return std::llround(value * 100);
}

// The item table read straight through on a second connection while this thread reads the orders, handed over in
// chunks (a bounded number held, so the memory stays the same whatever the store's size): each item's order number, its
// title as a number of the reader's own with the titles new in the chunk, and its money.
struct TPipedItem
{
    quint64 NumberKey = 0; ///< the order number where it is digits, else 0 and the text in the chunk
    qint64 PaidCents = 0;
    qint64 RefundCents = 0;
    quint32 TextAt = 0;
    quint32 TextLength = 0;
    int Title = 0; ///< the reader's own number
    bool RefundGiven = false;
};
struct TItemChunk
{
    std::vector<TPipedItem> Items;
    std::vector<std::pair<int, QByteArray>> NewTitles;
    QByteArray NumberTexts;
};

class TItemPipe
{
public:
    /// The reader gets ahead while this thread reads the orders: the items of a million orders (three million, 120 MB)
    /// at most.
    static constexpr size_t kChunksHeld = 192;

    /// The reader's side: false once the taker has given up.
    bool Put(TItemChunk&& chunk)
    {
        std::unique_lock<std::mutex> lock(FMutex);
        FRoom.wait(lock, [this] { return FQueue.size() < kChunksHeld || FGivenUp; });
        if (FGivenUp)
            return false;
        FQueue.push_back(std::move(chunk));
        FReady.notify_one();
        return true;
    }
    void End(const QString& error)
    {
        const std::lock_guard<std::mutex> lock(FMutex);
        FEnded = true;
        FError = error;
        FReady.notify_one();
    }
    /// The taker's side: false once the reader has ended and every chunk is taken.
    bool Take(TItemChunk& chunk)
    {
        std::unique_lock<std::mutex> lock(FMutex);
        FReady.wait(lock, [this] { return !FQueue.empty() || FEnded; });
        if (FQueue.empty())
            return false;
        chunk = std::move(FQueue.front());
        FQueue.pop_front();
        FRoom.notify_one();
        return true;
    }
    /// The reader's side, before any chunk: this connection will not read the items after all.
    void Decline()
    {
        const std::lock_guard<std::mutex> lock(FMutex);
        FEnded = true;
        FDeclined = true;
        FReady.notify_one();
    }
    /// The taker's side, once Take gave false: the reader declined, so the taker reads the items itself.
    bool Declined()
    {
        const std::lock_guard<std::mutex> lock(FMutex);
        return FDeclined;
    }
    void GiveUp()
    {
        const std::lock_guard<std::mutex> lock(FMutex);
        FGivenUp = true;
        FRoom.notify_one();
    }
    QString Error()
    {
        const std::lock_guard<std::mutex> lock(FMutex);
        return FError;
    }

private:
    std::mutex FMutex;
    std::condition_variable FReady, FRoom;
    std::deque<TItemChunk> FQueue;
    bool FEnded = false;
    bool FGivenUp = false;
    bool FDeclined = false;
    QString FError;
};

// The reader's work: every row of the item table into the pipe.
void PipeItems(TSqliteDatabase& db, const QString& itemTable, TItemPipe& pipe, const TStopFlag* stop)
{
    TSqliteStatement q(db, QStringLiteral("select MainOrderID, Title, Paid, Payable, Refund from %1").arg(itemTable));
    if (!q.IsValid()) {
        pipe.End(db.LastError());
        return;
    }
    TFigureTextIds titles;
    TItemChunk chunk;
    int read = 0;
    while (q.Next()) {
        if (++read % kStopEvery == 0 && stop && stop->Requested())
            break;
        TPipedItem item;
        const QByteArrayView number = q.TextView(0);
        if (!TOrderNumberTable::Numeric(number, item.NumberKey)) {
            item.TextAt = quint32(chunk.NumberTexts.size());
            item.TextLength = quint32(number.size());
            chunk.NumberTexts.append(number.data(), number.size());
        }
        const int known = titles.Count();
        item.Title = titles.Find(q.TextView(1));
        if (item.Title == known)
            chunk.NewTitles.emplace_back(item.Title, q.Bytes(1));
        item.PaidCents = OrderMoney::RankedItemPaidCents(q, 2, 3);
        item.RefundGiven = q.Type(4) != TSqliteStatement::TType::Null;
        item.RefundCents = item.RefundGiven ? CentsOf(q.Double(4)) : 0;
        chunk.Items.push_back(item);
        if (chunk.Items.size() >= TShopFigures::PipedItemChunk) {
            if (!pipe.Put(std::move(chunk)))
                return;
            chunk = TItemChunk();
        }
    }
    const QString error = q.HasError() ? db.LastError() : QString();
    if (error.isEmpty() && !chunk.Items.empty() && !pipe.Put(std::move(chunk)))
        return;
    pipe.End(error);
}

// The cost side of the three periods, added up from each order's share.
struct TPeriodProfit
{
    qint64 NetCents = 0;
    qint64 CostCents = 0;
    qint64 Uncosted = 0;
};

// 毛利 of the three periods by the one definition the cost window and the reports use: one profit scan per span
// of the orders (not one per period, as the periods overlap), each order's share added to the periods it lies in.
bool ComputePeriodProfits(TSqliteDatabase& db, const QString& ordersTable, const std::vector<TOrderSelection>& spans,
    TProfitOptions options, const std::array<qint64, 3>& starts, const std::array<qint64, 3>& ends,
    std::array<TPeriodProfit, 3>& profits, QString& error, const TStopFlag* stop)
{
    profits = {};
    const QString items = TItemTables::ItemsTable(ordersTable);
    if (db.HasTable(items)) {
        // Each order's items looked up by its number costs about what reading eight item rows straight through does.
        TSqliteStatement size(db, QStringLiteral("select max(rowid) from %1").arg(items));
        if (size.Next())
            options.ScanAllItemsFrom =
                std::max(options.ScanAllItemsFrom, size_t(std::max<qint64>(size.Int64(0), 0) / 8));
    }
    for (const TOrderSelection& where : spans) {
        TProfitFigures figures;
        TDayCache day;
        const bool ok =
            ComputeProfit(db, ordersTable, where, options, figures, &error, stop, [&](const TOrderCost& cost) {
                const qint64 created = SecondsOfText(cost.Created, day);
                if (created < 0)
                    return;
                for (size_t p = 0; p < 3; ++p) {
                    if (created < starts[p] || ends[p] < created)
                        continue;
                    profits[p].NetCents += cost.NetCents;
                    profits[p].CostCents += cost.GoodsCents + cost.PackagingCents + cost.PostageCents;
                    profits[p].Uncosted += cost.UncostedItems;
                }
            });
        if (!ok)
            return false;
    }
    return true;
}

// The day summaries' rows of `grouping` in the split's whole days that are not stale, of the chosen statuses and
// paid-only as chosen, reading `columns`.
std::unique_ptr<TSqliteStatement> WholeDayRows(TSqliteDatabase& db, const QString& ordersTable, const QString& columns,
    int grouping, const TDaySplit& split, const TShopFigureChoices& choices)
{
    TOrderSelection statuses;
    statuses.AddIn(TOrderSelection::TColumn::OrderStatus, choices.Statuses);
    return TReportDays(db, ordersTable)
        .WholeDayRows(columns, QString::number(grouping), split, choices.PaidOnly, statuses);
}

// 毛利 of the three periods from the reports' day summaries where they hold the seller's costs as they stand: a
// period's whole days that are not stale from their rows, its other orders (parts of days at its ends, stale days)
// by their own profit scan. `served` false where the summaries cannot give them (not built yet, made with other
// costs, a range with too few whole days or too many stale ones): nothing is added then.
bool SummaryPeriodProfits(TSqliteDatabase& db, const QString& ordersTable, const TShopFigureChoices& choices,
    const TProfitOptions& options, const std::array<TDateRange, 3>& ranges, std::array<TPeriodProfit, 3>& profits,
    QString& error, const TStopFlag* stop, bool& served)
{
    served = false;
    profits = {};
    TReportDays summary(db, ordersTable);
    if (!summary.IsUsable() || !summary.CostsCurrent())
        return true;
    std::array<TDaySplit, 3> splits;
    for (size_t p = 0; p < 3; ++p) {
        bool worth = false;
        if (!summary.Split(ranges[p].Start, ranges[p].End, splits[p], worth)) {
            error = db.LastError();
            return false;
        }
        if (!worth)
            return true;
    }
    TOrderSelection statuses;
    statuses.AddIn(TOrderSelection::TColumn::OrderStatus, choices.Statuses);
    for (size_t p = 0; p < 3; ++p) {
        const TDaySplit& split = splits[p];
        const std::unique_ptr<TSqliteStatement> sums = WholeDayRows(db, ordersTable,
            QStringLiteral("coalesce(sum(PaidCents) - sum(RefundCents), 0), coalesce(sum(GoodsCents), 0), "
                           "coalesce(sum(PaidOrders), 0), coalesce(sum(CostPostageCents), 0), "
                           "coalesce(sum(UncostedItems), 0)"),
            TReportDays::kByTitle, split, choices);
        TSqliteStatement& rows = *sums;
        if (!rows.Next()) {
            error = db.LastError();
            return false;
        }
        TPeriodProfit& profit = profits[p];
        profit.NetCents = rows.Int64(0);
        profit.CostCents = options.CostCents(rows.Int64(1), rows.Int64(2), rows.Int64(3));
        profit.Uncosted = rows.Int64(4);
        for (const auto& [from, to] : split.Pieces) {
            TOrderSelection piece = statuses;
            piece.AddRange(TOrderSelection::TTimeColumn::OrderCreateDate, from, to);
            TProfitFigures figures;
            if (!ComputeProfit(db, ordersTable, piece, options, figures, &error, stop))
                return false;
            profit.NetCents += figures.NetCents;
            profit.CostCents += figures.CostCents();
            profit.Uncosted += figures.UncostedItems;
        }
    }
    served = true;
    return true;
}

struct TOrderRow
{
    qint64 Created = 0;
    qint64 PaidCents = 0;
    qint64 OrderRefundCents = 0; ///< the order report's figure, where RefundGiven
    qint64 ItemPaidCents = 0;
    qint64 ItemRefundCents = 0;
    int Buyer = -1; ///< -1: not named in full
    int Province = 0;
    int Title = 0;
    int ItemCount = 0;
    int NextSameId = -1; ///< another order of the same number (items link by number alone)
    quint64 NumberKey = 0; ///< the order number as a number, where it is digits
    bool Shadowed = false; ///< a later row has the same number (and heads their chain)
    bool InPiece = false; ///< of the range, in a part of a day or a stale day: its items are read beside the summaries
    quint8 Periods = 0; ///< bit per TPeriod
    bool Paid = false;
    bool RefundGiven = false;
    bool ItemRefundGiven = false;

    bool HasRefundData() const { return RefundGiven || ItemRefundGiven; }
    qint64 RefundCents() const { return RefundGiven ? OrderRefundCents : ItemRefundGiven ? ItemRefundCents : 0; }
};

// The orders as one reader read them: the rows, with buyers, provinces and titles numbered by its own tables, and
// the rows whose order number is not digits with that number (the merge links a second reader's rows by number).
struct TReadOrders
{
    std::vector<TOrderRow> Rows;
    TFigureTextIds Buyers, Provinces, Titles;
    TFigureTextStore NumberTexts;
    std::vector<std::pair<size_t, std::string_view>> TextNumbers;
};

struct TItemRow
{
    int Order;
    int Title;
    qint64 PaidCents;
    qint64 RefundCents;
    bool RefundGiven;
};

struct TBuyerSum
{
    qint64 Orders = 0;
    qint64 NetCents = 0;
    qint64 First = 0;
    qint64 Last = 0;
};

// Sums by text id; only the ids something was added to take part.
struct TSumsById
{
    std::vector<qint64> Sums;
    std::vector<bool> Present;
    void Add(int id, qint64 value)
    {
        if (size_t(id) >= Sums.size()) {
            Sums.resize(size_t(id) + 1, 0);
            Present.resize(size_t(id) + 1, false);
        }
        Sums[size_t(id)] += value;
        Present[size_t(id)] = true;
    }
};

QList<TFigurePoint> Largest(const TSumsById& sums, const TFigureTextIds& names, const QString& empty)
{
    std::vector<std::pair<int, qint64>> all;
    for (size_t id = 0; id < sums.Sums.size(); ++id)
        if (sums.Present[id])
            all.emplace_back(int(id), sums.Sums[id]);
    const size_t n = std::min(all.size(), size_t(kTop));
    std::partial_sort(all.begin(), all.begin() + n, all.end(), [&names](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : names.At(a.first) < names.At(b.first);
    });
    QList<TFigurePoint> points;
    for (size_t i = 0; i < n; ++i) {
        const QString name = names.At(all[i].first);
        points << TFigurePoint {name.isEmpty() ? empty : name, all[i].second};
    }
    return points;
}

QString StoreText(qint64 seconds)
{
    return DateTimeToStoreText(DateTimeOfSeconds(seconds));
}
} // namespace

const QList<TShopFigureInfo>& ShopFigureInfos()
{
    static const QList<TShopFigureInfo> infos {
        {TShopFigure::Sales, "sales", QStringLiteral("销售额"), TFigureForm::Money, false},
        {TShopFigure::Net, "net", QStringLiteral("净额"), TFigureForm::Money, false},
        {TShopFigure::Orders, "orders", QStringLiteral("订单数"), TFigureForm::Count, false},
        {TShopFigure::AverageNet, "average_net", QStringLiteral("客单价"), TFigureForm::Money, false},
        {TShopFigure::Refund, "refund", QStringLiteral("退款额"), TFigureForm::Money, true},
        {TShopFigure::RefundRate, "refund_rate", QStringLiteral("退款率"), TFigureForm::Percent, true},
        {TShopFigure::Buyers, "buyers", QStringLiteral("支付买家数"), TFigureForm::Count, false},
        {TShopFigure::RepeatRate, "repeat_rate", QStringLiteral("复购率"), TFigureForm::Percent, false},
        {TShopFigure::GrossProfit, "gross_profit", QStringLiteral("毛利"), TFigureForm::Money, false},
    };
    return infos;
}

TDateRange TShopFigures::LastThirtyDays(const QDateTime& now)
{
    const TDateRange yesterday = TDateRange::Day(now, 1);
    return {DateTimeFromParts(now.date().addDays(-30), QTime(0, 0)), yesterday.End};
}

TDateRange TShopFigures::PreviousPeriod(const TDateRange& range)
{
    const qint64 start = SecondsOf(range.Start);
    const qint64 length = SecondsOf(range.End) - start + 1;
    return {DateTimeOfSeconds(start - length), DateTimeOfSeconds(start - 1)};
}

TDateRange TShopFigures::YearBefore(const TDateRange& range)
{
    auto back = [](TDateTime value) {
        QDate date;
        QTime time;
        SplitDateTime(value, date, time);
        return DateTimeFromParts(date.addYears(-1), QTime(0, 0).addSecs(time.msecsSinceStartOfDay() / 1000));
    };
    return {back(range.Start), back(range.End)};
}

bool TShopFigures::HasCostTable(TSqliteDatabase& db, const QString& ordersTable)
{
    // 毛利 hook: the cost table is being added beside the orders table under this name.
    const QString costs = QStringLiteral("QmCosts_") + ordersTable;
    if (!db.HasTable(costs))
        return false;
    TSqliteStatement any(db, QStringLiteral("select 1 from %1 limit 1").arg(costs));
    return any.Next();
}

bool TShopFigures::Compute(TSqliteDatabase& db, const QString& ordersTable, const TShopFigureChoices& choices,
    const TStopFlag* stop, TSqliteDatabase* secondDb)
{
    FChoices = choices;
    FErrorText.clear();
    const TDateRange current {WholeSeconds(choices.Start), WholeSeconds(choices.End)};
    const std::array<TDateRange, 3> ranges {current, PreviousPeriod(current), YearBefore(current)};
    std::array<qint64, 3> starts {}, ends {};
    for (size_t p = 0; p < 3; ++p) {
        FPeriods[p] = TPeriodFigures();
        FPeriods[p].Start = ranges[p].Start;
        FPeriods[p].End = ranges[p].End;
        starts[p] = SecondsOf(ranges[p].Start);
        ends[p] = SecondsOf(ranges[p].End);
    }
    FHasCosts = HasCostTable(db, ordersTable);
    auto fail = [&](const QString& what) {
        FErrorText = stop && stop->Requested() ? QStringLiteral("已取消") : what + db.LastError();
        return false;
    };

    // The spans to read: the periods, joined where they overlap or touch (a range over a year overlaps its year
    // before), each read once.
    std::vector<std::pair<qint64, qint64>> spans;
    {
        std::array<size_t, 3> order {0, 1, 2};
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return starts[a] < starts[b]; });
        for (size_t p : order) {
            if (!spans.empty() && starts[p] <= spans.back().second + 1)
                spans.back().second = std::max(spans.back().second, ends[p]);
            else
                spans.emplace_back(starts[p], ends[p]);
        }
    }
    qint64 firstStored = -1, lastStored = -1;
    {
        TSqliteStatement span(db,
            QStringLiteral("select (select min(OrderCreateDate) from %1), (select max(OrderCreateDate) from %1)")
                .arg(ordersTable));
        if (!span.IsValid())
            return fail(QStringLiteral("无法读取订单: "));
        if (span.Next()) {
            firstStored = SecondsOfText(span.TextView(0));
            lastStored = SecondsOfText(span.TextView(1));
        }
    }

    const QString info = TItemTables::OrderInfoTable(ordersTable);
    bool orderRefunds = db.HasTable(info);
    if (orderRefunds) {
        // Without any refund from the order report the lookup per order would find nothing.
        TSqliteStatement any(db, QStringLiteral("select 1 from %1 where Refund is not null limit 1").arg(info));
        orderRefunds = any.Next();
    }
    const QString refundColumn = orderRefunds
        ? QStringLiteral("(select r.Refund from %1 r where r.OrderID = o.OrderID and r.OrderCreateDate = "
                         "o.OrderCreateDate)")
              .arg(info)
        : QStringLiteral("null");
    TReadOrders ours;
    std::vector<TOrderRow>& rows = ours.Rows;
    TFigureTextIds &buyers = ours.Buyers, &provinces = ours.Provinces, &titles = ours.Titles;
    TOrderNumberTable byNumber;
    const QString paidOnly = choices.PaidOnly ? OrderMoney::PaidOnlyCondition() : QString();
    std::vector<TOrderSelection> spanWheres;
    std::vector<bool> wholeSpans;
    for (const auto& [from, to] : spans) {
        // A span that holds the whole store is read straight through the table rather than through the index.
        const bool whole = firstStored >= 0 && lastStored >= 0 && from <= firstStored && lastStored <= to;
        TOrderSelection where;
        where.AddIn(TOrderSelection::TColumn::OrderStatus, choices.Statuses);
        if (!whole)
            where.AddRange(
                TOrderSelection::TTimeColumn::OrderCreateDate, DateTimeOfSeconds(from), DateTimeOfSeconds(to));
        spanWheres.push_back(where);
        wholeSpans.push_back(whole);
    }

    // 毛利 from the reports' day summaries where they can give it, else by a profit scan that reads every item of the
    // spans once more; on the second connection while this thread reads the orders, where there is one. Once the
    // summaries gave it, that connection goes on to read the whole store's item table into the pipe.
    std::array<TPeriodProfit, 3> profits;
    bool profitOk = true;
    bool profitsServed = false;
    QString profitError;
    const TProfitOptions profitOptions = TProfitOptions::Current(choices.PaidOnly);
    const QString itemTable = TItemTables::ItemsTable(ordersTable);
    const bool hasItems = db.HasTable(itemTable);
    // The item ranking from the reports' day summaries where they hold the range's whole days: items are then read
    // for the orders of the rest alone (the parts of days at its ends, stale days), and every order's item refunds
    // from the refunded items.
    TDaySplit rankSplit;
    bool rankFromDays = false;
    TOrderRefunds itemRefunds;
    std::vector<std::pair<qint64, qint64>> rankPieces;
    if (hasItems) {
        TReportDays days(db, ordersTable);
        if (days.IsUsable() && !days.Split(ranges[0].Start, ranges[0].End, rankSplit, rankFromDays))
            return fail(QStringLiteral("无法读取订单: "));
        if (rankFromDays && !itemRefunds.LoadItemRefunds(db, ordersTable))
            return fail(QStringLiteral("无法读取宝贝: "));
        for (const auto& [from, to] : rankSplit.Pieces)
            rankPieces.emplace_back(SecondsOf(from), SecondsOf(to));
    }
    std::unique_ptr<TItemPipe> pipe;
    const bool wholeStore = std::find(wholeSpans.begin(), wholeSpans.end(), true) != wholeSpans.end();
    if (secondDb && wholeStore && hasItems && !rankFromDays)
        pipe = std::make_unique<TItemPipe>();
    std::function<void(TSqliteDatabase&)> secondWork = [&](TSqliteDatabase& on) {
        if (FHasCosts) {
            profitOk = SummaryPeriodProfits(
                on, ordersTable, choices, profitOptions, ranges, profits, profitError, stop, profitsServed);
            if (profitOk && !profitsServed) {
                // The profit scan keeps this connection: this thread reads the items itself meanwhile.
                if (pipe)
                    pipe->Decline();
                profitOk = ComputePeriodProfits(
                    on, ordersTable, spanWheres, profitOptions, starts, ends, profits, profitError, stop);
            }
        }
        if (!pipe)
            return;
        if (profitOk)
            PipeItems(on, itemTable, *pipe, stop);
        else
            pipe->Decline();
    };
    // Reads span `s` (its rows with rowids `from` to `to` where `byRowId`) into `into`; with `numbers`, links the rows
    // of one number as they come (this thread's own reader), without, keeps the numbers that are not digits.
    auto readOrders = [&](TSqliteDatabase& on, size_t s, bool byRowId, qint64 from, qint64 to, TReadOrders& into,
                          TOrderNumberTable* numbers, QString& error) {
        const bool whole = wholeSpans[s];
        const TOrderSelection& where = spanWheres[s];
        TSqliteStatement scan(on,
            QStringLiteral("select OrderCreateDate, OrderPayDate, ActuallyPaid, Username, province, ItemTitle, "
                           "OrderID, %1 from %2 o%3")
                    .arg(refundColumn, ordersTable, whole ? QStringLiteral(" not indexed") : QString())
                + where.Where() + paidOnly + (byRowId ? QStringLiteral(" and o.rowid between ? and ?") : QString()));
        if (!scan.IsValid()) {
            error = on.LastError();
            return false;
        }
        const int next = where.Bind(scan);
        if (byRowId) {
            scan.Bind(next, from);
            scan.Bind(next + 1, to);
        }
        int count = 0;
        TDayCache dayCache;
        while (scan.Next()) {
            if (++count % kStopEvery == 0 && stop && stop->Requested())
                return false;
            TOrderRow row;
            row.Created = SecondsOfText(scan.TextView(0), dayCache);
            if (row.Created < 0)
                continue;
            for (size_t p = 0; p < 3; ++p)
                if (starts[p] <= row.Created && row.Created <= ends[p])
                    row.Periods |= quint8(1u << p);
            if (!row.Periods)
                continue;
            row.Paid = !scan.TextView(1).isEmpty();
            row.PaidCents = CentsOf(scan.Double(2));
            if (row.Paid) {
                const QByteArrayView name = scan.TextView(3);
                if (!name.isEmpty() && !name.contains('*'))
                    row.Buyer = into.Buyers.Find(name);
            }
            row.Province = into.Provinces.Find(scan.TextView(4));
            row.Title = into.Titles.Find(scan.TextView(5));
            if (scan.Type(7) != TSqliteStatement::TType::Null) {
                row.RefundGiven = true;
                row.OrderRefundCents = CentsOf(scan.Double(7));
            }
            const QByteArrayView number = scan.TextView(6);
            if (rankFromDays) {
                row.ItemRefundGiven = itemRefunds.Find(number, {}, row.ItemRefundCents);
                if (row.Periods & 1u)
                    row.InPiece = std::any_of(rankPieces.begin(), rankPieces.end(),
                        [&](const auto& piece) { return piece.first <= row.Created && row.Created <= piece.second; });
            }
            const size_t index = into.Rows.size();
            const bool digits = TOrderNumberTable::Numeric(number, row.NumberKey);
            if (numbers) {
                row.NextSameId = numbers->Add(number, int(index));
                if (row.NextSameId >= 0)
                    into.Rows[size_t(row.NextSameId)].Shadowed = true;
            } else if (!digits) {
                into.TextNumbers.emplace_back(index, into.NumberTexts.Keep(number));
            }
            into.Rows.push_back(row);
        }
        if (scan.HasError()) {
            error = on.LastError();
            return false;
        }
        return true;
    };
    // The whole store's span in two halves by rowid, the second read on the second connection meanwhile (before
    // its other work), where this thread would otherwise read every order alone.
    size_t halved = spans.size();
    qint64 firstRowId = 0, lastRowId = -1;
    if (secondDb && !pipe) {
        const auto whole = std::find(wholeSpans.begin(), wholeSpans.end(), true);
        if (whole != wholeSpans.end() && db.RowIdSpan(ordersTable, firstRowId, lastRowId) && lastRowId > firstRowId)
            halved = size_t(whole - wholeSpans.begin());
    }
    const qint64 middleRowId = firstRowId + (lastRowId - firstRowId) / 2;
    TReadOrders otherHalf;
    bool otherHalfOk = true;
    QString otherHalfError;
    std::promise<void> otherHalfRead;
    std::future<void> otherHalfDone = otherHalfRead.get_future();
    if (halved < spans.size()) {
        const auto rest = secondWork;
        secondWork = [&, rest](TSqliteDatabase& on) {
            otherHalfOk = readOrders(on, halved, true, middleRowId + 1, lastRowId, otherHalf, nullptr, otherHalfError);
            otherHalfRead.set_value();
            rest(on);
        };
    }
    TConnectionThread secondThread;
    const bool onSecond = secondDb && (FHasCosts || pipe || halved < spans.size());
    if (onSecond)
        secondThread.Start(*secondDb, secondWork);
    // The pipe is given up (its reader let go) before the reader is joined, on every way out.
    const std::unique_ptr<TItemPipe, void (*)(TItemPipe*)> giveUp(pipe.get(), [](TItemPipe* held) {
        if (held)
            held->GiveUp();
    });

    for (size_t s = 0; s < spans.size(); ++s) {
        QString error;
        if (!readOrders(db, s, s == halved, firstRowId, middleRowId, ours, &byNumber, error))
            return fail(QStringLiteral("无法读取订单: "));
        if (s != halved)
            continue;
        otherHalfDone.wait();
        if (!otherHalfOk) {
            FErrorText = stop && stop->Requested() ? QStringLiteral("已取消")
                                                   : QStringLiteral("无法读取订单: ") + otherHalfError;
            return false;
        }
        // The other half's rows after this one's, their texts renumbered and their numbers linked as if read here.
        auto renumber = [](const TFigureTextIds& from, TFigureTextIds& to) {
            std::vector<int> ids(size_t(from.Count()));
            for (int id = 0; id < from.Count(); ++id)
                ids[size_t(id)] = to.Find(from.View(id));
            return ids;
        };
        const std::vector<int> buyerIds = renumber(otherHalf.Buyers, buyers);
        const std::vector<int> provinceIds = renumber(otherHalf.Provinces, provinces);
        const std::vector<int> titleIds = renumber(otherHalf.Titles, titles);
        rows.reserve(rows.size() + otherHalf.Rows.size());
        auto text = otherHalf.TextNumbers.begin();
        for (size_t i = 0; i < otherHalf.Rows.size(); ++i) {
            TOrderRow row = otherHalf.Rows[i];
            if (row.Buyer >= 0)
                row.Buyer = buyerIds[size_t(row.Buyer)];
            row.Province = provinceIds[size_t(row.Province)];
            row.Title = titleIds[size_t(row.Title)];
            const int index = int(rows.size());
            if (text != otherHalf.TextNumbers.end() && text->first == i) {
                row.NextSameId =
                    byNumber.Add(QByteArrayView(text->second.data(), qsizetype(text->second.size())), index);
                ++text;
            } else {
                row.NextSameId = byNumber.AddNumber(row.NumberKey, index);
            }
            if (row.NextSameId >= 0)
                rows[size_t(row.NextSameId)].Shadowed = true;
            rows.push_back(row);
        }
        otherHalf = TReadOrders();
    }

    // The items of those orders: their refunds stand for an order the order report gave none for, and their
    // titles make the item ranking.
    std::vector<TItemRow> items; ///< of orders whose refund the order report gives: shared out once all are read
    TSumsById provinceNet, titleNet;
    // The pieces' orders, where the summaries give the rest: their items alone are read.
    std::vector<TOrderSelection> pieceWheres;
    const bool anyInPiece = std::any_of(rows.begin(), rows.end(), [](const TOrderRow& row) { return row.InPiece; });
    for (const auto& [from, to] : rankSplit.Pieces) {
        if (!anyInPiece)
            break;
        TOrderSelection where;
        where.AddIn(TOrderSelection::TColumn::OrderStatus, choices.Statuses);
        where.AddRange(TOrderSelection::TTimeColumn::OrderCreateDate, from, to);
        pieceWheres.push_back(where);
    }
    if (!rows.empty() && hasItems && (!rankFromDays || !pieceWheres.empty())) {
        auto addItem = [&](int first, int title, qint64 paid, bool refundGiven, qint64 refund) {
            for (int r = first; r >= 0; r = rows[size_t(r)].NextSameId) {
                TOrderRow& row = rows[size_t(r)];
                // Beside the summaries only an order of the pieces takes its items (refunds came with the orders).
                if (rankFromDays && !row.InPiece)
                    continue;
                row.ItemPaidCents += paid;
                ++row.ItemCount;
                if (refundGiven && !rankFromDays) {
                    row.ItemRefundGiven = true;
                    row.ItemRefundCents += refund;
                }
                if (!(row.Periods & 1u))
                    continue;
                if (row.RefundGiven)
                    items.push_back({r, title, paid, refund, refundGiven});
                else
                    titleNet.Add(title, paid - refund);
            }
        };
        qint64 lastFound = -1;
        auto findRow = [&](quint64 key, QByteArrayView number) {
            if (key == 0)
                return byNumber.Find(number);
            return int(NearbyOrderIndex(
                lastFound, rows.size(), [&](size_t i) { return rows[i].NumberKey == key && !rows[i].Shadowed; },
                [&] { return qint64(byNumber.FindNumber(key)); }));
        };
        bool piped = false;
        if (pipe) {
            TItemChunk chunk;
            std::vector<int> titleOf; ///< the reader's title numbers to this thread's
            while (pipe->Take(chunk)) {
                if (stop && stop->Requested())
                    return fail(QString());
                for (const auto& [id, text] : chunk.NewTitles) {
                    if (size_t(id) >= titleOf.size())
                        titleOf.resize(size_t(id) + 1, 0);
                    titleOf[size_t(id)] = titles.Find(text);
                }
                for (const TPipedItem& item : chunk.Items) {
                    const QByteArrayView number = item.NumberKey != 0
                        ? QByteArrayView()
                        : QByteArrayView(chunk.NumberTexts.constData() + item.TextAt, qsizetype(item.TextLength));
                    const int row = findRow(item.NumberKey, number);
                    if (row >= 0)
                        addItem(row, titleOf[size_t(item.Title)], item.PaidCents, item.RefundGiven, item.RefundCents);
                }
            }
            piped = !pipe->Declined();
            if (piped)
                secondThread.Join();
            // A stop interrupts the reader's statement too: that is the stop, not a failure to read.
            if (stop && stop->Requested())
                return fail(QString());
            if (const QString error = pipe->Error(); !error.isEmpty()) {
                FErrorText = QStringLiteral("无法读取宝贝: ") + error;
                return false;
            }
        }
        if (!piped) {
            qint64 itemRows = 0;
            {
                TSqliteStatement size(db, QStringLiteral("select max(rowid) from %1").arg(itemTable));
                if (size.Next())
                    itemRows = size.Int64(0);
            }
            // A few orders: their items found through the order-number index, in one statement (one read lock, not
            // one a lookup). Many: the item table read straight through.
            QString sql = QStringLiteral("select MainOrderID, Title, Paid, Payable, Refund from %1").arg(itemTable);
            const std::vector<TOrderSelection>& wheres = rankFromDays ? pieceWheres : spanWheres;
            const bool fewOrders = rankFromDays || qint64(byNumber.Count()) * 8 < itemRows;
            if (fewOrders) {
                QStringList selects;
                for (const TOrderSelection& where : wheres)
                    selects << QStringLiteral("select OrderID from %1").arg(ordersTable) + where.Where() + paidOnly;
                sql += QStringLiteral(" where MainOrderID in (%1)").arg(selects.join(QStringLiteral(" union ")));
            }
            TSqliteStatement q(db, sql);
            if (!q.IsValid())
                return fail(QStringLiteral("无法读取宝贝: "));
            if (fewOrders) {
                int next = 1;
                for (const TOrderSelection& where : wheres)
                    next = where.Bind(q, next);
            }
            int read = 0;
            while (q.Next()) {
                if (++read % kStopEvery == 0 && stop && stop->Requested())
                    return fail(QString());
                const QByteArrayView number = q.TextView(0);
                quint64 key = 0;
                TOrderNumberTable::Numeric(number, key);
                const int row = findRow(key, number);
                if (row < 0)
                    continue;
                const bool refundGiven = q.Type(4) != TSqliteStatement::TType::Null;
                addItem(row, titles.Find(q.TextView(1)), OrderMoney::RankedItemPaidCents(q, 2, 3), refundGiven,
                    refundGiven ? CentsOf(q.Double(4)) : 0);
            }
            if (q.HasError())
                return fail(QStringLiteral("无法读取宝贝: "));
        }
    }

    // The whole days' item ranking, as the summaries keep it for each status and title.
    if (rankFromDays) {
        const std::unique_ptr<TSqliteStatement> rankRows = WholeDayRows(
            db, ordersTable, QStringLiteral("ItemTitle, RankNetCents"), TReportDays::kByItem, rankSplit, choices);
        TSqliteStatement& ranked = *rankRows;
        while (ranked.Next())
            titleNet.Add(titles.Find(ranked.TextView(0)), ranked.Int64(1));
        if (!ranked.IsValid() || ranked.HasError())
            return fail(QStringLiteral("无法读取宝贝: "));
    }

    // Everything added up from the rows.
    const qint64 firstDay = starts[0] / kDay;
    const QDate startDate = QDate::fromJulianDay(firstDay);
    const QDate endDate = QDate::fromJulianDay(ends[0] / kDay);
    FTrendByMonth = startDate.daysTo(endDate) + 1 > kTrendDaysAtMost;
    auto monthIndex = [](const QDate& date) { return date.year() * 12 + date.month() - 1; };
    const int firstMonth = monthIndex(startDate);
    const int points = FTrendByMonth ? monthIndex(endDate) - firstMonth + 1 : int(startDate.daysTo(endDate)) + 1;
    std::vector<qint64> trend(size_t(std::max(points, 0)), 0);
    FOrdersByHour.fill(0);
    // Buyer ids are dense: a slot each, for the periods that have paid orders.
    std::array<std::vector<TBuyerSum>, 3> buyerSums;
    for (auto& sums : buyerSums)
        sums.resize(size_t(buyers.Count()));
    std::array<bool, 3> unnamed {false, false, false};
    for (const TOrderRow& row : rows) {
        const qint64 refund = row.RefundCents();
        const qint64 net = row.PaidCents - refund;
        for (size_t p = 0; p < 3; ++p) {
            if (!(row.Periods & (1u << p)))
                continue;
            TPeriodFigures& period = FPeriods[p];
            ++period.Orders;
            period.PaidCents += row.PaidCents;
            period.RefundCents += refund;
            if (!row.HasRefundData())
                ++period.NoRefundData;
            if (!row.Paid)
                continue;
            ++period.PaidOrders;
            if (row.Buyer < 0) {
                unnamed[p] = true;
                continue;
            }
            TBuyerSum& buyer = buyerSums[p][size_t(row.Buyer)];
            buyer.First = buyer.Orders == 0 ? row.Created : std::min(buyer.First, row.Created);
            buyer.Last = std::max(buyer.Last, row.Created);
            ++buyer.Orders;
            buyer.NetCents += net;
        }
        if (!(row.Periods & 1u))
            continue;
        const QDate day = QDate::fromJulianDay(row.Created / kDay);
        const int point = FTrendByMonth ? monthIndex(day) - firstMonth : int(row.Created / kDay - firstDay);
        if (point >= 0 && point < points)
            trend[size_t(point)] += net;
        ++FOrdersByHour[size_t(row.Created % kDay / 3600)];
        provinceNet.Add(row.Province, net);
        if (row.ItemCount == 0 && (!rankFromDays || row.InPiece))
            titleNet.Add(row.Title, net);
    }
    // An item's net is its paid less its own refund (added up as the items were read), except in an order whose
    // refund only the order report gives: that refund is shared among its items by what each was paid.
    for (const TItemRow& item : items) {
        const TOrderRow& row = rows[size_t(item.Order)];
        qint64 refund = item.RefundCents;
        if (!row.ItemRefundGiven) {
            refund =
                OrderMoney::SharedRefundCents(row.OrderRefundCents, item.PaidCents, row.ItemPaidCents, row.ItemCount);
        }
        titleNet.Add(item.Title, item.PaidCents - refund);
    }
    for (size_t p = 0; p < 3; ++p) {
        TPeriodFigures& period = FPeriods[p];
        period.BuyersKnown = !unnamed[p];
        if (!period.BuyersKnown)
            continue;
        for (const TBuyerSum& buyer : buyerSums[p]) {
            period.Buyers += buyer.Orders > 0 ? 1 : 0;
            period.RepeatBuyers += buyer.Orders > 1 ? 1 : 0;
        }
    }

    FTrend.clear();
    for (int i = 0; i < points; ++i) {
        const QString label = FTrendByMonth
            ? QDate(startDate.year(), startDate.month(), 1).addMonths(i).toString(QStringLiteral("yyyy-MM"))
            : startDate.addDays(i).toString(
                startDate.year() == endDate.year() ? QStringLiteral("MM-dd") : QStringLiteral("yyyy-MM-dd"));
        FTrend << TFigurePoint {label, trend[size_t(i)]};
    }
    FTopItems = Largest(titleNet, titles, QStringLiteral("(无标题)"));
    FTopProvinces = Largest(provinceNet, provinces, QStringLiteral("(未知)"));
    FRepeatBuyers.clear();
    if (FPeriods[0].BuyersKnown) {
        for (size_t buyer = 0; buyer < buyerSums[0].size(); ++buyer) {
            const TBuyerSum& sum = buyerSums[0][buyer];
            if (sum.Orders > 1)
                FRepeatBuyers << TRepeatBuyer {
                    buyers.At(int(buyer)), sum.Orders, sum.NetCents, StoreText(sum.First), StoreText(sum.Last)};
        }
        std::sort(FRepeatBuyers.begin(), FRepeatBuyers.end(), [](const TRepeatBuyer& a, const TRepeatBuyer& b) {
            if (a.Orders != b.Orders)
                return a.Orders > b.Orders;
            return a.NetCents != b.NetCents ? a.NetCents > b.NetCents : a.Name < b.Name;
        });
    }
    // 毛利 from the seller's costs; none for a period where some item sold has no cost.
    if (FHasCosts) {
        if (onSecond) {
            // Its items were taken, or none were wanted (no order read): a reader still at it stops.
            if (pipe)
                pipe->GiveUp();
            secondThread.Join();
        } else
            secondWork(db);
        if (!profitOk) {
            FErrorText = stop && stop->Requested() ? QStringLiteral("已取消") : profitError;
            return false;
        }
        for (size_t p = 0; p < 3; ++p)
            if (profits[p].Uncosted == 0)
                FPeriods[p].GrossProfitCents = profits[p].NetCents - profits[p].CostCents;
    }
    return true;
}

std::optional<double> TShopFigures::Value(const TPeriodFigures& period, TShopFigure figure)
{
    switch (figure) {
    case TShopFigure::Sales:
        return period.PaidCents / 100.0;
    case TShopFigure::Net:
        return period.NetCents() / 100.0;
    case TShopFigure::Orders:
        return double(period.Orders);
    case TShopFigure::AverageNet:
        if (period.PaidOrders == 0)
            return std::nullopt;
        return period.NetCents() / 100.0 / double(period.PaidOrders);
    case TShopFigure::Refund:
        return period.RefundCents / 100.0;
    case TShopFigure::RefundRate:
        if (period.PaidCents == 0)
            return std::nullopt;
        return 100.0 * double(period.RefundCents) / double(period.PaidCents);
    case TShopFigure::Buyers:
        if (!period.BuyersKnown)
            return std::nullopt;
        return double(period.Buyers);
    case TShopFigure::RepeatRate:
        if (!period.BuyersKnown || period.Buyers == 0)
            return std::nullopt;
        return 100.0 * double(period.RepeatBuyers) / double(period.Buyers);
    case TShopFigure::GrossProfit:
        if (!period.GrossProfitCents)
            return std::nullopt;
        return *period.GrossProfitCents / 100.0;
    }
    return std::nullopt;
}

std::optional<double> TShopFigures::Change(TShopFigure figure, TPeriod earlier) const
{
    const TPeriodFigures& before = Period(earlier);
    if (earlier == TPeriod::Current || before.Orders == 0)
        return std::nullopt;
    const std::optional<double> now = Value(figure);
    const std::optional<double> then = Value(before, figure);
    if (!now || !then || *then == 0)
        return std::nullopt;
    return 100.0 * (*now - *then) / std::abs(*then);
}

QString TShopFigures::ValueText(TShopFigure figure, TPeriod period) const
{
    const TPeriodFigures& figures = Period(period);
    const std::optional<double> value = Value(figures, figure);
    if (!value) {
        if ((figure == TShopFigure::Buyers || figure == TShopFigure::RepeatRate) && !figures.BuyersKnown)
            return QStringLiteral("无买家数据");
        return QStringLiteral("-");
    }
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    for (const TShopFigureInfo& info : ShopFigureInfos()) {
        if (info.Figure != figure)
            continue;
        switch (info.Form) {
        case TFigureForm::Money:
            return chinese.toString(*value, 'f', 2) + QStringLiteral(" 元");
        case TFigureForm::Count:
            return chinese.toString(qint64(*value));
        case TFigureForm::Percent:
            return QString::number(*value, 'f', 2) + QLatin1Char('%');
        }
    }
    return {};
}

QString TShopFigures::ChangeText(TShopFigure figure, TPeriod earlier) const
{
    const std::optional<double> change = Change(figure, earlier);
    if (!change)
        return {};
    const double rounded = std::round(*change * 10) / 10;
    return (rounded > 0 ? QStringLiteral("+") : QString()) + QString::number(rounded == 0 ? 0.0 : rounded, 'f', 1)
        + QLatin1Char('%');
}

QString TShopFigures::RangeText(TDateTime start, TDateTime end)
{
    const QString from = DateTimeToStoreText(start);
    const QString to = DateTimeToStoreText(end);
    const bool wholeDays = from.endsWith(QLatin1String("00:00:00")) && to.endsWith(QLatin1String("23:59:59"));
    return wholeDays ? QStringLiteral("%1 至 %2").arg(from.left(10), to.left(10))
                     : QStringLiteral("%1 至 %2").arg(from, to);
}
