/*
 * Runs the main order-list window: menus, tool bars, a table model over the orders FList holds for
 * the current page, and filter, search and paging controls that all end in LoadCurrentPage.
 * FormCreate, called after construction, restores the saved geometry and columns, opens the shop's
 * store, then either opens the import window or loads page 1. Import-finished events reload the
 * store. Timer-driven steps build day totals, the search index and the report days without waiting
 * on another writer. The import, report and export windows open through replaceable function
 * fields.
 */
#include "AppMainForm.h"

#include "FolderWatchRun.h"
#include "OrderListModel.h"
#include "base/EventManager.h"
#include "base/MessageBox.h"
#include "base/Utils2.h"
#include "browse/MainWindowState.h"
#include "browse/OrderListColumns.h"
#include "browse/OrderListPaging.h"
#include "store/Config.h"
#include "store/DayTotals.h"
#include "store/OrderMoney.h"
#include "store/OrderTable.h"
#include "store/ReportDays.h"
#include "store/SearchIndex.h"
#include "store/StoreCheck.h"
#include "ui/common/DroppedFiles.h"
#include "ui/common/PopupMenuDate.h"
#include "ui/common/ToolBarWrap.h"
#include "ui/common/WidgetBuilders.h"
#include "ui/export/ExportDataForm.h"
#include "ui/import/ImportCVSForm.h"
#include "ui/reports/FormReport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableView>
#include <QTimeEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

// The later families are fallbacks for systems that lack the earlier ones.
QFont chineseFont(int pixelSize)
{
    QFont font;
    font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("WenQuanYi Micro Hei")});
    font.setPixelSize(pixelSize);
    return font;
}

/// Runs at scope exit, so the tool bars come back on even when a load goes wrong.
template <typename F> struct TScopeExit
{
    F Action;
    ~TScopeExit() { Action(); }
};
// Deduces F from the lambda, so `TScopeExit enableAgain {...}` needs no type written out.
template <typename F> TScopeExit(F) -> TScopeExit<F>;

// Matches both the main Return key and the keypad Enter.
bool isEnter(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}
} // namespace

TAppMainForm::TAppMainForm(TDataModule1* dataModule, QWidget* parent)
    : QMainWindow(parent)
    , FDataModule(dataModule)
    , FList(dataModule)
{
    setObjectName(QStringLiteral("AppMainForm"));
    setAcceptDrops(true);
    setFont(chineseFont(14));
    resize(DefaultWidth, DefaultHeight);

    BuildMainMenu();
    BuildReportToolBar();
    // The model reads the page's orders straight from FList; LoadCurrentPage clears it before
    // FList drops the page.
    FListModel = new TOrderListModel(&FList.PageOrders(), this);
    TAppMainLayout::Build(this, FListModel);
    // One wrap per tool bar; FitJumpList and resizeEvent make each one fit the window width.
    for (QToolBar* bar : {ToolBar1, ToolBar2, ToolBar3})
        FToolBarWraps.push_back(std::make_unique<TToolBarWrap>(this, bar));
    // Must follow the wraps being created, since it fits each of them.
    FitJumpList();
    ConnectWidgets();
    BuildShortcuts();

    // The import window is modal and built on the stack, so exec returns only after it closes.
    // Files handed over earlier are passed to it, and its help requests are raised with the import
    // window as the parent.
    FOpenImportWindow = [this](TAppMainForm*) {
        TImportCVSForm importForm(FDataModule, this);
        importForm.SelectFiles(TakeGivenFiles());
        connect(&importForm, &TImportCVSForm::HelpRequested, this,
            [this, &importForm](int helpContext) { ApplicationHelp(&importForm, helpContext); });
        importForm.exec();
    };
    // The report and export windows belong to this program; tests may give other openers.
    FOpenReportWindow = [](TAppMainForm* owner, int kind) { owner->ShowReportForm(quint8(kind)); };
    FOpenExportWindow = [this](TAppMainForm* owner) { ShowExportForm(FDataModule, owner); };
    UpdateWindowEntries();
    CreateTrayIcon();

    BuildListColumns();
    FList.ResetFilter();
    SetHeaderFontNormal();
    FEventSource = std::make_unique<TEventSource>(this);
    // Import events reach the list here, including the ImportFinished sent after an import run is
    // taken back.
    FEventSource->OnImportEvent = [this](TEventSource*, quint8 kind, int value) { HandleImportEvent(kind, value); };
    connect(TEventManager::Instance(), &TEventManager::SettingsChanged, this, &TAppMainForm::WMSettingsChanged);
    // Geometry, column order and widths are written when the application is about to quit.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &TAppMainForm::SaveWindowState);
}

