// The main window's menu bar, report tool bar and tray icon: every entry and what it opens, the windows
// they open acting on the main window, the About window, and closing with and without a notification area.
#include "base/MessageBox.h"
#include "base/Utils2.h"
#include "common/OrderBuilders.h"
#include "store/Config.h"
#include "store/DataModule1.h"
#include "store/OrderTable.h"
#include "ui/main/AboutForm.h"
#include "ui/main/AppMainForm.h"
#include "ui/main/HelpForm.h"
#include "ui/main/OrderListModel.h"
#include "ui/main/TrayIcon.h"
#include "ui/maintenance/SetupForm.h"
#include "ui/maintenance/ShopForm.h"
#include "ui/maintenance/UpdateItemTitleForm.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

// Qt Test fixture for the main window. init() gives each test a fresh temporary folder, settings
// file and store. storeOrders() writes orders and openForm() builds the window over them, and
// cleanup() releases it all in reverse. Message boxes never show: each is recorded in FMessages,
// and questions get FQuestionAnswer.
class tst_AppMainMenu : public QObject
{
    Q_OBJECT
private slots:
    // Runs once for the whole class, so the recorder it installs serves every test; the state that
    // recorder reads is reset per test in init().
    void initTestCase();
    void init();
    void cleanup();

    void menuBarEntries();
    void reportAndExportEntries();
    void entriesOpenTheirWindows_data();
    void entriesOpenTheirWindows();
    void aboutWindow();
    void placeholderLinksAndNoBrowser();
    void savedSettingsRebuildTheColumns();
    void mergedTitlesReachTheChoices();
    void closeWithAndWithoutTray_data();
    void closeWithAndWithoutTray();
    void secondStartHandsOver();
    void switchingShops();
    void exitEndsTheProgram_data();
    void exitEndsTheProgram();
    void helpFromTheMenuAndTheImportWindow();

private:
    void storeOrders(const QStringList& titles);
    void openForm();
    // Finds the entry by object name anywhere under the main window; findChild returns null when
    // no child has that name.
    QAction* action(const char* name) { return FForm->findChild<QAction*>(QLatin1String(name)); }
    template <typename T> T* child(const char* name) { return FForm->findChild<T*>(QLatin1String(name)); }
    /// Runs the step on the next modal window to open (a window's exec() does not return until it closes).
    void onNextModal(std::function<void(QWidget*)> step);
    QStringList columnCaptions();

    // cleanup() resets these in reverse of their creation (window, store, config, then folder), so
    // nothing outlives the files it uses.
    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TConfig> FConfig;
    std::unique_ptr<TDataModule1> FStore;
    std::unique_ptr<TAppMainForm> FForm;
    // Every message box asked for since init(), in order; tests check its size and the texts of
    // particular entries.
    QList<TMessageBox::TRecord> FMessages;
    QMessageBox::StandardButton FQuestionAnswer = QMessageBox::Ok; ///< what a question is answered
};

void tst_AppMainMenu::initTestCase()
{
    // The recorder stands in for showing the box. Each record is appended, only question boxes get
    // FQuestionAnswer back, and every other kind gets Ok, so no test waits on a dialog.
    TMessageBox::SetRecorder([this](const TMessageBox::TRecord& r) {
        FMessages << r;
        return r.Icon == TMessageBox::miQuestion ? FQuestionAnswer : QMessageBox::Ok;
    });
}

void tst_AppMainMenu::init()
{
    // A new temporary folder per test keeps one test's orders and settings out of the next.
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    TUtils2::SetDocumentsFolderOverride(FDir->path());
    FConfig = std::make_unique<TConfig>(FDir->filePath("dbconfig.ini"));
    FConfig->DataSource = FDir->filePath("orders.dat");
    TConfig::SetInstance(FConfig.get());
    // The shop identity is set before the store is made, so every test starts with the same shop.
    SetShopIdentity(QStringLiteral("测试小店"));
    FStore = std::make_unique<TDataModule1>();
    FMessages.clear();
    // Reset here because mergedTitlesReachTheChoices sets it to Yes.
    FQuestionAnswer = QMessageBox::Ok;
    // By default the notification area is reported missing; tests that need one install their own
    // check, and cleanup() clears it.
    TTrayIconW::SetAvailabilityCheck([] { return false; });
}

