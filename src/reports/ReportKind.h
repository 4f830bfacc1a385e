#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>

/// The report kinds. Their numbers are those of the command line (--report N) and of the tool bar's report
/// buttons; there is no kind 5.
enum class TReportKind {
    SalesList = 0, ///< 销售清单: the selected orders themselves, no grouping
    Items = 1, ///< 宝贝销量: by item title
    Days = 2,
    Months = 3,
    Years = 4,
    Provinces = 6, ///< 区域销量统计: by province, no detail rows
    ProvinceDetails = 7,
    OrderStatuses = 8,
    Hours = 9, ///< 下单时间: by hour of the day
    Skus = 10, ///< 商品明细汇总: the item rows by title, with a line per SKU
    MerchantCodes = 11, ///< 商家编码汇总: the item rows by 商家编码
};

/// The label of the period before a time label ("yyyy-MM-dd", "yyyy-MM" or "yyyy"), or (`yearBack`) of the same
/// period a year before; empty for a label of another form.
QByteArray ReportEarlierLabel(const QByteArray& label, bool yearBack);
/// 毛利率 as the reports show it: 毛利 over 净额 in per cent with two decimals ("12.50%"); empty for no 净额.
QString ReportMarginText(qint64 profitCents, qint64 netCents);
/// A change against an earlier figure in per cent with one decimal and its sign ("+12.5%", "-3.0%", "0.0%"), as
/// the dashboard shows 环比 and 同比; empty when the earlier figure is 0.
QString ReportChangeText(qint64 now, qint64 then);
/// Whether a master or detail column of some kind holds per-cent texts (ReportMarginText, ReportChangeText): the
/// program's own text, not the marketplace's.
bool ReportPercentColumn(const QString& column);

/// The entries of the report window's sort list, in the list's order.
enum class TSortItem { OrderTime, OrderCount, OrderAmount, ItemTitle, Postage };
constexpr int kSortItemCount = 5;

/// What groups a kind's orders.
enum class TReportGroup {
    None, ///< the sales list: one row per order
    ItemTitle,
    Province,
    OrderStatus,
    Time, ///< a label of the creation (or payment) time in TimeFormat
    ItemRowTitle, ///< the title of each item row of the selected orders (detail rows: its SKUs)
    MerchantCode ///< the 商家编码 of each item row of the selected orders
};

/// What a master column of a grouping kind holds: the group's key or one of its sums. The seller's figures
/// (OrderMoney): Orders 订单数, Paid 实付, Refund 退款, Net 净额 (paid minus refunded) and PerOrder 客单价 (net per
/// order with a payment time; NULL for a group without one). Where the shop has costs (OrderCosts.h): Cost 成本,
/// Profit 毛利 and Margin 毛利率, NULL for a group where some item has no cost. The by-day, by-month and by-year
/// kinds: NetChange 净额环比 against the period before, NetYearChange 净额同比 against the same period a year before,
/// in per cent, NULL where the earlier period has no orders or no 净额; OrdersChange 订单数环比 and OrdersYearChange
/// 订单数同比 likewise for 订单数, NULL where the earlier period has no orders.
enum class TReportRole {
    Key,
    Count,
    Postage,
    Total,
    Orders,
    Paid,
    Refund,
    Net,
    PerOrder,
    Cost,
    Profit,
    Margin,
    NetChange,
    NetYearChange,
    OrdersChange,
    OrdersYearChange
};
/// Whether a role is a change against an earlier period (环比, 同比).
inline bool IsChangeRole(TReportRole role)
{
    return role == TReportRole::NetChange || role == TReportRole::NetYearChange || role == TReportRole::OrdersChange
        || role == TReportRole::OrdersYearChange;
}
/// Whether a role compares with the same period a year before (同比) rather than the one before (环比).
inline bool IsYearChangeRole(TReportRole role)
{
    return role == TReportRole::NetYearChange || role == TReportRole::OrdersYearChange;
}
/// Whether a role's values are a per-cent text ("12.50%", "+3.1%") rather than a number.
inline bool IsPercentRole(TReportRole role)
{
    return role == TReportRole::Margin || IsChangeRole(role);
}
/// Whether a role is added up from the one read of the orders rather than by the master statement.
inline bool IsFigureRole(TReportRole role)
{
    return role >= TReportRole::Orders;
}