TAppMainForm::~TAppMainForm() = default;

void TAppMainForm::ConnectWidgets()
{
    const QList<QLineEdit*> searchEdits {edtOrderId, edtUsername, edtLogisticsID};
    for (QLineEdit* edit : searchEdits) {
        edit->installEventFilter(this);
        // One search at a time: typing into one box clears the others, so no text left in another box decides
        // what is found.
        connect(edit, &QLineEdit::textEdited, this, [edit, searchEdits] {
            for (QLineEdit* other : searchEdits)
                if (other != edit)
                    other->clear();
        });
    }
    // The combo box is filtered for focus-in and its line edit for Enter and focus-out; see
    // eventFilter.
    cbJumpPage->lineEdit()->installEventFilter(this);
    cbJumpPage->installEventFilter(this);
    lvData->installEventFilter(this);

    PopupMenuDate->SetPickers(dtpStartDate, dtpStartTime, dtpEndDate, dtpEndTime);
    PopupMenuDate->SetOrderDates(FList.FirstOrderDateValue(), FList.LastOrderDateValue());
    PopupMenuDate->AttachButton(btnFastQueryDate);
    // Choosing a date range drops any search and shows page 1.
    PopupMenuDate->OnDateRangeChosen = [this] {
        ClearSearch();
        ShowFirstPage();
    };

    // 只计已付款订单: the setting the report window shares, read once here.
    const TConfig* config = TConfig::Instance();
    // Checked only when a config exists and the setting reads "1"; anything else leaves the box
    // unchecked.
    miPaidOnly->setChecked(config && config->Extra(OrderMoney::PaidOnlySettingKey()) == QLatin1String("1"));
    // The list query learns the choice before any page or totals are loaded.
    FDataModule->ListQuery().SetPaidOnlyTotals(miPaidOnly->isChecked());
    statusBar()->addAction(miPaidOnly);
    connect(miPaidOnly, &QAction::toggled, this, &TAppMainForm::miPaidOnlyClick);

    connect(btnQueryOrder, &QPushButton::clicked, this, &TAppMainForm::btnQueryOrderClick);
    connect(btnQueryDateTime, &QPushButton::clicked, this, &TAppMainForm::btnQueryDateTimeClick);
    connect(btnShowAllRecord, &QPushButton::clicked, this, &TAppMainForm::btnShowAllRecordClick);
    connect(cbItemTitle, &QComboBox::activated, this, &TAppMainForm::cbItemTitleChange);
    connect(cbOrderStatus, &QComboBox::activated, this, &TAppMainForm::cbOrderStatusChange);
    connect(btnFirst, &QPushButton::clicked, this, &TAppMainForm::btnFirstClick);
    connect(btnPrev, &QPushButton::clicked, this, &TAppMainForm::btnPrevClick);
    connect(btnNext, &QPushButton::clicked, this, &TAppMainForm::btnNextClick);
    connect(btnLast, &QPushButton::clicked, this, &TAppMainForm::btnLastClick);
    connect(cbJumpPage, &QComboBox::activated, this, &TAppMainForm::cbJumpPageChange);
    connect(btnEmptyImport, &QPushButton::clicked, this, &TAppMainForm::miImportOrderListClick);

    QHeaderView* header = lvData->horizontalHeader();
    connect(header, &QHeaderView::sectionClicked, this, &TAppMainForm::lvDataColumnClick);
    connect(header, &QHeaderView::sectionMoved, this, [this](int, int from, int to) { lvDataColumnMoved(from, to); });
    // Widths are stored under the column's key rather than its position, so they stay with the
    // column when columns are moved.
    connect(header, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        // Only the seller's own drags are kept; the widths the window sets itself follow the content.
        if (!FApplyingColumns && section >= 0 && section < FListModel->Columns().size())
            FColumnWidths.insert(TOrderListColumns::Key(FListModel->Columns().at(section)), size);
    });
    connect(lvData, &QTableView::doubleClicked, this, &TAppMainForm::lvDataDblClick);
    connect(lvData, &QWidget::customContextMenuRequested, this, &TAppMainForm::lvDataMouseDown);
    connect(PopupMenuItem, &QMenu::triggered, this, &TAppMainForm::CopyMenuItemClick);
}

