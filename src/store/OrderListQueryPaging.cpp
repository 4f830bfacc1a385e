// The main list's pages in an order: the list's own order read on from known page boundaries, and a column's
// order sorted once per selection and kept. Part of TOrderListQuery, apart from its counts and lookups.
#include "DayTotals.h"
#include "OrderFields.h"
#include "OrderListQuery.h"
#include "OrderSelection.h"
#include "ShopConnection.h"

#include <QHash>
#include <QScopeGuard>
#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>
#ifdef __GLIBC__
#include <malloc.h>
#endif

QString TOrderListQuery::StoreVersion()
{
    // total_changes() counts this connection's writes, data_version moves when another one commits.
    TSqliteStatement query(Db(), QStringLiteral("select total_changes()"));
    TSqliteStatement other(Db(), QStringLiteral("pragma data_version"));
    const qint64 own = query.Next() ? query.Int64(0) : -1;
    const qint64 others = other.Next() ? other.Int64(0) : -1;
    return QStringLiteral("%1/%2").arg(own).arg(others);
}

namespace {
// The first text after every "yyyy-MM-dd hh:mm:ss" of that day: its last digit one higher. Empty when the day is
// not ten ASCII characters, where a text bound could not tell that day's orders from the next one's.
QString DayEndBound(const QString& day)
{
    if (day.size() != 10)
        return QString();
    for (const QChar c : day)
        if (c.unicode() < 0x20 || c.unicode() >= 0x7f)
            return QString();
    QString bound = day;
    bound[9] = QChar(bound[9].unicode() + 1);
    return bound;
}
// Creation-time bounds as one condition each side, so the list index is read from the one place they give:
// SQLite seeks by a single bound per side and would only test a second one, walking from the wider bound.
// `From` inclusive, and the lower of `UpTo` (inclusive) and `Before` (exclusive); an empty text is no bound.
struct TTimeBounds
{
    QString From, UpTo, Before;

    bool ByUpTo() const { return !UpTo.isEmpty() && (Before.isEmpty() || UpTo < Before); }
    QString Conditions() const
    {
        QString sql;
        if (!From.isEmpty())
            sql += QStringLiteral(" and OrderCreateDate >= ?");
        if (ByUpTo())
            sql += QStringLiteral(" and OrderCreateDate <= ?");
        else if (!Before.isEmpty())
            sql += QStringLiteral(" and OrderCreateDate < ?");
        return sql;
    }
    int Bind(TSqliteStatement& statement, int next) const
    {
        if (!From.isEmpty())
            statement.Bind(next++, From);
        if (ByUpTo())
            statement.Bind(next++, UpTo);
        else if (!Before.isEmpty())
            statement.Bind(next++, Before);
        return next;
    }
};
} // namespace

bool TOrderListQuery::ReadDayCounts(
    const QString& source, const TDaySource& days, const QString& selection, qint64 count)
{
    if (selection == FDaySelection)
        return FDaysUsable;
    FDaySelection = selection;
    FDaysUsable = false;
    FDayCounts.clear();
    if (!TDayTotals(Db(), days.Table).IsReady())
        return false; // being built in steps: the known places alone
    // A day of the totals is the first ten characters of the creation time, so the list's order (creation time
    // descending) runs through the days in the totals' key order, newest first.
    const bool ranged = days.RangeStart != 0 && days.RangeEnd != 0;
    const QString rangeStart = ranged ? DateTimeToStoreText(days.RangeStart) : QString();
    const QString rangeEnd = ranged ? DateTimeToStoreText(days.RangeEnd) : QString();
    const QString firstDay = rangeStart.left(10);
    const QString lastDay = rangeEnd.left(10);
    TSqliteStatement read(Db(),
        QStringLiteral("select Day, sum(OrderCount) from %1 where %2")
                .arg(TDayTotals::TableName(days.Table),
                    ranged ? QStringLiteral("Day > ? and Day < ?") : QStringLiteral("1=1"))
            + days.Groups->Conditions() + QStringLiteral(" group by Day having sum(OrderCount) > 0 order by Day desc"));
    int next = 1;
    if (ranged) {
        read.Bind(next++, firstDay);
        read.Bind(next++, lastDay);
    }
    days.Groups->Bind(read, next);
    QVector<TDayCount> counts;
    while (read.Next())
        counts.append({read.Text(0), read.Int64(1)});
    if (read.HasError())
        return false;
    if (ranged) {
        // The range's first and last day may hold orders outside it: those two days are counted from the index.
        const auto edgeCount = [&](const QString& day, qint64& n) {
            const QString end = DayEndBound(day);
            if (end.isEmpty())
                return false;
            const TTimeBounds bounds {qMax(rangeStart, day), rangeEnd, end};
            TSqliteStatement edge(Db(),
                QStringLiteral("select count(*) from %1").arg(source) + days.Groups->Where() + bounds.Conditions());
            bounds.Bind(edge, days.Groups->Bind(edge));
            if (!edge.Next())
                return false;
            n = edge.Int64(0);
            return true;
        };
        qint64 n = 0;
        if (!edgeCount(lastDay, n))
            return false;
        if (n > 0)
            counts.prepend({lastDay, n});
        if (firstDay < lastDay) {
            if (!edgeCount(firstDay, n))
                return false;
            if (n > 0)
                counts.append({firstDay, n});
        }
    }
    qint64 sum = 0;
    for (const TDayCount& d : qAsConst(counts))
        sum += d.Count;
    // Totals out of step with the orders (until the next check rebuilds them) would place pages wrongly.
    if (sum != count)
        return false;
    FDayCounts = std::move(counts);
    FDaysUsable = true;
    return true;
}

