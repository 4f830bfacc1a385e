#pragma once

#include "CostTable.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

class TConfig;
class TOrderSelection;
class TSqliteDatabase;
class TStopFlag;

/// The cost an order's goods had, and the seller's profit on a selection of orders:
/// - an item's unit cost is the cost that held on its order's date: of its 商家编码 first, else of its title, the
///   row with the latest from-date on or before the date; unknown when no row with a cost has one;
/// - an item row (QmItems_) costs its Quantity (1 when empty) times that; an order without item rows costs its
///   ItemCount (1 when empty) times the cost of its own title;
/// - only orders with a payment time cost anything: an order closed unpaid never left the shop; a refunded
///   one did, and keeps its cost (whether the goods came back is not known);
/// - 成本 is the goods, plus the packaging cost per order and the order's postage where the seller counts them;
/// - 毛利 is 净额 (OrderMoney.h) minus 成本, 毛利率 is 毛利 divided by 净额.
namespace OrderCosts {
/// The unit cost in cents that held on `dateExpr` for an item of 商家编码 `codeExpr` and title `titleExpr` (SQL
/// expressions of the caller's statement; pass "null" for no code), as an SQL expression: NULL when unknown. Two
/// correlated lookups on the cost table's unique index; the cost table must exist (TCostTable::Create).
QString UnitCostExpression(
    const QString& ordersTable, const QString& codeExpr, const QString& titleExpr, const QString& dateExpr);
/// The goods cost in cents of the order aliased `alias` in the orders table, as an SQL expression: NULL when any
/// of its items has no cost. Counts every order: the caller adds the payment condition where it wants it. The
/// cost table and the item table must exist.
QString OrderGoodsCostExpression(const QString& ordersTable, const QString& alias);
} // namespace OrderCosts

/// The cost table held in memory for a scan of many orders: one hash probe and a short search per item, where
/// the SQL expression costs two index lookups. Loaded once; any thread may read a loaded one.
class TCostLookup
{
public:
    /// Reads the shop's rows with a cost. False (and empty) when the table cannot be read; a shop without a cost
    /// table has none.
    bool Load(TSqliteDatabase& db, const QString& ordersTable);
    bool IsEmpty() const { return FByCode.isEmpty() && FByTitle.isEmpty(); }
    /// The unit cost in cents that held on `date` ("yyyy-MM-dd..." UTF-8), by code first, else by title.
    std::optional<qint64> UnitCost(QByteArrayView code, QByteArrayView title, QByteArrayView date) const;
    std::optional<qint64> UnitCost(const QString& code, const QString& title, const QString& date) const
    {
        return UnitCost(QByteArrayView(code.toUtf8()), QByteArrayView(title.toUtf8()), QByteArrayView(date.toUtf8()));
    }
    /// A digest of the rows loaded: equal for two loads exactly when they cost every item alike. Empty for none.
    QByteArray Print() const { return FPrint; }

private:
    struct TStep
    {
        QByteArray From; ///< "yyyy-MM-dd", empty for the first order on
        qint64 Cents;
    };
    using TSteps = std::vector<TStep>; ///< by From
    static std::optional<qint64> Find(const QHash<QByteArray, TSteps>& map, QByteArrayView key, QByteArrayView date);

    QHash<QByteArray, TSteps> FByCode;
    QHash<QByteArray, TSteps> FByTitle;
    QByteArray FPrint;
};

/// What counts as cost besides the goods: [Quillmark] PackagingCost (yuan per paid order, default 0) and
/// PostageIsCost (1: the order's 邮费 is the seller's cost, default off).
struct TProfitOptions
{
    qint64 PackagingCents = 0;
    bool PostageIsCost = false;
    /// Only orders with a payment time (OrderMoney's 只计已付款订单).
    bool PaidOnly = false;
    /// From this many selected orders on, every item row and refund is read in one pass; below it, each order's
    /// by its number (a month of a large store).
    size_t ScanAllItemsFrom = 50000;
    /// A second connection to the same store, used by no other thread meanwhile: the item rows read straight
    /// through are read in two halves, the second there. None: all on the caller's connection.
    TSqliteDatabase* SecondDb = nullptr;

    static TProfitOptions FromConfig(const TConfig& config);
    /// The program's settings (TConfig::Instance; the defaults where there is none), for `paidOnly` orders or all.
    static TProfitOptions Current(bool paidOnly = false);
    /// 成本 of orders added up apart (the reports' day summaries): their goods, packaging for each of the
    /// `paidOrders` that cost, and `paidPostageCents`, the postage of those orders, where the seller counts it.
    qint64 CostCents(qint64 goodsCents, qint64 paidOrders, qint64 paidPostageCents) const
    {
        return goodsCents + PackagingCents * paidOrders + (PostageIsCost ? paidPostageCents : 0);
    }
};

/// A 商家编码 or title of the selection that had no cost on the date of some order, and how much of it.
struct TMissingCost
{
    TCostKind Kind = TCostKind::MerchantCode;
    QString Key;
    QString Title; ///< for a code, a title it was sold under
    qint64 Quantity = 0;
};

/// The cost side of a selection. Amounts in cents.
struct TProfitFigures
{
    qint64 Orders = 0; ///< orders selected
    qint64 PaidOrders = 0; ///< of them, with a payment time: the ones that cost
    qint64 NetCents = 0; ///< 净额 of every selected order
    qint64 GoodsCents = 0; ///< the goods of the items that have a cost
    qint64 PackagingCents = 0;
    qint64 PostageCents = 0;
    qint64 UncostedItems = 0; ///< items (quantities) without a cost
    QList<TMissingCost> Missing; ///< most items first

    bool Complete() const { return UncostedItems == 0; }
    qint64 CostCents() const { return GoodsCents + PackagingCents + PostageCents; }
    /// 毛利: only when every item has a cost.
    std::optional<qint64> GrossProfitCents() const
    {
        return Complete() ? std::optional<qint64>(NetCents - CostCents()) : std::nullopt;
    }
    /// 毛利率 as a fraction: only when every item has a cost and 净额 is not 0.
    std::optional<double> GrossMargin() const
    {
        if (!Complete() || NetCents == 0)
            return std::nullopt;
        return double(NetCents - CostCents()) / double(NetCents);
    }
};

/// One order's share of TProfitFigures, for a caller that adds orders up by its own groups (a report's rows).
struct TOrderCost
{
    qint64 RowId = 0; ///< the order's rowid in the orders table
    /// Its OrderCreateDate as stored: the bytes live only for the call that hears of the order.
    QByteArrayView Created;
    bool Paid = false; ///< it has a payment time; an unpaid order costs nothing
    qint64 NetCents = 0;
    qint64 GoodsCents = 0; ///< of its items that have a cost
    qint64 PackagingCents = 0;
    qint64 PostageCents = 0;
    qint64 UncostedItems = 0; ///< its items without a cost: its group has no 毛利 then
};

/// The cost, 毛利 and 毛利率 of the orders `selection` takes from the shop's orders table, with the items lacking a
/// cost: one read of the selected orders, then of their items and refunds, costs from a TCostLookup. `perOrder`, when
/// given, hears each order once, in the scan's order. The tables beside the orders table need not exist. False, with
/// `error`, when the store cannot be read or `stop` was raised. Threads: the connection's.
bool ComputeProfit(TSqliteDatabase& db, const QString& ordersTable, const TOrderSelection& selection,
    const TProfitOptions& options, TProfitFigures& figures, QString* error = nullptr, const TStopFlag* stop = nullptr,
    const std::function<void(const TOrderCost&)>& perOrder = {});
