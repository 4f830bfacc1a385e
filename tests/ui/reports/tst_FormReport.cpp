// The report window on the fixture shop: defaults per kind, the tick buttons, the quick ranges, 生成报表
// through to a prepared report, and the main window's report buttons and menu entries.
#include "base/MessageBox.h"
#include "base/Utils2.h"
#include "common/ReportFixture.h"
#include "reports/PreparedReport.h"
#include "ui/common/PopupMenuDate.h"
#include "ui/main/AppMainForm.h"
#include "ui/reports/FormReport.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
#include <QTimeEdit>
#include <QToolBar>

// Tests the report window. The static show hook, the preview shower and the message recorder let
// each test look at windows and reports without any modal dialog blocking the run.
class tst_FormReport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void opensWithTheKindsDefaults_data();
    void opensWithTheKindsDefaults();
    void tickButtonsAndConditions();
    void quickRangeFillsThePickers();
    void generatingShowsThePreparedReport();
    void payTimeRangeCoversEveryPayment();
    void paidOnlyIsRememberedAndNarrowsTheReport();
    void progressBoxClosesBeforeThePreview_data();
    void progressBoxClosesBeforeThePreview();
    void mainWindowEntriesOpenTheirKind();
    void statusBarTotalsShareThePaidOnlyChoice();

private:
    // Looks up a child by object name; findChild gives nullptr when no child has that name or the
    // child is of another type.
    template <typename T> T* child(TFormReport& form, const char* name)
    {
        return form.findChild<T*>(QLatin1String(name));
    }

    // Opened and filled once in initTestCase and shared by every test. Its Config is the TConfig
    // instance that the tests which install their own settings file put back when they finish.
    std::unique_ptr<TStoreFixture> FFixture;
    QList<TMessageBox::TRecord> FMessages;
};

// The recorder is installed first, so that any box raised while the fixture is built is recorded
// and not shown.
void tst_FormReport::initTestCase()
{
    TMessageBox::SetRecorder([this](const TMessageBox::TRecord& r) {
        FMessages << r;
        return QMessageBox::Ok;
    });
    // Set before the fixture is created and filled.
    SetShopIdentity(QStringLiteral("报表窗口测试店"));
    FFixture = std::make_unique<TStoreFixture>();
    QVERIFY(FFixture->Open());
    QVERIFY(FillReportFixture(FFixture->Store));
    FFixture->Config.ShopTitle = QStringLiteral("羊毛小铺");
    // The window reads the shop title, and the tests that check the remembered choices read the
    // paid-only flag, through this shared instance.
    TConfig::SetInstance(&FFixture->Config);
    // Points the documents folder at the fixture's folder, so that no file the window writes lands
    // in the user's real documents folder.
    TUtils2::SetDocumentsFolderOverride(FFixture->Dir.path());
}

void tst_FormReport::cleanupTestCase()
{
    TConfig::SetInstance(nullptr);
    TUtils2::SetDocumentsFolderOverride(QString());
    // The fixture is freed while the recorder is still installed, so a box raised during teardown
    // is still recorded.
    FFixture.reset();
    TMessageBox::SetRecorder(nullptr);
}

void tst_FormReport::cleanup()
{
    // Both static hooks capture locals of the test that set them, so they are cleared before the
    // next test runs.
    TFormReport::SetShowHook(nullptr);
    TFormReport::SetPreviewShower(nullptr);
    FMessages.clear();
}

