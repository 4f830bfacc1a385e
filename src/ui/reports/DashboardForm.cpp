/*
 * Computes shop figures for a chosen time range, shows them as a scaled page, and prints or
 * exports that page. Each refresh reads the pickers into choices and starts a TJob, a worker
 * thread with its own SQLite connections to the database file that computes TShopFigures and posts
 * JobFinished back to the window. Only the newest job counts: Start stops any earlier job first,
 * and JobFinished ignores a job that is not FJob. The figures of the last successful job are
 * shared with the view and feed printing, export and the repeat-buyer list, whose buttons stay
 * disabled until such a job exists. When gShowHook is set, it replaces the modal exec of both the
 * dashboard and the repeat-buyer list.
 */
#include "DashboardForm.h"

#include "DashboardPage.h"
#include "base/AppCore.h"
#include "base/MessageBox.h"
#include "reports/ReportShopName.h"
#include "store/Config.h"
#include "store/DataModule1.h"
#include "store/OrderTable.h"
#include "store/Sqlite.h"
#include "ui/common/PopupMenuDate.h"
#include "ui/common/WidgetBuilders.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTableWidget>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <thread>

namespace {
// This hook is shared by the whole process; SetShowHook sets it, and ShowDashboard and
// btnRepeatBuyersClick read it.
TDashboardForm::TShowHook gShowHook;

TDateTime PickerDateTime(const QDateEdit* date, const QTimeEdit* time)
{
    // The time is cut to whole seconds, so 10:15:30.750 becomes 10:15:30 before it is joined with
    // the date.
    return DateTimeFromParts(date->date(), QTime(0, 0).addSecs(time->time().msecsSinceStartOfDay() / 1000));
}
} // namespace

/// One computation: its own connection on its own thread, stopped when a newer one starts or the window closes.
struct TDashboardForm::TJob
{
    TShopFigureChoices Choices;
    QString File;
    QString Table;
    // Compute checks the flag, and StopJob raises it.
    TStopFlag Stop;
    TSqliteDatabase Db; ///< opened on the worker thread; interrupted from the window's
    TSqliteDatabase SecondDb; ///< reads meanwhile (the profit scan or the item table), where it opens; interrupted too
    // The figures are shared so the view and FFigures keep them after the job itself is dropped.
    std::shared_ptr<TShopFigures> Figures = std::make_shared<TShopFigures>();
    // Ok stays false when the first connection cannot be opened, and that leads JobFinished to its
    // error message.
    bool Ok = false;
    QString Error;
    // The thread is joined by StopJob or JobFinished before the window lets go of the job.
    std::thread Thread;
};

TDashboardView::TDashboardView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("DashboardView"));
    setMinimumSize(640, 452);
    setAutoFillBackground(true);
}

void TDashboardView::SetFigures(std::shared_ptr<const TShopFigures> figures, const QString& shopTitle)
{
    FFigures = std::move(figures);
    FShopTitle = shopTitle;
    update();
}

void TDashboardView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    // Until the first result arrives, only the background is painted.
    if (!FFigures)
        return;
    // The page keeps its proportions, centred in the widget.
    const QSizeF page = DashboardPage::PageSizeMm();
    // The smaller of the two ratios is used, so the page fits both ways. For example, a page of
    // 297 by 210 in a widget of 1188 by 630 gives ratios 4 and 3, so scale 3 and a size of 891 by
    // 630, offset by 148.5 on each side.
    const double scale = qMin(width() / page.width(), height() / page.height());
    const QSizeF size = page * scale;
    DashboardPage::Paint(painter, *FFigures, FShopTitle,
        QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size));
}

