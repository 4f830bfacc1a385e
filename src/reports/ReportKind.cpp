/*
 * Builds the table of report kinds once and answers questions about it. Named, TimeKind, PlaceKind
 * and ItemKind each fill one kind's captions, template, datasets, master and detail columns with
 * their roles, and its five sorts; BuildKinds then adds the names from kKindNames. Kinds keeps the
 * result in a function-local static, and every public lookup walks it in the same order. The
 * remaining functions turn sort items to and from captions, and format margins, changes and the
 * label of an earlier period.
 */
#include "ReportKind.h"

#include <QDate>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {
using R = TReportRole;

// The first column is the group label and the next three are its sums, lining up with the roles
// Key, Count, Postage and Total that open kKeyFirst.
const QStringList kTimeColumns {QStringLiteral("OrderCreateDate1"), QStringLiteral("TotalItemCount"),
    QStringLiteral("TotalPostage"), QStringLiteral("TotalTotalAmount")};
const QStringList kTimeDetailColumns {QStringLiteral("OrderCreatedate1"), QStringLiteral("SubTotal"),
    QStringLiteral("SubPostage"), QStringLiteral("SubItemCount"), QStringLiteral("ItemTitle")};
const QStringList kGroupDetailColumns {QStringLiteral("SubTotal"), QStringLiteral("SubPostage"),
    QStringLiteral("SubItemCount"), QStringLiteral("ItemTitle")};
const QStringList kProvinceColumns {QStringLiteral("province"), QStringLiteral("TotalItemCount"),
    QStringLiteral("TotalPostage"), QStringLiteral("TotalTotalAmount")};
// The seller's figures after the three sums every grouping kind has always shown.
const QStringList kFigureColumns {QStringLiteral("OrderCount"), QStringLiteral("PaidTotal"),
    QStringLiteral("RefundTotal"), QStringLiteral("NetTotal"), QStringLiteral("NetPerOrder")};
// One role for each of kFigureColumns, in the same order, so that columns and roles can be
// appended together.
const QList<TReportRole> kFigureRoles {R::Orders, R::Paid, R::Refund, R::Net, R::PerOrder};
// The cost side, last: blank where the shop has no costs.
const QStringList kCostColumns {
    QStringLiteral("CostTotal"), QStringLiteral("GrossProfit"), QStringLiteral("GrossMargin")};
const QList<TReportRole> kCostRoles {R::Cost, R::Profit, R::Margin};
// These hold 4 + 5 + 3 = 12 columns, the same count and order as kKeyFirst's twelve roles.
const QStringList kTimeMasterColumns = kTimeColumns + kFigureColumns + kCostColumns;
const QStringList kProvinceMasterColumns = kProvinceColumns + kFigureColumns + kCostColumns;
const QList<TReportRole> kKeyFirst =
    QList<TReportRole> {R::Key, R::Count, R::Postage, R::Total} + kFigureRoles + kCostRoles;
// Columns whose cells are percentage texts from ReportMarginText or ReportChangeText, matched
// without regard to case by ReportPercentColumn.
const QStringList kPercentColumns {QStringLiteral("GrossMargin"), QStringLiteral("SubMargin"),
    QStringLiteral("NetChange"), QStringLiteral("NetYearChange"), QStringLiteral("OrderCountChange"),
    QStringLiteral("OrderCountYearChange")};

// The comparisons of the by-day, by-month and by-year kinds after all else, 净额's before 订单数's (the latter came
// later, and a file read by column position keeps its columns). A year before a year is the year before: that
// kind shows 环比 alone.
void AddComparisons(TReportKindInfo& info, bool yearToo)
{
    // Each column is appended together with its role, so the two lists stay the same length. Days
    // and months get NetChange, NetYearChange, OrderCountChange and OrderCountYearChange; years
    // get only NetChange and OrderCountChange.
    info.MasterColumns << QStringLiteral("NetChange");
    info.MasterRoles << R::NetChange;
    if (yearToo) {
        info.MasterColumns << QStringLiteral("NetYearChange");
        info.MasterRoles << R::NetYearChange;
    }
    info.MasterColumns << QStringLiteral("OrderCountChange");
    info.MasterRoles << R::OrdersChange;
    if (yearToo) {
        info.MasterColumns << QStringLiteral("OrderCountYearChange");
        info.MasterRoles << R::OrdersYearChange;
    }
}