void TAppMainForm::BuildShortcuts()
{
    // A window shortcut works wherever the focus is inside this window.
    auto shortcut = [this](const char* name, const QKeySequence& keys, void (TAppMainForm::*handler)()) {
        auto* action = new QAction(this);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        connect(action, &QAction::triggered, this, handler);
    };
    shortcut("actPrevPage", QKeySequence(Qt::CTRL | Qt::Key_PageUp), &TAppMainForm::btnPrevClick);
    shortcut("actNextPage", QKeySequence(Qt::CTRL | Qt::Key_PageDown), &TAppMainForm::btnNextClick);
    btnPrev->setToolTip(QStringLiteral("上一页 (Ctrl+PgUp)"));
    btnNext->setToolTip(QStringLiteral("下一页 (Ctrl+PgDn)"));
}

QLabel* TAppMainForm::StatusPanel(int index) const
{
    return FStatusPanels[index];
}

void TAppMainForm::SetClock(TClock clock)
{
    PopupMenuDate->SetClock(std::move(clock));
}

bool TAppMainForm::FormCreate()
{
    const TConfig* config = TConfig::Instance();
    // The state file is derived only when none is set yet, and it sits next to the config file.
    if (FStateFile.isEmpty() && config)
        FStateFile = TMainWindowState::FileNameBeside(config->FileName());
    TMainWindowState state;
    state.Load(FStateFile);
    // Empty geometry, when nothing was saved or read, keeps the default size set in the
    // constructor.
    if (!state.Geometry.isEmpty())
        restoreGeometry(state.Geometry);
    FColumnOrder = state.ColumnOrder;
    FColumnWidths = state.ColumnWidths;
    // Rebuilt now that the saved order and widths are loaded.
    BuildListColumns();

    const QString databaseFile = TUtils2::ChooseDatabaseFile(config ? config->DataSource : QString());
    switch (FDataModule->OpenShopTable(databaseFile)) {
    case TDataModule1::TOpenShop::OpenFailed:
        // The settings only name the file; what failed is the file itself, as SQLite says.
        TMessageBox::Error(this,
            QStringLiteral("无法打开数据库文件 %1: %2")
                .arg(QDir::toNativeSeparators(databaseFile), FDataModule->LastError()));
        // Returns false before any folder watch, page load or background step has started.
        return false;
    case TDataModule1::TOpenShop::CreateFailed:
        TMessageBox::Error(this,
            QStringLiteral("创建数据文件失败,请联系QQ:") + (config ? config->SupportQQ : TConfig::DefaultSupportQQ));
        return false;
    case TDataModule1::TOpenShop::Ready:
        break;
    }
    // Order files downloaded while the program runs are imported when the settings say so.
    (new TFolderWatchRun(FDataModule, FTrayIcon, this))->ApplySettings();
    // With an empty store the import window opens modally here; once it closes, the empty hint
    // shows when there is still no current page (below 1).
    if (!FList.StoreHasOrders()) {
        // Nothing to show yet: the list fills when the import reports that it has finished.
        FOpenImportWindow(this);
        ShowEmptyHint(FList.CurrentPage() < 1);
    } else {
        LoadStoreChoices();
        FList.SetPage(1);
        LoadCurrentPage();
    }
    ShowShop();
    // A zero-delay timer starts the day-totals build, so FormCreate returns first.
    if (!TDayTotals(FDataModule->Database(), GetOrderTableName()).IsReady())
        QTimer::singleShot(0, this, &TAppMainForm::BuildDayTotalsStep);
    StartUpkeepSteps();
    return true;
}