void tst_AppMainMenu::cleanup()
{
    // The window is built over the store, and the store uses the config instance, so each is
    // released before what it depends on.
    FForm.reset();
    FStore.reset();
    TConfig::SetInstance(nullptr);
    FConfig.reset();
    TUtils2::SetDocumentsFolderOverride(QString());
    TTrayIconW::SetAvailabilityCheck({});
    FDir.reset();
}

void tst_AppMainMenu::storeOrders(const QStringList& titles)
{
    // A separate store object writes straight to the configured data file before the window
    // exists.
    TDataModule1 writer;
    QVERIFY(writer.Open(FConfig->DataSource));
    const QString table = GetOrderTableName();
    // The table is created only when it is missing, so the short-circuit lets a second call in one
    // test add to the same table.
    QVERIFY(writer.TableExists(table) || writer.CreateOrderTable(table));
    QVERIFY(writer.PrepareOrderTable(table));
    // Each title becomes one order with id 1000+i and day i+1 padded to two digits; the third
    // title gets id "1002" at "2014-03-03 10:00:00".
    for (int i = 0; i < titles.size(); ++i) {
        TDBOrderDetailModel o =
            BuildOrder(QString::number(1000 + i), QStringLiteral("2014-03-%1 10:00:00").arg(i + 1, 2, 10, QChar('0')),
                0, QStringLiteral("交易成功"), titles.at(i));
        o.ItemCount = 1;
        QVERIFY(writer.InsertOrder(o));
    }
}

void tst_AppMainMenu::openForm()
{
    // FormCreate() must succeed before the window is shown or its children looked up.
    FForm = std::make_unique<TAppMainForm>(FStore.get());
    QVERIFY(FForm->FormCreate());
    FForm->show();
}

// Must be called before the action that opens the modal window, since trigger() only returns once
// that window's exec() ends; the timer polls every 10 ms from inside that window's event loop.
void tst_AppMainMenu::onNextModal(std::function<void(QWidget*)> step)
{
    auto* timer = new QTimer(this);
    timer->setInterval(10);
    connect(timer, &QTimer::timeout, this, [timer, step] {
        // With no modal window yet the timer keeps polling; it stops only once one is found.
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        // Stopped before the step runs, so a step that spins the event loop cannot make the timer
        // fire it a second time.
        timer->stop();
        timer->deleteLater();
        step(modal);
    });
    timer->start();
}

// Reads the model's horizontal header for each column, left to right.
QStringList tst_AppMainMenu::columnCaptions()
{
    QStringList captions;
    for (int c = 0; c < FForm->ListModel()->columnCount(); ++c)
        captions << FForm->ListModel()->headerData(c, Qt::Horizontal).toString();
    return captions;
}

