/*
 * Turns an order record, its extra fields and its items into the texts of the details window, the
 * 复制全部 clipboard text and the list's copy menu. DetailsFields and ExtraFields give labelled
 * fields, and ItemCells gives rows under ItemCaptions. CopyAllText joins whatever fields and rows
 * the caller passes, in the caller's order. Amounts are formatted by TOrderListColumns::Money in
 * the given locale.
 */
#include "OrderCopy.h"

#include "OrderListColumns.h"
#include "base/TextCodec.h"
#include "store/DataModule1.h"
#include "store/OrderFields.h"

QList<TOrderDetailsField> TOrderCopy::DetailsFields(const TDBOrderDetailModel& o, const QLocale& locale)
{
    QList<TOrderDetailsField> fields;
    for (const TOrderField* f : TOrderFields::DetailsOrder()) {
        QString value;
        // Dates are copied as the field's text, with no locale formatting applied here.
        switch (f->Form) {
        case TValueForm::Text:
        case TValueForm::DateTime:
            value = f->Text(o);
            break;
        case TValueForm::Integer:
            value = QString::number(f->Integer(o));
            break;
        case TValueForm::Money:
            value = TOrderListColumns::Money(f->Money(o), locale);
            break;
        }
        fields << TOrderDetailsField {f->DetailsControl, f->DetailsLabel, value};
    }
    // Appended after the loop, so the buyer's message always comes after every field of the order.
    fields << TOrderDetailsField {MessageControl, QStringLiteral("买家留言"), o.LeaveMessage};
    return fields;
}

namespace {
// An amount that is absent becomes empty text, not zero.
QString MoneyText(const std::optional<double>& value, const QLocale& locale)
{
    return value ? TOrderListColumns::Money(*value, locale) : QString();
}
} // namespace

QList<TOrderDetailsField> TOrderCopy::ExtraFields(const TOrderExtra& extra, const QLocale& locale)
{
    return {
        {QStringLiteral("edtRefund"), QStringLiteral("退款金额"), MoneyText(extra.Refund, locale)},
        {QStringLiteral("edtShipDate"), QStringLiteral("发货时间"), TDataModule1::LocaleDateTimeText(extra.ShipDate)},
    };
}

QStringList TOrderCopy::ItemCaptions()
{
    return {QStringLiteral("宝贝标题"), QStringLiteral("商品属性"), QStringLiteral("单价"), QStringLiteral("数量"),
        QStringLiteral("实付金额"), QStringLiteral("退款金额")};
}

QStringList TOrderCopy::ItemCells(const TOrderItem& item, const QLocale& locale)
{
    // The cell order must match ItemCaptions, because CopyAllText puts the captions over these
    // cells. An absent quantity gives an empty cell.
    return {item.Title, item.Sku, MoneyText(item.Price, locale),
        item.Quantity ? QString::number(*item.Quantity) : QString(), MoneyText(item.Paid, locale),
        MoneyText(item.Refund, locale)};
}

QString TOrderCopy::CopyAllText(const QList<TOrderDetailsField>& fields, const QList<QStringList>& itemRows)
{
    QStringList lines;
    for (const TOrderDetailsField& f : fields)
        lines << f.Label + QLatin1Char(':') + f.Value;
    // Without items, the text ends at the last field and there is no item header.
    if (!itemRows.isEmpty()) {
        lines << QStringLiteral("宝贝明细:") << ItemCaptions().join(QLatin1Char('\t'));
        for (const QStringList& row : itemRows)
            lines << row.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1String("\r\n"));
}

int TOrderCopy::GbkLength(const QString& text)
{
    // The byte count of ToGbk's output, so "ab" gives 2 and two Chinese characters give 4.
    return int(ToGbk(text).size());
}

QList<TCopyMenuEntry> TOrderCopy::CopyMenuEntries(const QString& orderId, const QStringList& subItems)
{
    QList<TCopyMenuEntry> entries;
    entries << TCopyMenuEntry {QStringLiteral("pmi_00"), QStringLiteral("点击菜单项进行复制"), false, false};
    entries << TCopyMenuEntry {QString(), QString(), true, false};
    entries << TCopyMenuEntry {QStringLiteral("pmi_0"), orderId, false, true};
    // Numbering starts at 1, so the first cell after the order number is pmi_1. A skipped cell
    // leaves a gap: if the second cell is dropped, the entries are pmi_1 and pmi_3.
    for (int i = 1; i <= subItems.size(); ++i) {
        const QString& text = subItems[i - 1];
        // Short cells (a count, a two-character name) are quicker typed than copied.
        if (GbkLength(text) < 5)
            continue;
        entries << TCopyMenuEntry {QStringLiteral("pmi_%1").arg(i), text, false, true};
    }
    return entries;
}
