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
    const QCommandLineOption exportFile(QStringLiteral("export"),
        QStringLiteral("不打开窗口, 把当前店铺的订单导出到文件后退出: .xlsx 为 Excel 工作簿, 其他为 CSV 文件 "
                       "(退出码: 0 完成, 2 选项不正确, 4 数据库无法打开, 5 导出失败)"),
        QStringLiteral("FILE"));
    const QCommandLineOption from(QStringLiteral("from"),
        QStringLiteral("导出: 创建时间从 (yyyy-MM-dd hh:mm:ss 或 yyyy-MM-dd, 默认第一个订单)"), QStringLiteral("TIME"));
    const QCommandLineOption to(
        QStringLiteral("to"), QStringLiteral("导出: 创建时间到 (默认最后一个订单)"), QStringLiteral("TIME"));
    const QCommandLineOption status(QStringLiteral("status"),
        QStringLiteral("导出: 只导出这个订单状态, 可以多次给出 (默认所有状态)"), QStringLiteral("S"));
    const QCommandLineOption title(QStringLiteral("title"),
        QStringLiteral("导出: 只导出这个宝贝标题, 可以多次给出 (默认所有宝贝)"), QStringLiteral("T"));
    const QCommandLineOption columns(QStringLiteral("columns"),
        QStringLiteral("导出: 导出的列, 用逗号分开, 如 订单ID,总金额 (默认所有列)"), QStringLiteral("LIST"));
    const QCommandLineOption sort(
        QStringLiteral("sort"), QStringLiteral("导出: 排序规则, 如 付款时间 (默认创建时间)"), QStringLiteral("ENTRY"));
    const QCommandLineOption ascending(QStringLiteral("asc"), QStringLiteral("导出: 升序 (默认降序)"));
    const QCommandLineOption utf8(
        QStringLiteral("utf8"), QStringLiteral("导出: CSV 文件用 UTF-8 编码 (带 BOM), 默认 GBK"));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("显示本帮助"));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QStringLiteral("显示版本"));
    parser.addOptions(
        {shop, config, importFile, exportFile, from, to, status, title, columns, sort, ascending, utf8, help, version});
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
    options.Export.FileName = parser.value(exportFile);
    options.Export.From = parser.value(from);
    options.Export.To = parser.value(to);
    options.Export.Statuses = parser.values(status);
    options.Export.Titles = parser.values(title);
    options.Export.Columns = parser.value(columns);
    options.Export.Sort = parser.value(sort);
    options.Export.Ascending = parser.isSet(ascending);
    options.Export.Utf8 = parser.isSet(utf8);
    if (!options.ImportFile.isEmpty() && !options.Export.FileName.isEmpty()) {
        options.Error = QStringLiteral("--import 和 --export 不能同时使用");
        return options;
    }
    if (options.Export.FileName.isEmpty()) {
        for (const QCommandLineOption* choice : {&from, &to, &status, &title, &columns, &sort, &ascending, &utf8}) {
            if (parser.isSet(*choice)) {
                options.Error = QStringLiteral("--%1 只能与 --export 一起使用").arg(choice->names().first());
                return options;
            }
        }
    }
    options.ShowHelp = parser.isSet(help);
    options.ShowVersion = parser.isSet(version);
    options.HelpText = parser.helpText();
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
