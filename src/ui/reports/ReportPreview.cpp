/*
 * Draws a prepared report one page at a time and wraps that drawing in a modal preview dialog that
 * can print, set up pages, export, zoom, turn pages and find text. TReportPageView renders the
 * current page into a pixmap at screen dots per millimetre times the zoom. It also records where
 * the page's charts sit in millimetres, so hovering can be mapped back to a chart mark and its
 * value tip. TReportPreview holds the shared report, builds the tool bar and sends each page
 * change through PageView->SetPage followed by ShowPageInfo, which keeps the page spin box in
 * step. Page setup may replace the report with one laid out on new paper; the printer is made on
 * first use on the report's own paper and kept for later print and setup calls, and the find
 * position lasts between presses.
 */
#include "ReportPreview.h"

#include "base/MessageBox.h"
#include "reports/PreparedReport.h"
#include "reports/ReportExport.h"
#include "reports/ReportPainter.h"
#include "ui/common/WidgetBuilders.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QStandardPaths>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace {
// Fixed zoom factors for the combo box. Index 2 (1.0) is the constructor's default, and the fitted
// entries "页宽" and "整页" are appended after these with negative data.
const double kZooms[] = {0.5, 0.75, 1.0, 1.25, 1.5, 2.0};

// Screen millimetres to pixels from the logical horizontal DPI: 96 dpi gives 96 / 25.4 ≈ 3.78 dots
// per mm. Rendering and hover hit-testing both use it, so the two agree.
double ScreenDotsPerMm(const QWidget* widget)
{
    return widget->logicalDpiX() / 25.4;
}

// Turns the busy cursor on for as long as it lives.
struct TWaitCursor
{
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    // Copying is deleted so that each set of the override cursor is restored exactly once.
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};
} // namespace

TReportPageView::TReportPageView(std::shared_ptr<const TPreparedReport> report, QWidget* parent)
    : QWidget(parent)
    , FReport(std::move(report))
{
    setObjectName(QStringLiteral("PageView"));
    // Tracking makes mouseMoveEvent arrive without a button held, which the hover value tips need.
    setMouseTracking(true);
    // Rendering here gives the view its fixed size before the scroll area first lays it out.
    Render();
}

QString TReportPageView::ValueTipAt(const QPoint& pos) const
{
    // Reverses Render's scaling: widget pixels divided by zoomed dots per mm give page
    // millimetres, the unit of FChartRects. At 96 dpi and zoom 2, pixel 756 lands at 756 / 7.56 =
    // 100 mm.
    const double dotsPerMm = ScreenDotsPerMm(this) * FZoom;
    const QPointF mm(pos.x() / dotsPerMm, pos.y() / dotsPerMm);
    const QString family = ReportPainter::FontFamily(*FReport);
    for (const auto& [rect, index] : FChartRects) {
        // Chart indexes past the report's chart list are passed over, like points outside the
        // rectangle.
        if (!rect.contains(mm) || index >= FReport->Charts().size())
            continue;
        const TReportChart& chart = FReport->Charts().at(index);
        // The point inside the chart's millimetre rectangle is scaled proportionally onto
        // ChartPainter's canvas, and the chart is laid out again there to find the mark under it.
        // The first chart and mark that contain the point give the tip.
        const QSizeF canvas = ChartPainter::CanvasOf(rect.width(), rect.height());
        const QPointF at((mm.x() - rect.left()) * canvas.width() / rect.width(),
            (mm.y() - rect.top()) * canvas.height() / rect.height());
        for (const ChartPainter::TMark& mark : ChartPainter::Layout(chart, canvas, family).Marks)
            if (mark.Rect.contains(at))
                return ChartPainter::ValueTip(chart, mark.Index);
    }
    return {};
}

void TReportPageView::mouseMoveEvent(QMouseEvent* event)
{
    // A page without charts skips the hit test, and an empty tip hides any tooltip still showing.
    const QString tip = FChartRects.isEmpty() ? QString() : ValueTipAt(event->pos());
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPosition().toPoint(), tip, this);
    QWidget::mouseMoveEvent(event);
}

