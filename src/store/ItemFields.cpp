/*
 * Builds, once each, the fixed tables of item fields and order extra fields: column name, value
 * form and the file headers an import accepts for each. The import writers bind each field at a
 * position worked out from its Index and list columns in array order. So every entry must stand at
 * the position its Index names.
 */
#include "ItemFields.h"

namespace {
// Header names keep their listed order; the UTF-16 literals become QStrings.
TSideField field(int index, const char* column, TSideForm form, std::initializer_list<const char16_t*> names)
{
    TSideField f;
    f.Index = index;
    f.Column = QLatin1String(column);
    f.Form = form;
    for (const char16_t* name : names)
        f.ImportNames << QString::fromUtf16(name);
    return f;
}
} // namespace

// A function-local static, built on the first call and shared by every caller after.
const std::array<TSideField, TItemFields::ItemCount>& TItemFields::Items()
{
    using F = TSideForm;
    // The current item report's names first, then the classic item export's.
    static const std::array<TSideField, ItemCount> fields {
        field(iSubOrderID, "SubOrderID", F::OrderNumber, {u"子订单编号"}),
        field(iMainOrderID, "MainOrderID", F::OrderNumber, {u"主订单编号", u"订单编号"}),
        field(iTitle, "Title", F::Text, {u"商品标题", u"标题", u"宝贝标题"}),
        field(iSku, "Sku", F::Text, {u"商品属性"}),
        field(iPrice, "Price", F::Money, {u"商品价格", u"价格"}),
        field(iQuantity, "Quantity", F::Integer, {u"购买数量"}),
        field(iMerchantCode, "MerchantCode", F::Text, {u"商家编码"}),
        field(iExternalCode, "ExternalCode", F::Text, {u"外部系统编号"}),
        field(iPackageInfo, "PackageInfo", F::Text, {u"套餐信息"}),
        field(iRemark, "Remark", F::Text, {u"备注"}),
        field(iStatus, "Status", F::Text, {u"订单状态"}),
        field(iPayable, "Payable", F::Money, {u"买家应付货款"}),
        field(iPaid, "Paid", F::Money, {u"买家实付金额", u"买家实际支付金额"}),
        field(iRefundStatus, "RefundStatus", F::Text, {u"退款状态"}),
        field(iRefund, "Refund", F::Money, {u"退款金额"}),
        field(iCreateDate, "CreateDate", F::DateTime, {u"订单创建时间", u"创建时间"}),
        field(iPayDate, "PayDate", F::DateTime, {u"订单付款时间", u"付款时间"}),
    };
    // Entries are listed in index order, as the writers' parameter numbering needs.
    return fields;
}

const std::array<TSideField, TItemFields::InfoCount>& TItemFields::OrderInfo()
{
    using F = TSideForm;
    // Same rule for the extra fields: array position equals Index.
    static const std::array<TSideField, InfoCount> fields {
        field(oRefund, "Refund", F::Money, {u"退款金额"}),
        field(oShipDate, "ShipDate", F::DateTime, {u"发货时间"}),
        field(oReceiveDate, "ReceiveDate", F::DateTime, {u"确认收货时间"}),
        field(oSettlement, "Settlement", F::Money, {u"确认收货打款金额", u"打款商家金额"}),
        field(oMarketShopId, "MarketShopId", F::Text, {u"店铺ID", u"店铺Id"}),
        field(oMarketShopName, "MarketShopName", F::Text, {u"店铺名称"}),
        field(oSkuText, "SkuText", F::Text, {u"商品属性SKU"}),
        field(oPaymentNo, "PaymentNo", F::Text, {u"支付单号"}),
        field(oCompensation, "Compensation", F::Money, {u"主动赔付金额"}),
    };
    // The same array every call.
    return fields;
}
