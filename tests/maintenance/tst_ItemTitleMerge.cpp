// Title merges as rules that last: kept through later imports, undone order by order, chained, never looped,
// and never left pointing at orders that are gone.
#include "ItemTitleExport.h"
#include "common/FreshStore.h"
#include "common/TestFiles.h"
#include "import/CSVReader.h"
#include "maintenance/ItemTitleMerge.h"
#include "store/OrderFields.h"
#include "store/OrderTable.h"
#include "store/TitleRules.h"

#include <QTest>

namespace {
// A fresh store with helpers that import orders through the CSV reader, merge and undo title
// rules, and read the rule tables straight with SQL so the tests see what is stored, not what
// TTitleRules reports.
struct TRulesStore : TFreshStore
{
    // Number of files imported so far; each import writes the next one, orders1.csv, orders2.csv
    // and so on, so no file overwrites an earlier one.
    int Files = 0;

    QString Table() const { return GetOrderTableName(); }
    // A new TTitleRules over the store's database and order table on each call; RuleId and the
    // tests call Load on it before reading rules.
    TTitleRules Rules() { return TTitleRules(Store.Database(), Table()); }

    /// Imports the orders as a file of their own would; an empty text when the run went through.
    QString Import(const QList<TTitledOrder>& lines)
    {
        const QString file = Dir.filePath(QStringLiteral("orders%1.csv").arg(++Files));
        if (!WriteBytes(file, ItemTitleExport(lines)))
            return QStringLiteral("cannot write ") + file;
        // The reader is given the fixture's database file, so imported orders land in the store
        // the other helpers query.
        TCSVReader reader(file, this->File());
        reader.Execute();
        return reader.ErrorText();
    }

    int Merge(const QStringList& oldTitles, const QString& newTitle, QString* error = nullptr)
    {
        TTitleRules rules = Rules();
        // The time is fixed so every run stores the same rule; the result is the number of orders
        // retitled, and loopRefused expects -1 for a refused merge.
        const int changed = rules.Merge(oldTitles, newTitle, QStringLiteral("2024-04-01 10:00:00"));
        if (error)
            *error = rules.ErrorText();
        return changed;
    }

    qint64 RuleId(const QString& oldTitle)
    {
        TTitleRules rules = Rules();
        rules.Load();
        const TTitleRule* rule = rules.RuleFrom(oldTitle);
        // 0 when no rule leads from oldTitle.
        return rule ? rule->Id : 0;
    }

    TTitleUndoCounts Undo(const QString& oldTitle)
    {
        TTitleRules rules = Rules();
        TTitleUndoCounts counts;
        // RuleId loads a separate TTitleRules; this one only undoes the rule by its id.
        const qint64 id = RuleId(oldTitle);
        if (!rules.Undo(id, counts))
            counts.Restored = counts.Left = -1;
        return counts;
    }

    /// "id=title" of every order, by order number.
    QStringList Titles()
    {
        QStringList titles;
        // Ordered by OrderID text; the order numbers used here all have four digits, so text order
        // is number order.
        TSqliteStatement q(
            Store.Database(), QStringLiteral("select OrderID, ItemTitle from %1 order by OrderID").arg(Table()));
        while (q.Next())
            titles << q.Text(0) + QLatin1Char('=') + q.Text(1);
        return titles;
    }

