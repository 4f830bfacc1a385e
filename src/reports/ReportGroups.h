#pragma once

#include "ReportCosts.h"
#include "ReportQuery.h"
#include "store/OrderCosts.h"
#include "store/OrderSums.h"
#include "store/Sqlite.h"

class TOrderRefunds;
#include <QByteArray>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

/// The grouped rows of a report added up here from one read of the selected orders (the rows of ScanSql),
/// giving what MasterSql gives and, per group, its orders grouped by item title: groups and item titles told apart byte
/// for byte with NULL a value of its own, as the table's columns (no collation) make SQLite's group by do; sums NULL
/// where every value is NULL; money in whole cents, so parts of the table added up apart and merged give the same sums.
/// One thread at a time; the connection given is used on that thread only.
class TReportGroups
{
public:
    /// `db`: the connection the scan runs on, for a time the quick reading of the group label leaves to SQLite.
    /// `refunds`: the store's refunds, loaded before the first row is added and kept while this lives.
    /// `costs`: the orders' costs, for the cost columns; null where the shop has none (the columns stay blank).
    TReportGroups(const TReportKindInfo& info, TSqliteDatabase& db, const TOrderRefunds& refunds,
        const TOrderCostShares* costs = nullptr);
    ~TReportGroups();
    TReportGroups(const TReportGroups&) = delete;
    TReportGroups& operator=(const TReportGroups&) = delete;

    /// Adds the scan statement's current row. False when SQLite failed on a group label (see the connection).
    bool Add(const TSqliteStatement& row);
    /// Adds a row of a day's summary (store/ReportDays): the group key as this kind reads it, the item title, then
    /// Orders, PaidOrders, ItemCount, CountFraction, PostageCents, TotalCents, PaidCents, RefundCents, NoRefund,
    /// Seen, GoodsCents, UncostedItems and CostPostageCents.
    void AddSummaryRow(const TSqliteStatement& row);
    /// What counts as a summary row's cost besides its goods (the seller's packaging and postage options).
    void SetSummaryCosts(const TProfitOptions& options) { FSummaryCosts = options; }
    /// Adds the groups another part of the table gave.
    void Merge(const TReportGroups& other);

    /// Whether the master rows can be ordered here: the order-by column is one of the master's columns.
    /// Otherwise it is a table column SQLite takes from some order of each group, and only MasterSql says which.
    static bool OrdersMaster(const TReportChoices& choices);
    /// The master rows in the order of the chosen sort entry, and each one's detail rows.
    void Fill(const TReportChoices& choices, TReportData& data) const;
    /// The master rows read already (by MasterSql, in `sqlMaster`: the key and the three sums) with the seller's
    /// figures added from here, and their detail rows, found by their key text.
    void FillFromMaster(const TReportDataset& sqlMaster, TReportData& data) const;
    /// Orders added without refund data.
    qint64 OrdersWithoutRefund() const { return FNoRefund; }
    /// The 合计 row's cost figures into `data` (nothing where there are no costs).
    void FillCostTotals(TReportData& data) const;

    /// Groups only, no detail rows: the earlier periods a time kind compares its rows with.
    void SetGroupsOnly() { FGroupsOnly = true; }
    /// The groups of the periods before the report's range (read with the same selection), for 环比 and 同比 of
    /// rows whose earlier period lies outside the report's own rows; null where the range has nothing before it.
    void SetEarlier(const TReportGroups* earlier) { FEarlier = earlier; }
    /// 订单数 and 净额 of the group of that label; false where there is no such group.
    bool LabelFigures(QByteArrayView label, qint64& orders, qint64& netCents) const;

    using TSums = TOrderSums;
    /// A group key or an item title: NULL, a text or a blob, told apart as SQLite does.
    struct TValue
    {
        TSqliteStatement::TType Type;
        QByteArray Bytes;
    };

private:
    /// Distinct values, numbered in order of appearance.
    class TValueIds
    {
    public:
        int Find(TSqliteStatement::TType type, QByteArrayView bytes);
        /// The id of a text, -1 for none.
        int Lookup(QByteArrayView text) const;
        const TValue& At(int id) const { return FValues[size_t(id)]; }
        const std::vector<TValue>& Values() const { return FValues; }
        int Count() const { return int(FValues.size()); }

    private:
        std::vector<TValue> FValues;
        /// Views of the bytes FValues holds (a QByteArray keeps its buffer when the vector moves it).
        std::unordered_map<std::string_view, int> FTexts;
        std::unordered_map<std::string_view, int> FBlobs;
        int FNull = -1;
    };

    /// The id of a text or blob column's value (a number as its text).
    static int ValueOf(TValueIds& ids, const TSqliteStatement& row, int column);
    int KeyOf(const TSqliteStatement& row, bool& ok);
    /// The detail sums of a key and title, found beside the title's last group first: orders (and a day's summary
    /// rows) of one group come together.
    TSums& DetailOf(int key, int title);
    int TimeKeyOf(const TSqliteStatement& row, bool& ok);
    std::vector<std::pair<int, int>> AppendDetails(TReportData& data, const std::vector<int>& keyOrder) const;
    std::vector<int> KeyOrder() const;
    void AppendRole(TReportDataset& set, int key, const TSums& sums, TReportRole role) const;
    /// 环比 (or, `yearBack`, 同比) of a group's 净额 (or, `orders`, its 订单数); empty where the earlier period
    /// has none.
    QString ChangeText(int key, bool yearBack, bool orders) const;

    const TReportKindInfo& FInfo;
    TSqliteDatabase& FDb;
    const TOrderRefunds& FRefunds;
    const TOrderCostShares* FCosts;
    const TReportGroups* FEarlier = nullptr;
    bool FGroupsOnly = false;
    TProfitOptions FSummaryCosts;
    qint64 FNoRefund = 0;
    const QByteArray FFormat; ///< the time kinds' strftime format
    std::unique_ptr<TSqliteStatement> FStrftime; ///< for labels the quick reading leaves to SQLite
    TValueIds FKeys;
    TValueIds FTitles;
    std::vector<TSums> FGroups; ///< by key id
    std::unordered_map<quint64, TSums> FDetails; ///< by key id << 32 | title id
    /// Per title id, the key id it came with last and its sums there: orders of one day come together.
    std::vector<std::pair<int, TSums*>> FTitleLast;
    QByteArray FLastKey; ///< the last label read, and its id: consecutive orders mostly share it
    int FLastKeyId = -1;
    int FLastRowKeyId = -1; ///< the key of the last summary row, a text: a day's rows of one label come together
};
