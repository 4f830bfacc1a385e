#pragma once

#include "AppMainLayout.h"
#include "base/DateRange.h"
#include "browse/OrderListController.h"
#include "store/DataModule1.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QToolBar;
class TEventSource;
class TOrderListModel;
class TPopupMenuDate;
class TToolBarWrap;
class TTrayIconW;

/// The main window: the shop's orders page by page with search, filters and quick date ranges, counts and
/// totals in the status bar, the order details and copying. Its widgets come from TAppMainLayout; the
/// filter, paging, sort and loading are TOrderListController's (every page comes from the data module's
/// QueryOrderPage, never from SQL of the window's own). The handlers gather the controls, call the
/// controller and show what it gives. Window thread only.
class TAppMainForm : public QMainWindow, private TAppMainLayout
{
    Q_OBJECT
public:
    /// The size the window opens at before the seller has chosen one: wide enough for the status bar's
    /// counts and totals of a store of a million orders.
    static constexpr int DefaultWidth = 1200;
    static constexpr int DefaultHeight = 712;

    explicit TAppMainForm(TDataModule1* dataModule, QWidget* parent = nullptr);
    ~TAppMainForm() override;

    /// Opens the store and makes sure the shop's table exists. False (after telling the user) when the
    /// program cannot go on. With orders stored it shows page 1; with none it opens the import window first.
    bool FormCreate();

    QLabel* StatusPanel(int index) const;

    /// Rebuilds the list's columns from the settings' column flags, in the seller's order and widths; the
    /// page in memory is drawn again.
    void BuildListColumns();
    /// 全部商品 and the store's item titles; entry 0 chosen.
    void LoadItemTitles();
    void EnableToolBars(bool on);
    /// Copies the search edits, the status choice and the date pickers into the filter.
    void ReadFilterControls();
    /// Every filter control back to no filter: placeholders, entry 0 of both lists, the store's date span.
    void ResetFilters();
    /// Panel 1 and the page jump list.
    void ShowPageInfo(int rows, int total);
    /// Queries and shows page FCurrentPage with the filter the controls show.
    void LoadCurrentPage();
    /// 只计已付款订单 by the status bar toggled: the totals again, the choice remembered.
    void miPaidOnlyClick();
    void SetHeaderFontNormal();
    /// An import notice; only "finished" (5) is acted on: filters reset, choices reloaded, page 1 shown.
    void HandleImportEvent(quint8 kind, int value);
    /// Settings saved (102): the columns follow the flags. All orders cleared (103): page 1 again.
    void WMSettingsChanged(int code);

    /// The menu handlers also used by tests.
    void btnFirstClick();
    void btnPrevClick();
    void btnNextClick();
    void btnLastClick();
    void cbJumpPageChange(int index);
    /// Enter in the jump list: the typed page, kept within the pages there are.
    void cbJumpPageKeyDown();
    void lvDataColumnClick(int section);
    /// The seller dragged a column from one display position to another; the order number stays first.
    void lvDataColumnMoved(int fromPosition, int toPosition);
    /// The selected order's details window; a double click or Enter in the list.
    void lvDataDblClick();
    /// Ctrl+C in the list: the selected row's texts, tab-separated, in the columns' shown order.
    void CopySelectedRow();
    /// Rebuilds the copy menu for the selected row; empty when no row is selected.
    void PopupMenuItemPopup();
    void CopyMenuItemClick(QAction* action);
    void btnQueryOrderClick();
    void btnQueryDateTimeClick();
    void btnShowAllRecordClick();
    void cbItemTitleChange(int index);
    void cbOrderStatusChange(int index);
    /// The report buttons and menu entries: the report window for that kind.
    void ShowReportForm(quint8 kind);

    int CurrentPage() const { return FList.CurrentPage(); }
    int PageCount() const { return FList.PageCount(); }
    const TOrderFilter& Filter() const { return FList.Filter(); }
    const QList<TDBOrderDetailModel>& PageOrders() const { return FList.PageOrders(); }
    TDateTime FirstOrderDate() const { return FList.FirstOrderDate(); }
    TDateTime LastOrderDate() const { return FList.LastOrderDate(); }
    TOrderListModel* ListModel() const { return FListModel; }
    TPopupMenuDate* DateMenu() const { return PopupMenuDate; }
    QMenu* CopyMenu() const { return PopupMenuItem; }
    /// The store holds no order: the list area shows how to start instead of an empty list.
    bool EmptyHintShown() const;
    /// Balloons shown on hiding to the notification area (once per settings file).
    int TrayNotices() const { return FTrayNotices; }

    /// Where the window keeps its size, place and column layout between runs; by default beside the
    /// settings file. Set before FormCreate, which reads it.
    void SetWindowStateFile(const QString& fileName) { FStateFile = fileName; }
    QString WindowStateFile() const { return FStateFile; }
    /// Writes the window's size, place and column layout (also done when the window closes or hides).
    void SaveWindowState();
    /// The clock the quick date ranges read; tests fix "now".
    void SetClock(TClock clock);
    /// How the import window is shown when the store is empty and from the menu; tests replace it.
    using TImportWindowOpener = std::function<void(TAppMainForm* owner)>;
    void SetImportWindowOpener(TImportWindowOpener opener) { FOpenImportWindow = std::move(opener); }
    /// How a report kind's window and the export window open. Their menu entries and tool-bar buttons are
    /// enabled once an opener is set.
    using TReportWindowOpener = std::function<void(TAppMainForm* owner, int kind)>;
    using TWindowOpener = std::function<void(TAppMainForm* owner)>;
    void SetReportWindowOpener(TReportWindowOpener opener);
    void SetExportWindowOpener(TWindowOpener opener);

