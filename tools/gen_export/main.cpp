// gen_export [--count N] [--seed S] [--layout 2017|2019|2025|items] [--shuffled] FILE: writes a sample
// marketplace order export; the current layouts (2025, items) as an xlsx workbook when FILE ends in .xlsx, else
// as UTF-8 CSV.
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
    parser.addOptions({count, seed, layout, shuffled});
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("要写出的文件 (.csv 或 .xlsx)"));
    parser.process(app);
    QTextStream err(stderr);
    if (parser.positionalArguments().size() != 1) {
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
    if (!TExportGenerator::Write(file, options, &error)) {
        err << QStringLiteral("无法写出文件: ") << error << Qt::endl;
        return 1;
    }
    return 0;
}
