/*
 * Sorts order rows by the column whose caption is given, and compares two rows the same way.
 * comparisonFor maps a caption to a kind and a member pointer into TDBOrderDetailModel; keyOf
 * turns one row into a TKey for that kind; compareKeys gives -1, 0 or 1 for two keys. Sort builds
 * every key once, stable-sorts an array of indices by them and then moves the rows into their new
 * order, while Compare builds both keys again on each call. ReadListDateTime turns a date text
 * into a zone-free millisecond count so dates compare as plain numbers.
 */
#include "OrderSort.h"

#include "base/DateTimeValue.h"
#include "base/TextCodec.h"

#include <QDateTime>
#include <algorithm>
#include <numeric>

namespace {
// None means the caption has no comparison; HasComparison then answers false and Sort refuses the
// caption.
enum class TKind { None, Text, Integer, Amount, DateTime };

// At most one member pointer is set, the one matching Kind; DateTime keeps its field in Text,
// since dates are held as text and parsed only when a key is built.
struct TComparison
{
    TKind Kind = TKind::None;
    QString TDBOrderDetailModel::*Text = nullptr;
    int TDBOrderDetailModel::*Integer = nullptr;
    double TDBOrderDetailModel::*Amount = nullptr;
};

// Returns a default TComparison (Kind None, every pointer null) when the caption matches no
// column; a caption must match exactly, character for character.
TComparison comparisonFor(const QString& caption)
{
    using M = TDBOrderDetailModel;
    struct TTextColumn
    {
        const char16_t* Caption;
        QString M::*Field;
    };
    // Built once, on the first call; each entry ties a caption to a QString field of the model.
    static const TTextColumn texts[] = {
        {u"订单ID", &M::OrderID},
        {u"宝贝标题", &M::ItemTitle},
        {u"会员名", &M::Username},
        {u"支付宝账号", &M::UserPayID},
        {u"订单状态", &M::OrderStatus},
        {u"收货人姓名", &M::recvUserName},
        {u"收货地址", &M::addressee},
        {u"运送方式", &M::DeliveryType},
        {u"联系电话", &M::ContactTel},
        {u"联系手机", &M::ContactPhone},
        {u"物流单号", &M::LogisticsID},
        {u"物流公司", &M::LogisticsCompany},
        {u"订单备注", &M::OrderRemark},
    };
    for (const auto& t : texts) {
        if (caption == QStringView(t.Caption))
            return {TKind::Text, t.Field, nullptr, nullptr};
    }
    if (caption == u"数量")
        return {TKind::Integer, nullptr, &M::ItemCount, nullptr};
    if (caption == u"应付积分")
        return {TKind::Integer, nullptr, &M::PayScore, nullptr};
    if (caption == u"实付积分")
        return {TKind::Integer, nullptr, &M::ActualScore, nullptr};
    if (caption == u"返点积分")
        return {TKind::Integer, nullptr, &M::BackScore, nullptr};
    if (caption == u"实际支付")
        return {TKind::Amount, nullptr, nullptr, &M::ActuallyPaid};
    if (caption == u"总金额")
        return {TKind::Amount, nullptr, nullptr, &M::TotalAmount};
    if (caption == u"应付货款")
        return {TKind::Amount, nullptr, nullptr, &M::Payables};
    if (caption == u"应付邮费")
        return {TKind::Amount, nullptr, nullptr, &M::Postage};
    if (caption == u"创建时间")
        return {TKind::DateTime, &M::OrderCreateDate, nullptr, nullptr};
    if (caption == u"付款时间")
        return {TKind::DateTime, &M::OrderPayDate, nullptr, nullptr};
    return {};
}

/// What one record is compared by, computed once per sort.
struct TKey
{
    QByteArray Bytes;
    double Number = 0;
    bool Readable = true;
    qint64 Msecs = 0;
};

TKey keyOf(const TComparison& c, const TDBOrderDetailModel& o, const QLocale& locale)
{
    // Only the member of TKey that belongs to c.Kind is filled and the others keep their defaults,
    // so a None comparison yields keys that are all equal.
    TKey key;
    switch (c.Kind) {
    case TKind::Text:
        // Text columns compare by the bytes ToGbk returns, not by QString's own order.
        key.Bytes = ToGbk(o.*c.Text);
        break;
    case TKind::Integer:
        // An int widens to double exactly, so integers and amounts share one compare path.
        key.Number = o.*c.Integer;
        break;
    case TKind::Amount:
        key.Number = o.*c.Amount;
        break;
    case TKind::DateTime:
        // Reads the date through the Text pointer; an empty or unreadable date leaves Msecs at 0
        // and Readable false.
        key.Readable = TOrderSort::ReadListDateTime(o.*c.Text, locale, key.Msecs);
        break;
    case TKind::None:
        break;
    }
    return key;
}

int compareKeys(TKind kind, const TKey& a, const TKey& b)
{
    switch (kind) {
    case TKind::Text:
        return a.Bytes < b.Bytes ? -1 : (b.Bytes < a.Bytes ? 1 : 0);
    case TKind::Integer:
    case TKind::Amount:
        // The amounts themselves: rounding their difference would call 10.20 and 10.40 equal and would not
        // be a consistent order for the sort.
        return a.Number < b.Number ? -1 : (b.Number < a.Number ? 1 : 0);
    case TKind::DateTime:
        // An unpaid order has no payment time; keeping such rows together at one end keeps the order consistent.
        if (a.Readable != b.Readable)
            return a.Readable ? 1 : -1;
        return a.Msecs < b.Msecs ? -1 : (b.Msecs < a.Msecs ? 1 : 0);
    case TKind::None:
        break;
    }
    // Reached only for None, so every pair compares equal.
    return 0;
}
} // namespace

