// The import under faults it cannot prevent (a full disk, a read-only or locked database, data that would
// break the totals): what the run reports is always what the database holds, and nothing is left damaged.
#include "ExportGenerator.h"
#include "base/TextCodec.h"
#include "import/CSVReader.h"
#include "store/DataModule1.h"
#include "store/OrderFields.h"
#include "store/OrderTable.h"
#include "store/OrderTableSetup.h"
#include "store/Sqlite.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

namespace {
constexpr int kOrders = 3500;

/// A database file with the TEST shop's table ready, and read-back helpers.
struct TDatabase
{
    QTemporaryDir Dir;
    QString File = Dir.filePath(QStringLiteral("Orders_1.dat"));

    TDatabase()
    {
        TDataModule1 store;
        store.OpenShopTable(File);
    }
    int Scalar(const QString& sql) const
    {
        TSqliteDatabase db;
        if (!db.Open(File))
            return -1;
        TSqliteStatement query(db, sql);
        return query.Next() ? query.Int(0) : -1;
    }
    int Rows() const { return Scalar(QStringLiteral("select count(*) from %1").arg(GetOrderTableName())); }
    int TotalsCount() const
    {
        return Scalar(QStringLiteral("select coalesce(sum(OrderCount),0) from %1")
                          .arg(TOrderTableSetup::TotalsTableName(GetOrderTableName())));
    }
    int PageCount() const { return Scalar(QStringLiteral("pragma page_count")); }
    QString Integrity() const
    {
        TSqliteDatabase db;
        db.Open(File);
        TSqliteStatement query(db, QStringLiteral("pragma integrity_check"));
        return query.Next() ? query.Text(0) : query.HasError() ? db.LastError() : QString();
    }
};

QString headerLine()
{
    return QLatin1Char('"') + TCSVReader::ColumnNames().join(QLatin1String("\",\"")) + QLatin1Char('"');
}

/// One order line with that order number and total amount, in the columns of headerLine().
QString orderLine(const QString& id, const QString& total)
{
    QStringList values(TCSVReader::ColumnNames().size(), QStringLiteral("0"));
    const auto set = [&values](const char* column, const QString& value) {
        values[TOrderFields::ImportOrder().indexOf(TOrderFields::ByColumn(QLatin1String(column)))] = value;
    };
    set("OrderID", id);
    set("TotalAmount", total);
    set("OrderStatus", QStringLiteral("交易成功"));
    set("OrderCreateDate", QStringLiteral("2019-05-10 08:03:07"));
    set("OrderPayDate", QStringLiteral("2019-05-10 08:05:00"));
    return QLatin1Char('"') + values.join(QLatin1String("\",\"")) + QLatin1Char('"');
}
} // namespace

class tst_ImportFaults : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void databaseFailureEndsTheRun_data();
    void databaseFailureEndsTheRun();
    void pendingConversionTakesNoNewOrders();
    void amountsOutOfRangeFailTheirLine();
    void totalsOfOldOutOfRangeAmountsStillBuild();

private:
    QTemporaryDir FFiles;
    QString FExport;
    int FDistinct = 0;
    int FPagesForAll = 0; ///< what the whole export adds to the file
};

void tst_ImportFaults::initTestCase()
{
    SetShopIdentity(QStringLiteral("TEST"));
    FExport = FFiles.filePath(QStringLiteral("orders.csv"));
    TExportGenerator::TOptions options;
    options.Count = kOrders;
    QVERIFY(TExportGenerator::Write(FExport, options));
    // What a run without faults stores, the measure of every run below.
    TDatabase database;
    const int pagesBefore = database.PageCount();
    TCSVReader reader(FExport, database.File);
    reader.SetBatchSize(1000);
    reader.Execute();
    QCOMPARE(reader.ErrorText(), QString());
    FDistinct = database.Rows();
    FPagesForAll = database.PageCount() - pagesBefore;
    QVERIFY(FDistinct > 3000);
    QCOMPARE(reader.NewCount(), FDistinct);
}

