/*
 * Turns one record of an item or order report into stored values. ReadItem first checks the
 * record's shape against the header. It then has readColumns walk each field of the item table,
 * reading each column the header maps through readSide, which cleans the raw text with
 * CleanSideValue and converts it by the field's form. ReadOrderInfo does the same for the extra
 * order columns of a line already read as an order. The first column that fails stops the record,
 * with its reason in the note. An item's key is its sub-order number, else is built from its place
 * among its order's rows, counted in `places`.
 */
#include "ItemLine.h"

#include "DateTimeText.h"
#include "ValueCleaning.h"
#include "store/ItemTables.h"

namespace {
// Sets the reason only when a note is given and always returns lkFailed, so a caller can record
// and return in one statement.
TLineKind failed(TLineNote* note, const QString& reason)
{
    if (note)
        note->Reason = reason;
    return lkFailed;
}

/// Reads one column's raw value into `value`; false, with the reason, when it does not convert.
bool readSide(const TSideField& f, const QString& raw, bool numberCell, const QLocale& locale,
    const TRecordForms& forms, TSideValue& value, TLineNote* note)
{
    // Reset first: each early `return true` on empty text then leaves the value NULL.
    value = TSideValue();
    const QString text = CleanSideValue(f, raw);
    const QString& name = f.ImportNames.first();
    switch (f.Form) {
    case TSideForm::Text:
        value.Text = text;
        value.Null = false;
        return true;
    case TSideForm::OrderNumber: {
        QString digits;
        // The order number is checked on the raw value, together with whether the cell was a
        // number cell, rather than on the cleaned `text`.
        const TOrderNumberForm form = CheckOrderNumber(raw, numberCell, &digits);
        // Only the main order number's form goes into the note; a sub-order number is checked but
        // not reported there.
        if (note && f.Index == TItemFields::iMainOrderID)
            note->OrderNumber = form;
        // An empty order number is NULL here, not a failure; ReadItem fails afterwards only when
        // the main order number is the one left NULL.
        if (form == onEmpty)
            return true;
        if (form == onSpreadsheet) {
            failed(note, SpreadsheetOrderNumberText() + QStringLiteral(": ") + QuotedValue(raw));
            return false;
        }
        if (form == onOther) {
            failed(note, QStringLiteral("%1不对(应全是数字): %2").arg(name, QuotedValue(raw)));
            return false;
        }
        value.Text = digits;
        value.Null = false;
        return true;
    }
    case TSideForm::DateTime:
        if (text.isEmpty())
            return true;
        value.Text = ToDateTimeText(text, locale, forms.Date1904);
        // A time that cannot be read becomes NULL rather than failing the record. Only the pay
        // date marks it, and the `||` keeps a mark set earlier.
        value.Null = value.Text.isEmpty();
        if (value.Null && note)
            note->PayTimeUnread = note->PayTimeUnread || f.Index == TItemFields::iPayDate;
        return true;
    case TSideForm::Money:
        if (text.isEmpty())
            return true;
        if (!ParseAmount(text, locale, value.Number)) {
            failed(note, QStringLiteral("%1不是金额: %2").arg(name, QuotedValue(raw)));
            return false;
        }
        value.Null = false;
        return true;
    case TSideForm::Integer: {
        if (text.isEmpty())
            return true;
        bool converted = false;
        // Only whole numbers convert: "12.0" and "3件" set `converted` to false and fail the
        // record.
        value.Number = text.toInt(&converted);
        if (!converted) {
            failed(note, QStringLiteral("%1不是整数: %2").arg(name, QuotedValue(raw)));
            return false;
        }
        value.Null = false;
        return true;
    }
    }
    // Reached only by a form outside the switch, whose value stays NULL.
    return true;
}

template <size_t N>
bool readColumns(const std::array<TSideField, N>& fields, const int* positions, int fieldCount,
    const std::function<QString(int)>& field, const QLocale& locale, const TRecordForms& forms,
    std::array<TSideValue, N>& values, TLineNote* note)
{
    for (const TSideField& f : fields) {
        TSideValue& value = values[size_t(f.Index)];
        const int position = positions[f.Index];
        // A column the header does not have stays NULL and is no failure.
        if (position < 0) {
            value = TSideValue();
            continue;
        }
        // The record is shorter than the header: a field mapped to position 7 in a record of 5
        // fields fails the whole record.
        if (position >= fieldCount) {
            failed(note, QStringLiteral("没有%1列的值").arg(f.ImportNames.first()));
            return false;
        }
        // Default forms carry no IsNumberCell, so every cell then counts as text.
        const bool numberCell = forms.IsNumberCell && forms.IsNumberCell(position);
        if (!readSide(f, field(position), numberCell, locale, forms, value, note))
            return false;
    }
    return true;
}
} // namespace

