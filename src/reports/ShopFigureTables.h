#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <algorithm>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// The lookup tables the shop figures read a million orders through: distinct texts (buyers, provinces, titles)
// numbered as they come, and order numbers to rows. Plain values: one thread at a time.
namespace ShopFigureTables {
// Bytes kept for as long as the tables below look at them: copied once into blocks that never move, freed at once.
class TFigureTextStore
{
public:
    std::string_view Keep(QByteArrayView text)
    {
        const size_t size = size_t(text.size());
        if (FBlocks.empty() || FUsed + size > kBlock) {
            FBlocks.push_back(std::make_unique<char[]>(std::max(kBlock, size)));
            FUsed = 0;
        }
        char* at = FBlocks.back().get() + FUsed;
        std::copy_n(text.data(), size, at);
        FUsed += size;
        return std::string_view(at, size);
    }

private:
    static constexpr size_t kBlock = 1 << 16;
    std::vector<std::unique_ptr<char[]>> FBlocks;
    size_t FUsed = 0;
};

inline std::string_view ViewOf(QByteArrayView text)
{
    return std::string_view(text.data(), size_t(text.size()));
}

// Distinct texts numbered in order of appearance; looked up without copying the row's bytes. An open table of
// hashes and ids: buyer names run to nearly one per order, and a node per name would cost a cache miss each.
class TFigureTextIds
{
public:
    int Find(QByteArrayView text)
    {
        const std::string_view view = ViewOf(text);
        const size_t hash = std::hash<std::string_view>()(view);
        if ((FTexts.size() + 1) * 2 > FSlots.size())
            Grow();
        size_t at = hash & (FSlots.size() - 1);
        for (; FSlots[at].Id >= 0; at = (at + 1) & (FSlots.size() - 1))
            if (FSlots[at].Hash == hash && FTexts[size_t(FSlots[at].Id)] == view)
                return FSlots[at].Id;
        const int id = int(FTexts.size());
        FTexts.push_back(FStore.Keep(text));
        FSlots[at] = {hash, id};
        return id;
    }
    QString At(int id) const
    {
        const std::string_view text = FTexts[size_t(id)];
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    }
    int Count() const { return int(FTexts.size()); }
    QByteArrayView View(int id) const
    {
        const std::string_view text = FTexts[size_t(id)];
        return QByteArrayView(text.data(), qsizetype(text.size()));
    }

private:
    struct TSlot
    {
        size_t Hash = 0;
        int Id = -1;
    };
    void Grow()
    {
        std::vector<TSlot> grown(std::max<size_t>(64, FSlots.size() * 2));
        for (const TSlot& slot : FSlots) {
            if (slot.Id < 0)
                continue;
            size_t at = slot.Hash & (grown.size() - 1);
            while (grown[at].Id >= 0)
                at = (at + 1) & (grown.size() - 1);
            grown[at] = slot;
        }
        FSlots.swap(grown);
    }

    TFigureTextStore FStore;
    std::vector<std::string_view> FTexts;
    std::vector<TSlot> FSlots;
};

// Order numbers and the last row read with each (the rows of one number chained through TOrderRow::NextSameId).
// The marketplace's numbers are digits: kept as integers in an open table, as a million of them are looked up
// three million times by the item scan; any other number as its text.
class TOrderNumberTable
{
public:
    /// `row` has the number now; returns the row that had it before, or -1.
    int Add(QByteArrayView number, int row)
    {
        quint64 key = 0;
        if (!Numeric(number, key)) {
            const auto found = FTexts.find(ViewOf(number));
            if (found == FTexts.end()) {
                FTexts.emplace(FStore.Keep(number), row);
                return -1;
            }
            return std::exchange(found->second, row);
        }
        return AddNumber(key, row);
    }
    /// Add for a number Numeric gave.
    int AddNumber(quint64 key, int row)
    {
        if ((FCount + 1) * 2 > FSlots.size())
            Grow();
        size_t at = Slot(key);
        while (FSlots[at].Key != 0 && FSlots[at].Key != key)
            at = (at + 1) & (FSlots.size() - 1);
        if (FSlots[at].Key == 0) {
            FSlots[at] = {key, row};
            ++FCount;
            return -1;
        }
        return std::exchange(FSlots[at].Row, row);
    }
    /// The last row read with the number, or -1.
    int Find(QByteArrayView number) const
    {
        quint64 key = 0;
        if (!Numeric(number, key)) {
            const auto found = FTexts.find(ViewOf(number));
            return found == FTexts.end() ? -1 : found->second;
        }
        return FindNumber(key);
    }
    /// The last row read with a number Numeric gave, or -1.
    int FindNumber(quint64 key) const
    {
        if (FSlots.empty())
            return -1;
        for (size_t at = Slot(key); FSlots[at].Key != 0; at = (at + 1) & (FSlots.size() - 1))
            if (FSlots[at].Key == key)
                return FSlots[at].Row;
        return -1;
    }
    size_t Count() const { return FCount + FTexts.size(); }

    /// Digits without a leading zero ("0123" is not 123), at most 19 of them: they fit in 64 bits, never as 0. `key`
    /// is 0 for any other text.
    static bool Numeric(QByteArrayView text, quint64& key)
    {
        key = 0; // "123A" must not keep the 123 of its first digits
        if (text.isEmpty() || text.size() > 19 || text[0] == '0')
            return false;
        quint64 value = 0;
        for (char c : text) {
            if (c < '0' || c > '9')
                return false;
            value = value * 10 + quint64(c - '0');
        }
        key = value;
        return true;
    }

private:
    size_t Slot(quint64 key) const { return size_t((key * 0x9E3779B97F4A7C15ULL) >> FShift); }
    void Grow()
    {
        std::vector<TSlot> grown(std::max<size_t>(1024, FSlots.size() * 2));
        FShift = 64;
        for (size_t n = grown.size(); n > 1; n >>= 1)
            --FShift;
        std::swap(grown, FSlots);
        for (const TSlot& slot : grown) {
            if (slot.Key == 0)
                continue;
            size_t at = Slot(slot.Key);
            while (FSlots[at].Key != 0)
                at = (at + 1) & (FSlots.size() - 1);
            FSlots[at] = slot;
        }
    }

    /// A number and its row side by side: one cache line read per lookup.
    struct TSlot
    {
        quint64 Key = 0; ///< 0: free
        int Row = -1;
    };
    std::vector<TSlot> FSlots;
    size_t FCount = 0;
    int FShift = 64;
    TFigureTextStore FStore;
    std::unordered_map<std::string_view, int> FTexts;
};

} // namespace ShopFigureTables
