/*
 * Tests the settings-file class: what it loads from a profile file, what it writes back, and how
 * it keeps what it does not own. Each case writes bytes into a temporary folder and builds a
 * TConfig from that path. It then checks the loaded fields, and after Save() it checks the exact
 * bytes or reloads through a second TConfig or a TProfileFile. The cases cover parsing of numbers
 * and flags, GBK text, CRLF layout, the program's own extra section, and refusal to overwrite a
 * file that could not be read. They also cover failed writes and the choice between the program
 * folder and the user folder.
 */
#include "base/TextCodec.h"
#include "common/FileSizeLimit.h"
#include "store/Config.h"
#include "store/ProfileFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
// QVERIFY returns from this void helper on failure, so a file that cannot be opened stops the
// calling test without the write.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// An empty array stands for a missing or unopenable file, so comparisons against expected bytes
// then fail visibly.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A dbconfig.ini as the Windows version of the program writes it: GBK, CRLF, every list flag in its order.
QByteArray windowsFile()
{
    // ToGbk is spliced between the ASCII parts, so the file holds the Chinese text as GBK bytes
    // while everything else stays plain ASCII with CRLF endings.
    return "[DB]\r\n"
           "DataSource="
        + ToGbk(QStringLiteral("D:\\淘宝助理\\Data\\shop.mdb"))
        + "\r\n"
          "\r\n"
          "[SHOP]\r\n"
          "PageSize=50\r\n"
          "ShopTitle="
        + ToGbk(QStringLiteral("老王的小店")) + "\r\n"
        + "Identity=laowang\r\n"
          "\r\n"
          "[LISTVIEW]\r\n"
          "Orderid=1\r\nTitle=1\r\nCount=1\r\nCreateDate=1\r\nPayDate=0\r\nActalPay=1\r\nShowTotalAmount=1\r\n"
          "Username=1\r\nPayId=0\r\nActpaid=0\r\nPostage=1\r\nPayScore=1\r\nBackScore=0\r\nActScore=1\r\n"
          "OrderStatus=1\r\nRecvname=1\r\nRecvAddr=0\r\nDeliveryType=1\r\nContactTel=1\r\nContactPhone=1\r\n"
          "ItemCategory=1\r\nLogisticsID=1\r\nLogisticsCompany=1\r\nOrderRemark=0\r\n"
          "\r\n"
          "[SUPPORT]\r\n"
          "ProductUrl=http://www.example.com/\r\n"
          "QQ=12345\r\n";
}
} // namespace

class tst_Config : public QObject
{
    Q_OBJECT
private slots:
    void missingFileGivesDefaults();
    void pageSize_data();
    void pageSize();
    void flags_data();
    void flags();
    void textIsReadUpTo2047Characters();
    void saveKeepsWhatItDoesNotOwn();
    void saveCreatesMissingFileWithEveryKey();
    void windowsFileKeepsItsBytes();
    void ownSectionBesideTheWindowsOnes();
    void gbkRoundTrip();
    void garbageFileGivesDefaults();
    void failedWriteIsReported();
    void unreadableFileIsNeverOverwritten_data();
    void unreadableFileIsNeverOverwritten();
    void readOnlyProgramFolderUsesUserFolder();
};

// The defaults expected here come from a path that does not exist yet inside an empty temporary
// folder.
void tst_Config::missingFileGivesDefaults()
{
    QTemporaryDir dir;
    TConfig config(dir.filePath("dbconfig.ini"));
    QCOMPARE(config.PageSize, 100);
    QCOMPARE(config.ShopTitle, QStringLiteral("Marlpit淘宝店"));
    QVERIFY(config.DataSource.isEmpty());
    for (bool shown : config.Columns)
        QVERIFY(shown);
    QVERIFY(!QFile::exists(dir.filePath("dbconfig.ini"))); // loading never writes
}

// Section and key names are written in lower case with spaces around '=', so every row also checks
// case-insensitive lookup and trimming. Any value that is not a whole positive number falls back
// to 100, for example "12abc", "0", "-5" or a value too large for an int.
void tst_Config::pageSize_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("pageSize");
    QTest::newRow("decimal") << QByteArray("50") << 50;
    // 0x20 is 2*16 = 32, and the "$" prefix is read as hex too: $1F is 16+15 = 31.
    QTest::newRow("0x hex") << QByteArray("0x20") << 32;
    QTest::newRow("$ hex") << QByteArray("$1F") << 31;
    QTest::newRow("spaces") << QByteArray("  75  ") << 75;
    QTest::newRow("not a number") << QByteArray("abc") << 100;
    QTest::newRow("number then text") << QByteArray("12abc") << 100;
    QTest::newRow("empty") << QByteArray("") << 100;
    QTest::newRow("zero") << QByteArray("0") << 100;
    QTest::newRow("negative") << QByteArray("-5") << 100;
    QTest::newRow("overflow") << QByteArray("99999999999") << 100;
}