// The order-by heads keep the spacing the templates' users have always seen in them.
TReportSort Sort(const char* orderBy, int masterColumn)
{
    // The order-by text is kept byte for byte, including double spaces. `masterColumn` is the
    // index of the master column the sort orders by, or -1 where it is none (see
    // TReportGroups::OrdersMaster).
    return {QString::fromLatin1(orderBy), masterColumn};
}

// The sorts of the kinds whose master rows are a key, item count, postage and amount. `titleSort`: what
// 宝贝标题 orders by, these kinds having no title column.
std::array<TReportSort, kSortItemCount> KeyFirstSorts(TReportSort timeSort, TReportSort titleSort)
{
    // The five entries follow SortItems' order: 订单时间, 订单数量, 订单金额, 宝贝标题, 邮寄费用. The indexes 1, 3 and
    // 2 are TotalItemCount, TotalTotalAmount and TotalPostage in kTimeColumns and
    // kProvinceColumns.
    return {{timeSort, Sort(" order by TotalItemCount ", 1), Sort(" order by  TotalTotalAmount ", 3), titleSort,
        Sort(" order by TotalPostage ", 2)}};
}

// The names of a kind; the rest of its facts are set one by one.
TReportKindInfo Named(TReportKind kind, const QString& caption, const QString& templateFile, const QString& master,
    const QString& detail = {})
{
    // Every field not set here keeps TReportKindInfo's default until the caller sets it.
    TReportKindInfo info;
    info.Kind = kind;
    info.Caption = caption;
    info.TemplateFile = templateFile;
    info.MasterDataset = master;
    info.DetailDataset = detail;
    return info;
}

TReportKindInfo TimeKind(TReportKind kind, const char16_t* caption, const char* templateFile, const char* master,
    const char* detail, const char* format, TReportSort titleSort)
{
    TReportKindInfo info = Named(kind, QString::fromUtf16(caption), QString::fromLatin1(templateFile),
        QString::fromLatin1(master), QString::fromLatin1(detail));
    info.KeyColumn = QStringLiteral("OrderCreateDate1");
    info.Group = TReportGroup::Time;
    info.MasterColumns = kTimeMasterColumns;
    info.MasterRoles = kKeyFirst;
    info.DetailColumns = kTimeDetailColumns;
    // The format the group label is built with, e.g. "%Y-%m" gives one label per month.
    info.TimeFormat = QString::fromLatin1(format);
    info.Sorts = KeyFirstSorts(Sort(" order by OrderCreateDate1 ", 0), titleSort);
    info.DefaultSort = TSortItem::OrderTime;
    info.DateRangeFormat = QStringLiteral("%1  至 %2  ");
    return info;
}

// The province and status kinds. `titleColumn`: the master column 宝贝标题 orders by (province), -1 where
// province is no master column.
TReportKindInfo PlaceKind(TReportKind kind, const char16_t* caption, const char* templateFile, const char* master,
    const char* detail, TReportGroup group, int titleColumn)
{
    // The status kind reuses the province columns, with only the key column's name swapped.
    const bool byStatus = group == TReportGroup::OrderStatus;
    TReportKindInfo info = Named(kind, QString::fromUtf16(caption), QString::fromLatin1(templateFile),
        QString::fromLatin1(master), QString::fromLatin1(detail));
    info.Group = group;
    info.MasterColumns = kProvinceMasterColumns;
    if (byStatus)
        info.MasterColumns[0] = QStringLiteral("OrderStatus");
    // Only a kind with a detail dataset gets a key column and detail columns. 区域排行, whose detail
    // name is empty, keeps the defaults for both.
    if (detail[0] != '\0') {
        info.KeyColumn = info.MasterColumns[0];
        info.DetailColumns = kGroupDetailColumns;
    }
    info.MasterRoles = kKeyFirst;
    // No date column: 订单时间 is not offered, and the default order stands in for it.
    info.Sorts = KeyFirstSorts(Sort(" order by  TotalTotalAmount ", 3), Sort(" order by Province ", titleColumn));
    info.OffersOrderTime = false;
    info.DateRangeFormat = QStringLiteral("%1  至 %2  ");
    return info;
}