void TAppMainForm::BuildDayTotalsStep()
{
    TSqliteDatabase& db = FDataModule->Database();
    // Never waits for another writer (an import): the step is tried again a second later.
    db.SetBusyTimeout(0);
    bool done = false;
    const bool stepped = TDayTotals(db, GetOrderTableName()).BuildStep(done);
    db.SetBusyTimeout(TSqliteDatabase::DefaultBusyTimeoutMs);
    if (!done)
        QTimer::singleShot(stepped ? 20 : 1000, this, &TAppMainForm::BuildDayTotalsStep);
}

void TAppMainForm::StartUpkeepSteps()
{
    // Keeps a single chain of steps; ReloadStore calls this after every import, possibly while a
    // chain is still running.
    if (FUpkeepStepping)
        return;
    FUpkeepStepping = true;
    QTimer::singleShot(200, this, &TAppMainForm::BuildUpkeepStep);
}

void TAppMainForm::BuildUpkeepStep()
{
    // Nothing to index yet (the next import starts the steps again), or a store found damaged, which nothing but
    // a repair or a restore may write.
    const QString table = GetOrderTableName();
    if (!FDataModule->Connected() || !FDataModule->TableExists(table)
        || TStoreCheck::FoundDamaged(FDataModule->DatabaseFile())) {
        // Clearing the flag lets the next StartUpkeepSteps begin a new chain.
        FUpkeepStepping = false;
        return;
    }
    TSqliteDatabase& db = FDataModule->Database();
    // As the day totals: never waits for another writer, tried again a second later.
    db.SetBusyTimeout(0);
    // The search index first (a search waits on it), then the reports' day summaries: the days an import or
    // another change made stale, or a store's first build.
    TSearchIndex index(db, table);
    // The index is in place if it is already usable or can be created now.
    const bool inPlace = index.IsUsable() || index.Create();
    bool indexed = !inPlace; // an SQLite without its full-text module: the searches read every text
    // Without an index both flags are true and the report days step at once. With one, BuildStep
    // sets `indexed` only when indexing is complete, and the report days wait until then.
    bool stepped = !inPlace || index.BuildStep(indexed);
    bool done = false;
    // `stepped` now reflects the report-days step, which sets the delay before the next try.
    if (indexed)
        stepped = TReportDays(db, table).BuildStep(done);
    db.SetBusyTimeout(TSqliteDatabase::DefaultBusyTimeoutMs);
    // Only the report days can end the chain, so it stops once the day summaries are built.
    if (done)
        FUpkeepStepping = false;
    else
        QTimer::singleShot(stepped ? 20 : 1000, this, &TAppMainForm::BuildUpkeepStep);
}

void TAppMainForm::SaveWindowState()
{
    // With no state file, from no config and none set, nothing is saved.
    if (FStateFile.isEmpty())
        return;
    TMainWindowState state;
    state.Geometry = saveGeometry();
    state.ColumnOrder = FColumnOrder;
    state.ColumnWidths = FColumnWidths;
    state.Save(FStateFile);
}

bool TAppMainForm::EmptyHintShown() const
{
    return FListArea->currentWidget() == FEmptyHint;
}

