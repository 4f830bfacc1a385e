// The main window's menu bar, its report tool bar, the tray icon's menu and what each entry opens.
#include "AboutForm.h"
#include "AppMainForm.h"
#include "HelpForm.h"
#include "TrayIcon.h"
#include "base/HelpBook.h"
#include "base/MessageBox.h"
#include "base/Utils2.h"
#include "import/DateTimeText.h"
#include "reports/ReportKind.h"
#include "reports/ReportShopName.h"
#include "store/Config.h"
#include "store/DataModule1.h"
#include "store/OrderTable.h"
#include "store/ShopRegistry.h"
#include "ui/common/WidgetBuilders.h"
#include "ui/import/ImportRunsForm.h"
#include "ui/maintenance/BackupForm.h"
#include "ui/maintenance/CostForm.h"
#include "ui/maintenance/DataCheckForm.h"
#include "ui/maintenance/SetupForm.h"
#include "ui/maintenance/ShopForm.h"
#include "ui/maintenance/UpdateItemTitleForm.h"
#include "ui/reports/DashboardForm.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QToolBar>

namespace {
/// A caption with its access key after it in brackets, as Chinese menus show it: "系统(&S)".
QString withKey(const QString& caption, char key)
{
    // A zero key leaves the caption as it is; "系统" with 'S' becomes "系统(&S)", and Qt takes the
    // letter after "&" as the access key and underlines it.
    return key ? caption + QStringLiteral("(&") + QLatin1Char(key) + QLatin1Char(')') : caption;
}

// Every menu entry here goes through this so that it carries an object name it can be found by;
// the caller connects the returned action.
QAction* menuEntry(QMenu* menu, const char* name, const QString& caption, char key = 0)
{
    QAction* action = menu->addAction(withKey(caption, key));
    action->setObjectName(QLatin1String(name));
    return action;
}

// One row of the report tool bar's table: the button's object name and the report it opens. The
// button's caption comes from the kind, not from this entry.
struct TReportEntry
{
    const char* Name;
    TReportKind Kind;
};
} // namespace

