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
    const QCommandLineOption report(QStringLiteral("report"),
        QStringLiteral("不打开窗口, 生成报表写入 --out 指定的文件后退出; KIND 为报表种类 0-4, 6-9 (退出码: 0 完成, "
                       "2 参数不正确, 4 数据库无法打开, 6 报表模板不存在或已损坏, 7 文件无法写入)"),
        QStringLiteral("KIND"));
    const QCommandLineOption out(QStringLiteral("out"),
        QStringLiteral("报表文件, 格式取扩展名: .pdf .xlsx .csv .html .png"), QStringLiteral("FILE"));
    const QCommandLineOption from(QStringLiteral("from"),
        QStringLiteral("报表起始时间 \"yyyy-MM-dd hh:mm:ss\" (默认最早订单)"), QStringLiteral("TIME"));
    const QCommandLineOption to(
        QStringLiteral("to"), QStringLiteral("报表结束时间 (默认最后订单)"), QStringLiteral("TIME"));
    const QCommandLineOption status(
        QStringLiteral("status"), QStringLiteral("只统计此订单状态, 可重复 (默认全部)"), QStringLiteral("S"));
    const QCommandLineOption title(
        QStringLiteral("title"), QStringLiteral("只统计此宝贝标题, 可重复 (默认全部)"), QStringLiteral("T"));
    const QCommandLineOption sort(QStringLiteral("sort"),
        QStringLiteral("排序: 订单时间, 订单数量, 订单金额, 宝贝标题 或 邮寄费用 (默认同报表窗口)"),
        QStringLiteral("ENTRY"));
    const QCommandLineOption asc(QStringLiteral("asc"), QStringLiteral("升序"));
    const QCommandLineOption desc(QStringLiteral("desc"), QStringLiteral("降序"));
    const QCommandLineOption payTime(QStringLiteral("paytime"), QStringLiteral("按付款时间统计, 未付款订单不计入"));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("显示本帮助"));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QStringLiteral("显示版本"));
    parser.addOptions(
        {shop, config, importFile, report, out, from, to, status, title, sort, asc, desc, payTime, help, version});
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
    options.ReportGiven = parser.isSet(report);
    options.ReportKind = parser.value(report);
    options.ReportOut = parser.value(out);
    options.ReportFrom = parser.value(from);
    options.ReportTo = parser.value(to);
    options.ReportStatuses = parser.values(status);
    options.ReportTitles = parser.values(title);
    options.ReportSort = parser.value(sort);
    options.ReportAscending = parser.isSet(asc);
    options.ReportDescending = parser.isSet(desc);
    options.ReportByPayTime = parser.isSet(payTime);
    if (options.ReportGiven && options.ReportOut.isEmpty()) {
        options.Error = QStringLiteral("--report 需要 --out FILE");
        return options;
    }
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