QSize TReportPageView::sizeHint() const
{
    // The pixmap is sized in device pixels, so dividing by its ratio gives the logical size.
    // Before any render the hint is 100 by 100.
    return FPixmap.isNull() ? QSize(100, 100) : FPixmap.size() / FPixmap.devicePixelRatio();
}

void TReportPageView::SetReport(std::shared_ptr<const TPreparedReport> report)
{
    // The old page index and highlight belong to the old layout, so a new report starts at page 0
    // with no highlight.
    FReport = std::move(report);
    FPage = 0;
    FHighlight = QRectF();
    Render();
}

void TReportPageView::SetPage(int page, const QRectF& highlight)
{
    FPage = page;
    FHighlight = highlight;
    Render();
}

void TReportPageView::SetZoom(double zoom)
{
    FZoom = zoom;
    Render();
}

// Pixmap size in device pixels is page mm × dots per mm × zoom × device ratio. For example, 210 mm
// at 3.78, zoom 1 and ratio 2 gives about 1588 pixels wide. A page index outside the report, such
// as any page of a report with no pages, leaves a blank white sheet with no chart rectangles.
void TReportPageView::Render()
{
    const TReportTemplate& t = FReport->Template();
    const double ratio = devicePixelRatioF();
    const double dotsPerMm = ScreenDotsPerMm(this) * FZoom;
    QPixmap pixmap(QSize(qRound(t.PageWidth() * dotsPerMm * ratio), qRound(t.PageHeight() * dotsPerMm * ratio)));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::white);
    // Cleared on each render so that hovering only ever sees charts of the page being drawn.
    FChartRects.clear();
    if (FPage >= 0 && FPage < FReport->PageCount()) {
        for (const TReportItem& item : FReport->PageItems(FPage))
            if (item.Chart >= 0)
                FChartRects << qMakePair(item.Rect, item.Chart);
        QPainter painter(&pixmap);
        // Points follow the screen, millimetres the zoom: the painter scales both alike.
        painter.scale(FZoom, FZoom);
        // PaintPage gets the unzoomed dots per mm; the painter's scale adds the zoom to points and
        // millimetres alike.
        ReportPainter::PaintPage(painter, *FReport, FPage, ScreenDotsPerMm(this), FHighlight);
    }
    FPixmap = pixmap;
    // A fixed size equal to the pixmap's logical size lets the scroll area scroll over the whole
    // page.
    setFixedSize(sizeHint());
    update();
}

void TReportPageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, FPixmap);
}