// The names of the kinds, one entry a kind (a new kind adds its key and name here and its facts in
// BuildKinds). The menu and the tool bar once captioned four kinds differently; the caption that
// says what groups the orders won (月份汇总 beside 天数汇总 and 年汇总, 区域排行 and 区域汇总 for the two
// province kinds, 下单时段汇总 for hours of the day), and the other is kept as a former name.
struct TKindName
{
    // `Key` is the short name ReportKindFromText accepts in any case and ReportKindsHelpText
    // lists. `Former` is null where a kind has no former name.
    TReportKind Kind;
    const char* Key;
    const char16_t* Name;
    const char16_t* Former;
};
const TKindName kKindNames[] = {
    {TReportKind::SalesList, "list", u"销售清单汇总", nullptr},
    {TReportKind::Items, "item", u"宝贝汇总", nullptr},
    {TReportKind::Days, "day", u"天数汇总", nullptr},
    {TReportKind::Months, "month", u"月份汇总", u"月份统计"},
    {TReportKind::Years, "year", u"年汇总", nullptr},
    {TReportKind::Provinces, "province", u"区域排行", u"销量排行榜"},
    {TReportKind::ProvinceDetails, "province-items", u"区域汇总", u"销量详细信息"},
    {TReportKind::OrderStatuses, "status", u"订单状态汇总", nullptr},
    {TReportKind::Hours, "hour", u"下单时段汇总", u"下单时间汇总"},
    {TReportKind::Skus, "sku", u"商品明细汇总", nullptr},
    {TReportKind::MerchantCodes, "code", u"商家编码汇总", nullptr},
};

// The item kinds: a key, the items' quantity, then the seller's figures but 客单价 (an item row is no order).
// Orders hold no time, title or postage of an item row, so only the figures and the key sort them.
TReportKindInfo ItemKind(TReportKind kind, const char16_t* caption, const char* templateFile, const char* master,
    const char* detail, TReportGroup group, const char* keyColumn)
{
    TReportKindInfo info = Named(kind, QString::fromUtf16(caption), QString::fromLatin1(templateFile),
        QString::fromLatin1(master), QString::fromLatin1(detail));
    info.Group = group;
    // This gives the key, Quantity and the five figure columns. removeLast drops NetPerOrder, and
    // the cost columns follow, 9 in all, matching the 9 roles below one for one.
    info.MasterColumns = QStringList {QString::fromLatin1(keyColumn), QStringLiteral("Quantity")} + kFigureColumns;
    info.MasterColumns.removeLast();
    info.MasterColumns += kCostColumns;
    info.MasterRoles = QList<TReportRole> {R::Key, R::Count, R::Orders, R::Paid, R::Refund, R::Net} + kCostRoles;
    if (detail[0] != '\0') {
        info.KeyColumn = info.MasterColumns[0];
        info.DetailColumns =
            QStringList {QStringLiteral("Sku"), QStringLiteral("SubQuantity"), QStringLiteral("SubOrders"),
                QStringLiteral("SubPaid"), QStringLiteral("SubRefund"), QStringLiteral("SubNet"),
                QStringLiteral("SubCost"), QStringLiteral("SubProfit"), QStringLiteral("SubMargin")};
    }
    // The unoffered slots, 订单时间 and 邮寄费用, still hold an entry, ordering by PaidTotal. 宝贝标题 orders
    // by the first column, the key.
    info.Sorts = {{Sort(" order by PaidTotal ", 3), Sort(" order by Quantity ", 1), Sort(" order by PaidTotal ", 3),
        Sort(" order by 1 ", 0), Sort(" order by PaidTotal ", 3)}};
    info.OffersOrderTime = false;
    info.OffersPostage = false;
    info.DateRangeFormat = QStringLiteral("%1  至 %2  ");
    return info;
}

