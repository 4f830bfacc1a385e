// The item title merge window on a real store: the list with counts and filter, the checks, merges of one or
// several titles after a question, the rules they leave and their undoing, also after a later import.
#include "base/MessageBox.h"
#include "common/TestFiles.h"
#include "maintenance/ItemTitleExport.h"
#include "store/DataModuleFixture.h"
#include "store/TitleRules.h"
#include "ui/maintenance/UpdateItemTitleForm.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <memory>

// Tests TUpdateItemTitleForm on a fixture store. Boxes are captured, questions are answered with
// FAnswer, and the form's clock is fixed so rule times are predictable.
class tst_UpdateItemTitleForm : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void listShowsCountsAndFirstTitleIsChosen();
    void refusedTitles_data();
    void refusedTitles();
    void emptyStore();
    void mergeTwoTitles();
    void titleWithQuoteIsStoredAsTyped();
    void filterNarrowsTheList();
    void failedRenameReportsNothingChanged();
    void severalTitlesAfterQuestion();
    void ruleAppliedByLaterImportAndUndone();

private:
    void store(const QStringList& titles);
    void openForm();
    template <typename T> T* child(const char* name) { return FForm->findChild<T*>(QLatin1String(name)); }
    QStringList entries();
    QStringList rules();
    /// Chooses these rows of the title list, as Ctrl and the mouse would; the last one clicked is the current.
    void choose(const QList<int>& rows);
    void click(const char* name) { QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton); }

    std::unique_ptr<TStoreFixture> FFixture;
    std::unique_ptr<TUpdateItemTitleForm> FForm;
    QList<TMessageBox::TRecord> FMessages;
    QMessageBox::StandardButton FAnswer = QMessageBox::Yes; ///< to questions
};

void tst_UpdateItemTitleForm::initTestCase()
{
    // Only questions get FAnswer; every other box is answered Ok. The records keep text, caption
    // and icon for comparison.
    TMessageBox::SetRecorder([this](const TMessageBox::TRecord& r) {
        FMessages << r;
        return r.Icon == TMessageBox::miQuestion ? FAnswer : QMessageBox::Ok;
    });
}

void tst_UpdateItemTitleForm::init()
{
    SetShopIdentity(QStringLiteral("测试小店"));
    FFixture = std::make_unique<TStoreFixture>();
    QVERIFY(FFixture->Open());
    FMessages.clear();
    // Tests change FAnswer, so it goes back to Yes before each one.
    FAnswer = QMessageBox::Yes;
}

void tst_UpdateItemTitleForm::cleanup()
{
    FForm.reset();
    FFixture.reset();
}

void tst_UpdateItemTitleForm::store(const QStringList& titles)
{
    for (int i = 0; i < titles.size(); ++i) {
        // Order ids are "0", "1", … by position, all with the same creation time. Later lines use
        // this: OrderID '1' is the second title given.
        TDBOrderDetailModel order = MakeOrder(QString::number(i), QStringLiteral("2024-01-01 08:00:00"));
        order.ItemTitle = titles.at(i);
        QVERIFY(FFixture->Store.InsertOrder(order));
    }
}

void tst_UpdateItemTitleForm::openForm()
{
    FForm = std::make_unique<TUpdateItemTitleForm>(&FFixture->Store);
    // Fixed time. Rules show it to the minute as "2024-04-01 10:30".
    FForm->SetClock([] { return QDateTime(QDate(2024, 4, 1), QTime(10, 30, 5)); });
    FForm->show();
}

QStringList tst_UpdateItemTitleForm::entries()
{
    QStringList result;
    auto* list = child<QListWidget>("lbItems");
    for (int i = 0; i < list->count(); ++i)
        result << list->item(i)->text();
    return result;
}

QStringList tst_UpdateItemTitleForm::rules()
{
    QStringList result;
    auto* list = child<QTreeWidget>("lvRules");
    // Each rule row's cells joined with '|', such as "old|new|time|count".
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QStringList cells;
        for (int c = 0; c < list->columnCount(); ++c)
            cells << list->topLevelItem(i)->text(c);
        result << cells.join(QLatin1Char('|'));
    }
    return result;
}

void tst_UpdateItemTitleForm::choose(const QList<int>& rows)
{
    auto* list = child<QListWidget>("lbItems");
    // The first click, without a modifier, replaces the selection; later Ctrl clicks add to it.
    // Each click lands on the centre of its row in the viewport.
    for (int i = 0; i < rows.size(); ++i)
        QTest::mouseClick(list->viewport(), Qt::LeftButton, i == 0 ? Qt::NoModifier : Qt::ControlModifier,
            list->visualItemRect(list->item(rows.at(i))).center());
}

