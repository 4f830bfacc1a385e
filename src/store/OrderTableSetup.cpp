/*
 * Readies one shop's orders table through FDb, and each step reports failure as false. A state
 * table records, per orders table, whether its text is known to be UTF-8. ConvertToUtf8 checks
 * that record, scans the text columns for bytes that are neither ASCII nor valid UTF-8, copies the
 * database with VACUUM INTO, and rewrites every non-ASCII value from GBK in one transaction. A
 * totals table per (OrderStatus, ItemTitle) is kept by insert, delete and update triggers on the
 * orders table, and it is rebuilt from the orders when a part is missing. DeleteAllOrders drops
 * the delete triggers before emptying everything in bulk.
 */
#include "OrderTableSetup.h"

#include "DayTotals.h"
#include "ItemTables.h"
#include "OrderFields.h"
#include "ReportDays.h"
#include "SearchIndex.h"
#include "Sqlite.h"
#include "TitleRules.h"
#include "base/TextCodec.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <memory>
#include <vector>

namespace {
// The text columns of an orders table, in column order; the others hold numbers.
const QStringList& TextColumns()
{
    // Computed once, on first use, from TOrderFields::All(). DateTime fields are grouped with the
    // text ones, so their bytes are scanned and converted too.
    static const QStringList columns = [] {
        QStringList names;
        for (const TOrderField& f : TOrderFields::All())
            if (f.Form == TValueForm::Text || f.Form == TValueForm::DateTime)
                names << f.Column;
        return names;
    }();
    return columns;
}

// Which tables have been checked for GBK text (and converted); one row per orders table.
const char* const kStateTable = "QuillmarkTables";

// A byte of 0x80 or more is the only thing that makes a value non-ASCII. An empty or NULL-read
// value counts as ASCII, so both the scan and the conversion skip it.
bool IsAscii(const QByteArray& bytes)
{
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

bool IsValidUtf8(const QByteArray& bytes)
{
    // Each value gets a fresh decoder, so nothing carries over from the previous column or row.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(bytes); // decoding is lazy: only the conversion runs it
    return !decoder.hasError();
}

// The list is in TextColumns order, so result column c of a select on it is TextColumns()[c].
// ConvertRows shifts this by one because rowid comes first.
QString TextColumnList()
{
    return TextColumns().join(QLatin1Char(','));
}
} // namespace

TOrderTableSetup::TOrderTableSetup(TSqliteDatabase& db, const QString& tableName, const QString& databaseFile)
    : FDb(db)
    , FTable(tableName)
    , FTotals(TotalsTableName(tableName))
    , FDatabaseFile(databaseFile)
{ }

// The pattern is anchored at both ends, so the whole name must match. An empty name fails because
// "+" needs at least one character.
bool TOrderTableSetup::IsPlainName(const QString& tableName)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]+$"));
    return plain.match(tableName).hasMatch();
}

// NULL becomes 0, "+0" turns numeric text into a number, and the value is clamped to ±1e8 before
// scaling. For example, 12.34 gives 1234 cents, and 5e9 is capped to 1e8, which gives 10000000000.
QString TOrderTableSetup::CentsExpression(const char* column)
{
    return QStringLiteral("cast(round(max(min(coalesce(%1,0)+0,1e8),-1e8)*100) as integer)").arg(QLatin1String(column));
}

QString TOrderTableSetup::TotalsTableName(const QString& tableName)
{
    return QStringLiteral("QmTotals_") + tableName;
}

// If "shop.db.gbk-backup" and "shop.db.gbk-backup-2" exist, this returns "shop.db.gbk-backup-3".
// The name is only free at the moment of the check, since VACUUM INTO writes the file later.
QString TOrderTableSetup::BackupFileName(const QString& databaseFile)
{
    const QString base = databaseFile + QStringLiteral(".gbk-backup");
    QString name = base;
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = base + QLatin1Char('-') + QString::number(n);
    return name;
}

bool TOrderTableSetup::Run(const QString& sql)
{
    return FDb.Exec(sql);
}

