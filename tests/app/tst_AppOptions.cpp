/*
 * Checks command-line parsing and settings-file checking. Argument lists go through
 * ParseAppOptions; then each case checks fields such as ImportFiles, Export and OpenFiles, or the
 * exact Chinese error and help texts. ChooseShopIdentity, ConfigFileError and the exit code
 * constants are tested against the parsed options and the help output. Data-driven slots feed rows
 * from each "_data" function to the slot of the same name, and the whole run needs no window
 * system.
 */
#include "app/AppOptions.h"
#include "base/ExitCode.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

// QTest pairs each name_data slot with the slot called name. exitCodes_data therefore feeds
// exitCodes even though summary is declared between them.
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
    void configFile_data();
    void configFile();
    void exitCodes_data();
    void summary();
    void exitCodes();
};

// Precedence: the command line's --shop beats the settings' identity, which beats "TEST" when both
// are empty. "--shop=abc" works like a separate value.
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
    // These checks do not depend on the row and repeat for each one: an unknown option and a stray
    // argument after --check are refused, and the help names --shop.
    QVERIFY(ParseAppOptions({"quillmark", "--nonsense"}).Error.size() > 0);
    QVERIFY(ParseAppOptions({"quillmark", "--check", "stray"}).Error.size() > 0);
    QVERIFY(ParseAppOptions({"quillmark", "--help"}).HelpText.contains("--shop"));
}

void tst_AppOptions::exportChoices()
{
    // Every export option at once. --status may repeat and gathers values in order, --to keeps its
    // time of day, and --columns stays a single comma-separated string.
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
    // --items and --paid-only are off unless given.
    QVERIFY(!options.Export.Items);
    QVERIFY(!options.Export.PaidOnly);
    QVERIFY(ParseAppOptions({"quillmark", "--export", "a.csv", "--paid-only"}).Export.PaidOnly);
    // Beside --report, --paid-only sets the top-level PaidOnly rather than Export.PaidOnly.
    QVERIFY(ParseAppOptions({"quillmark", "--report", "2", "--out", "a.csv", "--paid-only"}).PaidOnly);
    QVERIFY(ParseAppOptions({"quillmark", "--export", "a.xlsx", "--items"}).Export.Items);
    // --items and --columns mean nothing without --export, and the refusal names it. --import with
    // --export, and an empty export name, are refused too.
    QVERIFY(ParseAppOptions({"quillmark", "--items"}).Error.contains("--export"));
    QVERIFY(ParseAppOptions({"quillmark", "--columns", "x"}).Error.contains("--export"));
    QVERIFY(ParseAppOptions({"quillmark", "--import", "a.csv", "--export", "b.csv"}).Error.size() > 0);
    QVERIFY(ParseAppOptions({"quillmark", "--help"}).HelpText.contains("--export"));
    QVERIFY(ParseAppOptions({"quillmark", "--export", ""}).Error.size() > 0);
}

void tst_AppOptions::importFile_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("file"); // empty: the command line is refused; files separated by |
    QTest::newRow("file") << QStringList {"quillmark", "--import", "a.csv"} << "a.csv";
    QTest::newRow("standard input") << QStringList {"quillmark", "--import", "/dev/stdin"} << "/dev/stdin";
    QTest::newRow("two files, in order") << QStringList {"quillmark", "--import", "b.csv", "--import", "a.xlsx"}
                                         << "b.csv|a.xlsx";
    QTest::newRow("strict") << QStringList {"quillmark", "--strict", "--import", "a.csv"} << "a.csv";
    QTest::newRow("strict alone") << QStringList {"quillmark", "--strict"} << "";
    // One empty name among several import files refuses the whole command line.
    QTest::newRow("one name empty") << QStringList {"quillmark", "--import", "a.csv", "--import", ""} << "";
    QTest::newRow("empty name") << QStringList {"quillmark", "--import", ""} << "";
    QTest::newRow("--import=") << QStringList {"quillmark", "--import="} << "";
    QTest::newRow("no name") << QStringList {"quillmark", "--import"} << "";
}

void tst_AppOptions::importFile()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, file);
    const TAppOptions options = ParseAppOptions(arguments);
    // A refusal happens exactly when the row expects no files. Otherwise ImportFiles keeps the
    // given order, and "/dev/stdin" passes through as an ordinary name.
    QCOMPARE(options.Error.isEmpty(), !file.isEmpty());
    if (!file.isEmpty())
        QCOMPARE(options.ImportFiles, file.split('|'));
}

