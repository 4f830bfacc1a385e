// The downloads folder's watch on a temporary folder with a clock the tests move: when a file counts as
// downloaded, which names wait, and that nothing is handed on twice, also after a restart.
#include "common/TestFiles.h"
#include "import/FolderWatch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

class tst_FolderWatch : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void growingFileHandedOnOnceAfterItSettles();
    void partialNamesWaitUntilRenamed_data();
    void partialNamesWaitUntilRenamed();
    void seenFilesNotHandedOnAgain();
    void onlyOrderExportsAreHandedOn_data();
    void onlyOrderExportsAreHandedOn();
    void fileTheHandlerCannotTakeIsOfferedAgain();
    void memoryStaysBounded();
    void watchesOnItsOwnOnceStarted();

private:
    std::unique_ptr<TFolderWatch> newWatch();
    /// Moves the clock on and scans.
    void after(qint64 ms);
    QString path(const QString& name) const { return FDir->filePath(QStringLiteral("downloads/") + name); }

    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TFolderWatch> FWatch;
    QDateTime FNow;
    QStringList FHanded;
    TFolderWatch::THandled FAnswer = TFolderWatch::fhTaken;
};

void tst_FolderWatch::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    QVERIFY(QDir(FDir->path()).mkpath(QStringLiteral("downloads")));
    // Before the files the tests write: they are downloads made after the watch began.
    FNow = QDateTime::currentDateTime().addSecs(-3600);
    FHanded.clear();
    FAnswer = TFolderWatch::fhTaken;
    FWatch = newWatch();
}

std::unique_ptr<TFolderWatch> tst_FolderWatch::newWatch()
{
    auto watch = std::make_unique<TFolderWatch>(FDir->filePath("downloads"), FDir->filePath("watched.txt"));
    watch->SetClock([this] { return FNow; });
    watch->SetHandler([this](const QString& fileName) {
        FHanded << QFileInfo(fileName).fileName();
        return FAnswer;
    });
    return watch;
}

void tst_FolderWatch::after(qint64 ms)
{
    FNow = FNow.addMSecs(ms);
    FWatch->Scan();
}

void tst_FolderWatch::growingFileHandedOnOnceAfterItSettles()
{
    const QByteArray whole = DataFileBytes("export_2019.csv");
    QVERIFY(whole.size() > 300);
    const QString file = path("ExportOrderList.csv");
    // The download arrives in three parts, two seconds apart: never long enough unchanged.
    QVERIFY(WriteBytes(file, whole.left(100)));
    after(0);
    QVERIFY(WriteBytes(file, whole.mid(100, 100), QIODevice::Append));
    after(2000);
    QVERIFY(WriteBytes(file, whole.mid(200), QIODevice::Append));
    after(2000);
    after(2000);
    QVERIFY2(FHanded.isEmpty(), "handed on before it had stayed unchanged long enough");
    after(TFolderWatch::SettleMs - 2000);
    QCOMPARE(FHanded, QStringList {"ExportOrderList.csv"});
    for (int i = 0; i < 3; ++i)
        after(TFolderWatch::SettleMs);
    QCOMPARE(FHanded.size(), 1);
}

void tst_FolderWatch::partialNamesWaitUntilRenamed_data()
{
    QTest::addColumn<QString>("partial");
    QTest::addColumn<bool>("emptyFinalBeside");
    QTest::newRow("chrome") << "a.csv.crdownload" << false;
    QTest::newRow("firefox, an empty file of the final name beside") << "a.csv.part" << true;
    QTest::newRow("safari") << "a.csv.download" << false;
    QTest::newRow("temporary") << "a.csv.tmp" << false;
    QTest::newRow("upper case") << "a.csv.CRDOWNLOAD" << false;
}

void tst_FolderWatch::partialNamesWaitUntilRenamed()
{
    QFETCH(QString, partial);
    QFETCH(bool, emptyFinalBeside);
    QVERIFY(TFolderWatch::IsPartialName(partial));
    QVERIFY(!TFolderWatch::IsPartialName(QStringLiteral("a.csv")));
    QVERIFY(WriteBytes(path(partial), DataFileBytes("export_2019.csv")));
    if (emptyFinalBeside)
        QVERIFY(WriteBytes(path("a.csv"), QByteArray()));
    for (int i = 0; i < 4; ++i)
        after(TFolderWatch::SettleMs);
    QVERIFY(FHanded.isEmpty());

    QFile::remove(path("a.csv"));
    QVERIFY(QFile::rename(path(partial), path("a.csv")));
    after(1000);
    QVERIFY2(FHanded.isEmpty(), "the renamed file must stay unchanged a while of its own");
    after(TFolderWatch::SettleMs);
    QCOMPARE(FHanded, QStringList {"a.csv"});
}