// The order of this vector is the order that ReportKinds, the help text and every lookup follow.
std::vector<TReportKindInfo> BuildKinds()
{
    TReportKindInfo sales = Named(TReportKind::SalesList, QStringLiteral("统计报表-销售清单报表"),
        QStringLiteral("OrderReportDetails.fr3"), QStringLiteral("Dataset_Details"));
    sales.MasterColumns = QStringList {QStringLiteral("itemtitle"), QStringLiteral("OrderCreateDate"),
        QStringLiteral("itemcount"), QStringLiteral("Postage"), QStringLiteral("totalAmount")};
    sales.Sorts = {{Sort(" order by OrderCreateDate ", 1), Sort(" order by ItemCount ", 2),
        Sort(" order by  totalAmount ", 4), Sort(" order by itemtitle ", 0), Sort(" order by Postage ", 3)}};
    sales.DefaultSort = TSortItem::OrderTime;
    sales.DateRangeFormat = QStringLiteral("%1 至 %2 ");
    sales.DateRangeDays = false;

    TReportKindInfo items = Named(TReportKind::Items, QStringLiteral("统计报表-宝贝销量报表"),
        QStringLiteral("OrderReportByItem.fr3"), QStringLiteral("Dataset_item"));
    items.Group = TReportGroup::ItemTitle;
    items.MasterColumns = QStringList {QStringLiteral("Total"), QStringLiteral("PostageTotal"),
                              QStringLiteral("ItemTotal"), QStringLiteral("ItemTitle")}
        + kFigureColumns + kCostColumns;
    // The roles follow the columns position by position: Total, PostageTotal, ItemTotal,
    // ItemTitle, then figures and costs.
    items.MasterRoles = QList<TReportRole> {R::Total, R::Postage, R::Count, R::Key} + kFigureRoles + kCostRoles;
    // 订单时间 orders by the creation time of some order of each title.
    items.Sorts = {{Sort(" order by OrderCreateDate ", -1), Sort(" order by ItemTotal ", 2),
        Sort(" order by  Total ", 0), Sort(" order by itemtitle ", 3), Sort(" order by PostageTotal ", 1)}};
    items.DateRangeFormat = QStringLiteral("%1  至  %2  ");
    items.DateRangeDays = false;

    // Days, months and years have no title column, so their 宝贝标题 orders by the label, like 订单时间.
    const TReportSort byLabel = Sort(" order by OrderCreateDate1 ", 0);
    TReportKindInfo days = TimeKind(TReportKind::Days, u"统计报表-按天统计报表", "OrderByDayReport.fr3",
        "Dataset_byDay", "Dataset_byDay2", "%Y-%m-%d", byLabel);
    days.ByDayAlias = true;
    // Years pass false: a year's 同比 would equal its 环比.
    AddComparisons(days, true);
    TReportKindInfo months = TimeKind(TReportKind::Months, u"统计报表-按月统计报表", "OrderByMonthReport.fr3",
        "Dataset_ByMonth", "Dataset_ByMonth2", "%Y-%m", byLabel);
    AddComparisons(months, true);
    TReportKindInfo years = TimeKind(TReportKind::Years, u"统计报表-按年统计报表", "OrderByYearReport.fr3",
        "Dataset_byYear", "Dataset_byYear2", "%Y", byLabel);
    AddComparisons(years, false);
    // Hours take " order by Province " with -1 for 宝贝标题, a column outside the master rows.
    TReportKindInfo hours = TimeKind(TReportKind::Hours, u"统计报表-下单时间报表", "OrderByHoursReport.fr3",
        "Dataset_Hours", "Dataset_Hours2", "%H:00", Sort(" order by Province ", -1));
    hours.DefaultAscending = true;
    std::vector<TReportKindInfo> kinds {
        sales,
        items,
        days,
        months,
        years,
        PlaceKind(TReportKind::Provinces, u"统计报表-区域销量统计报表", "OrderReportByProvince.fr3", "Dataset_Province",
            "", TReportGroup::Province, 0),
        PlaceKind(TReportKind::ProvinceDetails, u"统计报表-区域销量详细报表", "OrderReportByProvinceDetails.fr3",
            "Dataset_ProvinceDetails", "Dataset_ProvinceDetails2", TReportGroup::Province, 0),
        PlaceKind(TReportKind::OrderStatuses, u"统计报表-订单状态报表", "OrderReportByOrderStatus.fr3",
            "Dataset_OrderStatus", "Dataset_OrderStatus2", TReportGroup::OrderStatus, -1),
        hours,
        ItemKind(TReportKind::Skus, u"统计报表-商品明细汇总报表", "OrderReportBySku.fr3", "Dataset_Sku", "Dataset_Sku2",
            TReportGroup::ItemRowTitle, "Title"),
        ItemKind(TReportKind::MerchantCodes, u"统计报表-商家编码汇总报表", "OrderReportByMerchantCode.fr3",
            "Dataset_MerchantCode", "", TReportGroup::MerchantCode, "MerchantCode"),
    };
    // Each kind takes the Name, Key and former name of its matching entry. A kind with no entry
    // keeps an empty Name and Key.
    for (TReportKindInfo& info : kinds) {
        for (const TKindName& name : kKindNames) {
            if (name.Kind == info.Kind) {
                info.Name = QString::fromUtf16(name.Name);
                info.Key = QLatin1String(name.Key);
                if (name.Former)
                    info.FormerNames << QString::fromUtf16(name.Former);
            }
        }
    }
    return kinds;
}

