#include "AppMainLayout.h"

#include "OrderListModel.h"
#include "browse/OrderFilterControls.h"
#include "ui/common/PopupMenuDate.h"
#include "ui/common/WidgetBuilders.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableView>
#include <QTimeEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
/// A status bar panel as wide as its text. The one that Elides, in a window made narrower than that, shortens
/// its text with "…" rather than cutting it off; the others keep their whole text.
class TStatusPanel : public QLabel
{
public:
    using QLabel::QLabel;
    bool Elides = false;

    QSize minimumSizeHint() const override
    {
        QSize size = QLabel::minimumSizeHint();
        if (Elides)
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

QLineEdit* searchEdit(QToolBar* bar, const char* name, const QString& placeholder, const QString& hint, int width)
{
    QLineEdit* edit = NewLineEdit(bar, name);
    // A real placeholder: shown in grey, never part of what is typed or searched.
    edit->setPlaceholderText(placeholder);
    edit->setToolTip(hint);
    return AddFixedWidth(bar, edit, width);
}

QDateEdit* datePicker(QToolBar* bar, const char* name, int width)
{
    QDateEdit* picker = NewDateEdit(bar, name);
    // The zero date-time means no date: shown blank, not as 1899-12-30.
    picker->setMinimumDate(QDate(1899, 12, 30));
    picker->setSpecialValueText(QStringLiteral(" "));
    picker->setDate(QDate(1899, 12, 30));
    return AddFixedWidth(bar, picker, width);
}
} // namespace

void TAppMainLayout::Build(QMainWindow* window, QAbstractItemModel* listModel)
{
    ToolBar2 = NewFixedToolBar(window, "ToolBar2", 29);
    edtOrderId = searchEdit(
        ToolBar2, "edtOrderId", TOrderFilterControls::OrderIdPlaceholder, QStringLiteral("输入订单号码进行查询"), 104);
    edtUsername = searchEdit(ToolBar2, "edtUsername", TOrderFilterControls::UsernamePlaceholder,
        QStringLiteral("输入买家用户名进行查询"), 107);
    edtLogisticsID = searchEdit(ToolBar2, "edtLogisticsID", TOrderFilterControls::LogisticsIdPlaceholder,
        QStringLiteral("输入快递单号进行查询"), 78);
    btnQueryOrder = AddFixedWidth(ToolBar2, NewButton(ToolBar2, "btnQueryOrder", QStringLiteral("查询")), 57);
    dtpStartDate = datePicker(ToolBar2, "dtpStartDate", 113);
    dtpStartTime = AddFixedWidth(ToolBar2, NewTimeEdit(ToolBar2, "dtpStartTime"), 80);
    QPushButton* to = AddFixedWidth(ToolBar2, NewButton(ToolBar2, "btnTo", QStringLiteral("至")), 33);
    to->setEnabled(false);
    dtpEndDate = datePicker(ToolBar2, "dtpEndDate", 116);
    dtpEndTime = AddFixedWidth(ToolBar2, NewTimeEdit(ToolBar2, "dtpEndTime"), 87);
    btnQueryDateTime = AddFixedWidth(ToolBar2, NewButton(ToolBar2, "btnQueryDateTime", QStringLiteral("过滤日期")), 81);
    btnFastQueryDate = new QToolButton(ToolBar2);
    btnFastQueryDate->setObjectName(QStringLiteral("btnFastQueryDate"));
    btnFastQueryDate->setArrowType(Qt::DownArrow);
    btnFastQueryDate->setToolTip(QStringLiteral("快速选择日期范围"));
    AddFixedWidth(ToolBar2, btnFastQueryDate, 16);
    btnShowAllRecord = AddFixedWidth(ToolBar2, NewButton(ToolBar2, "btnShowAllRecord", QStringLiteral("所有订单")), 94);
    QFont bold = btnShowAllRecord->font();
    bold.setBold(true);
    btnShowAllRecord->setFont(bold);
    QPalette navy = btnShowAllRecord->palette();
    navy.setColor(QPalette::ButtonText, QColor(0, 0, 128));
    btnShowAllRecord->setPalette(navy);
    window->addToolBarBreak();

    ToolBar3 = NewFixedToolBar(window, "ToolBar3", 29);
    cbItemTitle = AddFixedWidth(ToolBar3, NewComboBox(ToolBar3, "cbItemTitle"), 385);
    cbItemTitle->addItem(QStringLiteral("所有宝贝"));
    cbOrderStatus = AddFixedWidth(ToolBar3, NewComboBox(ToolBar3, "cbOrderStatus"), 257);
    cbOrderStatus->addItem(QStringLiteral("交易成功"));
    btnFirst = AddFixedWidth(ToolBar3, NewButton(ToolBar3, "btnFirst", QStringLiteral("首页")), 60);
    btnPrev = AddFixedWidth(ToolBar3, NewButton(ToolBar3, "btnPrev", QStringLiteral("上一页")), 60);
    btnNext = AddFixedWidth(ToolBar3, NewButton(ToolBar3, "btnNext", QStringLiteral("下一页")), 60);
    btnLast = AddFixedWidth(ToolBar3, NewButton(ToolBar3, "btnLast", QStringLiteral("末页")), 60);
    cbJumpPage = AddFixedWidth(ToolBar3, NewComboBox(ToolBar3, "cbJumpPage"), 80);
    // A page number can be typed as well as picked: "250" or "第250页", then Enter.
    cbJumpPage->setEditable(true);
    cbJumpPage->setInsertPolicy(QComboBox::NoInsert);
    FJumpPages = new TJumpPageModel(cbJumpPage);
    cbJumpPage->setModel(FJumpPages);
    cbJumpPage->setCompleter(nullptr);
    cbJumpPage->lineEdit()->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("第?[0-9]{0,9}页?[0-9]{0,9}")), cbJumpPage->lineEdit()));
    cbJumpPage->setToolTip(QStringLiteral("选择页码, 或输入页码后按回车"));
    // Sized by the window for the page count, never by measuring thousands of entries.
    cbJumpPage->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbJumpPage->setMinimumContentsLength(6);
    if (auto* view = qobject_cast<QListView*>(cbJumpPage->view()))
        view->setUniformItemSizes(true);

    PopupMenuDate = new TPopupMenuDate(TDateRangeMenuKind::Main, window);

    FListArea = new QStackedWidget(window);
    FListArea->setObjectName(QStringLiteral("ListArea"));
    lvData = new QTableView(FListArea);
    lvData->setObjectName(QStringLiteral("lvData"));
    lvData->setModel(listModel);
    lvData->setShowGrid(true);
    lvData->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvData->setSelectionMode(QAbstractItemView::SingleSelection);
    lvData->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvData->setWordWrap(false);
    lvData->setSortingEnabled(false);
    lvData->verticalHeader()->hide();
    lvData->verticalHeader()->setDefaultSectionSize(lvData->fontMetrics().height() + 6);
    // A drag moves the column itself (the window's lvDataColumnMoved), so display positions and columns
    // always agree.
    QHeaderView* header = lvData->horizontalHeader();
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(-1, Qt::DescendingOrder);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lvData->setContextMenuPolicy(Qt::CustomContextMenu);
    FListArea->addWidget(lvData);
    // A selection without orders says so where the orders would be.
    lbNoMatch = NewLabel(lvData->viewport(), "lbNoMatch", QStringLiteral("没有找到符合条件的订单"));
    lbNoMatch->setAttribute(Qt::WA_TransparentForMouseEvents);
    lbNoMatch->hide();
    auto* noMatchLayout = new QVBoxLayout(lvData->viewport());
    noMatchLayout->addWidget(lbNoMatch, 0, Qt::AlignCenter);

    // An empty store: what to do first, where the list would be.
    FEmptyHint = new QWidget(FListArea);
    FEmptyHint->setObjectName(QStringLiteral("EmptyHint"));
    auto* hintLayout = new QVBoxLayout(FEmptyHint);
    QLabel* hintText =
        NewLabel(FEmptyHint, "lbEmptyHint", QStringLiteral("还没有订单数据, 点击 导入淘宝销售订单 开始"));
    hintText->setAlignment(Qt::AlignCenter);
    QFont hintFont = hintText->font();
    hintFont.setPixelSize(18);
    hintText->setFont(hintFont);
    btnEmptyImport = NewButton(FEmptyHint, "btnEmptyImport", QStringLiteral("导入淘宝销售订单"));
    hintLayout->addStretch(1);
    hintLayout->addWidget(hintText);
    hintLayout->addSpacing(12);
    hintLayout->addWidget(btnEmptyImport, 0, Qt::AlignHCenter);
    hintLayout->addStretch(1);
    FListArea->addWidget(FEmptyHint);
    FListArea->setCurrentWidget(lvData);
    window->setCentralWidget(FListArea);
    // The list, not a search edit, has the focus when the window opens, so the placeholders stay.
    lvData->setFocus();

    PopupMenuItem = new QMenu(window);
    PopupMenuItem->setObjectName(QStringLiteral("PopupMenuItem"));

    auto* statusBar1 = new QStatusBar(window);
    statusBar1->setObjectName(QStringLiteral("StatusBar1"));
    // Each panel as wide as its text, the totals taking what is left; a long text never widens the window.
    for (int i = 0; i < 4; ++i) {
        auto* panel = new TStatusPanel(statusBar1);
        // Only the totals give way in a narrow window: the shop and the counts stay whole.
        panel->Elides = i == 2;
        FStatusPanels[i] = panel;
        FStatusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        FStatusPanels[i]->setContentsMargins(4, 0, 6, 0);
        statusBar1->addWidget(FStatusPanels[i], i == 2 ? 1 : 0);
    }
    // Nothing is ever written in the last panel.
    FStatusPanels[3]->hide();
    // The totals' own menu: 只计已付款订单 (added by the window).
    statusBar1->setContextMenuPolicy(Qt::ActionsContextMenu);
    window->setStatusBar(statusBar1);
}
