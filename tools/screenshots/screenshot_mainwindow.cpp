// Saves a picture of the main window on an existing orders database, for the documentation:
//
//   screenshot_mainwindow DATABASE OUTPUT.png [SHOP [WIDTHxHEIGHT]]
//
// Runs without a display (offscreen) unless QT_QPA_PLATFORM says otherwise.
#include "base/EventManager.h"
#include "store/Config.h"
#include "store/DataModule1.h"
#include "store/OrderTable.h"
#include "ui/main/AppMainForm.h"

#include <QApplication>
#include <QPixmap>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() < 2) {
        QTextStream(stderr) << "usage: screenshot_mainwindow DATABASE OUTPUT.png [SHOP [WIDTHxHEIGHT]]" << Qt::endl;
        return 2;
    }
    QTemporaryDir dir;
    TConfig config(dir.filePath(QStringLiteral("dbconfig.ini")));
    config.DataSource = args[0];
    TConfig::SetInstance(&config);
    SetShopIdentity(args.size() > 2 ? args[2] : QStringLiteral("TEST"));
    TEventManager::Instance();

    TDataModule1 dataModule;
    TAppMainForm form(&dataModule);
    form.SetImportWindowOpener([](TAppMainForm*) {});
    if (!form.FormCreate())
        return 1;
    form.show();
    // A window size of a smaller screen, to show how the window fits it.
    if (args.size() > 3) {
        const QStringList size = args[3].split(QLatin1Char('x'));
        if (size.size() == 2 && size[0].toInt() > 0 && size[1].toInt() > 0)
            form.resize(size[0].toInt(), size[1].toInt());
    }
    form.findChild<QTableView*>(QStringLiteral("lvData"))->selectRow(2);
    QCoreApplication::processEvents();
    return form.grab().save(args[1]) ? 0 : 1;
}
