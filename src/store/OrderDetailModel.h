#pragma once

#include <QString>

/// One order as it travels between the import, the store, the list, the details window and the export.
/// Fields are named and ordered like the orders table's columns. Texts are Unicode in memory.
struct TDBOrderDetailModel
{
    QString OrderID;
    QString Username;
    QString UserPayID;
    double Payables = 0;
    double Postage = 0;
    int PayScore = 0;
    double TotalAmount = 0;
    int BackScore = 0;
    double ActuallyPaid = 0;
    int ActualScore = 0;
    QString OrderStatus;
    QString LeaveMessage;
    QString recvUserName;
    QString addressee;
    QString DeliveryType;
    QString ContactTel;
    QString ContactPhone;
    QString OrderCreateDate; ///< "yyyy-MM-dd hh:mm:ss" when stored; locale text when read for the list
    QString OrderPayDate;
    QString ItemTitle;
    QString ItemCategory;
    QString LogisticsID;
    QString LogisticsCompany;
    QString OrderRemark;
    int ItemCount = 0;
    QString ShopID;
    QString ShopTitle;
    QString province;

    bool operator==(const TDBOrderDetailModel& o) const
    {
        return OrderID == o.OrderID && Username == o.Username && UserPayID == o.UserPayID && Payables == o.Payables
            && Postage == o.Postage && PayScore == o.PayScore && TotalAmount == o.TotalAmount
            && BackScore == o.BackScore && ActuallyPaid == o.ActuallyPaid && ActualScore == o.ActualScore
            && OrderStatus == o.OrderStatus && LeaveMessage == o.LeaveMessage && recvUserName == o.recvUserName
            && addressee == o.addressee && DeliveryType == o.DeliveryType && ContactTel == o.ContactTel
            && ContactPhone == o.ContactPhone && OrderCreateDate == o.OrderCreateDate && OrderPayDate == o.OrderPayDate
            && ItemTitle == o.ItemTitle && ItemCategory == o.ItemCategory && LogisticsID == o.LogisticsID
            && LogisticsCompany == o.LogisticsCompany && OrderRemark == o.OrderRemark && ItemCount == o.ItemCount
            && ShopID == o.ShopID && ShopTitle == o.ShopTitle && province == o.province;
    }
    bool operator!=(const TDBOrderDetailModel& o) const { return !(*this == o); }
};
