#include "AppMainForm.h"

#include "MainWindowState.h"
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
#include "store/Config.h"
#include "store/OrderTable.h"
#include "ui/common/PopupMenuDate.h"
#include "ui/export/ExportDataForm.h"
#include "ui/import/ImportCVSForm.h"
#include "ui/reports/FormReport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <QTimeEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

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

/// A status bar panel as wide as its text; in a window made narrower than that it shortens the text with
/// "…" rather than cutting it off.
class TStatusPanel : public QLabel
{
public:
    using QLabel::QLabel;

    QSize minimumSizeHint() const override
    {
        QSize size = QLabel::minimumSizeHint();
        size.setWidth(qMin(size.width(), 16));
        return size;
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        const QRect area = contentsRect();
        if (fontMetrics().horizontalAdvance(text()) <= area.width()) {
            QLabel::paintEvent(event);
            return;
        }
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        painter.drawText(area, int(alignment()), fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
    }
};

bool isEnter(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}
} // namespace

TAppMainForm::TAppMainForm(TDataModule1* dataModule, QWidget* parent)
    : QMainWindow(parent)
    , FDataModule(dataModule)
{
    setObjectName(QStringLiteral("AppMainForm"));
    setFont(chineseFont(14));
    resize(DefaultWidth, DefaultHeight);

    BuildMainMenu();
    BuildReportToolBar();
    BuildToolBars();
    BuildList();
    BuildShortcuts();

    auto* statusBar1 = new QStatusBar(this);
    statusBar1->setObjectName(QStringLiteral("StatusBar1"));
    // Each panel as wide as its text, the totals taking what is left; a long text never widens the window.
    for (int i = 0; i < 4; ++i) {
        FStatusPanels[i] = new TStatusPanel(statusBar1);
        FStatusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        FStatusPanels[i]->setContentsMargins(4, 0, 6, 0);
        statusBar1->addWidget(FStatusPanels[i], i == 2 ? 1 : 0);
    }
    // Nothing is ever written in the last panel.
    FStatusPanels[3]->hide();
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
    connect(qApp, &QCoreApplication::aboutToQuit, this, &TAppMainForm::SaveWindowState);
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
        // The zero date-time means no date: shown blank, not as 1899-12-30.
        picker->setMinimumDate(QDate(1899, 12, 30));
        picker->setSpecialValueText(QStringLiteral(" "));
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
    // A page number can be typed as well as picked: "250" or "第250页", then Enter.
    cbJumpPage->setEditable(true);
    cbJumpPage->setInsertPolicy(QComboBox::NoInsert);
    FJumpPages = new TJumpPageModel(cbJumpPage);
    cbJumpPage->setModel(FJumpPages);
    cbJumpPage->setCompleter(nullptr);
    cbJumpPage->lineEdit()->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("第?[0-9]{0,9}页?")), cbJumpPage->lineEdit()));
    cbJumpPage->lineEdit()->installEventFilter(this);
    cbJumpPage->setToolTip(QStringLiteral("选择页码, 或输入页码后按回车"));
    // Sized by FitJumpList, never by measuring thousands of entries.
    cbJumpPage->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbJumpPage->setMinimumContentsLength(6);
    if (auto* view = qobject_cast<QListView*>(cbJumpPage->view()))
        view->setUniformItemSizes(true);
    FitJumpList();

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
    FListArea = new QStackedWidget(this);
    FListArea->setObjectName(QStringLiteral("ListArea"));
    lvData = new QTableView(FListArea);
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
    // A drag moves the column itself (lvDataColumnMoved), so display positions and columns always agree.
    lvData->horizontalHeader()->setSectionsMovable(true);
    lvData->horizontalHeader()->setSectionsClickable(true);
    lvData->horizontalHeader()->setSortIndicatorShown(true);
    lvData->horizontalHeader()->setSortIndicator(-1, Qt::DescendingOrder);
    lvData->horizontalHeader()->setHighlightSections(false);
    lvData->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lvData->setContextMenuPolicy(Qt::CustomContextMenu);
    lvData->installEventFilter(this);
    FListArea->addWidget(lvData);

    // An empty store: what to do first, where the list would be.
    FEmptyHint = new QWidget(FListArea);
    FEmptyHint->setObjectName(QStringLiteral("EmptyHint"));
    auto* hintLayout = new QVBoxLayout(FEmptyHint);
    auto* hintText = new QLabel(QStringLiteral("还没有订单数据, 点击 导入淘宝销售订单 开始"), FEmptyHint);
    hintText->setObjectName(QStringLiteral("lbEmptyHint"));
    hintText->setAlignment(Qt::AlignCenter);
    QFont hintFont = hintText->font();
    hintFont.setPixelSize(18);
    hintText->setFont(hintFont);
    auto* hintButton = new QPushButton(QStringLiteral("导入淘宝销售订单"), FEmptyHint);
    hintButton->setObjectName(QStringLiteral("btnEmptyImport"));
    hintLayout->addStretch(1);
    hintLayout->addWidget(hintText);
    hintLayout->addSpacing(12);
    hintLayout->addWidget(hintButton, 0, Qt::AlignHCenter);
    hintLayout->addStretch(1);
    FListArea->addWidget(FEmptyHint);
    FListArea->setCurrentWidget(lvData);
    setCentralWidget(FListArea);
    connect(hintButton, &QPushButton::clicked, this, &TAppMainForm::miImportOrderListClick);
    // The list, not a search edit, has the focus when the window opens, so the placeholders stay.
    lvData->setFocus();

    PopupMenuItem = new QMenu(this);
    PopupMenuItem->setObjectName(QStringLiteral("PopupMenuItem"));

    connect(lvData->horizontalHeader(), &QHeaderView::sectionClicked, this, &TAppMainForm::lvDataColumnClick);
    connect(lvData->horizontalHeader(), &QHeaderView::sectionMoved, this,
        [this](int, int from, int to) { lvDataColumnMoved(from, to); });
    connect(lvData->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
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
    setWindowTitle(TUtils2::GetAppTitle());
    const TConfig* config = TConfig::Instance();
    if (FStateFile.isEmpty() && config)
        FStateFile = TMainWindowState::FileNameBeside(config->FileName());
    TMainWindowState state;
    state.Load(FStateFile);
    if (!state.Geometry.isEmpty())
        restoreGeometry(state.Geometry);
    FColumnOrder = state.ColumnOrder;
    FColumnWidths = state.ColumnWidths;
    BuildListColumns();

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
        ShowEmptyHint(FCurrentPage < 1);
    } else {
        LoadStoreChoices();
        FCurrentPage = 1;
        LoadCurrentPage();
    }
    FStatusPanels[0]->setText(QStringLiteral("店铺: ") + ShopIdentity());
    return true;
}

