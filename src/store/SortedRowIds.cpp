#include "SortedRowIds.h"

#include "Sqlite.h"

#include <QByteArray>
#include <QHash>
#include <algorithm>
#include <cstring>
#include <numeric>
#include <optional>

namespace {
// "yyyy-MM-dd hh:mm:ss" as seconds counted with 31-day months from 1970, so the keys sort as the texts do and
// fit 32 bits up to 2102; 0 for an empty text, which sorts before every time. Nothing for any other text.
std::optional<quint32> DateTimeKey(QByteArrayView text)
{
    if (text.isEmpty())
        return 0u;
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' || text[16] != ':')
        return std::nullopt;
    const auto number = [&text](int at, int length) {
        int value = 0;
        for (int i = at; i < at + length; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return -1;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
    const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    if (year < 1970 || year > 2102 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23
        || minute < 0 || minute > 59 || second < 0 || second > 59)
        return std::nullopt;
    const quint64 days = quint64(year - 1970) * 372 + (month - 1) * 31 + (day - 1);
    return quint32(1 + days * 86400 + hour * 3600 + minute * 60 + second);
}

// An amount in whole cents (or a count) offset into 32 bits; 0 for NULL, which sorts before every number.
// Nothing for a value that is not exactly its cents or lies beyond them.
std::optional<quint32> NumberKey(const TSqliteStatement& read, bool money)
{
    if (read.Type(1) == TSqliteStatement::TType::Null)
        return 0u;
    const double value = read.Double(1);
    const double scaled = money ? value * 100 : value;
    if (!(scaled > -2147483647.0 && scaled < 2147483647.0))
        return std::nullopt;
    const qint64 whole = qRound64(scaled);
    if ((money ? whole / 100.0 : double(whole)) != value)
        return std::nullopt;
    return quint32(whole + 0x80000000LL);
}

// The first `bits` bits of a text's characters, each written as a mark of its range and its place in the range
// (ASCII in 8 bits, the common Chinese characters in 18): keys that never sort against the texts' byte order,
// alike for texts with alike beginnings. Nothing for a text that is not valid UTF-8.
std::optional<quint64> BeginningKey(QByteArrayView text, int bits)
{
    // Ranges of code points in order, each a mark longer than the one before, so every code sorts as its point.
    static const struct
    {
        quint32 First, Last;
        quint32 Mark;
        int MarkBits, PlaceBits;
    } ranges[] = {{0, 0x7F, 0b0, 1, 7}, {0x80, 0x4DFF, 0b10, 2, 15}, {0x4E00, 0x9FFF, 0b110, 3, 15},
        {0xA000, 0xFFFF, 0b1110, 4, 16}, {0x10000, 0x1FFFFF, 0b11110, 5, 21}};
    quint64 key = 0;
    int used = 0;
    qsizetype i = 0;
    while (used < bits && i < text.size()) {
        const quint8 lead = quint8(text[i]);
        int extra = 0;
        quint32 code = 0;
        if (lead < 0x80)
            code = lead;
        else if ((lead & 0xE0) == 0xC0)
            code = lead & 0x1F, extra = 1;
        else if ((lead & 0xF0) == 0xE0)
            code = lead & 0x0F, extra = 2;
        else if ((lead & 0xF8) == 0xF0)
            code = lead & 0x07, extra = 3;
        else
            return std::nullopt;
        for (int k = 1; k <= extra; ++k) {
            if (i + k >= text.size() || (quint8(text[i + k]) & 0xC0) != 0x80)
                return std::nullopt;
            code = (code << 6) | (quint8(text[i + k]) & 0x3F);
        }
        // Overlong forms would sort apart from their bytes.
        if ((extra == 1 && code < 0x80) || (extra == 2 && code < 0x800) || (extra == 3 && code < 0x10000))
            return std::nullopt;
        i += 1 + extra;
        for (const auto& range : ranges) {
            if (code < range.First || code > range.Last)
                continue;
            const int width = range.MarkBits + range.PlaceBits;
            quint64 piece = (quint64(range.Mark) << range.PlaceBits) | (code - range.First);
            const int take = qMin(width, bits - used);
            piece >>= width - take;
            key = (key << take) | piece;
            used += take;
            break;
        }
    }
    return key << (bits - used);
}

// Entries of (key << row id bits) | (~row id): sorted as numbers they give the key's order, equal keys the latest
// stored first; the row ids take only the bits the largest needs, the rest is the key's. Grown like a vector,
// but in memory that can be shrunk in place to the row ids alone.
class TEntries
{
public:
    ~TEntries() { std::free(FData); }
    bool Reserve(qint64 size)
    {
        if (size <= FCapacity)
            return true;
        auto* grown = static_cast<quint64*>(std::realloc(FData, size_t(size) * sizeof(quint64)));
        if (!grown)
            return false;
        FData = grown;
        FCapacity = size;
        return true;
    }
    explicit TEntries(int rowIdBits)
        : FRowIdBits(rowIdBits)
        , FRowIdMask((quint64(1) << rowIdBits) - 1)
    { }
    int KeyBits() const { return 64 - FRowIdBits; }
    quint64 Key(quint64 entry) const { return entry >> FRowIdBits; }
    quint64 WithKey(quint64 entry, quint64 key) const { return (key << FRowIdBits) | (entry & FRowIdMask); }
    bool Append(quint64 key, qint64 rowId)
    {
        if (FSize == FCapacity && !Reserve(qMax<qint64>(1024, FCapacity + FCapacity / 2)))
            return false;
        FData[FSize++] = (key << FRowIdBits) | (~quint64(rowId) & FRowIdMask);
        return true;
    }
    quint64* begin() { return FData; }
    quint64* end() { return FData + FSize; }
    qint64 Size() const { return FSize; }
    /// The row ids alone, in place, the rest of the memory given back; the entries are gone.
    quint32* TakeRowIds()
    {
        auto* ids = reinterpret_cast<quint32*>(FData);
        for (qint64 i = 0; i < FSize; ++i) {
            const quint32 id = quint32(~FData[i] & FRowIdMask);
            ids[i] = id;
        }
        auto* shrunk = static_cast<quint32*>(std::realloc(FData, size_t(qMax<qint64>(1, FSize)) * sizeof(quint32)));
        FData = nullptr;
        return shrunk ? shrunk : ids;
    }

private:
    int FRowIdBits;
    quint64 FRowIdMask;
    quint64* FData = nullptr;
    qint64 FSize = 0;
    qint64 FCapacity = 0;
};
} // namespace

void TSortedRowIds::Clear()
{
    FIds.reset();
    FSize = 0;
    FRuns = {};
}

TSortedRowIds::TResult TSortedRowIds::Sort(
    TSqliteStatement& read, TValueForm form, bool descending, qint64 expected, qint64 largestRowId, int distinctTexts)
{
    Clear();
    FDescending = descending;
    if (largestRowId < 0 || largestRowId > 0xFFFFFFFFLL)
        return TResult::NotKeyable;
    int rowIdBits = 1;
    while (rowIdBits < 32 && (largestRowId >> rowIdBits) != 0)
        ++rowIdBits;
    TEntries entries(rowIdBits);
    const quint64 keyMask = entries.KeyBits() == 64 ? ~quint64(0) : (quint64(1) << entries.KeyBits()) - 1;
    if (!entries.Reserve(qMax<qint64>(1, expected)))
        return TResult::Failed;
    // Texts: numbered while the distinct ones stay few (ranked once read), else keyed by their beginnings.
    QHash<QByteArray, quint32> numbers;
    QList<QByteArray> texts;
    bool byBeginning = false;
    while (read.Next()) {
        const qint64 rowId = read.Int64(0);
        if (rowId < 0 || rowId > largestRowId)
            return TResult::NotKeyable; // stored since the largest was read
        std::optional<quint64> key;
        if (form == TValueForm::DateTime) {
            key = DateTimeKey(read.TextView(1));
        } else if (form != TValueForm::Text) {
            key = NumberKey(read, form == TValueForm::Money);
        } else if (byBeginning) {
            key = BeginningKey(read.TextView(1), entries.KeyBits());
        } else {
            const QByteArrayView text = read.TextView(1);
            auto found = numbers.constFind(QByteArray::fromRawData(text.data(), text.size()));
            if (found == numbers.constEnd()) {
                texts.append(text.toByteArray());
                found = numbers.insert(texts.last(), quint32(texts.size() - 1));
            }
            key = found.value();
            if (texts.size() > distinctTexts) {
                for (quint64& e : entries) {
                    const std::optional<quint64> beginning =
                        BeginningKey(texts.at(qsizetype(entries.Key(e))), entries.KeyBits());
                    if (!beginning)
                        return TResult::NotKeyable;
                    e = entries.WithKey(e, *beginning);
                }
                key = BeginningKey(text, entries.KeyBits());
                byBeginning = true;
                numbers.clear();
                texts.clear();
            }
        }
        if (!key)
            return TResult::NotKeyable;
        if (!entries.Append(*key, rowId))
            return TResult::Failed;
    }
    if (read.HasError())
        return TResult::Failed;
    if (form == TValueForm::Text && !byBeginning) {
        const std::vector<quint32> rank = TextRanks(texts);
        for (quint64& e : entries)
            e = entries.WithKey(e, rank[size_t(entries.Key(e))]);
    }
    if (descending)
        for (quint64& e : entries)
            e = entries.WithKey(e, ~entries.Key(e) & keyMask);
    std::sort(entries.begin(), entries.end());
    if (byBeginning) {
        // Runs of alike beginnings are put in order when shown; a run of one is in order already.
        const quint64* e = entries.begin();
        for (qint64 start = 0; start < entries.Size();) {
            qint64 end = start + 1;
            while (end < entries.Size() && entries.Key(e[end]) == entries.Key(e[start]))
                ++end;
            if (end - start > 1)
                FRuns.push_back({quint32(start), quint32(end), false});
            start = end;
        }
    }
    FSize = entries.Size();
    FIds.reset(entries.TakeRowIds());
    return TResult::Sorted;
}

bool TSortedRowIds::Page(qint64 first, qint64 count, TSqliteStatement& lookup, QList<qint64>& rowIds)
{
    const qint64 last = qMin(FSize, first + count);
    if (first >= last)
        return true;
    quint32* ids = FIds.get();
    auto run = std::upper_bound(FRuns.begin(), FRuns.end(), first, [](qint64 at, const TRun& r) { return at < r.End; });
    for (; run != FRuns.end() && run->Start < last; ++run) {
        if (run->Ordered)
            continue;
        std::vector<std::pair<QByteArray, quint32>> texts;
        texts.reserve(run->End - run->Start);
        for (quint32 at = run->Start; at < run->End; ++at) {
            lookup.Reset();
            lookup.Bind(1, qint64(ids[at]));
            if (!lookup.Next())
                return false;
            texts.emplace_back(lookup.TextView(0).toByteArray(), ids[at]);
        }
        lookup.Reset();
        const bool descending = FDescending;
        std::sort(texts.begin(), texts.end(), [descending](const auto& a, const auto& b) {
            if (a.first != b.first)
                return descending ? b.first < a.first : a.first < b.first;
            return a.second > b.second;
        });
        for (quint32 at = run->Start; at < run->End; ++at)
            ids[at] = texts[at - run->Start].second;
        run->Ordered = true;
    }
    for (qint64 at = first; at < last; ++at)
        rowIds.append(ids[at]);
    return true;
}

std::vector<quint32> TextRanks(const QList<QByteArray>& texts)
{
    std::vector<quint32> byText(size_t(texts.size()));
    std::iota(byText.begin(), byText.end(), 0u);
    std::sort(byText.begin(), byText.end(), [&texts](quint32 a, quint32 b) { return texts[a] < texts[b]; });
    std::vector<quint32> rank(byText.size());
    for (quint32 place = 0; place < byText.size(); ++place)
        rank[byText[place]] = place;
    return rank;
}