// The && chain runs work only when the transaction began, and commits only when work returned
// true. Otherwise the transaction object is left uncommitted.
bool TOrderTableSetup::InTransaction(const std::function<bool()>& work)
{
    TSqliteTransaction transaction(FDb);
    return transaction.IsActive() && work() && transaction.Commit();
}

bool TOrderTableSetup::IsMarkedUtf8()
{
    TSqliteStatement state(
        FDb, QStringLiteral("select Utf8 from %1 where TableName = ?").arg(QLatin1String(kStateTable)));
    state.Bind(1, FTable);
    // A missing row, or any Utf8 value other than 1, counts as not marked.
    return state.Next() && state.Int(0) == 1;
}

// "insert or replace" makes marking twice harmless. TableName collates nocase, so the same name in
// different case shares one row.
bool TOrderTableSetup::MarkUtf8()
{
    if (!Run(QStringLiteral("create table if not exists %1 (TableName text primary key collate nocase, "
                            "Utf8 integer not null default 0)")
                 .arg(QLatin1String(kStateTable))))
        return false;
    TSqliteStatement mark(FDb,
        QStringLiteral("insert or replace into %1 (TableName, Utf8) values (?, 1)").arg(QLatin1String(kStateTable)));
    mark.Bind(1, FTable);
    return mark.Exec();
}

// Stops at the first value that is neither ASCII nor UTF-8. It returns false only when the read
// failed, and holdsGbk carries the answer.
bool TOrderTableSetup::HoldsGbkText(bool& holdsGbk)
{
    holdsGbk = false;
    const int columns = int(TextColumns().size());
    TSqliteStatement query(FDb, QStringLiteral("select %1 from %2").arg(TextColumnList(), FTable));
    while (query.Next()) {
        for (int c = 0; c < columns; ++c) {
            const QByteArray bytes = query.Bytes(c);
            if (!IsAscii(bytes) && !IsValidUtf8(bytes)) {
                holdsGbk = true;
                return true;
            }
        }
    }
    // Reached when the rows ran out or the read failed. HasError tells the two apart, so a failed
    // scan is never taken for "no GBK".
    return !query.HasError();
}

bool TOrderTableSetup::ConvertRows()
{
    // Every non-ASCII text of a table written in GBK is GBK, also where its bytes happen to form valid UTF-8.
    const QStringList& columns = TextColumns();
    // One update statement per text column. Each stays null until that column first needs a
    // change.
    std::vector<std::unique_ptr<TSqliteStatement>> updates(columns.size());
    TSqliteStatement rows(FDb,
        QStringLiteral("select rowid,%1 from %2 where rowid > ? order by rowid limit 1000")
            .arg(TextColumnList(), FTable));
    struct TChange
    {
        qint64 RowId;
        int Column;
        QString Text;
    };
    // Starting at the smallest qint64 lets the first "rowid > ?" take every row, negative rowids
    // included.
    qint64 last = std::numeric_limits<qint64>::min();
    for (;;) {
        // Read a block, then write it, so no row is changed under a running read.
        rows.Reset();
        rows.Bind(1, last);
        QList<TChange> changes;
        int read = 0;
        while (rows.Next()) {
            ++read;
            // Advances for every row read, changed or not, so the next block starts after this
            // one.
            last = rows.Int64(0);
            for (int c = 0; c < int(columns.size()); ++c) {
                const QByteArray bytes = rows.Bytes(c + 1);
                // ASCII bytes are the same in GBK and UTF-8, so those values are left as they are.
                if (!IsAscii(bytes))
                    changes.append({last, c, FromGbk(bytes)});
            }
        }
        if (rows.HasError())
            return false;
        for (const TChange& change : changes) {
            auto& update = updates[change.Column];
            if (!update)
                update = std::make_unique<TSqliteStatement>(
                    FDb, QStringLiteral("update %1 set %2 = ? where rowid = ?").arg(FTable, columns.at(change.Column)));
            update->Reset();
            update->Bind(1, change.Text);
            update->Bind(2, change.RowId);
            if (!update->Exec())
                return false;
        }
        // The loop only ends on a block that read nothing. A final short block therefore costs one
        // more, empty, query.
        if (read == 0)
            return true;
    }
}