void tst_ImportFaults::databaseFailureEndsTheRun_data()
{
    // How the run's connection is set up; room limits the file to its size before the run plus that share of
    // what the whole export needs (-1: no limit). The error names SQLite's reason. Late in the run the list
    // indexes are away (the run builds them again at its end), which leaves room for every order but not for
    // the indexes: the run then ends on the error with every order stored.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<double>("room");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("allStored");
    QTest::newRow("disk full at the first order") << "full" << 0.0 << "full" << false;
    QTest::newRow("disk full after a batch") << "full" << 0.4 << "full" << false;
    QTest::newRow("disk full late in the run") << "full" << 0.7 << "full" << false;
    QTest::newRow("disk full as the indexes are built again") << "full" << 0.9 << "full" << true;
    QTest::newRow("read-only database") << "readonly" << -1.0 << "readonly" << false;
    QTest::newRow("another writer holds the lock") << "writer" << -1.0 << "locked" << false;
    // The store's write-ahead log: a reader no longer keeps a commit from finishing.
    QTest::newRow("a reader reads on while the run commits") << "reader" << -1.0 << "" << true;
}

void tst_ImportFaults::databaseFailureEndsTheRun()
{
    QFETCH(QString, fault);
    QFETCH(double, room);
    const int extraPages = room < 0 ? -1 : int(room * FPagesForAll);
    QFETCH(QString, reason);
    QFETCH(bool, allStored);
    TDatabase database;
    const int pages = database.PageCount();

    // The other connection of the lock cases, on this thread while the run waits on its own.
    TSqliteDatabase other;
    QVERIFY(other.Open(database.File));
    std::unique_ptr<TSqliteStatement> reading;
    if (fault == QLatin1String("writer")) {
        QVERIFY(other.Exec(QStringLiteral("begin immediate")));
    } else if (fault == QLatin1String("reader")) {
        reading = std::make_unique<TSqliteStatement>(other, QStringLiteral("select 1 from sqlite_master"));
        QVERIFY(reading->Next()); // holds its read lock until finished
    }

    TCSVReader reader(FExport, database.File);
    reader.SetBatchSize(1000);
    reader.SetStoreSetup([&](TSqliteDatabase& db) {
        db.SetBusyTimeout(100);
        if (fault == QLatin1String("full"))
            db.Exec(QStringLiteral("pragma max_page_count = %1").arg(pages + extraPages));
        else if (fault == QLatin1String("readonly"))
            db.Exec(QStringLiteral("pragma query_only = 1"));
    });
    reader.Execute();
    reading.reset();
    other.Close();

    QVERIFY2(reader.ErrorText().contains(reason), qPrintable(reader.ErrorText()));
    // Only whole batches were kept, and the counts say exactly that much.
    const int rows = database.Rows();
    QCOMPARE(reader.NewCount(), rows);
    QCOMPARE(reader.UpdateCount(), 0);
    QCOMPARE(rows == FDistinct, allStored);
    if (!allStored)
        QCOMPARE(rows % reader.BatchSize(), 0);
    if (extraPages > 0)
        QVERIFY2(rows > 0, "the limit should have let a few batches through");
    QCOMPARE(reader.CommitCount(), (rows + reader.BatchSize() - 1) / reader.BatchSize());
    QCOMPARE(database.TotalsCount(), rows);
    QCOMPARE(database.Integrity(), QStringLiteral("ok"));

    // Once the fault is gone the same file completes the store, and the store has its indexes again.
    TCSVReader again(FExport, database.File);
    again.Execute();
    QCOMPARE(again.ErrorText(), QString());
    QCOMPARE(again.NewCount(), FDistinct - rows);
    QCOMPARE(database.Rows(), FDistinct);
    QCOMPARE(database.Scalar(QStringLiteral("select count(*) from sqlite_master where name in ('QmIdx_%1_List', "
                                            "'QmIdx_%1_Logistics')")
                                 .arg(GetOrderTableName())),
        2);
}