void TAppMainForm::ShowEmptyHint(bool show)
{
    const bool listHadFocus = lvData->hasFocus();
    FListArea->setCurrentWidget(show ? FEmptyHint : lvData);
    // Focus returns to the list only if it had the focus before the hint was shown.
    if (!show && listHadFocus)
        lvData->setFocus();
}

void TAppMainForm::LoadStoreChoices()
{
    LoadItemTitles();
    const QStringList statuses = FList.ReadStoreChoices();
    cbOrderStatus->clear();
    cbOrderStatus->addItems(statuses);
    cbOrderStatus->setCurrentIndex(0);
    SetPickers(FList.FirstOrderDate(), FList.LastOrderDate());
}

void TAppMainForm::SetPickers(TDateTime start, TDateTime end)
{
    PopupMenuDate->ShowRange(start, end);
}

void TAppMainForm::LoadItemTitles()
{
    cbItemTitle->clear();
    cbItemTitle->addItems(FList.ItemTitleChoices());
    if (cbItemTitle->count() > 0)
        cbItemTitle->setCurrentIndex(0);
}

void TAppMainForm::EnableToolBars(bool on)
{
    ToolBar1->setEnabled(on);
    ToolBar2->setEnabled(on);
    ToolBar3->setEnabled(on);
}

TFilterControls TAppMainForm::FilterControls() const
{
    TFilterControls c;
    c.StatusIndex = cbOrderStatus->currentIndex();
    c.StatusText = cbOrderStatus->currentText();
    c.StartDate = dtpStartDate->date();
    c.StartTime = dtpStartTime->time();
    c.EndDate = dtpEndDate->date();
    c.EndTime = dtpEndTime->time();
    return c;
}

void TAppMainForm::ReadFilterControls()
{
    FList.ReadFilter(FilterControls());
}

void TAppMainForm::ShowSearch(const TFilterControls& search)
{
    edtOrderId->setText(search.OrderIdText);
    edtUsername->setText(search.UsernameText);
    edtLogisticsID->setText(search.LogisticsIdText);
}

void TAppMainForm::ClearSearch()
{
    FList.ClearSearch();
    edtOrderId->clear();
    edtUsername->clear();
    edtLogisticsID->clear();
}

void TAppMainForm::ResetFilters()
{
    ClearSearch();
    cbOrderStatus->setCurrentIndex(0);
    cbItemTitle->setCurrentIndex(0);
    SetPickers(FList.FirstOrderDate(), FList.LastOrderDate());
    FList.ResetFilter();
}

void TAppMainForm::ShowPageInfo(int rows, int total)
{
    const int page = FList.CurrentPage();
    // Panel 1 holds the page information and panel 2 the totals (see LoadCurrentPage).
    FStatusPanels[1]->setText(TOrderListPaging::PageInfoText(rows, total, page, FList.PageCount()));
    FJumpPages->SetPageCount(FList.PageCount());
    // Page 0 gives index -1, which clears the box, and the edit text is emptied to match.
    cbJumpPage->setCurrentIndex(page - 1);
    cbJumpPage->setEditText(page >= 1 ? TOrderListPaging::JumpPageText(page) : QString());
    FitJumpList();
}

void TAppMainForm::FitJumpList()
{
    // The width is sized for at least 10000 pages, so with 37 pages the box does not widen as the
    // count grows to that size.
    const QString widest = TOrderListPaging::JumpPageText(qMax(FList.PageCount(), 10000));
    cbJumpPage->setFixedWidth(qMax(80, ComboBoxWidthForText(cbJumpPage, widest)));
    for (const auto& wrap : FToolBarWraps)
        wrap->Fit(width());
}

