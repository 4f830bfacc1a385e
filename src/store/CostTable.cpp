/*
 * Keeps a shop's cost rows in a table of its own, named after the orders table, and works out
 * which sold keys still lack a cost. Each write first makes sure the table exists through Create,
 * which refuses an orders-table name that is not plain, because the name is spliced into the SQL
 * text. Single rows are edited through Add, Change and Delete, while StoreAll merges a whole list
 * in one transaction. SoldKeys reads the item and order tables, the static Uncosted matches them
 * against List's rows, and AddUncosted turns the result into empty rows for the seller to fill in.
 * Every failure keeps its reason in LastError through Fail.
 */
#include "CostTable.h"

#include "ItemTables.h"
#include "OrderTableSetup.h"
#include "Sqlite.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace {
// Beyond this a cost is a typing slip, and the sums of a year's items stay far inside 64 bits of cents.
constexpr qint64 kMaxCostCents = 100'000'000LL * 100;

// Binds parameters 1 to 5 in the column order KeyKind, KeyText, UnitCost, FromDate, Note, which
// the inserts and Change's update share. A row without a cost is stored as SQL null, not 0.
void BindEntry(TSqliteStatement& q, const TCostEntry& e)
{
    q.Bind(1, int(e.Kind));
    q.Bind(2, e.Key);
    if (e.UnitCost)
        q.Bind(3, *e.UnitCost);
    else
        q.BindNull(3);
    q.Bind(4, e.FromDate);
    q.Bind(5, e.Note);
}
} // namespace

TCostTable::TCostTable(TSqliteDatabase& db, const QString& ordersTable)
    : FDb(db)
    , FTable(ordersTable)
{ }

QString TCostTable::CostsTable(const QString& ordersTable)
{
    // The orders table's name is appended exactly as given; Create checks that it is plain before
    // making the table.
    return QStringLiteral("QmCosts_") + ordersTable;
}

QString TCostTable::KindText(TCostKind kind)
{
    // Any kind other than MerchantCode is shown as the title kind.
    return kind == TCostKind::MerchantCode ? QStringLiteral("商家编码") : QStringLiteral("宝贝标题");
}

std::optional<TCostKind> TCostTable::KindFromText(const QString& text)
{
    const QString t = text.trimmed();
    // The text is trimmed and then compared exactly, so short forms are accepted as well as the
    // names KindText gives.
    if (t == QStringLiteral("商家编码") || t == QStringLiteral("编码"))
        return TCostKind::MerchantCode;
    if (t == QStringLiteral("宝贝标题") || t == QStringLiteral("标题") || t == QStringLiteral("商品标题"))
        return TCostKind::Title;
    return std::nullopt;
}

QString TCostTable::CostText(const std::optional<qint64>& cents)
{
    if (!cents)
        return QString();
    const qint64 v = *cents;
    // Sign and magnitude are written separately so a negative amount comes out right: -1250 gives
    // "-12.50", and 5 gives "0.05".
    return QStringLiteral("%1%2.%3")
        .arg(v < 0 ? QStringLiteral("-") : QString())
        .arg(std::llabs(v) / 100)
        .arg(std::llabs(v) % 100, 2, 10, QLatin1Char('0'));
}

std::optional<qint64> TCostTable::ParseCost(const QString& text, QString* reason)
{
    QString t = text.trimmed();
    if (reason)
        reason->clear();
    if (t.isEmpty())
        return std::nullopt;
    // The half-width and full-width yuan signs are stripped, then a trailing yuan unit and any
    // thousands commas: "¥1,234.5元" becomes "1234.5", which is 123450 cents.
    for (const QString& sign : {QStringLiteral("¥"), QStringLiteral("￥")})
        if (t.startsWith(sign))
            t = t.mid(sign.size()).trimmed();
    if (t.endsWith(QStringLiteral("元")))
        t.chop(1);
    t.remove(QLatin1Char(','));
    t = t.trimmed();
    bool ok = false;
    const double yuan = t.toDouble(&ok);
    // Infinities are rejected along with text that does not parse.
    if (!ok || !std::isfinite(yuan)) {
        if (reason)
            *reason = QStringLiteral("成本 \"%1\" 不是金额").arg(text.trimmed());
        return std::nullopt;
    }
    if (yuan < 0) {
        if (reason)
            *reason = QStringLiteral("成本不能是负数: %1").arg(text.trimmed());
        return std::nullopt;
    }
    // Rounded to the nearest cent: "19.999" gives llround(1999.9) = 2000.
    const qint64 cents = std::llround(yuan * 100);
    // The limit is checked after rounding, so exactly 100,000,000 yuan (10,000,000,000 cents)
    // passes and anything above it fails.
    if (cents > kMaxCostCents) {
        if (reason)
            *reason = QStringLiteral("成本 %1 超过一亿元").arg(text.trimmed());
        return std::nullopt;
    }
    return cents;
}