// One row per report kind: window caption, default sort column and direction, and how many sort
// columns are offered. No row covers kind 5.
void tst_FormReport::opensWithTheKindsDefaults_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("sortItem");
    QTest::addColumn<QString>("sortType");
    QTest::addColumn<int>("sortEntries");
    QTest::newRow("0") << 0 << "统计报表-销售清单报表"
                       << "订单时间"
                       << "降序" << 5;
    QTest::newRow("1") << 1 << "统计报表-宝贝销量报表"
                       << "订单金额"
                       << "降序" << 5;
    QTest::newRow("2") << 2 << "统计报表-按天统计报表"
                       << "订单时间"
                       << "降序" << 5;
    QTest::newRow("3") << 3 << "统计报表-按月统计报表"
                       << "订单时间"
                       << "降序" << 5;
    QTest::newRow("4") << 4 << "统计报表-按年统计报表"
                       << "订单时间"
                       << "降序" << 5;
    QTest::newRow("6") << 6 << "统计报表-区域销量统计报表"
                       << "订单金额"
                       << "降序" << 4;
    QTest::newRow("7") << 7 << "统计报表-区域销量详细报表"
                       << "订单金额"
                       << "降序" << 4;
    QTest::newRow("8") << 8 << "统计报表-订单状态报表"
                       << "订单金额"
                       << "降序" << 4;
    QTest::newRow("9") << 9 << "统计报表-下单时间报表"
                       << "订单时间"
                       << "升序" << 5;
    // Item rows carry no time or postage of their own.
    QTest::newRow("10") << 10 << "统计报表-商品明细汇总报表"
                        << "订单金额"
                        << "降序" << 3;
    QTest::newRow("11") << 11 << "统计报表-商家编码汇总报表"
                        << "订单金额"
                        << "降序" << 3;
}

// All checks run inside the show hook, because ShowReportForm returns only after the window has
// closed. At that point Instance() is already null, as the last check shows.
void tst_FormReport::opensWithTheKindsDefaults()
{
    QFETCH(int, kind);
    QFETCH(QString, caption);
    QFETCH(QString, sortItem);
    QFETCH(QString, sortType);
    QFETCH(int, sortEntries);
    bool shown = false;
    TFormReport::SetShowHook([&](TFormReport* form) {
        shown = true;
        QCOMPARE(TFormReport::Instance(), form);
        QCOMPARE(form->windowTitle(), caption);
        // The window opens at a fixed size whatever the kind.
        QCOMPARE(form->size(), QSize(724, 608));
        QCOMPARE(child<QComboBox>(*form, "cbSortItem")->currentText(), sortItem);
        QCOMPARE(child<QComboBox>(*form, "cbSortType")->currentText(), sortType);
        QCOMPARE(child<QComboBox>(*form, "cbSortItem")->count(), sortEntries);
        // The store's span in the pickers; every status and title offered and ticked.
        QCOMPARE(child<QDateEdit>(*form, "dtpStartDate")->date(), QDate(2023, 1, 1));
        QCOMPARE(child<QTimeEdit>(*form, "dtpStartTime")->time(), QTime(0, 0));
        // Together with the time picker, this is the creation time of the fixture's newest order,
        // 2025-11-15 22:12:58.
        QCOMPARE(child<QDateEdit>(*form, "dtpEndDate")->date(), QDate(2025, 11, 15));
        QCOMPARE(child<QTimeEdit>(*form, "dtpEndTime")->time(), QTime(22, 12, 58));
        const QListWidget* statuses = child<QListWidget>(*form, "cbStatusItems");
        const QListWidget* titles = child<QListWidget>(*form, "cbItemList");
        // The fixture's orders carry four distinct statuses.
        QCOMPARE(statuses->count(), 4);
        // Blank titles are not offered; titles differing only in case are offered once.
        QCOMPARE(titles->count(), 5);
        for (const QListWidget* list : {statuses, titles})
            for (int i = 0; i < list->count(); ++i)
                QCOMPARE(list->item(i)->checkState(), Qt::Checked);
        const TReportChoices choices = form->ReadChoices();
        // Every entry ticked reads as no condition at all, the same result as nothing ticked,
        // which the next test checks.
        QVERIFY(choices.StatusList.isEmpty());
        QVERIFY(choices.ItemList.isEmpty());
        QVERIFY(!choices.ByPayTime);
    });
    // ShowReportForm takes the kind as a quint8.
    TFormReport::ShowReportForm(&FFixture->Store, quint8(kind));
    QVERIFY(shown);
    // Closed: freed, and the next opening builds a new window.
    QCOMPARE(TFormReport::Instance(), nullptr);
}