// Report entries are collected in FReportEntries and export entries in FExportEntries, so that
// UpdateWindowEntries can enable them once the openers are set.
void TAppMainForm::BuildMainMenu()
{
    QMenuBar* mainMenu1 = menuBar();
    mainMenu1->setObjectName(QStringLiteral("MainMenu1"));

    QMenu* system = mainMenu1->addMenu(withKey(QStringLiteral("系统"), 'S'));
    connect(menuEntry(system, "miImportOrderList", QStringLiteral("导入淘宝销售订单"), 'I'), &QAction::triggered, this,
        &TAppMainForm::miImportOrderListClick);
    // The dialog lives on the lambda's stack; exec blocks until it closes, and the dialog is
    // destroyed when the lambda returns.
    connect(menuEntry(system, "miImportRuns", QStringLiteral("导入记录"), 'R'), &QAction::triggered, this, [this] {
        TImportRunsForm form(FDataModule, this);
        form.exec();
    });
    connect(menuEntry(system, "miSwitchShop", QStringLiteral("切换店铺"), 'P'), &QAction::triggered, this, [this] {
        TShopForm form(FDataModule, this);
        // Only an accepted dialog with a non-empty choice switches. A cancel or an empty choice
        // still refreshes the title and status panel, because the dialog may have renamed the
        // current shop.
        if (form.exec() == QDialog::Accepted && !form.Chosen().isEmpty())
            SwitchShop(form.Chosen());
        else
            ShowShop(); // a new name for the current shop
    });
    system->addSeparator();
    connect(menuEntry(system, "miUpdateItemTitle", QStringLiteral("更新宝贝标题"), 'U'), &QAction::triggered, this,
        &TAppMainForm::miUpdateItemTitleClick);
    connect(menuEntry(system, "miBackup", QStringLiteral("备份与恢复"), 'B'), &QAction::triggered, this, [this] {
        TBackupForm form(FDataModule, TConfig::Instance(), this);
        form.exec();
    });
    connect(menuEntry(system, "miDataCheck", QStringLiteral("数据检查…"), 'C'), &QAction::triggered, this, [this] {
        // Times are read again as the import reads them.
        const QLocale locale = QLocale::system();
        TDataCheckForm form(
            FDataModule, [locale](const QString& text) { return ToDateTimeText(text, locale); }, this);
        form.exec();
        // Titles are reloaded only when the check changed rows; ReloadItemTitles keeps the chosen
        // title where it still exists.
        if (form.ChangedCount() > 0)
            ReloadItemTitles();
    });
    connect(menuEntry(system, "miCosts", QStringLiteral("成本设置"), 'O'), &QAction::triggered, this, [this] {
        TCostForm form(FDataModule, TConfig::Instance(), this);
        form.exec();
        // The reports' day summaries hold the costs: changed ones have them made again.
        StartUpkeepSteps();
    });
    system->addSeparator();
    connect(menuEntry(system, "miSystemSetup", QStringLiteral("系统设置"), 'S'), &QAction::triggered, this,
        &TAppMainForm::miSystemSetupClick);
    system->addSeparator();
    QAction* miExit = menuEntry(system, "miExit", QStringLiteral("退出"), 'X');
    // The standard quit keys trigger the same action, so they too set FExitRequested and end the
    // program instead of docking it.
    miExit->setShortcut(QKeySequence::Quit);
    connect(miExit, &QAction::triggered, this, &TAppMainForm::miExitClick);

    QMenu* reports = mainMenu1->addMenu(withKey(QStringLiteral("报表打印"), 'R'));
    // Each report under its one name (reports/ReportKind.h), in the menu as on the tool bar.
    auto report = [this](QMenu* menu, const char* name, char key, TReportKind reportKind) {
        // The kind is captured as a plain int for ShowReport. The caption comes from
        // ReportKindInfo, so the menu and the tool bar always show the same name for a report.
        const int kind = int(reportKind);
        QAction* action = menuEntry(menu, name, ReportKindInfo(reportKind).Name, key);
        connect(action, &QAction::triggered, this, [this, kind] { ShowReport(kind); });
        FReportEntries << action;
    };
    connect(menuEntry(reports, "miDashboard", QStringLiteral("经营概况"), 'O'), &QAction::triggered, this,
        [this] { TDashboardForm::ShowDashboard(FDataModule, this); });
    reports->addSeparator();
    report(reports, "miReport_Details", 'L', TReportKind::SalesList);
    QMenu* byDate = reports->addMenu(withKey(QStringLiteral("日期汇总"), 'D'));
    report(byDate, "miReport_ByDay", 'D', TReportKind::Days);
    report(byDate, "miReport_ByMonth", 'M', TReportKind::Months);
    report(byDate, "miReport_ByYear", 'Y', TReportKind::Years);
    QMenu* byArea = reports->addMenu(withKey(QStringLiteral("区域汇总"), 'A'));
    report(byArea, "miReport_ByProvince", 'R', TReportKind::Provinces);
    report(byArea, "miReport_ByProvinceDetails", 'D', TReportKind::ProvinceDetails);
    report(reports, "miReport_Item", 'I', TReportKind::Items);
    report(reports, "miReport_OrderStatus", 'S', TReportKind::OrderStatuses);
    report(reports, "miReport_Hours", 'H', TReportKind::Hours);
    report(reports, "miReport_Sku", 'K', TReportKind::Skus);
    report(reports, "miReport_MerchantCode", 'B', TReportKind::MerchantCodes);
    reports->addSeparator();
    // One setting with the report window's check box; also the status bar's menu (right button on the totals).
    miPaidOnly = menuEntry(reports, "miPaidOnly", QStringLiteral("只计已付款订单"), 'P');
    miPaidOnly->setCheckable(true);

    QMenu* exportMenu = mainMenu1->addMenu(withKey(QStringLiteral("导出数据"), 'E'));
    QAction* miExportData = menuEntry(exportMenu, "miExportData", QStringLiteral("导出数据到文件"), 'F');
    connect(miExportData, &QAction::triggered, this, &TAppMainForm::miExportDataClick);
    FExportEntries << miExportData;

    QMenu* help = mainMenu1->addMenu(withKey(QStringLiteral("帮助"), 'H'));
    QAction* miHelp = menuEntry(help, "miHelp", QStringLiteral("使用帮助"), 'H');
    miHelp->setShortcut(QKeySequence::HelpContents);
    connect(miHelp, &QAction::triggered, this, &TAppMainForm::miHelpClick);
    help->addSeparator();
    connect(menuEntry(help, "miAbout", QStringLiteral("关于"), 'A'), &QAction::triggered, this,
        &TAppMainForm::miAboutClick);

    QMenu* contact = mainMenu1->addMenu(withKey(QStringLiteral("联系我们"), 'C'));
    QAction* miQQ = menuEntry(contact, "miQQ", QStringLiteral("联系QQ"), 'Q');
    // These lambdas capture nothing; passing this as the context object breaks the connection when
    // the window is destroyed.
    connect(miQQ, &QAction::triggered, this, [] { TUtils2::OpenQQChat(); });
    QAction* miWangWang = menuEntry(contact, "miWangWang", QStringLiteral("联系淘宝旺旺"), 'W');
    connect(miWangWang, &QAction::triggered, this, [] { TUtils2::OpenWangWangChat(); });
    QAction* miWebsite = menuEntry(contact, "miWebsite", QStringLiteral("访问网站"), 'V');
    connect(miWebsite, &QAction::triggered, this, [] { TUtils2::OpenWebsite(); });
    // An address the settings still hold as the shipped placeholder leads nowhere: its entry is not shown.
    miQQ->setVisible(!TUtils2::IsPlaceholderUrl(TUtils2::QQChatUrl()));
    miWangWang->setVisible(!TUtils2::IsPlaceholderUrl(TUtils2::WangWangChatUrl()));
    miWebsite->setVisible(!TUtils2::IsPlaceholderUrl(TUtils2::ProductUrl()));
    // The contact menu is hidden only when all three entries are hidden. For example, if only the
    // website is a placeholder, the menu still shows QQ and WangWang.
    contact->menuAction()->setVisible(miQQ->isVisible() || miWangWang->isVisible() || miWebsite->isVisible());
}

