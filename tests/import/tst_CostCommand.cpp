/*
 * Runs RunCostCommand on a cost file and a shop database in a temporary folder, then checks the
 * exit code, text fragments on the output and error streams, and how many cost entries were
 * stored. Each data row supplies the file's bytes, whether the database is created first, the
 * expected code and fragments, and a row count, where -1 means the database file must not exist
 * afterwards.
 */
#include "base/ExitCode.h"
#include "base/TextCodec.h"
#include "common/TestFiles.h"
#include "import/CostCommand.h"
#include "store/CostTable.h"
#include "store/DataModule1.h"
#include "store/OrderTable.h"

#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

// --costs FILE: what it stores, what it says and the exit code a scheduled job reads.
class TCostCommandTest : public QObject
{
    Q_OBJECT

private slots:
    void exitCodes_data()
    {
        QTest::addColumn<QByteArray>("file"); // empty: no file at all
        QTest::addColumn<bool>("store");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::addColumn<int>("rows");
        const QByteArray good = ToGbk(QStringLiteral("商家编码,成本\nWJ-1,20\nWJ-2,abc\n"));
        QTest::newRow("some lines stored, one failed")
            << good << true << int(ecDone) << "新增1条, 修改0条, 未变0条, 失败1行"
            << "第3行: 成本 \"abc\" 不是金额" << 1;
        // An empty byte array means no file is written, so the command is pointed at a missing
        // path.
        QTest::newRow("no such file") << QByteArray() << true << int(ecFileRefused) << ""
                                      << "无法导入" << 0;
        QTest::newRow("no cost header") << QByteArray("a,b\n1,2\n") << true << int(ecFileRefused) << ""
                                        << "没有找到成本表的表头" << 0;
        // The only data line has an empty cost, so nothing is usable and the file is refused
        // instead of finishing with zero rows.
        QTest::newRow("no line usable") << ToGbk(QStringLiteral("商家编码,成本\nWJ-1,\n")) << true << int(ecFileRefused)
                                        << ""
                                        << "没有一行可以导入" << 0;
        // No store is created beforehand, so the error must name the database file and the rows
        // check turns into a check that the file does not exist.
        QTest::newRow("no store") << good << false << int(ecStoreUnavailable) << ""
                                  << "Orders_1.dat" << -1;
    }
    void exitCodes()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, store);
        QFETCH(int, code);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QFETCH(int, rows);
        QTemporaryDir dir;
        SetShopIdentity(QStringLiteral("TEST"));
        const QString database = dir.filePath(QStringLiteral("Orders_1.dat"));
        // The database is created inside this block, so m closes it before the command opens the
        // same file.
        if (store) {
            TDataModule1 m;
            QVERIFY(m.OpenShopTable(database) == TDataModule1::TOpenShop::Ready);
        }
        const QString costs = dir.filePath(QStringLiteral("成本.csv"));
        if (!file.isEmpty())
            QVERIFY(WriteBytes(costs, file));
        // With an empty expected fragment, contains("") is always true, so refused runs put no
        // demand on the output text.
        QString outText, errText;
        QTextStream outStream(&outText), errStream(&errText);
        QCOMPARE(RunCostCommand(costs, database, outStream, errStream), code);
        QVERIFY2(outText.contains(out), qPrintable(outText));
        QVERIFY2(errText.contains(err), qPrintable(errText));
        if (rows < 0) {
            QVERIFY(!QFile::exists(database)); // never made by a command that found none
            return;
        }
        // The database is reopened with Open, not OpenShopTable, to count what the command left
        // behind.
        TDataModule1 m;
        QVERIFY(m.Open(database));
        QList<TCostEntry> entries;
        QVERIFY(TCostTable(m.Database(), GetOrderTableName()).List(entries));
        QCOMPARE(entries.size(), rows);
    }
};

QTEST_GUILESS_MAIN(TCostCommandTest)
#include "tst_CostCommand.moc"
