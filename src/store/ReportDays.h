#pragma once

#include "base/DateTimeValue.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

class TCostLookup;
class TOrderSelection;
class TSqliteDatabase;
class TSqliteStatement;

/// How a range of creation times is read with the summaries (TReportDays::Split): the rows of its whole days that are
/// not stale, and the rest from the orders.
struct TDaySplit
{
    /// The whole days, "yyyy-MM-dd", both inclusive; both empty for every day (no range).
    QString FirstDay;
    QString LastDay;
    /// To read from the orders: the parts of days at the range's ends and the stale days among its whole days.
    std::vector<std::pair<TDateTime, TDateTime>> Pieces;
};

/// What the reports add up, kept per day (QmReportDays_<table>): for each day of creation, and within it for every
/// status, item title and calendar label of the orders (and apart, for every province and status, and the item kinds'
/// lines), their sums (TOrderSums: counts, postage, amount, paid, refunds, orders without refund data; and, where the
/// seller has costs, the goods' cost, the items without one and the postage of the orders that cost, as the profit scan
/// has them), once for all orders and once for the paid ones alone. A report over whole days reads these rows instead
/// of every order of the range. The costs are those of the cost table when the summary was made (CostPrint): a change
/// to it makes the summary again.
///
/// Kept true without costing an import anything but a note: triggers on the orders and on the refunds beside them
/// only mark a changed day stale (QmReportDaysStale_<table>), and the main window builds stale days again a step at
/// a time; a report reads a stale day from the orders. A day's orders are those created from "day 00:00:00" to
/// "day 23:59:59" (as text); an order whose creation time lies in no such range (no date, an odd text) is a stray,
/// counted beside the days, and while there is one the reports read the orders. A store that has no summary yet
/// (an older program's, or a large one converted) gets it built from the newest day down, in steps, before any
/// report uses it. Threads: the connection's.
class TReportDays
{
public:
    TReportDays(TSqliteDatabase& db, const QString& ordersTable);

    static QString TableName(const QString& ordersTable);
    static QString StaleTable(const QString& ordersTable);
    static QString StateTable(const QString& ordersTable);
    /// The rows' Grouping: by calendar label, status and title (the kinds by title, day, month, year and status), or
    /// by province and status (区域排行, which has no rows by title under its groups).
    static constexpr int kByTitle = 0;
    static constexpr int kByProvince = 1;
    /// The item kinds' lines (ItemLineSums.h), by status and the item rows' title and SKU (Sku), by status and
    /// title, and by status and 商家编码 (in ItemTitle); an order without item rows on a line of its own title (its
    /// code too) and no SKU. Orders counts the orders holding the line; ItemCount is the quantity, GoodsCents the
    /// cost of its items that have one. The rows by item title also hold RankNetCents, the net the shop figures rank
    /// items by (paid, else payable, less the item's refund, or its share of a refund only the order report gives;
    /// each order of a number its items).
    static constexpr int kByItemSku = 2;
    static constexpr int kByItem = 3;
    static constexpr int kByCode = 4;
    /// Each paid order's goods cost, items without a cost and postage by its rowid, a day's orders packed into the
    /// Costs of one row (PackOrderCosts; Orders counts them), where the summary holds costs: for the kinds that group
    /// orders by what no other row holds (province and title, hour and title). PaidOnly 0 alone.
    static constexpr int kOrderCost = 5;
    struct TOrderCostEntry
    {
        qint64 RowId = 0;
        qint64 GoodsCents = 0;
        qint64 UncostedItems = 0;
        qint64 PostageCents = 0;
    };
    /// A day's entries, ascending by rowid, as a few bytes each (each number a variable-length integer, the rowid
    /// as the step from the one before).
    static QByteArray PackOrderCosts(const std::vector<TOrderCostEntry>& costs);
    /// Appends the entries of a packed day to `costs`; false for bytes PackOrderCosts did not make.
    static bool UnpackOrderCosts(QByteArrayView packed, std::vector<TOrderCostEntry>& costs);
    /// The rows by title of a month ("yyyy-MM" in Day, its label's first seven characters in LabelDay), added up from
    /// its days once none is stale: for the kinds that need no day, a month is a thirtieth of the rows. Only for a
    /// month of digits ("dddd-dd"): its days then lie from it to the text after it.
    static constexpr int kByTitleMonth = 6;
    /// The rows by title of every status together (OrderStatus NULL): for the kinds by day, month, year or title
    /// without statuses chosen, a row a label and title instead of one a status too.
    static constexpr int kByLabelTitle = 7;
    /// Below this many orders, a summary found missing is built at once; from it on, in steps.
    static constexpr qint64 kBuildWholeBelow = 200000;
    /// Orders read by one BuildStep, which builds whole days: a few days of a small shop, one day of a large one
    /// (about 9,000 orders and 90 ms at ten million orders over three years).
    static constexpr qint64 kStepOrders = 4096;