const std::vector<TReportKindInfo>& Kinds()
{
    // The table is built on the first call. Function-local static initialisation is thread-safe in
    // C++11, and the reference stays valid until the program exits.
    static const std::vector<TReportKindInfo> kinds = BuildKinds();
    return kinds;
}
} // namespace

// The label of the period before `label`, or the same period a year back when `yearBack` is set.
// Day (10 bytes), month (7) and year (4) labels are handled; any other label, or an unreadable
// one, gives an empty array.
QByteArray ReportEarlierLabel(const QByteArray& label, bool yearBack)
{
    const QString text = QString::fromLatin1(label);
    if (label.size() == 10) {
        QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
        if (!day.isValid())
            return {};
        // QDate::addYears moves 29 February to 28 February in a non-leap year. The result is empty
        // if the shifted day is invalid.
        day = yearBack ? day.addYears(-1) : day.addDays(-1);
        return day.isValid() ? day.toString(QStringLiteral("yyyy-MM-dd")).toLatin1() : QByteArray();
    }
    // `monthOk` starts true so that year labels, which have no month, pass the check with month 0.
    bool yearOk = false, monthOk = true;
    int year = text.left(4).toInt(&yearOk);
    // A 7-byte label without '-' at byte 4 gets month 0 and then fails the 1 to 12 test.
    int month = label.size() == 7 && label[4] == '-' ? text.mid(5, 2).toInt(&monthOk) : 0;
    if (!yearOk || !monthOk || (label.size() != 4 && label.size() != 7)
        || (label.size() == 7 && (month < 1 || month > 12)))
        return {};
    // A year label steps one year back for both comparisons. A month label with `yearBack` keeps
    // its month. Month 01 without `yearBack` becomes month 12 of the year before.
    if (label.size() == 4 || yearBack)
        --year;
    else if (--month == 0) {
        month = 12;
        --year;
    }
    // Year 1 has nothing before it, so its earlier label is empty.
    if (year < 1)
        return {};
    // Year labels are padded back to four digits (year 99 gives "0099"); month labels are written
    // as "%04d-%02d".
    return label.size() == 4 ? QByteArray::number(year).rightJustified(4, '0')
                             : QString::asprintf("%04d-%02d", year, month).toLatin1();
}

// Profit as a percentage of net with two decimals, e.g. 2500 and 10000 cents give "25.00%". It is
// empty where net is zero.
QString ReportMarginText(qint64 profitCents, qint64 netCents)
{
    if (netCents == 0)
        return {};
    return QString::number(100.0 * double(profitCents) / double(netCents), 'f', 2) + QLatin1Char('%');
}

