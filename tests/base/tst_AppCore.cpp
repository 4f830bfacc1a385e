/*
 * Checks TAppCore: URL decoding and openable addresses, and the documents folder and database file
 * choice. It also covers the contact addresses and which addresses count as placeholders, and
 * where help and report folders are found in a build tree and an installed tree. The last test
 * covers the single-instance lock file kept in XDG_RUNTIME_DIR. The documents-folder override and
 * the contact links are process-wide settings, so the tests that change them put back the default
 * or the saved value before they end.
 */
#include "base/AppCore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class tst_AppCore : public QObject
{
    Q_OBJECT
private slots:
    void urlDecode_data();
    void urlDecode();
    void openableUrls_data();
    void openableUrls();
    void documentsFolderEndsInSeparator();
    void databaseFileFallsBackWhenDataSourceIsMissing();
    void contactLinks();
    void placeholderAddresses_data();
    void placeholderAddresses();
    void resourceFolderInBuildAndInstalledTrees_data();
    void resourceFolderInBuildAndInstalledTrees();
    void lockIsReleased();
};

void tst_AppCore::urlDecode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("decoded");
    QTest::addColumn<QString>("error");
    const QString invalid = QStringLiteral("Invalid URL-encoded string passed to URLDecode.");
    const QString badHex = QStringLiteral("Invalid HEX digits in string passed to URLDecode.");
    QTest::newRow("plus and escape") << "a%2Bb+c"
                                     << "a+b c"
                                     << "";
    QTest::newRow("lower-case hex") << "%e6%b7%98" << QStringLiteral("淘") << "";
    QTest::newRow("plain") << "https://example.com/x"
                           << "https://example.com/x"
                           << "";
    QTest::newRow("one digit") << "%4"
                               << "" << invalid;
    QTest::newRow("percent at end") << "abc%"
                                    << "" << invalid;
    QTest::newRow("not hex") << "%G0"
                             << "" << badHex;
    QTest::newRow("second not hex") << "%0Z"
                                    << "" << badHex;
}

void tst_AppCore::urlDecode()
{
    QFETCH(QString, text);
    QFETCH(QString, decoded);
    QFETCH(QString, error);
    QString actualError = QStringLiteral("unset");
    // Seeded with "unset", so an empty error on success shows that URLDecode writes it every time.
    QCOMPARE(TAppCore::URLDecode(text, &actualError), decoded);
    QCOMPARE(actualError, error);
}

void tst_AppCore::openableUrls_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("openable");
    QTest::newRow("web page") << "https://www.example.com/quillmark/" << true;
    QTest::newRow("query") << "https://chat.example.com/msgrd?v=3&uin=10000&site=qq&menu=yes" << true;
    QTest::newRow("NUL byte") << "https://example.com/a%00.exe" << false;
    QTest::newRow("broken escape") << "https://example.com/%zz" << false;
    QTest::newRow("empty") << "" << false;
}

void tst_AppCore::openableUrls()
{
    QFETCH(QString, address);
    QFETCH(bool, openable);
    QCOMPARE(TAppCore::IsOpenableUrl(address), openable);
}

void tst_AppCore::documentsFolderEndsInSeparator()
{
    QTemporaryDir dir;
    TAppCore::SetDocumentsFolderOverride(dir.path()); // QTemporaryDir has no trailing separator
    QCOMPARE(TAppCore::GetDocumentsFolder(), dir.path() + "/");
    QCOMPARE(TAppCore::GetDatabaseFile(), dir.path() + "/Orders_1.dat");
    TAppCore::SetDocumentsFolderOverride(dir.path() + "/");
    QCOMPARE(TAppCore::GetDatabaseFile(), dir.path() + "/Orders_1.dat");
    TAppCore::SetDocumentsFolderOverride(QString());
    QVERIFY(TAppCore::GetDocumentsFolder().endsWith('/'));
    QVERIFY(TAppCore::GetProgramFolder().endsWith('/'));
}

void tst_AppCore::databaseFileFallsBackWhenDataSourceIsMissing()
{
    QTemporaryDir dir;
    TAppCore::SetDocumentsFolderOverride(dir.path());
    const QString existing = dir.filePath("shop.dat");
    QFile file(existing);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QCOMPARE(TAppCore::ChooseDatabaseFile(existing), existing);
    QCOMPARE(TAppCore::ChooseDatabaseFile(dir.filePath("missing.dat")), dir.path() + "/Orders_1.dat");
    QCOMPARE(TAppCore::ChooseDatabaseFile(QString()), dir.path() + "/Orders_1.dat");
    QCOMPARE(TAppCore::ChooseDatabaseFile(dir.path()), dir.path() + "/Orders_1.dat"); // a folder is no file
    TAppCore::SetDocumentsFolderOverride(QString());
}