bool TOrderSort::HasComparison(const QString& caption)
{
    // Uses the same mapping as Sort, so true here means Sort will not refuse this caption.
    return comparisonFor(caption).Kind != TKind::None;
}

int TOrderSort::Compare(
    const QString& caption, const TDBOrderDetailModel& a, const TDBOrderDetailModel& b, const QLocale& locale)
{
    // The caption is looked up and both keys are built on every call; Sort is the cheaper path for
    // a whole list because it builds each key once.
    const TComparison c = comparisonFor(caption);
    return compareKeys(c.Kind, keyOf(c, a, locale), keyOf(c, b, locale));
}

bool TOrderSort::Sort(QList<TDBOrderDetailModel>& orders, const QString& caption, bool ascending, const QLocale& locale)
{
    const TComparison c = comparisonFor(caption);
    // An unknown caption leaves orders untouched and returns false.
    if (c.Kind == TKind::None)
        return false;
    // keys[i] belongs to orders[i]; only the indices are permuted, so the keys never move.
    QList<TKey> keys;
    keys.reserve(orders.size());
    for (const TDBOrderDetailModel& o : qAsConst(orders))
        keys << keyOf(c, o, locale);
    std::vector<qsizetype> index(orders.size());
    std::iota(index.begin(), index.end(), 0);
    // Descending flips the test to r > 0 instead of reversing the result, so stable_sort keeps
    // rows with equal keys in their previous order in both directions.
    std::stable_sort(index.begin(), index.end(), [&](qsizetype x, qsizetype y) {
        const int r = compareKeys(c.Kind, keys[x], keys[y]);
        return ascending ? r < 0 : r > 0;
    });
    QList<TDBOrderDetailModel> sorted;
    sorted.reserve(orders.size());
    // index is a permutation, so each row is moved out exactly once; the moved-from list is then
    // replaced whole.
    for (qsizetype i : index)
        sorted << std::move(orders[i]);
    orders = std::move(sorted);
    return true;
}

bool TOrderSort::ReadListDateTime(const QString& text, const QLocale& locale, qint64& msecs)
{
    // Surrounding spaces are ignored, and blank text counts as unreadable with msecs left as it
    // was.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    // The form the store writes the list's dates in.
    QDateTime dt = locale.toDateTime(t, ListDateTimeFormat(locale));
    // Forms are tried in a fixed order: the list form, then StoreDateTimeFormat, then the locale's
    // short form; the first valid result wins.
    if (!dt.isValid())
        dt = QDateTime::fromString(t, QLatin1String(StoreDateTimeFormat));
    if (!dt.isValid())
        dt = locale.toDateTime(t, QLocale::ShortFormat);
    // On success msecs is the days since 1970-01-01 times 86400000 plus the time of day, e.g.
    // 1970-01-02 00:00:01 gives 1 × 86400000 + 1000 = 86401000; earlier dates give negative
    // counts, which still order correctly.
    if (!dt.isValid())
        return false;
    // Zone-free: only the order of the values matters.
    msecs = QDate(1970, 1, 1).daysTo(dt.date()) * 86400000LL + dt.time().msecsSinceStartOfDay();
    return true;
}