void TAppMainForm::SaveWindowState()
{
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
    if (!show && listHadFocus)
        lvData->setFocus();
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
    ApplyColumns(TOrderListColumns::Arrange(TOrderListColumns::Visible(TConfig::Instance()), FColumnOrder));
}

void TAppMainForm::ApplyColumns(const QList<int>& columns)
{
    const int row = SelectedRow();
    FApplyingColumns = true;
    FListModel->SetColumns(columns);
    QHeaderView* header = lvData->horizontalHeader();
    for (int i = 0; i < columns.size(); ++i)
        header->resizeSection(i, FColumnWidths.value(TOrderListColumns::Key(columns[i]), DefaultColumnWidth(i)));
    FApplyingColumns = false;
    if (row >= 0 && row < FListModel->rowCount())
        lvData->selectRow(row);
    ShowSortIndicator();
}

int TAppMainForm::DefaultColumnWidth(int section) const
{
    const int column = FListModel->Columns().at(section);
    // The set width, widened for the caption with the sort arrow and for the column's longest usual value.
    int width = qMax(TOrderListColumns::Column(column).Width, lvData->horizontalHeader()->sectionSizeHint(section));
    const QString sample = TOrderListColumns::WidestSample(column);
    if (!sample.isEmpty()) {
        const int textMargin = lvData->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, lvData) + 1;
        width = qMax(width, lvData->fontMetrics().horizontalAdvance(sample) + 2 * textMargin + 8);
    }
    return width;
}