void tst_AppOptions::chineseTexts_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    // Exact messages: an unknown option is named without its leading dashes, and a flag such as
    // --asc refuses "=value".
    QTest::newRow("unknown option") << QStringList {"quillmark", "--bogus"} << QStringLiteral("无法识别的选项: bogus");
    QTest::newRow("missing value") << QStringList {"quillmark", "--import"}
                                   << QStringLiteral("选项 --import 后面缺少值");
    QTest::newRow("value not taken") << QStringList {"quillmark", "--asc=1"} << QStringLiteral("选项 --asc 不带值");
    // A file named without an option is for the window; beside a headless command it is a mistake.
    QTest::newRow("stray argument") << QStringList {"quillmark", "--export", "b.csv", "a.csv"}
                                    << QStringLiteral("无法识别的参数: a.csv");
    QTest::newRow("summary with a stray argument")
        << QStringList {"quillmark", "--summary", "a.csv"} << QStringLiteral("无法识别的参数: a.csv");
    QTest::newRow("summary beside another command") << QStringList {"quillmark", "--summary", "--export", "b.csv"}
                                                    << QStringLiteral("--summary 不能与其他命令同时使用");
    // A bare file with no headless command is not an error; it goes to OpenFiles. The help row
    // passes a full program path.
    QTest::newRow("a file for the window") << QStringList {"quillmark", "a.csv"} << QString();
    QTest::newRow("costs beside a file") << QStringList {"quillmark", "--costs", "c.csv", "a.csv"}
                                         << QStringLiteral("无法识别的参数: a.csv");
    QTest::newRow("costs with an import") << QStringList {"quillmark", "--costs", "c.csv", "--import", "a.csv"}
                                          << QStringLiteral("--costs 不能与其他命令同时使用");
    QTest::newRow("costs without a name")
        << QStringList {"quillmark", "--costs="} << QStringLiteral("--costs 需要一个成本文件的名字");
    QTest::newRow("help") << QStringList {"/usr/bin/quillmark", "--help"} << QString();
}

void tst_AppOptions::chineseTexts()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    const TAppOptions options = ParseAppOptions(arguments);
    QCOMPARE(options.Error, error);
    // Without an error, OpenFiles holds the arguments after the program name that contain ".csv";
    // on a refusal it is empty.
    QCOMPARE(options.OpenFiles, error.isEmpty() ? arguments.mid(1).filter(".csv") : QStringList());
    // The help goes with a refusal too, so it must be there and Chinese either way.
    QVERIFY2(options.HelpText.startsWith(QStringLiteral("用法: quillmark [选项]\n")), qPrintable(options.HelpText));
    QVERIFY(options.HelpText.contains(QStringLiteral("\n选项:\n")));
    QVERIFY(options.HelpText.contains(QStringLiteral("--costs <FILE>")));
    QVERIFY(!options.HelpText.contains(QLatin1String("Usage")));
    QVERIFY(!options.HelpText.contains(QLatin1String("Options")));
}

// Every settings file the Windows version or an editor may have left is used; anything else stops every command
// with a reason, rather than running on defaults in another shop.
void tst_AppOptions::configFile_data()
{
    QTest::addColumn<QByteArray>("content"); // written to the named file unless a kind says otherwise
    QTest::addColumn<QString>("kind"); // "file", "missing", "folder", "locked" (no read permission)
    QTest::addColumn<QString>("reason"); // empty when the file is used
    // A settings file in GB18030 with CRLF line ends, sections, a Windows path and an identity; it
    // must be accepted.
    const QByteArray windows = "[DB]\r\nDataSource=C:\\Shop\\Orders_1.dat\r\n[SHOP]\r\nShopTitle="
        + QStringEncoder("GB18030").encode(QStringLiteral("老王的小店")) + "\r\nIdentity=TEST\r\n";
    const QByteArray utf8 = QStringLiteral("[SHOP]\nShopTitle=老王的小店\n").toUtf8();
    QTest::newRow("Windows version, GBK") << windows << "file"
                                          << "";
    QTest::newRow("empty") << QByteArray() << "file"
                           << "";
    // UTF-8 with a leading byte-order mark is accepted, like plain UTF-8.
    QTest::newRow("UTF-8 with mark") << "\xEF\xBB\xBF" + utf8 << "file"
                                     << "";
    QTest::newRow("UTF-8 without mark") << utf8 << "file"
                                        << "";
    // Comment lines, blank lines, a line without "=" and a trailing 0x1A byte are all tolerated.
    QTest::newRow("comments and odd lines") << QByteArray("; note\r\n\r\n[SHOP]\r\nno equals sign\r\n\x1a") << "file"
                                            << "";
    // Bytes that are no text in a value of an unrelated section do not refuse the file.
    QTest::newRow("raw bytes in a value")
        << QByteArray("[SHOP]\r\nPageSize=7\r\n[Foreign]\r\nKey=\xff\xfe raw\r\n") << "file"
        << "";
    QTest::newRow("missing") << QByteArray() << "missing" << QStringLiteral("文件不存在");
    QTest::newRow("folder") << QByteArray() << "folder" << QStringLiteral("这是一个文件夹, 不是文件");
    QTest::newRow("unreadable") << windows << "locked" << QStringLiteral("没有读取这个文件的权限");
    QByteArray zero = windows;
    // A single zero byte at offset 10 is enough to make the file count as not text.
    zero.insert(10, '\0');
    QTest::newRow("zero byte") << zero << "file" << QStringLiteral("不是设置文件 (内容不是文本)");
    // 40 bytes are the 20 UTF-16 units of the literal, so zero bytes appear throughout and the
    // file is refused.
    QTest::newRow("UTF-16") << QByteArray::fromRawData(reinterpret_cast<const char*>(u"[SHOP]\r\nPageSize=7\r\n"), 40)
                            << "file" << QStringLiteral("不是设置文件 (内容不是文本)");
    // No zero byte, but bytes that are text in neither GBK nor UTF-8 (0x80 and 0xFF lead nothing in either).
    QTest::newRow("binary without zero bytes") << QByteArray("\x89PNG\r\n\x1a\n\xff\x80\xff\x80 IHDR") << "file"
                                               << QStringLiteral("不是设置文件 (内容不是文本)");
}

