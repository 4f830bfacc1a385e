// gen_export [--count N] [--seed S] [--layout 2017|2019|2025|items] [--shuffled] FILE: writes a sample
// marketplace order export; the current layouts (2025, items) as an xlsx workbook when FILE ends in .xlsx, else
// as UTF-8 CSV.
// gen_export --pair [--count N] [--seed S] [--layout 2017|2019|2025] [--shuffled] ORDERS ITEMS: writes an order
// report and the item report of the same orders; 2017 and 2019 as the classic GBK CSV pair, 2025 as the current
// pair, each file an xlsx workbook when its name ends in .xlsx, else UTF-8 CSV.
#include "ExportGenerator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("写出一个模拟的淘宝销售订单导出文件"));
    parser.addHelpOption();
    const QCommandLineOption count(
        QStringLiteral("count"), QStringLiteral("订单数 (默认 100)"), QStringLiteral("N"), QStringLiteral("100"));
    const QCommandLineOption seed(
        QStringLiteral("seed"), QStringLiteral("随机种子 (默认 1)"), QStringLiteral("S"), QStringLiteral("1"));
    const QCommandLineOption layout(QStringLiteral("layout"),
        QStringLiteral("格式: 2017 (GBK, 46 列), 2019 (GBK, 56 列, 默认), 2025 (现在的订单报表, 28 列), "
                       "items (宝贝报表); 2025 和 items 在文件名以 .xlsx 结尾时写成 xlsx, 否则写成 UTF-8 CSV"),
        QStringLiteral("LAYOUT"), QStringLiteral("2019"));
    const QCommandLineOption shuffled(
        QStringLiteral("shuffled"), QStringLiteral("订单不按时间排列 (如几个导出文件合并)"));
    const QCommandLineOption pair(QStringLiteral("pair"),
        QStringLiteral("写出同一批订单的订单报表和宝贝报表两个文件 (订单可有多件宝贝, 含部分和全额退款); "
                       "2017 和 2019 写成老版的 GBK CSV, 2025 写成现在的报表"));
    parser.addOptions({count, seed, layout, shuffled, pair});
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("要写出的文件 (.csv 或 .xlsx)"));
    parser.addPositionalArgument(
        QStringLiteral("[ITEMS]"), QStringLiteral("用 --pair 时: 宝贝报表的文件 (FILE 是订单报表)"));
    parser.process(app);
    QTextStream err(stderr);
    const bool writesPair = parser.isSet(pair);
    if (parser.positionalArguments().size() != (writesPair ? 2 : 1)) {
        err << parser.helpText();
        return 2;
    }
    TExportGenerator::TOptions options;
    bool ok = true;
    options.Count = parser.value(count).toInt(&ok);
    if (ok)
        options.Seed = parser.value(seed).toUInt(&ok);
    const QString chosen = parser.value(layout);
    const QStringList layouts {
        QStringLiteral("2017"), QStringLiteral("2019"), QStringLiteral("2025"), QStringLiteral("items")};
    if (!ok || options.Count < 0 || !layouts.contains(chosen)) {
        err << parser.helpText();
        return 2;
    }
    options.Layout = TExportGenerator::TLayout(layouts.indexOf(chosen));
    const QString file = parser.positionalArguments().first();
    if (file.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        options.Form = TExportGenerator::FormXlsx;
    options.Shuffled = parser.isSet(shuffled);
    QString error;
    if (writesPair) {
        const QString items = parser.positionalArguments().at(1);
        if (items.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
            options.ItemsForm = TExportGenerator::FormXlsx;
        if (!TExportGenerator::WritePair(file, items, options, &error)) {
            err << QStringLiteral("无法写出文件: ") << error << Qt::endl;
            return 1;
        }
        return 0;
    }
    if (!TExportGenerator::Write(file, options, &error)) {
        err << QStringLiteral("无法写出文件: ") << error << Qt::endl;
        return 1;
    }
    return 0;
}