TReportPreview::TReportPreview(std::shared_ptr<const TPreparedReport> report, TReportKind kind, QWidget* parent)
    : QDialog(parent)
    , FReport(std::move(report))
    , FKind(kind)
{
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(QStringLiteral("报表预览 - %1").arg(ReportKindInfo(kind).Name));
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setModal(true);

    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Adds a text-only tool bar action with the given object name, and a shortcut only when one is
    // passed.
    auto action = [this](const char* name, const QString& caption, const QKeySequence& key = {}) {
        QAction* a = ToolBar->addAction(caption);
        a->setObjectName(QLatin1String(name));
        if (!key.isEmpty())
            a->setShortcut(key);
        return a;
    };
    QAction* btnPrint = action("btnPrint", QStringLiteral("打印"), QKeySequence::Print);
    QAction* btnPageSetup = action("btnPageSetup", QStringLiteral("页面设置"));
    QAction* btnExport = action("btnExport", QStringLiteral("导出"), QKeySequence::Save);
    auto* exportMenu = new QMenu(this);
    exportMenu->setObjectName(QStringLiteral("ExportMenu"));
    // Each export format gets its own menu entry. Its save dialog suggests the default name with
    // that format's extension, and cancelling returns an empty name, so nothing is written.
    for (auto format : {ReportExport::TFormat::Pdf, ReportExport::TFormat::Xlsx, ReportExport::TFormat::Csv,
             ReportExport::TFormat::Html, ReportExport::TFormat::Png}) {
        QAction* item = exportMenu->addAction(ReportExport::DialogFilter(format));
        connect(item, &QAction::triggered, this, [this, format] {
            const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("导出报表"),
                DefaultFileName() + QLatin1Char('.') + ReportExport::Extension(format),
                ReportExport::DialogFilter(format));
            if (!file.isEmpty())
                ExportTo(file);
        });
    }
    btnExport->setMenu(exportMenu);
    // Instant popup makes a click on 导出 open the format menu directly; the action itself has no
    // triggered handler.
    if (auto* button = qobject_cast<QToolButton*>(ToolBar->widgetForAction(btnExport)))
        button->setPopupMode(QToolButton::InstantPopup);
    ToolBar->addSeparator();
    QAction* btnFirst = action("btnFirst", QStringLiteral("首页"), QKeySequence(Qt::CTRL | Qt::Key_Home));
    QAction* btnPrior = action("btnPrior", QStringLiteral("上一页"));
    edtPage = new QSpinBox(this);
    edtPage->setObjectName(QStringLiteral("edtPage"));
    // The range is at least 1, so the spin box stays valid for a report with no pages, while the
    // label still shows the real count, which may be 0.
    edtPage->setRange(1, qMax(1, FReport->PageCount()));
    // With keyboard tracking off, typing a number turns the page once on Enter or focus loss, not
    // at every digit.
    edtPage->setKeyboardTracking(false);
    ToolBar->addWidget(edtPage);
    lbPageCount = NewLabel(this, "lbPageCount", QStringLiteral(" / %1 ").arg(FReport->PageCount()));
    ToolBar->addWidget(lbPageCount);
    QAction* btnNext = action("btnNext", QStringLiteral("下一页"));
    QAction* btnLast = action("btnLast", QStringLiteral("末页"), QKeySequence(Qt::CTRL | Qt::Key_End));
    ToolBar->addSeparator();
    cbZoom = NewComboBox(this, "cbZoom");
    for (double zoom : kZooms)
        cbZoom->addItem(QStringLiteral("%1%").arg(qRound(zoom * 100)), zoom);
    cbZoom->addItem(QStringLiteral("页宽"), -1.0);
    cbZoom->addItem(QStringLiteral("整页"), -2.0);
    // Index 2 is 100 %, matching the page view's starting zoom of 1.0. It is set before the change
    // signal is connected, so cbZoomChange does not run here.
    cbZoom->setCurrentIndex(2);
    ToolBar->addWidget(cbZoom);
    ToolBar->addSeparator();
    edtFind = NewLineEdit(this, "edtFind");
    edtFind->setPlaceholderText(QStringLiteral("查找内容"));
    edtFind->setMaximumWidth(200);
    ToolBar->addWidget(edtFind);
    QAction* btnFind = action("btnFind", QStringLiteral("查找"), QKeySequence::FindNext);
    ToolBar->addSeparator();
    QAction* btnClose = action("btnClose", QStringLiteral("关闭"));

    ScrollArea = new QScrollArea(this);
    ScrollArea->setObjectName(QStringLiteral("ScrollArea"));
    ScrollArea->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    ScrollArea->setBackgroundRole(QPalette::Dark);
    PageView = new TReportPageView(FReport, ScrollArea);
    ScrollArea->setWidget(PageView);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar);
    layout->addWidget(ScrollArea, 1);

    connect(btnPrint, &QAction::triggered, this, &TReportPreview::btnPrintClick);
    connect(btnPageSetup, &QAction::triggered, this, &TReportPreview::btnPageSetupClick);
    connect(btnFirst, &QAction::triggered, this, &TReportPreview::btnFirstClick);
    connect(btnPrior, &QAction::triggered, this, &TReportPreview::btnPriorClick);
    connect(btnNext, &QAction::triggered, this, &TReportPreview::btnNextClick);
    connect(btnLast, &QAction::triggered, this, &TReportPreview::btnLastClick);
    // The spin box is 1-based. A value that already names the current page causes no re-render.
    connect(edtPage, &QSpinBox::valueChanged, this, [this](int value) {
        if (value - 1 != CurrentPage())
            GoToPage(value - 1);
    });
    connect(cbZoom, &QComboBox::currentIndexChanged, this, &TReportPreview::cbZoomChange);
    connect(btnFind, &QAction::triggered, this, &TReportPreview::btnFindClick);
    connect(edtFind, &QLineEdit::returnPressed, this, &TReportPreview::btnFindClick);
    connect(btnClose, &QAction::triggered, this, &QDialog::accept);
    ShowPageInfo();
}