const QStringList& TCostTable::Captions()
{
    static const QStringList captions = {QStringLiteral("类型"), QStringLiteral("商家编码或宝贝标题"),
        QStringLiteral("单位成本"), QStringLiteral("起始日期"), QStringLiteral("备注")};
    return captions;
}

bool TCostTable::Fail(const QString& reason)
{
    FLastError = reason;
    return false;
}

bool TCostTable::Fail()
{
    return Fail(FDb.LastError());
}

bool TCostTable::Create()
{
    // The name is spliced into the SQL text, so only a plain name may reach it.
    if (!TOrderTableSetup::IsPlainName(FTable))
        return Fail(QStringLiteral("店铺的表名不能使用: %1").arg(FTable));
    // The unique index serves the lookup too: kind and key equal, the latest FromDate on or before a date.
    const QString table = CostsTable(FTable);
    // UnitCost may be null for rows still to be filled in; FromDate defaults to empty, which sorts
    // before every date.
    if (!FDb.Exec(QStringLiteral("create table if not exists %1 (Id integer primary key, KeyKind integer not null, "
                                 "KeyText text not null, UnitCost integer, FromDate text not null default '', "
                                 "Note text not null default '')")
                      .arg(table))
        || !FDb.Exec(
            QStringLiteral("create unique index if not exists %1_Key on %1 (KeyKind, KeyText, FromDate)").arg(table)))
        return Fail();
    return true;
}

bool TCostTable::Exists()
{
    return FDb.HasTable(CostsTable(FTable));
}

bool TCostTable::List(QList<TCostEntry>& entries)
{
    entries.clear();
    // A shop that has never stored a cost reads as an empty list, not as a failure.
    if (!Exists())
        return true;
    TSqliteStatement q(FDb,
        QStringLiteral("select Id, KeyKind, KeyText, UnitCost, FromDate, Note from %1 "
                       "order by KeyKind, KeyText, FromDate")
            .arg(CostsTable(FTable)));
    while (q.Next()) {
        TCostEntry e;
        e.Id = q.Int64(0);
        // Any stored kind other than the title's reads as a merchant code.
        e.Kind = q.Int(1) == int(TCostKind::Title) ? TCostKind::Title : TCostKind::MerchantCode;
        e.Key = q.Text(2);
        if (!q.IsNull(3))
            e.UnitCost = q.Int64(3);
        e.FromDate = q.Text(4);
        e.Note = q.Text(5);
        entries << e;
    }
    // An error partway through drops the rows read so far, so the caller never gets a partial
    // list.
    if (q.HasError()) {
        entries.clear();
        return Fail();
    }
    return true;
}

bool TCostTable::Add(TCostEntry& entry)
{
    // The key is trimmed in the caller's entry as well, so the entry matches what is stored.
    entry.Key = entry.Key.trimmed();
    if (entry.Key.isEmpty())
        return Fail(QStringLiteral("没有填写%1").arg(KindText(entry.Kind)));
    // The table is made on the first Add.
    if (!Create())
        return false;
    TSqliteStatement q(FDb,
        QStringLiteral("insert or abort into %1 (KeyKind, KeyText, UnitCost, FromDate, Note) values (?, ?, ?, ?, ?)")
            .arg(CostsTable(FTable)));
    BindEntry(q, entry);
    if (!q.Exec()) {
        // A unique-constraint failure means a row with the same kind, key and from-date exists
        // already; the message names an empty date as the earliest.
        if (FDb.LastErrorCode() == 2067 /* SQLITE_CONSTRAINT_UNIQUE */)
            return Fail(QStringLiteral("%1 \"%2\" 从 %3 起的成本已经有了")
                            .arg(KindText(entry.Kind), entry.Key,
                                entry.FromDate.isEmpty() ? QStringLiteral("最早") : entry.FromDate));
        return Fail();
    }
    // The new row's id comes from the last insert on this connection, or 0 when it cannot be read.
    TSqliteStatement id(FDb, QStringLiteral("select last_insert_rowid()"));
    entry.Id = id.Next() ? id.Int64(0) : 0;
    return true;
}

