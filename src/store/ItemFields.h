#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <bitset>

/// How a value of the item table or of the extra order fields is read from an export and stored.
enum class TSideForm {
    Text, ///< the cleaned text
    OrderNumber, ///< the marketplace's digits (CheckOrderNumber)
    DateTime, ///< "yyyy-MM-dd hh:mm:ss"; NULL when empty or not readable
    Money, ///< yuan with two decimals; NULL when empty or null
    Integer, ///< a count; NULL when empty
};

/// One column of QmItems_<table> or QmOrderInfo_<table> with the export header names that carry it, the usual
/// one first.
struct TSideField
{
    int Index = -1;
    QString Column; ///< spelled as TItemTables creates it
    TSideForm Form = TSideForm::Text;
    QStringList ImportNames;
};

/// A value read for one of those columns.
struct TSideValue
{
    QString Text; ///< Text, OrderNumber, DateTime
    double Number = 0; ///< Money, Integer
    bool Null = true;
};

/// The columns the import fills beside the orders table, once, in table order (without the key and LastRun):
/// the item report's columns and the order report's columns the orders table has no field for. The import
/// finds them by these names, the store's statements list them from here. Safe on any thread.
class TItemFields
{
public:
    enum TItem {
        iSubOrderID,
        iMainOrderID,
        iTitle,
        iSku,
        iPrice,
        iQuantity,
        iMerchantCode,
        iExternalCode,
        iPackageInfo,
        iRemark,
        iStatus,
        iPayable,
        iPaid,
        iRefundStatus,
        iRefund,
        iCreateDate,
        iPayDate,
        ItemCount
    };
    enum TInfo {
        oRefund,
        oShipDate,
        oReceiveDate,
        oSettlement,
        oMarketShopId,
        oMarketShopName,
        oSkuText,
        oPaymentNo,
        oCompensation,
        InfoCount
    };

    static const std::array<TSideField, ItemCount>& Items();
    static const std::array<TSideField, InfoCount>& OrderInfo();
};

using TItemFieldSet = std::bitset<TItemFields::ItemCount>;
using TInfoFieldSet = std::bitset<TItemFields::InfoCount>;

/// One item (sub-order) as an export gives it.
struct TItemRecord
{
    QString Key; ///< ItemKey: the sub-order number, else TItemTables::ItemKeyWithoutSubOrder
    std::array<TSideValue, TItemFields::ItemCount> Values;
};

/// An order's fields beside the orders table.
struct TOrderInfoRecord
{
    std::array<TSideValue, TItemFields::InfoCount> Values;
};