void TAppMainForm::ShowSortIndicator()
{
    const int section = FSortedColumn >= 0 ? int(FListModel->Columns().indexOf(FSortedColumn)) : -1;
    lvData->horizontalHeader()->setSortIndicator(section, FSortedOrder);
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
    cbJumpPage->setEditText(FCurrentPage >= 1 ? TOrderListPaging::JumpPageText(FCurrentPage) : QString());
    FitJumpList();
}

void TAppMainForm::FitJumpList()
{
    const QString widest = TOrderListPaging::JumpPageText(qMax(FPageCount, 10000));
    QStyleOptionComboBox option;
    option.initFrom(cbJumpPage);
    option.editable = true;
    option.frame = true;
    const QFontMetrics metrics = cbJumpPage->fontMetrics();
    // The edit field draws its text inside margins of its own.
    const QSize text(metrics.horizontalAdvance(widest) + 12, metrics.height());
    const int width = cbJumpPage->style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, cbJumpPage).width();
    cbJumpPage->setFixedWidth(qMax(80, width));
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
    // The page comes in the store's order, sorted by no column.
    FSortedColumn = -1;
    ShowSortIndicator();
    ShowEmptyHint(total == 0 && FDataModule->GetOrderCount() < 1);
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

void TAppMainForm::cbJumpPageKeyDown()
{
    const int page = TOrderListPaging::TypedPage(cbJumpPage->currentText(), FCurrentPage, FPageCount);
    if (page > 0)
        GoToPage(page);
    else
        cbJumpPage->setEditText(FCurrentPage >= 1 ? TOrderListPaging::JumpPageText(FCurrentPage) : QString());
}

void TAppMainForm::lvDataColumnClick(int section)
{
    const QString caption = FListModel->headerData(section, Qt::Horizontal).toString();
    if (TOrderSort::Sort(FPageOrders, caption, SortAscending)) {
        FListModel->RowsReordered();
        FSortedColumn = FListModel->Columns().value(section, -1);
        FSortedOrder = SortAscending ? Qt::AscendingOrder : Qt::DescendingOrder;
        SortAscending = !SortAscending;
    }
    // Also puts back the arrow the header moved by itself on a click that sorts nothing.
    ShowSortIndicator();
}

void TAppMainForm::lvDataColumnMoved(int fromPosition, int toPosition)
{
    if (FApplyingColumns)
        return;
    // The header only shows the drag; the columns move in the model, so that the blue cells, the copy menu
    // and Ctrl+C go by what stands where.
    QHeaderView* header = lvData->horizontalHeader();
    {
        const QSignalBlocker block(header);
        header->moveSection(toPosition, fromPosition);
    }
    QList<int> columns = FListModel->Columns();
    if (fromPosition == toPosition || fromPosition < 1 || toPosition < 1 || fromPosition >= columns.size()
        || toPosition >= columns.size())
        return;
    columns.move(fromPosition, toPosition);
    FColumnOrder.clear();
    for (int column : columns)
        FColumnOrder << TOrderListColumns::Key(column);
    ApplyColumns(columns);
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

void TAppMainForm::CopySelectedRow()
{
    const int row = SelectedRow();
    if (row < 0 || row >= FPageOrders.size())
        return;
    TUtils2::CopyTextToClipboard(FListModel->RowTexts(row).join(QLatin1Char('\t')));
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
    if (watched == lvData && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (isEnter(key) && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            lvDataDblClick();
            return true;
        }
        if (key->matches(QKeySequence::Copy)) {
            CopySelectedRow();
            return true;
        }
    }
    if (cbJumpPage && watched == cbJumpPage->lineEdit()) {
        if (event->type() == QEvent::KeyPress && isEnter(static_cast<QKeyEvent*>(event))) {
            cbJumpPageKeyDown();
            return true;
        }
        // A number typed but not confirmed gives way to the page shown.
        if (event->type() == QEvent::FocusOut && FCurrentPage >= 1)
            cbJumpPage->setEditText(TOrderListPaging::JumpPageText(FCurrentPage));
    }
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (!edit || (edit != edtOrderId && edit != edtUsername && edit != edtLogisticsID))
        return QMainWindow::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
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