TReportPreview::~TReportPreview() = default;

int TReportPreview::ShowModal()
{
    // The window state is set before exec so that the dialog first appears maximised.
    setWindowState(windowState() | Qt::WindowMaximized);
    return exec();
}

int TReportPreview::CurrentPage() const
{
    return PageView->Page();
}

void TReportPreview::GoToPage(int page)
{
    // Clamps to the report's pages: with 5 pages, 7 becomes 4 and −1 becomes 0; with no pages the
    // only index is 0. So 上一页 on the first page and 下一页 on the last stay put.
    page = qBound(0, page, qMax(0, FReport->PageCount() - 1));
    PageView->SetPage(page);
    ShowPageInfo();
}

void TReportPreview::btnLastClick()
{
    // With no pages, −1 is clamped to 0 by GoToPage.
    GoToPage(FReport->PageCount() - 1);
}

void TReportPreview::ShowPageInfo()
{
    // The blocker stops setValue from emitting valueChanged, which would call back into GoToPage.
    const QSignalBlocker block(edtPage);
    edtPage->setValue(CurrentPage() + 1);
}

void TReportPreview::SetZoom(double zoom)
{
    PageView->SetZoom(zoom);
}

double TReportPreview::Zoom() const
{
    return PageView->Zoom();
}

void TReportPreview::cbZoomChange(int index)
{
    // Negative data selects a fitted mode: −1 fits the page width, −2 the whole page. The factor
    // is the viewport room over page mm × dots per mm at 100 %. A 800×600 viewport less 4 gives
    // 796×596; for an A4 page of 210×297 mm at 3.78, width is 796 / 793.7 ≈ 1.003 and height is
    // 596 / 1122.5 ≈ 0.531, so 整页 takes 0.531. Every result is kept within 0.1 to 8.
    double zoom = cbZoom->itemData(index).toDouble();
    if (zoom < 0) {
        const TReportTemplate& t = FReport->Template();
        const QSize room = ScrollArea->viewport()->size() - QSize(4, 4);
        const double width = room.width() / (t.PageWidth() * ScreenDotsPerMm(this));
        const double height = room.height() / (t.PageHeight() * ScreenDotsPerMm(this));
        zoom = zoom == -1.0 ? width : qMin(width, height);
    }
    SetZoom(qBound(0.1, zoom, 8.0));
}

bool TReportPreview::FindNext(const QString& text)
{
    // Empty text or a report without pages finds nothing and moves nothing.
    if (text.isEmpty() || FReport->PageCount() == 0)
        return false;
    const int pages = FReport->PageCount();
    int page = FFindPage;
    // The search resumes at the item after the last hit; FFindItem −1 means the page's first item.
    int from = FFindItem + 1;
    // Every page once, starting after the last find, then the start of that page again.
    for (int visited = 0; visited <= pages; ++visited) {
        const QList<TReportItem> items = FReport->PageItems(page);
        for (int i = from; i < items.size(); ++i) {
            if (items.at(i).Text.contains(text, Qt::CaseInsensitive)) {
                FFindPage = page;
                FFindItem = i;
                // The hit's rectangle is passed as the highlight. Its centre, in millimetres times
                // zoomed dots per mm, is scrolled into view with margins of 50 and 100 pixels.
                PageView->SetPage(page, items.at(i).Rect);
                ShowPageInfo();
                const double dotsPerMm = ScreenDotsPerMm(this) * Zoom();
                ScrollArea->ensureVisible(int(items.at(i).Rect.center().x() * dotsPerMm),
                    int(items.at(i).Rect.center().y() * dotsPerMm), 50, 100);
                return true;
            }
        }
        page = (page + 1) % pages;
        from = 0;
    }
    return false;
}