bool TOrderListQuery::ReadListPage(const QString& source, const TOrderSelection& where, const QString& selection,
    int page, qint64 count, const TDaySource* days, QList<qint64>& rowIds)
{
    if (selection != FBoundsSelection) {
        FBounds.clear();
        FBoundsSelection = selection;
    }
    // Start from whichever known place lies nearest: either end of the list, the page after or before a page
    // already read, or the start (or end) of the day the page begins (or ends) in. Paging on from the page shown
    // skips nothing at all; a jump anywhere skips at most the orders of one day.
    const qint64 size = PageSize();
    const qint64 offset = (page - 1) * size;
    const qint64 take = qMin(size, count - offset);
    struct
    {
        qint64 Skip;
        bool Backward;
        const TPageBounds* From; ///< read after its last key (or, backward, before its first key)
        QString Day; ///< or read from the start of that day on (backward: from its end)
    } start = {offset, false, nullptr, QString()};
    if (const qint64 fromEnd = count - offset - take; fromEnd < start.Skip)
        start = {fromEnd, true, nullptr, QString()};
    const auto later = FBounds.upperBound(page);
    if (later != FBounds.end() && (later.key() - page - 1) * size < start.Skip)
        start = {(later.key() - page - 1) * size, true, &later.value(), QString()};
    auto earlier = FBounds.lowerBound(page);
    if (earlier != FBounds.begin()) {
        --earlier;
        if ((page - earlier.key() - 1) * size < start.Skip)
            start = {(page - earlier.key() - 1) * size, false, &earlier.value(), QString()};
    }
    if (days && start.Skip > size && ReadDayCounts(source, *days, selection, count)) {
        // The days holding the page's first and last order, and how far into them those lie.
        qint64 before = 0;
        for (const TDayCount& day : qAsConst(FDayCounts)) {
            if (offset >= before && offset < before + day.Count && offset - before < start.Skip
                && !DayEndBound(day.Day).isEmpty())
                start = {offset - before, false, nullptr, day.Day};
            const qint64 last = offset + take - 1;
            if (last >= before && last < before + day.Count) {
                if (before + day.Count - last - 1 < start.Skip && !DayEndBound(day.Day).isEmpty())
                    start = {before + day.Count - last - 1, true, nullptr, day.Day};
                break;
            }
            before += day.Count;
        }
    }

    // From a day: the filter is its status and the range, given as the bounds of the read.
    const bool fromDay = !start.From && !start.Day.isEmpty();
    const TOrderSelection& conditions = fromDay ? *days->Groups : where;
    TTimeBounds bounds;
    if (fromDay) {
        const bool ranged = days->RangeStart != 0 && days->RangeEnd != 0;
        bounds.From = ranged ? DateTimeToStoreText(days->RangeStart) : QString();
        bounds.UpTo = ranged ? DateTimeToStoreText(days->RangeEnd) : QString();
        if (start.Backward)
            bounds.From = qMax(bounds.From, start.Day);
        else
            bounds.Before = DayEndBound(start.Day);
    }
    QString sql = QStringLiteral("select rowid, OrderCreateDate, OrderID from %1").arg(source) + conditions.Where()
        + bounds.Conditions();
    if (start.From)
        sql += start.Backward ? QStringLiteral(" and OrderCreateDate >= ? and (OrderCreateDate > ? or OrderID < ?)")
                              : QStringLiteral(" and OrderCreateDate <= ? and (OrderCreateDate < ? or OrderID > ?)");
    sql += start.Backward ? QStringLiteral(" order by OrderCreateDate asc, OrderID desc limit ? offset ?")
                          : QStringLiteral(" order by OrderCreateDate desc, OrderID limit ? offset ?");
    TSqliteStatement keys(Db(), sql);
    int next = bounds.Bind(keys, conditions.Bind(keys));
    if (start.From) {
        const QString& date = start.Backward ? start.From->FirstDate : start.From->LastDate;
        keys.Bind(next++, date);
        keys.Bind(next++, date);
        keys.Bind(next++, start.Backward ? start.From->FirstId : start.From->LastId);
    }
    keys.Bind(next, take);
    keys.Bind(next + 1, start.Skip);
    QList<TPageBounds> rowKeys;
    while (keys.Next()) {
        rowIds.append(keys.Int64(0));
        rowKeys.append({keys.Text(1), keys.Text(2), QString(), QString()});
    }
    if (keys.HasError()) {
        rowIds.clear();
        return false;
    }
    if (start.Backward) {
        std::reverse(rowIds.begin(), rowIds.end());
        std::reverse(rowKeys.begin(), rowKeys.end());
    }
    if (!rowKeys.isEmpty())
        FBounds.insert(page,
            {rowKeys.first().FirstDate, rowKeys.first().FirstId, rowKeys.last().FirstDate, rowKeys.last().FirstId});
    return true;
}

