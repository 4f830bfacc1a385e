#include "AppMainForm.h"

#include "OrderCopy.h"
#include "OrderDetailsForm.h"
#include "OrderFilterControls.h"
#include "OrderListColumns.h"
#include "OrderListModel.h"
#include "OrderListPaging.h"
#include "OrderSort.h"
#include "base/EventManager.h"
#include "base/MessageBox.h"
#include "base/Utils2.h"
#include "import/ImportCVSForm.h"
#include "store/Config.h"
#include "store/OrderTable.h"
#include "ui/common/PopupMenuDate.h"
#include "ui/export/ExportDataForm.h"
#include "ui/reports/FormReport.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTimeEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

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
template <typename F> TScopeExit(F) -> TScopeExit<F>;
} // namespace

TAppMainForm::TAppMainForm(TDataModule1* dataModule, QWidget* parent)
    : QMainWindow(parent)
    , FDataModule(dataModule)
{
    setObjectName(QStringLiteral("AppMainForm"));
    setFont(chineseFont(14));
    resize(1013, 712);

    BuildMainMenu();
    BuildReportToolBar();
    BuildToolBars();
    BuildList();

    auto* statusBar1 = new QStatusBar(this);
    statusBar1->setObjectName(QStringLiteral("StatusBar1"));
    const int widths[4] = {260, 180, 600, 120};
    for (int i = 0; i < 4; ++i) {
        FStatusPanels[i] = new QLabel(statusBar1);
        FStatusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        // Fixed panels that clip their text, so a long text never widens the window.
        if (i == 2)
            FStatusPanels[i]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        else
            FStatusPanels[i]->setFixedWidth(widths[i]);
        statusBar1->addWidget(FStatusPanels[i], i == 2 ? 1 : 0);
    }
    setStatusBar(statusBar1);

    FOpenImportWindow = [this](TAppMainForm*) {
        TImportCVSForm importForm(FDataModule, this);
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
    FFilter = TOrderFilter();
    SetHeaderFontNormal();
    FEventSource = std::make_unique<TEventSource>(this);
    FEventSource->OnImportEvent = [this](TEventSource*, quint8 kind, int value) { HandleImportEvent(kind, value); };
    connect(TEventManager::Instance(), &TEventManager::SettingsChanged, this, &TAppMainForm::WMSettingsChanged);
}

TAppMainForm::~TAppMainForm() = default;

void TAppMainForm::BuildToolBars()
{
    auto toolBar = [this](const char* name) {
        auto* bar = new QToolBar(this);
        bar->setObjectName(QLatin1String(name));
        bar->setMovable(false);
        bar->setFloatable(false);
        bar->setFixedHeight(29);
        bar->toggleViewAction()->setEnabled(false);
        addToolBar(Qt::TopToolBarArea, bar);
        return bar;
    };
    auto button = [](QToolBar* bar, const char* name, const QString& caption, int width) {
        auto* b = new QPushButton(caption, bar);
        b->setObjectName(QLatin1String(name));
        b->setFixedWidth(width);
        bar->addWidget(b);
        return b;
    };

    ToolBar2 = toolBar("ToolBar2");
    auto searchEdit = [&](const char* name, const QString& placeholder, const QString& hint, int width) {
        auto* edit = new QLineEdit(ToolBar2);
        edit->setObjectName(QLatin1String(name));
        // A real placeholder: shown in grey, never part of what is typed or searched.
        edit->setPlaceholderText(placeholder);
        edit->setToolTip(hint);
        edit->setFixedWidth(width);
        edit->installEventFilter(this);
        ToolBar2->addWidget(edit);
        return edit;
    };
    edtOrderId =
        searchEdit("edtOrderId", TOrderFilterControls::OrderIdPlaceholder, QStringLiteral("输入订单号码进行查询"), 104);
    edtUsername = searchEdit(
        "edtUsername", TOrderFilterControls::UsernamePlaceholder, QStringLiteral("输入买家用户名进行查询"), 107);
    edtLogisticsID = searchEdit(
        "edtLogisticsID", TOrderFilterControls::LogisticsIdPlaceholder, QStringLiteral("输入快递单号进行查询"), 78);
    btnQueryOrder = button(ToolBar2, "btnQueryOrder", QStringLiteral("查询"), 57);

    auto datePicker = [this](const char* name, int width) {
        auto* picker = new QDateEdit(ToolBar2);
        picker->setObjectName(QLatin1String(name));
        picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        picker->setCalendarPopup(true);
        picker->setDate(QDate(1899, 12, 30));
        picker->setFixedWidth(width);
        ToolBar2->addWidget(picker);
        return picker;
    };
    auto timePicker = [this](const char* name, int width) {
        auto* picker = new QTimeEdit(ToolBar2);
        picker->setObjectName(QLatin1String(name));
        picker->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        picker->setFixedWidth(width);
        ToolBar2->addWidget(picker);
        return picker;
    };
    dtpStartDate = datePicker("dtpStartDate", 113);
    dtpStartTime = timePicker("dtpStartTime", 80);
    QPushButton* to = button(ToolBar2, "btnTo", QStringLiteral("至"), 33);
    to->setEnabled(false);
    dtpEndDate = datePicker("dtpEndDate", 116);
    dtpEndTime = timePicker("dtpEndTime", 87);
    btnQueryDateTime = button(ToolBar2, "btnQueryDateTime", QStringLiteral("过滤日期"), 81);
    btnFastQueryDate = new QToolButton(ToolBar2);
    btnFastQueryDate->setObjectName(QStringLiteral("btnFastQueryDate"));
    btnFastQueryDate->setArrowType(Qt::DownArrow);
    btnFastQueryDate->setFixedWidth(16);
    btnFastQueryDate->setToolTip(QStringLiteral("快速选择日期范围"));
    ToolBar2->addWidget(btnFastQueryDate);
    btnShowAllRecord = button(ToolBar2, "btnShowAllRecord", QStringLiteral("所有订单"), 94);
    QFont bold2 = btnShowAllRecord->font();
    bold2.setBold(true);
    btnShowAllRecord->setFont(bold2);
    QPalette navy = btnShowAllRecord->palette();
    navy.setColor(QPalette::ButtonText, QColor(0, 0, 128));
    btnShowAllRecord->setPalette(navy);
    addToolBarBreak();

    ToolBar3 = toolBar("ToolBar3");
    auto dropDown = [this](const char* name, int width) {
        auto* combo = new QComboBox(ToolBar3);
        combo->setObjectName(QLatin1String(name));
        combo->setFixedWidth(width);
        ToolBar3->addWidget(combo);
        return combo;
    };
    cbItemTitle = dropDown("cbItemTitle", 385);
    cbItemTitle->addItem(QStringLiteral("所有宝贝"));
    cbOrderStatus = dropDown("cbOrderStatus", 257);
    cbOrderStatus->addItem(QStringLiteral("交易成功"));
    btnFirst = button(ToolBar3, "btnFirst", QStringLiteral("首页"), 60);
    btnPrev = button(ToolBar3, "btnPrev", QStringLiteral("上一页"), 60);
    btnNext = button(ToolBar3, "btnNext", QStringLiteral("下一页"), 60);
    btnLast = button(ToolBar3, "btnLast", QStringLiteral("末页"), 60);
    cbJumpPage = dropDown("cbJumpPage", 80);
    FJumpPages = new TJumpPageModel(cbJumpPage);
    cbJumpPage->setModel(FJumpPages);
    // Sized by its fixed width, never by measuring thousands of entries.
    cbJumpPage->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbJumpPage->setMinimumContentsLength(6);
    if (auto* view = qobject_cast<QListView*>(cbJumpPage->view()))
        view->setUniformItemSizes(true);

    PopupMenuDate = new TPopupMenuDate(TDateRangeMenuKind::Main, this);
    PopupMenuDate->SetPickers(dtpStartDate, dtpStartTime, dtpEndDate, dtpEndTime);
    PopupMenuDate->SetOrderDates(&FFirstOrderDate, &FLastOrderDate);
    PopupMenuDate->AttachButton(btnFastQueryDate);
    PopupMenuDate->OnDateRangeChosen = [this] {
        ClearSearch();
        ShowFirstPage();
    };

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
}

void TAppMainForm::BuildList()
{
    lvData = new QTableView(this);
    lvData->setObjectName(QStringLiteral("lvData"));
    FListModel = new TOrderListModel(&FPageOrders, this);
    lvData->setModel(FListModel);
    lvData->setShowGrid(true);
    lvData->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvData->setSelectionMode(QAbstractItemView::SingleSelection);
    lvData->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvData->setWordWrap(false);
    lvData->setSortingEnabled(false);
    lvData->verticalHeader()->hide();
    lvData->verticalHeader()->setDefaultSectionSize(lvData->fontMetrics().height() + 6);
    lvData->horizontalHeader()->setSectionsMovable(false);
    lvData->horizontalHeader()->setSectionsClickable(true);
    lvData->horizontalHeader()->setHighlightSections(false);
    lvData->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lvData->setContextMenuPolicy(Qt::CustomContextMenu);
    setCentralWidget(lvData);
    // The list, not a search edit, has the focus when the window opens, so the placeholders stay.
    lvData->setFocus();

    PopupMenuItem = new QMenu(this);
    PopupMenuItem->setObjectName(QStringLiteral("PopupMenuItem"));

    connect(lvData->horizontalHeader(), &QHeaderView::sectionClicked, this, &TAppMainForm::lvDataColumnClick);
    connect(lvData, &QTableView::doubleClicked, this, &TAppMainForm::lvDataDblClick);
    connect(lvData, &QWidget::customContextMenuRequested, this, &TAppMainForm::lvDataMouseDown);
    connect(PopupMenuItem, &QMenu::triggered, this, &TAppMainForm::CopyMenuItemClick);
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
    setWindowTitle(TUtils2::GetAppTitle());
    const TConfig* config = TConfig::Instance();
    const QString databaseFile = TUtils2::ChooseDatabaseFile(config ? config->DataSource : QString());
    switch (FDataModule->OpenShopTable(databaseFile)) {
    case TDataModule1::TOpenShop::OpenFailed:
        TMessageBox::Error(this, QStringLiteral("读取数据库配置失败,请检查安装目录下的dbconfig.ini文件"));
        return false;
    case TDataModule1::TOpenShop::CreateFailed:
        TMessageBox::Error(this,
            QStringLiteral("创建数据文件失败,请联系QQ:") + (config ? config->SupportQQ : TConfig::DefaultSupportQQ));
        return false;
    case TDataModule1::TOpenShop::Ready:
        break;
    }
    if (FDataModule->GetOrderCount() < 1) {
        // Nothing to show yet: the list fills when the import reports that it has finished.
        FOpenImportWindow(this);
    } else {
        LoadStoreChoices();
        FCurrentPage = 1;
        LoadCurrentPage();
    }
    FStatusPanels[0]->setText(ShopIdentity());
    return true;
}

void TAppMainForm::LoadStoreChoices()
{
    LoadItemTitles();
    QStringList statuses;
    FDataModule->GetOrderStatusList(statuses);
    cbOrderStatus->clear();
    cbOrderStatus->addItems(statuses);
    cbOrderStatus->setCurrentIndex(0);
    FDataModule->GetFirstLastOrderDate(FFirstOrderDate, FLastOrderDate);
    SetPickers(FFirstOrderDate, FLastOrderDate);
}

void TAppMainForm::SetPickers(TDateTime start, TDateTime end)
{
    PopupMenuDate->ShowRange(start, end);
}

void TAppMainForm::BuildListColumns()
{
    const QList<int> columns = TOrderListColumns::Visible(TConfig::Instance());
    FListModel->SetColumns(columns);
    for (int i = 0; i < columns.size(); ++i)
        lvData->horizontalHeader()->resizeSection(i, TOrderListColumns::Column(columns[i]).Width);
}

void TAppMainForm::LoadItemTitles()
{
    QStringList titles;
    FDataModule->GetItemTitles(titles);
    cbItemTitle->clear();
    cbItemTitle->addItem(QStringLiteral("全部商品"));
    cbItemTitle->addItems(titles);
    if (cbItemTitle->count() > 0)
        cbItemTitle->setCurrentIndex(0);
}

void TAppMainForm::EnableToolBars(bool on)
{
    ToolBar1->setEnabled(on);
    ToolBar2->setEnabled(on);
    ToolBar3->setEnabled(on);
}

void TAppMainForm::ReadFilterControls()
{
    TFilterControls c;
    // The search the seller last asked for, which holds for every page of its result.
    c.OrderIdText = FSearch.OrderIdText;
    c.UsernameText = FSearch.UsernameText;
    c.LogisticsIdText = FSearch.LogisticsIdText;
    c.StatusIndex = cbOrderStatus->currentIndex();
    c.StatusText = cbOrderStatus->currentText();
    c.StartDate = dtpStartDate->date();
    c.StartTime = dtpStartTime->time();
    c.EndDate = dtpEndDate->date();
    c.EndTime = dtpEndTime->time();
    TOrderFilterControls::Read(c, FFilter);
}

void TAppMainForm::ClearSearch()
{
    FSearch = TFilterControls();
    edtOrderId->clear();
    edtUsername->clear();
    edtLogisticsID->clear();
}

void TAppMainForm::ResetFilters()
{
    ClearSearch();
    cbOrderStatus->setCurrentIndex(0);
    cbItemTitle->setCurrentIndex(0);
    SetPickers(FFirstOrderDate, FLastOrderDate);
    FFilter = TOrderFilter();
}

void TAppMainForm::ShowPageInfo(int rows, int total)
{
    FStatusPanels[1]->setText(TOrderListPaging::PageInfoText(rows, total, FCurrentPage, FPageCount));
    FJumpPages->SetPageCount(FPageCount);
    cbJumpPage->setCurrentIndex(FCurrentPage - 1);
}

void TAppMainForm::LoadCurrentPage()
{
    FListModel->Clear();
    FPageOrders.clear();
    // Disabling the tool bars takes the focus from a search edit; it goes back there afterwards.
    QPointer<QWidget> focused = QApplication::focusWidget();
    EnableToolBars(false);
    TScopeExit enableAgain {[this, focused] {
        EnableToolBars(true);
        if (focused && focused->window() == this && !focused->hasFocus())
            focused->setFocus(Qt::OtherFocusReason);
    }};

    ReadFilterControls();
    int total = 0;
    TOrderTotals totals;
    const int rows = FDataModule->QueryOrderPage(FPageOrders, FCurrentPage, FFilter, total, totals);
    FListModel->SetItemCount(rows);
    FPageCount = FDataModule->GetPageCount(total);
    ShowPageInfo(rows, total);
    if (FCurrentPage == 1)
        FStatusPanels[2]->setText(TOrderListPaging::TotalsText(totals));
}

void TAppMainForm::SetHeaderFontNormal()
{
    QFont font = lvData->horizontalHeader()->font();
    font.setBold(false);
    font.setUnderline(false);
    lvData->horizontalHeader()->setFont(font);
}

void TAppMainForm::HandleImportEvent(quint8 kind, int)
{
    if (kind != ImportFinished)
        return;
    FCurrentPage = 1;
    FPageCount = 1;
    ResetFilters();
    LoadStoreChoices();
    FCurrentPage = 1;
    LoadCurrentPage();
}

void TAppMainForm::WMSettingsChanged(int code)
{
    if (code == SettingsSaved) {
        BuildListColumns();
    } else if (code == AllOrdersCleared) {
        FCurrentPage = 1;
        FPageCount = 1;
        LoadCurrentPage();
    }
}

void TAppMainForm::GoToPage(int page)
{
    if (page < 1)
        return;
    FCurrentPage = page;
    LoadCurrentPage();
}

void TAppMainForm::ShowFirstPage()
{
    FCurrentPage = 1;
    FPageCount = 1;
    LoadCurrentPage();
}

void TAppMainForm::btnFirstClick()
{
    GoToPage(TOrderListPaging::First(FCurrentPage, FPageCount));
}

void TAppMainForm::btnPrevClick()
{
    GoToPage(TOrderListPaging::Prev(FCurrentPage, FPageCount));
}

void TAppMainForm::btnNextClick()
{
    GoToPage(TOrderListPaging::Next(FCurrentPage, FPageCount));
}

void TAppMainForm::btnLastClick()
{
    GoToPage(TOrderListPaging::Last(FCurrentPage, FPageCount));
}

void TAppMainForm::cbJumpPageChange(int index)
{
    GoToPage(TOrderListPaging::Jump(FCurrentPage, FPageCount, index));
}

void TAppMainForm::lvDataColumnClick(int section)
{
    const QString caption = FListModel->headerData(section, Qt::Horizontal).toString();
    if (!TOrderSort::Sort(FPageOrders, caption, SortAscending))
        return;
    FListModel->RowsReordered();
    SortAscending = !SortAscending;
}

int TAppMainForm::SelectedRow() const
{
    const QModelIndexList rows = lvData->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TAppMainForm::lvDataDblClick()
{
    const int row = SelectedRow();
    if (row < 0 || row >= FPageOrders.size())
        return;
    TOrderDetailsForm details;
    details.Fill(FPageOrders[row]);
    details.exec();
}

void TAppMainForm::lvDataMouseDown(const QPoint& position)
{
    PopupMenuItemPopup();
    if (!PopupMenuItem->isEmpty())
        PopupMenuItem->popup(lvData->viewport()->mapToGlobal(position));
}

void TAppMainForm::PopupMenuItemPopup()
{
    PopupMenuItem->clear();
    const int row = SelectedRow();
    if (row < 0)
        return;
    QStringList texts = FListModel->RowTexts(row);
    const QString orderId = texts.isEmpty() ? QString() : texts.takeFirst();
    for (const TCopyMenuEntry& entry : TOrderCopy::CopyMenuEntries(orderId, texts)) {
        if (entry.Separator) {
            PopupMenuItem->addSeparator();
            continue;
        }
        // Shown as it stands: an "&" in a title is no accelerator.
        QAction* action =
            PopupMenuItem->addAction(QString(entry.Caption).replace(QLatin1Char('&'), QLatin1String("&&")));
        action->setObjectName(entry.Name);
        action->setData(entry.Caption);
        action->setEnabled(entry.Enabled);
    }
}

void TAppMainForm::CopyMenuItemClick(QAction* action)
{
    if (!action || !action->isEnabled())
        return;
    const QString caption = action->data().toString();
    if (caption.isEmpty())
        return;
    TUtils2::CopyTextToClipboard(caption);
    TMessageBox::Information(this, TOrderCopy::CopiedMessage, TOrderCopy::CopiedCaption);
}

bool TAppMainForm::eventFilter(QObject* watched, QEvent* event)
{
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (!edit || (edit != edtOrderId && edit != edtUsername && edit != edtLogisticsID))
        return QMainWindow::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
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
    FSearch.OrderIdText = edtOrderId->text().trimmed();
    FSearch.UsernameText = edtUsername->text().trimmed();
    FSearch.LogisticsIdText = edtLogisticsID->text().trimmed();
    edtOrderId->setText(FSearch.OrderIdText);
    edtUsername->setText(FSearch.UsernameText);
    edtLogisticsID->setText(FSearch.LogisticsIdText);
    ShowFirstPage();
}

void TAppMainForm::btnQueryDateTimeClick()
{
    ClearSearch();
    ShowFirstPage();
}

void TAppMainForm::btnShowAllRecordClick()
{
    FCurrentPage = 1;
    FPageCount = 1;
    ResetFilters();
    LoadCurrentPage();
}

void TAppMainForm::cbItemTitleChange(int index)
{
    ClearSearch();
    FCurrentPage = 1;
    FPageCount = 1;
    FFilter.ItemTitle = TOrderFilterControls::ItemTitleFilter(index, cbItemTitle->itemText(index));
    LoadCurrentPage();
}

void TAppMainForm::cbOrderStatusChange(int)
{
    ClearSearch();
    ShowFirstPage();
}

void TAppMainForm::miImportOrderListClick()
{
    FOpenImportWindow(this);
}

void TAppMainForm::ShowReportForm(quint8 kind)
{
    TFormReport::ShowReportForm(FDataModule, kind, this);
}