void tst_AppCore::contactLinks()
{
    // The contact links are process-wide, so the shipped links are saved here and put back at the
    // end.
    const TContactLinks saved = TAppCore::ContactLinks();
    QCOMPARE(TAppCore::QQChatUrl(), QStringLiteral("https://chat.example.com/msgrd?v=3&uin=10000&site=qq&menu=yes"));
    QCOMPARE(TAppCore::WangWangChatUrl(),
        QStringLiteral("https://im.example.com/msg.ww?v=2&uid=quillmark-support&site=cntaobao&s=1"));
    // Settings may point elsewhere; account names are percent-encoded into the address.
    TContactLinks links;
    // A space, Chinese characters and an ampersand in the account name. Each is percent-encoded
    // from its UTF-8 bytes: the space as %20, not a plus, and the ampersand as %26, so it cannot
    // start a new query parameter.
    links.SupportWangWang = QStringLiteral("店 小二&x");
    links.WangWangChatEndpoint = QStringLiteral("https://ww.example.org/m");
    TAppCore::SetContactLinks(links);
    QCOMPARE(TAppCore::WangWangChatUrl(),
        QStringLiteral("https://ww.example.org/m?v=2&uid=%E5%BA%97%20%E5%B0%8F%E4%BA%8C%26x&site=cntaobao&s=1"));
    TAppCore::SetContactLinks(saved);
}

void tst_AppCore::placeholderAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("placeholder");
    // The shipped website, the shipped chat address, anything under example.org and an empty
    // address count as placeholders.
    QTest::newRow("shipped website") << TContactLinks().ProductUrl << true;
    QTest::newRow("shipped chat") << TAppCore::QQChatUrl() << true;
    QTest::newRow("under example.org") << "http://shop.example.org/x" << true;
    QTest::newRow("no address") << "" << true;
    QTest::newRow("a real one") << "https://www.taobao.com/" << false;
    // A host that only begins with example.com, and an address with no scheme, are not
    // placeholders.
    QTest::newRow("only looks like one") << "https://example.com.shop.cn/" << false;
    QTest::newRow("without a scheme") << "www.taobao.com" << false;
}

void tst_AppCore::placeholderAddresses()
{
    QFETCH(QString, address);
    // QTEST compares the result with the "placeholder" column of the current row.
    QTEST(TAppCore::IsPlaceholderUrl(address), "placeholder");
}

void tst_AppCore::resourceFolderInBuildAndInstalledTrees_data()
{
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QString>("found");
    // A folder beside the program wins over the data folder. When neither exists, the folder
    // beside the program is returned so that an error message can name it.
    QTest::newRow("build tree: beside the program") << QStringList {"bin/help"} << "bin/help";
    QTest::newRow("installed: the data folder") << QStringList {"share/quillmark/help"} << "share/quillmark/help";
    QTest::newRow("both: beside wins") << QStringList {"bin/help", "share/quillmark/help"} << "bin/help";
    QTest::newRow("neither: beside, for the message") << QStringList {} << "bin/help";
}

void tst_AppCore::resourceFolderInBuildAndInstalledTrees()
{
    QFETCH(QStringList, folders);
    QFETCH(QString, found);
    QTemporaryDir prefix;
    QVERIFY(QDir(prefix.path()).mkpath("bin"));
    for (const QString& folder : folders)
        QVERIFY(QDir(prefix.path()).mkpath(folder));
    // The program folder is given with a trailing separator, as GetProgramFolder returns it.
    QCOMPARE(TAppCore::FindResourceFolder(prefix.filePath("bin") + "/", "help"), prefix.filePath(found));
}

void tst_AppCore::lockIsReleased()
{
    QTemporaryDir runtime;
    // The runtime folder is limited to its owner, as the XDG base directory rules require of
    // XDG_RUNTIME_DIR.
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    QVERIFY(TAppCore::LockFileName().startsWith(runtime.path()));
    // False means no other copy runs: the lock was taken and its file created.
    QVERIFY(!TAppCore::IsAppRunning());
    QVERIFY(QFile::exists(TAppCore::LockFileName()));
    QVERIFY(!TAppCore::IsAppRunning()); // held already, by this process
    // Releasing removes the file. A later call takes the lock again and makes a new file, which
    // the second release removes in turn.
    TAppCore::ReleaseAppLock();
    QVERIFY(!QFile::exists(TAppCore::LockFileName()));
    QVERIFY(!TAppCore::IsAppRunning()); // free again: taken anew
    QVERIFY(QFile::exists(TAppCore::LockFileName()));
    TAppCore::ReleaseAppLock();
    QVERIFY(!QFile::exists(TAppCore::LockFileName()));
}

QTEST_GUILESS_MAIN(tst_AppCore)
#include "tst_AppCore.moc"
