/*
 * Builds the order list's column table from the field table's list order, then derives cell texts,
 * saved-layout keys, width samples and the display order. The table is built on first use and
 * shared by every later call, and a column number indexes it directly. Text is the only function
 * that checks the number's range. Arrange combines Visible's result with the saved key order.
 */
#include "OrderListColumns.h"

#include "store/DataModule1.h"

namespace {
const QList<TOrderListColumn>& columns()
{
    // Built once by a function-local static, whose initialisation C++ runs only once even across
    // threads.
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
    return columns().at(column);
}

QList<int> TOrderListColumns::Visible(const TConfig* config)
{
    QList<int> visible;
    for (int i = 0; i < Count; ++i) {
        // Column 0 is always included, and a null config shows every column.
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
        // The list shows amounts as plain numbers, whereas the details window and the copy texts
        // use the currency format.
        return GeneralNumber(f.Money(o), locale);
    }
    return QString();
}

QString TOrderListColumns::Key(int column)
{
    return Column(column).Field->Column;
}

QString TOrderListColumns::WidestSample(int column)
{
    const QString& name = Column(column).Field->Column;
    if (name == QLatin1String("OrderID"))
        return QString(19, QLatin1Char('8'));
    if (Column(column).Field->Form == TValueForm::DateTime)
        return TDataModule1::LocaleDateTimeText(QStringLiteral("2028-12-28 20:58:58"));
    if (name == QLatin1String("LogisticsID"))
        return QStringLiteral("JDVA88888888888888");
    if (name == QLatin1String("ContactPhone") || name == QLatin1String("ContactTel"))
        return QStringLiteral("0888-88888888-888");
    return QString();
}

QList<int> TOrderListColumns::Arrange(const QList<int>& visible, const QStringList& savedOrder)
{
    QList<int> arranged;
    // First pass: follow the saved keys in order. Keys with no visible column are ignored,
    // contains() stops a repeated key from adding a column twice, and column 0 is left for the
    // end.
    for (const QString& key : savedOrder) {
        for (int column : visible) {
            if (column != 0 && Key(column) == key && !arranged.contains(column))
                arranged << column;
        }
    }
    for (int column : visible) {
        if (column == 0 || arranged.contains(column))
            continue;
        // After the nearest column before it in the full set that is shown, or first.
        int at = 0;
        // The search stops above 0, because column 0 is not in the list until the prepend below.
        for (int before = column - 1; before > 0; --before) {
            const int found = int(arranged.indexOf(before));
            if (found >= 0) {
                at = found + 1;
                break;
            }
        }
        arranged.insert(at, column);
    }
    if (visible.contains(0))
        arranged.prepend(0);
    return arranged;
}

bool TOrderListColumns::IsBluePosition(int displayPosition)
{
    // These are display positions after Arrange, not column numbers.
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
    // 12.5 gives "12.5" and 1234567.0 gives "1234567". With 'g', a value of 1e15 or more switches
    // to exponent form.
    return plain.toString(value, 'g', 15);
}

QString TOrderListColumns::Money(double value, const QLocale& locale)
{
    // The currency symbol, grouping and decimals all come from the locale.
    return locale.toCurrencyString(value);
}