namespace {
TValueForm SortForm(const QString& column)
{
    for (const TOrderField& f : TOrderFields::All())
        if (f.Column == column)
            return f.Form;
    return TValueForm::Text;
}

// A date-time text "yyyy-MM-dd hh:mm:ss" as the number its digits make, which sorts as the text does; -1 for
// an empty one, so unpaid orders stay together at one end.
qint64 DigitsOf(QByteArrayView text)
{
    qint64 value = -1;
    for (const char c : text)
        if (c >= '0' && c <= '9')
            value = (value < 0 ? 0 : value) * 10 + (c - '0');
    return value;
}

// Sorts (value, row id) pairs: by value in the direction asked, equal values the latest stored first.
template <typename TValue> void SortPairs(std::vector<std::pair<TValue, qint64>>& pairs, bool descending)
{
    std::sort(pairs.begin(), pairs.end(), [descending](const auto& a, const auto& b) {
        if (a.first < b.first)
            return !descending;
        if (b.first < a.first)
            return descending;
        return a.second > b.second;
    });
}
// Sorts the row ids of a read of (rowid, text) by the texts' bytes, equal texts the latest stored first.
// Titles and statuses repeat: while the distinct texts stay few, each is kept and compared once and every
// order holds its number. Names mostly differ: then every text's bytes go into one buffer, each order with
// its first 8 bytes as a number, so most comparisons need no look at the buffer and nothing is allocated
// per order.
bool SortTexts(TSqliteStatement& read, bool descending, QVector<qint64>& ids)
{
    constexpr qsizetype fewTexts = 50000;
    struct TTextKey
    {
        quint64 Head;
        qint64 RowId;
        quint32 Offset;
        quint32 Length;
    };
    QHash<QByteArray, quint32> numbers;
    QList<QByteArray> texts;
    std::vector<std::pair<quint32, qint64>> pairs;
    QByteArray buffer;
    std::vector<TTextKey> keys;
    bool many = false;
    const auto addKey = [&buffer, &keys](QByteArrayView text, qint64 rowId) {
        quint64 head = 0;
        for (qsizetype i = 0; i < 8; ++i)
            head = (head << 8) | (i < text.size() ? quint8(text[i]) : 0);
        keys.push_back({head, rowId, quint32(buffer.size()), quint32(text.size())});
        buffer.append(text);
    };
    while (read.Next()) {
        const QByteArrayView text = read.TextView(1);
        if (many) {
            addKey(text, read.Int64(0));
            continue;
        }
        auto found = numbers.constFind(QByteArray::fromRawData(text.data(), text.size()));
        if (found == numbers.constEnd()) {
            texts.append(text.toByteArray());
            found = numbers.insert(texts.last(), quint32(texts.size() - 1));
        }
        pairs.emplace_back(found.value(), read.Int64(0));
        if (texts.size() > fewTexts) {
            many = true;
            for (const auto& p : pairs)
                addKey(texts[p.first], p.second);
            numbers.clear();
            texts.clear();
            pairs = {};
        }
    }
    if (read.HasError())
        return false;
    if (!many) {
        const std::vector<quint32> rank = TextRanks(texts);
        for (auto& p : pairs)
            p.first = rank[p.first];
        SortPairs(pairs, descending);
        ids.reserve(qsizetype(pairs.size()));
        for (const auto& p : pairs)
            ids.append(p.second);
        return true;
    }
    const char* bytes = buffer.constData();
    const auto less = [bytes](const TTextKey& a, const TTextKey& b) {
        if (a.Head != b.Head)
            return a.Head < b.Head;
        if (a.Length <= 8 || b.Length <= 8)
            return a.Length < b.Length;
        const int c = memcmp(bytes + a.Offset + 8, bytes + b.Offset + 8, qMin(a.Length, b.Length) - 8);
        return c != 0 ? c < 0 : a.Length < b.Length;
    };
    std::sort(keys.begin(), keys.end(), [&less, descending](const TTextKey& a, const TTextKey& b) {
        if (less(a, b))
            return !descending;
        if (less(b, a))
            return descending;
        return a.RowId > b.RowId;
    });
    ids.reserve(qsizetype(keys.size()));
    for (const TTextKey& k : keys)
        ids.append(k.RowId);
    return true;
}
} // namespace