void tst_AppMainMenu::menuBarEntries()
{
    storeOrders({"围巾"});
    openForm();
    // Every menu and entry has an access key after its caption, "系统(&S)", none twice in one menu.
    static const QRegularExpression accessKey(QStringLiteral("^(.+)\\(&([A-Z])\\)$"));
    // A std::function rather than a bare lambda so it can call itself for submenus; it captures
    // itself by reference, which stays valid while the local exists.
    std::function<void(const QList<QAction*>&)> checkKeys = [&checkKeys](const QList<QAction*>& entries) {
        QString keys;
        for (QAction* a : entries) {
            if (a->isSeparator())
                continue;
            const QRegularExpressionMatch m = accessKey.match(a->text());
            QVERIFY2(m.hasMatch(), qPrintable(a->text()));
            // keys holds the letters already used in this menu. Each recursive call starts a fresh
            // string, so a letter may repeat across different menus but not within one.
            QVERIFY2(!keys.contains(m.captured(2)), qPrintable(a->text()));
            keys += m.captured(2);
            if (a->menu())
                checkKeys(a->menu()->actions());
        }
    };
    checkKeys(FForm->menuBar()->actions());
    // Strips the trailing access key, so "系统(&S)" compares as "系统".
    auto plain = [](QString text) { return text.remove(QRegularExpression(QStringLiteral("\\(&.\\)$"))); };

    QStringList menus;
    for (QAction* menu : FForm->menuBar()->actions())
        menus << plain(menu->text());
    QCOMPARE(menus, (QStringList {"系统", "报表打印", "导出数据", "帮助", "联系我们"}));

    auto captions = [&plain](const QMenu* menu) {
        QStringList texts;
        for (QAction* a : menu->actions())
            texts << (a->isSeparator() ? QStringLiteral("—") : plain(a->text()));
        return texts;
    };
    const QList<QAction*> top = FForm->menuBar()->actions();
    QCOMPARE(captions(top[0]->menu()),
        (QStringList {"导入淘宝销售订单", "导入记录", "切换店铺", "—", "更新宝贝标题", "备份与恢复", "数据检查…",
            "成本设置", "—", "系统设置", "—", "退出"}));
    QCOMPARE(captions(top[1]->menu()),
        (QStringList {"经营概况", "—", "销售清单汇总", "日期汇总", "区域汇总", "宝贝汇总", "订单状态汇总",
            "下单时段汇总", "商品明细汇总", "商家编码汇总", "—", "只计已付款订单"}));
    // Indexes count separators: in the reports menu, [3] is 日期汇总 and [4] is 区域汇总, the two entries
    // with submenus.
    QCOMPARE(captions(top[1]->menu()->actions()[3]->menu()), (QStringList {"天数汇总", "月份汇总", "年汇总"}));
    QCOMPARE(captions(top[1]->menu()->actions()[4]->menu()), (QStringList {"区域排行", "区域汇总"}));
    QCOMPARE(captions(top[2]->menu()), QStringList {"导出数据到文件"});
    QCOMPARE(captions(top[3]->menu()), (QStringList {"使用帮助", "—", "关于"}));
    QCOMPARE(captions(top[4]->menu()), (QStringList {"联系QQ", "联系淘宝旺旺", "访问网站"}));
    // The other entries are triggered by the tests of what they open; these three open the browser, and show
    // only once the settings give real addresses (placeholderLinksAndNoBrowser).
    for (const char* name : {"miQQ", "miWangWang", "miWebsite"})
        QVERIFY2(action(name), name);

    // Buttons are read from both tool-bar rows in turn, so the list checks their order across the
    // wrap.
    QStringList buttons;
    // What the window's width leaves out of the first row is on the row below, in order.
    for (const char* bar : {"ToolBar1", "ToolBar1Wrap"})
        for (QPushButton* b : child<QWidget>(bar)->findChildren<QPushButton*>())
            buttons << b->text();
    QCOMPARE(buttons,
        (QStringList {"经营概况", "销售清单汇总", "宝贝汇总", "天数汇总", "月份汇总", "年汇总", "区域排行", "区域汇总",
            "订单状态汇总", "下单时段汇总", "商品明细汇总", "商家编码汇总", "导出数据"}));
    QVERIFY(child<QPushButton>("btnReport_Export")->font().bold());
}