void TReportPreview::btnFindClick()
{
    // If the pages were turned since the last find, the search restarts at the top of the page now
    // shown.
    if (FFindPage != CurrentPage()) {
        FFindPage = CurrentPage();
        FFindItem = -1;
    }
    // The not-found box appears only for non-empty text; an empty field does nothing.
    if (!FindNext(edtFind->text()) && !edtFind->text().isEmpty())
        TMessageBox::Information(this, QStringLiteral("找不到 \"%1\"").arg(edtFind->text()), QStringLiteral("查找"));
}

QString TReportPreview::DefaultFileName() const
{
    // Documents folder plus the report kind's name plus today's date as "-yyyyMMdd". The caller
    // appends the extension.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return folder + QLatin1Char('/') + ReportKindInfo(FKind).Name
        + QDate::currentDate().toString(QStringLiteral("-yyyyMMdd"));
}

bool TReportPreview::ExportTo(const QString& fileName)
{
    QString error;
    bool ok = false;
    bool cancelled = false;
    {
        // The busy cursor and progress box live in this block, so both are gone before any error
        // box appears.
        const TWaitCursor wait;
        // A long report takes seconds to write: show how far it is, after a moment, with a way out.
        QProgressDialog progress(
            QStringLiteral("正在导出报表..."), QStringLiteral("取消"), 0, FReport->PageCount(), this);
        progress.setWindowTitle(QStringLiteral("导出报表"));
        progress.setWindowModality(Qt::WindowModal);
        // The box appears only if the export is still running after 500 ms. With auto close and
        // auto reset off, reaching the last page neither hides nor resets it; it goes away when
        // the block ends.
        progress.setMinimumDuration(500);
        progress.setAutoClose(false);
        progress.setAutoReset(false);
        // Called per page with a 0-based page number. It returns false once 取消 has been pressed,
        // and records that, so a cancelled export shows no error.
        ok = ReportExport::Export(*FReport, FKind, fileName, &error, [&](int page, int pages) {
            progress.setLabelText(QStringLiteral("正在导出报表: 第 %1 页 / 共 %2 页").arg(page + 1).arg(pages));
            progress.setValue(page);
            cancelled = progress.wasCanceled();
            return !cancelled;
        });
    }
    // Only a failure the user did not cancel shows Export's error text.
    if (!ok && !cancelled)
        TMessageBox::Error(this, error, QStringLiteral("导出报表"));
    return ok;
}

