/*
 * Builds everything an export needs before any row is read: the target file name with the format's
 * extension, the selection of orders, and the statements for either the order export or the item
 * export. Both statements take their orders from the same BuildExportWhere selection, so an item
 * export covers exactly the orders an order export with the same choices would write. The exported
 * fields are worked out once from the order field tables: the list's captioned fields, then the
 * unlisted captioned ones. Captions, caption lookup and sort entries all read from them.
 */
#include "ExportQuery.h"

#include "store/ItemTables.h"
#include "store/OrderFields.h"

#include <QDir>

QString ExportExtension(TExportFormat format)
{
    return format == TExportFormat::Xlsx ? QStringLiteral(".xlsx") : QStringLiteral(".csv");
}

QString ExportFileName(const QString& chosen, TExportFormat format)
{
    const QString extension = ExportExtension(format);
    // The position just after the last separator is where the file's own name starts. The
    // converted path keeps the length of `chosen`, so this position holds in `chosen` too.
    const qsizetype nameStart = QDir::fromNativeSeparators(chosen).lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = chosen.lastIndexOf(QLatin1Char('.'));
    // With no dot, lastIndexOf gives -1, which is below any start. A dot only inside a folder name
    // also lands here: "C:/a.b/out" becomes "C:/a.b/out.csv".
    if (dot < nameStart)
        return chosen + extension;
    // "out.CSV" for a CSV format stays as it is; "out.txt" becomes "out.csv".
    if (chosen.mid(dot).compare(extension, Qt::CaseInsensitive) == 0)
        return chosen;
    return chosen.left(dot) + extension;
}

QStringList ExportConditionList(const QStringList& ticked, int entryCount)
{
    // Nothing ticked and everything ticked both give an empty list, which the selection reads as
    // no condition on that column.
    if (ticked.isEmpty() || ticked.size() >= entryCount)
        return {};
    return ticked;
}

TOrderSelection BuildExportWhere(const TExportChoice& choice)
{
    using TColumn = TOrderSelection::TColumn;
    // The conditions' order fixes the order of the bound values that Values() returns.
    TOrderSelection where;
    where.AddIn(TColumn::OrderStatus, choice.StatusList)
        .AddRange(TOrderSelection::TTimeColumn::OrderCreateDate, choice.StartDateTime, choice.EndDateTime)
        .AddIn(TColumn::ItemTitle, choice.ItemList)
        .AddPaidOnly(choice.PaidOnly);
    return where;
}

TExportStatement BuildExportSQL(const TExportChoice& choice, const QString& tableName)
{
    const QList<const TOrderField*>& sort = TOrderFields::SortOrder();
    // A SortEntry outside the list falls back to the first sort entry rather than failing.
    const TOrderField* column = sort.value(choice.SortEntry, sort.first());
    const TOrderSelection where = BuildExportWhere(choice);
    TExportStatement statement;
    statement.Sql = QStringLiteral("select * from   ") + tableName + QLatin1Char(' ') + where.Where() + QLatin1Char(' ')
        + QStringLiteral(" order by ") + column->Column + QLatin1Char(' ')
        + (choice.Descending ? QStringLiteral(" Desc ") : QStringLiteral(" Asc "));
    // The count runs the same WHERE text, so it binds the same Values.
    statement.CountSql = QStringLiteral("select count(*) from ") + tableName + where.Where();
    statement.Values = where.Values();
    return statement;
}

namespace {
struct TItemColumn
{
    const char16_t* Caption;
    const char* Expression; ///< o: the order, i: the item, f: the order's extra fields
    const char* Name;
    TValueForm Form;
};
const TItemColumn kItemColumns[] = {
    {u"主订单编号", "o.OrderID", "OrderID", TValueForm::Text},
    {u"子订单编号", "i.SubOrderID", "SubOrderID", TValueForm::Text},
    {u"订单创建时间", "o.OrderCreateDate", "OrderCreateDate", TValueForm::DateTime},
    {u"订单付款时间", "o.OrderPayDate", "OrderPayDate", TValueForm::DateTime},
    {u"发货时间", "f.ShipDate", "ShipDate", TValueForm::DateTime},
    {u"订单状态", "o.OrderStatus", "OrderStatus", TValueForm::Text},
    {u"店铺名称", "coalesce(nullif(trim(f.MarketShopName), ''), ?)", "ShopName", TValueForm::Text},
    {u"商品标题", "i.Title", "Title", TValueForm::Text},
    {u"商品属性", "i.Sku", "Sku", TValueForm::Text},
    {u"商家编码", "i.MerchantCode", "MerchantCode", TValueForm::Text},
    {u"外部系统编号", "i.ExternalCode", "ExternalCode", TValueForm::Text},
    {u"套餐信息", "i.PackageInfo", "PackageInfo", TValueForm::Text},
    {u"商品价格", "i.Price", "Price", TValueForm::Money},
    {u"购买数量", "i.Quantity", "Quantity", TValueForm::Integer},
    {u"买家应付货款", "i.Payable", "Payable", TValueForm::Money},
    {u"买家实付金额", "i.Paid", "Paid", TValueForm::Money},
    {u"退款状态", "i.RefundStatus", "RefundStatus", TValueForm::Text},
    {u"退款金额", "i.Refund", "Refund", TValueForm::Money},
    {u"子订单状态", "i.Status", "ItemStatus", TValueForm::Text},
    {u"备注", "i.Remark", "Remark", TValueForm::Text},
};
} // namespace

