#include "OrderLine.h"

#include "DateTimeText.h"
#include "Provinces.h"
#include "ValueCleaning.h"

#include <cmath>

namespace {
constexpr double MaxAmount = 1e8;
} // namespace

bool ParseAmount(const QString& text, const QLocale& locale, double& value)
{
    bool ok = false;
    value = text.toDouble(&ok);
    if (!ok)
        value = locale.toDouble(text, &ok);
    // No order costs a hundred million yuan: such a value is damage, and it would make every total useless.
    return ok && std::isfinite(value) && std::fabs(value) <= MaxAmount;
}

namespace {
const TOrderField& orderNumberField()
{
    static const TOrderField* field = TOrderFields::ByColumn(QStringLiteral("OrderID"));
    return *field;
}

TLineKind failed(TLineNote* note, const QString& reason)
{
    if (note)
        note->Reason = reason;
    return lkFailed;
}

} // namespace

QString QuotedValue(const QString& value)
{
    QString shown = value.left(60);
    shown.replace(QLatin1Char('\n'), QStringLiteral("\\n")).replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    return QStringLiteral("\"%1\"").arg(shown) + (value.size() > 60 ? QStringLiteral("...") : QString());
}

TLineKind CheckRecordShape(
    int fieldCount, const std::function<QString(int)>& field, const TColumnMap& columns, int numberAt, TLineNote* note)
{
    // A row of only separators and blanks (a spreadsheet's empty rows saved as bare commas) holds no order.
    if (numberAt < 0 || numberAt >= fieldCount || CleanValue(field(numberAt)).isEmpty()) {
        bool blank = true;
        for (int i = 0; i < fieldCount && blank; ++i)
            blank = CleanValue(field(i)).isEmpty();
        if (blank)
            return lkBlank;
    }
    // A quoted line break is read into its value; any other difference from the header means a line broken in
    // two, or two run together: no value of it can be trusted to stand in its column.
    if (fieldCount < columns.HeaderWidth())
        return failed(note,
            QStringLiteral("只有%1个字段, 标题行有%2个 (一行被断开了?)").arg(fieldCount).arg(columns.HeaderWidth()));
    for (int i = columns.HeaderFields; columns.HeaderFields > 0 && i < fieldCount; ++i)
        if (!field(i).isEmpty())
            return failed(note,
                QStringLiteral("有%1个字段, 比标题行的%2个多 (两行连在一起了?)")
                    .arg(fieldCount)
                    .arg(columns.HeaderFields));
    return lkOrder;
}

TLineKind ReadOrder(int fieldCount, const std::function<QString(int)>& field, const TColumnMap& columns,
    const QLocale& locale, TDBOrderDetailModel& order, TLineNote* note, const TRecordForms& forms)
{
    if (note)
        *note = TLineNote();
    const TLineKind shape =
        CheckRecordShape(fieldCount, field, columns, columns.Position[orderNumberField().Index], note);
    if (shape != lkOrder)
        return shape;
    // The fields whose column the file has.
    const QList<const TOrderField*>& imported = TOrderFields::ImportOrder();
    const TOrderField* present[TOrderFields::Count];
    int presentCount = 0;
    for (const TOrderField* f : imported) {
        const int position = columns.Position[f->Index];
        if (position < 0)
            continue;
        if (position >= fieldCount)
            return failed(note, QStringLiteral("没有%1列的值").arg(f->ImportNames.first()));
        present[presentCount++] = f;
    }

    order = TDBOrderDetailModel();
    for (int k = 0; k < presentCount; ++k) {
        const TOrderField* f = present[k];
        const int position = columns.Position[f->Index];
        const QString raw = field(position);
        const QString text = CleanFieldValue(*f, raw);
        const QString& name = f->ImportNames.first();
        switch (f->Form) {
        case TValueForm::Text:
            if (f == &orderNumberField()) {
                // Stored as the digits the check saw, and nothing else.
                QString digits;
                const TOrderNumberForm form =
                    CheckOrderNumber(raw, forms.IsNumberCell && forms.IsNumberCell(position), &digits);
                if (note)
                    note->OrderNumber = form;
                if (form == onSpreadsheet)
                    return failed(note, SpreadsheetOrderNumberText() + QStringLiteral(": ") + QuotedValue(raw));
                if (form == onEmpty)
                    return failed(note, QStringLiteral("订单编号是空的"));
                if (form == onOther)
                    return failed(note, QStringLiteral("订单编号不对(应全是数字): ") + QuotedValue(raw));
                f->SetText(order, digits);
                break;
            }
            f->SetText(order, text);
            break;
        case TValueForm::DateTime: {
            // An unpaid order has no payment time, while the creation time is part of the order's key.
            if (text.isEmpty() && !f->Key)
                break;
            const QString stored = ToDateTimeText(text, locale, forms.Date1904);
            if (stored.isEmpty() && f->Key)
                return failed(note, QStringLiteral("%1无法识别: %2").arg(name, QuotedValue(raw)));
            if (stored.isEmpty() && note)
                note->PayTimeUnread = true;
            f->SetText(order, stored);
            break;
        }
        case TValueForm::Integer: {
            bool converted = false;
            f->SetInteger(order, text.toInt(&converted));
            if (!converted)
                return failed(note, QStringLiteral("%1不是整数: %2").arg(name, QuotedValue(raw)));
            break;
        }
        case TValueForm::Money: {
            double value = 0;
            if (!ParseAmount(text, locale, value))
                return failed(note, QStringLiteral("%1不是金额: %2").arg(name, QuotedValue(raw)));
            f->SetMoney(order, value);
            break;
        }
        }
    }
    if (columns.HasAddress())
        order.province = ::ProvinceOf(order.addressee);
    return lkOrder;
}

TLineKind ReadOrder(const QStringList& fields, const TColumnMap& columns, const QLocale& locale,
    TDBOrderDetailModel& order, TLineNote* note)
{
    return ReadOrder(
        int(fields.size()), [&fields](int i) { return fields.at(i); }, columns, locale, order, note);
}
