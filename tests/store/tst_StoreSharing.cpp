// One store, several users at once: the window browsing, a scheduled import writing, an export and a report
// reading. The file uses the write-ahead log while open and is a plain rollback-journal file once the last
// connection has gone; every connection waits out another's lock.
#include "base/EventManager.h"
#include "base/TextCodec.h"
#include "common/ProgramHome.h"
#include "import/CSVReader.h"
#include "import/ImportCommand.h"
#include "import/Provinces.h"
#include "store/DataModule1.h"
#include "store/DatabaseLock.h"
#include "store/OrderFields.h"
#include "store/OrderTable.h"
#include "store/Sqlite.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QThread>
#include <thread>

namespace {
/// Bytes 18 and 19 of the file's header: 1 for the rollback journal, 2 for the write-ahead log.
QByteArray journalMark(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.read(20).mid(18, 2);
}

/// An export of `count` distinct orders, one item of 1.00 yuan each, so that sums count orders.
bool writeExport(const QString& fileName, int count)
{
    const QStringList columns = TCSVReader::ColumnNames();
    const auto at = [](const char* column) {
        return TOrderFields::ImportOrder().indexOf(TOrderFields::ByColumn(QLatin1String(column)));
    };
    QString text = QLatin1Char('"') + columns.join(QLatin1String("\",\"")) + QStringLiteral("\"\r\n");
    QStringList values(columns.size(), QStringLiteral("0"));
    values[at("OrderStatus")] = QStringLiteral("交易成功");
    values[at("TotalAmount")] = QStringLiteral("1.00");
    values[at("ItemTitle")] = QStringLiteral("羊毛围巾");
    values[at("ItemCount")] = QStringLiteral("1");
    for (int i = 0; i < count; ++i) {
        values[at("OrderID")] = QString::number(100000000 + i);
        const QString time = QStringLiteral("2019-05-%1 08:%2:%3")
                                 .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                                 .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                                 .arg(i % 60, 2, 10, QLatin1Char('0'));
        values[at("OrderCreateDate")] = time;
        values[at("OrderPayDate")] = time;
        text += QLatin1Char('"') + values.join(QLatin1String("\",\"")) + QStringLiteral("\"\r\n");
    }
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(ToGbk(text)) > 0;
}

/// Lines of a CSV file after its header (no field of these files spans lines).
int dataLines(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return int(file.readAll().trimmed().count('\n'));
}
} // namespace

class tst_StoreSharing : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        SetShopIdentity(QStringLiteral("TEST"));
        TEventManager::Instance();
        ProvinceList();
    }
    void logWhileOpenPlainFileOnceClosed();
    void openWaitsOutAnotherWriter();
    void exportAndReportReadWhileImportWrites();
    void oneWriterAtATimeReadersNone_data();
    void oneWriterAtATimeReadersNone();
};

void tst_StoreSharing::logWhileOpenPlainFileOnceClosed()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Orders_1.dat"));
    {
        TDataModule1 window;
        QCOMPARE(window.OpenShopTable(file), TDataModule1::TOpenShop::Ready);
        TDataModule1 import;
        QVERIFY(import.Open(file));
        QCOMPARE(journalMark(file), QByteArray("\x02\x02", 2));
        auto transaction = import.StartTransaction();
        QVERIFY(transaction);
        QVERIFY(import.Database().Exec(QStringLiteral("create table Written (Id integer)")));
        QVERIFY(transaction->Commit());
        // The first to leave cannot end the log while another reads through it.
        import.Close();
        QCOMPARE(journalMark(file), QByteArray("\x02\x02", 2));
        QVERIFY(window.TableExists(QStringLiteral("Written")));
    }
    QCOMPARE(journalMark(file), QByteArray("\x01\x01", 2));
    QVERIFY(!QFile::exists(file + QStringLiteral("-wal")));
    QVERIFY(!QFile::exists(file + QStringLiteral("-shm")));
    // The file alone holds every commit.
    QVERIFY(QFile::copy(file, dir.filePath(QStringLiteral("copy.dat"))));
    TSqliteDatabase copy;
    QVERIFY(copy.Open(dir.filePath(QStringLiteral("copy.dat")), TSqliteDatabase::TOpenMode::ReadOnly));
    TSqliteStatement written(copy, QStringLiteral("select count(*) from Written"));
    QVERIFY(written.Next());
}

