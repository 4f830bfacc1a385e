#pragma once

#include "OrderFields.h"

#include <QList>
#include <cstdlib>
#include <memory>
#include <vector>

class QByteArray;
class TSqliteStatement;

/// Each text's place among `texts` sorted by their bytes (the texts distinct): a key that sorts as the texts do.
std::vector<quint32> TextRanks(const QList<QByteArray>& texts);

/// A selection's row ids in the order of one column, kept in 4 bytes an order: each order is sorted by a key of
/// 32 bits or more that follows the column's order (a date-time's seconds, an amount's cents, a text's rank among few
/// distinct texts), ties the latest stored first. Texts too many to rank are keyed by their first characters;
/// each run of orders whose beginnings are alike is put in the texts' order the first time a page shows part of
/// it, from the texts read again by row id.
/// Values it cannot key so (a date-time in another form, an amount beyond whole cents, an invalid UTF-8 text, a
/// row id beyond 32 bits) are reported, for the caller to sort another way.
/// Threads: the caller's; the statements passed in belong to its connection.
class TSortedRowIds
{
public:
    enum class TResult { Sorted, NotKeyable, Failed };

    /// Sorts the (rowid, value) rows of `read` by the value read as `form`; `expected` (the match count) sizes
    /// the buffer, `largestRowId` (the table's) tells how many bits a row id takes: the rest of 64 is the key's.
    /// Beyond `distinctTexts` distinct texts, texts are keyed by their first characters.
    TResult Sort(TSqliteStatement& read, TValueForm form, bool descending, qint64 expected, qint64 largestRowId,
        int distinctTexts);
    qint64 Size() const { return FSize; }
    void Clear();
    /// Appends the row ids of positions `first` to `first + count - 1` (those there are). `lookup` reads the
    /// sorted column's text of one row id (bound as parameter 1), for the runs of alike beginnings not yet in
    /// order. False when it fails.
    bool Page(qint64 first, qint64 count, TSqliteStatement& lookup, QList<qint64>& rowIds);

private:
    struct TFree
    {
        void operator()(void* p) const { std::free(p); }
    };
    std::unique_ptr<quint32, TFree> FIds;
    qint64 FSize = 0;
    bool FDescending = false;
    struct TRun
    {
        quint32 Start, End; ///< positions; End past the last
        bool Ordered;
    };
    std::vector<TRun> FRuns; ///< by Start; only for texts keyed by their beginnings
};
