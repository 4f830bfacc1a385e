#include "base/TextCodec.h"
#include "export/CostExport.h"
#include "import/CostFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// What 导出 writes, 导入 reads back as it was: both file kinds, a row still to fill in, texts a spreadsheet would run.
class TCostExportTest : public QObject
{
    Q_OBJECT

private slots:
    void writtenFilesReadBack_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("csv") << "成本.csv";
        QTest::newRow("xlsx") << "成本.xlsx";
    }
    void writtenFilesReadBack()
    {
        QFETCH(QString, name);
        const QList<TCostEntry> entries = {
            {0, TCostKind::MerchantCode, QStringLiteral("WJ-1"), 2000, {}, QStringLiteral("首批")},
            {0, TCostKind::MerchantCode, QStringLiteral("WJ-1"), 2505, QStringLiteral("2024-03-01"), {}},
            {0, TCostKind::Title, QStringLiteral("=围巾, \"加厚\""), 1, {}, QStringLiteral("-备注")},
            {0, TCostKind::Title, QStringLiteral("待定"), std::nullopt, {}, {}},
        };
        QTemporaryDir dir;
        const QString file = dir.filePath(name);
        QString error;
        QVERIFY2(WriteCostFile(file, entries, &error), qPrintable(error));
        if (name.endsWith(QStringLiteral(".csv"))) {
            QFile written(file);
            QVERIFY(written.open(QIODevice::ReadOnly));
            QVERIFY(written.readAll().contains(ToGbk(QStringLiteral("'=围巾"))));
        }
        TCostRead read;
        QVERIFY2(CostFile::Read(file, read), qPrintable(read.Refusal));
        // The row without a cost is written for the seller to fill in; read back it is a line without a cost.
        QCOMPARE(read.Entries.size(), 3);
        QCOMPARE(read.Failures.size(), 1);
        QCOMPARE(read.Failures[0].Line, qint64(5));
        for (int i = 0; i < 3; ++i) {
            // The CSV keeps a spreadsheet from running the third row's texts as formulas; read back they are whole.
            const TCostEntry& expected = entries[i];
            QCOMPARE(read.Entries[i].Kind, expected.Kind);
            QCOMPARE(read.Entries[i].Key, expected.Key);
            QCOMPARE(read.Entries[i].UnitCost, expected.UnitCost);
            QCOMPARE(read.Entries[i].FromDate, expected.FromDate);
            QCOMPARE(read.Entries[i].Note, expected.Note);
        }
    }

    void unwritableTargetSaysWhy()
    {
        QTemporaryDir dir;
        QString error;
        QVERIFY(!WriteCostFile(dir.filePath(QStringLiteral("no/such/folder/成本.csv")), {}, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!WriteCostFile(dir.filePath(QStringLiteral("no/such/folder/成本.xlsx")), {}, &error));
        QVERIFY(!error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TCostExportTest)
#include "tst_CostExport.moc"
