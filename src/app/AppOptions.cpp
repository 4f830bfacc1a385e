/*
 * Turns a command line into a TAppOptions. A QCommandLineParser is set up with every option, and
 * its help text and parse errors are reworded in Chinese. The parsed values are copied into the
 * option fields, and then the code checks which commands may be used together. Most checks set
 * Error and return at the first conflict, while the last few only overwrite Error, so the last of
 * them that fails is the one reported. ConfigFileError and ChooseShopIdentity each take a finished
 * TAppOptions: one checks the settings file it names, the other picks the shop identity.
 */
#include "AppOptions.h"

#include "base/AppCore.h"
#include "base/ExitCode.h"
#include "reports/ReportKind.h"
#include "store/Config.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

namespace {
/// The parser's own text, as Qt gives it (translated when a translation is installed, else English).
QString parserText(const char* text)
{
    // Looks the text up in the "QCommandLineParser" context, so it matches what the parser itself
    // printed. With no translation installed, the English source text comes back unchanged, and
    // that is the form the comparisons below rely on.
    return QCoreApplication::translate("QCommandLineParser", text);
}

/// The parser's refusal in Chinese: it words it in English when no translation is installed, and at parse time
/// none is (the application object does not exist yet).
QString chineseParseError(const QCommandLineParser& parser)
{
    // Unknown options are reported first and all together, joined by ", ". Only when there are
    // none does the parser's error text get examined.
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty())
        return QStringLiteral("无法识别的选项: %1").arg(unknown.join(QStringLiteral(", ")));
    const QString error = parser.errorText();
    // Splits the parser's message pattern at %1 into a prefix and a suffix, and takes what lies
    // between them in the error. For example, "Missing value after '%1'." splits into "Missing
    // value after '" and "'."; the error "Missing value after '--out'." then yields "--out". It
    // returns empty when the pattern does not split in two or the error does not fit it.
    const auto culprit = [&error](const char* pattern) {
        // The pattern's %1 is the option as written on the command line.
        const QStringList parts = parserText(pattern).split(QStringLiteral("%1"));
        if (parts.size() != 2 || !error.startsWith(parts[0]) || !error.endsWith(parts[1]))
            return QString();
        return error.mid(parts[0].size(), error.size() - parts[0].size() - parts[1].size());
    };
    if (const QString option = culprit("Missing value after '%1'."); !option.isEmpty())
        return QStringLiteral("选项 %1 后面缺少值").arg(option);
    if (const QString option = culprit("Unexpected value after '%1'."); !option.isEmpty())
        return QStringLiteral("选项 %1 不带值").arg(option);
    // Any other parser error is passed on in the parser's own wording, after a Chinese lead-in.
    return QStringLiteral("命令行不正确: %1").arg(error);
}

/// The parser's help with its headings in Chinese and the program's real name in the usage line.
QString chineseHelpText(const QCommandLineParser& parser, const QString& program)
{
    // The usage prefix is the translated "Usage: %1" with an empty argument, so any line starting
    // with it is replaced as a whole, program name included. Only a line that is exactly the
    // "Options:" heading is swapped. Description and option lines stay as the parser wrote them.
    QStringList lines = parser.helpText().split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (line.startsWith(parserText("Usage: %1").arg(QString())))
            line = QStringLiteral("用法: %1 [选项]").arg(program);
        else if (line == parserText("Options:"))
            line = QStringLiteral("选项:");
    }
    return lines.join(QLatin1Char('\n'));
}
} // namespace