void TAppMainForm::BuildReportToolBar()
{
    ToolBar1 = NewFixedToolBar(this, "ToolBar1", 29);
    ToolBar1->addSeparator();

    static const TReportEntry reportButtons[] = {
        {"btnReport_Details", TReportKind::SalesList},
        {"btnReportByItem", TReportKind::Items},
        {"btnReport_Day", TReportKind::Days},
        {"btnReport_Month", TReportKind::Months},
        {"btnReport_Year", TReportKind::Years},
        {"btnReport_Province", TReportKind::Provinces},
        {"btnReport_ProvinceDetails", TReportKind::ProvinceDetails},
        {"btnReport_OrderStatus", TReportKind::OrderStatuses},
        {"btnReport_OrderHours", TReportKind::Hours},
        {"btnReport_Sku", TReportKind::Skus},
        {"btnReport_MerchantCode", TReportKind::MerchantCodes},
    };
    // Index-aligned with reportButtons: both have 11 entries, and the loop reads widths[i] for
    // reportButtons[i]. A new button needs its width at the same position.
    static const int widths[] = {104, 107, 72, 64, 77, 78, 80, 99, 105, 105, 105};
    // Green while usable; a disabled button keeps the style's grey.
    QPalette green = palette();
    green.setColor(QPalette::Active, QPalette::ButtonText, QColor(0, 128, 0));
    // Inactive is set too; otherwise the text would lose its green whenever another window has the
    // focus.
    green.setColor(QPalette::Inactive, QPalette::ButtonText, QColor(0, 128, 0));
    QFont songTi = font();
    // The first family found on the system is used. The list lets non-Windows systems fall back to
    // another CJK font.
    songTi.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("WenQuanYi Micro Hei")});
    // A pixel size, so the text fits the fixed 26-pixel button height whatever the point-size
    // settings.
    songTi.setPixelSize(14);
    // Each button is made with ToolBar1 as parent, fixed in size, flat, green and in the SimSun
    // font, then added to the tool bar in call order. That order is the order of the buttons on
    // screen.
    auto button = [&](const char* name, const QString& caption, int width) {
        QPushButton* b = NewButton(ToolBar1, name, caption);
        b->setFixedSize(width, 26);
        b->setFlat(true);
        b->setPalette(green);
        b->setFont(songTi);
        ToolBar1->addWidget(b);
        return b;
    };
    connect(button("btnDashboard", QStringLiteral("经营概况"), 80), &QPushButton::clicked, this,
        [this] { TDashboardForm::ShowDashboard(FDataModule, this); });
    // i walks reportButtons and widths together.
    for (int i = 0; i < int(std::size(reportButtons)); ++i) {
        const TReportEntry& r = reportButtons[i];
        QPushButton* b = button(r.Name, ReportKindInfo(r.Kind).Name, widths[i]);
        const int kind = int(r.Kind);
        connect(b, &QPushButton::clicked, this, [this, kind] { ShowReport(kind); });
        FReportEntries << b;
    }
    QPushButton* btnReport_Export = button("btnReport_Export", QStringLiteral("导出数据"), 104);
    QFont bold = songTi;
    bold.setBold(true);
    btnReport_Export->setFont(bold);
    connect(btnReport_Export, &QPushButton::clicked, this, &TAppMainForm::miExportDataClick);
    FExportEntries << btnReport_Export;
    ToolBar1->addSeparator();
    // The break makes every tool bar added after this start on a new line. That is why
    // TAppMainLayout::Build must run after this method.
    addToolBarBreak();
}