    int Count(const QString& sql)
    {
        TSqliteStatement q(Store.Database(), sql);
        // -1 when the statement gives no row, so a broken query cannot pass for a count of zero.
        return q.Next() ? q.Int(0) : -1;
    }
    int RecordCount()
    {
        // Rows of the table linking rules to the orders they retitled: after merging two orders
        // and importing one more of the old title it holds 3, after an undo 0.
        return Count(QStringLiteral("select count(*) from %1").arg(TTitleRules::RuleOrdersTable(Table())));
    }
    int RuleCount() { return Count(QStringLiteral("select count(*) from %1").arg(TTitleRules::RulesTable(Table()))); }
    /// Records whose order is not stored.
    int Dangling()
    {
        // A record dangles when no stored order has both its OrderID and its OrderCreateDate.
        return Count(QStringLiteral("select count(*) from %1 r where not exists (select 1 from %2 o where "
                                    "o.OrderID = r.OrderID and o.OrderCreateDate = r.OrderCreateDate)")
                         .arg(TTitleRules::RuleOrdersTable(Table()), Table()));
    }
    int Triggers()
    {
        // Triggers whose name starts with the rules table's name; the tests expect 2 while a rule
        // exists and 0 once the last one is undone.
        return Count(QStringLiteral("select count(*) from sqlite_master where type = 'trigger' and name like '%1%%'")
                         .arg(TTitleRules::RulesTable(Table())));
    }
};

// Two orders share the title merged away in most tests, so such a merge changes 2; 1003 already
// has the target title and is not counted.
const QList<TTitledOrder> kMarch {{"1001", "围巾 A"}, {"1002", "围巾 A"}, {"1003", "围巾 B"}, {"1004", "帽子"}};
} // namespace

class tst_ItemTitleMerge : public QObject
{
    Q_OBJECT
private slots:
    void mergeLastsThroughImportsAndUndoRestoresThem();
    void severalTitlesIntoOne();
    void chain_data();
    void chain();
    void loopRefused_data();
    void loopRefused();
    void nothingDanglesWhenOrdersGo_data();
    void nothingDanglesWhenOrdersGo();
    void titlesToMerge_data();
    void titlesToMerge();
};

void tst_ItemTitleMerge::mergeLastsThroughImportsAndUndoRestoresThem()
{
    TRulesStore s;
    QCOMPARE(s.Import(kMarch), QString());
    QCOMPARE(s.Merge({"围巾 A"}, "围巾 B"), 2);
    QCOMPARE(s.Titles(), (QStringList {"1001=围巾 B", "1002=围巾 B", "1003=围巾 B", "1004=帽子"}));

    // The same file again, and a later file with a new order of the old title: the new title stays and comes.
    QCOMPARE(s.Import(kMarch), QString());
    // 1005 is new and has the old title, so the rule retitles it on import; 1006 has no rule and
    // keeps its title.
    QCOMPARE(s.Import({{"1005", "围巾 A"}, {"1006", "帽子"}}), QString());
    QCOMPARE(s.Titles(),
        (QStringList {"1001=围巾 B", "1002=围巾 B", "1003=围巾 B", "1004=帽子", "1005=围巾 B", "1006=帽子"}));
    TTitleRules rules = s.Rules();
    QVERIFY(rules.Load());
    QCOMPARE(rules.Rules().size(), 1);
    // The rule counts 3 orders: 1001 and 1002 from the merge and 1005 from the later file;
    // importing kMarch again adds none.
    QCOMPARE(rules.Rules().at(0).Orders, 3);

    // An order retitled by something else since is left, and counted.
    QVERIFY(s.Store.Database().Exec(
        QStringLiteral("update %1 set ItemTitle = '围巾 C' where OrderID = '1002'").arg(s.Table())));
    // PlanUndo counts without changing anything, and its counts must equal what Undo then does:
    // 1001 and 1005 restored, 1002 left because it now has another title.
    TTitleUndoCounts plan;
    QVERIFY(rules.PlanUndo(s.RuleId("围巾 A"), plan));
    QCOMPARE(plan.Restored, 2);
    QCOMPARE(plan.Left, 1);
    const TTitleUndoCounts done = s.Undo("围巾 A");
    QCOMPARE(done.Restored, 2);
    QCOMPARE(done.Left, 1);
    QCOMPARE(s.Titles(),
        (QStringList {"1001=围巾 A", "1002=围巾 C", "1003=围巾 B", "1004=帽子", "1005=围巾 A", "1006=帽子"}));
    // An undone rule takes its rule row and all its order records with it.
    QCOMPARE(s.RuleCount(), 0);
    QCOMPARE(s.RecordCount(), 0);

    // Undone, the rule no longer touches what a file brings.
    QCOMPARE(s.Import(kMarch), QString());
    // With no rule, the import writes the file's title over the stored one, so 1002 goes from 围巾 C
    // back to 围巾 A.
    QCOMPARE(s.Titles().at(1), QStringLiteral("1002=围巾 A"));
    QCOMPARE(s.Titles().at(2), QStringLiteral("1003=围巾 B"));
}

