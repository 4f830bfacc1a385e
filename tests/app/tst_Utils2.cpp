/*
 * Checks the helpers in TUtils2 and the command-line parsing in AppOptions against fixed tables of
 * input. It covers URL decoding with its error text, the check for addresses that may be opened,
 * the documents folder and default database file, and which shop identity wins between the command
 * line and the settings. Several tests set a process-wide documents-folder override through
 * TUtils2 and pass an empty string at the end to return to the default folder for the tests that
 * follow.
 */
#include "app/AppOptions.h"
#include "app/Utils2.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class tst_Utils2 : public QObject
{
    Q_OBJECT
private slots:
    void urlDecode_data();
    void urlDecode();
    void openableUrls_data();
    void openableUrls();
    void documentsFolderEndsInSeparator();
    void databaseFileFallsBackWhenDataSourceIsMissing();
    void shopIdentity_data();
    void shopIdentity();
    void contactLinks();
};

void tst_Utils2::urlDecode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("decoded");
    QTest::addColumn<QString>("error");
    const QString invalid = QStringLiteral("Invalid URL-encoded string passed to URLDecode.");
    const QString badHex = QStringLiteral("Invalid HEX digits in string passed to URLDecode.");
    // "%2B" becomes a plus sign and a literal plus becomes a space, so "a%2Bb+c" gives "a+b c".
    QTest::newRow("plus and escape") << "a%2Bb+c"
                                     << "a+b c"
                                     << "";
    // Lower-case hex is accepted, and three escaped bytes decode to a single character.
    QTest::newRow("lower-case hex") << "%e6%b7%98" << QStringLiteral("淘") << "";
    QTest::newRow("plain") << "https://example.com/x"
                           << "https://example.com/x"
                           << "";
    // A short escape and a percent sign at the end are rejected with one message, and bad hex in
    // either digit with another. On any error the result is an empty string.
    QTest::newRow("one digit") << "%4"
                               << "" << invalid;
    QTest::newRow("percent at end") << "abc%"
                                    << "" << invalid;
    QTest::newRow("not hex") << "%G0"
                             << "" << badHex;
    QTest::newRow("second not hex") << "%0Z"
                                    << "" << badHex;
}

void tst_Utils2::urlDecode()
{
    QFETCH(QString, text);
    QFETCH(QString, decoded);
    QFETCH(QString, error);
    // Seeded with "unset", so the empty error expected on success shows that URLDecode clears the
    // error, not that it left it alone.
    QString actualError = QStringLiteral("unset");
    QCOMPARE(TUtils2::URLDecode(text, &actualError), decoded);
    QCOMPARE(actualError, error);
}

void tst_Utils2::openableUrls_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("openable");
    QTest::newRow("web page") << "https://www.example.com/quillmark/" << true;
    QTest::newRow("query") << "https://chat.example.com/msgrd?v=3&uin=10000&site=qq&menu=yes" << true;
    // An escaped NUL, a broken escape and an empty address are all refused.
    QTest::newRow("NUL byte") << "https://example.com/a%00.exe" << false;
    QTest::newRow("broken escape") << "https://example.com/%zz" << false;
    QTest::newRow("empty") << "" << false;
}

void tst_Utils2::openableUrls()
{
    QFETCH(QString, address);
    QFETCH(bool, openable);
    QCOMPARE(TUtils2::IsOpenableUrl(address), openable);
}

void tst_Utils2::documentsFolderEndsInSeparator()
{
    QTemporaryDir dir;
    // A trailing separator is added when the override lacks one, and the database file name is
    // joined without doubling it in either case.
    TUtils2::SetDocumentsFolderOverride(dir.path()); // QTemporaryDir has no trailing separator
    QCOMPARE(TUtils2::GetDocumentsFolder(), dir.path() + "/");
    QCOMPARE(TUtils2::GetDatabaseFile(), dir.path() + "/Orders_1.dat");
    TUtils2::SetDocumentsFolderOverride(dir.path() + "/");
    QCOMPARE(TUtils2::GetDatabaseFile(), dir.path() + "/Orders_1.dat");
    // An empty override returns to the default folder, which also ends in a separator.
    TUtils2::SetDocumentsFolderOverride(QString());
    QVERIFY(TUtils2::GetDocumentsFolder().endsWith('/'));
    QVERIFY(TUtils2::GetProgramFolder().endsWith('/'));
}

void tst_Utils2::databaseFileFallsBackWhenDataSourceIsMissing()
{
    QTemporaryDir dir;
    TUtils2::SetDocumentsFolderOverride(dir.path());
    const QString existing = dir.filePath("shop.dat");
    QFile file(existing);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // An existing file is kept. A missing file, an empty name or a folder fall back to
    // Orders_1.dat in the documents folder.
    QCOMPARE(TUtils2::ChooseDatabaseFile(existing), existing);
    QCOMPARE(TUtils2::ChooseDatabaseFile(dir.filePath("missing.dat")), dir.path() + "/Orders_1.dat");
    QCOMPARE(TUtils2::ChooseDatabaseFile(QString()), dir.path() + "/Orders_1.dat");
    QCOMPARE(TUtils2::ChooseDatabaseFile(dir.path()), dir.path() + "/Orders_1.dat"); // a folder is no file
    TUtils2::SetDocumentsFolderOverride(QString());
}

void tst_Utils2::shopIdentity_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("configIdentity");
    QTest::addColumn<QString>("identity");
    // With no option and no setting, the identity is "TEST". A setting is used when it is given,
    // --shop beats the setting, and both the "--shop X" and "--shop=X" forms are read.
    QTest::newRow("nothing") << QStringList {"quillmark"} << ""
                             << "TEST";
    QTest::newRow("settings") << QStringList {"quillmark"} << QStringLiteral("老店") << QStringLiteral("老店");
    QTest::newRow("command line wins") << QStringList {"quillmark", "--shop", QStringLiteral("淘宝小店")}
                                       << QStringLiteral("老店") << QStringLiteral("淘宝小店");
    QTest::newRow("--shop=") << QStringList {"quillmark", "--shop=abc"} << ""
                             << "abc";
}

void tst_Utils2::shopIdentity()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, configIdentity);
    QFETCH(QString, identity);
    const TAppOptions options = ParseAppOptions(arguments);
    QVERIFY2(options.Error.isEmpty(), qPrintable(options.Error));
    QCOMPARE(ChooseShopIdentity(options, configIdentity), identity);
    // These refusals do not depend on the row: an unknown option and a stray positional argument
    // each give an error, and the help text lists --shop.
    QVERIFY(ParseAppOptions({"quillmark", "--nonsense"}).Error.size() > 0);
    QVERIFY(ParseAppOptions({"quillmark", "stray"}).Error.size() > 0);
    QVERIFY(ParseAppOptions({"quillmark", "--help"}).HelpText.contains("--shop"));
}

void tst_Utils2::contactLinks()
{
    // The shipped default contact addresses, with no settings applied.
    QCOMPARE(TUtils2::QQChatUrl(), QStringLiteral("https://chat.example.com/msgrd?v=3&uin=10000&site=qq&menu=yes"));
    QCOMPARE(TUtils2::WangWangChatUrl(),
        QStringLiteral("https://im.example.com/msg.ww?v=2&uid=quillmark-support&site=cntaobao&s=1"));
}

QTEST_GUILESS_MAIN(tst_Utils2)
#include "tst_Utils2.moc"