void tst_AppMainMenu::reportAndExportEntries()
{
    storeOrders({"围巾"});
    openForm();
    // Each menu entry and the tool-bar button of the same kind open the same window; -1 is the export window.
    const QList<QPair<const char*, int>> entries {{"miReport_Details", 0}, {"btnReport_Details", 0},
        {"miReport_Item", 1}, {"btnReportByItem", 1}, {"miReport_ByDay", 2}, {"btnReport_Day", 2},
        {"miReport_ByMonth", 3}, {"btnReport_Month", 3}, {"miReport_ByYear", 4}, {"btnReport_Year", 4},
        {"miReport_ByProvince", 6}, {"btnReport_Province", 6}, {"miReport_ByProvinceDetails", 7},
        {"btnReport_ProvinceDetails", 7}, {"miReport_OrderStatus", 8}, {"btnReport_OrderStatus", 8},
        {"miReport_Hours", 9}, {"btnReport_OrderHours", 9}, {"miReport_Sku", 10}, {"btnReport_Sku", 10},
        {"miReport_MerchantCode", 11}, {"btnReport_MerchantCode", 11}, {"miExportData", -1}, {"btnReport_Export", -1}};
    // The report and export windows are there from the start.
    for (const auto& e : entries)
        QVERIFY2(FForm->findChild<QObject*>(e.first)->property("enabled").toBool(), e.first);

    QList<int> opened;
    // The openers are replaced, so no real window opens; they only record which one was asked for.
    FForm->SetReportWindowOpener([&opened](TAppMainForm*, int k) { opened << k; });
    FForm->SetExportWindowOpener([&opened](TAppMainForm*) { opened << -1; });
    for (const auto& e : entries) {
        QObject* entry = FForm->findChild<QObject*>(e.first);
        QVERIFY2(entry->property("enabled").toBool(), e.first);
        opened.clear();
        if (auto* a = qobject_cast<QAction*>(entry))
            a->trigger();
        else
            qobject_cast<QPushButton*>(entry)->click();
        // Comparing with a one-element list fails an entry that opened two windows as well as one
        // that opened none.
        QVERIFY2(opened == QList<int> {e.second}, e.first);
    }
}

void tst_AppMainMenu::entriesOpenTheirWindows_data()
{
    // Each row pairs a menu entry's object name with the class name of the modal window it should
    // open.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("window");
    QTest::newRow("更新宝贝标题") << "miUpdateItemTitle"
                                  << "TUpdateItemTitleForm";
    QTest::newRow("数据检查") << "miDataCheck"
                              << "TDataCheckForm";
    QTest::newRow("系统设置") << "miSystemSetup"
                              << "TSetupForm";
    QTest::newRow("关于") << "miAbout"
                          << "TAboutForm";
    QTest::newRow("导入淘宝销售订单") << "miImportOrderList"
                                      << "TImportCVSForm";
}

void tst_AppMainMenu::entriesOpenTheirWindows()
{
    QFETCH(QString, name);
    QFETCH(QString, window);
    storeOrders({"围巾"});
    openForm();
    QString opened;
    onNextModal([&opened](QWidget* modal) {
        // The class name comes from the meta-object, so the row's window string must match the
        // class exactly.
        opened = QString::fromLatin1(modal->metaObject()->className());
        modal->close();
    });
    FForm->findChild<QAction*>(name)->trigger();
    QCOMPARE(opened, window);
    // An entry that also showed a message box fails here even when its window opened.
    QVERIFY(FMessages.isEmpty());
}

void tst_AppMainMenu::aboutWindow()
{
    // The About window is built on its own, without the main window or any stored orders.
    TAboutForm about;
    QCOMPARE(about.windowTitle(), QStringLiteral("关于本系统"));
    // The version macro is joined to the literal at compile time, so the label must read "版本:"
    // followed by exactly that build's version.
    QCOMPARE(about.findChild<QLabel*>("lbVersion")->text(), QStringLiteral("版本:" QM_PROJECT_VERSION));
    QCOMPARE(about.findChild<QLabel*>("Label1")->text(), QStringLiteral("Quillmark"));
    QVERIFY(!about.findChild<QLabel*>("Image1")->pixmap().isNull());
    // Expected texts are built from whatever contact links TUtils2 holds at the moment, not from
    // fixed strings.
    QCOMPARE(
        about.findChild<QPushButton*>("btnQQ")->text(), QStringLiteral("联系QQ:") + TUtils2::ContactLinks().SupportQQ);
    QCOMPARE(about.findChild<QPushButton*>("btnWangWang")->text(),
        QStringLiteral("联系旺旺: ") + TUtils2::ContactLinks().SupportWangWang);
    about.show();
    QTest::mouseClick(about.findChild<QPushButton*>("btnClose"), Qt::LeftButton);
    QVERIFY(!about.isVisible());
}

