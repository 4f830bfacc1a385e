// Saves pictures of the settings window and the help window, for the documentation:
//
//   screenshot_windows OUTPUT_FOLDER
//
// writes settings-window.png and help-window.png there. Runs without a display (offscreen) unless
// QT_QPA_PLATFORM says otherwise; the help comes from the help folder beside the program.
#include "base/HelpBook.h"
#include "store/Config.h"
#include "store/DataModule1.h"
#include "ui/common/AppIcon.h"
#include "ui/main/HelpForm.h"
#include "ui/maintenance/SetupForm.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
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
    if (args.size() != 1) {
        QTextStream(stderr) << "usage: screenshot_windows OUTPUT_FOLDER" << Qt::endl;
        return 2;
    }
    const QDir out(args[0]);

    QTemporaryDir dir;
    TConfig config(dir.filePath(QStringLiteral("dbconfig.ini")));
    config.PageSize = 50;
    config.ShopTitle = QStringLiteral("小棉袄童装店");
    config.Columns[lcContactTel] = false;
    config.Columns[lcItemCategory] = false;
    TDataModule1 dataModule;
    TSetupForm setup(&dataModule, &config);
    setup.show();
    QCoreApplication::processEvents();
    if (!setup.grab().save(out.filePath(QStringLiteral("settings-window.png"))))
        return 1;

    if (!THelpForm::ShowHelp(nullptr, THelpBook::ImportPage))
        return 1;
    THelpForm* help = THelpForm::Current();
    help->resize(960, 640);
    QCoreApplication::processEvents();
    return help->grab().save(out.filePath(QStringLiteral("help-window.png"))) ? 0 : 1;
}