// The change from `then` to `now` in percent, to one decimal with a '+' on rises. It is empty
// where `then` is zero.
QString ReportChangeText(qint64 now, qint64 then)
{
    if (then == 0)
        return {};
    // Dividing by |then| keeps the sign of the change even when `then` is negative. Example: now
    // 1000, then 1500 gives -333.33, which rounds to -333 and then -33.3, shown as "-33.3%".
    const double rounded = std::round(1000.0 * double(now - then) / double(std::llabs(then))) / 10;
    // A change that rounds to zero, such as -0.04%, would be -0.0. It is replaced by 0.0 so that
    // it prints as "0.0%" without a sign.
    return (rounded > 0 ? QStringLiteral("+") : QString()) + QString::number(rounded == 0 ? 0.0 : rounded, 'f', 1)
        + QLatin1Char('%');
}

bool ReportPercentColumn(const QString& column)
{
    return kPercentColumns.contains(column, Qt::CaseInsensitive);
}

// Takes the first kind whose Number() equals `number`; `kind` is left untouched on false.
bool ReportKindFromNumber(int number, TReportKind& kind)
{
    for (const TReportKindInfo& info : Kinds()) {
        if (info.Number() == number) {
            kind = info.Kind;
            return true;
        }
    }
    return false;
}

// The text is trimmed first. A text that reads as an integer is looked up only as a number, never
// as a key or name. Keys match in any case; names and former names must match exactly.
bool ReportKindFromText(const QString& text, TReportKind& kind)
{
    const QString wanted = text.trimmed();
    bool numeric = false;
    const int number = wanted.toInt(&numeric);
    if (numeric)
        return ReportKindFromNumber(number, kind);
    for (const TReportKindInfo& info : Kinds()) {
        if (info.Key.compare(wanted, Qt::CaseInsensitive) == 0 || info.Name == wanted
            || info.FormerNames.contains(wanted)) {
            kind = info.Kind;
            return true;
        }
    }
    return false;
}

// Each entry reads "number key name", and entries are joined by ", " in table order.
QString ReportKindsHelpText()
{
    QStringList entries;
    for (const TReportKindInfo& info : Kinds())
        entries << QStringLiteral("%1 %2 %3").arg(info.Number()).arg(info.Key, info.Name);
    return entries.join(QStringLiteral(", "));
}

// A kind not in the table reaches Q_UNREACHABLE, so each TReportKind value needs an entry in
// BuildKinds.
const TReportKindInfo& ReportKindInfo(TReportKind kind)
{
    // Every enumerator has its entry.
    for (const TReportKindInfo& info : Kinds())
        if (info.Kind == kind)
            return info;
    Q_UNREACHABLE();
}

QList<TReportKind> ReportKinds()
{
    QList<TReportKind> kinds;
    for (const TReportKindInfo& info : Kinds())
        kinds << info.Kind;
    return kinds;
}

// The switch covers all five items; any other value gives an empty caption.
QString SortItemCaption(TSortItem item)
{
    switch (item) {
    case TSortItem::OrderTime:
        return QStringLiteral("订单时间");
    case TSortItem::OrderCount:
        return QStringLiteral("订单数量");
    case TSortItem::OrderAmount:
        return QStringLiteral("订单金额");
    case TSortItem::ItemTitle:
        return QStringLiteral("宝贝标题");
    case TSortItem::Postage:
        return QStringLiteral("邮寄费用");
    }
    return {};
}

// Keeps the base order and removes what the kind does not offer. The province and status kinds
// lose 订单时间; the item kinds lose 订单时间 and 邮寄费用.
QList<TSortItem> SortItems(TReportKind kind)
{
    QList<TSortItem> items {
        TSortItem::OrderTime, TSortItem::OrderCount, TSortItem::OrderAmount, TSortItem::ItemTitle, TSortItem::Postage};
    const TReportKindInfo& info = ReportKindInfo(kind);
    if (!info.OffersOrderTime)
        items.removeAll(TSortItem::OrderTime);
    if (!info.OffersPostage)
        items.removeAll(TSortItem::Postage);
    return items;
}

// The inverse of SortItemCaption, comparing exactly; `item` is left untouched when no caption
// matches.
bool SortItemFromCaption(const QString& caption, TSortItem& item)
{
    for (TSortItem candidate : {TSortItem::OrderTime, TSortItem::OrderCount, TSortItem::OrderAmount,
             TSortItem::ItemTitle, TSortItem::Postage}) {
        if (SortItemCaption(candidate) == caption) {
            item = candidate;
            return true;
        }
    }
    return false;
}
