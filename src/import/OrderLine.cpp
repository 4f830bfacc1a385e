#include "OrderLine.h"

#include "DateTimeText.h"
#include "Provinces.h"
#include "ValueCleaning.h"

#include <array>
#include <cmath>

namespace {
constexpr double MaxAmount = 1e8;

bool parseDouble(const QString& text, const QLocale& locale, double& value)
{
    bool ok = false;
    value = text.toDouble(&ok);
    if (!ok)
        value = locale.toDouble(text, &ok);
    // No order costs a hundred million yuan: such a value is damage, and it would make every total useless.
    return ok && std::isfinite(value) && std::fabs(value) <= MaxAmount;
}
} // namespace

TLineKind ReadOrder(int fieldCount, const std::function<QString(int)>& field, const TColumnMap& columns,
    const QLocale& locale, TDBOrderDetailModel& order)
{
    if (fieldCount == 0 || (fieldCount == 1 && CleanValue(field(0)).isEmpty()))
        return lkBlank;
    // The fields whose column the file has.
    const QList<const TOrderField*>& imported = TOrderFields::ImportOrder();
    const TOrderField* present[TOrderFields::Count];
    int presentCount = 0;
    for (const TOrderField* f : imported) {
        const int position = columns.Position[f->Index];
        if (position < 0)
            continue;
        if (position >= fieldCount)
            return lkFailed;
        present[presentCount++] = f;
    }
    // Values past the header's last column mean a line of another record ran into this one: no value of it
    // can be trusted to stand in its column.
    for (int i = columns.HeaderFields; columns.HeaderFields > 0 && i < fieldCount; ++i)
        if (!field(i).isEmpty())
            return lkFailed;

    order = TDBOrderDetailModel();
    bool ok = true;
    for (int k = 0; k < presentCount; ++k) {
        const TOrderField* f = present[k];
        const QString text = CleanFieldValue(*f, field(columns.Position[f->Index]));
        switch (f->Form) {
        case TValueForm::Text:
        case TValueForm::DateTime: // converted below, all together
            f->SetText(order, text);
            break;
        case TValueForm::Integer: {
            bool converted = false;
            f->SetInteger(order, text.toInt(&converted));
            ok = ok && converted;
            break;
        }
        case TValueForm::Money: {
            double value = 0;
            ok = parseDouble(text, locale, value) && ok;
            f->SetMoney(order, value);
            break;
        }
        }
    }
    if (!ok)
        return lkFailed;

    // The times are rewritten only when every one can be read; an unpaid order has no payment time, while
    // a key time must be there.
    std::array<QString, TOrderFields::Count> times;
    bool timesRead = true;
    for (int k = 0; k < presentCount; ++k) {
        const TOrderField* f = present[k];
        if (f->Form != TValueForm::DateTime || (f->Text(order).isEmpty() && !f->Key))
            continue;
        times[f->Index] = ToDateTimeText(f->Text(order), locale);
        timesRead = timesRead && !times[f->Index].isEmpty();
    }
    if (timesRead) {
        for (int k = 0; k < presentCount; ++k)
            if (present[k]->Form == TValueForm::DateTime)
                present[k]->SetText(order, times[present[k]->Index]);
    }
    if (columns.HasAddress())
        order.province = ::ProvinceOf(order.addressee);
    return lkOrder;
}

TLineKind ReadOrder(
    const QStringList& fields, const TColumnMap& columns, const QLocale& locale, TDBOrderDetailModel& order)
{
    return ReadOrder(
        int(fields.size()), [&fields](int i) { return fields.at(i); }, columns, locale, order);
}