void tst_UpdateItemTitleForm::listShowsCountsAndFirstTitleIsChosen()
{
    store({"连衣裙 红色", "羊毛围巾", "连衣裙 红色", "连衣裙 新款红色", "连衣裙 红色"});
    openForm();
    // Equal titles are counted together. The expected order follows character codes, not counts: 羊
    // (U+7F8A) comes before 连 (U+8FDE), and 新 (U+65B0) before 红 (U+7EA2). Row 0 is current, and
    // both edits show its title.
    QCOMPARE(entries(), (QStringList {"羊毛围巾 (1)", "连衣裙 新款红色 (1)", "连衣裙 红色 (3)"}));
    QCOMPARE(child<QListWidget>("lbItems")->currentRow(), 0);
    QCOMPARE(child<QLineEdit>("edtOldTitle")->text(), QStringLiteral("羊毛围巾"));
    QCOMPARE(child<QLineEdit>("edtNewTitle")->text(), QStringLiteral("羊毛围巾"));

    // Choosing by mouse or keyboard puts the title itself, without its count, into both edits.
    auto* list = child<QListWidget>("lbItems");
    // Clicking row 2 and then pressing Up moves to row 1; both edits follow each move.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
    QCOMPARE(child<QLineEdit>("edtOldTitle")->text(), QStringLiteral("连衣裙 红色"));
    QCOMPARE(child<QLineEdit>("edtNewTitle")->text(), QStringLiteral("连衣裙 红色"));
    QTest::keyClick(list, Qt::Key_Up);
    QCOMPARE(child<QLineEdit>("edtOldTitle")->text(), QStringLiteral("连衣裙 新款红色"));
    QCOMPARE(child<QLineEdit>("edtNewTitle")->text(), QStringLiteral("连衣裙 新款红色"));
}

void tst_UpdateItemTitleForm::refusedTitles_data()
{
    QTest::addColumn<QString>("newTitle");
    // A null QString leaves the new-title edit as opened, a copy of the old title. The last row
    // shows the typed title is trimmed before it is compared.
    QTest::newRow("untouched copy of the old title") << QString();
    QTest::newRow("empty") << QStringLiteral("");
    QTest::newRow("spaces and control characters only") << QStringLiteral("  \t ");
    QTest::newRow("the old title with spaces around it") << QStringLiteral("  羊毛围巾 ");
}

void tst_UpdateItemTitleForm::refusedTitles()
{
    QFETCH(QString, newTitle);
    store({"羊毛围巾", "羊毛围巾"});
    openForm();
    if (!newTitle.isNull())
        child<QLineEdit>("edtNewTitle")->setText(newTitle);
    click("btnUpdateTitle");
    QCOMPARE(FMessages.size(), 1);
    QCOMPARE(FMessages[0].Text, QStringLiteral("新标题不能为空且不能跟原标题相同"));
    QCOMPARE(FMessages[0].Caption, QStringLiteral("修改宝贝标题"));
    QCOMPARE(FMessages[0].Icon, TMessageBox::miError);
    // The refusal changes nothing; the one title still has both orders.
    QCOMPARE(entries(), QStringList {"羊毛围巾 (2)"});
}

void tst_UpdateItemTitleForm::emptyStore()
{
    openForm();
    QVERIFY(entries().isEmpty());
    QVERIFY(child<QLineEdit>("edtOldTitle")->text().isEmpty());
    QVERIFY(child<QLineEdit>("edtNewTitle")->text().isEmpty());
    // With no titles the same refusal appears, and there is no question.
    click("btnUpdateTitle");
    QCOMPARE(FMessages.size(), 1);
    QCOMPARE(FMessages[0].Text, QStringLiteral("新标题不能为空且不能跟原标题相同"));
}

