/*
 * Turns an order record into the labelled texts the details window shows and copies, and builds
 * the entries of the copy menu. DetailsFields fixes the field order that both the window's
 * creation order and the copied text follow; CopyAllText joins label and value pairs into lines;
 * CopyMenuEntries lists the order number and the longer cells of a row, filtered by the size that
 * ToGbk gives for each cell.
 */
#include "OrderCopy.h"

#include "OrderListColumns.h"
#include "base/TextCodec.h"

QList<TOrderDetailsField> TOrderCopy::DetailsFields(const TDBOrderDetailModel& o, const QLocale& locale)
{
    // Amounts go through the list's currency formatting, counts and scores are plain integers, and
    // other values pass as stored.
    auto money = [&locale](double value) { return TOrderListColumns::Money(value, locale); };
    return {
        {QStringLiteral("edtOrderId"), QStringLiteral("订单    ID"), o.OrderID},
        {QStringLiteral("edtItemTitle"), QStringLiteral("宝贝标题"), o.ItemTitle},
        {QStringLiteral("edtItemCount"), QStringLiteral("订单数量"), QString::number(o.ItemCount)},
        {QStringLiteral("edtCreateDate"), QStringLiteral("创建时间"), o.OrderCreateDate},
        {QStringLiteral("edtPayDate"), QStringLiteral("付款时间"), o.OrderPayDate},
        {QStringLiteral("edtActPayid"), QStringLiteral("实际支付"), money(o.ActuallyPaid)},
        {QStringLiteral("edtTotalAmount"), QStringLiteral("总  金  额"), money(o.TotalAmount)},
        {QStringLiteral("edtUserName"), QStringLiteral("会   员 名"), o.Username},
        {QStringLiteral("edtPayId"), QStringLiteral("支  付 宝"), o.UserPayID},
        {QStringLiteral("edtPay"), QStringLiteral("应付货款"), money(o.Payables)},
        {QStringLiteral("edtPostage"), QStringLiteral("应付邮费"), money(o.Postage)},
        {QStringLiteral("edtPayScore"), QStringLiteral("应付积分"), QString::number(o.PayScore)},
        {QStringLiteral("edtActScore"), QStringLiteral("实付积分"), QString::number(o.ActualScore)},
        {QStringLiteral("edtBackScore"), QStringLiteral("返点积分"), QString::number(o.BackScore)},
        {QStringLiteral("edtRecvName"), QStringLiteral("收  货  人"), o.recvUserName},
        {QStringLiteral("edtAddress"), QStringLiteral("收货地址"), o.addressee},
        {QStringLiteral("edtDevli"), QStringLiteral("运送方式"), o.DeliveryType},
        {QStringLiteral("edtContactTel"), QStringLiteral("联系电话"), o.ContactTel},
        {QStringLiteral("edtItemCategory"), QStringLiteral("宝贝种类"), o.ItemCategory},
        {QStringLiteral("edtLogisId"), QStringLiteral("物流单号"), o.LogisticsID},
        {QStringLiteral("edtLogisCompany"), QStringLiteral("物流公司"), o.LogisticsCompany},
        {QStringLiteral("edtOrderRemark"), QStringLiteral("订单备注"), o.OrderRemark},
        {QStringLiteral("edtContactPhone"), QStringLiteral("联系手机"), o.ContactPhone},
        {QStringLiteral("edtOrderStatus"), QStringLiteral("订单状态"), o.OrderStatus},
    };
}

QString TOrderCopy::CopyAllText(const QList<TOrderDetailsField>& fields)
{
    QString text;
    for (const TOrderDetailsField& f : fields) {
        // The separator goes only between lines: two fields give "A:1\r\nB:2" with no trailing CR
        // LF, and an empty list gives an empty string. Labels keep their padding spaces.
        if (!text.isEmpty())
            text += QLatin1String("\r\n");
        text += f.Label + QLatin1Char(':') + f.Value;
    }
    return text;
}

int TOrderCopy::GbkLength(const QString& text)
{
    // The threshold below counts the size of the ToGbk result, not the number of QString
    // characters.
    return int(ToGbk(text).size());
}

QList<TCopyMenuEntry> TOrderCopy::CopyMenuEntries(const QString& orderId, const QStringList& subItems)
{
    QList<TCopyMenuEntry> entries;
    // A heading entry, then an entry with empty name and text, then the copy entries; only the
    // copy entries carry true in the last flag.
    entries << TCopyMenuEntry {QStringLiteral("pmi_00"), QStringLiteral("点击菜单项进行复制"), false, false};
    entries << TCopyMenuEntry {QString(), QString(), true, false};
    // The order number is always listed, whatever its length.
    entries << TCopyMenuEntry {QStringLiteral("pmi_0"), orderId, false, true};
    // Names follow the position in subItems starting at pmi_1, so a skipped cell leaves a gap: for
    // subItems {"2", "a long address"} only pmi_2 is added.
    for (int i = 1; i <= subItems.size(); ++i) {
        const QString& text = subItems[i - 1];
        // Short cells (a count, a two-character name) are quicker typed than copied.
        if (GbkLength(text) < 5)
            continue;
        entries << TCopyMenuEntry {QStringLiteral("pmi_%1").arg(i), text, false, true};
    }
    return entries;
}
