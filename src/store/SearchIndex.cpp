#include "SearchIndex.h"

#include "Sqlite.h"

#include <QSet>

namespace {
const char* const kKinds[] = {"Insert", "Delete", "Update"};
using TColumn = TOrderSelection::TColumn;
// The columns of the orders table the index holds, under the same names: those of the main window's search boxes
// that find by part (an Alipay account or a remark is searched by part nowhere; with them the index of ten million
// orders took 1 GB instead of 0.4 GB).
const struct
{
    TColumn Column;
    const char* Name;
} kColumns[] = {{TColumn::Username, "Username"}, {TColumn::LogisticsID, "LogisticsID"}};

// The columns joined by commas, each with a prefix ("new.", "old.", or none).
QString Columns(const char* prefix)
{
    QStringList names;
    for (const auto& c : kColumns)
        names << QLatin1String(prefix) + QLatin1String(c.Name);
    return names.join(QStringLiteral(", "));
}

const char* ColumnName(TColumn column)
{
    for (const auto& c : kColumns)
        if (c.Column == column)
            return c.Name;
    return nullptr;
}
} // namespace

TSearchIndex::TSearchIndex(TSqliteDatabase& db, const QString& ordersTable)
    : FDb(db)
    , FTable(ordersTable)
    , FIndex(TableName(ordersTable))
    , FMark(MarkTable(ordersTable))
{ }

QString TSearchIndex::TableName(const QString& ordersTable)
{
    return QStringLiteral("QmSearchIndex_") + ordersTable;
}

QString TSearchIndex::MarkTable(const QString& ordersTable)
{
    return QStringLiteral("QmSearchIndexMark_") + ordersTable;
}

QString TSearchIndex::Trigger(const QString& kind) const
{
    // Only orders at or below the mark are in the index; the ones above it are read one by one at a search.
    const QString below = QStringLiteral("<= (select Indexed from %1)").arg(FMark);
    const QString add = QStringLiteral("insert into %1 (rowid, %2) select new.rowid, %3 where new.rowid %4; ")
                            .arg(FIndex, Columns(""), Columns("new."), below);
    const QString remove = QStringLiteral("insert into %1 (%1, rowid, %2) select 'delete', old.rowid, %3 "
                                          "where old.rowid %4; ")
                               .arg(FIndex, Columns(""), Columns("old."), below);
    const QString name = FIndex + QLatin1Char('_') + kind;
    if (kind == QLatin1String("Insert"))
        return QStringLiteral("create trigger %1 after insert on %2 begin %3end").arg(name, FTable, add);
    if (kind == QLatin1String("Delete"))
        return QStringLiteral("create trigger %1 after delete on %2 begin %3end").arg(name, FTable, remove);
    QStringList changed;
    for (const auto& c : kColumns)
        changed << QStringLiteral("old.%1 is not new.%1").arg(QLatin1String(c.Name));
    return QStringLiteral("create trigger %1 after update of %2 on %3 when %4 begin %5%6end")
        .arg(name, Columns(""), FTable, changed.join(QStringLiteral(" or ")), remove, add);
}

bool TSearchIndex::IsUsable()
{
    QStringList parts {FIndex, FMark};
    for (const char* kind : kKinds)
        parts << FIndex + QLatin1Char('_') + QLatin1String(kind);
    bool all = false;
    return FDb.HasAll(parts, all) && all;
}

bool TSearchIndex::Create()
{
    if (IsUsable())
        return true;
    TSqliteTransaction transaction(FDb);
    if (!transaction.IsActive() || !Drop())
        return false;
    // No copy of the texts (content=''), no per-order sizes, no positions, only which column: the index only has
    // to name candidates.
    if (!FDb.Exec(QStringLiteral("create virtual table %1 using fts5(%2, content='', columnsize=0, detail=column, "
                                 "tokenize='trigram')")
                      .arg(FIndex, Columns("")))
        || !FDb.Exec(QStringLiteral("create table %1 (Indexed integer not null)").arg(FMark))
        || !FDb.Exec(QStringLiteral("insert into %1 (Indexed) values (0)").arg(FMark)))
        return false;
    for (const char* kind : kKinds)
        if (!FDb.Exec(Trigger(QLatin1String(kind))))
            return false;
    return transaction.Commit();
}