    /// The menu bar's and the tray menu's handlers (AppMainMenu.cpp).
    void miImportOrderListClick();
    void miUpdateItemTitleClick();
    void miSystemSetupClick();
    /// Ends the program, unlike the close box, which hides the window to the notification area.
    void miExitClick();
    void ShowReport(int kind);
    void miExportDataClick();
    void miHelpClick();
    void miAboutClick();
    /// A window asks for help with its help context; the help opens over that window.
    void ApplicationHelp(QWidget* asking, int helpContext);
    void TrayIconClick();
    /// The tray menu's 打开窗口 (the name is the entry's fixed name, N12).
    void N12Click();
    /// The tray menu's 退出系统 (entry N17).
    void N17Click();
    TTrayIconW* TrayIcon() const { return FTrayIcon; }
    /// A second start of the program asked for the window: it comes to the front from the notification area or
    /// minimised, and the files it named are offered for import.
    void ShowRequested(const QStringList& files);
    /// Switches the window, its reports and exports to another shop of the database (made when new), and
    /// remembers it for the window's next start.
    void SwitchShop(const QString& identity);
    /// The current shop's name (with its identity) in the title and the status bar.
    void ShowShop();
    /// Files handed to the window to import (from a second start or the command line): the import window opens
    /// with them.
    void ImportFilesGiven(const QStringList& files);
    /// The files of the last ImportFilesGiven, until the import window takes them.
    QStringList TakeGivenFiles();

signals:
    /// The window has closed for good: the program ends.
    void Closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    /// Files dropped on the window go to the import window.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    /// The first time the close box hides the window: a balloon saying the program still runs.
    void SayKeptInTray();

private:
    void BuildMainMenu();
    void BuildReportToolBar();
    void UpdateWindowEntries();
    void CreateTrayIcon();
    /// After a title merge: the choices reloaded, the chosen title kept while it exists.
    void ReloadItemTitles();
    /// Connects the layout's widgets to the handlers, all in one place.
    void ConnectWidgets();
    void BuildShortcuts();
    /// What the status list and the date pickers hold, for the controller to read.
    TFilterControls FilterControls() const;
    /// Shows these columns (full-set numbers, display order) at the seller's widths or wide enough for
    /// their usual values.
    void ApplyColumns(const QList<int>& columns);
    int DefaultColumnWidth(int section) const;
    void ShowSortIndicator();

public:
    /// The order to give the header for an arrow that shows that sort: ▲ smallest first, ▼ largest first.
    static Qt::SortOrder HeaderIndicatorOrder(Qt::SortOrder order);

private:
    /// The jump list wide enough for its longest entry, and never narrower than "第10000页" needs.
    void FitJumpList();
    void ShowEmptyHint(bool show);
    void LoadStoreChoices();
    void SetPickers(TDateTime start, TDateTime end);
    /// The search boxes show what is searched.
    void ShowSearch(const TFilterControls& search);
    void GoToPage(int page);
    void ShowFirstPage();
    /// The store read afresh (after an import, on another shop): filters reset, choices reloaded, page 1.
    void ReloadStore();
    /// One step of the day totals of an older program's large store, then the next shortly after, until they are
    /// whole: the first page never waits for them, the list reads the orders meanwhile.
    void BuildDayTotalsStep();
    /// Starts the store's upkeep a step at a time: the orders above the search index's mark (the newest imports)
    /// added to it, then the reports' stale day summaries built again.
    void StartUpkeepSteps();
    void BuildUpkeepStep();
    /// The list's context menu was asked for (a right click, or the menu key): the copy menu pops up there.
    void lvDataMouseDown(const QPoint& position);
    /// Drops the text search: a change of the other filters starts a new list.
    void ClearSearch();
    /// Enter in any of the three search boxes, not only the order number's: the same as 查询.
    void edtOrderIdKeyDown();
    int SelectedRow() const;

    QAction* miPaidOnly = nullptr; ///< 只计已付款订单: the status bar's totals (and the report window's choice)
    TDataModule1* FDataModule;
    TOrderListController FList;
    QString FStateFile;
    QStringList FColumnOrder; ///< column keys as the seller arranged them; empty for the usual order
    QHash<QString, int> FColumnWidths; ///< widths the seller set, by column key
    bool FApplyingColumns = false;
    bool FUpkeepStepping = false;
    std::unique_ptr<TEventSource> FEventSource;
    TImportWindowOpener FOpenImportWindow;
    TReportWindowOpener FOpenReportWindow;
    TWindowOpener FOpenExportWindow;
    QList<QObject*> FReportEntries;
    QList<QObject*> FExportEntries;
    TTrayIconW* FTrayIcon = nullptr;
    QMenu* PopupMenuTray = nullptr;
    bool FExitRequested = false;
    int FTrayNotices = 0; ///< balloons shown on hiding to the notification area
    QStringList FGivenFiles; ///< files handed over for import, until the import window takes them
    /// The three tool bars, each wrapping onto a second row in a narrow window.
    std::vector<std::unique_ptr<TToolBarWrap>> FToolBarWraps;

    QToolBar* ToolBar1 = nullptr;
    TOrderListModel* FListModel = nullptr;
};