void tst_StoreSharing::openWaitsOutAnotherWriter()
{
    // Another program on the rollback journal holds the whole file for a while: even the schema's first read
    // waits for it instead of failing at once.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Orders_1.dat"));
    {
        TSqliteDatabase create;
        QVERIFY(create.Open(file));
        QVERIFY(create.Exec(QStringLiteral("create table T (Id integer)")));
    }
    QCOMPARE(journalMark(file), QByteArray("\x01\x01", 2));
    std::atomic<bool> held {false};
    std::thread other([&] {
        TSqliteDatabase db;
        db.Open(file, TSqliteDatabase::TOpenMode::Inspect);
        db.Exec(QStringLiteral("begin exclusive"));
        db.Exec(QStringLiteral("insert into T values (1)"));
        held = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        db.Exec(QStringLiteral("commit"));
    });
    while (!held)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    QElapsedTimer timer;
    timer.start();
    TSqliteDatabase db;
    const bool opened = db.Open(file);
    const qint64 waited = timer.elapsed();
    other.join();
    QVERIFY2(opened, qPrintable(db.LastError()));
    QVERIFY2(waited >= 1000, qPrintable(QString::number(waited)));
    TSqliteStatement rows(db, QStringLiteral("select count(*) from T"));
    QVERIFY(rows.Next());
    QCOMPARE(rows.Int(0), 1);
}

void tst_StoreSharing::exportAndReportReadWhileImportWrites()
{
    constexpr int kOrders = 60000; // a few seconds of import, in batches of 5000
    TProgramHome home;
    const QString orders = home.Path() + QStringLiteral("/orders.csv");
    QVERIFY(writeExport(orders, kOrders));
    QProcess* import = home.Start({QStringLiteral("--import"), orders});
    QVERIFY(import->waitForStarted());
    // Readers start once the first batch is in.
    QElapsedTimer timer;
    timer.start();
    const auto firstBatchIn = [&home] {
        if (!QFile::exists(home.DatabaseFile()))
            return false;
        TSqliteDatabase db;
        if (!db.Open(home.DatabaseFile()))
            return false;
        TSqliteStatement rows(db, QStringLiteral("select count(*) from %1").arg(GetOrderTableName()));
        return rows.Next() && rows.Int(0) > 0;
    };
    while (!firstBatchIn() && timer.elapsed() < 30000)
        QTest::qWait(20);
    int exports = 0;
    int reports = 0;
    int readWhileWriting = 0;
    bool importEnded = false;
    for (int round = 0; !importEnded || round < 1; ++round) {
        const QString exported = home.Path() + QStringLiteral("/out%1.csv").arg(round);
        const QString reported = home.Path() + QStringLiteral("/rep%1.csv").arg(round);
        // A fixed range: the rows of one read, not a range taken from an earlier one.
        const QStringList range {QStringLiteral("--from"), QStringLiteral("2019-01-01"), QStringLiteral("--to"),
            QStringLiteral("2019-12-31")};
        QProcess* exporter =
            home.Start(QStringList {QStringLiteral("--export"), exported, QStringLiteral("--utf8")} + range);
        QProcess* reporter = home.Start(
            QStringList {QStringLiteral("--report"), QStringLiteral("0"), QStringLiteral("--out"), reported} + range);
        QVERIFY(exporter->waitForFinished(60000));
        QVERIFY(reporter->waitForFinished(60000));
        importEnded = import->waitForFinished(1);
        const bool importRunning = !importEnded;
        QVERIFY2(exporter->exitCode() == 0, exporter->readAllStandardError().constData());
        QVERIFY2(reporter->exitCode() == 0, reporter->readAllStandardError().constData());
        // No file when nothing matched yet (the program says so).
        const int exportedRows = QFile::exists(exported) ? dataLines(exported) : 0;
        // The report's last line is its total row.
        const int reportedRows = QFile::exists(reported) ? dataLines(reported) - 1 : 0;
        // Whole batches only: a reader sees the state of a commit, never part of one.
        QCOMPARE(exportedRows % 1000, 0);
        QCOMPARE(reportedRows % 1000, 0);
        ++exports;
        ++reports;
        if (importRunning && exportedRows > 0 && exportedRows < kOrders)
            ++readWhileWriting;
    }
    QVERIFY2(import->exitCode() == 0, import->readAllStandardError().constData());
    QVERIFY2(readWhileWriting > 0, qPrintable(QStringLiteral("%1 exports, none during the import").arg(exports)));
    QVERIFY(reports > 0);
    QCOMPARE(journalMark(home.DatabaseFile()), QByteArray("\x01\x01", 2));
    QVERIFY(!QFile::exists(home.DatabaseFile() + QStringLiteral("-wal")));
}

