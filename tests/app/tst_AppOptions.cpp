#include "app/AppOptions.h"

#include <QTest>

class tst_AppOptions : public QObject
{
    Q_OBJECT
private slots:
    void shopIdentity_data();
    void shopIdentity();
    void exportChoices();
    void importFile_data();
    void importFile();
    void chineseTexts_data();
    void chineseTexts();
};

void tst_AppOptions::shopIdentity_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("configIdentity");
    QTest::addColumn<QString>("identity");
    QTest::newRow("nothing") << QStringList {"quillmark"} << ""
                             << "TEST";
    QTest::newRow("settings") << QStringList {"quillmark"} << QStringLiteral("老店") << QStringLiteral("老店");
    QTest::newRow("command line wins") << QStringList {"quillmark", "--shop", QStringLiteral("淘宝小店")}
                                       << QStringLiteral("老店") << QStringLiteral("淘宝小店");
    QTest::newRow("--shop=") << QStringList {"quillmark", "--shop=abc"} << ""
                             << "abc";
}

void tst_AppOptions::shopIdentity()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, configIdentity);
    QFETCH(QString, identity);
    const TAppOptions options = ParseAppOptions(arguments);
    QVERIFY2(options.Error.isEmpty(), qPrintable(options.Error));
    QCOMPARE(ChooseShopIdentity(options, configIdentity), identity);
    QVERIFY(ParseAppOptions({"quillmark", "--nonsense"}).Error.size() > 0);
    QVERIFY(ParseAppOptions({"quillmark", "stray"}).Error.size() > 0);
    QVERIFY(ParseAppOptions({"quillmark", "--help"}).HelpText.contains("--shop"));
}

void tst_AppOptions::exportChoices()
{
    const TAppOptions options =
        ParseAppOptions({"quillmark", "--export", "a.csv", "--from", "2019-01-01", "--to", "2019-12-31 23:59:59",
            "--status", QStringLiteral("交易成功"), "--status", QStringLiteral("交易关闭"), "--title", "T", "--columns",
            QStringLiteral("订单ID,总金额"), "--sort", QStringLiteral("付款时间"), "--asc", "--utf8"});
    QVERIFY2(options.Error.isEmpty(), qPrintable(options.Error));
    QCOMPARE(options.Export.FileName, QStringLiteral("a.csv"));
    QCOMPARE(options.Export.From, QStringLiteral("2019-01-01"));
    QCOMPARE(options.Export.To, QStringLiteral("2019-12-31 23:59:59"));
    QCOMPARE(options.Export.Statuses, QStringList({"交易成功", "交易关闭"}));
    QCOMPARE(options.Export.Titles, QStringList {"T"});
    QCOMPARE(options.Export.Columns, QStringLiteral("订单ID,总金额"));
    QCOMPARE(options.Export.Sort, QStringLiteral("付款时间"));
    QVERIFY(options.Export.Ascending);
    QVERIFY(options.Export.Utf8);
    QVERIFY(ParseAppOptions({"quillmark", "--columns", "x"}).Error.contains("--export"));
    QVERIFY(ParseAppOptions({"quillmark", "--import", "a.csv", "--export", "b.csv"}).Error.size() > 0);
    QVERIFY(ParseAppOptions({"quillmark", "--help"}).HelpText.contains("--export"));
    QVERIFY(ParseAppOptions({"quillmark", "--export", ""}).Error.size() > 0);
}

void tst_AppOptions::importFile_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("file"); // empty: the command line is refused
    QTest::newRow("file") << QStringList {"quillmark", "--import", "a.csv"} << "a.csv";
    QTest::newRow("standard input") << QStringList {"quillmark", "--import", "/dev/stdin"} << "/dev/stdin";
    QTest::newRow("empty name") << QStringList {"quillmark", "--import", ""} << "";
    QTest::newRow("--import=") << QStringList {"quillmark", "--import="} << "";
    QTest::newRow("no name") << QStringList {"quillmark", "--import"} << "";
}

void tst_AppOptions::importFile()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, file);
    const TAppOptions options = ParseAppOptions(arguments);
    QCOMPARE(options.Error.isEmpty(), !file.isEmpty());
    if (!file.isEmpty())
        QCOMPARE(options.ImportFile, file);
}

void tst_AppOptions::chineseTexts_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    QTest::newRow("unknown option") << QStringList {"quillmark", "--bogus"} << QStringLiteral("无法识别的选项: bogus");
    QTest::newRow("missing value") << QStringList {"quillmark", "--import"}
                                   << QStringLiteral("选项 --import 后面缺少值");
    QTest::newRow("value not taken") << QStringList {"quillmark", "--asc=1"} << QStringLiteral("选项 --asc 不带值");
    QTest::newRow("stray argument") << QStringList {"quillmark", "a.csv"} << QStringLiteral("无法识别的参数: a.csv");
    QTest::newRow("help") << QStringList {"/usr/bin/quillmark", "--help"} << QString();
}

void tst_AppOptions::chineseTexts()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    const TAppOptions options = ParseAppOptions(arguments);
    QCOMPARE(options.Error, error);
    // The help goes with a refusal too, so it must be there and Chinese either way.
    QVERIFY2(options.HelpText.startsWith(QStringLiteral("用法: quillmark [选项]\n")), qPrintable(options.HelpText));
    QVERIFY(options.HelpText.contains(QStringLiteral("\n选项:\n")));
    QVERIFY(!options.HelpText.contains(QLatin1String("Usage")));
    QVERIFY(!options.HelpText.contains(QLatin1String("Options")));
}

QTEST_GUILESS_MAIN(tst_AppOptions)
#include "tst_AppOptions.moc"