bool TCostTable::Change(const TCostEntry& entry)
{
    TCostEntry e = entry;
    e.Key = e.Key.trimmed();
    if (e.Key.isEmpty())
        return Fail(QStringLiteral("没有填写%1").arg(KindText(e.Kind)));
    TSqliteStatement q(FDb,
        QStringLiteral("update %1 set KeyKind = ?, KeyText = ?, UnitCost = ?, FromDate = ?, Note = ? where Id = ?")
            .arg(CostsTable(FTable)));
    BindEntry(q, e);
    q.Bind(6, e.Id);
    if (!q.Exec()) {
        if (FDb.LastErrorCode() == 2067 /* SQLITE_CONSTRAINT_UNIQUE */)
            return Fail(QStringLiteral("%1 \"%2\" 从 %3 起的成本已经有了")
                            .arg(KindText(e.Kind), e.Key, e.FromDate.isEmpty() ? QStringLiteral("最早") : e.FromDate));
        return Fail();
    }
    // No error but no changed row means the id is no longer in the table.
    return FDb.Changes() == 1 || Fail(QStringLiteral("这一行成本已经不在了"));
}

bool TCostTable::Delete(qint64 id)
{
    TSqliteStatement q(FDb, QStringLiteral("delete from %1 where Id = ?").arg(CostsTable(FTable)));
    q.Bind(1, id);
    return q.Exec() || Fail();
}

bool TCostTable::StoreAll(const QList<TCostEntry>& entries, TStoreCounts& counts)
{
    counts = {};
    if (!Create())
        return false;
    // Every row goes into one transaction, and each failure returns before Commit; this is what
    // makes StoreAll all or nothing.
    TSqliteTransaction transaction(FDb);
    if (!transaction.IsActive())
        return Fail();
    const QString table = CostsTable(FTable);
    // The three statements are prepared once and reset for each row.
    TSqliteStatement find(FDb,
        QStringLiteral("select Id, UnitCost, Note from %1 where KeyKind = ? and KeyText = ? and FromDate = ?")
            .arg(table));
    TSqliteStatement insert(FDb,
        QStringLiteral("insert into %1 (KeyKind, KeyText, UnitCost, FromDate, Note) values (?, ?, ?, ?, ?)")
            .arg(table));
    TSqliteStatement update(FDb, QStringLiteral("update %1 set UnitCost = ?, Note = ? where Id = ?").arg(table));
    TStoreCounts c;
    for (const TCostEntry& e : entries) {
        find.Reset();
        find.Bind(1, int(e.Kind));
        find.Bind(2, e.Key);
        find.Bind(3, e.FromDate);
        if (find.Next()) {
            const qint64 id = find.Int64(0);
            const std::optional<qint64> cost = find.IsNull(1) ? std::nullopt : std::optional<qint64>(find.Int64(1));
            // An empty note from the file keeps the stored note. A row whose cost and resulting
            // note equal the stored ones is counted as unchanged and not written.
            const QString note = e.Note.isEmpty() ? find.Text(2) : e.Note;
            if (cost == e.UnitCost && note == find.Text(2)) {
                ++c.Unchanged;
                continue;
            }
            update.Reset();
            if (e.UnitCost)
                update.Bind(1, *e.UnitCost);
            else
                update.BindNull(1);
            update.Bind(2, note);
            update.Bind(3, id);
            if (!update.Exec())
                return Fail();
            ++c.Updated;
        } else {
            // Finding no row can also mean the lookup failed, so that case is caught before
            // inserting.
            if (find.HasError())
                return Fail();
            insert.Reset();
            BindEntry(insert, e);
            if (!insert.Exec())
                return Fail();
            ++c.Added;
        }
    }
    if (!transaction.Commit())
        return Fail();
    // The counts are handed out only after the commit, so on failure they stay zero.
    counts = c;
    return true;
}

bool TCostTable::SoldKeys(QList<TSoldKey>& sold)
{
    sold.clear();
    const QString items = TItemTables::ItemsTable(FTable);
    const bool hasItems = FDb.HasTable(items);
    if (hasItems) {
        // Added up in a hash over one sequential read: grouping in SQL sorts every item first, seconds longer.
        QHash<QByteArray, qint64> quantities;
        TSqliteStatement q(FDb, QStringLiteral("select MerchantCode, Title, Quantity from %1").arg(items));
        QByteArray key;
        while (q.Next()) {
            key.clear();
            // Code and title are joined by a NUL byte into one hash key, and the split at the
            // first NUL below gives them back. An item with a null Quantity counts as one.
            key.append(q.TextView(0));
            key.append('\0');
            key.append(q.TextView(1));
            quantities[key] += q.IsNull(2) ? 1 : q.Int64(2);
        }
        if (q.HasError())
            return Fail();
        for (auto it = quantities.cbegin(); it != quantities.cend(); ++it) {
            const qsizetype split = it.key().indexOf('\0');
            // Code and title are trimmed only after summing, so keys that differ only in
            // surrounding spaces stay separate entries in sold.
            sold << TSoldKey {QString::fromUtf8(it.key().left(split)).trimmed(),
                QString::fromUtf8(it.key().mid(split + 1)).trimmed(), it.value()};
        }
    }
    if (FDb.HasTable(FTable)) {
        // Orders that have item rows are already counted through their items. Only orders without
        // any are added here, by title, with an empty code, and a null count reads as one.
        const QString orders = hasItems
            ? QStringLiteral("select coalesce(o.ItemTitle, ''), sum(coalesce(o.ItemCount, 1)) from %1 o where not "
                             "exists (select 1 from %2 i where i.MainOrderID = o.OrderID) group by 1")
                  .arg(FTable, items)
            : QStringLiteral("select coalesce(ItemTitle, ''), sum(coalesce(ItemCount, 1)) from %1 group by 1")
                  .arg(FTable);
        TSqliteStatement q(FDb, orders);
        while (q.Next())
            sold << TSoldKey {QString(), q.Text(0).trimmed(), q.Int64(1)};
        if (q.HasError())
            return Fail();
    }
    return true;
}