TDashboardForm::TDashboardForm(TDataModule1* dataModule, QWidget* parent)
    : QDialog(parent)
    , FDataModule(dataModule)
    , FClock(&TDateRangeMenu::SystemClock)
{
    setObjectName(QStringLiteral("DashboardForm"));
    setWindowTitle(QStringLiteral("经营概况"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    resize(1200, 900);
    BuildControls();
}

TDashboardForm::~TDashboardForm()
{
    // The worker must end before the window goes, because it uses this form's job and posts to it.
    StopJob();
}

void TDashboardForm::SetShowHook(TShowHook hook)
{
    gShowHook = std::move(hook);
}

void TDashboardForm::ShowDashboard(TDataModule1* dataModule, QWidget* parent)
{
    // Construction only builds the controls; FormCreate loads the data and starts the first
    // computation before the hook or exec runs.
    TDashboardForm form(dataModule, parent);
    form.FormCreate();
    if (gShowHook)
        gShowHook(&form);
    else
        form.exec();
}

void TDashboardForm::SetClock(TClock clock)
{
    FClock = std::move(clock);
    // The date menu shares the clock, so quick ranges and the last 30 days use the same now.
    PopupMenuDate->SetClock(FClock);
}

void TDashboardForm::BuildControls()
{
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    layout->addLayout(bar);
    bar->addWidget(NewLabel(this, "lbRange", QStringLiteral("统计时间")));
    dtpStartDate = NewDateEdit(this, "dtpStartDate");
    dtpStartTime = NewTimeEdit(this, "dtpStartTime");
    dtpEndDate = NewDateEdit(this, "dtpEndDate");
    dtpEndTime = NewTimeEdit(this, "dtpEndTime");
    bar->addWidget(dtpStartDate);
    bar->addWidget(dtpStartTime);
    bar->addWidget(NewLabel(this, "lbTo", QStringLiteral("至")));
    bar->addWidget(dtpEndDate);
    bar->addWidget(dtpEndTime);
    btnSelectDate = NewButton(this, "btnSelectDate", QStringLiteral("快捷日期"));
    btnLast30 = NewButton(this, "btnLast30", QStringLiteral("最近30天"));
    chkPaidOnly = new QCheckBox(QStringLiteral("只计已付款订单"), this);
    chkPaidOnly->setObjectName(QStringLiteral("chkPaidOnly"));
    btnRefresh = NewButton(this, "btnRefresh", QStringLiteral("统计"));
    btnRepeatBuyers = NewButton(this, "btnRepeatBuyers", QStringLiteral("复购买家"));
    btnPrint = NewButton(this, "btnPrint", QStringLiteral("打印"));
    btnExport = NewButton(this, "btnExport", QStringLiteral("导出"));
    for (QWidget* w : std::initializer_list<QWidget*> {btnSelectDate, btnLast30, chkPaidOnly, btnRefresh})
        bar->addWidget(w);
    bar->addStretch();
    for (QWidget* w : std::initializer_list<QWidget*> {btnRepeatBuyers, btnPrint, btnExport})
        bar->addWidget(w);
    DashboardView = new TDashboardView(this);
    layout->addWidget(DashboardView, 1);

    PopupMenuDate = new TPopupMenuDate(TDateRangeMenuKind::Main, this);
    PopupMenuDate->SetPickers(dtpStartDate, dtpStartTime, dtpEndDate, dtpEndTime);
    // Pointers are passed rather than values, so the menu sees the dates that FormCreate loads
    // later.
    PopupMenuDate->SetOrderDates(&FFirstOrderDate, &FLastOrderDate);
    PopupMenuDate->SetClock(FClock);
    PopupMenuDate->AttachButton(btnSelectDate);
    // Choosing a quick range computes the figures at once.
    PopupMenuDate->OnDateRangeChosen = [this] { btnRefreshClick(); };

    auto* exportMenu = new QMenu(btnExport);
    exportMenu->setObjectName(QStringLiteral("ExportMenu"));
    const struct
    {
        QString Caption;
        QString Extension;
        QString Filter;
    } formats[] = {{QStringLiteral("PDF 文件"), QStringLiteral("pdf"), QStringLiteral("PDF 文件 (*.pdf)")},
        {QStringLiteral("PNG 图片"), QStringLiteral("png"), QStringLiteral("PNG 图片 (*.png)")}};
    for (const auto& format : formats) {
        // Copies are captured because formats is local to BuildControls and is gone by the time
        // the action fires.
        const QString extension = format.Extension;
        const QString filter = format.Filter;
        connect(exportMenu->addAction(format.Caption), &QAction::triggered, this, [this, extension, filter] {
            const QString folder = TAppCore::GetDocumentsFolder();
            // The suggested file lies in the documents folder and is named by the clock's date, as
            // 经营概况-yyyyMMdd plus the extension.
            const QString name = folder + QStringLiteral("/经营概况")
                + FClock().date().toString(QStringLiteral("-yyyyMMdd.")) + extension;
            const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("导出"), name, filter);
            // An empty name means the save dialog was cancelled.
            if (!file.isEmpty())
                ExportTo(file);
        });
    }
    btnExport->setMenu(exportMenu);

    connect(btnLast30, &QPushButton::clicked, this, &TDashboardForm::btnLast30Click);
    connect(btnRefresh, &QPushButton::clicked, this, &TDashboardForm::btnRefreshClick);
    // Toggling paid-only starts a new computation as well.
    connect(chkPaidOnly, &QCheckBox::toggled, this, &TDashboardForm::btnRefreshClick);
    connect(btnRepeatBuyers, &QPushButton::clicked, this, &TDashboardForm::btnRepeatBuyersClick);
    connect(btnPrint, &QPushButton::clicked, this, &TDashboardForm::btnPrintClick);
    // These stay disabled until a job succeeds, because each of them needs FFigures.
    btnPrint->setEnabled(false);
    btnExport->setEnabled(false);
    btnRepeatBuyers->setEnabled(false);
}

void TDashboardForm::FormCreate()
{
    FDataModule->GetFirstLastOrderDate(FFirstOrderDate, FLastOrderDate);
    const TConfig* config = TConfig::Instance();
    FShopTitle = ReportShopTitle(config ? config->ShopTitle : QString(), FDataModule->Database(), ShopIdentity());
    // The window opens with a computation of the last 30 days already started.
    btnLast30Click();
}

void TDashboardForm::ShowRange(TDateTime start, TDateTime end)
{
    PopupMenuDate->ShowRange(start, end);
}

void TDashboardForm::btnLast30Click()
{
    const TDateRange range = TShopFigures::LastThirtyDays(FClock());
    ShowRange(range.Start, range.End);
    btnRefreshClick();
}

TShopFigureChoices TDashboardForm::ReadChoices() const
{
    TShopFigureChoices choices;
    choices.Start = PickerDateTime(dtpStartDate, dtpStartTime);
    choices.End = PickerDateTime(dtpEndDate, dtpEndTime);
    choices.PaidOnly = chkPaidOnly->isChecked();
    return choices;
}

void TDashboardForm::btnRefreshClick()
{
    const TShopFigureChoices choices = ReadChoices();
    // Only a start after the end is refused; an equal start and end go on.
    if (choices.Start > choices.End) {
        TMessageBox::Warning(this, QStringLiteral("开始时间不能晚于结束时间"), windowTitle());
        return;
    }
    Start(choices);
}

void TDashboardForm::StopJob()
{
    if (!FJob)
        return;
    // Raising the stop flag and interrupting both connections lets a long query return, so the
    // join below does not hold the window for the whole computation.
    FJob->Stop.Request();
    FJob->Db.Interrupt();
    FJob->SecondDb.Interrupt();
    if (FJob->Thread.joinable())
        FJob->Thread.join();
    // Once FJob is dropped, the JobFinished this job has already posted finds a mismatch and is
    // ignored.
    FJob.reset();
}

void TDashboardForm::Start(const TShopFigureChoices& choices)
{
    StopJob();
    // The job is shared by the window, the worker lambda and the posted call, so it lives until
    // the last of them lets go.
    auto job = std::make_shared<TJob>();
    job->Choices = choices;
    job->File = FDataModule->DatabaseFile();
    // The table name is read on the window thread before the worker starts.
    job->Table = GetOrderTableName();
    FJob = job;
    FRunning = true;
    FErrorText.clear();
    DashboardView->setCursor(Qt::BusyCursor);
    job->Thread = std::thread([this, job] {
        if (!job->Db.Open(job->File)) {
            job->Error = job->Db.LastError();
        } else {
            // Without a second connection the figures are read on one.
            const bool second = job->SecondDb.Open(job->File);
            // When the second connection cannot be opened, Compute gets null and does all its
            // reading on Db.
            job->Ok =
                job->Figures->Compute(job->Db, job->Table, job->Choices, &job->Stop, second ? &job->SecondDb : nullptr);
            job->Error = job->Figures->ErrorText();
            job->SecondDb.Close();
            job->Db.Close();
        }
        // Dropped with the window when it is gone before this arrives.
        QMetaObject::invokeMethod(
            this, [this, job] { JobFinished(job); }, Qt::QueuedConnection);
    });
}

void TDashboardForm::JobFinished(const std::shared_ptr<TJob>& job)
{
    if (job != FJob)
        return; // a run a newer one replaced
    // The worker has already posted this call at the end of its lambda, so the join only waits for
    // the thread to finish.
    job->Thread.join();
    FJob.reset();
    FRunning = false;
    DashboardView->unsetCursor();
    // A failure leaves the earlier figures and the enabled buttons as they were.
    if (!job->Ok) {
        FErrorText = job->Error;
        TMessageBox::Error(this, QStringLiteral("无法统计: %1").arg(job->Error), windowTitle());
        return;
    }
    FFigures = job->Figures;
    DashboardView->SetFigures(FFigures, FShopTitle);
    btnPrint->setEnabled(true);
    btnExport->setEnabled(true);
    btnRepeatBuyers->setEnabled(true);
}

void TDashboardForm::btnRepeatBuyersClick()
{
    if (!FFigures)
        return;
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("RepeatBuyersForm"));
    dialog.setWindowTitle(QStringLiteral("复购买家"));
    dialog.resize(640, 480);
    auto* layout = new QVBoxLayout(&dialog);
    const TPeriodFigures& current = FFigures->Period(TShopFigures::TPeriod::Current);
    const QList<TRepeatBuyer>& buyers = FFigures->RepeatBuyers();
    // When BuyersKnown is false, an explanation is shown in place of the counts, and the table is
    // built from whatever RepeatBuyers holds.
    const QString head = !current.BuyersKnown
        ? QStringLiteral("无买家数据: 所选范围内有已付款订单的买家会员名为空或已隐去 (带 *), 无法统计复购。")
        : QStringLiteral("%1 至 %2 有两笔以上已付款订单的买家: %3 人 (共 %4 位支付买家)")
              .arg(DateTimeToStoreText(current.Start), DateTimeToStoreText(current.End))
              .arg(buyers.size())
              .arg(current.Buyers);
    layout->addWidget(NewLabel(&dialog, "lbRepeatBuyers", head));
    auto* table = new QTableWidget(int(buyers.size()), 5, &dialog);
    table->setObjectName(QStringLiteral("lvRepeatBuyers"));
    table->setHorizontalHeaderLabels({QStringLiteral("买家会员名"), QStringLiteral("订单数"), QStringLiteral("净额"),
        QStringLiteral("首次下单"), QStringLiteral("最近下单")});
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    for (int r = 0; r < buyers.size(); ++r) {
        const TRepeatBuyer& b = buyers.at(r);
        const QStringList cells {
            b.Name, QString::number(b.Orders), chinese.toString(b.NetCents / 100.0, 'f', 2), b.FirstOrder, b.LastOrder};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells.at(c));
            // The order count and net amount columns are aligned to the right.
            if (c == 1 || c == 2)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table->setItem(r, c, item);
        }
    }
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(table);
    if (gShowHook)
        gShowHook(this); // tests look at the list while it is open
    else
        dialog.exec();
}

void TDashboardForm::btnPrintClick()
{
    if (!FFigures)
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QPainter painter;
    if (!painter.begin(&printer)) {
        TMessageBox::Error(this, QStringLiteral("无法打印: 打印机不可用"), QStringLiteral("打印"));
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The page is painted into the printable area, converted to device pixels at the printer's
    // resolution.
    DashboardPage::Paint(painter, *FFigures, FShopTitle, printer.pageLayout().paintRectPixels(printer.resolution()));
    painter.end();
    QApplication::restoreOverrideCursor();
}

bool TDashboardForm::ExportTo(const QString& fileName)
{
    if (!FFigures)
        return false;
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Export fills error, which is shown only when it fails.
    const bool ok = DashboardPage::Export(*FFigures, FShopTitle, fileName, &error);
    QApplication::restoreOverrideCursor();
    if (!ok)
        TMessageBox::Error(this, error, QStringLiteral("导出"));
    // The result is returned so a caller can tell whether the file was written.
    return ok;
}