void tst_AppOptions::configFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    // The settings file name is itself Chinese, so non-ASCII paths are covered.
    const QString path = dir.filePath(QStringLiteral("设置.ini"));
    if (kind == "folder") {
        QVERIFY(QDir().mkpath(path));
    } else if (kind != "missing") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
        file.close();
        if (kind == "locked") {
            // Leaves only write permission. A user who can still open the file for reading, such
            // as root, cannot produce the expected reason, so the row is skipped.
            QFile::setPermissions(path, QFile::WriteOwner);
            if (QFile(path).open(QIODevice::ReadOnly))
                QSKIP("the file stays readable for this user (root)");
        }
    }
    // --config parses even for a missing file. Only ConfigFileError reports the problem, as a
    // message naming the path and the reason.
    const TAppOptions options = ParseAppOptions({"quillmark", "--config", path, "--import", "a.csv"});
    QVERIFY2(options.Error.isEmpty(), qPrintable(options.Error));
    const QString error = ConfigFileError(options);
    if (reason.isEmpty())
        QVERIFY2(error.isEmpty(), qPrintable(error));
    else
        QCOMPARE(error, QStringLiteral("设置文件 %1 无法使用: %2").arg(path, reason));
    // Read permission is given back so the temporary folder can delete the file.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);

    // Without --config the default file may not exist yet, and that is no error. An empty --config
    // name is refused at parse time.
    QVERIFY(ConfigFileError(ParseAppOptions({"quillmark"})).isEmpty()); // the default file may be new
    QCOMPARE(ParseAppOptions({"quillmark", "--config", "", "--import", "a.csv"}).Error,
        QStringLiteral("--config 需要一个设置文件的名字"));
}

void tst_AppOptions::exitCodes_data()
{
    // Scheduled jobs test these numbers: they never change, and --help names each.
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("help");
    // Each code is compared with its fixed number, and --help must carry its line as "number
    // text".
    QTest::newRow("done") << int(ecDone) << 0 << QStringLiteral("0 完成");
    QTest::newRow("running") << int(ecRunning) << 1 << QStringLiteral("1 系统已经运行中");
    QTest::newRow("bad options") << int(ecBadOptions) << 2 << QStringLiteral("2 选项或设置文件不正确");
    QTest::newRow("file refused") << int(ecFileRefused) << 3 << QStringLiteral("3 导入文件被拒绝");
    QTest::newRow("store") << int(ecStoreUnavailable) << 4 << QStringLiteral("4 数据库无法打开");
    QTest::newRow("run failed") << int(ecRunFailed) << 5 << QStringLiteral("5 导入中断, 导出失败, 或数据库已损坏");
    QTest::newRow("template") << int(ecTemplateBroken) << 6 << QStringLiteral("6 报表模板不存在或已损坏");
    QTest::newRow("output") << int(ecOutputUnwritable) << 7 << QStringLiteral("7 输出文件或备份无法写入");
    QTest::newRow("problems found") << int(ecProblemsFound) << 8 << QStringLiteral("8 数据检查发现的问题仍在");
}

void tst_AppOptions::exitCodes()
{
    QFETCH(int, code);
    QFETCH(int, number);
    QFETCH(QString, help);
    QCOMPARE(code, number);
    QVERIFY(ParseAppOptions({"quillmark", "--help"}).HelpText.contains(help));
}

void tst_AppOptions::summary()
{
    // --summary with a range, --paid-only and --out fills SummaryGiven, PaidOnly and the Report*
    // fields. The dates are kept as given strings.
    const TAppOptions options = ParseAppOptions(
        {"quillmark", "--summary", "--from", "2026-11-01", "--to", "2026-11-30", "--paid-only", "--out", "s.json"});
    QVERIFY(options.Error.isEmpty());
    QVERIFY(options.SummaryGiven);
    QVERIFY(options.PaidOnly);
    QCOMPARE(options.ReportFrom, QStringLiteral("2026-11-01"));
    QCOMPARE(options.ReportTo, QStringLiteral("2026-11-30"));
    QCOMPARE(options.ReportOut, QStringLiteral("s.json"));
    // SummaryGiven stays false when --summary is absent.
    QVERIFY(!ParseAppOptions({"quillmark"}).SummaryGiven);
    QVERIFY(options.HelpText.contains(QLatin1String("--summary")));
    QVERIFY(options.HelpText.contains(QLatin1String("--paid-only")));
}

// A GUI-less main runs the tests with a core application and no widgets.
QTEST_GUILESS_MAIN(tst_AppOptions)
#include "tst_AppOptions.moc"