void tst_ItemTitleMerge::severalTitlesIntoOne()
{
    TRulesStore s;
    QCOMPARE(s.Import(kMarch + QList<TTitledOrder> {{"1005", "围巾 新款"}, {"1006", "围巾 新款"}}), QString());
    // The title merged into may be among those chosen; what is counted is what changes.
    const QStringList titles =
        TItemTitleMerge::TitlesToMerge({"围巾 A", "围巾 新款", "围巾 B"}, QStringLiteral("围巾 B"));
    QCOMPARE(titles, (QStringList {"围巾 A", "围巾 新款"}));
    // Four orders change, 1001 and 1002 from 围巾 A and 1005 and 1006 from 围巾 新款, and each old title
    // gets a rule of its own.
    QCOMPARE(s.Merge(titles, "围巾 B"), 4);
    QCOMPARE(s.RuleCount(), 2);
    QCOMPARE(s.Titles(),
        (QStringList {"1001=围巾 B", "1002=围巾 B", "1003=围巾 B", "1004=帽子", "1005=围巾 B", "1006=围巾 B"}));
    // Each rule undoes its own orders.
    QCOMPARE(s.Undo("围巾 新款").Restored, 2);
    QCOMPARE(s.Titles(),
        (QStringList {"1001=围巾 B", "1002=围巾 B", "1003=围巾 B", "1004=帽子", "1005=围巾 新款", "1006=围巾 新款"}));
}

void tst_ItemTitleMerge::chain_data()
{
    QTest::addColumn<QStringList>("merges"); // "old>new", in order
    QTest::addColumn<QString>("undo"); // the old title of the rule undone after an import
    QTest::addColumn<QStringList>("merged"); // titles after the merges and an import of new orders
    QTest::addColumn<QStringList>("undone");
    // Orders: 1001 A, 1002 B, 1003 C in the store; an import adds 2001 A and 2002 B.
    QTest::newRow("A>B then B>C, the later rule undone")
        << QStringList {"A>B", "B>C"} << "B" << QStringList {"1001=C", "1002=C", "1003=C", "2001=C", "2002=C"}
        << QStringList {"1001=B", "1002=B", "1003=C", "2001=B", "2002=B"};
    // Undoing the first rule of the chain puts A back on the orders it moved, 1001 and 2001, even
    // though B>C moved them on; 1002 and 2002 stay C.
    QTest::newRow("A>B then B>C, the first rule undone")
        << QStringList {"A>B", "B>C"} << "A" << QStringList {"1001=C", "1002=C", "1003=C", "2001=C", "2002=C"}
        << QStringList {"1001=A", "1002=C", "1003=C", "2001=A", "2002=C"};
    // A rule into the title another rule leads on from: no loop, the orders end where the rules lead.
    QTest::newRow("B>C then A>B, the later rule undone")
        << QStringList {"B>C", "A>B"} << "A" << QStringList {"1001=C", "1002=C", "1003=C", "2001=C", "2002=C"}
        << QStringList {"1001=A", "1002=C", "1003=C", "2001=A", "2002=C"};
    // Undoing B>C puts B back on every order it moved, including 1001 and 2001 that came to B
    // through A>B, which stays a rule.
    QTest::newRow("B>C then A>B, the first rule undone")
        << QStringList {"B>C", "A>B"} << "B" << QStringList {"1001=C", "1002=C", "1003=C", "2001=C", "2002=C"}
        << QStringList {"1001=B", "1002=B", "1003=C", "2001=B", "2002=B"};
}