void TAppMainForm::dragEnterEvent(QDragEnterEvent* event)
{
    if (!DroppedFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TAppMainForm::dropEvent(QDropEvent* event)
{
    const QStringList files = DroppedFiles(event->mimeData());
    if (files.isEmpty())
        return;
    event->acceptProposedAction();
    // After the drop has ended: the import window is modal.
    QTimer::singleShot(0, this, [this, files] { ImportFilesGiven(files); });
}

void TAppMainForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // Uses the new width from the event for the wraps.
    for (const auto& wrap : FToolBarWraps)
        wrap->Fit(event->size().width());
}

void TAppMainForm::LoadCurrentPage()
{
    // The model and the page are emptied before loading, so the view never shows rows from the
    // previous page.
    FListModel->Clear();
    FList.ClearPage();
    // Disabling the tool bars takes the focus from a search edit; it goes back there afterwards.
    QPointer<QWidget> focused = QApplication::focusWidget();
    EnableToolBars(false);
    // Runs on every exit from this function. Focus goes back only if the widget still exists
    // (QPointer becomes null when it is deleted), belongs to this window and has lost the focus.
    TScopeExit enableAgain {[this, focused] {
        EnableToolBars(true);
        if (focused && focused->window() == this && !focused->hasFocus())
            focused->setFocus(Qt::OtherFocusReason);
    }};

    const TOrderPage page = FList.LoadCurrentPage(FilterControls());
    FListModel->SetItemCount(page.Rows);
    ShowSortIndicator();
    ShowEmptyHint(page.StoreEmpty);
    // The no-match label shows only when the store has orders but the filter found none; an empty
    // store shows the empty hint instead.
    lbNoMatch->setVisible(!page.StoreEmpty && page.Rows == 0);
    ShowPageInfo(page.Rows, page.Total);
    // When the load read no totals, the totals panel keeps its previous text.
    if (page.TotalsRead)
        FStatusPanels[2]->setText(
            (FDataModule->ListQuery().PaidOnlyTotals() ? QStringLiteral("已付款订单 ") : QString())
            + TOrderListPaging::TotalsText(page.Totals));
}

void TAppMainForm::miPaidOnlyClick()
{
    FDataModule->ListQuery().SetPaidOnlyTotals(miPaidOnly->isChecked());
    // Remembered at once, for the report window and the next start; a settings file that cannot be written only
    // loses the choice.
    if (TConfig* config = TConfig::Instance()) {
        config->SetExtra(
            OrderMoney::PaidOnlySettingKey(), miPaidOnly->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
        config->Save();
    }
    // The page reloads only while a store is open; the choice is still saved without one.
    if (FDataModule->Connected())
        LoadCurrentPage();
}

void TAppMainForm::HandleImportEvent(quint8 kind, int)
{
    // Every other kind is ignored, and so is the value.
    if (kind == ImportFinished)
        ReloadStore();
}

void TAppMainForm::ReloadStore()
{
    // Back to page 1 and default filters, then the choices and date range are read again from the
    // changed store; the upkeep steps restart because the import made days stale.
    FList.Restart();
    ResetFilters();
    LoadStoreChoices();
    LoadCurrentPage();
    StartUpkeepSteps();
}

void TAppMainForm::WMSettingsChanged(int code)
{
    // SettingsSaved rebuilds the columns and AllOrdersCleared shows page 1; other codes are
    // ignored.
    if (code == SettingsSaved) {
        BuildListColumns();
    } else if (code == AllOrdersCleared) {
        ShowFirstPage();
    }
}

void TAppMainForm::GoToPage(int page)
{
    // A page loads only when SetPage accepts it.
    if (FList.SetPage(page))
        LoadCurrentPage();
}

void TAppMainForm::ShowFirstPage()
{
    FList.Restart();
    LoadCurrentPage();
}

void TAppMainForm::btnFirstClick()
{
    GoToPage(TOrderListPaging::First(FList.CurrentPage(), FList.PageCount()));
}

void TAppMainForm::btnPrevClick()
{
    GoToPage(TOrderListPaging::Prev(FList.CurrentPage(), FList.PageCount()));
}

void TAppMainForm::btnNextClick()
{
    GoToPage(TOrderListPaging::Next(FList.CurrentPage(), FList.PageCount()));
}

void TAppMainForm::btnLastClick()
{
    GoToPage(TOrderListPaging::Last(FList.CurrentPage(), FList.PageCount()));
}

void TAppMainForm::cbJumpPageChange(int index)
{
    GoToPage(TOrderListPaging::Jump(FList.CurrentPage(), FList.PageCount(), index));
}

void TAppMainForm::cbJumpPageKeyDown()
{
    const int current = FList.CurrentPage();
    const int page = TOrderListPaging::TypedPage(cbJumpPage->currentText(), current, FList.PageCount());
    // A page is valid only when TypedPage returns above 0; anything else puts back the current
    // page's text, or empty text when there is no page.
    if (page > 0)
        GoToPage(page);
    else
        cbJumpPage->setEditText(current >= 1 ? TOrderListPaging::JumpPageText(current) : QString());
}

bool TAppMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lvData && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter, alone or with only the keypad flag, opens the row as a double click would; Enter
        // with Ctrl or Shift passes on.
        if (isEnter(key) && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            lvDataDblClick();
            return true;
        }
        // Copy is handled here and not passed on to the table.
        if (key->matches(QKeySequence::Copy)) {
            CopySelectedRow();
            return true;
        }
    }
    // Entering the box selects the page shown, so a number typed replaces it. The edit hears its focus through
    // the box, and after a click has placed its cursor.
    if (cbJumpPage && watched == cbJumpPage && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, cbJumpPage->lineEdit(), &QLineEdit::selectAll);
    if (cbJumpPage && watched == cbJumpPage->lineEdit()) {
        if (event->type() == QEvent::KeyPress && isEnter(static_cast<QKeyEvent*>(event))) {
            cbJumpPageKeyDown();
            return true;
        }
        // A number typed but not confirmed gives way to the page shown.
        if (event->type() == QEvent::FocusOut && FList.CurrentPage() >= 1)
            cbJumpPage->setEditText(TOrderListPaging::JumpPageText(FList.CurrentPage()));
    }
    auto* edit = qobject_cast<QLineEdit*>(watched);
    // Past this point only the three search boxes are handled; every other widget goes to the base
    // filter.
    if (!edit || (edit != edtOrderId && edit != edtUsername && edit != edtLogisticsID))
        return QMainWindow::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        // Enter in any of the three boxes runs the same search as the button.
        if (isEnter(static_cast<QKeyEvent*>(event))) {
            edtOrderIdKeyDown();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TAppMainForm::edtOrderIdKeyDown()
{
    btnQueryOrderClick();
}

void TAppMainForm::btnQueryOrderClick()
{
    // The search holds for every page of its result, and its boxes show what was searched, until a change of
    // the other filters drops it.
    ShowSearch(FList.Search(edtOrderId->text(), edtUsername->text(), edtLogisticsID->text()));
    ShowFirstPage();
}

void TAppMainForm::btnQueryDateTimeClick()
{
    ClearSearch();
    ShowFirstPage();
}

void TAppMainForm::btnShowAllRecordClick()
{
    FList.Restart();
    ResetFilters();
    LoadCurrentPage();
}

void TAppMainForm::cbItemTitleChange(int index)
{
    ClearSearch();
    FList.Restart();
    // The search is cleared and paging restarts before the title is chosen, so the new filter
    // begins on page 1.
    FList.ChooseItemTitle(index, cbItemTitle->itemText(index));
    LoadCurrentPage();
}

void TAppMainForm::cbOrderStatusChange(int)
{
    // The index is not used; LoadCurrentPage reads the status from the box through FilterControls.
    ClearSearch();
    ShowFirstPage();
}

void TAppMainForm::miImportOrderListClick()
{
    // The empty-store button uses the same opener, so a replaced opener also covers it.
    FOpenImportWindow(this);
}

void TAppMainForm::ShowReportForm(quint8 kind)
{
    TFormReport::ShowReportForm(FDataModule, kind, this);
}