QList<TUncostedKey> TCostTable::Uncosted(const QList<TSoldKey>& sold, const QList<TCostEntry>& entries)
{
    // Only rows with a cost cover a key; a row still without one is ignored, and dates are not
    // looked at.
    QSet<QString> codes, titles;
    for (const TCostEntry& e : entries)
        if (e.UnitCost)
            (e.Kind == TCostKind::Title ? titles : codes).insert(e.Key);
    QList<TUncostedKey> keys;
    QHash<QString, int> byCode, byTitle;
    for (const TSoldKey& s : sold) {
        // A code is covered by its own cost or by a cost on the title it was sold under; a key
        // without a code is covered only by its title.
        if ((!s.Code.isEmpty() && codes.contains(s.Code)) || titles.contains(s.Title))
            continue;
        const bool byItsCode = !s.Code.isEmpty();
        // A key with neither a code nor a title cannot be costed and is left out.
        if (!byItsCode && s.Title.isEmpty())
            continue;
        QHash<QString, int>& index = byItsCode ? byCode : byTitle;
        const QString& key = byItsCode ? s.Code : s.Title;
        // The same code sold under several titles merges into one entry that keeps the first title
        // seen: code A sold 3 times under one title and 2 under another gives A with 5.
        if (auto it = index.constFind(key); it != index.constEnd()) {
            keys[*it].Quantity += s.Quantity;
        } else {
            index.insert(key, int(keys.size()));
            keys << TUncostedKey {byItsCode ? TCostKind::MerchantCode : TCostKind::Title, key, s.Title, s.Quantity};
        }
    }
    // stable_sort keeps first-seen order among keys with equal quantities.
    std::stable_sort(
        keys.begin(), keys.end(), [](const TUncostedKey& a, const TUncostedKey& b) { return a.Quantity > b.Quantity; });
    return keys;
}

bool TCostTable::Uncosted(QList<TUncostedKey>& keys)
{
    keys.clear();
    QList<TSoldKey> sold;
    QList<TCostEntry> entries;
    if (!SoldKeys(sold) || !List(entries))
        return false;
    keys = Uncosted(sold, entries);
    return true;
}

int TCostTable::AddUncosted(const QList<TUncostedKey>& keys)
{
    if (!Create())
        return 0;
    TSqliteTransaction transaction(FDb);
    if (!transaction.IsActive())
        return 0;
    // "or ignore": a key that has a row already (even one still without a cost) keeps it.
    TSqliteStatement q(FDb,
        QStringLiteral("insert or ignore into %1 (KeyKind, KeyText, UnitCost, FromDate, Note) "
                       "select ?, ?, null, '', ? where not exists (select 1 from %1 where KeyKind = ? and KeyText = ?)")
            .arg(CostsTable(FTable)));
    int added = 0;
    // The not-exists test looks at kind and key only, so a key with a row at any date gets no new
    // one. Only a code's entry carries its title, as the note.
    for (const TUncostedKey& k : keys) {
        q.Reset();
        q.Bind(1, int(k.Kind));
        q.Bind(2, k.Key);
        q.Bind(3, k.Kind == TCostKind::MerchantCode ? k.Title : QString());
        q.Bind(4, int(k.Kind));
        q.Bind(5, k.Key);
        if (!q.Exec()) {
            Fail();
            return 0;
        }
        // Changes is 1 for an inserted row and 0 for a skipped one.
        added += FDb.Changes();
    }
    // Every failure gives 0, the same as having nothing to add.
    return transaction.Commit() ? added : 0;
}
