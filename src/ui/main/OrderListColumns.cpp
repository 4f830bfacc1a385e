/*
 * Describes the order list's columns: each column comes from a field in TOrderFields' list order,
 * with its caption, width, visibility flag and the field that reads its value. Visible picks
 * columns by the settings, Text formats a record's value by the field's form, and the blue
 * colouring goes by display position.
 */
#include "OrderListColumns.h"

namespace {
const QList<TOrderListColumn>& columns()
{
    // Built once, on first use; column numbers everywhere are positions in this list.
    static const QList<TOrderListColumn> list = [] {
        QList<TOrderListColumn> built;
        for (const TOrderField* f : TOrderFields::ListOrder())
            built << TOrderListColumn {f->ListCaption, f->ListWidth, f->Flag, f};
        return built;
    }();
    return list;
}
} // namespace

const TOrderListColumn& TOrderListColumns::Column(int column)
{
    // at() requires 0 ≤ column < the list's size; Text checks this, and other callers must do so
    // themselves.
    return columns().at(column);
}

QList<int> TOrderListColumns::Visible(const TConfig* config)
{
    QList<int> visible;
    for (int i = 0; i < Count; ++i) {
        // Column 0 is always shown; with no config, every column is.
        if (i == 0 || !config || config->Columns[Column(i).Flag])
            visible << i;
    }
    return visible;
}

QString TOrderListColumns::Text(const TDBOrderDetailModel& o, int column, const QLocale& locale)
{
    if (column < 0 || column >= Count)
        return QString();
    const TOrderField& f = *Column(column).Field;
    switch (f.Form) {
    case TValueForm::Text:
    case TValueForm::DateTime:
        return f.Text(o);
    case TValueForm::Integer:
        return QString::number(f.Integer(o));
    case TValueForm::Money:
        // Amounts in the list use GeneralNumber, not Money.
        return GeneralNumber(f.Money(o), locale);
    }
    return QString();
}

bool TOrderListColumns::IsBluePosition(int displayPosition)
{
    // These are positions in display order, not column numbers; the model passes the view's
    // column.
    switch (displayPosition) {
    case 1:
    case 2:
    case 6:
    case 7:
    case 10:
    case 12:
        return true;
    default:
        return false;
    }
}

QString TOrderListColumns::GeneralNumber(double value, const QLocale& locale)
{
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    // Up to 15 significant digits and no grouping: 1234.5 gives "1234.5", and 0.1 + 0.2 gives
    // "0.3".
    return plain.toString(value, 'g', 15);
}

QString TOrderListColumns::Money(double value, const QLocale& locale)
{
    return locale.toCurrencyString(value);
}