bool TOrderTableSetup::ConvertToUtf8()
{
    if (!Run(QStringLiteral("create table if not exists %1 (TableName text primary key collate nocase, "
                            "Utf8 integer not null default 0)")
                 .arg(QLatin1String(kStateTable))))
        return false;
    // Once marked, a later open costs a single lookup: no scan, no backup.
    if (IsMarkedUtf8())
        return true;
    bool holdsGbk = false;
    if (!HoldsGbkText(holdsGbk))
        return false;
    // A table holding only ASCII or valid UTF-8 is marked without a backup or any rewrite.
    if (!holdsGbk)
        return MarkUtf8();
    // An unnamed or in-memory database has no file to copy, so it is converted without a backup.
    if (!FDatabaseFile.isEmpty() && FDatabaseFile != QLatin1String(":memory:")) {
        // The copy is made before any row changes. If it fails, the conversion stops and nothing
        // is touched.
        TSqliteStatement backup(FDb, QStringLiteral("vacuum into ?"));
        backup.Bind(1, BackupFileName(FDatabaseFile));
        if (!backup.Exec())
            return false;
    }
    // The mark is written in the same transaction as the rows. If the conversion fails there is no
    // mark either, and the next open tries again.
    return InTransaction([this] { return ConvertRows() && MarkUtf8(); });
}

QStringList TOrderTableSetup::IndexNames() const
{
    return {QStringLiteral("QmIdx_%1_List").arg(FTable), QStringLiteral("QmIdx_%1_Logistics").arg(FTable)};
}

bool TOrderTableSetup::CreateIndexes()
{
    // One index in the list's order (newest first, then order number) that also carries the columns the
    // main window filters on, so every page is read from it without sorting and a filter is tested without
    // visiting the table; new orders mostly land at its end, which keeps importing fast. Tracking numbers
    // are looked up exactly.
    const QStringList names = IndexNames();
    const QString statements[] = {
        QStringLiteral("create index if not exists %1 on %2 "
                       "(OrderCreateDate desc, OrderID, OrderStatus, ItemTitle, Username)")
            .arg(names.at(0), FTable),
        QStringLiteral("create index if not exists %1 on %2 (LogisticsID)").arg(names.at(1), FTable),
    };
    for (const QString& statement : statements)
        if (!Run(statement))
            return false;
    return true;
}

bool TOrderTableSetup::DropIndexes()
{
    return InTransaction([this] {
        for (const QString& name : IndexNames())
            if (!Run(QStringLiteral("drop index if exists %1").arg(name)))
                return false;
        return true;
    });
}

// Looks the list index up in sqlite_master by its exact name. A failed query also answers false.
bool TOrderTableSetup::HasListIndex()
{
    TSqliteStatement query(FDb, QStringLiteral("select 1 from sqlite_master where type = 'index' and name = ?"));
    query.Bind(1, IndexNames().at(0));
    return query.Next();
}

// Keys go through coalesce, so NULL and '' fall into one group. This matches the not-null key
// columns and the fill in CreateTotals.
QString TOrderTableSetup::TriggerStatement(const QString& kind) const
{
    return TotalsTrigger(FTable, FTotals, kind, {QStringLiteral("OrderStatus"), QStringLiteral("ItemTitle")},
        {QStringLiteral("coalesce(%1.OrderStatus,'')"), QStringLiteral("coalesce(%1.ItemTitle,'')")});
}

