// The item title merge window on a real store: the list with counts and filter, the checks, a merge.
#include "base/MessageBox.h"
#include "store/DataModuleFixture.h"
#include "ui/maintenance/UpdateItemTitleForm.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <memory>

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

private:
    void store(const QStringList& titles);
    void openForm();
    template <typename T> T* child(const char* name) { return FForm->findChild<T*>(QLatin1String(name)); }
    QStringList entries();
    void click(const char* name) { QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton); }

    std::unique_ptr<TStoreFixture> FFixture;
    std::unique_ptr<TUpdateItemTitleForm> FForm;
    QList<TMessageBox::TRecord> FMessages;
};

void tst_UpdateItemTitleForm::initTestCase()
{
    TMessageBox::SetRecorder([this](const TMessageBox::TRecord& r) {
        FMessages << r;
        return QMessageBox::Ok;
    });
}

void tst_UpdateItemTitleForm::init()
{
    SetShopIdentity(QStringLiteral("测试小店"));
    FFixture = std::make_unique<TStoreFixture>();
    QVERIFY(FFixture->Open());
    FMessages.clear();
}

void tst_UpdateItemTitleForm::cleanup()
{
    FForm.reset();
    FFixture.reset();
}

void tst_UpdateItemTitleForm::store(const QStringList& titles)
{
    for (int i = 0; i < titles.size(); ++i) {
        TDBOrderDetailModel order = MakeOrder(QString::number(i), QStringLiteral("2024-01-01 08:00:00"));
        order.ItemTitle = titles.at(i);
        QVERIFY(FFixture->Store.InsertOrder(order));
    }
}