void TReportPreview::EnsurePrinter()
{
    // Made once and kept, so choices from 页面设置 carry over to later printing and setup.
    if (FPrinter)
        return;
    FPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    const TReportTemplate& t = FReport->Template();
    // QPageSize takes portrait measures, so a template wider than tall is swapped and set to
    // landscape. A 297×210 page becomes page size 210×297 with landscape orientation.
    const bool landscape = t.PageWidth() > t.PageHeight();
    const QSizeF portrait = landscape ? QSizeF(t.PageHeight(), t.PageWidth()) : QSizeF(t.PageWidth(), t.PageHeight());
    FPrinter->setPageSize(QPageSize(portrait, QPageSize::Millimeter));
    FPrinter->setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

void TReportPreview::btnPageSetupClick()
{
    EnsurePrinter();
    QPageSetupDialog dialog(FPrinter.get(), this);
    if (dialog.exec() == QDialog::Accepted)
        SetPageLayout(FPrinter->pageLayout());
}

void TReportPreview::SetPageLayout(const QPageLayout& layout)
{
    EnsurePrinter();
    FPrinter->setPageLayout(layout);
    // The full rect in millimetres already reflects orientation. Within 0.5 mm of the template on
    // both sides counts as the same paper, and the report and current page are kept.
    const QSizeF paper = layout.fullRect(QPageLayout::Millimeter).size();
    const TReportTemplate& t = FReport->Template();
    if (qAbs(paper.width() - t.PageWidth()) < 0.5 && qAbs(paper.height() - t.PageHeight()) < 0.5)
        return;
    const TWaitCursor wait;
    // OnPage lays the report out again. Old page and item indexes mean nothing in the new layout,
    // so find restarts at page 0 and the view returns to page 1.
    FReport = FReport->OnPage(paper.width(), paper.height());
    FFindPage = 0;
    FFindItem = -1;
    PageView->SetReport(FReport);
    edtPage->setRange(1, qMax(1, FReport->PageCount()));
    lbPageCount->setText(QStringLiteral(" / %1 ").arg(FReport->PageCount()));
    // Fitted zoom modes depend on the page size and are recalculated; fixed percentages are left
    // as they were.
    if (cbZoom->itemData(cbZoom->currentIndex()).toDouble() < 0)
        cbZoomChange(cbZoom->currentIndex());
    ShowPageInfo();
}

void TReportPreview::btnPrintClick()
{
    EnsurePrinter();
    // The print dialog opens with all pages as the range.
    FPrinter->setFromTo(1, FReport->PageCount());
    QPrintDialog dialog(FPrinter.get(), this);
    // Enables the page-range choice in the print dialog.
    dialog.setOption(QAbstractPrintDialog::PrintPageRange);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const TWaitCursor wait;
    QPainter painter;
    // If the painter cannot start on the printer, an error is shown and nothing is printed.
    if (!painter.begin(FPrinter.get())) {
        TMessageBox::Error(this, QStringLiteral("无法打印: 打印机不可用"), QStringLiteral("打印"));
        return;
    }
    // The page is fitted into the printable area of whatever paper the page setup chose.
    const TReportTemplate& t = FReport->Template();
    // Printer dots per mm come from its resolution. The scale fits the template page into the
    // printable area with its shape kept, taking the smaller of the width and height ratios. A
    // page exactly the size of the area prints at scale 1.
    const double dotsPerMm = FPrinter->resolution() / 25.4;
    const QRectF area = FPrinter->pageLayout().paintRectPixels(FPrinter->resolution());
    const double scale = qMin(area.width() / (t.PageWidth() * dotsPerMm), area.height() / (t.PageHeight() * dotsPerMm));
    int first = 0;
    int last = FReport->PageCount() - 1;
    // fromPage and toPage are 1-based. They are turned to indexes and clamped, so a range past the
    // end stops at the last page.
    if (FPrinter->printRange() == QPrinter::PageRange) {
        first = qMax(0, FPrinter->fromPage() - 1);
        last = qMin(last, FPrinter->toPage() - 1);
    }
    for (int page = first; page <= last; ++page) {
        // A new sheet is started between pages only, never before the first.
        if (page > first)
            FPrinter->newPage();
        // Save and restore keep the scaling from piling up from page to page.
        painter.save();
        painter.scale(scale, scale);
        ReportPainter::PaintPage(painter, *FReport, page, dotsPerMm);
        painter.restore();
    }
    painter.end();
}

void TReportPreview::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    // PageDown and PageUp turn pages instead of scrolling. Other keys take the dialog's usual
    // handling, which includes Escape closing it.
    case Qt::Key_PageDown:
        btnNextClick();
        return;
    case Qt::Key_PageUp:
        btnPriorClick();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}