QString TOrderTableSetup::TotalsTrigger(const QString& ordersTable, const QString& totalsTable, const QString& kind,
    const QStringList& keyColumns, const QStringList& keyValues)
{
    // Money is kept in whole cents so that adding and taking away orders never drifts.
    // One upsert per order: the import's insert fails, rather than aborts, on a stored key, and that choice
    // reaches into the trigger, so no statement here may end in a plain conflict.
    QStringList newKey;
    QStringList oldKey;
    QStringList keyColumnsMatch;
    // For OrderStatus this gives "coalesce(new.OrderStatus,'')", "coalesce(old.OrderStatus,'')"
    // and "OrderStatus = coalesce(old.OrderStatus,'')".
    for (int i = 0; i < keyColumns.size(); ++i) {
        newKey << keyValues[i].arg(QLatin1String("new"));
        oldKey << keyValues[i].arg(QLatin1String("old"));
        keyColumnsMatch << QStringLiteral("%1 = %2").arg(keyColumns[i], oldKey.last());
    }
    // The on-conflict target is the key columns, so the totals table needs a unique key on exactly
    // those columns. CreateTotals gives it that primary key.
    const QString add = QStringLiteral("insert into %1 (%2, OrderCount, ItemCount, PostageCents, ActualScore, "
                                       "PayScore, BackScore, TotalCents) values (%3, 1, coalesce(new.ItemCount,0), ")
                            .arg(totalsTable, keyColumns.join(QStringLiteral(", ")), newKey.join(QStringLiteral(", ")))
        + CentsExpression("new.Postage")
        + QStringLiteral(", coalesce(new.ActualScore,0), coalesce(new.PayScore,0), coalesce(new.BackScore,0), ")
        + CentsExpression("new.TotalAmount")
        + QStringLiteral(") on conflict (%1) do update set OrderCount = OrderCount + 1, "
                         "ItemCount = ItemCount + excluded.ItemCount, PostageCents = PostageCents + "
                         "excluded.PostageCents, ActualScore = ActualScore + excluded.ActualScore, "
                         "PayScore = PayScore + excluded.PayScore, BackScore = BackScore + excluded.BackScore, "
                         "TotalCents = TotalCents + excluded.TotalCents; ")
              .arg(keyColumns.join(QStringLiteral(", ")));
    // Only subtracts from the old group's row. A group that falls to zero orders keeps its row,
    // with zero sums.
    const QString remove =
        QStringLiteral("update %1 set OrderCount = OrderCount - 1, ItemCount = ItemCount - coalesce(old.ItemCount,0), "
                       "PostageCents = PostageCents - ")
            .arg(totalsTable)
        + CentsExpression("old.Postage")
        + QStringLiteral(", ActualScore = ActualScore - coalesce(old.ActualScore,0), PayScore = PayScore - "
                         "coalesce(old.PayScore,0), BackScore = BackScore - coalesce(old.BackScore,0), "
                         "TotalCents = TotalCents - ")
        + CentsExpression("old.TotalAmount") + QStringLiteral(" where ") + keyColumnsMatch.join(QStringLiteral(" and "))
        + QStringLiteral("; ");
    QString head;
    QString body;
    if (kind == QLatin1String("Insert")) {
        head = QStringLiteral("after insert on %1");
        body = add;
    } else if (kind == QLatin1String("Delete")) {
        head = QStringLiteral("after delete on %1");
        body = remove;
    } else {
        // The creation time only where it is a key (the day totals): the older totals' trigger reads as it did.
        const bool byTime = keyColumns.contains(QLatin1String("Day"));
        // The second argument puts "%1" back in place, so the later head.arg(ordersTable) still
        // has a placeholder to fill.
        head = QStringLiteral("after update of %1OrderStatus, ItemTitle, ItemCount, Postage, ActualScore, PayScore, "
                              "BackScore, TotalAmount on %2")
                   .arg(byTime ? QStringLiteral("OrderCreateDate, ") : QString(), QStringLiteral("%1"));
        // Taking the old values away and then adding the new ones moves an order between groups
        // when its key changes. For a change in any other listed column, the difference is what
        // remains.
        body = remove + add;
    }
    // "if not exists" keeps an existing trigger of the same name even when its text differs. That
    // is why CreateTotals drops the triggers before rebuilding.
    return QStringLiteral("create trigger if not exists %1_%2 ").arg(totalsTable, kind) + head.arg(ordersTable)
        + QStringLiteral(" begin ") + body + QStringLiteral("end");
}

