// Saves a picture of the 经营概况 window for the documentation:
//
//   screenshot_dashboard DATABASE OUTPUT.png TODAY [SHOP]
//
// TODAY (yyyy-MM-dd) is the day the window takes for today, so it shows the 30 days before it. Runs without a
// display (offscreen) unless QT_QPA_PLATFORM says otherwise.
#include "base/DateTimeValue.h"
#include "base/EventManager.h"
#include "store/Config.h"
#include "store/DataModule1.h"
#include "store/OrderTable.h"
#include "ui/common/AppIcon.h"
#include "ui/reports/DashboardForm.h"

#include <QApplication>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTextStream>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setWindowIcon(AppIcon());
    const QStringList args = QCoreApplication::arguments().mid(1);
    const QDate today = args.size() > 2 ? QDate::fromString(args[2], Qt::ISODate) : QDate();
    if (!today.isValid()) {
        QTextStream(stderr) << "用法: screenshot_dashboard 数据库文件 输出文件.png 今天的日期 [店铺]" << Qt::endl;
        return 2;
    }
    QTemporaryDir dir;
    TConfig config(dir.filePath(QStringLiteral("dbconfig.ini")));
    config.DataSource = args[0];
    config.ShopTitle = QStringLiteral("小棉袄童装店");
    TConfig::SetInstance(&config);
    SetShopIdentity(args.size() > 3 ? args[3] : QStringLiteral("TEST"));
    TEventManager::Instance();
    TDataModule1 dataModule;
    if (!dataModule.Open(args[0]))
        return 1;
    TDashboardForm form(&dataModule);
    form.SetClock([today] { return QDateTime(today, QTime(9, 30)); });
    form.resize(1280, 960);
    form.show();
    form.FormCreate();
    while (form.Running())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QCoreApplication::processEvents();
    if (!form.grab().save(args[1]))
        return 1;
    return 0;
}