void tst_UpdateItemTitleForm::mergeTwoTitles()
{
    // Counts are 连衣裙 红色 3, 连衣裙 新款红色 2 and 羊毛围巾 1.
    store({"连衣裙 红色", "连衣裙 新款红色", "连衣裙 红色", "连衣裙 新款红色", "连衣裙 红色", "羊毛围巾"});
    openForm();
    auto* list = child<QListWidget>("lbItems");
    list->setCurrentRow(1);
    QCOMPARE(child<QLineEdit>("edtOldTitle")->text(), QStringLiteral("连衣裙 新款红色"));
    // Typed with spaces around it: stored without them, merged with the existing title.
    child<QLineEdit>("edtNewTitle")->setText(QStringLiteral("  连衣裙 红色 "));
    click("btnUpdateTitle");

    QCOMPARE(FMessages.size(), 2);
    // The question counts one title and its 2 orders. After the merge, 连衣裙 红色 has 3 + 2 = 5.
    QCOMPARE(FMessages[0].Text, QStringLiteral("将1个标题合并为「连衣裙 红色」, 共2条订单, 是否继续?"));
    QCOMPARE(FMessages[0].Icon, TMessageBox::miQuestion);
    QCOMPARE(FMessages[1].Text, QStringLiteral("有2条数据标题成功更新"));
    QCOMPARE(FMessages[1].Caption, QStringLiteral("修改宝贝标题"));
    QCOMPARE(FMessages[1].Icon, TMessageBox::miInformation);
    QCOMPARE(FForm->ChangedCount(), 2);
    QCOMPARE(entries(), (QStringList {"羊毛围巾 (1)", "连衣裙 红色 (5)"}));
    // After a merge the first row is current again.
    QCOMPARE(list->currentRow(), 0);
    QCOMPARE(child<QLineEdit>("edtOldTitle")->text(), QStringLiteral("羊毛围巾"));

    // A title differing only in letter case is a new title.
    list->setCurrentRow(0);
    child<QLineEdit>("edtNewTitle")->setText(QStringLiteral("羊毛围巾 XL"));
    click("btnUpdateTitle");
    list->setCurrentRow(0);
    child<QLineEdit>("edtNewTitle")->setText(QStringLiteral("羊毛围巾 xl"));
    // 羊毛围巾 is first renamed to "羊毛围巾 XL" and then to "… xl". The second change still updates its
    // one order, so titles are compared case for case.
    click("btnUpdateTitle");
    QCOMPARE(FMessages.last().Text, QStringLiteral("有1条数据标题成功更新"));
    QCOMPARE(entries(), (QStringList {"羊毛围巾 xl (1)", "连衣裙 红色 (5)"}));
}

void tst_UpdateItemTitleForm::titleWithQuoteIsStoredAsTyped()
{
    store({"围巾", "围巾"});
    openForm();
    // Quotes, a semicolon and a SQL comment are stored exactly as typed and read back from order
    // "0".
    const QString quoted = QStringLiteral("围巾 \"加厚\" 款'); drop table x; --");
    child<QLineEdit>("edtNewTitle")->setText(quoted);
    click("btnUpdateTitle");
    QCOMPARE(FMessages.last().Text, QStringLiteral("有2条数据标题成功更新"));
    QCOMPARE(entries(), QStringList {quoted + " (2)"});
    QCOMPARE(ReadStored(FFixture->Store, "0", "2024-01-01 08:00:00").ItemTitle, quoted);

    // The rule's first two cells hold the old title and the quoted new one.
    QCOMPARE(rules().value(0).section(QLatin1Char('|'), 0, 1), QStringLiteral("围巾|") + quoted);

    // Merged back, the rules would loop: refused, pointing to the undo, which brings the title back.
    child<QLineEdit>("edtNewTitle")->setText(QStringLiteral("围巾"));
    click("btnUpdateTitle");
    QCOMPARE(FMessages.last().Text,
        QStringLiteral("标题没有修改: 不能将「%1」合并为「围巾」: 已有的合并规则会把「围巾」改为「%1」, 形成循环, "
                       "请先撤销那条合并规则")
            .arg(quoted));
    QCOMPARE(FMessages.last().Icon, TMessageBox::miError);
    // There is only one rule to undo, and undoing it gives both orders their old title back.
    click("btnUndoRule");
    QCOMPARE(FMessages.last().Text, QStringLiteral("合并已撤销, 2条订单的标题已恢复"));
    QCOMPARE(entries(), QStringList {"围巾 (2)"});
}

