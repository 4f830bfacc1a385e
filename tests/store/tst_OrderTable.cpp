/*
 * Checks the order table name derived from a shop identity, that creating a table stores its
 * statement and refuses a second creation, and that files which are not databases are refused and
 * left byte for byte as they were. It also checks that store-format date-time text converts to day
 * numbers and back, and sorts as time. Each slot opens its own store or temporary directory, so no
 * state is shared.
 */
#include "base/DateTimeValue.h"
#include "store/DataModule1.h"
#include "store/OrderTable.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class tst_OrderTable : public QObject
{
    Q_OBJECT
private slots:
    void tableName_data();
    void tableName();
    void createStatementIsStoredVerbatim();
    void badDatabaseFilesAreRefused_data();
    void badDatabaseFilesAreRefused();
    void storeTextSortsChronologically();
    void dateTimeRoundTrip_data();
    void dateTimeRoundTrip();
};

// The table name is derived from the identity text, and the expected names are fixed values
// checked as they stand.
void tst_OrderTable::tableName_data()
{
    QTest::addColumn<QString>("identity");
    QTest::addColumn<QString>("table");
    QTest::newRow("TEST") << "TEST"
                          << "Order_033BD94B8D";
    // An empty identity names the same table as TEST.
    QTest::newRow("empty is TEST") << ""
                                   << "Order_033BD94B8D";
    // MD5 of the GBK bytes, not the UTF-8 ones: existing files were named that way.
    QTest::newRow("Chinese") << QStringLiteral("淘宝小店") << "Order_343EF99B61";
}

void tst_OrderTable::tableName()
{
    QFETCH(QString, identity);
    QFETCH(QString, table);
    QCOMPARE(GetOrderTableName(identity), table);
}

void tst_OrderTable::createStatementIsStoredVerbatim()
{
    QTemporaryDir dir;
    TDataModule1 store;
    QVERIFY(store.Open(dir.filePath("Orders_1.dat")));
    const QString table = GetOrderTableName(QStringLiteral("淘宝小店"));
    QVERIFY(!store.TableExists(table));
    QVERIFY(store.CreateOrderTable(table));
    QVERIFY(store.TableExists(table.toLower()));
    QVERIFY(!store.CreateOrderTable(table)); // never silently replaced

    TSqliteStatement query(store.Database(), QStringLiteral("select sql from sqlite_master where name = ?"));
    query.Bind(1, table);
    QVERIFY(query.Next());
    const QString statement = CreateOrderTableStatement(table);
    // The generated text carries a semicolon and four trailing spaces after its parentheses, which
    // the next comparison cuts off.
    QVERIFY(statement.endsWith(QStringLiteral("));    ")));
    // SQLite keeps the statement up to its closing parentheses.
    QCOMPARE(query.Text(0), statement.left(statement.lastIndexOf(QLatin1Char(';'))));
}

void tst_OrderTable::badDatabaseFilesAreRefused_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("text file") << QByteArray("this is not a database\n");
    // Starts with SQLite's 16-byte header text, including its NUL, followed by garbage, so only
    // the rest of the header can reject it.
    QTest::newRow("truncated header") << QByteArray("SQLite format 3\0garbage", 24);
}

void tst_OrderTable::badDatabaseFilesAreRefused()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath("Orders_1.dat");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Repeated 200 times so the file is larger than a header, and the same bytes must still be
    // there at the end.
    file.write(content.repeated(200));
    file.close();

    TDataModule1 store;
    QVERIFY(!store.Open(path));
    QVERIFY(!store.Connected());
    // A refused open leaves the store unusable: table creation fails and the order count reads
    // zero.
    QVERIFY(!store.CreateOrderTable(GetOrderTableName()));
    QCOMPARE(store.GetOrderCount(), 0);
    QFile check(path);
    QVERIFY(check.open(QIODevice::ReadOnly));
    QCOMPARE(check.readAll(), content.repeated(200)); // left as it was
}

void tst_OrderTable::storeTextSortsChronologically()
{
    const QString last2009 = DateTimeToStoreText(StoreTextToDateTime(QStringLiteral("2009-12-31 23:59:59")));
    const QString first2010 = DateTimeToStoreText(StoreTextToDateTime(QStringLiteral("2010-01-01 00:00:00")));
    QCOMPARE(last2009, QStringLiteral("2009-12-31 23:59:59"));
    QVERIFY(last2009 < first2010);
    // Fixed width with zero padding lets plain text comparison follow time, so day 02 sorts before
    // day 10.
    QVERIFY(QStringLiteral("2010-01-02 09:00:00") < QStringLiteral("2010-01-10 08:00:00"));
}

void tst_OrderTable::dateTimeRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    // Values count days from the zero point, with the fraction as the time of day: 2.5 is noon two
    // days later, and .75 is 18:00.
    QTest::newRow("epoch") << "1899-12-30 00:00:00" << 0.0;
    QTest::newRow("noon") << "1900-01-01 12:00:00" << 2.5;
    QTest::newRow("2017") << "2017-03-31 18:00:00" << 42825.75;
}

void tst_OrderTable::dateTimeRoundTrip()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QCOMPARE(StoreTextToDateTime(text), value);
    QCOMPARE(DateTimeToStoreText(value), text);
    // Milliseconds are dropped, never rounded into the next second.
    QCOMPARE(DateTimeToStoreText(value + 0.998 / 86400.0), text);
}

QTEST_GUILESS_MAIN(tst_OrderTable)
#include "tst_OrderTable.moc"
