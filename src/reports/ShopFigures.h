#pragma once

#include "base/DateRange.h"
#include "base/WorkerProgress.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

class TSqliteDatabase;

/// Which orders the figures take: created within the range (both ends inclusive, whole seconds), of the statuses
/// (all when empty), and with paid-only only those with a payment time. A plain value: any thread.
struct TShopFigureChoices
{
    TDateTime Start = 0;
    TDateTime End = 0;
    QStringList Statuses;
    bool PaidOnly = false;
};

/// The sums of one period, money in whole cents (store/OrderMoney.h says what paid and refunded are).
struct TPeriodFigures
{
    TDateTime Start = 0;
    TDateTime End = 0;
    qint64 Orders = 0;
    qint64 PaidOrders = 0; ///< orders with a payment time
    qint64 PaidCents = 0;
    qint64 RefundCents = 0;
    qint64 NoRefundData = 0; ///< orders the store has no refund figure for (counted as 0)
    /// Every paid order names its buyer in full (not empty, not masked with '*'). A masked name may stand for
    /// many buyers and a missing one for any, so buyer counts over such orders would be guesses: without it the
    /// buyer figures say 无买家数据.
    bool BuyersKnown = false;
    qint64 Buyers = 0; ///< buyers with a paid order
    qint64 RepeatBuyers = 0; ///< buyers with more than one paid order
    /// 毛利 hook: the cost table's profit function fills this in; empty while the shop has no cost table.
    std::optional<qint64> GrossProfitCents;

    qint64 NetCents() const { return PaidCents - RefundCents; }
};

/// The figures of the dashboard and the summary, in the order they are shown.
enum class TShopFigure { Sales, Net, Orders, AverageNet, Refund, RefundRate, Buyers, RepeatRate, GrossProfit };
enum class TFigureForm { Money, Count, Percent };
struct TShopFigureInfo
{
    TShopFigure Figure;
    const char* Key; ///< the English key of the CSV and JSON files
    QString Caption;
    TFigureForm Form;
    bool HigherIsWorse; ///< refunds: a rise is bad news
};
/// Every figure; GrossProfit last, shown only where the shop has costs.
const QList<TShopFigureInfo>& ShopFigureInfos();

/// One point of the trend (a day or a month), one bar of a top-10 list, one repeat buyer.
struct TFigurePoint
{
    QString Label;
    qint64 Cents = 0;
};
struct TRepeatBuyer
{
    QString Name;
    qint64 Orders = 0; ///< paid orders in the range
    qint64 NetCents = 0;
    QString FirstOrder; ///< creation time, "yyyy-MM-dd hh:mm:ss"
    QString LastOrder;
};

/// The seller's figures for a shop and a range, with the same figures for the period of the same length just
/// before (环比) and the same dates a year before (同比); the trend of net sales, the top 10 items and provinces by
/// net, orders by hour and the repeat buyers of the range. Compute reads each span of the orders once (the three
/// periods in one read where they overlap) and adds everything up in memory.
/// Built on one thread (a worker's connection), then read-only: any thread may read it.
class TShopFigures
{
public:
    enum class TPeriod { Current, Previous, YearBefore };

    /// 最近30天: the 30 whole days ending yesterday, so that every day compared is complete.
    static TDateRange LastThirtyDays(const QDateTime& now);
    /// The period of the same length ending the second before `range` starts.
    static TDateRange PreviousPeriod(const TDateRange& range);
    /// The same dates and times a year before (29 February becomes the 28th).
    static TDateRange YearBefore(const TDateRange& range);
    /// How many item rows the second connection hands over at a time (a few such chunks are held at most).
    static inline size_t PipedItemChunk = 16384;
    /// Whether the shop has a cost table with at least one cost (the 毛利 card shows only then).
    static bool HasCostTable(TSqliteDatabase& db, const QString& ordersTable);

    /// Reads the orders of `ordersTable` (and the tables beside it) on the calling thread's connection, and, where
    /// a second connection to the same store is given (used by no other thread meanwhile), reads there what it can
    /// at the same time (the profit scan). False with ErrorText on a failure, or when `stop` was requested.
    bool Compute(TSqliteDatabase& db, const QString& ordersTable, const TShopFigureChoices& choices,
        const TStopFlag* stop = nullptr, TSqliteDatabase* secondDb = nullptr);
    QString ErrorText() const { return FErrorText; }

    const TShopFigureChoices& Choices() const { return FChoices; }
    const TPeriodFigures& Period(TPeriod period) const { return FPeriods[size_t(period)]; }
    /// A figure of a period: none where it cannot be had (no paid order to divide by, no buyer data, no costs).
    static std::optional<double> Value(const TPeriodFigures& period, TShopFigure figure);
    std::optional<double> Value(TShopFigure figure, TPeriod period = TPeriod::Current) const
    {
        return Value(Period(period), figure);
    }
    /// The change against an earlier period in per cent: none where that period has no orders, either value is
    /// missing or the earlier one is 0.
    std::optional<double> Change(TShopFigure figure, TPeriod earlier) const;
    bool HasCosts() const { return FHasCosts; }

    /// Net sales per day, or per month where the range spans more than 90 days; periods without orders are 0.
    const QList<TFigurePoint>& Trend() const { return FTrend; }
    bool TrendByMonth() const { return FTrendByMonth; }
    /// The 10 largest by net, largest first: items by the item rows' titles (an order without item rows by its
    /// own title), provinces by the order's.
    const QList<TFigurePoint>& TopItems() const { return FTopItems; }
    const QList<TFigurePoint>& TopProvinces() const { return FTopProvinces; }
    const std::array<qint64, 24>& OrdersByHour() const { return FOrdersByHour; }
    /// Buyers with more than one paid order in the range, most orders first; empty without buyer data.
    const QList<TRepeatBuyer>& RepeatBuyers() const { return FRepeatBuyers; }

    /// A figure as the seller reads it: "1,234.50 元", "37", "12.50%", "无买家数据", "-" where there is none.
    QString ValueText(TShopFigure figure, TPeriod period = TPeriod::Current) const;
    /// A change as "+12.3%", "-4.0%", or empty where there is none.
    QString ChangeText(TShopFigure figure, TPeriod earlier) const;
    /// A range as "2026-11-01 至 2026-11-30" (with the times where they are not whole days).
    static QString RangeText(TDateTime start, TDateTime end);

private:
    TShopFigureChoices FChoices;
    std::array<TPeriodFigures, 3> FPeriods;
    bool FHasCosts = false;
    QList<TFigurePoint> FTrend;
    bool FTrendByMonth = false;
    QList<TFigurePoint> FTopItems;
    QList<TFigurePoint> FTopProvinces;
    std::array<qint64, 24> FOrdersByHour {};
    QList<TRepeatBuyer> FRepeatBuyers;
    QString FErrorText;
};