void tst_UpdateItemTitleForm::filterNarrowsTheList()
{
    store({"连衣裙 红色", "羊毛围巾 灰色", "连衣裙 灰色", "Hat Grey"});
    openForm();
    auto* filter = child<QLineEdit>("edtTitleFilter");
    auto* list = child<QListWidget>("lbItems");
    list->setCurrentRow(2); // 连衣裙 灰色
    QCOMPARE(child<QLineEdit>("edtOldTitle")->text(), QStringLiteral("连衣裙 灰色"));

    // Inserted one character at a time, so the filter is applied after each one.
    for (const QChar c : QStringLiteral("灰色")) // as typed, one character at a time
        filter->insert(QString(c));
    QCOMPARE(entries(), (QStringList {"羊毛围巾 灰色 (1)", "连衣裙 灰色 (1)"}));
    // The chosen title is still listed: it stays chosen.
    QCOMPARE(list->currentItem()->text(), QStringLiteral("连衣裙 灰色 (1)"));
    QCOMPARE(child<QLineEdit>("edtOldTitle")->text(), QStringLiteral("连衣裙 灰色"));

    // Every word must occur, letter case aside; a title no longer listed gives way to the first listed.
    filter->setText(QStringLiteral("grey HAT"));
    // Words match in any order and regardless of letter case: "grey HAT" keeps only "Hat Grey".
    QCOMPARE(entries(), QStringList {"Hat Grey (1)"});
    QCOMPARE(child<QLineEdit>("edtOldTitle")->text(), QStringLiteral("Hat Grey"));

    // A merge keeps the filter.
    child<QLineEdit>("edtNewTitle")->setText(QStringLiteral("Hat Grey L"));
    // The merged title still contains both filter words, so it stays listed under the kept filter.
    click("btnUpdateTitle");
    QCOMPARE(entries(), QStringList {"Hat Grey L (1)"});

    filter->setText(QStringLiteral("没有这个"));
    QVERIFY(entries().isEmpty());
    filter->clear();
    // With the filter cleared, all four titles are listed again.
    QCOMPARE(entries().size(), 4);
}

void tst_UpdateItemTitleForm::failedRenameReportsNothingChanged()
{
    store({"羊毛围巾", "羊毛围巾", "连衣裙"});
    openForm();
    // Every change of a title is refused, as a full or locked database would.
    QVERIFY(FFixture->Store.Database().Exec(
        QStringLiteral("create trigger NoRename before update of ItemTitle on %1 begin select raise(abort, 'no'); end")
            .arg(GetOrderTableName())));
    child<QLineEdit>("edtNewTitle")->setText(QStringLiteral("连衣裙"));
    click("btnUpdateTitle");
    // Said as a failure, not as a success of none; no rule is left behind.
    QVERIFY2(FMessages.last().Text.startsWith(QStringLiteral("标题没有修改: ")), qPrintable(FMessages.last().Text));
    QCOMPARE(FMessages.last().Icon, TMessageBox::miError);
    QCOMPARE(FForm->ChangedCount(), 0);
    QCOMPARE(entries(), (QStringList {"羊毛围巾 (2)", "连衣裙 (1)"}));
    // No orders changed and no rule was kept, so there is nothing to undo.
    QVERIFY(rules().isEmpty());
}

void tst_UpdateItemTitleForm::severalTitlesAfterQuestion()
{
    store({"围巾 红", "围巾 新款红", "围巾 红色", "围巾 新款红", "帽子", "围巾 红色", "围巾 红色"});
    openForm();
    QCOMPARE(entries(), (QStringList {"围巾 新款红 (2)", "围巾 红 (1)", "围巾 红色 (3)", "帽子 (1)"}));
    // Three chosen, the last clicked is the title kept; the two others and their orders are counted.
    choose({0, 1, 2});
    QCOMPARE(child<QLineEdit>("edtOldTitle")->text(), QStringLiteral("围巾 新款红、围巾 红、围巾 红色"));
    QCOMPARE(child<QLineEdit>("edtNewTitle")->text(), QStringLiteral("围巾 红色"));
    const QString question = QStringLiteral("将2个标题合并为「围巾 红色」, 共3条订单, 是否继续?");

    // No: nothing changes.
    FAnswer = QMessageBox::No;
    click("btnUpdateTitle");
    // A no gives only the question, and no title, rule or count changes.
    QCOMPARE(FMessages.size(), 1);
    QCOMPARE(FMessages[0].Text, question);
    QCOMPARE(FMessages[0].Caption, QStringLiteral("修改宝贝标题"));
    QCOMPARE(entries().size(), 4);
    QVERIFY(rules().isEmpty());
    QCOMPARE(FForm->ChangedCount(), 0);

    FAnswer = QMessageBox::Yes;
    click("btnUpdateTitle");
    QCOMPARE(FMessages.size(), 3);
    QCOMPARE(FMessages[1].Text, question);
    // 3 is the 2 orders of 围巾 新款红 plus the 1 of 围巾 红.
    QCOMPARE(FMessages[2].Text, QStringLiteral("有3条数据标题成功更新"));
    QCOMPARE(entries(), (QStringList {"围巾 红色 (6)", "帽子 (1)"}));
    QCOMPARE(FForm->ChangedCount(), 3);
    QCOMPARE(
        rules(), (QStringList {"围巾 红|围巾 红色|2024-04-01 10:30|1", "围巾 新款红|围巾 红色|2024-04-01 10:30|2"}));
}

