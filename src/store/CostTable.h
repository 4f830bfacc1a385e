#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class TSqliteDatabase;

/// What a cost row is keyed by: a 商家编码 is looked up first, an item title where no code has a cost.
enum class TCostKind { MerchantCode = 1, Title = 2 };

/// One row of a shop's cost table: the unit cost of a 商家编码 or an item title from a date on. A key may have
/// several rows, one per date from which a cost holds; an order takes the row of the latest date on or before
/// its own. A row without a cost is one the seller still has to fill in: it counts as no cost.
struct TCostEntry
{
    qint64 Id = 0; ///< 0 before it is stored
    TCostKind Kind = TCostKind::MerchantCode;
    QString Key; ///< the 商家编码 or the title, trimmed
    std::optional<qint64> UnitCost; ///< whole cents (分)
    QString FromDate; ///< "yyyy-MM-dd"; empty: from the first order on
    QString Note;

    bool SameKey(const TCostEntry& other) const
    {
        return Kind == other.Kind && Key == other.Key && FromDate == other.FromDate;
    }
};

/// What the store sold under a 商家编码 (empty for none) and title, added up.
struct TSoldKey
{
    QString Code;
    QString Title;
    qint64 Quantity = 0;
};

/// A key of the store's sold items that has no cost row with a cost.
struct TUncostedKey
{
    TCostKind Kind = TCostKind::MerchantCode;
    QString Key;
    QString Title; ///< for a code: a title it was sold under, to help the seller recognise it
    qint64 Quantity = 0; ///< items sold under it
};

/// The shop's cost table QmCosts_<orders table>, beside the orders table. The costs are the seller's own data,
/// not the marketplace's: unlike the other tables beside the orders, no trigger and no 清空 touches it, so the
/// costs survive clearing and importing the orders again. Unique by kind, key and from-date; that index is also
/// the one the cost lookup reads. SQLite 3.24 SQL only. Threads: the connection's.
class TCostTable
{
public:
    TCostTable(TSqliteDatabase& db, const QString& ordersTable);

    static QString CostsTable(const QString& ordersTable);
    /// The names shown for a kind: "商家编码", "宝贝标题".
    static QString KindText(TCostKind kind);
    /// The kind a text names ("商家编码"/"编码", "宝贝标题"/"标题"); nullopt for any other.
    static std::optional<TCostKind> KindFromText(const QString& text);
    /// Cents as yuan with two decimals ("12.50"); empty for no cost.
    static QString CostText(const std::optional<qint64>& cents);
    /// A cost as the seller writes it ("12.5", "¥12.50", "12.50元", "1,234"): whole cents, rounded to the
    /// nearest cent; nullopt, with `reason`, for a text that is no amount, a negative one or one beyond
    /// 100,000,000 yuan. An empty text gives nullopt with an empty reason.
    static std::optional<qint64> ParseCost(const QString& text, QString* reason);
    /// The column captions of the table as windows and files show it.
    static const QStringList& Captions();

    /// Creates the table and its index when missing; true when in place.
    bool Create();
    bool Exists();
    /// Every row, by kind, key and from-date. Empty (and false) when the table cannot be read.
    bool List(QList<TCostEntry>& entries);
    /// Stores a new row and sets its Id. False when the key is empty, or a row of the same kind, key and
    /// from-date exists (LastError says so).
    bool Add(TCostEntry& entry);
    /// Overwrites the row of entry.Id. False when there is none, or another row has the new kind, key and date.
    bool Change(const TCostEntry& entry);
    bool Delete(qint64 id);

    struct TStoreCounts
    {
        int Added = 0;
        int Updated = 0;
        int Unchanged = 0;
    };
    /// Stores rows read from a file or a pasted block in one transaction: a row whose kind, key and from-date
    /// are stored already replaces that row's cost and note (a file's empty note keeps the stored one). All or
    /// nothing: false, with LastError, stores none.
    bool StoreAll(const QList<TCostEntry>& entries, TStoreCounts& counts);

    /// What the shop sold, by code and title: its item rows, and its orders without item rows by their titles.
    /// One read of every item: a window reads it once and filters it as the costs change. False when the store
    /// cannot be read.
    bool SoldKeys(QList<TSoldKey>& sold);
    /// The 商家编码 and titles of `sold` that no row of `entries` with a cost covers, whatever the date: a code
    /// counts as covered by its own cost or by a cost of a title it was sold under. Most sold first.
    static QList<TUncostedKey> Uncosted(const QList<TSoldKey>& sold, const QList<TCostEntry>& entries);
    /// SoldKeys filtered by the stored rows.
    bool Uncosted(QList<TUncostedKey>& keys);
    /// Adds a row without a cost (from the first order on) for each key that has no row at all yet; the number
    /// added.
    int AddUncosted(const QList<TUncostedKey>& keys);

    QString LastError() const { return FLastError; }

private:
    bool Fail(const QString& reason);
    bool Fail();

    TSqliteDatabase& FDb;
    QString FTable;
    QString FLastError;
};
