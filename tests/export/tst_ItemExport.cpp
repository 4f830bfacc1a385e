#include "ExportFixture.h"
#include "XlsxSheet.h"
#include "base/TextCodec.h"
#include "export/ExportCommand.h"
#include "store/ItemRows.h"
#include "store/OrderTable.h"
#include "store/ShopRegistry.h"

#include <QTest>
#include <QTextStream>

Q_DECLARE_METATYPE(TExportRequest)

// The item rows of the chosen orders: one per sub-order with its order's number, times, status and shop.
class tst_ItemExport : public QObject
{
    Q_OBJECT

    // Two items of the first order (one refunded in part, one whose amounts the file left empty), one of the
    // third with a comma and quotes in its title, one of an order not stored; the first order's extra fields
    // name its marketplace shop, the third has none, so the seller's name for the shop stands there.
    bool FillItems()
    {
        TSqliteDatabase& db = FStore->Store.Database();
        const qint64 run = ItemRows::StartRun(db, "items.xlsx", "items", "2019-05-01 09:00:00");
        TItemRow scarf;
        scarf.Key = "1001";
        scarf.SubOrder = "1001";
        scarf.MainOrder = "35153131473293579";
        scarf.Title = "羊毛围巾";
        scarf.Sku = "颜色分类:黑色;尺码:M";
        scarf.Price = 15.0;
        scarf.Quantity = 1;
        scarf.Paid = 15.0;
        scarf.Refund = 6.5;
        TItemRow gloves = scarf;
        gloves.Key = gloves.SubOrder = "1002";
        gloves.Title = "手套";
        gloves.Sku = QString();
        gloves.Price = gloves.Paid = gloves.Refund = QVariant();
        TItemRow coat = scarf;
        coat.Key = coat.SubOrder = "1003";
        coat.MainOrder = "35153131473293581";
        coat.Title = "大衣 \"加厚\",长款";
        coat.Price = 99.99;
        coat.Paid = 99.99;
        coat.Refund = QVariant();
        TItemRow waiting = scarf;
        waiting.Key = waiting.SubOrder = "1004";
        waiting.MainOrder = "35153131473299999";
        for (const TItemRow& item : {scarf, gloves, coat, waiting})
            if (!ItemRows::WriteItem(db, run, item))
                return false;
        return ItemRows::Exec(db,
                   QStringLiteral("insert into %1 (OrderID, OrderCreateDate, ShipDate, MarketShopName) values "
                                  "('35153131473293579', '2019-03-05 08:03:07', '2019-03-06 10:00:00', '官方旗舰店')")
                       .arg(TItemTables::OrderInfoTable(GetOrderTableName())))
            && TShopRegistry(db).SetSellerName(ShopIdentity(), QStringLiteral("小店"));
    }

    int Run(const TExportRequest& request)
    {
        QTextStream out(&FOut), err(&FErr);
        return RunExportCommand(request, FStore->File(), out, err);
    }

    TExportStore* FStore = nullptr;
    QString FOut, FErr;

private slots:
    void init()
    {
        SetShopIdentity(QStringLiteral("TEST"));
        FStore = new TExportStore;
        QVERIFY(FStore->Fill());
        QVERIFY(FillItems());
        FOut.clear();
        FErr.clear();
    }
    void cleanup()
    {
        delete FStore;
        FStore = nullptr;
    }

    // Every column, as GBK CSV with the order export's quoting, against its reference file.
    void csvFile()
    {
        TExportRequest request;
        request.FileName = FStore->Dir.filePath("items.csv");
        request.Items = true;
        request.Ascending = true;
        QCOMPARE(Run(request), int(ecDone));
        QVERIFY2(MatchesGolden(request.FileName, "export_items.csv"), qPrintable(FErr));
        QVERIFY2(FOut.contains(QStringLiteral("已导出3条宝贝明细到 ")), qPrintable(FOut));
    }

    void choices_data()
    {
        QTest::addColumn<TExportRequest>("request");
        QTest::addColumn<QStringList>("rows"); // 子订单编号 of each row in order

        TExportRequest all;
        all.Items = true;
        all.FileName = "items.xlsx";
        // Newest order first, each order's items in the order they were imported.
        QTest::newRow("workbook, newest first") << all << QStringList {"1003", "1001", "1002"};
        TExportRequest closed = all;
        closed.Statuses = QStringList {"交易关闭"};
        QTest::newRow("a status") << closed << QStringList {"1003"};
        TExportRequest range = all;
        range.To = "2019-03-31";
        QTest::newRow("a range") << range << QStringList {"1001", "1002"};
        TExportRequest unpaid = all;
        unpaid.Statuses = QStringList {"等待买家付款"};
        QTest::newRow("orders without items") << unpaid << QStringList();
    }
    void choices()
    {
        QFETCH(TExportRequest, request);
        QFETCH(QStringList, rows);
        request.FileName = FStore->Dir.filePath(request.FileName);
        request.Columns = QStringLiteral("退款金额,子订单编号,店铺名称");
        QCOMPARE(Run(request), int(ecDone));
        if (rows.isEmpty()) {
            QVERIFY(!QFile::exists(request.FileName));
            QVERIFY2(FOut.contains(QStringLiteral("没有符合条件的宝贝明细")), qPrintable(FOut));
            return;
        }
        const QMap<QString, TXlsxCell> cells = ReadSheetCells(ZipMember(request.FileName, "xl/worksheets/sheet1.xml"));
        // The columns in the list's order, whatever order they were asked in.
        QCOMPARE(cells["A1"].Value, QStringLiteral("子订单编号"));
        QCOMPARE(cells["B1"].Value, QStringLiteral("店铺名称"));
        QCOMPARE(cells["C1"].Value, QStringLiteral("退款金额"));
        QStringList written;
        for (int r = 2; cells.contains(QStringLiteral("A%1").arg(r)); ++r) {
            const QString subOrder = cells[QStringLiteral("A%1").arg(r)].Value;
            written << subOrder;
            // The marketplace's shop name where the order has one, else the seller's; an empty refund stays empty.
            QCOMPARE(cells[QStringLiteral("B%1").arg(r)].Value,
                subOrder == "1003" ? QStringLiteral("小店") : QStringLiteral("官方旗舰店"));
            QCOMPARE(cells[QStringLiteral("C%1").arg(r)].Value, subOrder == "1001" ? QStringLiteral("6.5") : QString());
        }
        QCOMPARE(written, rows);
    }

    void refusals()
    {
        TExportRequest request;
        request.Items = true;
        request.FileName = FStore->Dir.filePath("items.csv");
        request.Columns = QStringLiteral("订单ID");
        QCOMPARE(Run(request), int(ecBadOptions));
        QVERIFY2(FErr.contains(QStringLiteral("没有这个列: 订单ID")), qPrintable(FErr));
        // A store no import of items has written to: nothing to export, and no file.
        request.Columns.clear();
        QVERIFY(FStore->Store.Database().Exec(
            QStringLiteral("drop table %1").arg(TItemTables::ItemsTable(GetOrderTableName()))));
        FOut.clear();
        QCOMPARE(Run(request), int(ecDone));
        QVERIFY2(FOut.contains(QStringLiteral("店铺还没有导入宝贝明细")), qPrintable(FOut));
        QVERIFY(!QFile::exists(request.FileName));
    }
};

QTEST_GUILESS_MAIN(tst_ItemExport)
#include "tst_ItemExport.moc"
