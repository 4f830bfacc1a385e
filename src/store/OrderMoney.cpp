#include "OrderMoney.h"

#include "ItemTables.h"

namespace OrderMoney {
QString PaidOnlyCondition(const QString& alias)
{
    const QString column = (alias.isEmpty() ? QString() : alias + QLatin1Char('.')) + QStringLiteral("OrderPayDate");
    return QStringLiteral(" and %1 is not null and %1 <> '' ").arg(column);
}

QString RefundExpression(const QString& ordersTable, const QString& alias)
{
    // The order report's figure covers the whole order; the items' refunds are only added up where it is absent,
    // so a refund the two reports both give is never counted twice. Items link to their order by number alone.
    return QStringLiteral("coalesce((select r.Refund from %1 r where r.OrderID = %3.OrderID "
                          "and r.OrderCreateDate = %3.OrderCreateDate and r.Refund is not null), "
                          "(select sum(i.Refund) from %2 i where i.MainOrderID = %3.OrderID))")
        .arg(TItemTables::OrderInfoTable(ordersTable), TItemTables::ItemsTable(ordersTable), alias);
}
} // namespace OrderMoney
