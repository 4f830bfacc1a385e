#include "OrderCopy.h"

#include "OrderListColumns.h"
#include "base/TextCodec.h"
#include "store/OrderFields.h"

QList<TOrderDetailsField> TOrderCopy::DetailsFields(const TDBOrderDetailModel& o, const QLocale& locale)
{
    QList<TOrderDetailsField> fields;
    for (const TOrderField* f : TOrderFields::DetailsOrder()) {
        QString value;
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
    fields << TOrderDetailsField {MessageControl, QStringLiteral("买家留言"), o.LeaveMessage};
    return fields;
}

QString TOrderCopy::CopyAllText(const QList<TOrderDetailsField>& fields)
{
    QString text;
    for (const TOrderDetailsField& f : fields) {
        if (!text.isEmpty())
            text += QLatin1String("\r\n");
        text += f.Label + QLatin1Char(':') + f.Value;
    }
    return text;
}

int TOrderCopy::GbkLength(const QString& text)
{
    return int(ToGbk(text).size());
}

QList<TCopyMenuEntry> TOrderCopy::CopyMenuEntries(const QString& orderId, const QStringList& subItems)
{
    QList<TCopyMenuEntry> entries;
    entries << TCopyMenuEntry {QStringLiteral("pmi_00"), QStringLiteral("点击菜单项进行复制"), false, false};
    entries << TCopyMenuEntry {QString(), QString(), true, false};
    entries << TCopyMenuEntry {QStringLiteral("pmi_0"), orderId, false, true};
    for (int i = 1; i <= subItems.size(); ++i) {
        const QString& text = subItems[i - 1];
        // Short cells (a count, a two-character name) are quicker typed than copied.
        if (GbkLength(text) < 5)
            continue;
        entries << TCopyMenuEntry {QStringLiteral("pmi_%1").arg(i), text, false, true};
    }
    return entries;
}
