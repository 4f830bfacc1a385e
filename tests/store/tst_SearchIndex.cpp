// The search index names every order a search for a part of a buyer's name or a tracking number can find, whatever
// happened to the store since it was built: orders above its mark, texts changed, orders deleted, row ids used again,
// 清空, a trigger lost.
#include "DataModuleFixture.h"
#include "store/OrderSelection.h"
#include "store/SearchIndex.h"

#include <QRandomGenerator>
#include <QSet>
#include <QTest>
#include <functional>

namespace {
// Builds a name from one to four random pieces. The pieces include a quote, the LIKE wildcards %
// and _, a backslash, a space, mixed case and Chinese, so probes can fall across piece boundaries,
// e.g. "ngw" inside "Wang" followed by "wANG".
QString RandomName(QRandomGenerator& random)
{
    static const QStringList pieces {QStringLiteral("王"), QStringLiteral("小明"), QStringLiteral("Wang"),
        QStringLiteral("wANG"), QStringLiteral("XM"), QStringLiteral("\""), QStringLiteral("%_"),
        QStringLiteral("a\\b"), QStringLiteral("张三丰"), QStringLiteral("tb1"), QStringLiteral(" ")};
    QString name;
    for (int i = 0, n = 1 + random.bounded(4); i < n; ++i)
        name += pieces.at(random.bounded(pieces.size()));
    return name;
}

// Collects the rowids the selection's WHERE finds in the order table. Used both for the plain
// contains condition and for the same selection with the index condition added, so the two sets
// can be compared.
QSet<qint64> RowIds(TSqliteDatabase& db, const TOrderSelection& selection)
{
    QSet<qint64> ids;
    TSqliteStatement q(db, QStringLiteral("select rowid from %1").arg(GetOrderTableName()) + selection.Where());
    selection.Bind(q);
    while (q.Next())
        ids.insert(q.Int64(0));
    return ids;
}
} // namespace

class tst_SearchIndex : public QObject
{
    Q_OBJECT
private slots:
    void searchesFindEveryMatchThroughStoreChanges();
};

void tst_SearchIndex::searchesFindEveryMatchThroughStoreChanges()
{
    TStoreFixture fixture;
    QVERIFY(fixture.Open());
    TDataModule1& store = fixture.Store;
    TSqliteDatabase& db = store.Database();
    const QString table = GetOrderTableName();
    TSearchIndex index(db, table);
    // A fixed seed gives the same names, and so the same matches, on every run.
    QRandomGenerator random(11);
    int next = 0;
    // Inserts `count` orders in one transaction. `next` carries on across calls, so order IDs stay
    // unique (B0, B1, …). The first failed insert returns false without committing.
    auto add = [&](int count) {
        auto transaction = store.StartTransaction();
        for (int i = 0; i < count; ++i, ++next) {
            TDBOrderDetailModel o = MakeOrder(QStringLiteral("B%1").arg(next), QStringLiteral("2024-03-01 10:00:00"));
            o.Username = RandomName(random);
            o.LogisticsID = RandomName(random);
            if (!store.InsertOrder(o))
                return false;
        }
        return transaction->Commit();
    };
    auto sql = [&](const QString& statement) { return db.Exec(statement.arg(table)); };

    const QStringList probes {QStringLiteral("王小明"), QStringLiteral("Wang"), QStringLiteral("ang"),
        QStringLiteral("ngw"), QStringLiteral("\"%_"), QStringLiteral("a\\b"), QStringLiteral("张三丰"),
        QStringLiteral("tb1王"), QStringLiteral("明 X"), QStringLiteral("nobody"), QStringLiteral("王小")};
    using TColumn = TOrderSelection::TColumn;
    int byIndex = 0;
    // For each column and probe, `expected` is what the plain contains search finds. When the
    // index supplies a condition, that condition is added to the same selection and must give
    // exactly the same rows. Probes the index declines are skipped.
    auto check = [&](const char* step) {
        for (const TColumn column : {TColumn::Username, TColumn::LogisticsID})
            for (const QString& probe : probes) {
                TOrderSelection selection;
                selection.AddContains(column, probe);
                const QSet<qint64> expected = RowIds(db, selection);
                QString condition, match;
                if (!index.SearchCondition(column, probe, condition, match))
                    continue;
                // Counts the probes the index answered. The check after the steps requires at
                // least one, so the test cannot pass with the index never used.
                ++byIndex;
                selection.AddStoreCondition(condition, {match});
                QVERIFY2(RowIds(db, selection) == expected,
                    qPrintable(QStringLiteral("%1: %2 in column %3").arg(step, probe).arg(int(column))));
            }
    };

    // Steps run in order, each on the store the previous one left. For example, "half indexed"
    // builds one step of 40 over 80 orders, so it must not report done.
    const QList<std::pair<const char*, std::function<bool()>>> steps {
        {"nothing indexed", [&] { return add(80); }},
        {"half indexed",
            [&] {
                bool done = false;
                return index.BuildStep(done, 40) && !done;
            }},
        {"all indexed", [&] { return index.BuildWhole(); }},
        {"new orders above the mark", [&] { return add(15); }},
        {"texts changed below the mark",
            [&] {
                return index.BuildWhole()
                    && sql(QStringLiteral("update %1 set Username = Username || '王小明' where rowid % 7 = 0"))
                    && sql(QStringLiteral("update %1 set Username = null where rowid % 11 = 0"))
                    && sql(QStringLiteral("update %1 set LogisticsID = 'tb1王' || LogisticsID where rowid % 3 = 0"))
                    && sql(
                        QStringLiteral("update %1 set OrderRemark = 'Wang', LogisticsID = null where rowid % 4 = 0"));
            }},
        {"orders deleted below the mark", [&] { return sql(QStringLiteral("delete from %1 where rowid % 5 = 0")); }},
        {"the newest deleted and their row ids used again",
            [&] {
                // Deletes the rows above max(rowid) - 10, lowering the highest rowid. The twelve
                // orders then added can take the freed row ids, which the index must not confuse
                // with the deleted orders.
                return sql(QStringLiteral("delete from %1 where rowid > (select max(rowid) - 10 from %1)")) && add(12);
            }},
        {"every order deleted (清空), new ones added",
            [&] { return store.DeleteAllOrders() && add(30) && index.BuildWhole() && add(5); }},
    };
    for (const auto& [name, change] : steps) {
        QVERIFY2(change(), name);
        check(name);
        // Stops at the first failing step, since later steps build on the state it left.
        if (QTest::currentTestFailed())
            return;
    }
    QVERIFY(byIndex > 0);

    // A trigger lost (a program that knew nothing of it dropped it): the index is not used until it is built again.
    QVERIFY(sql(QStringLiteral("drop trigger QmSearchIndex_%1_Update")));
    QString condition, match;
    // With the update trigger gone, the index reports itself unusable and gives no condition.
    // Create followed by BuildWhole must bring it back.
    QVERIFY(!index.IsUsable());
    QVERIFY(!index.SearchCondition(TColumn::Username, QStringLiteral("王小明"), condition, match));
    QVERIFY(index.Create());
    QVERIFY(index.BuildWhole());
    check("built again");
}

QTEST_GUILESS_MAIN(tst_SearchIndex)
#include "tst_SearchIndex.moc"