void tst_Config::pageSize()
{
    QFETCH(QByteArray, value);
    QFETCH(int, pageSize);
    QTemporaryDir dir;
    writeFile(dir.filePath("dbconfig.ini"), "[shop]\r\npagesize = " + value + "\r\n");
    QCOMPARE(TConfig(dir.filePath("dbconfig.ini")).PageSize, pageSize);
}

// Any number other than zero shows a column; "0x0" is read as hex zero and hides it, while an
// unreadable word keeps the default of shown.
void tst_Config::flags_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("shown");
    QTest::newRow("0 hides") << QByteArray("0") << false;
    QTest::newRow("1 shows") << QByteArray("1") << true;
    QTest::newRow("2 shows") << QByteArray("2") << true;
    QTest::newRow("0x0 hides") << QByteArray("0x0") << false;
    QTest::newRow("garbage is the default") << QByteArray("no") << true;
}

void tst_Config::flags()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, shown);
    QTemporaryDir dir;
    // LF-only line endings are used here, so the reader must accept them as well as CRLF.
    writeFile(dir.filePath("dbconfig.ini"), "[LISTVIEW]\nPostage=" + value + "\nOrderid=0\n");
    const TConfig config(dir.filePath("dbconfig.ini"));
    QCOMPARE(config.Columns[lcPostage], shown);
    // Orderid=0 is in the file but is expected to be ignored; Title is absent and keeps its
    // default of shown.
    QVERIFY(config.Columns[lcOrderid]); // the order number is always shown
    QVERIFY(config.Columns[lcTitle]);
}

void tst_Config::textIsReadUpTo2047Characters()
{
    QTemporaryDir dir;
    // 3000 characters go in and only 2047 are expected back.
    writeFile(dir.filePath("dbconfig.ini"), "[SHOP]\nShopTitle=" + QByteArray(3000, 'x') + "\n");
    QCOMPARE(TConfig(dir.filePath("dbconfig.ini")).ShopTitle.size(), 2047);
}

// The file holds a leading comment, an unknown key (Theme), a comment inside a section and a
// foreign section with bytes that are not valid text. Save must replace only the PageSize value in
// place and add the missing list flags, leaving every other byte where it was.
void tst_Config::saveKeepsWhatItDoesNotOwn()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("dbconfig.ini");
    const QByteArray before = "; Quillmark settings\r\n"
                              "[DB]\r\n"
                              "DataSource=/srv/orders/shop.dat\r\n"
                              "\r\n"
                              "[SHOP]\r\n"
                              "PageSize=100\r\n"
                              "; the title printed on reports\r\n"
                              "Theme=dark\r\n"
                              "\r\n"
                              "[Foreign]\r\n"
                              "Key=\xff\xfe raw bytes\r\n";
    writeFile(path, before);
    TConfig config(path);
    QCOMPARE(config.DataSource, QStringLiteral("/srv/orders/shop.dat"));
    config.PageSize = 20;
    config.Columns[lcRecvAddr] = false;
    QVERIFY(config.Save());

    const QByteArray after = readFile(path);
    // startsWith pins the order: the changed PageSize line stays at its old position, before the
    // comment and Theme, rather than being appended.
    QVERIFY(after.startsWith("; Quillmark settings\r\n[DB]\r\nDataSource=/srv/orders/shop.dat\r\n\r\n[SHOP]\r\n"
                             "PageSize=20\r\n; the title printed on reports\r\nTheme=dark\r\n"));
    QVERIFY(after.contains("[Foreign]\r\nKey=\xff\xfe raw bytes\r\n"));
    QVERIFY(after.contains("RecvAddr=0\r\n"));
    const TConfig again(path);
    QCOMPARE(again.PageSize, 20);
    QVERIFY(!again.Columns[lcRecvAddr]);
    QCOMPARE(again.DataSource, QStringLiteral("/srv/orders/shop.dat"));
}

// Saving with nothing loaded writes every SHOP and LISTVIEW key with its default, each list flag
// as "1".
void tst_Config::saveCreatesMissingFileWithEveryKey()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("dbconfig.ini");
    TConfig config(path);
    QVERIFY(config.Save());
    const TProfileFile file(path);
    QCOMPARE(file.ReadInteger("SHOP", "PageSize", -1), 100);
    QCOMPARE(file.ReadString("SHOP", "ShopTitle", QString()), QStringLiteral("Marlpit淘宝店"));
    for (int c = 0; c < ListColumnCount; ++c)
        QCOMPARE(file.ReadString("LISTVIEW", TConfig::ColumnKey(TListColumn(c)), QString()), QStringLiteral("1"));
    QVERIFY(!readFile(path).contains("[DB]")); // DataSource is never written
}