void tst_AppMainMenu::placeholderLinksAndNoBrowser()
{
    // The shipped addresses are placeholders: nothing leads to them.
    storeOrders({"围巾"});
    openForm();
    for (const char* name : {"miQQ", "miWangWang", "miWebsite"})
        QVERIFY2(!action(name)->isVisible(), name);
    // The whole fifth menu is hidden, not only its three entries.
    QVERIFY(!FForm->menuBar()->actions()[4]->isVisible());
    {
        TAboutForm about;
        for (const char* name : {"btnQQ", "btnWangWang", "lbWebsite"})
            QVERIFY2(about.findChild<QWidget*>(name)->isHidden(), name);
    }
    // The window is dropped so that the next openForm() builds a new one after the real links are
    // set.
    FForm.reset();

    // Real addresses are shown; without a browser the seller is told, the address on the clipboard.
    const TContactLinks saved = TUtils2::ContactLinks();
    TContactLinks links;
    links.ProductUrl = QStringLiteral("https://shop.quillmark.cn/");
    links.QQChatEndpoint = QStringLiteral("https://wpa.qq.com/msgrd");
    links.WangWangChatEndpoint = QStringLiteral("https://amos.alicdn.com/msg.aw");
    TUtils2::SetContactLinks(links);
    // An opener that always reports failure, so the browser path behaves as if none is installed.
    TUtils2::SetUrlOpener([](const QUrl&) { return false; });
    openForm();
    for (const char* name : {"miQQ", "miWangWang", "miWebsite"})
        QVERIFY2(action(name)->isVisible(), name);
    action("miWebsite")->trigger();
    // QTRY_COMPARE keeps processing events until the single message is recorded or the wait runs
    // out.
    QTRY_COMPARE(FMessages.size(), 1);
    QVERIFY(FMessages[0].Text.startsWith(QStringLiteral("没有找到可以打开网址的浏览器")));
    QVERIFY(FMessages[0].Text.endsWith(links.ProductUrl));
    QCOMPARE(QGuiApplication::clipboard()->text(), links.ProductUrl);
    TUtils2::SetUrlOpener({});
    TUtils2::SetContactLinks(saved);
}

void tst_AppMainMenu::savedSettingsRebuildTheColumns()
{
    storeOrders({"围巾", "手套"});
    openForm();
    QVERIFY(columnCaptions().contains(QStringLiteral("收货地址")));
    // Unticks the 收货地址 item in the settings window's checkable list, then saves, which closes the
    // modal window so trigger() below returns.
    onNextModal([](QWidget* modal) {
        auto* items = modal->findChild<QListWidget*>("cbItems");
        for (int i = 0; i < items->count(); ++i)
            if (items->item(i)->text() == QStringLiteral("收货地址"))
                items->item(i)->setCheckState(Qt::Unchecked);
        modal->findChild<QPushButton*>("btnSave")->click();
    });
    action("miSystemSetup")->trigger();
    QVERIFY(!columnCaptions().contains(QStringLiteral("收货地址")));
    // Checked while the same window stays open, so the columns are rebuilt from the saved settings
    // with one column fewer.
    QCOMPARE(columnCaptions().size(), 23);
    QVERIFY(!FConfig->Columns[lcRecvAddr]);
    // A fresh TConfig read from the same file shows the change reached the file, not only the
    // object in memory.
    QCOMPARE(TConfig(FConfig->FileName()).Columns[lcRecvAddr], false);
}

