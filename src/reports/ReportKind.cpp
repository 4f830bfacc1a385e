#include "ReportKind.h"

#include <array>

namespace {
const QStringList kTimeColumns {QStringLiteral("OrderCreateDate1"), QStringLiteral("TotalItemCount"),
    QStringLiteral("TotalPostage"), QStringLiteral("TotalTotalAmount")};
const QStringList kTimeDetailColumns {QStringLiteral("OrderCreatedate1"), QStringLiteral("SubTotal"),
    QStringLiteral("SubPostage"), QStringLiteral("SubItemCount"), QStringLiteral("ItemTitle")};
const QStringList kGroupDetailColumns {QStringLiteral("SubTotal"), QStringLiteral("SubPostage"),
    QStringLiteral("SubItemCount"), QStringLiteral("ItemTitle")};
const QStringList kProvinceColumns {QStringLiteral("province"), QStringLiteral("TotalItemCount"),
    QStringLiteral("TotalPostage"), QStringLiteral("TotalTotalAmount")};

const std::array<TReportKindInfo, 9>& Kinds()
{
    static const std::array<TReportKindInfo, 9> kinds {{
        {0, QStringLiteral("统计报表-销售清单报表"), QStringLiteral("OrderReportDetails.fr3"),
            QStringLiteral("Dataset_Details"), {}, {},
            {QStringLiteral("itemtitle"), QStringLiteral("OrderCreateDate"), QStringLiteral("itemcount"),
                QStringLiteral("Postage"), QStringLiteral("totalAmount")},
            {}, TSortItem::OrderTime, false, {}},
        {1, QStringLiteral("统计报表-宝贝销量报表"), QStringLiteral("OrderReportByItem.fr3"),
            QStringLiteral("Dataset_item"), {}, {},
            {QStringLiteral("Total"), QStringLiteral("PostageTotal"), QStringLiteral("ItemTotal"),
                QStringLiteral("ItemTitle")},
            {}, TSortItem::OrderAmount, false, {}},
        {2, QStringLiteral("统计报表-按天统计报表"), QStringLiteral("OrderByDayReport.fr3"),
            QStringLiteral("Dataset_byDay"), QStringLiteral("Dataset_byDay2"), QStringLiteral("OrderCreateDate1"),
            kTimeColumns, kTimeDetailColumns, TSortItem::OrderTime, false, QStringLiteral("%Y-%m-%d")},
        {3, QStringLiteral("统计报表-按月统计报表"), QStringLiteral("OrderByMonthReport.fr3"),
            QStringLiteral("Dataset_ByMonth"), QStringLiteral("Dataset_ByMonth2"), QStringLiteral("OrderCreateDate1"),
            kTimeColumns, kTimeDetailColumns, TSortItem::OrderTime, false, QStringLiteral("%Y-%m")},
        {4, QStringLiteral("统计报表-按年统计报表"), QStringLiteral("OrderByYearReport.fr3"),
            QStringLiteral("Dataset_byYear"), QStringLiteral("Dataset_byYear2"), QStringLiteral("OrderCreateDate1"),
            kTimeColumns, kTimeDetailColumns, TSortItem::OrderTime, false, QStringLiteral("%Y")},
        {6, QStringLiteral("统计报表-区域销量统计报表"), QStringLiteral("OrderReportByProvince.fr3"),
            QStringLiteral("Dataset_Province"), {}, {}, kProvinceColumns, {}, TSortItem::OrderAmount, false, {}},
        {7, QStringLiteral("统计报表-区域销量详细报表"), QStringLiteral("OrderReportByProvinceDetails.fr3"),
            QStringLiteral("Dataset_ProvinceDetails"), QStringLiteral("Dataset_ProvinceDetails2"),
            QStringLiteral("province"), kProvinceColumns, kGroupDetailColumns, TSortItem::OrderAmount, false, {}},
        {8, QStringLiteral("统计报表-订单状态报表"), QStringLiteral("OrderReportByOrderStatus.fr3"),
            QStringLiteral("Dataset_OrderStatus"), QStringLiteral("Dataset_OrderStatus2"),
            QStringLiteral("OrderStatus"),
            {QStringLiteral("OrderStatus"), QStringLiteral("TotalItemCount"), QStringLiteral("TotalPostage"),
                QStringLiteral("TotalTotalAmount")},
            kGroupDetailColumns, TSortItem::OrderAmount, false, {}},
        {9, QStringLiteral("统计报表-下单时间报表"), QStringLiteral("OrderByHoursReport.fr3"),
            QStringLiteral("Dataset_Hours"), QStringLiteral("Dataset_Hours2"), QStringLiteral("OrderCreateDate1"),
            kTimeColumns, kTimeDetailColumns, TSortItem::OrderTime, true, QStringLiteral("%H:00")},
    }};
    return kinds;
}
} // namespace

const TReportKindInfo* ReportKindInfo(int kind)
{
    for (const TReportKindInfo& info : Kinds())
        if (info.Kind == kind)
            return &info;
    return nullptr;
}

QList<int> ReportKinds()
{
    QList<int> kinds;
    for (const TReportKindInfo& info : Kinds())
        kinds << info.Kind;
    return kinds;
}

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

QList<TSortItem> SortItems(int kind)
{
    const TReportKindInfo* info = ReportKindInfo(kind);
    QList<TSortItem> items {
        TSortItem::OrderTime, TSortItem::OrderCount, TSortItem::OrderAmount, TSortItem::ItemTitle, TSortItem::Postage};
    if (info && !info->OffersOrderTime())
        items.removeFirst();
    return items;
}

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