void tst_ItemTitleMerge::chain()
{
    QFETCH(QStringList, merges);
    QFETCH(QString, undo);
    QFETCH(QStringList, merged);
    QFETCH(QStringList, undone);
    TRulesStore s;
    QCOMPARE(s.Import({{"1001", "A"}, {"1002", "B"}, {"1003", "C"}}), QString());
    for (const QString& merge : merges) {
        QString error;
        // The part before '>' is the old title, the part after the new one; only a negative count
        // fails the row.
        QVERIFY(s.Merge({merge.section('>', 0, 0)}, merge.section('>', 1), &error) >= 0);
        QCOMPARE(error, QString());
    }
    QCOMPARE(s.Import({{"2001", "A"}, {"2002", "B"}}), QString());
    QCOMPARE(s.Titles(), merged);
    const TTitleUndoCounts counts = s.Undo(undo);
    // Nothing retitled the orders between merge and undo, so none is left.
    QCOMPARE(counts.Left, 0);
    QCOMPARE(s.Titles(), undone);
    // What stays a rule still holds for the next file.
    QCOMPARE(s.Import({{"3001", "A"}, {"3002", "B"}}), QString());
    TTitleRules rules = s.Rules();
    QVERIFY(rules.Load());
    // The first five titles belong to the orders imported earlier; the last two must be whatever
    // the remaining rules resolve A and B to.
    QCOMPARE(s.Titles().mid(5), (QStringList {"3001=" + rules.Resolve("A"), "3002=" + rules.Resolve("B")}));
}

void tst_ItemTitleMerge::loopRefused_data()
{
    QTest::addColumn<QStringList>("merges");
    QTest::addColumn<QString>("refusedOld");
    QTest::addColumn<QString>("refusedNew");
    QTest::addColumn<QString>("error");
    // A>B exists, so B into A would lead B back to itself.
    QTest::newRow("back along one rule")
        << QStringList {"A>B"} << "B"
        << "A"
        << "不能将「B」合并为「A」: 已有的合并规则会把「A」改为「B」, 形成循环, 请先撤销那条合并规则";
    // The loop is found along the whole chain: A leads to C through B.
    QTest::newRow("back along a chain")
        << QStringList {"A>B", "B>C"} << "C"
        << "A"
        << "不能将「C」合并为「A」: 已有的合并规则会把「A」改为「C」, 形成循环, 请先撤销那条合并规则";
    // A title that already has a rule is refused even when merged into a title no rule touches.
    QTest::newRow("a title that has a rule") << QStringList {"A>B"} << "A"
                                             << "C"
                                             << "「A」已经有合并规则(合并为「B」), 请先撤销那条合并规则";
}

void tst_ItemTitleMerge::loopRefused()
{
    QFETCH(QStringList, merges);
    QFETCH(QString, refusedOld);
    QFETCH(QString, refusedNew);
    QFETCH(QString, error);
    TRulesStore s;
    QCOMPARE(s.Import({{"1001", "A"}, {"1002", "B"}, {"1003", "C"}}), QString());
    for (const QString& merge : merges)
        QVERIFY(s.Merge({merge.section('>', 0, 0)}, merge.section('>', 1)) >= 0);
    const QStringList before = s.Titles();
    const int rules = s.RuleCount();
    const int records = s.RecordCount();
    // Refused with a title that could go ahead beside it: nothing of the step is stored.
    QString given;
    // Z has no rule and makes no loop, yet the whole merge gives -1 with the error, and the checks
    // below find titles, rules and records as before, so Z is not merged on its own.
    QCOMPARE(s.Merge({"Z", refusedOld}, refusedNew, &given), -1);
    QCOMPARE(given, error);
    QCOMPARE(s.Titles(), before);
    QCOMPARE(s.RuleCount(), rules);
    QCOMPARE(s.RecordCount(), records);
}

void tst_ItemTitleMerge::nothingDanglesWhenOrdersGo_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("清空") << "clear";
    QTest::newRow("an older copy's delete from") << "delete from";
    QTest::newRow("emptied in bulk, without the triggers") << "bulk";
    QTest::newRow("one order deleted") << "one";
    QTest::newRow("an order's key changed") << "rekey";
}