void tst_AppMainMenu::mergedTitlesReachTheChoices()
{
    storeOrders({"围巾 旧款", "围巾", "手套"});
    openForm();
    auto* titles = child<QComboBox>("cbItemTitle");
    // Four choices for three stored titles.
    QCOMPARE(titles->count(), 4);
    titles->setCurrentIndex(titles->findText(QStringLiteral("围巾")));
    // The change handler is called directly after the index is set; the page then holds only the
    // one order titled exactly 围巾.
    FForm->cbItemTitleChange(titles->currentIndex());
    QCOMPARE(FForm->PageOrders().size(), 1);

    onNextModal([](QWidget* modal) {
        auto* list = modal->findChild<QListWidget*>("lbItems");
        // The merge window lists each title with its order count, so "围巾 旧款 (1)" is the old title
        // with one order.
        list->setCurrentItem(list->findItems(QStringLiteral("围巾 旧款 (1)"), Qt::MatchExactly).value(0));
        modal->findChild<QLineEdit*>("edtNewTitle")->setText(QStringLiteral("围巾"));
        modal->findChild<QPushButton*>("btnUpdateTitle")->click();
        modal->close();
    });
    // With Yes to the merge question, the recorded messages are the question first and the result
    // second.
    FQuestionAnswer = QMessageBox::Yes; // the merge's question
    action("miUpdateItemTitle")->trigger();
    QCOMPARE(FMessages.size(), 2);
    QCOMPARE(FMessages[1].Text, QStringLiteral("有1条数据标题成功更新"));
    // The old title is gone from the choices, the chosen one stays chosen and shows both orders now.
    QCOMPARE(titles->count(), 3);
    QCOMPARE(titles->findText(QStringLiteral("围巾 旧款")), -1);
    QCOMPARE(titles->currentText(), QStringLiteral("围巾"));
    QCOMPARE(FForm->PageOrders().size(), 2);
}

void tst_AppMainMenu::closeWithAndWithoutTray_data()
{
    QTest::addColumn<bool>("trayAvailable");
    QTest::newRow("notification area") << true;
    QTest::newRow("no notification area") << false;
}

void tst_AppMainMenu::closeWithAndWithoutTray()
{
    QFETCH(bool, trayAvailable);
    // Set before openForm() so the window is built with this answer.
    TTrayIconW::SetAvailabilityCheck([trayAvailable] { return trayAvailable; });
    storeOrders({"围巾"});
    openForm();
    TTrayIconW* tray = FForm->TrayIcon();
    QVERIFY(tray);
    QCOMPARE(tray->Icon()->toolTip(), QStringLiteral("Quillmark"));
    QVERIFY(!tray->Icon()->icon().isNull());
    QStringList menu;
    for (QAction* a : tray->Icon()->contextMenu()->actions())
        menu << a->text();
    QCOMPARE(menu, (QStringList {"打开窗口", "退出系统"}));

    QSignalSpy closed(FForm.get(), &TAppMainForm::Closed);
    FForm->close(); // the close box, Alt+F4 and the window menu's close all come here
    // With a notification area, closing only hides the window and emits no Closed; without one,
    // Closed fires once.
    QCOMPARE(closed.size(), trayAvailable ? 0 : 1);
    QCOMPARE(FForm->isVisible(), false);
    // Hidden to the notification area, the window says so once; the settings remember it.
    QCOMPARE(FForm->TrayNotices(), trayAvailable ? 1 : 0);
    // A fresh read of the settings file shows "1" under TrayNoticeShown only where the notice was
    // given, and an empty value otherwise.
    QCOMPARE(TConfig(FConfig->FileName()).Extra("TrayNoticeShown"), trayAvailable ? "1" : "");
    if (!trayAvailable)
        return;

    // A left click on the icon brings the window back; so does 打开窗口, from minimised too.
    emit tray->Icon()->activated(QSystemTrayIcon::Trigger);
    QVERIFY(FForm->isVisible());
    FForm->showMinimized();
    // Triggered while minimised, so the checks below cover both showing and restoring.
    FForm->findChild<QAction*>("N12")->trigger();
    QVERIFY(FForm->isVisible());
    QVERIFY(!FForm->isMinimized());
    // Closing again hides again, without a word.
    FForm->close();
    QVERIFY(!FForm->isVisible());
    QCOMPARE(closed.size(), 0);
    // Still one: the notice is given only the first time the window hides.
    QCOMPARE(FForm->TrayNotices(), 1);
}

