/*
 * Reads cost files from disk with CostFile::Read and pasted text with CostFile::ParseText, and
 * flattens each TCostRead into strings through Described so a whole result compares as one list.
 * The cases cover GBK and UTF-8 text, comma, semicolon and tab separators, a workbook zipped in
 * memory, refused files with their reasons, and headerless pasted blocks.
 */
#include "base/TextCodec.h"
#include "common/TestFiles.h"
#include "common/WorkbookFiles.h"
#include "import/CostFile.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {
// A row as "kind:key=cost@from#note", or "line N: reason" for a failure: one list compares a whole read.
QStringList Described(const TCostRead& read)
{
    // All entries are listed before all failures, so expected lists put every failure last
    // whatever its line.
    QStringList out;
    for (const TCostEntry& e : read.Entries)
        out << QStringLiteral("%1:%2=%3@%4%5")
                   .arg(e.Kind == TCostKind::Title ? "T" : "C", e.Key, TCostTable::CostText(e.UnitCost), e.FromDate,
                       e.Note.isEmpty() ? QString() : QLatin1Char('#') + e.Note);
    for (const TCostLineFailure& f : read.Failures)
        out << QStringLiteral("line %1: %2").arg(f.Line).arg(f.Reason);
    return out;
}
} // namespace

// Cost files and pasted blocks: the header found by its names, each line a row or a failure with its number.
class TCostFileTest : public QObject
{
    Q_OBJECT

private slots:
    void textFiles_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("gbk");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("seller's sheet, GBK, title row above")
            << "2024年成本表\n商家编码,宝贝标题,成本价,生效日期,备注\n"
               "WJ-1,羊毛围巾,20,,\n"
               ",手套,¥8.50,2024/3/1,新供货商\n"
               "WJ-1,羊毛围巾,25,2024年3月1日,\n"
               "\n"
               ",,12,,\n"
               "WJ-2,,十元,,\n"
               "WJ-3,,-1,,\n"
               "WJ-4,,,,\n"
               "WJ-5,,3,下个月,\n"
            << true
            << QStringList {"C:WJ-1=20.00@", "T:手套=8.50@2024-03-01#新供货商", "C:WJ-1=25.00@2024-03-01",
                   "line 7: 没有商家编码也没有宝贝标题", "line 8: 成本 \"十元\" 不是金额", "line 9: 成本不能是负数: -1",
                   "line 10: 没有填写单位成本", "line 11: 起始日期 \"下个月\" 不是日期"};
        // The type column picks the kind. The quoted cell keeps its semicolon, and an unknown type
        // fails with its line number.
        QTest::newRow("the program's own layout, UTF-8, semicolons")
            << "类型;商家编码或宝贝标题;单位成本;起始日期;备注\n"
               "商家编码;WJ-1;20.00;;\n"
               "宝贝标题;\"围巾; 加厚\";7;2024-03-01;\n"
               "颜色;红;1;;\n"
            << false
            << QStringList {
                   "C:WJ-1=20.00@", "T:围巾; 加厚=7.00@2024-03-01", "line 4: 类型 \"颜色\" 应为 商家编码 或 宝贝标题"};
        // When both key columns are present, the type column chooses which one is read: the title
        // row takes the title and the code row takes the code.
        QTest::newRow("a kind and a column of each")
            << "类型,商家编码,宝贝标题,成本\n宝贝标题,WJ-1,手套,8\n商家编码,WJ-1,手套,20\n"
            << false << QStringList {"T:手套=8.00@", "C:WJ-1=20.00@"};
        QTest::newRow("tabs, titles only") << "宝贝标题\t成本\n帽子\t5\n" << false << QStringList {"T:帽子=5.00@"};
    }
    void textFiles()
    {
        QFETCH(QString, text);
        QFETCH(bool, gbk);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("成本.csv"));
        // Read has to detect the encoding on its own, because only the written bytes differ.
        QVERIFY(WriteBytes(file, gbk ? ToGbk(text) : text.toUtf8()));
        TCostRead read;
        QVERIFY2(CostFile::Read(file, read), qPrintable(read.Refusal));
        QCOMPARE(Described(read), expected);
    }

    void workbook()
    {
        // A title row, a number cell for the cost and a date serial (2024-03-01), as a spreadsheet saves them.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("成本.xlsx"));
        const QByteArray rows = inlineRow(1, {"成本表"})
            + inlineRow(2, {"商家编码", "宝贝标题", "单位成本", "起始日期"})
            + "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>WJ-1</t></is></c><c r=\"C3\"><v>25.5</v></c>"
              "<c r=\"D3\"><v>45352</v></c></row>"
            + inlineRow(4, {"", "手套", "abc"});
        QVERIFY(writeZip(file, workbookMembers({{"Sheet1", rows}})));
        TCostRead read;
        QVERIFY2(CostFile::Read(file, read), qPrintable(read.Refusal));
        QCOMPARE(Described(read), (QStringList {"C:WJ-1=25.50@2024-03-01", "line 4: 成本 \"abc\" 不是金额"}));
    }

    void refusedFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no cost column") << QByteArray("商家编码,备注\nWJ-1,x\n") << "没有找到成本表的表头";
        QTest::newRow("an order export") << DataFileBytes(QStringLiteral("export_2019.csv")) << "没有找到成本表的表头";
        // Only the first bytes are written, and the refusal text has to mention PDF.
        QTest::newRow("a PDF") << QByteArray("%PDF-1.4\n") << "PDF";
    }
    void refusedFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("costs.csv"));
        QVERIFY(WriteBytes(file, bytes));
        TCostRead read;
        QVERIFY(!CostFile::Read(file, read));
        QVERIFY2(read.Refusal.contains(reason), qPrintable(read.Refusal));
        // The same read object is reused: a missing file must also fail and leave Refused() true.
        QVERIFY(!CostFile::Read(dir.filePath(QStringLiteral("missing.csv")), read));
        QVERIFY(read.Refused());
    }

    void pastedBlocks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("codes and costs without a header")
            << "WJ-1\t20\r\nWJ-2\t3.5\t2024-03-01\t换包装\r\n\r\nWJ-3\t\r\n"
            << QStringList {"C:WJ-1=20.00@", "C:WJ-2=3.50@2024-03-01#换包装", "line 4: 没有填写单位成本"};
        // Rows whose first cell names the type, as the window's own table is copied out, are read
        // without a header.
        QTest::newRow("the window's own rows") << "商家编码\tWJ-1\t20.00\t\t\n宝贝标题\t手套\t8.00\t2024-03-01\t\n"
                                               << QStringList {"C:WJ-1=20.00@", "T:手套=8.00@2024-03-01"};
        QTest::newRow("with a header") << "宝贝标题\t单位成本\n帽子\t5\n\t6\n"
                                       << QStringList {"T:帽子=5.00@", "line 3: 没有商家编码也没有宝贝标题"};
        // Quotes keep the tab inside one cell, so the key itself contains a tab.
        QTest::newRow("a quoted cell with a tab") << "\"WJ\t1\"\t2\n" << QStringList {"C:WJ\t1=2.00@"};
    }
    void pastedBlocks()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        const TCostRead read = CostFile::ParseText(text);
        QVERIFY(!read.Refused());
        QCOMPARE(Described(read), expected);
    }
};

QTEST_GUILESS_MAIN(TCostFileTest)
#include "tst_CostFile.moc"