void tst_ItemTitleMerge::nothingDanglesWhenOrdersGo()
{
    QFETCH(QString, how);
    TRulesStore s;
    QCOMPARE(s.Import(kMarch), QString());
    QVERIFY(s.Merge({"围巾 A"}, "围巾 B") == 2);
    QCOMPARE(s.Import({{"1005", "围巾 A"}}), QString());
    // Three records: 1001 and 1002 from the merge and 1005 retitled on import.
    QCOMPARE(s.RecordCount(), 3);
    TSqliteDatabase& db = s.Store.Database();
    if (how == "clear") {
        QVERIFY(s.Store.DeleteAllOrders());
    } else if (how == "delete from") {
        QVERIFY(db.Exec(QStringLiteral("delete from %1").arg(s.Table())));
    } else if (how == "bulk") {
        TTitleRules rules = s.Rules();
        // All in one transaction: triggers dropped, orders deleted, then AfterOrdersEmptied clears
        // the records the triggers would have cleared.
        TSqliteTransaction transaction(db);
        QVERIFY(rules.DropTriggers());
        QVERIFY(db.Exec(QStringLiteral("delete from %1").arg(s.Table())));
        QVERIFY(rules.AfterOrdersEmptied());
        QVERIFY(transaction.Commit());
        // Two triggers exist again after the commit, as before the drop.
        QCOMPARE(s.Triggers(), 2);
    } else if (how == "one") {
        QVERIFY(db.Exec(QStringLiteral("delete from %1 where OrderID = '1005'").arg(s.Table())));
    } else {
        // The record for 1001 must not keep pointing at an order number that no longer exists.
        QVERIFY(db.Exec(QStringLiteral("update %1 set OrderID = '9001' where OrderID = '1001'").arg(s.Table())));
    }
    // Every way of losing orders leaves no record whose order is not stored.
    QCOMPARE(s.Dangling(), 0);
    // The rules themselves stay: the same files imported again are merged again.
    QCOMPARE(s.RuleCount(), 1);
    QCOMPARE(s.Import(kMarch), QString());
    // The rule applies again to the reimported 1001 and 1002, so no order keeps 围巾 A.
    QCOMPARE(s.Titles().filter("围巾 A"), QStringList());
    // Undone, the rule restores the orders that are there, and takes its triggers with it.
    QVERIFY(s.Undo("围巾 A").Restored >= 2);
    // Four for rekey: the test expects 1001's record to follow its key to 9001, so undo restores
    // 9001, the reimported 1001, 1002 and 1005; in the other cases only 1001 and 1002 have
    // records.
    QCOMPARE(s.Titles().filter("=围巾 A").size(), how == "rekey" ? 4 : 2);
    QCOMPARE(s.Triggers(), 0);
    QCOMPARE(s.RecordCount(), 0);
}

void tst_ItemTitleMerge::titlesToMerge_data()
{
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<QString>("newTitle");
    QTest::addColumn<QStringList>("merged");
    QTest::newRow("one into a new title") << QStringList {"A"} << "B" << QStringList {"A"};
    // A title merged into itself leaves nothing to merge.
    QTest::newRow("one into itself") << QStringList {"A"} << "A" << QStringList();
    QTest::newRow("empty new title") << QStringList {"A", "B"} << "" << QStringList();
    QTest::newRow("several, the target among them") << QStringList {"A", "B", "C"} << "B" << QStringList {"A", "C"};
    // Titles are compared with letter case, so hat into Hat is a real merge.
    QTest::newRow("letter case is another title") << QStringList {"hat"} << "Hat" << QStringList {"hat"};
}

void tst_ItemTitleMerge::titlesToMerge()
{
    QFETCH(QStringList, chosen);
    QFETCH(QString, newTitle);
    QFETCH(QStringList, merged);
    QCOMPARE(TItemTitleMerge::TitlesToMerge(chosen, newTitle), merged);
}

QTEST_GUILESS_MAIN(tst_ItemTitleMerge)
#include "tst_ItemTitleMerge.moc"
