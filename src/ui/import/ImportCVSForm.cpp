#include "ImportCVSForm.h"

#include "ImportRunsForm.h"
#include "base/EventManager.h"
#include "base/MessageBox.h"
#include "import/CSVReader.h"
#include "import/ImportNotices.h"
#include "store/Config.h"
#include "store/DataModule1.h"
#include "store/OrderTable.h"
#include "store/ShopRegistry.h"
#include "ui/common/DroppedFiles.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QString kEnterSystem = QStringLiteral("进入系统");
const QString kStartImport = QStringLiteral("开始导入");
/// The label shows new counts at most this often; a repaint per order would slow a large import down.
constexpr int LabelIntervalMs = 50;
} // namespace

TImportCVSForm::TImportCVSForm(TDataModule1* dataModule, QWidget* parent)
    : QDialog(parent)
    , FDataModule(dataModule)
{
    setObjectName(QStringLiteral("ImportCVSForm"));
    setAcceptDrops(true);
    setWindowTitle(QStringLiteral("导入订单数据"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
        | Qt::WindowCloseButtonHint);
    setFixedSize(647, 360);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(16, 16, 128, 128);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_DialogOpenButton).pixmap(128, 128));

    Label1 = new QLabel(QStringLiteral("导入淘宝销售订单数据(*.csv *.xlsx)"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(160, 24, 470, 40);
    QFont headingFont = Label1->font();
    headingFont.setPointSize(16);
    headingFont.setBold(true);
    Label1->setFont(headingFont);
    Label1->setStyleSheet(QStringLiteral("color: green;"));

    Label2 = new QLabel(QStringLiteral("选择淘宝订单文件或宝贝报表(*.csv *.xlsx)"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(160, 88, 240, 24);

    btnHelp = new QPushButton(QStringLiteral("查看如何获得淘宝订单文件"), this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    btnHelp->setGeometry(420, 84, 210, 30);
    btnHelp->setAutoDefault(false);

    edtFile = new QLineEdit(this);
    edtFile->setObjectName(QStringLiteral("edtFile"));
    edtFile->setGeometry(160, 124, 350, 28);
    // A path can be typed or pasted too (several separated by ";"), then Enter.
    edtFile->setPlaceholderText(QStringLiteral("选择文件, 或输入/粘贴文件路径后按回车"));
    connect(edtFile, &QLineEdit::returnPressed, this, [this] {
        QStringList files;
        for (const QString& part : edtFile->text().split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (!part.trimmed().isEmpty())
                files << QDir::fromNativeSeparators(part.trimmed().remove(QLatin1Char('"')));
        SelectFiles(files);
    });

    btnSelectFile = new QPushButton(QStringLiteral("选择订单文件"), this);
    btnSelectFile->setObjectName(QStringLiteral("btnSelectFile"));
    btnSelectFile->setGeometry(520, 123, 110, 30);
    btnSelectFile->setAutoDefault(false);

    // The results of several files may not fit: the text scrolls.
    auto* informationArea = new QScrollArea(this);
    informationArea->setObjectName(QStringLiteral("InformationArea"));
    informationArea->setGeometry(160, 176, 470, 90);
    informationArea->setFrameShape(QFrame::NoFrame);
    informationArea->setWidgetResizable(true);
    informationArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lbInformation = new QLabel(informationArea);
    lbInformation->setObjectName(QStringLiteral("lbInformation"));
    lbInformation->setWordWrap(true);
    lbInformation->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbInformation->setTextInteractionFlags(Qt::TextSelectableByMouse);
    informationArea->setWidget(lbInformation);
    informationArea->viewport()->setAutoFillBackground(false);
    lbInformation->setAutoFillBackground(false);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(160, 268, 470, 20);
    ProgressBar1->setRange(0, ImportPositionScale);
    ProgressBar1->setValue(0);
    ProgressBar1->setVisible(false);

    btnImport = new QPushButton(kStartImport, this);
    btnImport->setObjectName(QStringLiteral("btnImport"));
    btnImport->setGeometry(263, 300, 120, 36);
    btnImport->setDefault(true);

    btnFailures = new QPushButton(QStringLiteral("失败明细"), this);
    btnFailures->setObjectName(QStringLiteral("btnFailures"));
    btnFailures->setGeometry(400, 300, 100, 36);
    btnFailures->setAutoDefault(false);
    btnFailures->setVisible(false);

    btnRuns = new QPushButton(QStringLiteral("导入记录"), this);
    btnRuns->setObjectName(QStringLiteral("btnRuns"));
    btnRuns->setGeometry(16, 300, 120, 36);
    btnRuns->setAutoDefault(false);

    FLabelTimer = new QTimer(this);
    FLabelTimer->setSingleShot(true);
    FLabelTimer->setInterval(LabelIntervalMs);

    connect(btnSelectFile, &QPushButton::clicked, this, &TImportCVSForm::btnSelectFileClick);
    connect(btnImport, &QPushButton::clicked, this, &TImportCVSForm::btnImportClick);
    connect(btnHelp, &QPushButton::clicked, this, &TImportCVSForm::btnHelpClick);
    connect(btnFailures, &QPushButton::clicked, this, &TImportCVSForm::btnFailuresClick);
    connect(btnRuns, &QPushButton::clicked, this, &TImportCVSForm::btnRunsClick);
    connect(FLabelTimer, &QTimer::timeout, this, &TImportCVSForm::ShowCounts);

    FormCreate();
}

TImportCVSForm::~TImportCVSForm()
{
    // done() waits for the run; this is for a window destroyed without closing.
    if (FThread) {
        FReader->RequestStop();
        FEventSource.reset();
        // The worker may be waiting for a notice to be handled on this thread: keep handling until it ends.
        while (!FThread->wait(10))
            QCoreApplication::sendPostedEvents(TEventManager::Instance());
        delete FReader;
    }
}

void TImportCVSForm::FormCreate()
{
    FEventSource = std::make_unique<TEventSource>(this);
    FEventSource->OnImportEvent = [this](TEventSource*, quint8 kind, int value) { OnImportProgress(kind, value); };
}

void TImportCVSForm::SetFileChooser(std::function<QString()> chooser)
{
    FFilesChooser = [chooser = std::move(chooser)] {
        const QString file = chooser();
        return file.isEmpty() ? QStringList() : QStringList {file};
    };
}

QStringList TImportCVSForm::ChooseFiles()
{
    if (FFilesChooser)
        return FFilesChooser();
    QFileDialog OpenDialog1(this, QStringLiteral("选择淘宝订单文件或宝贝报表 (*.csv *.xlsx, 可以多选)"));
    OpenDialog1.setObjectName(QStringLiteral("OpenDialog1"));
    // A season's monthly files, or an order report with its item report, in one go.
    OpenDialog1.setFileMode(QFileDialog::ExistingFiles);
    // The seller centre gives the orders of recent months as xlsx, older ones as CSV.
    OpenDialog1.setNameFilters({QStringLiteral("淘宝订单文件 (*.csv *.xlsx)"),
        QStringLiteral("淘宝销售订单导出列表文件 (*.CSV *.csv)"), QStringLiteral("所有文件 (*)")});
    OpenDialog1.setSizeGripEnabled(true);
    // Where the last file came from, else where the browser puts downloads.
    TConfig* config = TConfig::Instance();
    const QString last = config ? config->Extra(QStringLiteral("LastImportFolder")) : QString();
    OpenDialog1.setDirectory(!last.isEmpty() && QFileInfo(last).isDir()
            ? last
            : QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
    if (OpenDialog1.exec() != QDialog::Accepted)
        return QStringList();
    const QStringList files = OpenDialog1.selectedFiles();
    if (config && !files.isEmpty()) {
        config->SetExtra(QStringLiteral("LastImportFolder"), QFileInfo(files.first()).absolutePath());
        config->Save();
    }
    return files;
}

void TImportCVSForm::dragEnterEvent(QDragEnterEvent* event)
{
    if (!IsRunning() && !DroppedFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TImportCVSForm::dropEvent(QDropEvent* event)
{
    const QStringList files = DroppedFiles(event->mimeData());
    if (files.isEmpty() || IsRunning())
        return;
    event->acceptProposedAction();
    QTimer::singleShot(0, this, [this, files] { SelectFiles(files); });
}

void TImportCVSForm::btnSelectFileClick()
{
    SelectFiles(ChooseFiles());
}

void TImportCVSForm::SelectFiles(const QStringList& files)
{
    if (files.isEmpty() || IsRunning())
        return;
    // Every file must be one the import takes; the reason for each one that is not.
    QStringList reasons;
    for (const QString& fileName : files) {
        QString reason;
        if (TCSVReader::CheckFileFormat(fileName, &reason))
            continue;
        reasons << (files.size() == 1 ? reason : QStringLiteral("%1: %2").arg(QFileInfo(fileName).fileName(), reason));
    }
    if (reasons.isEmpty()) {
        FFiles = files;
        btnImport->setText(kStartImport);
        QStringList shown;
        for (const QString& fileName : files)
            shown << QDir::toNativeSeparators(fileName);
        edtFile->setText(files.size() == 1 ? files.first() : shown.join(QStringLiteral("; ")));
        edtFile->setToolTip(shown.join(QLatin1Char('\n')));
        edtFile->setCursorPosition(0);
        lbInformation->setText(
            files.size() == 1 ? QString() : QStringLiteral("已选择%1个文件, 将依次导入").arg(files.size()));
        return;
    }
    // Say why, so the seller knows whether the file is empty, unreadable or lacks a column.
    const QString reason = reasons.join(QLatin1Char('\n'));
    lbInformation->setText(reason);
    TMessageBox::Error(this, QStringLiteral("您选择的文件格式不正确,请参看帮助如何导出数据!\n%1").arg(reason),
        QStringLiteral("提示信息"));
}

void TImportCVSForm::btnImportClick()
{
    if (btnImport->text() == kEnterSystem) {
        accept();
        return;
    }
    if (FFiles.isEmpty()) {
        btnSelectFileClick();
        return;
    }
    if (FThread)
        return;
    FFileIndex = 0;
    FResults.clear();
    FFailureLogs.clear();
    btnFailures->setVisible(false);
    StartRun();
}

void TImportCVSForm::StartRun()
{
    const QString fileName = FFiles.value(FFileIndex);
    bool otherShop = false;
    if (!ConfirmMissingColumns(fileName) || !ConfirmOtherShop(fileName, otherShop)) {
        // One of several files declined: the others are still imported.
        if (FFiles.size() > 1) {
            ShowFileResult(QStringLiteral("未导入"));
            if (++FFileIndex < FFiles.size())
                StartRun();
            else
                EndOfFiles();
        }
        return;
    }
    FNewCount = FUpdateCount = FFailCount = 0;
    FRunEnded = false;
    FStopAnswered = false;
    FRunError.clear();
    FProgress = std::make_unique<TImportNotices>();
    // The run opens a connection of its own on its own thread.
    FReader = new TCSVReader(fileName, FDataModule->DatabaseFile(), FProgress.get());
    FReader->SetAllowOtherShop(otherShop);
    FThread = new QThread(this);
    FThread->setObjectName(QStringLiteral("ImportRun"));
    FReader->moveToThread(FThread);
    connect(FThread, &QThread::started, FReader, &TCSVReader::Execute);
    // Direct: the window thread may be waiting for the worker and not running its event loop.
    connect(FReader, &TCSVReader::Finished, FThread, &QThread::quit, Qt::DirectConnection);
    connect(FThread, &QThread::finished, this, &TImportCVSForm::ReaderFinished);
    btnImport->setEnabled(false);
    btnRuns->setEnabled(false);
    // The window names the files being imported, and no other, until the run ends.
    btnSelectFile->setEnabled(false);
    edtFile->setEnabled(false);
    // A pipe's size is not known: the bar only shows that the run goes on.
    ProgressBar1->setRange(0, QFileInfo(fileName).isFile() ? ImportPositionScale : 0);
    ProgressBar1->setValue(0);
    ProgressBar1->setVisible(true);
    FRunClock.start();
    FThread->start();
}

void TImportCVSForm::btnHelpClick()
{
    emit HelpRequested(HelpContext);
}

bool TImportCVSForm::ConfirmMissingColumns(const QString& fileName)
{
    // A pipe cannot be read twice; the run's result names what it lacked.
    TColumnMap columns;
    if (!TCSVReader::ReadColumns(fileName, columns) || columns.MissingForReports().isEmpty())
        return true;
    QString text = QStringLiteral("文件缺少报表要用的列: %1\n这些订单的这一项将为空, 报表会不完整。")
                       .arg(columns.MissingForReports().join(QStringLiteral("、")));
    if (!columns.Unrecognised.isEmpty())
        text += QStringLiteral("\n标题行中无法识别的列: %1").arg(columns.Unrecognised.join(QStringLiteral("、")));
    return TMessageBox::Confirm(this, text + QStringLiteral("\n\n仍然导入吗?"));
}

bool TImportCVSForm::ConfirmOtherShop(const QString& fileName, bool& allowed)
{
    allowed = false;
    QString shopId;
    QString shopName;
    TShopEntry recorded;
    if (!TCSVReader::ReadMarketShop(fileName, shopId, shopName)
        || !TShopRegistry(FDataModule->Database()).Find(ShopIdentity(), recorded)
        || !TShopRegistry::Conflicts(recorded, shopId, shopName))
        return true;
    const QString text =
        TCSVReader::OtherShopText(TCSVReader::MarketShopWords(recorded.MarketShopId, recorded.MarketShopName),
            TCSVReader::MarketShopWords(shopId, shopName));
    allowed = TMessageBox::Confirm(
        this, text + QStringLiteral("。\n要换到另一个店铺, 请先用 系统 → 切换店铺。\n\n仍然导入到当前店铺吗?"));
    return allowed;
}

void TImportCVSForm::btnRunsClick()
{
    TImportRunsForm runs(FDataModule, this);
    runs.exec();
}

void TImportCVSForm::EndOfFiles()
{
    // The next month's file can be chosen without closing the window.
    btnSelectFile->setEnabled(true);
    edtFile->setEnabled(true);
    btnRuns->setEnabled(true);
    btnImport->setText(kEnterSystem);
    btnImport->setEnabled(true);
}

void TImportCVSForm::ShowRunning(const QString& text)
{
    // The files already imported keep their lines above the running one.
    lbInformation->setText(FResults.isEmpty() ? text : FResults.join(QLatin1Char('\n')) + QLatin1Char('\n') + text);
}

void TImportCVSForm::ShowFileResult(const QString& result)
{
    FResults << QStringLiteral("%1/%2 %3: %4")
                    .arg(FFileIndex + 1)
                    .arg(FFiles.size())
                    .arg(QFileInfo(FFiles.value(FFileIndex)).fileName(), result);
    lbInformation->setText(FResults.join(QLatin1Char('\n')));
}

void TImportCVSForm::btnFailuresClick()
{
    // Each file's failures under its log's name when several files had some.
    QString text;
    for (const QString& log : FFailureLogs) {
        QFile file(log);
        if (!file.open(QIODevice::ReadOnly)) {
            TMessageBox::Error(this, QStringLiteral("无法打开失败明细 %1: %2").arg(log, file.errorString()));
            return;
        }
        if (FFailureLogs.size() > 1)
            text += QStringLiteral("== %1 ==\n").arg(QDir::toNativeSeparators(log));
        text += QString::fromUtf8(file.readAll());
    }
    if (!FFailureView) {
        FFailureView = new QDialog(this);
        FFailureView->setObjectName(QStringLiteral("FailureView"));
        FFailureView->setWindowTitle(QStringLiteral("导入失败明细"));
        FFailureView->resize(640, 420);
        auto* memFailures = new QPlainTextEdit(FFailureView);
        memFailures->setObjectName(QStringLiteral("memFailures"));
        memFailures->setReadOnly(true);
        auto* layout = new QVBoxLayout(FFailureView);
        layout->addWidget(memFailures);
    }
    FFailureView->findChild<QPlainTextEdit*>(QStringLiteral("memFailures"))->setPlainText(text);
    FFailureView->show();
    FFailureView->raise();
}

void TImportCVSForm::OnImportProgress(quint8 kind, int value)
{
    // Notices of no run of this window (an import taken back in 导入记录) are for the other windows.
    if (!FThread)
        return;
    switch (kind) {
    case ImportStarted:
        ShowRunning(QStringLiteral("开始导入..."));
        break;
    case ImportInserted:
    case ImportUpdated:
    case ImportFailed:
        (kind == ImportInserted ? FNewCount : kind == ImportUpdated ? FUpdateCount : FFailCount) = value;
        if (!FLabelClock.isValid() || FLabelClock.elapsed() >= LabelIntervalMs)
            ShowCounts();
        else if (!FLabelTimer->isActive())
            FLabelTimer->start();
        break;
    case ImportPosition:
        ProgressBar1->setValue(qBound(0, value, ProgressBar1->maximum()));
        break;
    case ImportFinished: {
        FRunEnded = true;
        FLabelTimer->stop();
        // What is really stored: a batch that could not be committed is no longer counted.
        if (FReader) {
            FNewCount = FReader->NewCount();
            FUpdateCount = FReader->UpdateCount();
            FFailCount = FReader->FailCount();
        }
        // The counts and what the header lacked; the failures are behind 失败明细.
        QStringList result {FReader && FReader->IsItemRun()
                ? TCSVReader::ItemCountsText({FNewCount, FUpdateCount, FFailCount})
                : TCSVReader::CountsText(
                    {FNewCount, FUpdateCount, FFailCount}, FReader ? FReader->PayTimeUnread() : 0)};
        if (FReader)
            result << TCSVReader::HeaderNotes(FReader->Columns());
        if (FReader && !FReader->StoreWarning().isEmpty())
            result << FReader->StoreWarning();
        const QString counts = result.join(QLatin1Char('\n'));
        const QString error = FReader ? FReader->ErrorText() : QString();
        if (FReader && !FReader->FailureLog().isEmpty())
            FFailureLogs << FReader->FailureLog();
        btnFailures->setVisible(!FFailureLogs.isEmpty());
        FRunError = error;
        if (error.isEmpty() && ProgressBar1->maximum() == 0 && !(FReader && FReader->Stopped())) {
            // The busy bar of a pipe read to its end.
            ProgressBar1->setRange(0, 1);
            ProgressBar1->setValue(1);
        }
        if (error.isEmpty())
            lbInformation->setText(QStringLiteral("导入完毕...") + counts
                + QStringLiteral("\n用时 %1 秒").arg(FRunClock.elapsed() / 1000.0, 0, 'f', 1));
        else if (FReader && FReader->Refused())
            lbInformation->setText(QStringLiteral("文件未导入: %1").arg(error));
        else
            lbInformation->setText(QStringLiteral("导入中断: %1\n已经保存的订单: %2").arg(error, counts));
        if (FFiles.size() > 1)
            ShowFileResult(lbInformation->text());
        // The next file starts, or the window is given back, when this run's worker has ended: a file
        // dropped or chosen before then would be ignored.
        break;
    }
    default:
        break;
    }
}

void TImportCVSForm::ShowCounts()
{
    FLabelClock.start();
    ShowRunning(
        QStringLiteral("正在导入... 新增%1条,更新%2条,失败%3条").arg(FNewCount).arg(FUpdateCount).arg(FFailCount));
}

void TImportCVSForm::ReaderFinished()
{
    FThread->wait();
    const bool stopped = FReader->Stopped();
    delete FReader;
    FReader = nullptr;
    FProgress.reset();
    FThread->deleteLater();
    FThread = nullptr;
    if (!FCloseRequested) {
        if (!stopped && FFileIndex + 1 < FFiles.size()) {
            ++FFileIndex;
            StartRun();
        } else
            EndOfFiles();
        return;
    }
    FCloseRequested = false;
    SayHowTheRunEnded(stopped);
    done(FCloseResult);
}

void TImportCVSForm::SayHowTheRunEnded(bool stopped)
{
    const QString counts =
        QStringLiteral("新增%1条,更新%2条,失败%3条").arg(FNewCount).arg(FUpdateCount).arg(FFailCount);
    if (stopped)
        TMessageBox::Information(this, QStringLiteral("导入已停止: %1, 文件其余部分未导入").arg(counts));
    else if (FStopAnswered && FRunError.isEmpty())
        // The run reached the end of the file before the stop could take effect.
        TMessageBox::Information(this, QStringLiteral("导入已完成: %1").arg(counts));
    else if (FStopAnswered)
        TMessageBox::Information(this, QStringLiteral("导入中断: %1\n已经保存的订单: %2").arg(FRunError, counts));
    FStopAnswered = false;
}

void TImportCVSForm::done(int result)
{
    if (FAsking || FCloseRequested)
        return;
    // Closing mid-run: only when the seller says so; then stop before the next order.
    if (FThread && !FRunEnded) {
        FAsking = true;
        const bool stop = TMessageBox::Confirm(this, QStringLiteral("正在导入数据,是否停止导入?"));
        FAsking = false;
        if (!stop)
            return;
        FStopAnswered = true;
        // The question is modal: while it was open the run may have ended, and its worker been deleted.
        if (FThread && !FRunEnded)
            FReader->RequestStop();
    }
    // Either way the window closes once the worker has committed and ended (after the end notice it is only
    // winding down); ReaderFinished closes it then.
    if (FThread) {
        FCloseRequested = true;
        FCloseResult = result;
        return;
    }
    // The run ended, worker and all, while the question was open: nothing was stopped.
    if (FStopAnswered)
        SayHowTheRunEnded(false);
    FEventSource.reset();
    QDialog::done(result);
}