    /// Creates the tables and triggers unless all are in place; a part lost (a program that knew nothing of them
    /// dropped a trigger) makes them all again from nothing, to be built. True when all is in place.
    bool Create(qint64 buildWholeBelow = kBuildWholeBelow);
    /// Whether the reports can read the summary: in place with this program's columns, built, no stray order.
    bool IsUsable();
    /// Whether the summary's costs are those of the seller's cost table as it stands (after a change the next
    /// BuildStep makes everything again).
    bool CostsCurrent();
    /// Builds the next days, in one transaction: first the walk from the newest day down of a summary not built
    /// yet, then the stale days, newest first, about `orders` orders in all. `done` once nothing is left. False
    /// when the store could not be written (another writer held it): try again later.
    bool BuildStep(bool& done, qint64 orders = kStepOrders);
    /// Builds everything left now (a benchmark's store, a test, a small store).
    bool BuildWhole();
    /// The stale days from `firstDay` to `lastDay` (both inclusive, "yyyy-MM-dd"; all when both are empty),
    /// ascending.
    bool StaleDays(const QString& firstDay, const QString& lastDay, QStringList& days);
    /// Stale days a read of the summary takes from the orders at most: a day's orders through the list index cost
    /// about what its summary rows do, so past a few weeks of them one read of the range's orders is as quick (and
    /// the window soon builds them).
    static constexpr int kStaleDaysReadAtMost = 62;
    /// Splits the range from `start` to `end` (whole seconds, both inclusive; both 0 for every order) for a read
    /// of the summary. `worth` false where that would not read less than the orders of the range do: no whole day,
    /// or more than kStaleDaysReadAtMost stale days. False when SQLite failed.
    bool Split(TDateTime start, TDateTime end, TDaySplit& split, bool& worth);
    /// A statement over the rows of `groupings` (their numbers, "2, 3") in the split's whole days that are not stale,
    /// paid-only or not, with `where`'s conditions (statuses, titles), reading `columns`; its parameters bound.
    std::unique_ptr<TSqliteStatement> WholeDayRows(const QString& columns, const QString& groupings,
        const TDaySplit& split, bool paidOnly, const TOrderSelection& where);
    /// The months whose rows (kByTitleMonth) stand for all of their days' rows among the split's whole days: every
    /// day row of the month lies within them, none is stale and the month's rows are made. Ascending.
    bool WholeMonths(const TDaySplit& split, QStringList& months);
    /// The text after every day of a digit month ("dddd-dd"): its last digit one higher (":" after "9").
    static QString MonthEnd(const QString& month);
    /// Whether every row equals a build of its day from the orders, and the stray count a count of the orders.
    bool Agrees(bool& agrees);
    /// Makes everything again from nothing (after a check found the summaries out of step), built at once below
    /// `buildWholeBelow` orders, in steps from it on.
    bool Rebuild(qint64 buildWholeBelow = kBuildWholeBelow);
    /// For the caller that deletes every order in the same transaction: DropTriggers before the orders' delete,
    /// then Clear, which empties the summary and puts its triggers back.
    bool DropTriggers();
    bool Clear();

private:
    bool Run(const QString& sql);
    bool Drop();
    bool CreateTriggers();
    QStringList TriggerNames() const;
    /// The tables and triggers that must all be in place.
    QStringList Parts() const;
    /// Whether the tables have this program's columns (an older one's are made again when the shop opens).
    bool HasCurrentLayout();
    /// The rows of `day` built again from its orders into `into` (the summary, or a table to compare with);
    /// `orders` counts the orders read.
    bool BuildDay(const QString& day, const QString& into, qint64& orders);
    /// The rows of `month` (kByTitleMonth) made again from its days' rows in `into`.
    bool RollUpMonth(const QString& month, const QString& into);
    /// Makes the rows of up to `count` months that have days but no rows of their own; `done` when none is left.
    bool RollUpMonths(int count, bool& done);
    /// The summary's rows of `day` built again, and the day no longer stale.
    bool RefreshDay(const QString& day, qint64& orders);
    /// One pass of the walk: a day built or a stray text passed. `done` once the walk has ended.
    bool WalkStep(qint64& orders, bool& done);
    /// The digest of the cost table now (TCostLookup::Print) and the one the summary's costs were made with.
    bool CostPrints(QByteArray& current, QByteArray& stored, std::shared_ptr<const TCostLookup>* keep = nullptr);
    bool SetCostPrint(const QByteArray& print);

    TSqliteDatabase& FDb;
    QString FTable;
    QString FDays;
    QString FStale;
    QString FState;
    QByteArray FCostPrint; ///< the costs BuildDay reads the orders with; empty for none (no profit scan)
    std::shared_ptr<const TCostLookup> FCosts; ///< the cost table FCostPrint was made from
};