// The lists mix QAction and QPushButton, so the common "enabled" property is set through QObject.
// bool of an empty opener is false.
void TAppMainForm::UpdateWindowEntries()
{
    // An entry whose window this program does not have yet stays visible but disabled.
    for (QObject* entry : qAsConst(FReportEntries))
        entry->setProperty("enabled", bool(FOpenReportWindow));
    for (QObject* entry : qAsConst(FExportEntries))
        entry->setProperty("enabled", bool(FOpenExportWindow));
}

void TAppMainForm::SetReportWindowOpener(TReportWindowOpener opener)
{
    // Setting an empty opener disables the matching entries again, and each click handler then
    // does nothing.
    FOpenReportWindow = std::move(opener);
    UpdateWindowEntries();
}

void TAppMainForm::SetExportWindowOpener(TWindowOpener opener)
{
    FOpenExportWindow = std::move(opener);
    UpdateWindowEntries();
}

void TAppMainForm::CreateTrayIcon()
{
    // Parented to the window, which owns and deletes the menu.
    PopupMenuTray = new QMenu(this);
    PopupMenuTray->setObjectName(QStringLiteral("PopupMenuTray"));
    connect(menuEntry(PopupMenuTray, "N12", QStringLiteral("打开窗口")), &QAction::triggered, this,
        &TAppMainForm::N12Click);
    connect(menuEntry(PopupMenuTray, "N17", QStringLiteral("退出系统")), &QAction::triggered, this,
        &TAppMainForm::N17Click);
    FTrayIcon = new TTrayIconW(this);
    // The click handler and the menu are set before the icon is made visible.
    FTrayIcon->OnClick = [this] { TrayIconClick(); };
    FTrayIcon->SetPopupMenu(PopupMenuTray);
    FTrayIcon->SetVisible(true);
}

void TAppMainForm::TrayIconClick()
{
    if (FTrayIcon)
        FTrayIcon->ShowMainWindow();
}

void TAppMainForm::N12Click()
{
    TrayIconClick();
}

void TAppMainForm::N17Click()
{
    miExitClick();
}

void TAppMainForm::closeEvent(QCloseEvent* event)
{
    // Kept whichever way the window goes: to the notification area or for good.
    SaveWindowState();
    // The close box hides the window to the notification area, but only where there is one to come back
    // from; 退出 and 退出系统 end the program.
    if (!FExitRequested && FTrayIcon && TTrayIconW::IsAvailable()) {
        // The close is ignored and the window only hidden, so the program keeps running behind the
        // tray icon.
        FTrayIcon->Dock();
        event->ignore();
        hide();
        SayKeptInTray();
        return;
    }
    // The flag is reset before the base handler, so a later click on the close box docks again
    // even if this close does not go through.
    FExitRequested = false;
    QMainWindow::closeEvent(event);
    // Only an accepted close hides the tray icon and emits Closed.
    if (event->isAccepted()) {
        if (FTrayIcon)
            FTrayIcon->SetVisible(false);
        emit Closed();
    }
}

void TAppMainForm::SayKeptInTray()
{
    // Once per settings file: a seller who closed the window should not think the program has ended.
    TConfig* config = TConfig::Instance();
    const QString key = QStringLiteral("TrayNoticeShown");
    // With no config, the notice shows on every close and nothing is saved.
    if (config && config->Extra(key) == QLatin1String("1"))
        return;
    // Shown for 8000 ms as an information balloon from the tray icon.
    FTrayIcon->Icon()->showMessage(TUtils2::GetAppTitle(),
        QStringLiteral("程序仍在通知区域运行, 点击这里的图标可以打开窗口; 要结束程序, 请用 系统 → 退出系统。"),
        QSystemTrayIcon::Information, 8000);
    // Counts the notices actually shown; an early return above leaves it unchanged.
    ++FTrayNotices;
    if (config) {
        config->SetExtra(key, QStringLiteral("1"));
        config->Save();
    }
}

