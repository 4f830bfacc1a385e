// The dashboard window on a generated shop, with the clock fixed: it opens on 最近30天 and shows the figures the
// core computes, a quick range and 只计已付款订单 compute again, the page prints to PDF and PNG, the repeat buyers
// are listed, and the main window's first report entries open it.
#include "base/AppCore.h"
#include "base/MessageBox.h"
#include "reports/ShopFixture.h"
#include "store/Config.h"
#include "ui/common/PopupMenuDate.h"
#include "ui/main/AppMainForm.h"
#include "ui/reports/DashboardForm.h"
#include "ui/reports/DashboardPage.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>

namespace {
// Fixed clock for every form this test opens. The opening test expects 最近30天 to run from 1 to 30
// November, so from this date the default range ends the day before today.
const QDateTime kNow(QDate(2026, 12, 1), QTime(9, 30));

// Builds a TDateTime from parts, so the tests can compare whole TDateTime values with what
// ReadChoices and Choices() return.
TDateTime At(int year, int month, int day, const QTime& time)
{
    return DateTimeFromParts(QDate(year, month, day), time);
}
} // namespace

class tst_DashboardForm : public QObject
{
    Q_OBJECT

private:
    // Filled once in initTestCase with the generated shop and shared by every test; no test writes
    // to it, so the figures stay the same from test to test.
    std::unique_ptr<TFreshStore> FStore;
    std::unique_ptr<TConfig> FConfig;
    // Every message box the form raises lands here instead of on screen; cleanup empties it after
    // each test, so a test can expect none or an exact count.
    QList<TMessageBox::TRecord> FMessages;

    // The clock is set before FormCreate so that the range the form picks on opening, and the
    // figures it computes for that range, come from kNow and not from the real time.
    std::unique_ptr<TDashboardForm> Opened()
    {
        auto form = std::make_unique<TDashboardForm>(&FStore->Store);
        form->SetClock([] { return kNow; });
        form->FormCreate();
        return form;
    }
    // The reference result: the same computation run directly on the same database and order
    // table, with no form in between.
    TShopFigures Direct(const TShopFigureChoices& choices)
    {
        TShopFigures figures;
        figures.Compute(FStore->Store.Database(), GetOrderTableName(), choices);
        return figures;
    }

private slots:
    void initTestCase()
    {
        // Each box is answered Ok at once, so no test blocks waiting for a click.
        TMessageBox::SetRecorder([this](const TMessageBox::TRecord& r) {
            FMessages << r;
            return QMessageBox::Ok;
        });
        FStore = std::make_unique<TFreshStore>();
        // A failed write fails initTestCase, and QtTest then skips every test in the class.
        QVERIFY(ShopFixture::Write(FStore->Store.Database(), ShopFixture::Generate()));
        FConfig = std::make_unique<TConfig>(FStore->Dir.filePath(QStringLiteral("dbconfig.ini")));
        FConfig->DataSource = FStore->File();
        FConfig->ShopTitle = QStringLiteral("羊毛小铺");
        // The shared TConfig instance points at this store's file and carries the shop title the
        // form shows.
        TConfig::SetInstance(FConfig.get());
        TAppCore::SetDocumentsFolderOverride(FStore->Dir.path());
    }
    void cleanupTestCase()
    {
        // Puts the process-wide settings back so that nothing outlives this test object.
        TConfig::SetInstance(nullptr);
        TAppCore::SetDocumentsFolderOverride(QString());
        TMessageBox::SetRecorder(nullptr);
    }
    void cleanup()
    {
        // A hook left set would still capture the locals of a finished test and would fire on the
        // next show, so it is cleared after each test.
        TDashboardForm::SetShowHook(nullptr);
        FMessages.clear();
    }

    void opensOnTheLastThirtyDays()
    {
        const auto form = Opened();
        // The figures are computed in the background; QTRY_VERIFY keeps the event loop running
        // until Running() turns false.
        QTRY_VERIFY(!form->Running());
        QVERIFY(form->Figures());
        QCOMPARE(form->findChild<QDateEdit*>(QStringLiteral("dtpStartDate"))->date(), QDate(2026, 11, 1));
        QCOMPARE(form->findChild<QDateEdit*>(QStringLiteral("dtpEndDate"))->date(), QDate(2026, 11, 30));
        const TShopFigureChoices choices = form->ReadChoices();
        QCOMPARE(choices.Start, At(2026, 11, 1, QTime(0, 0)));
        QCOMPARE(choices.End, At(2026, 11, 30, QTime(23, 59, 59)));
        const TShopFigures expected = Direct(choices);
        const TShopFigures& shown = *form->Figures();
        QCOMPARE(shown.Period(TShopFigures::TPeriod::Current).Orders,
            expected.Period(TShopFigures::TPeriod::Current).Orders);
        QCOMPARE(shown.Period(TShopFigures::TPeriod::Current).NetCents(),
            expected.Period(TShopFigures::TPeriod::Current).NetCents());

        // A card per figure, 毛利 left out without costs; each 环比 coloured by whether it is good news.
        const QList<DashboardPage::TCard> cards = DashboardPage::Cards(shown);
        QStringList captions;
        for (const DashboardPage::TCard& card : cards)
            captions << card.Caption;
        QCOMPARE(captions,
            (QStringList {QStringLiteral("销售额"), QStringLiteral("净额"), QStringLiteral("订单数"),
                QStringLiteral("客单价"), QStringLiteral("退款额"), QStringLiteral("退款率"),
                QStringLiteral("支付买家数"), QStringLiteral("复购率")}));
        // Cards and ShopFigureInfos() are expected in the same order, so index i pairs a card with
        // its figure.
        for (int i = 0; i < cards.size(); ++i) {
            const TShopFigureInfo& info = ShopFigureInfos().at(i);
            QCOMPARE(cards.at(i).Value, shown.ValueText(info.Figure));
            QCOMPARE(cards.at(i).Change, shown.ChangeText(info.Figure, TShopFigures::TPeriod::Previous));
            const std::optional<double> change = shown.Change(info.Figure, TShopFigures::TPeriod::Previous);
            // A change under 5% either way is neutral (0). Otherwise the tone is 1 when the rise
            // or fall is good for this figure and -1 when it is not. For example, +12% on a figure
            // with HigherIsWorse gives (true != true) = false, so -1; +3% gives 0.
            const int tone = !change || std::abs(*change) < 0.05 ? 0 : (*change > 0) != info.HigherIsWorse ? 1 : -1;
            QCOMPARE(cards.at(i).Tone, tone);
        }
        QVERIFY(FMessages.isEmpty());
    }