void tst_UpdateItemTitleForm::openForm()
{
    FForm = std::make_unique<TUpdateItemTitleForm>(&FFixture->Store);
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

void tst_UpdateItemTitleForm::listShowsCountsAndFirstTitleIsChosen()
{
    store({"连衣裙 红色", "羊毛围巾", "连衣裙 红色", "连衣裙 新款红色", "连衣裙 红色"});
    openForm();
    QCOMPARE(entries(), (QStringList {"羊毛围巾 (1)", "连衣裙 新款红色 (1)", "连衣裙 红色 (3)"}));
    QCOMPARE(child<QListWidget>("lbItems")->currentRow(), 0);
    QCOMPARE(child<QLineEdit>("edtOldTitle")->text(), QStringLiteral("羊毛围巾"));
    QCOMPARE(child<QLineEdit>("edtNewTitle")->text(), QStringLiteral("羊毛围巾"));

    // Choosing by mouse or keyboard puts the title itself, without its count, into both edits.
    auto* list = child<QListWidget>("lbItems");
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
    QCOMPARE(entries(), QStringList {"羊毛围巾 (2)"});
}

void tst_UpdateItemTitleForm::emptyStore()
{
    openForm();
    QVERIFY(entries().isEmpty());
    QVERIFY(child<QLineEdit>("edtOldTitle")->text().isEmpty());
    QVERIFY(child<QLineEdit>("edtNewTitle")->text().isEmpty());
    click("btnUpdateTitle");
    QCOMPARE(FMessages.size(), 1);
    QCOMPARE(FMessages[0].Text, QStringLiteral("新标题不能为空且不能跟原标题相同"));
}

void tst_UpdateItemTitleForm::mergeTwoTitles()
{
    store({"连衣裙 红色", "连衣裙 新款红色", "连衣裙 红色", "连衣裙 新款红色", "连衣裙 红色", "羊毛围巾"});
    openForm();
    auto* list = child<QListWidget>("lbItems");
    list->setCurrentRow(1);
    QCOMPARE(child<QLineEdit>("edtOldTitle")->text(), QStringLiteral("连衣裙 新款红色"));
    // Typed with spaces around it: stored without them, merged with the existing title.
    child<QLineEdit>("edtNewTitle")->setText(QStringLiteral("  连衣裙 红色 "));
    click("btnUpdateTitle");

    QCOMPARE(FMessages.size(), 1);
    QCOMPARE(FMessages[0].Text, QStringLiteral("有2条数据标题成功更新"));
    QCOMPARE(FMessages[0].Caption, QStringLiteral("修改宝贝标题"));
    QCOMPARE(FMessages[0].Icon, TMessageBox::miInformation);
    QCOMPARE(FForm->ChangedCount(), 2);
    QCOMPARE(entries(), (QStringList {"羊毛围巾 (1)", "连衣裙 红色 (5)"}));
    QCOMPARE(list->currentRow(), 0);
    QCOMPARE(child<QLineEdit>("edtOldTitle")->text(), QStringLiteral("羊毛围巾"));

    // A title differing only in letter case is a new title.
    list->setCurrentRow(0);
    child<QLineEdit>("edtNewTitle")->setText(QStringLiteral("羊毛围巾 XL"));
    click("btnUpdateTitle");
    list->setCurrentRow(0);
    child<QLineEdit>("edtNewTitle")->setText(QStringLiteral("羊毛围巾 xl"));
    click("btnUpdateTitle");
    QCOMPARE(FMessages.last().Text, QStringLiteral("有1条数据标题成功更新"));
    QCOMPARE(entries(), (QStringList {"羊毛围巾 xl (1)", "连衣裙 红色 (5)"}));
}

void tst_UpdateItemTitleForm::titleWithQuoteIsStoredAsTyped()
{
    store({"围巾", "围巾"});
    openForm();
    const QString quoted = QStringLiteral("围巾 \"加厚\" 款'); drop table x; --");
    child<QLineEdit>("edtNewTitle")->setText(quoted);
    click("btnUpdateTitle");
    QCOMPARE(FMessages.last().Text, QStringLiteral("有2条数据标题成功更新"));
    QCOMPARE(entries(), QStringList {quoted + " (2)"});
    QCOMPARE(ReadStored(FFixture->Store, "0", "2024-01-01 08:00:00").ItemTitle, quoted);

    // And back again, from the edit that shows it.
    child<QLineEdit>("edtNewTitle")->setText(QStringLiteral("围巾"));
    click("btnUpdateTitle");
    QCOMPARE(FMessages.last().Text, QStringLiteral("有2条数据标题成功更新"));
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

    for (const QChar c : QStringLiteral("灰色")) // as typed, one character at a time
        filter->insert(QString(c));
    QCOMPARE(entries(), (QStringList {"羊毛围巾 灰色 (1)", "连衣裙 灰色 (1)"}));
    // The chosen title is still listed: it stays chosen.
    QCOMPARE(list->currentItem()->text(), QStringLiteral("连衣裙 灰色 (1)"));
    QCOMPARE(child<QLineEdit>("edtOldTitle")->text(), QStringLiteral("连衣裙 灰色"));

    // Every word must occur, letter case aside; a title no longer listed gives way to the first listed.
    filter->setText(QStringLiteral("grey HAT"));
    QCOMPARE(entries(), QStringList {"Hat Grey (1)"});
    QCOMPARE(child<QLineEdit>("edtOldTitle")->text(), QStringLiteral("Hat Grey"));

    // A merge keeps the filter.
    child<QLineEdit>("edtNewTitle")->setText(QStringLiteral("Hat Grey L"));
    click("btnUpdateTitle");
    QCOMPARE(entries(), QStringList {"Hat Grey L (1)"});

    filter->setText(QStringLiteral("没有这个"));
    QVERIFY(entries().isEmpty());
    filter->clear();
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
    QCOMPARE(FMessages.last().Text, QStringLiteral("有0条数据标题成功更新"));
    QCOMPARE(FForm->ChangedCount(), 0);
    QCOMPARE(entries(), (QStringList {"羊毛围巾 (2)", "连衣裙 (1)"}));
}

QTEST_MAIN(tst_UpdateItemTitleForm)
#include "tst_UpdateItemTitleForm.moc"