void tst_Config::windowsFileKeepsItsBytes()
{
    // Every key read from the Windows version's file is written back under its own name: a save changes no
    // byte, and the flags land on the columns the Windows version means.
    QTemporaryDir dir;
    const QString path = dir.filePath("dbconfig.ini");
    writeFile(path, windowsFile());
    TConfig config(path);
    QCOMPARE(config.PageSize, 50);
    QCOMPARE(config.ShopTitle, QStringLiteral("老王的小店"));
    QCOMPARE(config.Identity, QStringLiteral("laowang"));
    QList<int> hidden;
    for (int c = 0; c < ListColumnCount; ++c)
        if (!config.Columns[c])
            hidden << c;
    // The file's six zero flags must come back as exactly these six hidden columns, so each key
    // name maps to the column the Windows version means.
    QCOMPARE(hidden, (QList<int> {lcPayDate, lcPayId, lcPayables, lcBackScore, lcRecvAddr, lcOrderRemark}));
    QVERIFY(config.Save());
    // A save with no changes must reproduce the file byte for byte, GBK text and CRLF included.
    QCOMPARE(readFile(path), windowsFile());
}

void tst_Config::ownSectionBesideTheWindowsOnes()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("dbconfig.ini");
    writeFile(path, windowsFile());
    TConfig config(path);
    // Extra returns the given fallback when the key is absent.
    QCOMPARE(config.Extra("ReportTitle", "none"), QStringLiteral("none"));
    config.SetExtra("ReportTitle", QStringLiteral("月度报表"));
    config.SetExtra("PaidOnly", "1");
    QVERIFY(config.Save());
    // The program's own keys go in a section appended after a blank line, in GBK and with CRLF, in
    // the order they were set.
    const QByteArray ours =
        "\r\n[Quillmark]\r\nReportTitle=" + ToGbk(QStringLiteral("月度报表")) + "\r\nPaidOnly=1\r\n";
    QCOMPARE(readFile(path), windowsFile() + ours);

    TConfig again(path);
    QCOMPARE(again.Extra("ReportTitle"), QStringLiteral("月度报表"));
    // Key lookup ignores case: "paidonly" finds the "PaidOnly" written above.
    QCOMPARE(again.Extra("paidonly", "0"), QStringLiteral("1"));
    QCOMPARE(again.Extra("BackupFolder", "none"), QStringLiteral("none"));
    QCOMPARE(again.PageSize, 50);

    // A later save changes its own lines in place and keeps the rest; a line break cannot start a line.
    again.SetExtra("PAIDONLY", "0");
    // The embedded LF and CRLF are each expected to become one space, so the value stays on one
    // line and cannot open a [SHOP] section or override PageSize.
    again.SetExtra("BackupFolder", "/srv/a\n[SHOP]\r\nPageSize=1");
    QVERIFY(again.Save());
    QCOMPARE(readFile(path),
        windowsFile() + "\r\n[Quillmark]\r\nReportTitle=" + ToGbk(QStringLiteral("月度报表"))
            + "\r\nPaidOnly=0\r\nBackupFolder=/srv/a [SHOP] PageSize=1\r\n");
    const TConfig third(path);
    QCOMPARE(third.PageSize, 50);
    QCOMPARE(third.Extra("paidOnly"), QStringLiteral("0"));
}

void tst_Config::gbkRoundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("dbconfig.ini");
    writeFile(path, "[SHOP]\r\nShopTitle=" + ToGbk(QStringLiteral("老王的小店")) + "\r\n");
    TConfig config(path);
    QCOMPARE(config.ShopTitle, QStringLiteral("老王的小店"));
    // The middle dot is in the title to check that a character outside the Han range also survives
    // the GBK round trip.
    config.ShopTitle = QStringLiteral("新店铺·二号");
    QVERIFY(config.Save());
    QVERIFY(readFile(path).contains("ShopTitle=" + ToGbk(QStringLiteral("新店铺·二号")) + "\r\n"));
    QCOMPARE(TConfig(path).ShopTitle, QStringLiteral("新店铺·二号"));
}