void tst_StoreSharing::oneWriterAtATimeReadersNone_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("holderText");
    QTest::newRow("import") << QStringLiteral("import") << QStringLiteral("另一个导入任务(进程 %1)");
    QTest::newRow("window") << QStringLiteral("window") << QStringLiteral("窗口程序(进程 %1)");
}

void tst_StoreSharing::oneWriterAtATimeReadersNone()
{
    QFETCH(QString, role);
    QFETCH(QString, holderText);
    QTemporaryDir dir;
    // A folder that does not exist yet (a fresh account's documents).
    const QString file = dir.filePath(QStringLiteral("sub/Orders_1.dat"));
    // A writer in another process holds the file: this program, started to hold the lock.
    QProcess holder;
    holder.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold-lock"), file, role});
    QVERIFY(holder.waitForReadyRead(10000));
    QVERIFY(TDatabaseLock::HeldElsewhere(file));
    TDatabaseLock writer(file);
    QVERIFY(!writer.TryLock(TDatabaseLock::lhWindow));
    QCOMPARE(writer.HolderText(), holderText.arg(holder.processId()));
    QCOMPARE(writer.HeldByWindow(), role == QLatin1String("window"));
    // A scheduled import is refused, and says who has the file.
    const QString orders = dir.filePath(QStringLiteral("orders.csv"));
    QVERIFY(writeExport(orders, 10));
    QString outText;
    QString errText;
    QTextStream out(&outText);
    QTextStream err(&errText);
    QCOMPARE(RunImportCommand(TImportRequest {QStringList {orders}}, file, out, err), int(ecRunning));
    QVERIFY2(errText.contains(holderText.arg(holder.processId())), qPrintable(errText));
    // A reader opens meanwhile, and leaves the absent indexes to the writer.
    TDataModule1 reader;
    QCOMPARE(reader.OpenShopTable(file), TDataModule1::TOpenShop::Ready);
    QVERIFY(!reader.Connection().IsPrepared(GetOrderTableName()));
    holder.kill();
    holder.waitForFinished();
    // A lock whose holder died is taken over. Within one process the lock is shared: a run may take it
    // inside a change that holds it; the file goes with the last holder.
    QVERIFY(!TDatabaseLock::HeldElsewhere(file));
    TDatabaseLock outer(file);
    QVERIFY(outer.TryLock(TDatabaseLock::lhImport));
    TDatabaseLock inner(file);
    QVERIFY(inner.TryLock(TDatabaseLock::lhWindow));
    inner.Unlock();
    QVERIFY(QFile::exists(TDatabaseLock::LockFileName(file)));
    outer.Unlock();
    QVERIFY(!QFile::exists(TDatabaseLock::LockFileName(file)));
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--hold-lock") {
        TDatabaseLock lock(QString::fromLocal8Bit(argv[2]));
        if (!lock.TryLock(QByteArray(argv[3]) == "window" ? TDatabaseLock::lhWindow : TDatabaseLock::lhImport))
            return 1;
        QTextStream(stdout) << "held" << Qt::endl;
        QThread::sleep(60);
        return 0;
    }
    tst_StoreSharing test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_StoreSharing.moc"
