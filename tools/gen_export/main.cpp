// gen_export [--count N] [--seed S] [--layout 2017|2019] [--shuffled] FILE: writes a sample marketplace order export.
#include "ExportGenerator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("写出一个模拟的淘宝销售订单导出文件 (GBK)"));
    parser.addHelpOption();
    const QCommandLineOption count(
        QStringLiteral("count"), QStringLiteral("订单数 (默认 100)"), QStringLiteral("N"), QStringLiteral("100"));
    const QCommandLineOption seed(
        QStringLiteral("seed"), QStringLiteral("随机种子 (默认 1)"), QStringLiteral("S"), QStringLiteral("1"));
    const QCommandLineOption layout(QStringLiteral("layout"),
        QStringLiteral("标题行格式: 2017 (46 列) 或 2019 (56 列, 默认)"), QStringLiteral("YEAR"),
        QStringLiteral("2019"));
    const QCommandLineOption shuffled(
        QStringLiteral("shuffled"), QStringLiteral("订单不按时间排列 (如几个导出文件合并)"));
    parser.addOptions({count, seed, layout, shuffled});
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("要写出的 CSV 文件"));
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
    if (!ok || options.Count < 0 || (parser.value(layout) != "2017" && parser.value(layout) != "2019")) {
        err << parser.helpText();
        return 2;
    }
    options.Layout = parser.value(layout) == "2017" ? TExportGenerator::Layout2017 : TExportGenerator::Layout2019;
    options.Shuffled = parser.isSet(shuffled);
    QString error;
    if (!TExportGenerator::Write(parser.positionalArguments().first(), options, &error)) {
        err << QStringLiteral("无法写出文件: ") << error << Qt::endl;
        return 1;
    }
    return 0;
}