TAppOptions ParseAppOptions(const QStringList& arguments)
{
    TAppOptions options;
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Quillmark %1 - 淘宝销售订单管理\n%2").arg(TAppCore::GetAppVersion(), ExitCodeHelpText()));
    const QCommandLineOption shop(QStringLiteral("shop"),
        QStringLiteral("店铺标识 (默认取 dbconfig.ini 的 [SHOP] Identity, 再无则为 TEST)"), QStringLiteral("NAME"));
    const QCommandLineOption config(
        QStringLiteral("config"), QStringLiteral("使用指定的设置文件代替 dbconfig.ini"), QStringLiteral("FILE"));
    const QCommandLineOption importFile(QStringLiteral("import"),
        QStringLiteral("不打开窗口, 把淘宝订单导出文件导入当前店铺后退出; 可重复, 依次导入, 结果取其中最坏的"),
        QStringLiteral("FILE"));
    const QCommandLineOption strict(
        QStringLiteral("strict"), QStringLiteral("导入文件缺少报表要用的列 (订单状态, 金额, 宝贝标题, 时间) 时不导入"));
    const QCommandLineOption exportFile(QStringLiteral("export"),
        QStringLiteral("不打开窗口, 把当前店铺的订单导出到文件后退出: .xlsx 为 Excel 工作簿, 其他为 CSV 文件"),
        QStringLiteral("FILE"));
    const QCommandLineOption report(QStringLiteral("report"),
        QStringLiteral("不打开窗口, 生成报表写入 --out 指定的文件后退出; KIND 为报表的编号, 英文名或名称: %1")
            .arg(ReportKindsHelpText()),
        QStringLiteral("KIND"));
    const QCommandLineOption out(QStringLiteral("out"),
        QStringLiteral("报表文件, 格式取扩展名: .pdf .xlsx .csv .html .png"), QStringLiteral("FILE"));
    // The choices both the headless report and the headless export take.
    const QCommandLineOption from(QStringLiteral("from"),
        QStringLiteral("报表或导出的起始时间 \"yyyy-MM-dd hh:mm:ss\" 或日期 (默认最早订单)"), QStringLiteral("TIME"));
    const QCommandLineOption to(QStringLiteral("to"),
        QStringLiteral("报表或导出的结束时间 (默认最后订单; 只写日期为当天结束)"), QStringLiteral("TIME"));
    const QCommandLineOption status(
        QStringLiteral("status"), QStringLiteral("只统计或导出此订单状态, 可重复 (默认全部)"), QStringLiteral("S"));
    const QCommandLineOption title(
        QStringLiteral("title"), QStringLiteral("只统计或导出此宝贝标题, 可重复 (默认全部)"), QStringLiteral("T"));
    const QCommandLineOption sort(QStringLiteral("sort"),
        QStringLiteral("排序: 报表为 订单时间, 订单数量, 订单金额, 宝贝标题 或 邮寄费用; 导出为导出窗口的排序规则, "
                       "如 付款时间 (默认同窗口)"),
        QStringLiteral("ENTRY"));
    // --asc sets the order for both the report and the export (Export.Ascending), while --desc is
    // stored for the report only.
    const QCommandLineOption asc(QStringLiteral("asc"), QStringLiteral("升序"));
    const QCommandLineOption desc(QStringLiteral("desc"), QStringLiteral("降序 (报表)"));
    const QCommandLineOption payTime(QStringLiteral("paytime"), QStringLiteral("按付款时间统计, 未付款订单不计入"));
    const QCommandLineOption summary(QStringLiteral("summary"),
        QStringLiteral("不打开窗口, 列出经营概况 (销售额, 净额, 订单数, 客单价, 退款额, 退款率, 支付买家数, 复购率, "
                       "各带环比和同比) 后退出; 默认最近30天 (到昨天为止), 可用 --from --to; 加 --out 写入 .csv 或 "
                       ".json 文件"));
    const QCommandLineOption paidOnly(QStringLiteral("paid-only"),
        QStringLiteral("报表、导出或经营概况只计已付款订单 (有付款时间的订单; 默认同窗口为全部订单)"));
    const QCommandLineOption columns(QStringLiteral("columns"),
        QStringLiteral("导出的列, 用逗号分开, 如 订单ID,总金额 (默认所有列)"), QStringLiteral("LIST"));
    const QCommandLineOption utf8(
        QStringLiteral("utf8"), QStringLiteral("导出的 CSV 文件用 UTF-8 编码 (带 BOM), 默认 GBK"));
    const QCommandLineOption items(QStringLiteral("items"),
        QStringLiteral("导出所选订单的宝贝明细 (每个子订单一行, 带订单编号、时间、状态和店铺), 而不是订单"));
    const QCommandLineOption backup(
        QStringLiteral("backup"), QStringLiteral("不打开窗口, 把订单数据备份到文件后退出"), QStringLiteral("FILE"));
    const QCommandLineOption restore(QStringLiteral("restore"),
        QStringLiteral("不打开窗口, 用备份文件恢复订单数据后退出, 当前数据先另存为一个备份"), QStringLiteral("FILE"));
    const QCommandLineOption check(QStringLiteral("check"),
        QStringLiteral(
            "不打开窗口, 检查当前店铺里以前的版本存错的订单 (订单编号不是数字, 时间不是日期, 同一订单存了两次) "
            "并列出后退出"));
    const QCommandLineOption repair(
        QStringLiteral("repair"), QStringLiteral("与 --check 一起使用: 先备份数据库, 再修复发现的问题"));
    const QCommandLineOption costs(QStringLiteral("costs"),
        QStringLiteral("不打开窗口, 从 CSV 或 xlsx 文件导入当前店铺的商品成本 (商家编码或宝贝标题, 单位成本, "
                       "起始日期, 备注) 后退出"),
        QStringLiteral("FILE"));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("显示本帮助"));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QStringLiteral("显示版本"));
    // An option left out of this list is unknown to the parser, and giving it on the command line
    // fails the parse.
    parser.addOptions({shop, config, importFile, strict, exportFile, report, out, from, to, status, title, sort, asc,
        desc, payTime, summary, paidOnly, columns, utf8, items, check, repair, backup, restore, costs, help, version});
    // The usage line shows the file name of the first argument, or "quillmark" when there are no
    // arguments or that name is empty.
    const QString program = arguments.isEmpty() ? QString() : QFileInfo(arguments.first()).fileName();
    // The help text is built before parsing, so it is filled in even when parsing fails below.
    options.HelpText = chineseHelpText(parser, program.isEmpty() ? QStringLiteral("quillmark") : program);
    // On a parse failure only HelpText and Error are set, and every other field keeps its default.
    if (!parser.parse(arguments)) {
        options.Error = chineseParseError(parser);
        return options;
    }
    // Files named without an option are for the window to import (a file opened with the program, or handed to
    // the copy already running); a headless command takes its files by its options only.
    const bool headless = parser.isSet(importFile) || parser.isSet(exportFile) || parser.isSet(report)
        || parser.isSet(check) || parser.isSet(backup) || parser.isSet(restore) || parser.isSet(costs)
        || parser.isSet(summary);
    // --summary counts as headless here, so even with it positional files are refused. Without a
    // headless command, positional files become OpenFiles.
    if (!parser.positionalArguments().isEmpty() && headless) {
        options.Error = QStringLiteral("无法识别的参数: %1").arg(parser.positionalArguments().join(QLatin1Char(' ')));
        return options;
    }
    options.OpenFiles = parser.positionalArguments();
    options.ShopGiven = parser.isSet(shop);
    options.Shop = parser.value(shop);
    options.ConfigFile = parser.value(config);
    options.ImportFiles = parser.values(importFile);
    options.Strict = parser.isSet(strict);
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
    options.SummaryGiven = parser.isSet(summary);
    options.PaidOnly = parser.isSet(paidOnly);
    // --summary excludes report, export, import, check, backup and restore. Each of these is
    // tested separately rather than through the headless flag.
    if (options.SummaryGiven
        && (options.ReportGiven || parser.isSet(exportFile) || parser.isSet(importFile) || parser.isSet(check)
            || parser.isSet(backup) || parser.isSet(restore))) {
        options.Error = QStringLiteral("--summary 不能与其他命令同时使用");
        return options;
    }
    // A report has nowhere to go without --out, so an empty or missing --out is refused.
    if (options.ReportGiven && options.ReportOut.isEmpty()) {
        options.Error = QStringLiteral("--report 需要 --out FILE");
        return options;
    }
    options.Export.FileName = parser.value(exportFile);
    options.Export.From = parser.value(from);
    options.Export.To = parser.value(to);
    options.Export.Statuses = parser.values(status);
    options.Export.Titles = parser.values(title);
    options.Export.Columns = parser.value(columns);
    options.Export.Sort = parser.value(sort);
    options.Export.Ascending = parser.isSet(asc);
    options.Export.Utf8 = parser.isSet(utf8);
    options.Export.Items = parser.isSet(items);
    options.Export.PaidOnly = options.PaidOnly;
    // Exporting is decided by a non-empty file name, so "--export ''" does not count as an export
    // in the checks below. The check at the end catches that case.
    const bool exporting = !options.Export.FileName.isEmpty();
    if (exporting && (!options.ImportFiles.isEmpty() || options.ReportGiven)) {
        options.Error = QStringLiteral("--export 不能与 --import 或 --report 同时使用");
        return options;
    }
    // The error names the option's first name, for example "--utf8 只能与 --export 一起使用".
    for (const QCommandLineOption* choice : {&columns, &utf8, &items}) {
        if (!exporting && parser.isSet(*choice)) {
            options.Error = QStringLiteral("--%1 只能与 --export 一起使用").arg(choice->names().first());
            return options;
        }
    }
    options.BackupFile = parser.value(backup);
    options.RestoreFile = parser.value(restore);
    // Counts the commands given by adding up the bools. For example, --backup FILE --check gives
    // 1+0+1+0+0+0 = 2, which is more than 1, so it is refused; --backup alone gives 1 and passes.
    // --repair, --costs and --summary are not counted here.
    if ((parser.isSet(backup) || parser.isSet(restore))
        && (parser.isSet(backup) + parser.isSet(restore) + parser.isSet(check) + exporting
                + !options.ImportFiles.isEmpty() + options.ReportGiven
            > 1)) {
        options.Error = QStringLiteral("--backup 和 --restore 不能与其他命令同时使用");
        return options;
    }
    // Both options being set together was already refused above, so when an empty name is found
    // the ternary names the one that was given.
    if ((parser.isSet(backup) && options.BackupFile.isEmpty())
        || (parser.isSet(restore) && options.RestoreFile.isEmpty())) {
        options.Error = QStringLiteral("--%1 需要一个文件的名字").arg(parser.isSet(backup) ? "backup" : "restore");
        return options;
    }
    options.Check = parser.isSet(check);
    options.Repair = parser.isSet(repair);
    // --repair has no meaning without --check and is refused on its own.
    if (options.Repair && !options.Check) {
        options.Error = QStringLiteral("--repair 只能与 --check 一起使用");
        return options;
    }
    if (options.Check && (exporting || !options.ImportFiles.isEmpty() || options.ReportGiven)) {
        options.Error = QStringLiteral("--check 不能与 --import, --export 或 --report 同时使用");
        return options;
    }
    options.CostsFile = parser.value(costs);
    // The missing-file message takes priority: "--costs ''" together with --export reports the
    // missing name, not the conflict.
    if (parser.isSet(costs)
        && (options.CostsFile.isEmpty() || exporting || !options.ImportFiles.isEmpty() || options.ReportGiven
            || options.Check || parser.isSet(backup) || parser.isSet(restore))) {
        options.Error = options.CostsFile.isEmpty() ? QStringLiteral("--costs 需要一个成本文件的名字")
                                                    : QStringLiteral("--costs 不能与其他命令同时使用");
        return options;
    }
    // The checks from here on do not return. They run even when help or version is asked for, and
    // a later failing check overwrites the Error of an earlier one.
    options.ShowHelp = parser.isSet(help);
    options.ShowVersion = parser.isSet(version);
    // An empty name (an unset variable in a scheduled job) must not fall through to the window program.
    if (options.ImportFiles.contains(QString()))
        options.Error = QStringLiteral("--import 需要一个订单文件的名字");
    // --strict only affects imports, so it is refused when no --import was given.
    if (options.Strict && options.ImportFiles.isEmpty())
        options.Error = QStringLiteral("--strict 只能与 --import 一起使用");
    if (parser.isSet(config) && options.ConfigFile.isEmpty())
        options.Error = QStringLiteral("--config 需要一个设置文件的名字");
    if (parser.isSet(exportFile) && options.Export.FileName.isEmpty())
        options.Error = QStringLiteral("--export 需要一个导出文件的名字");
    return options;
}

QString ConfigFileError(const TAppOptions& options)
{
    // Without --config there is nothing to check. Otherwise the problem TConfig::ReadProblem
    // reports is wrapped with the file's name, and an empty problem means the file can be used.
    if (options.ConfigFile.isEmpty())
        return QString();
    const QString problem = TConfig::ReadProblem(options.ConfigFile);
    if (problem.isEmpty())
        return QString();
    return QStringLiteral("设置文件 %1 无法使用: %2").arg(options.ConfigFile, problem);
}

QString ChooseShopIdentity(const TAppOptions& options, const QString& configIdentity)
{
    // A non-empty --shop wins. "--shop ''" falls through to the identity from the settings file,
    // and then to "TEST" when that is empty too.
    if (options.ShopGiven && !options.Shop.isEmpty())
        return options.Shop;
    if (!configIdentity.isEmpty())
        return configIdentity;
    return QStringLiteral("TEST");
}
