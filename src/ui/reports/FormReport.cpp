/*
 * Runs the statistics report dialog: it builds fixed-position controls, fills the pickers and tick
 * lists from the store, gathers them into a TReportChoices and runs a TReportJob on its own
 * QThread, then shows the preview or the job's message. At most one form is registered in
 * gFormReport; ShowReportForm creates it and deletes it when the dialog returns. The worker
 * reaches the form only through queued invokeMethod calls, so ShowRows and RunFinished run on the
 * window thread. CancelRun is the one teardown of a run, used by 取消, the finished run, closing and
 * the destructor, and it joins the thread before deleting it.
 */
#include "FormReport.h"

#include "ReportPreview.h"
#include "base/AppCore.h"
#include "base/MessageBox.h"
#include "reports/ReportShopName.h"
#include "store/Config.h"
#include "store/DataModule1.h"
#include "store/OrderMoney.h"
#include "store/OrderTable.h"
#include "ui/common/PopupMenuDate.h"
#include "ui/common/WidgetBuilders.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QTimeEdit>
#include <QTimer>

namespace {
// The registered form, and the replacements for the preview and for exec that are used instead
// when set.
TFormReport* gFormReport = nullptr;
TFormReport::TPreviewShower gPreviewShower;
TFormReport::TShowHook gShowHook;

// The progress window appears only for runs longer than this.
constexpr int kProgressDelayMs = 500;

// 14:05:30.250 in the time picker becomes 14:05:30.
TDateTime PickerDateTime(const QDateEdit* date, const QTimeEdit* time)
{
    const QTime t = time->time();
    // Whole seconds: the pickers' milliseconds never reach a query.
    return DateTimeFromParts(date->date(), QTime(t.hour(), t.minute(), t.second()));
}
} // namespace

TFormReport::TFormReport(TDataModule1* dataModule, QWidget* parent)
    : QDialog(parent)
    , FDataModule(dataModule)
{
    setObjectName(QStringLiteral("FormReport"));
    // BuildControls must come first: FormCreate reads chkPayTime and fills the list widgets it
    // creates.
    BuildControls();
    FormCreate();
}

TFormReport::~TFormReport()
{
    // The worker's lambda and its sink point at this form, so the run is cancelled and its thread
    // joined before the form goes.
    CancelRun();
    if (gFormReport == this)
        gFormReport = nullptr;
}

TFormReport* TFormReport::Instance()
{
    return gFormReport;
}

void TFormReport::SetPreviewShower(TPreviewShower shower)
{
    gPreviewShower = std::move(shower);
}

void TFormReport::SetShowHook(TShowHook hook)
{
    gShowHook = std::move(hook);
}

void TFormReport::ShowReportForm(TDataModule1* dataModule, quint8 kind, QWidget* parent)
{
    // An existing form is reused as it stands, with its own data module and parent; the arguments
    // then only pick the kind.
    if (!gFormReport)
        gFormReport = new TFormReport(dataModule, parent);
    TFormReport* form = gFormReport;
    // An unknown kind number leaves the form's kind and title unchanged.
    form->SetReportKind(kind);
    if (gShowHook)
        gShowHook(form);
    else
        form->exec();
    // Closed: the next opening starts from the defaults and reads the store again.
    if (gFormReport == form) {
        gFormReport = nullptr;
        delete form;
    }
}

