#include "OrderListColumns.h"

namespace {
const TOrderListColumn kColumns[TOrderListColumns::Count] = {
    {QStringLiteral("订单ID"), 80, lcOrderid},
    {QStringLiteral("宝贝标题"), 160, lcTitle},
    {QStringLiteral("数量"), 60, lcCount},
    {QStringLiteral("创建时间"), 80, lcCreateDate},
    {QStringLiteral("付款时间"), 80, lcPayDate},
    {QStringLiteral("实际支付"), 80, lcActalPay},
    {QStringLiteral("总金额"), 80, lcShowTotalAmount},
    {QStringLiteral("会员名"), 120, lcUsername},
    {QStringLiteral("支付宝账号"), 120, lcPayId},
    {QStringLiteral("应付货款"), 80, lcActpaid},
    {QStringLiteral("应付邮费"), 80, lcPostage},
    {QStringLiteral("应付积分"), 80, lcPayScore},
    {QStringLiteral("实付积分"), 80, lcActScore},
    {QStringLiteral("返点积分"), 80, lcBackScore},
    {QStringLiteral("订单状态"), 160, lcOrderStatus},
    {QStringLiteral("收货人姓名"), 100, lcRecvname},
    {QStringLiteral("收货地址"), 180, lcRecvAddr},
    {QStringLiteral("运送方式"), 80, lcDeliveryType},
    {QStringLiteral("联系电话"), 120, lcContactTel},
    {QStringLiteral("联系手机"), 120, lcContactPhone},
    {QStringLiteral("宝贝种类"), 80, lcItemCategory},
    {QStringLiteral("物流单号"), 80, lcLogisticsID},
    {QStringLiteral("物流公司"), 120, lcLogisticsCompany},
    {QStringLiteral("订单备注"), 120, lcOrderRemark},
};
} // namespace

const TOrderListColumn& TOrderListColumns::Column(int column)
{
    return kColumns[column];
}

QList<int> TOrderListColumns::Visible(const TConfig* config)
{
    QList<int> columns;
    for (int i = 0; i < Count; ++i) {
        if (i == 0 || !config || config->Columns[kColumns[i].Flag])
            columns << i;
    }
    return columns;
}

QString TOrderListColumns::Text(const TDBOrderDetailModel& o, int column, const QLocale& locale)
{
    switch (column) {
    case 0:
        return o.OrderID;
    case 1:
        return o.ItemTitle;
    case 2:
        return QString::number(o.ItemCount);
    case 3:
        return o.OrderCreateDate;
    case 4:
        return o.OrderPayDate;
    case 5:
        return GeneralNumber(o.ActuallyPaid, locale);
    case 6:
        return GeneralNumber(o.TotalAmount, locale);
    case 7:
        return o.Username;
    case 8:
        return o.UserPayID;
    case 9:
        return GeneralNumber(o.Payables, locale);
    case 10:
        return GeneralNumber(o.Postage, locale);
    case 11:
        return QString::number(o.PayScore);
    case 12:
        return QString::number(o.ActualScore);
    case 13:
        return QString::number(o.BackScore);
    case 14:
        return o.OrderStatus;
    case 15:
        return o.recvUserName;
    case 16:
        return o.addressee;
    case 17:
        return o.DeliveryType;
    case 18:
        return o.ContactTel;
    case 19:
        return o.ContactPhone;
    case 20:
        return o.ItemCategory;
    case 21:
        return o.LogisticsID;
    case 22:
        return o.LogisticsCompany;
    case 23:
        return o.OrderRemark;
    default:
        return QString();
    }
}

bool TOrderListColumns::IsBluePosition(int displayPosition)
{
    switch (displayPosition) {
    case 1:
    case 2:
    case 6:
    case 7:
    case 10:
    case 12:
        return true;
    default:
        return false;
    }
}

QString TOrderListColumns::GeneralNumber(double value, const QLocale& locale)
{
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    return plain.toString(value, 'g', 15);
}

QString TOrderListColumns::Money(double value, const QLocale& locale)
{
    return locale.toCurrencyString(value);
}