void tst_AppMainMenu::secondStartHandsOver()
{
    TTrayIconW::SetAvailabilityCheck([] { return true; });
    storeOrders({"围巾"});
    openForm();
    QStringList offered;
    // The import opener is replaced to take the handed-over files; TakeGivenFiles() empties the
    // window's list as it returns it.
    FForm->SetImportWindowOpener([&offered](TAppMainForm* owner) { offered = owner->TakeGivenFiles(); });
    FForm->close();
    QVERIFY(!FForm->isVisible());
    // An empty request only shows the window; offered stays empty.
    FForm->ShowRequested({});
    QVERIFY(FForm->isVisible());
    QCOMPARE(offered, QStringList());
    FForm->showMinimized();
    FForm->ShowRequested({"/tmp/十月.xlsx", "/tmp/十一月.csv"});
    QVERIFY(!FForm->isMinimized());
    QCOMPARE(offered, (QStringList {"/tmp/十月.xlsx", "/tmp/十一月.csv"}));
    // The files were already taken by the opener, so a second take returns nothing.
    QCOMPARE(FForm->TakeGivenFiles(), QStringList());

    // Files dropped on the window go the same way.
    offered.clear();
    QMimeData dropped;
    dropped.setUrls({QUrl::fromLocalFile("/tmp/十二月.csv")});
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    // Sent straight to QObject::event, so the window handles it as a delivered drop, with no drag
    // taking place.
    static_cast<QObject*>(FForm.get())->event(&drop); // as the drag manager delivers it
    // QTRY_COMPARE waits while events are processed, since the handover need not happen before
    // event() returns.
    QTRY_COMPARE(offered, QStringList {"/tmp/十二月.csv"});
}

void tst_AppMainMenu::switchingShops()
{
    storeOrders({"围巾", "手套"});
    openForm();
    QCOMPARE(FForm->StatusPanel(0)->text(), QStringLiteral("店铺: 测试小店"));
    QCOMPARE(FForm->windowTitle(), QStringLiteral("Quillmark"));

    // A new shop by name: the window switches to it, empty, and says whose it is.
    onNextModal([](QWidget* modal) {
        auto* form = qobject_cast<TShopForm*>(modal);
        QVERIFY(form);
        // Only the current shop is listed, its two stored orders shown in the item text.
        QCOMPARE(form->findChild<QListWidget*>("lvShops")->count(), 1);
        QVERIFY(form->findChild<QListWidget*>("lvShops")->item(0)->text().contains(QStringLiteral("2条订单")));
        // The name asker is replaced, so no input dialog opens; the new shop is named 第二家店.
        form->SetNameAsker([](const QString&, const QString&) { return QStringLiteral("第二家店"); });
        form->btnNewClick();
    });
    action("miSwitchShop")->trigger();
    QCOMPARE(ShopIdentity(), QStringLiteral("第二家店"));
    QCOMPARE(FForm->StatusPanel(0)->text(), QStringLiteral("店铺: 第二家店"));
    // The new shop has no orders: either the empty hint shows or the list has no rows.
    QVERIFY(FForm->EmptyHintShown() || FForm->ListModel()->rowCount() == 0);
    QCOMPARE(TConfig(FConfig->FileName()).Extra("WindowShop"), QStringLiteral("第二家店"));

    // Back to the first, which the seller names on the way: its orders, its name with its identity.
    onNextModal([](QWidget* modal) {
        auto* form = qobject_cast<TShopForm*>(modal);
        auto* list = form->findChild<QListWidget*>("lvShops");
        QCOMPARE(list->count(), 2);
        for (int row = 0; row < list->count(); ++row)
            if (list->item(row)->text().contains(QStringLiteral("测试小店")))
                list->setCurrentRow(row);
        form->SetNameAsker([](const QString&, const QString&) { return QStringLiteral("老王的围巾店"); });
        form->btnRenameClick();
        // Renaming neither adds nor removes a shop: either nothing is selected or there are still
        // two entries.
        QVERIFY(list->currentItem() == nullptr || list->count() == 2);
        for (int row = 0; row < list->count(); ++row)
            if (list->item(row)->text().contains(QStringLiteral("老王的围巾店")))
                list->setCurrentRow(row);
        form->btnSwitchClick();
    });
    action("miSwitchShop")->trigger();
    QCOMPARE(ShopIdentity(), QStringLiteral("测试小店"));
    // A renamed shop shows its given name, then its unchanged identity in parentheses.
    QCOMPARE(FForm->StatusPanel(0)->text(), QStringLiteral("店铺: 老王的围巾店 (测试小店)"));
    QCOMPARE(FForm->windowTitle(), QStringLiteral("Quillmark - 老王的围巾店"));
    QCOMPARE(FForm->ListModel()->rowCount(), 2);
    SetShopIdentity(QStringLiteral("测试小店"));
}