void TAppMainForm::SwitchShop(const QString& identity)
{
    const QString previous = ShopIdentity();
    // OpenShopTable is given only the database file, so the shop it opens follows the identity set
    // just before it.
    SetShopIdentity(identity);
    if (FDataModule->OpenShopTable(FDataModule->DatabaseFile()) != TDataModule1::TOpenShop::Ready) {
        TMessageBox::Error(this, QStringLiteral("无法打开店铺 %1: %2").arg(identity, FDataModule->LastError()));
        // On failure, the previous identity is restored and its table reopened, so the window
        // stays on the shop it showed. The settings are not touched.
        SetShopIdentity(previous);
        FDataModule->OpenShopTable(FDataModule->DatabaseFile());
        return;
    }
    // The window opens on this shop next time; the headless commands keep the settings' shop.
    if (TConfig* config = TConfig::Instance()) {
        config->SetExtra(QStringLiteral("WindowShop"), identity);
        config->Save();
    }
    ShowShop();
    // ShowShop runs before ReloadStore, so the title and status panel name the new shop while its
    // orders load.
    ReloadStore();
}

void TAppMainForm::ShowShop()
{
    // A shop the window has opened is listed by its identity from then on (a read-only file keeps none).
    TShopRegistry registry(FDataModule->Database());
    TShopEntry known;
    // Register runs only when Find fails, so a shop is registered once.
    if (!registry.Find(ShopIdentity(), known))
        registry.Register(ShopIdentity());
    const QString name = ShopName(FDataModule->Database(), ShopIdentity());
    setWindowTitle(
        name == ShopIdentity() ? TUtils2::GetAppTitle() : QStringLiteral("%1 - %2").arg(TUtils2::GetAppTitle(), name));
    FStatusPanels[0]->setText(ShopStatusText(FDataModule->Database(), ShopIdentity()));
}

void TAppMainForm::ShowRequested(const QStringList& files)
{
    // A minimized window has to be restored; show alone would leave it minimized. raise and
    // activateWindow then bring it to the front.
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
    if (!files.isEmpty())
        ImportFilesGiven(files);
}

void TAppMainForm::ImportFilesGiven(const QStringList& files)
{
    // The files stay in FGivenFiles until TakeGivenFiles takes them. Without an import opener they
    // just wait there.
    FGivenFiles = files;
    if (FOpenImportWindow)
        FOpenImportWindow(this);
}

QStringList TAppMainForm::TakeGivenFiles()
{
    // Returns the list and leaves it empty, so a second call returns an empty list.
    return std::exchange(FGivenFiles, {});
}

void TAppMainForm::miExitClick()
{
    // The flag tells closeEvent to end the program rather than dock it in the tray.
    FExitRequested = true;
    close();
}

void TAppMainForm::miUpdateItemTitleClick()
{
    TUpdateItemTitleForm form(FDataModule, this);
    form.exec();
    // The title choices and the rows shown follow the merge.
    if (form.ChangedCount() > 0)
        ReloadItemTitles();
}

void TAppMainForm::ReloadItemTitles()
{
    // Index 0 is the all-items entry, so it counts as no choice. The chosen text is saved because
    // LoadItemTitles rebuilds the list.
    const QString chosen = cbItemTitle->currentIndex() > 0 ? cbItemTitle->currentText() : QString();
    LoadItemTitles();
    const int index =
        chosen.isEmpty() ? 0 : cbItemTitle->findText(chosen, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    // Exact, case-sensitive match. If title "A" was merged into "B", findText returns -1 and the
    // list goes back to every item on page 1. An index of 0 would be the all-items entry, so it
    // counts as gone too.
    if (!chosen.isEmpty() && index < 1) {
        cbItemTitleChange(0); // the chosen title is gone: every item, page 1
        return;
    }
    cbItemTitle->setCurrentIndex(index);
    // The page is reloaded only if one has been loaded; page numbers start at 1.
    if (FList.CurrentPage() >= 1)
        LoadCurrentPage();
}

void TAppMainForm::miSystemSetupClick()
{
    // Its notices (saved, cleared) reach WMSettingsChanged.
    TSetupForm form(FDataModule, TConfig::Instance(), this);
    form.exec();
}

void TAppMainForm::ShowReport(int kind)
{
    if (FOpenReportWindow)
        FOpenReportWindow(this, kind);
}

void TAppMainForm::miExportDataClick()
{
    if (FOpenExportWindow)
        FOpenExportWindow(this);
}

void TAppMainForm::miHelpClick()
{
    THelpForm::ShowHelp(this);
}

void TAppMainForm::ApplicationHelp(QWidget* asking, int helpContext)
{
    // A null asking widget falls back to the main window; the context number picks the help page.
    THelpForm::ShowHelp(asking ? asking : this, THelpBook::PageForContext(helpContext));
}

void TAppMainForm::miAboutClick()
{
    TAboutForm about(this);
    about.exec();
}
