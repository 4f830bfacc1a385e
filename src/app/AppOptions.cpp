#include "AppOptions.h"

#include "base/AppCore.h"

#include <QCommandLineParser>

TAppOptions ParseAppOptions(const QStringList& arguments)
{
    TAppOptions options;
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Quillmark %1 - 淘宝销售订单管理").arg(TAppCore::GetAppVersion()));
    const QCommandLineOption shop(QStringLiteral("shop"),
        QStringLiteral("店铺标识 (默认取 dbconfig.ini 的 [SHOP] Identity, 再无则为 TEST)"), QStringLiteral("NAME"));
    const QCommandLineOption config(
        QStringLiteral("config"), QStringLiteral("使用指定的设置文件代替 dbconfig.ini"), QStringLiteral("FILE"));
    const QCommandLineOption importFile(QStringLiteral("import"),
        QStringLiteral("不打开窗口, 把淘宝订单导出文件导入当前店铺后退出 (退出码: 0 完成, 1 系统已经运行中, "
                       "3 文件格式不正确, 4 数据库无法打开, 5 导入中断)"),
        QStringLiteral("FILE"));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("显示本帮助"));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QStringLiteral("显示版本"));
    parser.addOptions({shop, config, importFile, help, version});
    if (!parser.parse(arguments)) {
        options.Error = parser.errorText();
        return options;
    }
    if (!parser.positionalArguments().isEmpty()) {
        options.Error = QStringLiteral("无法识别的参数: %1").arg(parser.positionalArguments().join(QLatin1Char(' ')));
        return options;
    }
    options.ShopGiven = parser.isSet(shop);
    options.Shop = parser.value(shop);
    options.ConfigFile = parser.value(config);
    options.ImportFile = parser.value(importFile);
    options.ShowHelp = parser.isSet(help);
    options.ShowVersion = parser.isSet(version);
    options.HelpText = parser.helpText();
    // An empty name (an unset variable in a scheduled job) must not fall through to the window program.
    if (parser.isSet(importFile) && options.ImportFile.isEmpty())
        options.Error = QStringLiteral("--import 需要一个订单文件的名字");
    return options;
}

QString ChooseShopIdentity(const TAppOptions& options, const QString& configIdentity)
{
    if (options.ShopGiven && !options.Shop.isEmpty())
        return options.Shop;
    if (!configIdentity.isEmpty())
        return configIdentity;
    return QStringLiteral("TEST");
}