void tst_AppMainMenu::exitEndsTheProgram_data()
{
    QTest::addColumn<QString>("entry");
    // Two rows: the menu bar's exit entry and the tray menu's, by object name.
    QTest::newRow("退出") << "miExit";
    QTest::newRow("退出系统") << "N17";
}

void tst_AppMainMenu::exitEndsTheProgram()
{
    QFETCH(QString, entry);
    // A notification area is available, so the test shows that exit ends the program even where
    // close() would only hide.
    TTrayIconW::SetAvailabilityCheck([] { return true; });
    storeOrders({"围巾"});
    openForm();
    QSignalSpy closed(FForm.get(), &TAppMainForm::Closed);
    FForm->findChild<QAction*>(entry)->trigger();
    QCOMPARE(closed.size(), 1);
    QVERIFY(!FForm->isVisible());
    // Unlike close() with a notification area, exit also hides the tray icon.
    QVERIFY(!FForm->TrayIcon()->Visible());
}

void tst_AppMainMenu::helpFromTheMenuAndTheImportWindow()
{
    storeOrders({"围巾"});
    openForm();
    action("miHelp")->trigger();
    // Help opens without blocking: after trigger() returns, the current help window exists and its
    // parent is the main window.
    QVERIFY(THelpForm::Current());
    QCOMPARE(THelpForm::Current()->CurrentPage(), QStringLiteral("index.htm"));
    QCOMPARE(THelpForm::Current()->parentWidget(), FForm.get());
    delete THelpForm::Current();

    // The import window's help button: the page on exporting orders, over the import window, which is
    // modal and would otherwise keep the seller from reading it.
    QString page;
    bool overImportWindow = false;
    onNextModal([&](QWidget* modal) {
        modal->findChild<QPushButton*>("btnHelp")->click();
        // If no help window is current, page stays empty and the comparison below fails.
        if (THelpForm* help = THelpForm::Current()) {
            page = help->CurrentPage();
            overImportWindow = help->parentWidget() == modal && help->isVisible();
        }
        // Closing the import window ends its exec(), so the trigger() below can return.
        modal->close();
    });
    action("miImportOrderList")->trigger();
    QCOMPARE(page, QStringLiteral("exportfromtaobao.htm"));
    QVERIFY(overImportWindow);
    QVERIFY(FMessages.isEmpty());
}

// QTEST_MAIN creates the application object and runs each private slot in order, calling init()
// and cleanup() around each and feeding the rows from each _data slot.
QTEST_MAIN(tst_AppMainMenu)
#include "tst_AppMainMenu.moc"