void tst_FolderWatch::seenFilesNotHandedOnAgain()
{
    const QByteArray whole = DataFileBytes("export_2019.csv");
    QVERIFY(WriteBytes(path("a.csv"), whole));
    after(0);
    after(TFolderWatch::SettleMs);
    QCOMPARE(FHanded, QStringList {"a.csv"});

    // The next run reads what was handed on from the memory file.
    FWatch = newWatch();
    FWatch->Start();
    for (int i = 0; i < 3; ++i)
        after(TFolderWatch::SettleMs);
    QCOMPARE(FHanded, QStringList {"a.csv"});

    // A file of the same name with more orders is a new download.
    QVERIFY(WriteBytes(path("a.csv"), whole + whole.mid(whole.indexOf('\n') + 1)));
    after(0);
    after(TFolderWatch::SettleMs);
    QCOMPARE(FHanded, (QStringList {"a.csv", "a.csv"}));

    // Files that were there before the folder was first watched are its history.
    QDir(FDir->path()).remove("watched.txt");
    FNow = QDateTime::currentDateTime().addSecs(3600);
    FWatch = newWatch();
    QVERIFY(WriteBytes(path("old.csv"), whole));
    for (int i = 0; i < 3; ++i)
        after(TFolderWatch::SettleMs);
    QCOMPARE(FHanded.size(), 2);
}

void tst_FolderWatch::onlyOrderExportsAreHandedOn_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("handed");
    QTest::newRow("order export") << "orders.csv" << DataFileBytes("export_2019.csv") << true;
    QTest::newRow("other CSV") << "contacts.csv" << QByteArray("name,phone\nwang,138\n") << false;
    QTest::newRow("an export under another ending") << "orders.txt" << DataFileBytes("export_2019.csv") << false;
    QTest::newRow("a spreadsheet's lock") << ".~lock.orders.csv#" << DataFileBytes("export_2019.csv") << false;
    QTest::newRow("an office lock") << "~$orders.xlsx" << DataFileBytes("export_2019.csv") << false;
}

void tst_FolderWatch::onlyOrderExportsAreHandedOn()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, handed);
    QVERIFY(WriteBytes(path(name), bytes));
    for (int i = 0; i < 3; ++i)
        after(TFolderWatch::SettleMs);
    QCOMPARE(FHanded, handed ? QStringList {name} : QStringList());
}

void tst_FolderWatch::fileTheHandlerCannotTakeIsOfferedAgain()
{
    QVERIFY(WriteBytes(path("a.csv"), DataFileBytes("export_2019.csv")));
    FAnswer = TFolderWatch::fhLater;
    after(0);
    after(TFolderWatch::SettleMs);
    after(1000);
    QCOMPARE(FHanded.size(), 2);
    FAnswer = TFolderWatch::fhTaken;
    after(1000);
    after(1000);
    QCOMPARE(FHanded.size(), 3);
}

void tst_FolderWatch::memoryStaysBounded()
{
    // Files that are no order export are remembered too, so they are not read at every scan.
    const int files = TFolderWatch::KeptEntries + 20;
    for (int i = 0; i < files; ++i)
        QVERIFY(WriteBytes(path(QStringLiteral("note%1.csv").arg(i)), QByteArray("a,b\n")));
    after(0);
    after(TFolderWatch::SettleMs);
    QFile memory(FDir->filePath("watched.txt"));
    QVERIFY(memory.open(QIODevice::ReadOnly));
    const int lines = memory.readAll().count('\n');
    QVERIFY2(lines <= TFolderWatch::KeptEntries + 1, qPrintable(QString::number(lines)));

    // The files that were dropped from the memory are not taken for new ones by the next run.
    QVERIFY(WriteBytes(path("orders.csv"), DataFileBytes("export_2019.csv")));
    FWatch = newWatch();
    after(0);
    after(TFolderWatch::SettleMs);
    QCOMPARE(FHanded, QStringList {"orders.csv"});
    QVERIFY(FWatch->MemoryError().isEmpty());
}

void tst_FolderWatch::watchesOnItsOwnOnceStarted()
{
    // The real clock, the file system's notices and the scan's timer, with nobody calling Scan.
    FWatch->SetClock({});
    FWatch->Start();
    QVERIFY(FWatch->Active());
    QTest::qWait(100);
    QVERIFY(WriteBytes(path("a.csv"), DataFileBytes("export_2019.csv")));
    QTRY_COMPARE_WITH_TIMEOUT(FHanded.size(), 1, 10000);
    QTest::qWait(2 * TFolderWatch::BusyScanMs);
    QCOMPARE(FHanded.size(), 1);
}

QTEST_GUILESS_MAIN(tst_FolderWatch)
#include "tst_FolderWatch.moc"