bool TSearchIndex::Drop()
{
    for (const char* kind : kKinds)
        if (!FDb.Exec(QStringLiteral("drop trigger if exists %1_%2").arg(FIndex, QLatin1String(kind))))
            return false;
    return FDb.Exec(QStringLiteral("drop table if exists %1").arg(FIndex))
        && FDb.Exec(QStringLiteral("drop table if exists %1").arg(FMark));
}

bool TSearchIndex::BuildStep(bool& done, int rows)
{
    done = false;
    TSqliteTransaction transaction(FDb);
    if (!transaction.IsActive())
        return false;
    qint64 mark = 0;
    {
        TSqliteStatement q(FDb, QStringLiteral("select Indexed from %1").arg(FMark));
        if (!q.Next())
            return false;
        mark = q.Int64(0);
    }
    // The step's last order: the `rows`th above the mark, or the last of all.
    qint64 upTo = 0;
    {
        TSqliteStatement q(FDb,
            QStringLiteral("select max(rowid) from (select rowid from %1 where rowid > ? order by rowid limit ?)")
                .arg(FTable));
        q.Bind(1, mark);
        q.Bind(2, qint64(rows));
        if (!q.Next())
            return false;
        if (q.IsNull(0)) {
            done = true;
            return true;
        }
        upTo = q.Int64(0);
    }
    TSqliteStatement add(FDb,
        QStringLiteral("insert into %1 (rowid, %2) select rowid, %2 from %3 where rowid > ? and rowid <= ?")
            .arg(FIndex, Columns(""), FTable));
    add.Bind(1, mark);
    add.Bind(2, upTo);
    TSqliteStatement move(FDb, QStringLiteral("update %1 set Indexed = ?").arg(FMark));
    move.Bind(1, upTo);
    return add.Exec() && move.Exec() && transaction.Commit();
}

bool TSearchIndex::BuildWhole()
{
    bool done = false;
    while (!done)
        if (!BuildStep(done, 1 << 20))
            return false;
    return true;
}

bool TSearchIndex::DropDeleteTrigger()
{
    return FDb.Exec(QStringLiteral("drop trigger if exists %1_Delete").arg(FIndex));
}

bool TSearchIndex::Clear()
{
    return FDb.Exec(QStringLiteral("insert into %1 (%1) values ('delete-all')").arg(FIndex))
        && FDb.Exec(QStringLiteral("update %1 set Indexed = 0").arg(FMark))
        && FDb.Exec(Trigger(QStringLiteral("Delete")));
}

bool TSearchIndex::Holds(TColumn column)
{
    return ColumnName(column) != nullptr;
}

bool TSearchIndex::SearchCondition(TColumn column, const QString& text, QString& condition, QString& match)
{
    // Every three characters of the text in a row are in every text that holds it; the caller's own test then
    // throws out a text that holds them apart.
    const char* name = ColumnName(column);
    const QList<uint> chars = text.toUcs4();
    if (!name || chars.size() < 3)
        return false;
    QStringList terms;
    QSet<QString> seen;
    for (qsizetype i = 0; i + 3 <= chars.size(); ++i) {
        QString term = QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData() + i), 3);
        if (seen.contains(term))
            continue;
        seen.insert(term);
        terms << QLatin1Char('"') + term.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    }
    match = QStringLiteral("%1 : (%2)").arg(QLatin1String(name), terms.join(QStringLiteral(" AND ")));
    if (!IsUsable())
        return false;
    {
        TSqliteStatement tail(
            FDb, QStringLiteral("select (select max(rowid) from %1) - Indexed from %2").arg(FTable, FMark));
        if (!tail.Next() || (!tail.IsNull(0) && tail.Int64(0) > kUnindexedAtMost))
            return false;
        TSqliteStatement candidates(
            FDb, QStringLiteral("select count(*) from (select rowid from %1 where %1 match ? limit ?)").arg(FIndex));
        candidates.Bind(1, match);
        candidates.Bind(2, kCandidatesAtMost + 1);
        if (!candidates.Next() || candidates.Int64(0) > kCandidatesAtMost)
            return false;
    }
    condition = QStringLiteral(" and (rowid > (select Indexed from %1) or rowid in (select rowid from %2 where %2 "
                               "match ?)) ")
                    .arg(FMark, FIndex);
    return true;
}