    void quickRangeAndPaidOnlyComputeAgain()
    {
        const auto form = Opened();
        QTRY_VERIFY(!form->Running());
        QVERIFY(form->DateMenu()->ApplyEntry(QStringLiteral("s_D2"))); // October, a whole month
        QTRY_VERIFY(!form->Running());
        QCOMPARE(form->Figures()->Choices().Start, At(2026, 10, 1, QTime(0, 0)));
        QCOMPARE(form->Figures()->Choices().End, At(2026, 10, 31, QTime(23, 59, 59)));
        // Ticking the box starts a new computation, so the test waits again before reading
        // Choices().
        form->findChild<QCheckBox*>(QStringLiteral("chkPaidOnly"))->setChecked(true);
        QTRY_VERIFY(!form->Running());
        QVERIFY(form->Figures()->Choices().PaidOnly);
        const TShopFigures::TPeriod current = TShopFigures::TPeriod::Current;
        // With only paid orders counted, every counted order is a paid one, so both counts must
        // match.
        QCOMPARE(form->Figures()->Period(current).Orders, form->Figures()->Period(current).PaidOrders);
        QCOMPARE(form->Figures()->Period(current).Orders, Direct(form->ReadChoices()).Period(current).Orders);
    }

    void exportsPdfAndPng()
    {
        const auto form = Opened();
        QTRY_VERIFY(!form->Running());
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("经营概况.pdf"));
        QVERIFY(form->ExportTo(pdf));
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Every PDF file starts with these five bytes.
        QVERIFY(file.read(5) == "%PDF-");
        const QString png = dir.filePath(QStringLiteral("经营概况.png"));
        QVERIFY(form->ExportTo(png));
        const QImage image(png);
        QVERIFY(!image.isNull());
        QVERIFY(image.width() > image.height()); // a landscape page
        QVERIFY(FMessages.isEmpty());
        // An extension the form does not export is refused with exactly one message box, and no
        // file is written.
        QVERIFY(!form->ExportTo(dir.filePath(QStringLiteral("经营概况.xlsx"))));
        QCOMPARE(FMessages.size(), 1);
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("经营概况.xlsx"))));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2); // no temporary file left
    }

    void listsTheRepeatBuyers()
    {
        const auto form = Opened();
        QTRY_VERIFY(!form->Running());
        const QList<TRepeatBuyer>& buyers = form->Figures()->RepeatBuyers();
        QVERIFY(!buyers.isEmpty());
        // The -1 start value makes the comparison fail if the hook never runs.
        int rows = -1;
        QString first;
        // The hook runs while the buyers window is shown. The values are copied out here because
        // the test checks them only after btnRepeatBuyersClick returns.
        TDashboardForm::SetShowHook([&](TDashboardForm* shown) {
            auto* table = shown->findChild<QTableWidget*>(QStringLiteral("lvRepeatBuyers"));
            QVERIFY(table);
            rows = table->rowCount();
            first = table->item(0, 0)->text() + QLatin1Char('|') + table->item(0, 1)->text();
        });
        form->btnRepeatBuyersClick();
        QCOMPARE(rows, int(buyers.size()));
        QCOMPARE(first, buyers.first().Name + QLatin1Char('|') + QString::number(buyers.first().Orders));
    }

    void mainWindowOpensItFirst()
    {
        TDataModule1 store;
        TAppMainForm main(&store);
        QVERIFY(main.FormCreate());
        int opened = 0;
        TDashboardForm::SetShowHook([&opened](TDashboardForm*) { ++opened; });
        // The second menu of the menu bar must exist and begin with the dashboard entry.
        auto* menu = main.menuBar()->actions().at(1)->menu();
        QVERIFY(menu);
        QCOMPARE(menu->actions().first()->objectName(), QStringLiteral("miDashboard"));
        menu->actions().first()->trigger();
        QCOMPARE(opened, 1);
        auto* button = main.findChild<QPushButton*>(QStringLiteral("btnDashboard"));
        QVERIFY(button);
        auto* bar = main.findChild<QToolBar*>(QStringLiteral("ToolBar1"));
        QPushButton* firstButton = nullptr;
        // The first action whose widget is a push button, in toolbar order; actions without a
        // button widget are passed over.
        for (QAction* action : bar->actions())
            if (auto* b = qobject_cast<QPushButton*>(bar->widgetForAction(action)); b && !firstButton)
                firstButton = b;
        QCOMPARE(firstButton, button);
        button->click();
        QCOMPARE(opened, 2);
    }
};

QTEST_MAIN(tst_DashboardForm)
#include "tst_DashboardForm.moc"