void TFormReport::BuildControls()
{
    setWindowTitle(QStringLiteral("统计报表"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // Fixed size: every control below is placed at absolute coordinates inside it.
    setFixedSize(724, 608);

    auto label = [](QWidget* parent, const char* name, const QString& caption, const QRect& geometry) {
        return Placed(NewLabel(parent, name, caption), geometry);
    };
    auto button = [](QWidget* parent, const char* name, const QString& caption, const QRect& geometry) {
        return Placed(NewDialogButton(parent, name, caption), geometry);
    };
    Label9 = label(this, "Label9", QStringLiteral("设置数据统计范围"), QRect(20, 12, 400, 32));
    QFont large = font();
    large.setPointSizeF(large.pointSizeF() * 1.6);
    large.setBold(true);
    Label9->setFont(large);

    GroupBox1 = Placed(NewGroupBox(this, "GroupBox1", QStringLiteral("统计范围")), QRect(16, 50, 692, 470));
    label(GroupBox1, "Label1", QStringLiteral("时间范围:"), QRect(16, 30, 70, 24));
    auto datePicker = [this](const char* name, const QRect& geometry) {
        QDateEdit* picker = Placed(NewDateEdit(GroupBox1, name), geometry);
        // Any date is accepted; nothing limits the range.
        picker->setMinimumDate(QDate(100, 1, 1));
        return picker;
    };
    auto timePicker = [this](const char* name, const QRect& geometry) {
        return Placed(NewTimeEdit(GroupBox1, name), geometry);
    };
    dtpStartDate = datePicker("dtpStartDate", QRect(90, 28, 116, 26));
    dtpStartTime = timePicker("dtpStartTime", QRect(210, 28, 90, 26));
    label(GroupBox1, "Label4", QStringLiteral("至"), QRect(310, 30, 20, 24));
    dtpEndDate = datePicker("dtpEndDate", QRect(334, 28, 116, 26));
    dtpEndTime = timePicker("dtpEndTime", QRect(454, 28, 90, 26));
    btnSelectDate = button(GroupBox1, "btnSelectDate", QStringLiteral("自定义日期"), QRect(556, 27, 110, 28));

    label(GroupBox1, "Label2", QStringLiteral("订单状态:"), QRect(16, 70, 70, 24));
    cbStatusItems = Placed(NewListWidget(GroupBox1, "cbStatusItems"), QRect(90, 70, 454, 110));
    btnStatusSelAll = button(GroupBox1, "btnStatusSelAll", QStringLiteral("全选"), QRect(556, 70, 80, 28));
    btnStatusUnSelAll = button(GroupBox1, "btnStatusUnSelAll", QStringLiteral("全不选"), QRect(556, 104, 80, 28));

    label(GroupBox1, "Label3", QStringLiteral("宝贝列表:"), QRect(16, 194, 70, 24));
    cbItemList = Placed(NewListWidget(GroupBox1, "cbItemList"), QRect(90, 194, 454, 230));
    btnSelectAll = button(GroupBox1, "btnSelectAll", QStringLiteral("全选"), QRect(556, 194, 80, 28));
    btnUnSelectAll = button(GroupBox1, "btnUnSelectAll", QStringLiteral("全不选"), QRect(556, 228, 80, 28));

    chkPayTime = new QCheckBox(QStringLiteral("按付款时间统计"), GroupBox1);
    chkPayTime->setObjectName(QStringLiteral("chkPayTime"));
    chkPayTime->setToolTip(QStringLiteral("勾选后按订单付款时间划分日期范围和统计时段, 未付款的订单不计入"));
    chkPayTime->setGeometry(90, 432, 200, 26);
    chkPaidOnly = new QCheckBox(QStringLiteral("只计已付款订单"), GroupBox1);
    chkPaidOnly->setObjectName(QStringLiteral("chkPaidOnly"));
    chkPaidOnly->setToolTip(QStringLiteral("勾选后只统计有付款时间的订单, 未付款和付款前关闭的订单不计入"));
    chkPaidOnly->setGeometry(300, 432, 240, 26);
    // Set before the toggled signal is connected below, so the stored value is not written back on
    // start; without a config it starts unchecked.
    chkPaidOnly->setChecked(
        TConfig::Instance() && TConfig::Instance()->Extra(OrderMoney::PaidOnlySettingKey()) == QLatin1String("1"));

    label(this, "Label5", QStringLiteral("数据排序"), QRect(24, 546, 64, 26));
    cbSortItem = Placed(NewComboBox(this, "cbSortItem"), QRect(92, 544, 130, 28));
    // Filled for SalesList here; SetReportKind replaces the list for the kind shown.
    for (TSortItem item : SortItems(TReportKind::SalesList))
        cbSortItem->addItem(SortItemCaption(item), int(item));
    cbSortType = Placed(NewComboBox(this, "cbSortType"), QRect(232, 544, 90, 28));
    cbSortType->addItems({QStringLiteral("降序"), QStringLiteral("升序")});

    btnReport = button(this, "btnReport", QStringLiteral("生成报表"), QRect(540, 532, 168, 52));
    QFont bold = font();
    bold.setPointSizeF(bold.pointSizeF() * 1.4);
    bold.setBold(true);
    btnReport->setFont(bold);

    PopupMenuDate = new TPopupMenuDate(TDateRangeMenuKind::Report, this);
    PopupMenuDate->SetPickers(dtpStartDate, dtpStartTime, dtpEndDate, dtpEndTime);
    // The menu is given the fields' addresses, not their values; the fields live in this form,
    // whose child the menu is.
    PopupMenuDate->SetOrderDates(&FFirstOrderDate, &FLastOrderDate);
    PopupMenuDate->AttachButton(btnSelectDate);

    connect(btnReport, &QPushButton::clicked, this, &TFormReport::btnReportClick);
    connect(chkPayTime, &QCheckBox::toggled, this, &TFormReport::chkPayTimeClick);
    connect(chkPaidOnly, &QCheckBox::toggled, this, &TFormReport::chkPaidOnlyClick);
    connect(btnStatusSelAll, &QPushButton::clicked, this, &TFormReport::btnStatusSelAllClick);
    connect(btnStatusUnSelAll, &QPushButton::clicked, this, &TFormReport::btnStatusUnSelAllClick);
    connect(btnSelectAll, &QPushButton::clicked, this, &TFormReport::btnSelectAllClick);
    connect(btnUnSelectAll, &QPushButton::clicked, this, &TFormReport::btnUnSelectAllClick);

    // Centred on the desktop.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TFormReport::FormCreate()
{
    // The pickers open on the whole range, from the first to the last date just read.
    ReadOrderDates();
    SetPickers(FFirstOrderDate, FLastOrderDate);
    QStringList titles;
    FDataModule->GetItemTitles(titles);
    auto fill = [](QListWidget* list, const QStringList& entries) {
        list->clear();
        for (const QString& entry : entries) {
            auto* item = new QListWidgetItem(entry, list);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
            // Every entry starts ticked, which Ticked reads as no condition.
            item->setCheckState(Qt::Checked);
        }
    };
    fill(cbItemList, titles);
    QStringList statuses;
    FDataModule->GetOrderStatuses(statuses);
    fill(cbStatusItems, statuses);
}

void TFormReport::ReadOrderDates()
{
    // Zeroed first, so a store with no orders leaves 0 for both.
    FFirstOrderDate = 0;
    FLastOrderDate = 0;
    FDataModule->GetFirstLastOrderDate(FFirstOrderDate, FLastOrderDate);
    // By payment time the whole range ends at the newest payment, which may come after the newest order
    // was placed.
    if (chkPayTime->isChecked())
        FDataModule->GetFirstLastPayDate(FFirstOrderDate, FLastOrderDate);
}

void TFormReport::chkPayTimeClick()
{
    // The pickers follow the basis while they show the whole range; a range the seller chose stays.
    const bool wholeRange = PickerDateTime(dtpStartDate, dtpStartTime) == WholeSeconds(FFirstOrderDate)
        && PickerDateTime(dtpEndDate, dtpEndTime) == WholeSeconds(FLastOrderDate);
    ReadOrderDates();
    if (wholeRange)
        SetPickers(FFirstOrderDate, FLastOrderDate);
}

void TFormReport::SetPickers(TDateTime start, TDateTime end)
{
    PopupMenuDate->ShowRange(start, end);
}

void TFormReport::SetClock(TClock clock)
{
    PopupMenuDate->SetClock(std::move(clock));
}

void TFormReport::SetReportKind(quint8 number)
{
    TReportKind kind = TReportKind::SalesList;
    if (!ReportKindFromNumber(number, kind))
        return;
    const TReportKindInfo& info = ReportKindInfo(kind);
    FReportKind = kind;
    setWindowTitle(info.Caption);
    // Kinds without a date column do not offer 订单时间.
    cbSortItem->clear();
    for (TSortItem item : SortItems(kind))
        cbSortItem->addItem(SortItemCaption(item), int(item));
    // If the kind's DefaultSort is not among its items, findData gives -1 and no item is selected.
    cbSortItem->setCurrentIndex(cbSortItem->findData(int(info.DefaultSort)));
    // Index 1 is 升序 and 0 is 降序, in the order BuildControls added them.
    cbSortType->setCurrentIndex(info.DefaultAscending ? 1 : 0);
}

QStringList TFormReport::Ticked(const QListWidget* list)
{
    QStringList ticked;
    // 3 of 5 statuses ticked gives those 3 texts; an empty list gives an empty result.
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            ticked << list->item(i)->text();
    // None ticked or all ticked: no condition.
    if (ticked.size() == list->count())
        ticked.clear();
    return ticked;
}

void TFormReport::TickAll(QListWidget* list, bool ticked)
{
    // All ticked and none ticked both read as no condition in Ticked.
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

void TFormReport::btnStatusSelAllClick()
{
    TickAll(cbStatusItems, true);
}

void TFormReport::btnStatusUnSelAllClick()
{
    TickAll(cbStatusItems, false);
}

void TFormReport::btnSelectAllClick()
{
    TickAll(cbItemList, true);
}

void TFormReport::btnUnSelectAllClick()
{
    TickAll(cbItemList, false);
}

TReportChoices TFormReport::ReadChoices()
{
    // The results are kept in the fields and in FChoices, which BuildReportWhere, BuildWhereSQL,
    // BuildOrderBy and frxReport1GetValue read, so those follow the last ReadChoices.
    FStartDateTime = 0;
    FEndDateTime = 0;
    FStatusList.clear();
    FItemList.clear();
    FStartDateTime = PickerDateTime(dtpStartDate, dtpStartTime);
    FEndDateTime = PickerDateTime(dtpEndDate, dtpEndTime);
    FStatusList = Ticked(cbStatusItems);
    FItemList = Ticked(cbItemList);
    TReportChoices choices;
    choices.Kind = FReportKind;
    choices.StartDateTime = FStartDateTime;
    choices.EndDateTime = FEndDateTime;
    choices.StatusList = FStatusList;
    choices.ItemList = FItemList;
    TSortItem item = TSortItem::OrderTime;
    // Looked up by the caption shown, with OrderTime as the starting value.
    SortItemFromCaption(cbSortItem->currentText(), item);
    choices.SortItem = item;
    // Compared by text, matching the captions added in BuildControls.
    choices.Ascending = cbSortType->currentText() == QLatin1String("升序");
    choices.ByPayTime = chkPayTime->isChecked();
    choices.PaidOnly = chkPaidOnly->isChecked();
    FChoices = choices;
    return choices;
}

QString TFormReport::BuildReportWhere() const
{
    return ::BuildReportWhere(FChoices).Where();
}

QString TFormReport::BuildWhereSQL() const
{
    return WhereSQLText(FChoices);
}

QString TFormReport::BuildOrderBy(TReportKind kind) const
{
    return ::BuildOrderBy(kind, FChoices.SortItem, FChoices.Ascending);
}

void TFormReport::chkPaidOnlyClick()
{
    // Remembered at once, for the next report and the main window's totals; a settings file that cannot be
    // written only loses the choice.
    TConfig* config = TConfig::Instance();
    if (!config)
        return;
    config->SetExtra(
        OrderMoney::PaidOnlySettingKey(), chkPaidOnly->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    config->Save();
}

bool TFormReport::frxReport1GetValue(const QString& name, QString& value) const
{
    // Only the WhereSQL variable is answered; for any other name value is left alone and false is
    // returned.
    if (name != QLatin1String("WhereSQL"))
        return false;
    value = BuildWhereSQL();
    return true;
}

void TFormReport::btnReportClick()
{
    // One run at a time: a job still set means a run is in progress, and its button is disabled as
    // well.
    if (FJob)
        return;
    TReportRunInput input;
    input.Choices = ReadChoices();
    input.Table = GetOrderTableName();
    input.TemplateFolder = TAppCore::GetResourceFolder(QStringLiteral("ReportSource"));
    input.UserTemplateFolder = UserTemplateFolder(TConfig::Instance() ? TConfig::Instance()->FileName() : QString());
    const TConfig* config = TConfig::Instance();
    input.ShopTitle = ReportShopTitle(config ? config->ShopTitle : QString(), FDataModule->Database(), ShopIdentity());
    input.PickerStart = FStartDateTime;
    input.PickerEnd = FEndDateTime;
    // The job is given the database file's path, not the data module.
    FJob = std::make_shared<TReportJob>(FDataModule->DatabaseFile(), input);
    btnReport->setEnabled(false);

    // A 0 to 0 range makes QProgressDialog show a busy indicator; autoClose and autoReset are off,
    // so only CancelRun hides it.
    FProgress = new QProgressDialog(QStringLiteral("正在生成报表..."), QStringLiteral("取消"), 0, 0, this);
    FProgress->setObjectName(QStringLiteral("ProgressReport"));
    FProgress->setWindowTitle(windowTitle());
    FProgress->setWindowModality(Qt::WindowModal);
    FProgress->setAutoClose(false);
    FProgress->setAutoReset(false);
    FProgress->setMinimumDuration(kProgressDelayMs);
    connect(FProgress, &QProgressDialog::canceled, this, [this] { CancelRun(true); });
    // Shows the box after the delay only if it is still this run's box; with the box as context
    // the timer is dropped once the box is deleted.
    QTimer::singleShot(kProgressDelayMs, FProgress, [this, progress = FProgress] {
        if (FProgress == progress)
            progress->show();
    });

    // Posts the rows read and never waits: the window thread may be waiting for the run in CancelRun.
    class TRowsSink : public TProgressSink
    {
    public:
        explicit TRowsSink(TFormReport* form)
            : FForm(form)
        { }
        void Progress(qint64 done, qint64) override
        {
            QMetaObject::invokeMethod(
                FForm, [form = FForm, rows = int(done)] { form->ShowRows(rows); }, Qt::QueuedConnection);
        }

    private:
        TFormReport* const FForm;
    };
    // The thread holds its own copy of the job pointer, so the job lives on after FJob.reset()
    // until Run returns.
    std::shared_ptr<TReportJob> job = FJob;
    FThread = QThread::create([this, job] {
        TRowsSink sink(this);
        const TReportRunOutcome outcome = job->Run(&sink);
        // RunFinished is queued onto the window thread, after the row counts this thread posted
        // earlier.
        QMetaObject::invokeMethod(
            this, [this, outcome] { RunFinished(outcome); }, Qt::QueuedConnection);
    });
    FThread->setObjectName(QStringLiteral("ReportRun"));
    FThread->start();
}

void TFormReport::ShowRows(int rows)
{
    // Row counts that arrive after the box is gone are dropped.
    if (FProgress)
        FProgress->setLabelText(QStringLiteral("正在生成报表, 已读取 %1 行...").arg(rows));
}

void TFormReport::CancelRun(bool fromProgressBox)
{
    // Cancel comes before wait, so the wait ends once Run notices it; every step checks first, so
    // a second call, such as RunFinished's after 取消, does nothing more.
    if (FJob)
        FJob->Cancel();
    if (FThread) {
        FThread->wait();
        delete FThread;
        FThread = nullptr;
    }
    FJob.reset();
    if (FProgress) {
        FProgress->hide();
        // Deleted now, unless inside its own 取消 signal (which has cancelled it): a box left for later
        // deletion shows itself again after its own delay, over the modal preview, whose event loop does not
        // delete it.
        if (fromProgressBox)
            FProgress->deleteLater();
        else
            delete FProgress;
        FProgress = nullptr;
    }
    if (btnReport)
        btnReport->setEnabled(true);
}

void TFormReport::RunFinished(const TReportRunOutcome& outcome)
{
    // Joins the finished thread, drops the progress box and re-enables the button before any modal
    // preview or message opens.
    CancelRun();
    switch (outcome.Result) {
    case TReportRunOutcome::Ok: {
        std::shared_ptr<const TPreparedReport> report = outcome.Report;
        if (gPreviewShower) {
            gPreviewShower(this, report);
        } else {
            TReportPreview preview(report, FReportKind, this);
            preview.ShowModal();
        }
        break;
    }
    case TReportRunOutcome::TemplateBroken:
    case TReportRunOutcome::QueryFailed:
        TMessageBox::Error(this, outcome.Message, QStringLiteral("提示"));
        break;
    // A cancelled run shows nothing.
    case TReportRunOutcome::Cancelled:
        break;
    }
}

void TFormReport::closeEvent(QCloseEvent* event)
{
    // Closing stops any run; the status and item lists are filled again by the next ReadChoices.
    CancelRun();
    FStatusList.clear();
    FItemList.clear();
    QDialog::closeEvent(event);
}