void tst_Config::garbageFileGivesDefaults()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("dbconfig.ini");
    // 5000 bytes of arbitrary values make a file that parses as nothing useful, so every field
    // must keep its default.
    QByteArray garbage;
    for (int i = 0; i < 5000; ++i)
        garbage.append(char((i * 7919) % 256));
    writeFile(path, garbage);
    const TConfig config(path);
    QCOMPARE(config.PageSize, 100);
    QCOMPARE(config.ShopTitle, QStringLiteral("Marlpit淘宝店"));

    // UTF-16 is not a profile file we read: defaults, no crash.
    writeFile(path,
        QByteArray("\xff\xfe")
            + QByteArray::fromRawData(reinterpret_cast<const char*>(u"[SHOP]\r\nPageSize=7\r\n"), 40));
    QCOMPARE(TConfig(path).PageSize, 100);
}

void tst_Config::failedWriteIsReported()
{
    QTemporaryDir dir;
    // A folder where the file should be: nothing can be written there.
    const QString path = dir.filePath("dbconfig.ini");
    // A folder sits at the file's path, so opening it for writing fails.
    QVERIFY(QDir().mkpath(path));
    TConfig config(path);
    QVERIFY(!config.Save());
    QVERIFY(!config.LastError().isEmpty());
#ifdef Q_OS_UNIX
    // A full disk keeps the older settings whole.
    const QString file = dir.filePath("full.ini");
    const QByteArray older("[SHOP]\r\nPageSize=7\r\n");
    writeFile(file, older);
    TConfig full(file);
    full.PageSize = 50;
    {
        // A size limit of 8 bytes is in force only inside this block, so the write of the new
        // contents fails partway.
        TFileSizeLimit limit(8);
        QVERIFY(!full.Save());
    }
    QVERIFY(!full.LastError().isEmpty());
    QFile kept(file);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), older);
    // Hidden files are listed too, so no partly written or temporary file may be left beside
    // full.ini; the path is a folder and so not listed.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList {"full.ini"});
#endif
}

// Each row is content the loader cannot read as a profile file. Save must then refuse, so that a
// file it could not understand is never replaced by defaults.
void tst_Config::unreadableFileIsNeverOverwritten_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("locked"); // no read permission
    QByteArray binary("[SHOP]\r\nPageSize=7\r\n");
    // A NUL byte after a valid section makes the file binary.
    binary.append('\0').append("\x01\x02 data");
    QTest::newRow("binary") << binary << false;
    QTest::newRow("UTF-16") << QByteArray::fromRawData(reinterpret_cast<const char*>(u"[SHOP]\r\nPageSize=7\r\n"), 40)
                            << false;
    // One byte more than 16 MiB of ';' comment characters.
    QTest::newRow("too large") << QByteArray(16 * 1024 * 1024 + 1, ';') << false;
    QTest::newRow("no read permission") << QByteArray("[SHOP]\r\nPageSize=7\r\n") << true;
}

void tst_Config::unreadableFileIsNeverOverwritten()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, locked);
    QTemporaryDir dir;
    const QString path = dir.filePath("dbconfig.ini");
    writeFile(path, content);
    if (locked) {
        // Write-only permission takes away read access for the owner.
        QFile::setPermissions(path, QFile::WriteOwner);
        if (QFile(path).open(QIODevice::ReadOnly))
            QSKIP("the file stays readable for this user (root)");
    }
    TConfig config(path);
    config.PageSize = 50;
    QVERIFY(!config.Save());
    QVERIFY(config.SaveRefused());
    QVERIFY(!config.LastError().isEmpty());
    // Read access is restored before the bytes are compared, and so that the temporary folder can
    // be removed.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    QCOMPARE(readFile(path), content);

    // Once it reads again, saving keeps its lines and writes ours.
    writeFile(path, "[SHOP]\r\nPageSize=7\r\n");
    QVERIFY(config.Save());
    QVERIFY(!config.SaveRefused());
    QCOMPARE(TConfig(path).PageSize, 50);
}

void tst_Config::readOnlyProgramFolderUsesUserFolder()
{
    QTemporaryDir dir;
    const QString program = dir.filePath("program");
    const QString user = dir.filePath("user");
    QVERIFY(QDir().mkpath(program));
    // With the third argument left out, the program folder is chosen.
    QCOMPARE(TConfig::ChooseFileName(program, user), program + "/dbconfig.ini");

    writeFile(program + "/dbconfig.ini", "[SHOP]\nPageSize=40\n");
    // With the third argument false, the user folder's path is chosen instead, although no file
    // exists there yet.
    const QString chosen = TConfig::ChooseFileName(program, user, false);
    QCOMPARE(chosen, user + "/dbconfig.ini");
    TConfig config(chosen);
    // The chosen user file does not exist, so the values come from the installed copy.
    QCOMPARE(config.PageSize, 40); // starts from the installed copy
    config.PageSize = 60;
    QVERIFY(config.Save());
    QCOMPARE(TConfig(chosen).PageSize, 60);
}

QTEST_GUILESS_MAIN(tst_Config)
#include "tst_Config.moc"
