#pragma once

#include <QString>

/// How the seller's figures read an order's money, in one place for the reports, the dashboard, the summary
/// command and the status bar, so that they never disagree:
/// - 实付 (paid) is the order's ActuallyPaid;
/// - 退款 (refunded) is the refund the order report gave for the order, otherwise the sum of its items' refunds
///   from the item report, never both; an order with neither has no refund data and counts as 0;
/// - 净额 (net) is paid minus refunded;
/// - 只计已付款订单 (paid-only) takes the orders with a payment time: an order closed before payment has none.
/// Plain text builders: any thread.
namespace OrderMoney {
/// The paid-only condition on the orders table (aliased `alias`, or unaliased when empty), written to follow
/// another condition: " and ... ".
QString PaidOnlyCondition(const QString& alias = QString());
/// The refund of the order aliased `alias` in the shop's orders table `ordersTable`, as an SQL expression: NULL
/// when the store has no refund data for it. The tables beside the orders table must exist (opening the shop
/// creates them).
QString RefundExpression(const QString& ordersTable, const QString& alias);
} // namespace OrderMoney