void tst_ImportFaults::pendingConversionTakesNoNewOrders()
{
    // A table an older program filled with GBK text, whose conversion cannot run now.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Orders_1.dat"));
    const QByteArray gbkTitle = ToGbk(QStringLiteral("羊毛围巾"));
    {
        TSqliteDatabase db;
        QVERIFY(db.Open(file));
        QVERIFY(db.Exec(CreateOrderTableStatement(GetOrderTableName())));
        TSqliteStatement insert(db,
            QStringLiteral(
                "insert into %1 (OrderID, OrderCreateDate, ItemTitle) values ('1', '2010-01-01 00:00:00', ?)")
                .arg(GetOrderTableName()));
        insert.BindRawText(1, gbkTitle);
        QVERIFY(insert.Exec());
    }
    TCSVReader reader(FExport, file);
    reader.SetStoreSetup([](TSqliteDatabase& db) { db.Exec(QStringLiteral("pragma query_only = 1")); });
    reader.Execute();
    QVERIFY2(reader.ErrorText().contains(QStringLiteral("转换")), qPrintable(reader.ErrorText()));
    QCOMPARE(reader.NewCount(), 0);

    TSqliteDatabase db;
    QVERIFY(db.Open(file));
    TSqliteStatement rows(db, QStringLiteral("select count(*), max(ItemTitle) from %1").arg(GetOrderTableName()));
    QVERIFY(rows.Next());
    QCOMPARE(rows.Int(0), 1);
    QCOMPARE(rows.Bytes(1), gbkTitle); // still waiting for its conversion, not mixed with new rows
}

void tst_ImportFaults::amountsOutOfRangeFailTheirLine()
{
    QTemporaryDir dir;
    const QStringList totals {QStringLiteral("1e19"), QStringLiteral("1e308"), QStringLiteral("-200000000"),
        QStringLiteral("inf"), QStringLiteral("nan"), QStringLiteral("99999999.99"), QStringLiteral("-12.5")};
    QString text = headerLine() + QStringLiteral("\r\n");
    for (int i = 0; i < totals.size(); ++i)
        text += orderLine(QString::number(1000 + i), totals.at(i)) + QStringLiteral("\r\n");
    QFile csv(dir.filePath(QStringLiteral("amounts.csv")));
    QVERIFY(csv.open(QIODevice::WriteOnly));
    csv.write(ToGbk(text));
    csv.close();
    TDatabase database;
    TCSVReader reader(csv.fileName(), database.File);
    reader.Execute();
    QCOMPARE(reader.ErrorText(), QString());
    QCOMPARE(reader.FailCount(), 5);
    QCOMPARE(reader.NewCount(), 2);
    // The amounts any order can really have are stored, and only they.
    QCOMPARE(database.Scalar(
                 QStringLiteral("select count(*) from %1 where OrderID in ('1005', '1006')").arg(GetOrderTableName())),
        2);
}

void tst_ImportFaults::totalsOfOldOutOfRangeAmountsStillBuild()
{
    // An older import stored absurd amounts; the running totals must still build, and writes still work.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Orders_1.dat"));
    {
        TSqliteDatabase db;
        QVERIFY(db.Open(file));
        QVERIFY(db.Exec(CreateOrderTableStatement(GetOrderTableName())));
        for (int i = 0; i < 3; ++i)
            QVERIFY(db.Exec(QStringLiteral("insert into %1 (OrderID, OrderCreateDate, TotalAmount, Postage) values "
                                           "('%2', '2010-01-01 00:00:00', 1e19, 1e308)")
                                .arg(GetOrderTableName())
                                .arg(i)));
    }
    TDataModule1 store;
    QCOMPARE(store.OpenShopTable(file), TDataModule1::TOpenShop::Ready);
    QVERIFY(store.PrepareOrderTable(GetOrderTableName()));
    QCOMPARE(store.GetOrderCount(), 3);
    TDBOrderDetailModel order;
    order.OrderID = QStringLiteral("new");
    order.OrderCreateDate = QStringLiteral("2020-01-01 00:00:00");
    order.TotalAmount = 10;
    QVERIFY(store.InsertOrder(order));
    order.OrderID = QStringLiteral("0");
    order.OrderCreateDate = QStringLiteral("2010-01-01 00:00:00");
    QCOMPARE(store.InsertOrder(order).Kind, TWriteResult::wrKeyExists);
    QVERIFY(store.UpdateOrder(order)); // takes the absurd amount out of the totals
    QCOMPARE(store.GetOrderCount(), 4);
}

QTEST_GUILESS_MAIN(tst_ImportFaults)
#include "tst_ImportFaults.moc"