// Kind 8 is the order-status report, which BuildOrderBy is asked about at the end of this test.
void tst_FormReport::tickButtonsAndConditions()
{
    TFormReport form(&FFixture->Store);
    form.SetReportKind(8);
    auto* statuses = child<QListWidget>(form, "cbStatusItems");
    auto* titles = child<QListWidget>(form, "cbItemList");
    QTest::mouseClick(child<QPushButton>(form, "btnStatusUnSelAll"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(form, "btnUnSelectAll"), Qt::LeftButton);
    for (const QListWidget* list : {statuses, titles})
        for (int i = 0; i < list->count(); ++i)
            QCOMPARE(list->item(i)->checkState(), Qt::Unchecked);
    // None ticked is no condition.
    TReportChoices choices = form.ReadChoices();
    QVERIFY(choices.StatusList.isEmpty());
    QVERIFY(choices.ItemList.isEmpty());

    QTest::mouseClick(child<QPushButton>(form, "btnStatusSelAll"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(form, "btnSelectAll"), Qt::LeftButton);
    // Unticks one status and one title, so that each list gives a real condition with one value
    // left out.
    statuses->item(1)->setCheckState(Qt::Unchecked);
    titles->item(0)->setCheckState(Qt::Unchecked);
    choices = form.ReadChoices();
    QCOMPARE(choices.StatusList.size(), statuses->count() - 1);
    QVERIFY(!choices.StatusList.contains(statuses->item(1)->text()));
    QCOMPARE(choices.ItemList.size(), titles->count() - 1);
    QVERIFY(!choices.ItemList.contains(titles->item(0)->text()));
    // Worked count: 4 statuses less the one unticked leaves 3, so the condition carries three
    // placeholders.
    QVERIFY(form.BuildReportWhere().contains(QStringLiteral("OrderStatus in (?,?,?)")));
    QString whereSQL;
    // The report engine asks for values by name, and only the exact name WhereSQL is answered. The
    // all-lowercase name is refused and returns false.
    QVERIFY(form.frxReport1GetValue(QStringLiteral("WhereSQL"), whereSQL));
    QCOMPARE(whereSQL, form.BuildWhereSQL());
    QVERIFY(whereSQL.contains(QStringLiteral("ItemTitle in (")));
    QVERIFY(!form.frxReport1GetValue(QStringLiteral("wheresql"), whereSQL));
    // The order-status report sorts by total amount, descending.
    QCOMPARE(form.BuildOrderBy(TReportKind::OrderStatuses), QStringLiteral(" order by  TotalTotalAmount   Desc "));
}

void tst_FormReport::quickRangeFillsThePickers()
{
    TFormReport form(&FFixture->Store);
    form.SetReportKind(2);
    // Clock fixed at 31 March 2024, so s_D1 gives February. Because 2024 is a leap year, the range
    // ends on the 29th.
    form.SetClock([] { return QDateTime(QDate(2024, 3, 31), QTime(10, 0, 0)); });
    form.DateMenu()->PopupMenuDatePopup();
    const QList<QAction*> actions = form.DateMenu()->actions();
    // The report variant: a separator first, no 今年.
    QVERIFY(actions.first()->isSeparator());
    for (const QAction* action : actions)
        QVERIFY(action->objectName() != QLatin1String("pop_ToYear"));
    // Applying an entry fills both the date pickers and the time pickers.
    QVERIFY(form.DateMenu()->ApplyEntry(QStringLiteral("s_D1")));
    QCOMPARE(child<QDateEdit>(form, "dtpStartDate")->date(), QDate(2024, 2, 1));
    QCOMPARE(child<QTimeEdit>(form, "dtpStartTime")->time(), QTime(0, 0));
    QCOMPARE(child<QDateEdit>(form, "dtpEndDate")->date(), QDate(2024, 2, 29));
    QCOMPARE(child<QTimeEdit>(form, "dtpEndTime")->time(), QTime(23, 59, 59));
    const TReportChoices choices = form.ReadChoices();
    // ReadChoices joins each date picker with its time picker into one value.
    QCOMPARE(DateTimeToStoreText(choices.StartDateTime), QStringLiteral("2024-02-01 00:00:00"));
    QCOMPARE(DateTimeToStoreText(choices.EndDateTime), QStringLiteral("2024-02-29 23:59:59"));
    // The named year entry sets the end to the last second of that year.
    QVERIFY(form.DateMenu()->ApplyEntry(QStringLiteral("pop_CYear2024")));
    QCOMPARE(child<QDateEdit>(form, "dtpEndDate")->date(), QDate(2024, 12, 31));
    QCOMPARE(child<QTimeEdit>(form, "dtpEndTime")->time(), QTime(23, 59, 59));
}

void tst_FormReport::generatingShowsThePreparedReport()
{
    TFormReport form(&FFixture->Store);
    form.SetReportKind(2);
    std::shared_ptr<const TPreparedReport> shown;
    int previews = 0;
    // Replaces the modal preview with a recorder, so the test gets the prepared report and is not
    // blocked.
    TFormReport::SetPreviewShower([&](TFormReport*, std::shared_ptr<const TPreparedReport> report) {
        shown = std::move(report);
        ++previews;
    });
    QTest::mouseClick(child<QPushButton>(form, "btnReport"), Qt::LeftButton);
    // The report is built in the background; the wait ends once the preview has been handed over.
    QTRY_COMPARE(previews, 1);
    QVERIFY(!form.Running());
    QVERIFY(FMessages.isEmpty());
    QCOMPARE(shown->NamedMemoText(QStringLiteral("mmReportTitle")), QStringLiteral("羊毛小铺"));
    // With the default range, the dates shown are the store's own span, from the first to the
    // newest order.
    QCOMPARE(shown->NamedMemoText(QStringLiteral("mmReportDateRange")),
        QStringLiteral("统计时间: 2023-01-01  至 2025-11-15  "));
    // The day report has one master row per day. More than ten rows shows the whole span was read.
    const int days = shown->Data().Master.RowCount();
    QVERIFY(days > 10);

    // Again with other choices in the same window: by payment time, unpaid orders left out.
    child<QWidget>(form, "chkPayTime")->setProperty("checked", true);
    QTest::mouseClick(child<QPushButton>(form, "btnReport"), Qt::LeftButton);
    QTRY_COMPARE(previews, 2);
    QCOMPARE(shown->NamedMemoText(QStringLiteral("mmReportDateRange")).left(5), QStringLiteral("付款时间:"));
    qint64 total = 0;
    // Column 3 of the master rows holds the order totals in cents, so its sum must equal the
    // fixture's own sum over the orders the same choices select.
    for (int m = 0; m < shown->Data().Master.RowCount(); ++m)
        total += shown->Data().Master.Number(m, 3);
    qint64 paid = 0;
    TReportChoices choices = form.ReadChoices();
    // FixtureSelected decides, apart from the window, which fixture orders these choices take in.
    for (const TFixtureOrder& o : ReportFixtureOrders())
        if (FixtureSelected(choices, o))
            paid += o.TotalCents;
    QCOMPARE(total, paid);
}

void tst_FormReport::payTimeRangeCoversEveryPayment()
{
    // B is paid after C, the newest order, was placed.
    TStoreFixture shop;
    QVERIFY(shop.Open());
    // Each row is order name, creation time and payment time. D has no payment time, so it is
    // unpaid.
    const QStringList rows[] = {{"A", "2020-06-01 10:00:00", "2020-06-01 10:05:00"},
        {"B", "2020-06-30 18:00:00", "2020-07-03 09:00:00"}, {"C", "2020-07-01 00:00:00", "2020-07-01 00:10:00"},
        {"D", "2020-06-15 12:00:00", ""}};
    for (const QStringList& row : rows) {
        TDBOrderDetailModel o = MakeOrder(row[0], row[1]);
        o.OrderPayDate = row[2];
        QVERIFY(shop.Store.InsertOrder(o));
    }
    TFormReport form(&shop.Store);
    form.SetReportKind(0);
    auto shown = [&form] {
        const TReportChoices c = form.ReadChoices();
        return DateTimeToStoreText(c.StartDateTime) + " - " + DateTimeToStoreText(c.EndDateTime);
    };
    // By creation time the default range runs from A's creation to C's, and C is the newest order
    // placed.
    QCOMPARE(shown(), QStringLiteral("2020-06-01 10:00:00 - 2020-07-01 00:10:00"));
    auto* payTime = child<QCheckBox>(form, "chkPayTime");
    payTime->setChecked(true);
    // By payment time it runs from A's payment (10:05) to B's (3 July), later than any creation
    // time. D has no payment, so it plays no part.
    QCOMPARE(shown(), QStringLiteral("2020-06-01 10:05:00 - 2020-07-03 09:00:00"));
    // The whole-store entry gives the span on the basis now ticked.
    QVERIFY(form.DateMenu()->ApplyEntry(QStringLiteral("s_DALL")));
    QCOMPARE(shown(), QStringLiteral("2020-06-01 10:05:00 - 2020-07-03 09:00:00"));
    // Switching back to creation time moves an untouched default range back to the creation span.
    payTime->setChecked(false);
    QCOMPARE(shown(), QStringLiteral("2020-06-01 10:00:00 - 2020-07-01 00:10:00"));
    // A range the seller chose stays whatever the basis.
    form.SetClock([] { return QDateTime(QDate(2020, 7, 15), QTime(10, 0)); });
    // With the clock at 15 July, s_D1 gives June, and switching the basis afterwards leaves that
    // range as it is.
    QVERIFY(form.DateMenu()->ApplyEntry(QStringLiteral("s_D1")));
    payTime->setChecked(true);
    QCOMPARE(shown(), QStringLiteral("2020-06-01 00:00:00 - 2020-06-30 23:59:59"));
}

void tst_FormReport::paidOnlyIsRememberedAndNarrowsTheReport()
{
    // Off by default; the choice reaches the report's selection and the settings file, and the next window (and
    // the next start) opens with it.
    TConfig config(FFixture->Dir.filePath(QStringLiteral("paid.ini")));
    // Uses its own settings file so that the shared one is left unchanged; the shared instance is
    // put back at the end.
    TConfig::SetInstance(&config);
    {
        TFormReport form(&FFixture->Store);
        form.SetReportKind(2);
        auto* paidOnly = child<QCheckBox>(form, "chkPaidOnly");
        QVERIFY(paidOnly);
        QVERIFY(!paidOnly->isChecked());
        QVERIFY(!form.ReadChoices().PaidOnly);
        paidOnly->setChecked(true);
        QVERIFY(form.ReadChoices().PaidOnly);
        // Paid-only adds a condition that leaves out orders with no payment time.
        QVERIFY(form.BuildReportWhere().contains(QStringLiteral("OrderPayDate is not null")));
    }
    // A new TConfig reads the file again, so this checks what reached the disk once the window was
    // gone, not a value held in memory.
    QCOMPARE(TConfig(config.FileName()).Extra(QStringLiteral("PaidOnly")), QStringLiteral("1"));
    {
        TFormReport form(&FFixture->Store);
        form.SetReportKind(2);
        // The second window opens with the choice saved by the first.
        QVERIFY(child<QCheckBox>(form, "chkPaidOnly")->isChecked());
        child<QCheckBox>(form, "chkPaidOnly")->setChecked(false);
    }
    QCOMPARE(TConfig(config.FileName()).Extra(QStringLiteral("PaidOnly")), QStringLiteral("0"));
    TConfig::SetInstance(&FFixture->Config);
}

void tst_FormReport::progressBoxClosesBeforeThePreview_data()
{
    // Covers both cases: a run that ends before its progress box has appeared, and one that ends
    // after.
    QTest::addColumn<bool>("boxShown");
    QTest::newRow("quick report, box not yet shown") << false;
    QTest::newRow("long report, box shown") << true;
}

void tst_FormReport::progressBoxClosesBeforeThePreview()
{
    QFETCH(bool, boxShown);
    TFormReport form(&FFixture->Store);
    form.SetReportKind(2);
    // The form is shown so that its progress box is a visible top-level widget when the box is
    // shown.
    form.show();
    auto visibleBoxes = [] {
        int boxes = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<QProgressDialog*>(widget) && widget->isVisible())
                ++boxes;
        return boxes;
    };
    int previews = 0;
    TFormReport::SetPreviewShower([&](TFormReport* shownBy, std::shared_ptr<const TPreparedReport>) {
        ++previews;
        // Gone, not merely hidden: a box left to be deleted later still shows itself after its own delay,
        // over the modal preview, which is open for as long as the seller reads it.
        QVERIFY(!shownBy->findChild<QProgressDialog*>());
        QCOMPARE(visibleBoxes(), 0);
    });
    QTest::mouseClick(child<QPushButton>(form, "btnReport"), Qt::LeftButton);
    if (boxShown) {
        // As after half a second of a long run.
        auto* box = form.findChild<QProgressDialog*>(QStringLiteral("ProgressReport"));
        QVERIFY(box);
        box->show();
        QCOMPARE(visibleBoxes(), 1);
    }
    QTRY_COMPARE(previews, 1);
    QVERIFY(!form.Running());
    // After the run the box has been deleted, not only hidden.
    QVERIFY(!form.findChild<QProgressDialog*>());
}

void tst_FormReport::mainWindowEntriesOpenTheirKind()
{
    // The settings point at the fixture's file, so that the TDataModule1 built below reads the
    // same orders.
    TConfig config(FFixture->Dir.filePath(QStringLiteral("main.ini")));
    config.DataSource = FFixture->File();
    TConfig::SetInstance(&config);
    // Declared outside the block so that the store outlives the main window built on it.
    TDataModule1 store;
    {
        TAppMainForm main(&store);
        QVERIFY(main.FormCreate());
        QList<int> opened;
        // Records the kind of each window as it is shown.
        TFormReport::SetShowHook([&](TFormReport* form) { opened << int(form->ReportKind()); });
        const char* buttons[] = {"btnReport_Details", "btnReportByItem", "btnReport_Day", "btnReport_Month",
            "btnReport_Year", "btnReport_Province", "btnReport_ProvinceDetails", "btnReport_OrderStatus",
            "btnReport_OrderHours", "btnReport_Sku", "btnReport_MerchantCode"};
        for (const char* name : buttons) {
            auto* button = main.findChild<QPushButton*>(QLatin1String(name));
            QVERIFY2(button && button->isEnabled(), name);
            button->click();
        }
        // Buttons and kinds match in order, and no button opens kind 5.
        QCOMPARE(opened, (QList<int> {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11}));
        opened.clear();
        const char* entries[] = {"miReport_Details", "miReport_Item", "miReport_ByDay", "miReport_ByMonth",
            "miReport_ByYear", "miReport_ByProvince", "miReport_ByProvinceDetails", "miReport_OrderStatus",
            "miReport_Hours", "miReport_Sku", "miReport_MerchantCode"};
        for (const char* name : entries) {
            auto* action = main.findChild<QAction*>(QLatin1String(name));
            QVERIFY2(action && action->isEnabled(), name);
            action->trigger();
        }
        // The menu entries open the same kinds in the same order as the buttons.
        QCOMPARE(opened, (QList<int> {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11}));
    }
    TConfig::SetInstance(&FFixture->Config);
}

void tst_FormReport::statusBarTotalsShareThePaidOnlyChoice()
{
    // The fixture's one unpaid order: 2 items, 50.00. The menu's toggle leaves it out of the status bar's totals
    // and is the report window's choice too.
    TConfig config(FFixture->Dir.filePath(QStringLiteral("status.ini")));
    config.DataSource = FFixture->File();
    TConfig::SetInstance(&config);
    TDataModule1 store;
    {
        TAppMainForm main(&store);
        QVERIFY(main.FormCreate());
        auto* totals = main.findChild<QLabel*>(QStringLiteral("StatusPanel2"));
        auto* paidOnly = main.findChild<QAction*>(QStringLiteral("miPaidOnly"));
        QVERIFY(totals && paidOnly && paidOnly->isCheckable() && !paidOnly->isChecked());
        // The status bar's own menu offers it beside the totals.
        QVERIFY(main.statusBar()->actions().contains(paidOnly));
        // Captures the sold count from the status bar's totals text.
        const QRegularExpression sold(QStringLiteral("销量:(\\d+) "));
        const QString all = totals->text();
        QVERIFY2(sold.match(all).hasMatch(), qPrintable(all));
        paidOnly->setChecked(true);
        const QString paid = totals->text();
        QVERIFY2(paid.startsWith(QStringLiteral("已付款订单 ")), qPrintable(paid));
        // Worked count: the unpaid order holds 2 items, so the paid-only count is the full count
        // less 2.
        QCOMPARE(sold.match(paid).captured(1).toInt(), sold.match(all).captured(1).toInt() - 2);
        // A report window opened on the same store reads the same setting, so it opens with
        // paid-only ticked.
        TFormReport form(&store);
        form.SetReportKind(1);
        QVERIFY(child<QCheckBox>(form, "chkPaidOnly")->isChecked());
        paidOnly->setChecked(false);
        // Turning the toggle off restores exactly the original totals text.
        QCOMPARE(totals->text(), all);
    }
    TConfig::SetInstance(&FFixture->Config);
}

QTEST_MAIN(tst_FormReport)
#include "tst_FormReport.moc"
