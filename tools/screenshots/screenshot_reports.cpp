// Saves pictures of the report window, of a by-day report's preview and of every report kind's first page,
// for the documentation and the help pages:
//
//   screenshot_reports DATABASE OUTPUT_FOLDER FROM TO [SHOP]
//
// FROM and TO are dates (yyyy-MM-dd) of the range to report on; writes report-window.png,
// report-preview.png and report-KEY.png for each kind (its key: report-day.png, report-item.png...).
// Runs without a display (offscreen) unless QT_QPA_PLATFORM says otherwise; the templates come from
// ReportSource beside the program.
#include "base/DateTimeValue.h"
#include "base/EventManager.h"
#include "base/MessageBox.h"
#include "reports/PreparedReport.h"
#include "reports/ReportPainter.h"
#include "reports/ReportRun.h"
#include "store/Config.h"
#include "store/DataModule1.h"
#include "store/OrderTable.h"
#include "ui/common/AppIcon.h"
#include "ui/reports/FormReport.h"
#include "ui/reports/ReportPreview.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimeEdit>
#include <QTimer>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setWindowIcon(AppIcon());
    const QStringList args = QCoreApplication::arguments().mid(1);
    const QDate from = args.size() > 3 ? QDate::fromString(args[2], Qt::ISODate) : QDate();
    const QDate to = args.size() > 3 ? QDate::fromString(args[3], Qt::ISODate) : QDate();
    if (!from.isValid() || !to.isValid()) {
        QTextStream(stderr) << "用法: screenshot_reports 数据库文件 输出文件夹 开始日期 结束日期 [店铺]" << Qt::endl;
        return 2;
    }
    const QDir out(args[1]);
    QTemporaryDir dir;
    TConfig config(dir.filePath(QStringLiteral("dbconfig.ini")));
    config.DataSource = args[0];
    config.ShopTitle = QStringLiteral("小棉袄童装店");
    TConfig::SetInstance(&config);
    SetShopIdentity(args.size() > 4 ? args[4] : QStringLiteral("TEST"));
    TEventManager::Instance();
    TDataModule1 dataModule;
    if (!dataModule.Open(args[0]))
        return 1;

    // Each kind's first page over the range, at a screen's resolution.
    for (TReportKind kind : ReportKinds()) {
        const TReportKindInfo& info = ReportKindInfo(kind);
        TReportRunInput input;
        input.Choices.Kind = kind;
        input.Choices.SortItem = info.DefaultSort;
        input.Choices.Ascending = info.DefaultAscending;
        input.Choices.StartDateTime = DateTimeFromParts(from, QTime(0, 0));
        input.Choices.EndDateTime = DateTimeFromParts(to, QTime(23, 59, 59));
        input.PickerStart = input.Choices.StartDateTime;
        input.PickerEnd = input.Choices.EndDateTime;
        input.Table = GetOrderTableName();
        input.TemplateFolder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("ReportSource"));
        input.ShopTitle = config.ShopTitle;
        TReportJob job(args[0], input);
        const TReportRunOutcome outcome = job.Run();
        if (!outcome.Report) {
            QTextStream(stderr) << info.Name << ": " << outcome.Message << Qt::endl;
            return 1;
        }
        const double dotsPerMm = 96 / 25.4;
        const TReportTemplate& t = outcome.Report->Template();
        QImage page(qRound(t.PageWidth() * dotsPerMm), qRound(t.PageHeight() * dotsPerMm), QImage::Format_RGB32);
        page.fill(Qt::white);
        {
            QPainter painter(&page);
            ReportPainter::PaintPage(painter, *outcome.Report, 0, dotsPerMm);
        }
        if (!page.save(out.filePath(QStringLiteral("report-%1.png").arg(info.Key))))
            return 1;
    }

    TFormReport form(&dataModule);
    form.SetReportKind(2);
    form.findChild<QDateEdit*>(QStringLiteral("dtpStartDate"))->setDate(from);
    form.findChild<QTimeEdit*>(QStringLiteral("dtpStartTime"))->setTime(QTime(0, 0));
    form.findChild<QDateEdit*>(QStringLiteral("dtpEndDate"))->setDate(to);
    form.findChild<QTimeEdit*>(QStringLiteral("dtpEndTime"))->setTime(QTime(23, 59, 59));
    form.show();
    QCoreApplication::processEvents();
    if (!form.grab().save(out.filePath(QStringLiteral("report-window.png"))))
        return 1;

    int result = 1;
    TFormReport::SetPreviewShower([&](TFormReport*, std::shared_ptr<const TPreparedReport> report) {
        TReportPreview preview(report, TReportKind::Days);
        preview.resize(1100, 1000);
        preview.show();
        QCoreApplication::processEvents();
        result = preview.grab().save(out.filePath(QStringLiteral("report-preview.png"))) ? 0 : 1;
        QCoreApplication::quit();
    });
    QTimer::singleShot(0, &form, [&] { form.findChild<QPushButton*>(QStringLiteral("btnReport"))->click(); });
    // A failed run says why and ends the program instead of waiting on a message box.
    TMessageBox::SetRecorder([](const TMessageBox::TRecord& r) {
        QTextStream(stderr) << r.Text << Qt::endl;
        QCoreApplication::quit();
        return QMessageBox::Ok;
    });
    QApplication::exec();
    return result;
}