/// What one sort entry does to a kind's master rows.
struct TReportSort
{
    QString OrderBy; ///< the order-by clause's head, e.g. " order by  TotalTotalAmount "
    /// The master column it orders by; -1 for a column of the orders table, which SQLite takes from some
    /// order of each group and only the master statement can give.
    int MasterColumn = -1;
};

/// What sets one report kind apart: its names, window caption, template, datasets, grouping, sorts and
/// defaults. Plain constants built once: any thread.
struct TReportKindInfo
{
    TReportKind Kind = TReportKind::SalesList;
    /// The report's one name: menu, tool bar, preview, printed heading, file names, the command line. Where
    /// the menu and the tool bar had two captions for one kind, the one that says what groups the orders wins.
    QString Name;
    QString Key; ///< a short English name for the command line ("day", "month", ...)
    /// Older captions of the kind that the command line still takes (the menu caption that lost to Name).
    QStringList FormerNames;
    QString Caption; ///< the report window's caption
    QString TemplateFile; ///< file name in ReportSource
    QString MasterDataset; ///< dataset user name of the master rows
    QString DetailDataset; ///< of the detail rows; empty for kinds without detail rows
    QString KeyColumn; ///< master column that names the group of the detail rows; empty without detail
    TReportGroup Group = TReportGroup::None;
    QStringList MasterColumns; ///< result column names of the master rows, in order
    /// Per master column of a grouping kind, what it holds; empty for the sales list, whose columns are the
    /// order fields of those names.
    QList<TReportRole> MasterRoles;
    QStringList DetailColumns; ///< of the detail rows, in order; empty without detail
    /// strftime format of the group label of the time kinds; empty for the others.
    QString TimeFormat;
    /// Per TSortItem, in the enum's order.
    std::array<TReportSort, kSortItemCount> Sorts;
    TSortItem DefaultSort = TSortItem::OrderAmount;
    bool DefaultAscending = false;
    /// Whether the sort list offers 订单时间: the province and status kinds carry no date column to sort by.
    bool OffersOrderTime = true;
    /// Whether it offers 邮寄费用: the item kinds add up item rows, which carry no postage.
    bool OffersPostage = true;
    /// The memo mmReportDateRange: "%1"/"%2" for the range's ends, cut to the day with DateRangeDays.
    QString DateRangeFormat;
    bool DateRangeDays = true;
    /// The day report's template may name its detail dataset frxDBDataset1.
    bool ByDayAlias = false;

    int Number() const { return int(Kind); }
    bool Groups() const { return Group != TReportGroup::None; }
    /// Whether the groups are of item rows (the item kinds) rather than of orders.
    bool ByItemRows() const { return Group == TReportGroup::ItemRowTitle || Group == TReportGroup::MerchantCode; }
    bool HasDetail() const { return !DetailDataset.isEmpty(); }
    const TReportSort& Sort(TSortItem item) const { return Sorts[size_t(item)]; }
};

/// The kind of a number (command line, tool bar); false for a number that names no report. The one place a
/// number becomes a kind.
bool ReportKindFromNumber(int number, TReportKind& kind);
/// The kind the command line names: its number, key (any case), name or a former name; false for none.
bool ReportKindFromText(const QString& text, TReportKind& kind);
/// The kinds as the command line's help lists them: "0 list 销售清单汇总, 1 item 宝贝汇总, ...".
QString ReportKindsHelpText();
const TReportKindInfo& ReportKindInfo(TReportKind kind);
/// Every kind, ascending.
QList<TReportKind> ReportKinds();

/// The sort list's caption of an entry ("订单时间", ...).
QString SortItemCaption(TSortItem item);
/// The entries the sort list offers for a kind, in order.
QList<TSortItem> SortItems(TReportKind kind);
/// The entry of a caption; false for a caption that names none.
bool SortItemFromCaption(const QString& caption, TSortItem& item);
