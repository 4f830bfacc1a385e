#pragma once

#include "ReportQuery.h"

/// The item kinds (商品明细汇总, 商家编码汇总): the item rows of the selected orders added up by item title, with a
/// line per SKU under each title, or by 商家编码. Each item row counts with its own quantity, paid amount and
/// refund; 订单数 counts each order once per group however many of its rows the group holds. A selected order
/// without item rows counts under its order's title with its ItemCount, ActuallyPaid and refund (OrderMoney), and
/// data.OrdersWithoutItems says how many such orders there are. Items link to their order by number alone (as
/// the store keeps them), so an order stored twice under one number takes its items once.
/// Reads the day summaries' item lines (store/ReportDays) of the whole days without titles chosen and each other
/// order's items by its number; otherwise the selected orders once and the item table once. On the calling thread's
/// connection `db`; the master rows in the order of the chosen sort entry (the key breaking ties), SKU lines by paid
/// amount, largest first.
TReportQueryResult QueryItemRows(TSqliteDatabase& db, const QString& table, const TReportChoices& choices,
    TReportData& data, const TReportProgress& progress = {}, QString* error = nullptr,
    TSqliteDatabase* secondDb = nullptr);