QStringList ItemExportCaptions()
{
    QStringList captions;
    for (const TItemColumn& c : kItemColumns)
        captions << QString::fromUtf16(c.Caption);
    return captions;
}

TExportStatement BuildItemExportSQL(const TExportChoice& choice, const QString& tableName, const QString& shopName)
{
    const QList<const TOrderField*>& sort = TOrderFields::SortOrder();
    const TOrderField* column = sort.value(choice.SortEntry, sort.first());
    const TOrderSelection where = BuildExportWhere(choice);
    TExportStatement statement;
    QStringList selected;
    for (const TItemColumn& c : kItemColumns) {
        // Each expression is aliased to its Name, and the TExportColumn records that Name, so the
        // writer reads each result column by name.
        selected << QLatin1String(c.Expression) + QStringLiteral(" as ") + QLatin1String(c.Name);
        statement.Columns << TExportColumn {QString::fromUtf16(c.Caption), QLatin1String(c.Name), c.Form};
    }
    // The orders chosen as the order export chooses them, then their items; the items' own rowid keeps each
    // order's items in the order they were imported.
    const QString orders = QStringLiteral("(select * from ") + tableName + QLatin1Char(' ') + where.Where()
        + QStringLiteral(") o join ") + TItemTables::ItemsTable(tableName)
        + QStringLiteral(" i on i.MainOrderID = o.OrderID");
    // Ties on the chosen sort column are broken by OrderID and then by the item rowid, so an
    // order's items stay together in import order.
    statement.Sql = QStringLiteral("select ") + selected.join(QStringLiteral(", ")) + QStringLiteral(" from ") + orders
        + QStringLiteral(" left join ") + TItemTables::OrderInfoTable(tableName)
        + QStringLiteral(" f on f.OrderID = o.OrderID and f.OrderCreateDate = o.OrderCreateDate order by o.")
        + column->Column + (choice.Descending ? QStringLiteral(" desc") : QStringLiteral(" asc"))
        + QStringLiteral(", o.OrderID, i.rowid");
    // The count covers joined item rows, not orders. It leaves out the extra-fields join and the
    // shop-name placeholder, so it binds only the selection's values.
    statement.CountSql = QStringLiteral("select count(*) from ") + orders;
    // The ShopName column's '?' sits in the select list, ahead of the selection's placeholders in
    // the text, so the shop name is bound first.
    statement.Values = QStringList {shopName} + where.Values();
    statement.CountValues = where.Values();
    statement.Items = true;
    return statement;
}

const QList<const TOrderField*>& ExportFields()
{
    // Filled on the first call only; later calls return the cached list.
    static const QList<const TOrderField*> fields = [] {
        QList<const TOrderField*> exported;
        for (const TOrderField* f : TOrderFields::ListOrder())
            if (!f->ExportCaption.isEmpty())
                exported << f;
        // Then the fields the list does not show (the buyer message, the province), in record order.
        for (const TOrderField& f : TOrderFields::All())
            if (f.ListPosition < 0 && !f.ExportCaption.isEmpty())
                exported << &f;
        return exported;
    }();
    return fields;
}

QStringList ExportCaptions()
{
    QStringList captions;
    for (const TOrderField* f : ExportFields())
        captions << f->ExportCaption;
    return captions;
}

const TOrderField* ExportField(const QString& caption)
{
    // A linear search; if two fields shared a caption, the first in export order would win.
    for (const TOrderField* f : ExportFields())
        if (f->ExportCaption == caption)
            return f;
    return nullptr;
}

QStringList ExportSortEntries()
{
    QStringList entries;
    for (const TOrderField* f : TOrderFields::SortOrder())
        entries << f->SortEntry;
    return entries;
}