bool TOrderListQuery::ReadSortedPage(const QString& source, const TOrderSelection& where, const QString& column,
    bool descending, const QString& selection, int page, qint64 count, QList<qint64>& rowIds)
{
    const QString key = selection + QChar(0x1e) + column + (descending ? QLatin1String(" desc") : QLatin1String(""));
    if (key != FSortedSelection) {
        FSortedSelection.clear();
        FSortedIds.Clear();
        FSortedRowIds.clear();
        FSortedRowIds.squeeze();
        // One read of the column, sorted here: SQLite's sorter takes several times as long over a million
        // rows. Only the row ids are kept for the pages to come, 4 bytes an order; values the compact keys
        // cannot hold are sorted as they are, 8 bytes an order.
        // The read passes over every page once and needs no cache: the pages cached so far are given back and
        // the cache kept small meanwhile, so the keys take the memory the pages held.
        TSqliteStatement cacheSize(Db(), QStringLiteral("pragma cache_size"));
        const int keptCacheSize = cacheSize.Next() ? cacheSize.Int(0) : 0;
        cacheSize.Reset();
        Db().Exec(QStringLiteral("pragma cache_size = -4096"));
        Db().Exec(QStringLiteral("pragma shrink_memory"));
#ifdef __GLIBC__
        malloc_trim(0);
#endif
        const auto restoreCache = qScopeGuard([this, keptCacheSize] {
            if (keptCacheSize != 0)
                Db().Exec(QStringLiteral("pragma cache_size = %1").arg(keptCacheSize));
        });
        TSqliteStatement read(Db(), QStringLiteral("select rowid, %1 from %2").arg(column, source) + where.Where());
        where.Bind(read);
        const TValueForm form = SortForm(column);
        TSqliteStatement largest(Db(), QStringLiteral("select max(rowid) from %1").arg(FConnection.TableName()));
        const qint64 largestRowId = largest.Next() ? largest.Int64(0) : -1;
        largest.Reset();
        const TSortedRowIds::TResult sorted =
            FSortedIds.Sort(read, form, descending, count, largestRowId, FRankedTexts);
        if (sorted == TSortedRowIds::TResult::Failed)
            return false;
        if (sorted == TSortedRowIds::TResult::NotKeyable) {
            FSortedIds.Clear();
            read.Reset();
            QVector<qint64> ids;
            if (form == TValueForm::Text) {
                if (!SortTexts(read, descending, ids))
                    return false;
            } else {
                std::vector<std::pair<double, qint64>> pairs;
                while (read.Next()) {
                    double value = 0;
                    if (form == TValueForm::DateTime)
                        value = double(DigitsOf(read.TextView(1)));
                    else if (read.Type(1) == TSqliteStatement::TType::Null)
                        value = -std::numeric_limits<double>::infinity();
                    else
                        value = read.Double(1);
                    pairs.emplace_back(value, read.Int64(0));
                }
                if (read.HasError())
                    return false;
                SortPairs(pairs, descending);
                ids.reserve(qsizetype(pairs.size()));
                for (const auto& p : pairs)
                    ids.append(p.second);
            }
            FSortedRowIds = std::move(ids);
        }
        FSortedSelection = key;
    }
    const qint64 first = qint64(page - 1) * PageSize();
    if (FSortedRowIds.isEmpty()) {
        TSqliteStatement lookup(
            Db(), QStringLiteral("select %1 from %2 where rowid = ?").arg(column, FConnection.TableName()));
        if (!FSortedIds.Page(first, PageSize(), lookup, rowIds)) {
            FSortedSelection.clear();
            return false;
        }
        return true;
    }
    for (qint64 i = first; i < first + PageSize() && i < FSortedRowIds.size(); ++i)
        rowIds.append(FSortedRowIds.at(i));
    return true;
}