bool TOrderTableSetup::CreateTotals()
{
    // Counts up to four parts. The table always counts, but a trigger counts only if its SQL
    // contains the "1e8" cap. So only a full set of capped triggers reaches 4.
    int parts = 0;
    {
        TSqliteStatement query(
            // Triggers of older files summed amounts uncapped: those are rebuilt once.
            FDb,
            QStringLiteral("select count(*) from sqlite_master where name in (?, ?, ?, ?) collate nocase "
                           "and (type = 'table' or sql like '%1e8%')"));
        query.Bind(1, FTotals);
        query.Bind(2, FTotals + QStringLiteral("_Insert"));
        query.Bind(3, FTotals + QStringLiteral("_Delete"));
        query.Bind(4, FTotals + QStringLiteral("_Update"));
        if (!query.Next())
            return false;
        parts = query.Int(0);
    }
    if (parts == 4)
        return true;
    // Missing or incomplete (a trigger lost): rebuild from the orders themselves.
    return InTransaction([this] {
        const QString kinds[] = {QStringLiteral("Insert"), QStringLiteral("Delete"), QStringLiteral("Update")};
        for (const QString& kind : kinds)
            if (!Run(QStringLiteral("drop trigger if exists %1_%2").arg(FTotals, kind)))
                return false;
        if (!Run(QStringLiteral("drop table if exists %1").arg(FTotals)))
            return false;
        if (!Run(QStringLiteral("create table %1 (OrderStatus text not null, ItemTitle text not null, "
                                "OrderCount integer not null default 0, ItemCount integer not null default 0, "
                                "PostageCents integer not null default 0, ActualScore integer not null default 0, "
                                "PayScore integer not null default 0, BackScore integer not null default 0, "
                                "TotalCents integer not null default 0, primary key (OrderStatus, ItemTitle))")
                     .arg(FTotals)))
            return false;
        // Grouping by the coalesced columns puts NULL and '' in one group, the same keys the
        // triggers write.
        const QString fill =
            QStringLiteral("insert into %1 select coalesce(OrderStatus,''), coalesce(ItemTitle,''), "
                           "count(*), sum(coalesce(ItemCount,0)), sum(%3), sum(coalesce(ActualScore,0)), "
                           "sum(coalesce(PayScore,0)), sum(coalesce(BackScore,0)), sum(%4) from %2 "
                           "group by 1, 2")
                .arg(FTotals, FTable, CentsExpression("Postage"), CentsExpression("TotalAmount"));
        if (!Run(fill))
            return false;
        // Created after the fill, in the same transaction, so the totals start from the filled
        // sums and later order writes adjust them.
        for (const QString& kind : kinds)
            if (!Run(TriggerStatement(kind)))
                return false;
        return true;
    });
}

bool TOrderTableSetup::DeleteAllOrders()
{
    // Everything beside the orders goes with them, in bulk rather than by the triggers' row-by-row work.
    return InTransaction([this] {
        // Each Create before the drops and clears makes sure the tables and triggers being emptied
        // exist.
        TItemTables beside(FDb, FTable);
        TDayTotals days(FDb, FTable);
        TTitleRules rules(FDb, FTable);
        TSearchIndex searches(FDb, FTable);
        TReportDays reportDays(FDb, FTable);
        // None without SQLite's full-text module: nothing of it to empty then.
        const bool indexed = searches.Create();
        // Every delete trigger is dropped before the bulk delete, so the delete fires none of
        // them. The chain stops at the first false, and then nothing is committed.
        return beside.Create() && days.Create() && reportDays.Create() && reportDays.DropTriggers()
            && beside.DropTriggers() && days.DropDeleteTrigger() && (!indexed || searches.DropDeleteTrigger())
            && rules.DropTriggers() && Run(QStringLiteral("drop trigger if exists %1_Delete").arg(FTotals))
            && Run(QStringLiteral("Delete from %1 ").arg(FTable)) && Run(QStringLiteral("delete from %1").arg(FTotals))
            && days.Clear() && reportDays.Clear() && (!indexed || searches.Clear()) && beside.DeleteAll()
            && Run(TriggerStatement(QStringLiteral("Delete"))) && beside.CreateTriggers() && rules.AfterOrdersEmptied();
    });
}
