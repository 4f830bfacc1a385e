#pragma once

#include <QString>

/// One order as it travels between the import, the store, the list, the details window and the export.
/// Fields are named and ordered like the orders table's columns. Texts are Unicode in memory. A field added
/// here goes into the table of order fields (OrderFields.cpp) too: everything that walks the fields reads it.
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

    /// Every field equal (the fields as the table of order fields lists them).
    bool operator==(const TDBOrderDetailModel& o) const;
    bool operator!=(const TDBOrderDetailModel& o) const { return !(*this == o); }
};
