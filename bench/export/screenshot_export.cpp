// Saves a picture of the export window on a store of 300 synthetic orders, for the documentation:
//
//   screenshot_export OUTPUT.png
//
// Runs without a display (offscreen) unless QT_QPA_PLATFORM says otherwise.
#include "SyntheticOrders.h"
#include "base/EventManager.h"
#include "store/Config.h"
#include "store/DataModule1.h"
#include "store/OrderTable.h"
#include "ui/export/ExportDataForm.h"

#include <QApplication>
#include <QListWidget>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTextStream>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() != 1) {
        QTextStream(stderr) << "usage: screenshot_export OUTPUT.png" << Qt::endl;
        return 2;
    }
    QTemporaryDir dir;
    TConfig config(dir.filePath(QStringLiteral("dbconfig.ini")));
    TConfig::SetInstance(&config);
    SetShopIdentity(QStringLiteral("TEST"));
    TEventManager::Instance();
    TDataModule1 dataModule;
    if (dataModule.OpenShopTable(dir.filePath(QStringLiteral("orders.dat"))) != TDataModule1::TOpenShop::Ready
        || FillSyntheticOrders(dataModule, 300, 20141111) != 300)
        return 1;

    TExportDataForm form(&dataModule);
    form.show();
    // A typical choice: two statuses left out, a few columns not wanted.
    auto* statuses = form.findChild<QListWidget*>(QStringLiteral("cbStatusItems"));
    statuses->item(statuses->count() - 1)->setCheckState(Qt::Unchecked);
    statuses->item(statuses->count() - 2)->setCheckState(Qt::Unchecked);
    auto* columns = form.findChild<QListWidget*>(QStringLiteral("cbItems"));
    for (const int i : {8, 11, 12, 13, 20})
        columns->item(i)->setCheckState(Qt::Unchecked);
    QCoreApplication::processEvents();
    return form.grab().save(args[0]) ? 0 : 1;
}