QString CleanSideValue(const TSideField& field, const QString& raw)
{
    // The address comparison limits the comma replacement to the item table's own status field,
    // not to another table's field that happens to share its index.
    const bool status = field.Index == TItemFields::iStatus && &field == &TItemFields::Items()[TItemFields::iStatus];
    QString text = CleanValue(
        status && raw.contains(QLatin1Char(',')) ? QString(raw).replace(QLatin1Char(','), QChar(0xFF0C)) : raw);
    // The literal text null, as some exports write an empty cell, is stored as empty.
    if (text == QLatin1String("null"))
        return QString();
    // For example, "12.50元" loses its last character and is cleaned again, leaving "12.50" for
    // ParseAmount.
    if (field.Form == TSideForm::Money && text.endsWith(QChar(0x5143))) { // 元
        text.chop(1);
        return CleanValue(text);
    }
    return text;
}

TLineKind ReadItem(int fieldCount, const std::function<QString(int)>& field, const TColumnMap& columns,
    const QLocale& locale, TItemRecord& item, QHash<QString, int>& places, TLineNote* note, const TRecordForms& forms)
{
    if (note)
        *note = TLineNote();
    // A blank or misshapen record is returned as it is, before any column is converted.
    const TLineKind shape =
        CheckRecordShape(fieldCount, field, columns, columns.ItemPosition[TItemFields::iMainOrderID], note);
    if (shape != lkOrder)
        return shape;
    if (!readColumns(TItemFields::Items(), columns.ItemPosition, fieldCount, field, locale, forms, item.Values, note))
        return lkFailed;
    const TSideValue& order = item.Values[TItemFields::iMainOrderID];
    // A record without a main order number cannot be keyed, so it fails here.
    if (order.Null)
        return failed(note, QStringLiteral("订单编号是空的"));
    const TSideValue& sub = item.Values[TItemFields::iSubOrderID];
    if (!sub.Null) {
        item.Key = sub.Text;
    } else {
        // Without a sub-order number an item is its order's n-th row with that title and SKU: the same in every
        // export that holds the order, so overlapping files store it once.
        const int place = ++places[order.Text];
        item.Key = TItemTables::ItemKeyWithoutSubOrder(
            order.Text, place, item.Values[TItemFields::iTitle].Text, item.Values[TItemFields::iSku].Text);
    }
    return lkOrder;
}

TLineKind ReadItem(const QStringList& fields, const TColumnMap& columns, const QLocale& locale, TItemRecord& item,
    QHash<QString, int>& places, TLineNote* note)
{
    // Default forms: no number cells and no 1904 date system.
    return ReadItem(
        int(fields.size()), [&fields](int i) { return fields.at(i); }, columns, locale, item, places, note);
}

TLineKind ReadOrderInfo(int fieldCount, const std::function<QString(int)>& field, const TColumnMap& columns,
    const QLocale& locale, TOrderInfoRecord& info, TLineNote* note, const TRecordForms& forms)
{
    // A local note takes the reason when the caller passes none.
    TLineNote own;
    if (!readColumns(TItemFields::OrderInfo(), columns.InfoPosition, fieldCount, field, locale, forms, info.Values,
            note ? note : &own))
        return lkFailed;
    return lkOrder;
}