void tst_UpdateItemTitleForm::ruleAppliedByLaterImportAndUndone()
{
    // Orders "0" and "1" are 围巾 旧, and "2" is 围巾 新.
    store({"围巾 旧", "围巾 旧", "围巾 新"});
    openForm();
    // The one row whose text is "围巾 旧 (2)", found by its position in the list.
    choose({int(entries().indexOf(QStringLiteral("围巾 旧 (2)")))});
    child<QLineEdit>("edtNewTitle")->setText(QStringLiteral("围巾 新"));
    click("btnUpdateTitle");
    QCOMPARE(entries(), QStringList {"围巾 新 (3)"});

    // A later file brings one of the merged orders again and a new one under the old title.
    const QString file = FFixture->Dir.filePath(QStringLiteral("orders.csv"));
    // The file brings order "0" again with its stored creation time, and a new order "7" under the
    // old title. As the last line of this test shows, order "7" gets ItemTitleCreated.
    QVERIFY(WriteBytes(file, ItemTitleExport({{"0", "围巾 旧", "2024-01-01 08:00:00"}, {"7", "围巾 旧"}})));
    TCSVReader reader(file, FFixture->File());
    reader.Execute();
    QCOMPARE(reader.ErrorText(), QString());
    // Both lists are refilled by hand so they show what the import wrote.
    FForm->FillTitleList();
    FForm->FillRuleList();
    // Four orders, 0, 1, 2 and 7: order 0 was not added twice. The rule's count rises to 3 (orders
    // 0 and 1 from the merge, plus 7).
    QCOMPARE(entries(), QStringList {"围巾 新 (4)"});
    QCOMPARE(rules(), QStringList {"围巾 旧|围巾 新|2024-04-01 10:30|3"});

    // Something else retitles one of them: the undo leaves it, and says so before and after.
    QVERIFY(FFixture->Store.Database().Exec(
        QStringLiteral("update %1 set ItemTitle = '围巾 改' where OrderID = '1'").arg(GetOrderTableName())));
    FMessages.clear();
    // The first answer is no, so the question's counts are checked before anything changes.
    FAnswer = QMessageBox::No;
    click("btnUndoRule");
    QCOMPARE(FMessages.size(), 1);
    QCOMPARE(FMessages[0].Text,
        QStringLiteral(
            "撤销合并「围巾 旧」→「围巾 新」, 2条订单的标题恢复为「围巾 旧」 (另有1条订单的标题已被其他操作修改, "
            "保持不变), 以后导入的订单也不再改标题, 是否继续?"));
    QCOMPARE(rules().size(), 1);

    const int before = FForm->ChangedCount();
    FAnswer = QMessageBox::Yes;
    click("btnUndoRule");
    QCOMPARE(FMessages.last().Text,
        QStringLiteral("合并已撤销, 2条订单的标题已恢复, 1条订单的标题已被其他操作修改, 保持不变"));
    QCOMPARE(FMessages.last().Icon, TMessageBox::miInformation);
    // Orders 0 and 7 get 围巾 旧 back; order 1 keeps 围巾 改.
    QCOMPARE(FForm->ChangedCount(), before + 2);
    QVERIFY(rules().isEmpty());
    // With no rule left, undo can't be pressed.
    QVERIFY(!child<QPushButton>("btnUndoRule")->isEnabled());
    // 围巾 改 is order 1, 围巾 新 is order 2, and 围巾 旧 is orders 0 and 7.
    QCOMPARE(entries(), (QStringList {"围巾 改 (1)", "围巾 新 (1)", "围巾 旧 (2)"}));
    QCOMPARE(ReadStored(FFixture->Store, "7", QLatin1String(ItemTitleCreated)).ItemTitle, QStringLiteral("围巾 旧"));
}

QTEST_MAIN(tst_UpdateItemTitleForm)
#include "tst_UpdateItemTitleForm.moc"
