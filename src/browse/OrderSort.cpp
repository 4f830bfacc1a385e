#include "OrderSort.h"

#include "base/DateTimeValue.h"
#include "base/TextCodec.h"
#include "store/OrderFields.h"

#include <QDateTime>
#include <algorithm>
#include <numeric>

namespace {
// The field of the list column with that caption, compared by its value form; null when it has no comparison.
const TOrderField* sortField(const QString& caption)
{
    for (const TOrderField* f : TOrderFields::ListOrder()) {
        if (f->ListCaption == caption)
            return f->ListSorts ? f : nullptr;
    }
    return nullptr;
}

/// What one record is compared by, computed once per sort.
struct TKey
{
    QByteArray Bytes;
    double Number = 0;
    bool Readable = true;
    qint64 Msecs = 0;
};

TKey keyOf(const TOrderField& f, const TDBOrderDetailModel& o, const QLocale& locale)
{
    TKey key;
    switch (f.Form) {
    case TValueForm::Text:
        key.Bytes = ToGbk(f.Text(o));
        break;
    case TValueForm::Integer:
        key.Number = f.Integer(o);
        break;
    case TValueForm::Money:
        key.Number = f.Money(o);
        break;
    case TValueForm::DateTime:
        key.Readable = TOrderSort::ReadListDateTime(f.Text(o), locale, key.Msecs);
        break;
    }
    return key;
}

int compareKeys(TValueForm form, const TKey& a, const TKey& b)
{
    switch (form) {
    case TValueForm::Text:
        return a.Bytes < b.Bytes ? -1 : (b.Bytes < a.Bytes ? 1 : 0);
    case TValueForm::Integer:
    case TValueForm::Money:
        // The amounts themselves: rounding their difference would call 10.20 and 10.40 equal and would not
        // be a consistent order for the sort.
        return a.Number < b.Number ? -1 : (b.Number < a.Number ? 1 : 0);
    case TValueForm::DateTime:
        // An unpaid order has no payment time; keeping such rows together at one end keeps the order consistent.
        if (a.Readable != b.Readable)
            return a.Readable ? 1 : -1;
        return a.Msecs < b.Msecs ? -1 : (b.Msecs < a.Msecs ? 1 : 0);
    }
    return 0;
}
} // namespace

bool TOrderSort::HasComparison(const QString& caption)
{
    return sortField(caption) != nullptr;
}

QString TOrderSort::StoreColumn(const QString& caption)
{
    const TOrderField* f = sortField(caption);
    return f ? f->Column : QString();
}

int TOrderSort::Compare(
    const QString& caption, const TDBOrderDetailModel& a, const TDBOrderDetailModel& b, const QLocale& locale)
{
    const TOrderField* f = sortField(caption);
    if (!f)
        return 0;
    return compareKeys(f->Form, keyOf(*f, a, locale), keyOf(*f, b, locale));
}

bool TOrderSort::Sort(QList<TDBOrderDetailModel>& orders, const QString& caption, bool ascending, const QLocale& locale)
{
    const TOrderField* f = sortField(caption);
    if (!f)
        return false;
    QList<TKey> keys;
    keys.reserve(orders.size());
    for (const TDBOrderDetailModel& o : qAsConst(orders))
        keys << keyOf(*f, o, locale);
    std::vector<qsizetype> index(orders.size());
    std::iota(index.begin(), index.end(), 0);
    std::stable_sort(index.begin(), index.end(), [&](qsizetype x, qsizetype y) {
        const int r = compareKeys(f->Form, keys[x], keys[y]);
        return ascending ? r < 0 : r > 0;
    });
    QList<TDBOrderDetailModel> sorted;
    sorted.reserve(orders.size());
    for (qsizetype i : index)
        sorted << std::move(orders[i]);
    orders = std::move(sorted);
    return true;
}

bool TOrderSort::ReadListDateTime(const QString& text, const QLocale& locale, qint64& msecs)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    // The form the store writes the list's dates in.
    QDateTime dt = locale.toDateTime(t, ListDateTimeFormat(locale));
    if (!dt.isValid())
        dt = QDateTime::fromString(t, QLatin1String(StoreDateTimeFormat));
    if (!dt.isValid())
        dt = locale.toDateTime(t, QLocale::ShortFormat);
    if (!dt.isValid())
        return false;
    // Zone-free: only the order of the values matters.
    msecs = QDate(1970, 1, 1).daysTo(dt.date()) * 86400000LL + dt.time().msecsSinceStartOfDay();
    return true;
}
