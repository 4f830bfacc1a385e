/*
 * A dialog for choosing a time range, order statuses, items, sort order, export kind and columns;
 * it then writes the matching orders or item rows to a file picked in a save dialog.
 * btnExportClick builds the statement and starts a TCSVWriter on a QThread of its own. The
 * writer's progress comes back through the event manager as WM_ORDER_EXPORT notices to
 * OnExportProgress, which drives the progress bar and reports the outcome at the end. When the
 * thread finishes, WriterFinished frees the writer and the thread. A close asked for during a run
 * is held back until then through FCloseRequested.
 */
#include "ExportDataForm.h"

#include "base/EventManager.h"
#include "base/MessageBox.h"
#include "base/Utils2.h"
#include "export/CSVWriter.h"
#include "store/DataModule1.h"
#include "store/ItemTables.h"
#include "store/OrderTable.h"
#include "store/ShopRegistry.h"
#include "ui/common/PopupMenuDate.h"
#include "ui/common/WidgetBuilders.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QTimeEdit>
#include <limits>

namespace {
/// Hands the run's progress to every subscribed window on the window thread, as WM_ORDER_EXPORT.
/// Each notice waits until the windows have handled it: the writer's progress is throttled already, and a
/// stop asked while a notice is shown takes effect before the next row.
class TWindowProgress : public TProgressSink
{
public:
    // Started carries the row total, Progress the rows done so far, and Ended nothing. The total
    // passed with Progress and the text passed with Ended are not sent on.
    void Started(qint64 total) override { Send(ExportStarted, total); }
    void Progress(qint64 done, qint64) override { Send(ExportRowWritten, done); }
    void Ended(qint64, const QString&) override { Send(ExportFinished, 0); }

private:
    static void Send(quint8 kind, qint64 value)
    {
        // Values above the largest int are sent as that int, since the notice carries an int.
        TEventManager::Instance()->Send(
            WM_ORDER_EXPORT, kind, int(qMin<qint64>(value, std::numeric_limits<int>::max())));
    }
};

// Points at the dialog only while ShowExportForm has it open; null otherwise.
TExportDataForm* gExportDataForm = nullptr;

QListWidget* checkList(QWidget* parent, const char* name)
{
    QListWidget* list = NewListWidget(parent, name);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    return list;
}

void addChecked(QListWidget* list, const QStringList& entries)
{
    for (const QString& entry : entries) {
        // Each entry is added ticked and cannot be edited; it can only be ticked, unticked and
        // selected.
        auto* item = new QListWidgetItem(entry, list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
}

void checkAll(QListWidget* list, bool on)
{
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

QStringList checkedEntries(const QListWidget* list)
{
    QStringList entries;
    // The texts of the ticked lines, in list order.
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            entries << list->item(i)->text();
    return entries;
}
} // namespace

QStringList TExportDataForm::FileFilters()
{
    // Two spaces after Excel, as sellers know the first filter.
    return {QStringLiteral("Excel  CSV 文件 (*.csv)"), QStringLiteral("CSV UTF-8 文件 (*.csv)"),
        QStringLiteral("Excel 工作簿 (*.xlsx)")};
}

TExportDataForm::TExportDataForm(TDataModule1* dataModule, QWidget* parent)
    : QDialog(parent)
    , FDataModule(dataModule)
    , FFileShower([](const QString& file) { TUtils2::ShowFileInExplorer(file); })
{
    setObjectName(QStringLiteral("ExportDataForm"));
    setWindowTitle(QStringLiteral("导出数据到CSV文件"));
    // A window of its own in the task bar, fixed in size, with the minimise button.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
        | Qt::WindowCloseButtonHint);
    // The coordinates below are fixed pixel places within this size.
    setFixedSize(815, 672);

    auto label = [](QWidget* owner, const char* name, const QString& text, const QRect& at) {
        return Placed(NewLabel(owner, name, text), at);
    };
    auto button = [](QWidget* owner, const char* name, const QString& text, const QRect& at) {
        return Placed(NewDialogButton(owner, name, text), at);
    };

    Label1 = label(this, "Label1", QStringLiteral("导出数据到CSV文件(可以使用Excel,WPS等软件打开)"), {20, 14, 775, 36});
    QFont heading = Label1->font();
    heading.setPointSize(16);
    heading.setBold(true);
    Label1->setFont(heading);
    Label1->setStyleSheet(QStringLiteral("color: green;"));
    Label8 = label(this, "Label8",
        QStringLiteral("可以方便的导出任意数据项(包括用户名,电话,联系方式,支付宝账号,宝贝列表等信息)"),
        {22, 54, 775, 22});

    GroupBox1 = Placed(NewGroupBox(this, "GroupBox1", QStringLiteral("导出范围")), QRect(12, 86, 791, 470));

    Label3 = label(GroupBox1, "Label3", QStringLiteral("时间范围:"), {16, 30, 72, 24});
    auto datePicker = [this](const char* name, int x) {
        return Placed(NewDateEdit(GroupBox1, name), QRect(x, 28, 120, 28));
    };
    auto timePicker = [this](const char* name, int x) {
        return Placed(NewTimeEdit(GroupBox1, name), QRect(x, 28, 96, 28));
    };
    dtpStartDate = datePicker("dtpStartDate", 92);
    dtpStartTime = timePicker("dtpStartTime", 216);
    Label6 = label(GroupBox1, "Label6", QStringLiteral("至"), {322, 30, 22, 24});
    Label6->setAlignment(Qt::AlignCenter);
    dtpEndDate = datePicker("dtpEndDate", 348);
    dtpEndTime = timePicker("dtpEndTime", 472);
    btnSelectDate = button(GroupBox1, "btnSelectDate", QStringLiteral("自定义日期"), {580, 27, 100, 30});

    Label4 = label(GroupBox1, "Label4", QStringLiteral("订单状态:"), {16, 72, 72, 24});
    cbStatusItems = checkList(GroupBox1, "cbStatusItems");
    cbStatusItems->setGeometry(92, 70, 250, 130);
    btnStatusSelAll = button(GroupBox1, "btnStatusSelAll", QStringLiteral("全选"), {92, 206, 70, 28});
    btnStatusUnSelAll = button(GroupBox1, "btnStatusUnSelAll", QStringLiteral("全不选"), {168, 206, 70, 28});

    Label5 = label(GroupBox1, "Label5", QStringLiteral("宝贝列表:"), {364, 72, 72, 24});
    cbItemList = checkList(GroupBox1, "cbItemList");
    cbItemList->setGeometry(440, 70, 335, 130);
    Button2 = button(GroupBox1, "Button2", QStringLiteral("全选"), {440, 206, 70, 28});
    Button1 = button(GroupBox1, "Button1", QStringLiteral("全不选"), {516, 206, 70, 28});

    Label7 = label(GroupBox1, "Label7", QStringLiteral("排序规则"), {16, 250, 72, 24});
    cbSortItem = Placed(NewComboBox(GroupBox1, "cbSortItem"), QRect(92, 248, 160, 28));
    cbSortItem->addItems(ExportSortEntries());
    cbSortType = Placed(NewComboBox(GroupBox1, "cbSortType"), QRect(258, 248, 84, 28));
    cbSortType->addItems({QStringLiteral("降序"), QStringLiteral("升序")});
    Label9 = label(GroupBox1, "Label9", QStringLiteral("导出内容:"), {364, 250, 72, 24});
    cbExportKind = Placed(NewComboBox(GroupBox1, "cbExportKind"), QRect(440, 248, 120, 28));
    cbExportKind->addItems({QStringLiteral("订单"), QStringLiteral("宝贝明细")});

    Label2 = label(GroupBox1, "Label2", QStringLiteral("导出的列:"), {16, 294, 72, 24});
    cbItems = checkList(GroupBox1, "cbItems");
    cbItems->setGeometry(92, 292, 683, 132);
    // Six columns of five, filled top to bottom: room for the 26 captions without a scroll bar.
    cbItems->setFlow(QListView::TopToBottom);
    cbItems->setWrapping(true);
    cbItems->setResizeMode(QListView::Adjust);
    cbItems->setGridSize(QSize(113, 25));
    cbItems->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    addChecked(cbItems, ExportCaptions());
    btnSelectAll = button(GroupBox1, "btnSelectAll", QStringLiteral("全选"), {92, 430, 70, 28});
    btnUnSelectAll = button(GroupBox1, "btnUnSelectAll", QStringLiteral("全不选"), {168, 430, 70, 28});

    btnExport = Placed(NewButton(this, "btnExport", QStringLiteral("开始导出")), QRect(317, 576, 180, 50));
    QFont large = btnExport->font();
    large.setPointSize(14);
    large.setBold(true);
    btnExport->setFont(large);
    // The only default button: every other button is made with NewDialogButton, so Enter keeps
    // starting the export.
    btnExport->setDefault(true);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(0, 650, 815, 22);
    ProgressBar1->setVisible(false);

    PopupMenuDate = new TPopupMenuDate(TDateRangeMenuKind::Export, this);
    PopupMenuDate->setObjectName(QStringLiteral("PopupMenuDate"));
    PopupMenuDate->SetPickers(dtpStartDate, dtpStartTime, dtpEndDate, dtpEndTime);
    // The menu keeps these addresses and reads them each time it opens, so it sees the dates
    // FormCreate fills in later.
    PopupMenuDate->SetOrderDates(&FFirstOrderDate, &FLastOrderDate);
    PopupMenuDate->AttachButton(btnSelectDate);

    connect(btnExport, &QPushButton::clicked, this, &TExportDataForm::btnExportClick);
    connect(btnSelectAll, &QPushButton::clicked, this, &TExportDataForm::btnSelectAllClick);
    connect(btnUnSelectAll, &QPushButton::clicked, this, &TExportDataForm::btnUnSelectAllClick);
    connect(btnStatusSelAll, &QPushButton::clicked, this, &TExportDataForm::btnStatusSelAllClick);
    connect(btnStatusUnSelAll, &QPushButton::clicked, this, &TExportDataForm::btnStatusUnSelAllClick);
    connect(Button2, &QPushButton::clicked, this, &TExportDataForm::Button2Click);
    connect(Button1, &QPushButton::clicked, this, &TExportDataForm::Button1Click);
    connect(cbExportKind, qOverload<int>(&QComboBox::currentIndexChanged), this, &TExportDataForm::cbExportKindChange);

    // Runs last because it fills the pickers through PopupMenuDate, which must already exist.
    FormCreate();
}

TExportDataForm::~TExportDataForm()
{
    // done() waits for the run; this is for a window destroyed without closing.
    if (FThread) {
        // Stopping first makes the writer leave at its next row. Dropping the event source removes
        // this window's notice handler before the loop below delivers more notices.
        FWriter->RequestStop();
        FEventSource.reset();
        // The worker may be waiting for a notice to be handled on this thread: keep handling until it ends.
        while (!FThread->wait(10))
            QCoreApplication::sendPostedEvents(TEventManager::Instance());
        // Freed only once the thread it ran on has ended.
        delete FWriter;
    }
}

void TExportDataForm::FormCreate()
{
    // Progress notices reach OnExportProgress through this source until done or the destructor
    // drops it.
    FEventSource = std::make_unique<TEventSource>(this);
    FEventSource->OnExportEvent = [this](TEventSource*, quint8 kind, int value) { OnExportProgress(kind, value); };
    // These dates set the initial pickers and also back the menu's 所有时间范围 and year entries.
    FDataModule->GetFirstLastOrderDate(FFirstOrderDate, FLastOrderDate);
    SetPickers(FFirstOrderDate, FLastOrderDate);
    QStringList titles;
    FDataModule->GetItemTitles(titles);
    addChecked(cbItemList, titles);
    QStringList statuses;
    FDataModule->GetOrderStatuses(statuses);
    addChecked(cbStatusItems, statuses);
    // Choice and column list start empty; BuildExportSQL and btnExportClick fill them again for
    // each run.
    FChoice = TExportChoice();
    checkAll(cbItems, true);
    FColumnList.clear();
}

void TExportDataForm::SetClock(TClock clock)
{
    // The clock both dates the suggested file name and drives the menu, so the two follow the same
    // time.
    FClock = clock;
    PopupMenuDate->SetClock(std::move(clock));
}

void TExportDataForm::SetPickers(TDateTime start, TDateTime end)
{
    PopupMenuDate->ShowRange(start, end);
}

TDateTime TExportDataForm::PickerDateTime(const QDateEdit* date, const QTimeEdit* time) const
{
    const QTime t = time->time();
    // Milliseconds are dropped, so the range runs from and to whole seconds.
    return DateTimeFromParts(date->date(), QTime(t.hour(), t.minute(), t.second()));
}

TExportStatement TExportDataForm::BuildExportSQL()
{
    FChoice = TExportChoice();
    FChoice.StartDateTime = PickerDateTime(dtpStartDate, dtpStartTime);
    FChoice.EndDateTime = PickerDateTime(dtpEndDate, dtpEndTime);
    FChoice.StatusList = ExportConditionList(checkedEntries(cbStatusItems), cbStatusItems->count());
    FChoice.ItemList = ExportConditionList(checkedEntries(cbItemList), cbItemList->count());
    // With nothing selected, currentIndex is -1. The sort then falls back to entry 0 and, since
    // index 0 is 降序, to descending.
    FChoice.SortEntry = qMax(0, cbSortItem->currentIndex());
    FChoice.Descending = cbSortType->currentIndex() <= 0;
    if (!ExportsItems())
        return ::BuildExportSQL(FChoice, GetOrderTableName());
    TShopEntry shop;
    // Item rows are built with the current shop's name as TShopRegistry displays it.
    TShopRegistry(FDataModule->Database()).Find(ShopIdentity(), shop);
    return BuildItemExportSQL(FChoice, GetOrderTableName(), TShopRegistry::DisplayName(shop));
}

bool TExportDataForm::ExportsItems() const
{
    return cbExportKind->currentIndex() == 1;
}

void TExportDataForm::cbExportKindChange(int)
{
    // The columns of what is written, all ticked, as when the window opens.
    cbItems->clear();
    addChecked(cbItems, ExportsItems() ? ItemExportCaptions() : ExportCaptions());
}

TExportDataForm::TChosenFile TExportDataForm::ChooseFile()
{
    // When FFileChooser is set, it replaces the dialog and supplies the name and format itself.
    if (FFileChooser)
        return FFileChooser();
    QFileDialog SaveDialog1(this, QStringLiteral("保存导出的文件"));
    SaveDialog1.setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1.setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog1.setFileMode(QFileDialog::AnyFile);
    const QStringList filters = FileFilters();
    SaveDialog1.setNameFilters(filters);
    SaveDialog1.selectNameFilter(filters.first());
    SaveDialog1.setSizeGripEnabled(true);
    SaveDialog1.setDirectory(TAppCore::GetDocumentsFolder());
    // The suggested name carries the clock's date, e.g. 订单数据_20240315 for an order export.
    SaveDialog1.selectFile((ExportsItems() ? QStringLiteral("宝贝明细_%1") : QStringLiteral("订单数据_%1"))
                               .arg(FClock().toString(QStringLiteral("yyyyMMdd"))));
    if (SaveDialog1.exec() != QDialog::Accepted || SaveDialog1.selectedFiles().isEmpty())
        return {};
    // The filter's position picks the format. qBound turns a filter not found in the list (-1)
    // into CsvGbk.
    const int filter = int(filters.indexOf(SaveDialog1.selectedNameFilter()));
    const TExportFormat formats[] = {TExportFormat::CsvGbk, TExportFormat::CsvUtf8, TExportFormat::Xlsx};
    return {SaveDialog1.selectedFiles().first(), formats[qBound(0, filter, 2)]};
}

void TExportDataForm::btnExportClick()
{
    // One run at a time: a click is ignored until the running writer has reported its end.
    if (FThread && FState != TExportState::Done)
        return;
    FColumnList = checkedEntries(cbItems);
    if (FColumnList.isEmpty()) {
        TMessageBox::Show(this, QStringLiteral("请至少选择一个列"), QStringLiteral("错误"), TMessageBox::miError);
        return;
    }
    // A store no import of items has written to has none to export.
    if (ExportsItems() && !TItemTables(FDataModule->Database(), GetOrderTableName()).Exists()) {
        TMessageBox::Information(this, QStringLiteral("店铺还没有导入宝贝明细, 请先导入宝贝报表"));
        return;
    }
    const TChosenFile chosen = ChooseFile();
    if (chosen.Name.isEmpty())
        return;
    const QString fileName = ExportFileName(chosen.Name, chosen.Format);
    // The save dialog asked about the name as typed; a file under the name with its extension is asked about here.
    if (fileName != chosen.Name && QFileInfo::exists(fileName)
        && TMessageBox::Show(this, QStringLiteral("%1 已存在。\n要替换它吗?").arg(QDir::toNativeSeparators(fileName)),
               QStringLiteral("提示"), TMessageBox::miWarning, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            != QMessageBox::Yes)
        return;
    FFileName = fileName;
    if (FThread)
        WriterFinished(); // the previous run has reported its end; let it go before the next
    // Built only after a file is chosen. It resets FChoice and reads the controls as they stand at
    // this click.
    const TExportStatement statement = BuildExportSQL();

    // The listener is owned here and lent to the writer. WriterFinished deletes the writer before
    // resetting the listener.
    FListener = std::make_unique<TWindowProgress>();
    // The writer reads the orders over a connection of its own, on its own thread.
    FWriter =
        new TCSVWriter(FFileName, FColumnList, statement, FDataModule->DatabaseFile(), chosen.Format, FListener.get());
    // A negative interval leaves the writer's own setting in place.
    if (FProgressInterval >= 0)
        FWriter->SetProgressInterval(FProgressInterval);
    // The window owns the thread as its parent; WriterFinished schedules its deletion.
    FThread = new QThread(this);
    FThread->setObjectName(QStringLiteral("ExportRun"));
    // Moved before the thread starts, so Execute, connected to started, runs on the worker thread.
    FWriter->moveToThread(FThread);
    connect(FThread, &QThread::started, FWriter, &TCSVWriter::Execute);
    // Direct: the window thread may be waiting for the worker and not running its event loop.
    connect(FWriter, &TCSVWriter::Finished, FThread, &QThread::quit, Qt::DirectConnection);
    // Only this run's end: a finished run's signal may still be queued when the next run has started.
    const int run = ++FRunNumber;
    // The lambda runs on the window thread, since this dialog is its context.
    connect(FThread, &QThread::finished, this, [this, run] {
        if (run == FRunNumber)
            WriterFinished();
    });
    // Stays hidden until the Started notice sets its range.
    ProgressBar1->setVisible(false);
    EnableExportControls(false);
    // Remains Starting until the writer's first notice; a close in this state does not ask the
    // user first.
    FState = TExportState::Starting;
    FThread->start();
}

void TExportDataForm::EnableExportControls(bool on)
{
    // Only these five controls are locked during a run; the pickers, the status and item lists and
    // their buttons stay usable.
    for (QWidget* control :
        {static_cast<QWidget*>(cbItems), static_cast<QWidget*>(cbExportKind), static_cast<QWidget*>(btnSelectAll),
            static_cast<QWidget*>(btnUnSelectAll), static_cast<QWidget*>(btnExport)})
        control->setEnabled(on);
}

void TExportDataForm::OnExportProgress(quint8 kind, int value)
{
    FLastKind = kind;
    switch (kind) {
    case ExportStarted:
        FState = TExportState::Writing;
        // A total of 0 still gets a range of 0 to 1, so the bar shows full at the end.
        ProgressBar1->setRange(0, qMax(1, value));
        ProgressBar1->setValue(0);
        ProgressBar1->setVisible(true);
        break;
    case ExportRowWritten:
        FState = TExportState::Writing;
        // Clamped so that a count above the total stays within the bar's range.
        ProgressBar1->setValue(qMin(value, ProgressBar1->maximum()));
        break;
    case ExportFinished: {
        FState = TExportState::Done;
        ProgressBar1->setValue(ProgressBar1->maximum());
        EnableExportControls(true);
        // No message is shown once a close is pending, or when no writer is left to ask.
        if (FCloseRequested || !FWriter)
            break;
        // The worker waits while this runs, so what it reports is final.
        if (!FWriter->ErrorText().isEmpty())
            TMessageBox::Show(this, QStringLiteral("导出失败: ") + FWriter->ErrorText(), QStringLiteral("错误"),
                TMessageBox::miError);
        else if (!FWriter->FileWritten())
            TMessageBox::Information(this,
                QStringLiteral("没有符合条件的%1, 没有导出文件")
                    .arg(FWriter->Statement().Items ? QStringLiteral("宝贝明细") : QStringLiteral("订单")));
        else if (!FFileName.isEmpty())
            FFileShower(FFileName);
        break;
    }
    default:
        break;
    }
}

void TExportDataForm::WriterFinished()
{
    if (!FThread)
        return;
    // Blocks until the thread has ended, so the writer is no longer running when it is deleted.
    FThread->wait();
    delete FWriter;
    FWriter = nullptr;
    FListener.reset();
    // deleteLater, because this may be running inside a slot of the thread's own finished signal.
    FThread->deleteLater();
    FThread = nullptr;
    // A close held back during the run goes ahead now; done then finds no thread and closes the
    // dialog.
    if (FCloseRequested)
        done(FCloseResult);
}

void TExportDataForm::done(int result)
{
    if (FThread) {
        // Only a run that is writing asks first. While starting, after the end notice, or on a
        // repeated close, the close goes straight to a stop request.
        if (FState == TExportState::Writing && !FCloseRequested
            && TMessageBox::Show(this, QStringLiteral("正在导出数据,是否现在放弃"), QStringLiteral("提示"),
                   TMessageBox::miWarning, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                != QMessageBox::Yes)
            return;
        // Close once the writer has stopped before its next row and closed its file.
        FCloseRequested = true;
        FCloseResult = result;
        // The thread's finished signal then calls WriterFinished, which calls done again.
        FWriter->RequestStop();
        return;
    }
    // Dropping the event source stops notices from reaching the closed window.
    FEventSource.reset();
    FColumnList.clear();
    QDialog::done(result);
}

void TExportDataForm::btnSelectAllClick()
{
    checkAll(cbItems, true);
}

void TExportDataForm::btnUnSelectAllClick()
{
    checkAll(cbItems, false);
}

void TExportDataForm::btnStatusSelAllClick()
{
    checkAll(cbStatusItems, true);
}

void TExportDataForm::btnStatusUnSelAllClick()
{
    checkAll(cbStatusItems, false);
}

void TExportDataForm::Button2Click()
{
    checkAll(cbItemList, true);
}

void TExportDataForm::Button1Click()
{
    checkAll(cbItemList, false);
}

TExportDataForm* ExportDataForm()
{
    return gExportDataForm;
}

void ShowExportForm(TDataModule1* dataModule, QWidget* owner)
{
    TExportDataForm form(dataModule, owner);
    // Centred on the owner's screen, or on the dialog's own screen when there is no owner.
    if (QScreen* screen = owner ? owner->screen() : form.screen())
        form.move(screen->availableGeometry().center() - form.rect().center());
    // The pointer is valid only during the modal loop; the form is a local and is gone once exec
    // returns.
    gExportDataForm = &form;
    form.exec();
    gExportDataForm = nullptr;
}
