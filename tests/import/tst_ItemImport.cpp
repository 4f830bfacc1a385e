// The item report and the order report's extra columns, stored beside the orders: the layouts of the item
// report, the pair of reports in either order, imports repeated, refunds, and each run's record.
#include "ExportGenerator.h"
#include "base/TextCodec.h"
#include "common/FreshStore.h"
#include "common/WorkbookFiles.h"
#include "import/CSVReader.h"
#include "store/DataModule1.h"
#include "store/ItemFields.h"
#include "store/ItemTables.h"
#include "store/OrderTable.h"
#include "store/ShopRegistry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Shows SQL NULL so it differs from an empty text value in the compared rows.
const QString kNull = QStringLiteral("∅");

/// A store on a fresh file with the TEST shop's tables.
struct TTestStore : TFreshStore
{
    // The orders table named for the shop; the items, info and prior tables are named after it
    // through TItemTables.
    QString Table() const { return GetOrderTableName(); }

    /// Every row of the select, its values joined by "|" (NULL as ∅, reals with two decimals; the orders table
    /// keeps a whole amount as an integer).
    QStringList Rows(const QString& sql)
    {
        QStringList rows;
        // Every row the statement returns is turned into one line, with the values in column
        // order.
        TSqliteStatement query(Store.Database(), sql);
        while (query.Next()) {
            QStringList values;
            for (int i = 0; i < query.ColumnCount(); ++i) {
                // The value is formatted by its stored SQLite type, not by the declared column
                // type.
                switch (query.Type(i)) {
                case TSqliteStatement::TType::Null:
                    values << kNull;
                    break;
                case TSqliteStatement::TType::Float:
                    // Two decimals, so a stored 39.0 shows as 39.00.
                    values << QString::number(query.Double(i), 'f', 2);
                    break;
                default:
                    // Integers and text come through Text, so a whole amount stored as an integer
                    // shows as 100 and not 100.00.
                    values << query.Text(i);
                }
            }
            rows << values.join(QLatin1Char('|'));
        }
        // A failing query adds an error line, so the comparison shows the error instead of an
        // empty list.
        if (query.HasError())
            rows << QStringLiteral("ERROR: ") + Store.LastError();
        return rows;
    }
    QStringList Items(bool withRun = false)
    {
        // ItemKey comes first, then every field column and, if asked, LastRun. This is the order
        // of the expected item strings.
        return Rows(QStringLiteral("select ItemKey,%1%2 from %3 order by ItemKey")
                        .arg(ItemColumnsWithout(), withRun ? QStringLiteral(",LastRun") : QString(),
                            TItemTables::ItemsTable(Table())));
    }
    QStringList Info(bool withRun = false)
    {
        QStringList columns;
        for (const TSideField& f : TItemFields::OrderInfo())
            columns << f.Column;
        if (withRun)
            columns << QStringLiteral("LastRun");
        // Rows are sorted by order number, then by creation time. The field columns follow the
        // order of TItemFields::OrderInfo.
        return Rows(QStringLiteral("select OrderID,OrderCreateDate,%1 from %2 order by 1,2")
                        .arg(columns.join(','), TItemTables::OrderInfoTable(Table())));
    }
    QStringList Orders()
    {
        // Every column of the orders table, so any change to a stored order shows in the
        // comparison.
        return Rows(QStringLiteral("select * from %1 order by OrderID,OrderCreateDate").arg(Table()));
    }
    static QString ItemColumnsWithout()
    {
        QStringList columns;
        // The field table's columns. fieldTableMatchesTheTables checks that these equal
        // TItemTables::ItemColumns with its final LastRun removed.
        for (const TSideField& f : TItemFields::Items())
            columns << f.Column;
        return columns.join(',');
    }
};

QDateTime clockTime(int minute)
{
    // A fixed day at 09:minute:00. The run record's StartedAt and EndedAt come from this, e.g.
    // minute 2 gives 09:02:00.
    return QDateTime(QDate(2025, 7, 1), QTime(9, minute, 0));
}

/// Imports the file; false (with a message) when the run did not read it whole.
bool importFile(TTestStore& store, const QString& file, TImportCounts* counts = nullptr, int minute = 0)
{
    TCSVReader reader(file, store.File());
    // The lambda captures `minute` by value, so each run gets its own fixed time, whatever the
    // real clock says.
    reader.SetClock([minute] { return clockTime(minute); });
    reader.Execute();
    if (counts)
        *counts = reader.Counts();
    if (!reader.ErrorText().isEmpty())
        qWarning() << file << reader.ErrorText();
    // Success means no error text, whatever the failed count.
    return reader.ErrorText().isEmpty();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

/// Lines of comma-separated values as a file: GBK text, UTF-8 with a byte-order mark, or an xlsx workbook of
/// inline strings.
enum TForm { Gbk, Utf8, Xlsx };
QString writeTable(const QString& folder, const QString& name, TForm form, const QStringList& lines)
{
    // The file takes its extension from the form: .xlsx for Xlsx, .csv for the two text forms.
    const QString path = folder + QLatin1Char('/') + name + (form == Xlsx ? ".xlsx" : ".csv");
    bool ok = false;
    if (form == Xlsx) {
        QByteArray rows;
        for (int i = 0; i < lines.size(); ++i)
            rows += inlineRow(i + 1, lines.at(i).split(QLatin1Char(',')));
        ok = writeZip(path, workbookMembers({{QStringLiteral("export"), rows}}));
    } else {
        // Each line ends with CRLF, the last one included. Utf8 adds the EF BB BF mark before the
        // text.
        const QString text = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
        ok = writeFile(path, form == Gbk ? ToGbk(text) : "\xEF\xBB\xBF" + text.toUtf8());
    }
    // An empty path tells the caller that writing failed.
    return ok ? path : QString();
}

// The ten columns of the classic item report. It has no sub-order number, so items are keyed by
// ItemKeyWithoutSubOrder.
const QString kClassicItems =
    QStringLiteral("订单编号,标题,价格,购买数量,外部系统编号,商品属性,套餐信息,备注,订单状态,商家编码");
// The sixteen columns of the current item report. The sub-order number becomes the ItemKey.
const QString kCurrentItems =
    QStringLiteral("子订单编号,主订单编号,商品标题,商品价格,购买数量,商品属性,套餐信息,商家编码,"
                   "外部系统编号,订单状态,买家应付货款,买家实付金额,退款状态,退款金额,"
                   "订单创建时间,订单付款时间");
// A literal null and an empty cell are treated alike. A text field keeps an empty string, as with
// the external code of 2001001, and an amount or time becomes NULL, as with the refund of 2001002.
// The 元 after 39.00 is dropped.
const QStringList kCurrentRows {
    QStringLiteral("2001001,2001,纯棉T恤,39.00元,2,颜色分类:黑色;尺码:M,官方标配,TS-01,null,交易成功,78.00,70.00,"
                   "退款成功,20.00,2025-06-01 10:00:00,2025-06-01 10:05:00"),
    QStringLiteral("2001002,2001,帆布包,59.90,1,,null,BAG,,交易成功,59.90,53.90,null,null,2025-06-01 10:00:00,"
                   "2025-06-01 10:05:00"),
    QStringLiteral("2002001,2002,帆布包,59.90,1,,,BAG,,等待买家付款,59.90,59.90,,,2025-06-02 11:00:00,null"),
};
// ItemKey|SubOrderID|MainOrderID|Title|Sku|Price|Quantity|MerchantCode|ExternalCode|PackageInfo|Remark|Status|
// Payable|Paid|RefundStatus|Refund|CreateDate|PayDate
const QStringList kCurrentStored {
    QStringLiteral("2001001|2001001|2001|纯棉T恤|颜色分类:黑色;尺码:M|39.00|2|TS-01||官方标配|∅|交易成功|78.00|70.00|"
                   "退款成功|20.00|2025-06-01 10:00:00|2025-06-01 10:05:00"),
    QStringLiteral("2001002|2001002|2001|帆布包||59.90|1|BAG|||∅|交易成功|59.90|53.90||∅|2025-06-01 10:00:00|"
                   "2025-06-01 10:05:00"),
    QStringLiteral("2002001|2002001|2002|帆布包||59.90|1|BAG|||∅|等待买家付款|59.90|59.90||∅|2025-06-02 11:00:00|∅"),
};
} // namespace

// Lets QList<TForm> be a QTest data column.
Q_DECLARE_METATYPE(TForm)

class tst_ItemImport : public QObject
{
    Q_OBJECT
private slots:
    void fieldTableMatchesTheTables();
    void itemLayouts_data();
    void itemLayouts();
    void pairInEitherOrder_data();
    void pairInEitherOrder();
    void refundsAndExtraColumns();
    void runRecord();
};

void tst_ItemImport::fieldTableMatchesTheTables()
{
    // The import names its columns from one table, the store creates them from another: they must agree.
    QStringList items, info;
    for (const TSideField& f : TItemFields::Items())
        items << f.Column;
    for (const TSideField& f : TItemFields::OrderInfo())
        info << f.Column;
    // The field table plus a final LastRun must equal the store's columns exactly, order included.
    QCOMPARE(items + QStringList {"LastRun"}, TItemTables::ItemColumns());
    QCOMPARE(info + QStringList {"LastRun"}, TItemTables::OrderInfoColumns());
}

void tst_ItemImport::itemLayouts_data()
{
    // Each file: its form and its lines; the item rows stored after all of them.
    QTest::addColumn<QList<TForm>>("forms");
    QTest::addColumn<QList<QStringList>>("files");
    QTest::addColumn<QStringList>("stored");

    // The =\"1001\" form of the order number is stored as plain 1001. The two lines of 1001 differ
    // only in quantity.
    const QStringList classic {kClassicItems,
        QStringLiteral("=\"1001\",纯棉T恤,39.00,2,,颜色分类:黑色;尺码:M,官方标配,加急,交易成功,TS-01"),
        QStringLiteral("=\"1001\",纯棉T恤,39.00,1,,颜色分类:黑色;尺码:M,官方标配,加急,交易成功,TS-01"),
        QStringLiteral("=\"1002\",\"帆布包\",59.90,1,EXT9,\"\",,,\"等待买家付款\",BAG")};
    // The second argument tells identical lines apart. In the expected rows, key 1 belongs to the
    // first line, with quantity 2, and key 2 to the second, with quantity 1.
    const QString t1 = TItemTables::ItemKeyWithoutSubOrder("1001", 1, "纯棉T恤", "颜色分类:黑色;尺码:M");
    const QString t2 = TItemTables::ItemKeyWithoutSubOrder("1001", 2, "纯棉T恤", "颜色分类:黑色;尺码:M");
    const QString bag = TItemTables::ItemKeyWithoutSubOrder("1002", 1, "帆布包", "");
    // The classic report has no sub-order, payable, paid, refund or time columns, so those are
    // NULL. Its remark, 加急, is kept.
    const QStringList classicStored {
        t1 + "|∅|1001|纯棉T恤|颜色分类:黑色;尺码:M|39.00|2|TS-01||官方标配|加急|交易成功|∅|∅|∅|∅|∅|∅",
        t2 + "|∅|1001|纯棉T恤|颜色分类:黑色;尺码:M|39.00|1|TS-01||官方标配|加急|交易成功|∅|∅|∅|∅|∅|∅",
        bag + "|∅|1002|帆布包||59.90|1|BAG|EXT9|||等待买家付款|∅|∅|∅|∅|∅|∅",
    };
    QTest::newRow("classic CSV") << QList<TForm> {Gbk} << QList<QStringList> {classic} << classicStored;
    QTest::newRow("current CSV") << QList<TForm> {Utf8}
                                 << QList<QStringList> {QStringList {kCurrentItems} + kCurrentRows} << kCurrentStored;
    QTest::newRow("current xlsx") << QList<TForm> {Xlsx}
                                  << QList<QStringList> {QStringList {kCurrentItems} + kCurrentRows} << kCurrentStored;
    // Only four columns: every absent field is NULL, the price and SKU text included.
    QTest::newRow("missing optional columns")
        << QList<TForm> {Utf8}
        << QList<QStringList> {{QStringLiteral("子订单编号,主订单编号,商品标题,购买数量"),
               QStringLiteral("2001001,2001,纯棉T恤,2")}}
        << QStringList {"2001001|2001001|2001|纯棉T恤|∅|∅|2|∅|∅|∅|∅|∅|∅|∅|∅|∅|∅|∅"};

    // The second export has the sub-order refunded since: one row, with the later values.
    QStringList later = kCurrentRows.mid(0, 1);
    // The earlier file has both refund cells emptied, so the replacement keeps the column count:
    // two fields become two empty fields.
    later[0].replace(QStringLiteral("退款成功,20.00"), QStringLiteral("退款成功,30.00"));
    QStringList earlier = kCurrentRows.mid(0, 1);
    earlier[0].replace(QStringLiteral("退款成功,20.00"), QStringLiteral(","));
    QStringList laterStored = kCurrentStored.mid(0, 1);
    laterStored[0].replace(QStringLiteral("退款成功|20.00"), QStringLiteral("退款成功|30.00"));
    QTest::newRow("a sub-order repeated across files")
        << QList<TForm> {Utf8, Xlsx}
        << QList<QStringList> {QStringList {kCurrentItems} + earlier, QStringList {kCurrentItems} + later}
        << laterStored;

    // May and June overlap on order 1002: its item is stored once, and the two lines of 1001 stay two items.
    const QStringList may {kClassicItems, classic.at(1), classic.at(2), classic.at(3)};
    // 1002 appears in both files. 1003 is new with quantity 3.
    const QStringList june {kClassicItems, classic.at(3), QStringLiteral("=\"1003\",帆布包,59.90,3,,,,,交易成功,BAG")};
    QTest::newRow("two overlapping classic monthly files")
        << QList<TForm> {Gbk, Gbk} << QList<QStringList> {may, june}
        << (classicStored
               + QStringList {TItemTables::ItemKeyWithoutSubOrder("1003", 1, "帆布包", "")
                   + "|∅|1003|帆布包||59.90|3|BAG||||交易成功|∅|∅|∅|∅|∅|∅"});
}

void tst_ItemImport::itemLayouts()
{
    QFETCH(QList<TForm>, forms);
    QFETCH(QList<QStringList>, files);
    QFETCH(QStringList, stored);
    TTestStore store;
    for (int i = 0; i < files.size(); ++i) {
        // Each file is written, checked and imported in turn into the same store, in the order of
        // its row.
        const QString path = writeTable(store.Dir.path(), QStringLiteral("items%1").arg(i), forms.at(i), files.at(i));
        QString reason;
        QVERIFY2(TCSVReader::CheckFileFormat(path, &reason), qPrintable(reason));
        TImportCounts counts;
        QVERIFY(importFile(store, path, &counts));
        // No line of any file may fail.
        QCOMPARE(counts.Failed, 0);
    }
    QStringList expected = stored;
    // The expected lines are sorted to match the ItemKey order the query returns.
    expected.sort();
    QCOMPARE(store.Items(), expected);
    // No order report came: the items wait for their orders, and the orders table is untouched.
    QVERIFY(store.Orders().isEmpty());
}

void tst_ItemImport::pairInEitherOrder_data()
{
    QTest::addColumn<int>("layout");
    QTest::addColumn<int>("ordersForm");
    QTest::newRow("current") << int(TExportGenerator::Layout2025) << int(TExportGenerator::FormCsv);
    QTest::newRow("current workbooks") << int(TExportGenerator::Layout2025) << int(TExportGenerator::FormXlsx);
    QTest::newRow("classic") << int(TExportGenerator::Layout2019) << int(TExportGenerator::FormCsv);
}

void tst_ItemImport::pairInEitherOrder()
{
    QFETCH(int, layout);
    QFETCH(int, ordersForm);
    QTemporaryDir dir;
    TExportGenerator::TOptions options;
    options.Count = 1000;
    options.Layout = TExportGenerator::TLayout(layout);
    options.Form = TExportGenerator::TForm(ordersForm);
    // The items file is given form 1 - ordersForm.
    options.ItemsForm = TExportGenerator::TForm(1 - ordersForm);
    // Only the 2025 layout is written as xlsx. A classic file keeps the .csv name whatever form
    // was asked for.
    const bool xlsxOrders = options.Form == TExportGenerator::FormXlsx && layout == TExportGenerator::Layout2025;
    const bool xlsxItems = options.ItemsForm == TExportGenerator::FormXlsx && layout == TExportGenerator::Layout2025;
    const QString orders = dir.filePath(xlsxOrders ? "orders.xlsx" : "orders.csv");
    const QString items = dir.filePath(xlsxItems ? "items.xlsx" : "items.csv");
    QVERIFY(TExportGenerator::WritePair(orders, items, options));

    // Two stores: the first imports orders then items, the second items then orders.
    TTestStore first, second;
    TImportCounts counts;
    QVERIFY(importFile(first, orders, &counts));
    QCOMPARE(counts.New, 1000);
    QVERIFY(importFile(first, items, &counts));
    const int itemCount = counts.New;
    // 1000 orders give between 2 and 3.2 items each. The exact count comes from the first store
    // and must match in the second.
    QVERIFY2(itemCount > 2000 && itemCount < 3200, qPrintable(QString::number(itemCount)));
    QCOMPARE(counts.Failed, 0);
    QVERIFY(importFile(second, items, &counts));
    QCOMPARE(counts.New, itemCount);
    QVERIFY(importFile(second, orders, &counts));
    QCOMPARE(counts.New, 1000);

    // The same stored rows, whichever came first (only the runs that wrote them differ).
    QCOMPARE(second.Orders(), first.Orders());
    // The info table must match too, not only the orders and items.
    QCOMPARE(second.Info(), first.Info());
    QCOMPARE(second.Items(), first.Items());
    QCOMPARE(first.Items().size(), itemCount);

    // Every item's order is stored, and the items' paid amounts are the file's: what the order was paid beyond
    // them is its postage and the cents of a shared discount, kept as the files give it.
    const QString table = first.Table();
    const QString itemsTable = TItemTables::ItemsTable(table);
    // The count of items whose main order is missing from the orders table must be zero.
    QCOMPARE(first.Rows(QStringLiteral("select count(*) from %1 where MainOrderID not in (select OrderID from %2)")
                            .arg(itemsTable, table)),
        QStringList {"0"});
    if (layout == TExportGenerator::Layout2025) {
        // For each paid order, d is its paid amount minus postage minus its items' paid amounts,
        // rounded to cents. It may not be negative or more than one cent per item, with 0.001 of
        // slack: an order of 3 items may differ by up to 0.03.
        const QStringList differences = first.Rows(
            QStringLiteral("select round(o.ActuallyPaid - o.Postage - sum(i.Paid), 2) as d from %1 o join %2 i on "
                           "i.MainOrderID = o.OrderID where o.ActuallyPaid > 0 group by o.OrderID, o.OrderCreateDate "
                           "having d <> 0 and (d < 0 or d > 0.01 * count(*) + 0.001)")
                .arg(table, itemsTable));
        QVERIFY2(differences.isEmpty(), qPrintable(differences.join('\n')));
        // At least one order must show a positive difference, so the check above compared real
        // differences and not only zeros.
        const QStringList rounded = first.Rows(
            QStringLiteral("select 1 from %1 o join %2 i on i.MainOrderID = o.OrderID where o.ActuallyPaid > 0 "
                           "group by o.OrderID having round(o.ActuallyPaid - o.Postage - sum(i.Paid), 2) > 0")
                .arg(table, itemsTable));
        QVERIFY2(!rounded.isEmpty(), "no order whose items' paid amounts differ from its own: nothing shown");
    }

    // Both files again: nothing changes, not even the runs that last wrote each row, and nothing is kept to
    // take back.
    const QStringList ordersBefore = first.Orders(), infoBefore = first.Info(true), itemsBefore = first.Items(true);
    // The same orders again are all counted as updated, none as new, though nothing in them
    // changed.
    QVERIFY(importFile(first, orders, &counts));
    QCOMPARE(counts.New, 0);
    QCOMPARE(counts.Updated, 1000);
    QVERIFY(importFile(first, items, &counts));
    QCOMPARE(counts.New, 0);
    QCOMPARE(counts.Updated, itemCount);
    QCOMPARE(first.Orders(), ordersBefore);
    QCOMPARE(first.Info(true), infoBefore);
    // LastRun is compared too, so an unchanged row keeps the run that last wrote it.
    QCOMPARE(first.Items(true), itemsBefore);
    // Unchanged rows leave nothing in the prior items table.
    QCOMPARE(first.Rows(QStringLiteral("select count(*) from %1").arg(TItemTables::PriorItemsTable(table))),
        QStringList {"0"});

    // The order report again after the items: no item is lost.
    QVERIFY(importFile(second, orders, &counts));
    // Importing the orders a second time in the second store must not drop or alter any item.
    QCOMPARE(second.Items(), first.Items());
}

void tst_ItemImport::refundsAndExtraColumns()
{
    TTestStore store;
    // 100.00元 and 30.00元 lose their 元. A whole amount such as 100.00 is stored as the integer 100,
    // which Rows shows without decimals.
    const QString orders = writeTable(store.Dir.path(), "orders", Utf8,
        {QStringLiteral(
             "订单编号,买家实付金额,订单状态,订单创建时间,退款金额,发货时间,确认收货打款金额,店铺ID,店铺名称,"
             "支付单号,主动赔付金额"),
            // A partial refund: the sale stands, part of it was paid back.
            QStringLiteral("3001,100.00元,交易成功,2025-06-01 10:00:00,30.00元,2025-06-02 08:00:00,70.00,22080001,"
                           "羽毛笔小店,2025001,5.00"),
            // A full refund: closed after it was paid back.
            QStringLiteral("3002,59.90,交易关闭,2025-06-01 11:00:00,59.90,null,null,22080001,羽毛笔小店,2025002,"),
            // No refund: the current report leaves the amounts empty or writes null.
            QStringLiteral("3003,10.00,交易成功,2025-06-01 12:00:00,,2025/6/2 9:30,null,22080001,羽毛笔小店,,null")});
    // The items of 3001 and 3002. 3003 has none, so the sum of its item refunds below is NULL.
    const QString items = writeTable(store.Dir.path(), "items", Utf8,
        {kCurrentItems,
            QStringLiteral("3001001,3001,纯棉T恤,50.00,1,,,TS,,交易成功,50.00,50.00,退款成功,30.00,"
                           "2025-06-01 10:00:00,2025-06-01 10:01:00"),
            QStringLiteral("3001002,3001,帆布包,50.00,1,,,BAG,,交易成功,50.00,50.00,,,2025-06-01 10:00:00,"
                           "2025-06-01 10:01:00"),
            QStringLiteral("3002001,3002,帆布包,59.90,1,,,BAG,,交易关闭,59.90,59.90,退款成功,59.90,"
                           "2025-06-01 11:00:00,2025-06-01 11:01:00")});
    TImportCounts counts;
    QVERIFY(importFile(store, orders, &counts));
    QCOMPARE(counts.New, 3);
    QCOMPARE(counts.Failed, 0);
    QVERIFY(importFile(store, items, &counts));
    // Three items are new, although their orders were already stored.
    QCOMPARE(counts.New, 3);

    // OrderID|OrderCreateDate|Refund|ShipDate|ReceiveDate|Settlement|MarketShopId|MarketShopName|SkuText|PaymentNo|
    // Compensation
    QCOMPARE(store.Info(),
        (QStringList {
            "3001|2025-06-01 10:00:00|30.00|2025-06-02 08:00:00|∅|70.00|22080001|羽毛笔小店|∅|2025001|5.00",
            "3002|2025-06-01 11:00:00|59.90|∅|∅|∅|22080001|羽毛笔小店|∅|2025002|∅",
            "3003|2025-06-01 12:00:00|∅|2025-06-02 09:30:00|∅|∅|22080001|羽毛笔小店|∅||∅",
        }));
    // For each order: its status and paid amount, the refund from the info table, and the sum of
    // its items' refunds. In these rows the two refunds are equal.
    QCOMPARE(store.Rows(QStringLiteral("select o.OrderID, o.OrderStatus, o.ActuallyPaid, i.Refund, "
                                       "(select sum(Refund) from %2 where MainOrderID = o.OrderID) from %1 o "
                                       "join %3 i using (OrderID, OrderCreateDate) order by 1")
                            .arg(store.Table(), TItemTables::ItemsTable(store.Table()),
                                TItemTables::OrderInfoTable(store.Table()))),
        (QStringList {"3001|交易成功|100|30.00|30.00", "3002|交易关闭|59.90|59.90|59.90", "3003|交易成功|10|∅|∅"}));

    // The marketplace's shop of the first file is recorded for the shop.
    TShopEntry entry;
    // The shop's entry under TEST must hold the marketplace shop from the order file.
    QVERIFY(TShopRegistry(store.Store.Database()).Find(QStringLiteral("TEST"), entry));
    QCOMPARE(entry.MarketShopId, QStringLiteral("22080001"));
    QCOMPARE(entry.MarketShopName, QStringLiteral("羽毛笔小店"));

    // An order report without the extra columns keeps what is stored of them.
    const QString plain = writeTable(store.Dir.path(), "plain", Utf8,
        {QStringLiteral("订单编号,买家实付金额,订单状态,订单创建时间"),
            QStringLiteral("3001,100.00,交易成功,2025-06-01 10:00:00")});
    // The info is saved before the plain report is imported so it can be compared after.
    const QStringList info = store.Info();
    QVERIFY(importFile(store, plain, &counts));
    // 3001 is updated, yet its refund, dates, shop and payment fields keep their stored values.
    QCOMPARE(counts.Updated, 1);
    QCOMPARE(store.Info(), info);
}

void tst_ItemImport::runRecord()
{
    TTestStore store;
    const QString header = QStringLiteral("订单编号,买家实付金额,订单状态,订单创建时间,退款金额");
    // 4001 is still waiting for the buyer to confirm receipt; both orders have no refund.
    const QString first = writeTable(store.Dir.path(), "first", Utf8,
        {header, "4001,10.00,卖家已发货，等待买家确认,2025-06-01 10:00:00,",
            "4002,20.00,交易成功,2025-06-01 11:00:00,"});
    // 4001 since received, 4002 the same, 4003 new.
    const QString second = writeTable(store.Dir.path(), "second", Utf8,
        {header, "4001,10.00,交易成功,2025-06-01 10:00:00,", "4002,20.00,交易成功,2025-06-01 11:00:00,",
            "4003,30.00,交易成功,2025-06-01 12:00:00,"});
    // The runs are clocked at minutes 1 and 2, so they are told apart by their times.
    QVERIFY(importFile(store, first, nullptr, 1));
    QVERIFY(importFile(store, second, nullptr, 2));

    const QString table = store.Table();
    // Order runs fill only the order counts and item runs only the item counts, so the other three
    // are NULL. StartedAt equals EndedAt because the clock is fixed.
    const QString runs =
        QStringLiteral("select RunId,OrdersTable,FileName,FileKind,StartedAt,EndedAt,NewCount,"
                       "UpdatedCount,FailedCount,NewItems,UpdatedItems,FailedItems from %1 order by RunId")
            .arg(TItemTables::RunsTable());
    // The second run counts 1 new and 2 updated, although 4002 did not change.
    QCOMPARE(store.Rows(runs),
        (QStringList {
            QStringLiteral("1|%1|%2|orders|2025-07-01 09:01:00|2025-07-01 09:01:00|2|0|0|∅|∅|∅").arg(table, first),
            QStringLiteral("2|%1|%2|orders|2025-07-01 09:02:00|2025-07-01 09:02:00|1|2|0|∅|∅|∅").arg(table, second)}));
    // Added: the run is the last to write it, with nothing kept; updated: kept as it was; unchanged: untouched.
    QCOMPARE(store.Rows(
                 QStringLiteral("select OrderID, LastRun from %1 order by 1").arg(TItemTables::OrderInfoTable(table))),
        (QStringList {"4001|2", "4002|1", "4003|2"}));
    // 4001's values from before run 2 are kept under run 2, the run that overwrote them. 4002,
    // unchanged, keeps nothing.
    QCOMPARE(store.Rows(QStringLiteral("select RunId, OrderID, OrderStatus, ActuallyPaid from %1")
                            .arg(TItemTables::PriorOrdersTable(table))),
        QStringList {"2|4001|卖家已发货，等待买家确认|10"});
    // The info row kept for 4001 still names run 1 as the run that had written it.
    QCOMPARE(
        store.Rows(
            QStringLiteral("select RunId, OrderID, Refund, LastRun from %1").arg(TItemTables::PriorInfoTable(table))),
        QStringList {"2|4001|∅|1"});

    // An item run that adds and updates: only the newest run's overwritten values are kept.
    const QString items1 = writeTable(store.Dir.path(), "items1", Utf8, {kCurrentItems, kCurrentRows.at(0)});
    // The first item gets a refund of 25.00 instead of 20.00, and the second item is new.
    QStringList changed = kCurrentRows.mid(0, 2);
    changed[0].replace(QStringLiteral("退款成功,20.00"), QStringLiteral("退款成功,25.00"));
    const QString items2 = writeTable(store.Dir.path(), "items2", Xlsx, QStringList {kCurrentItems} + changed);
    QVERIFY(importFile(store, items1, nullptr, 3));
    // An item run keeps nothing in the prior orders table.
    QCOMPARE(store.Rows(QStringLiteral("select count(*) from %1").arg(TItemTables::PriorOrdersTable(table))),
        QStringList {"0"});
    QVERIFY(importFile(store, items2, nullptr, 4));
    QCOMPARE(store.Rows(runs).mid(2),
        (QStringList {
            QStringLiteral("3|%1|%2|items|2025-07-01 09:03:00|2025-07-01 09:03:00|∅|∅|∅|1|0|0").arg(table, items1),
            QStringLiteral("4|%1|%2|items|2025-07-01 09:04:00|2025-07-01 09:04:00|∅|∅|∅|1|1|0").arg(table, items2)}));
    // Both items name run 4 as their last writer, the updated one as well as the new one.
    QCOMPARE(
        store.Rows(
            QStringLiteral("select ItemKey, LastRun, Refund from %1 order by 1").arg(TItemTables::ItemsTable(table))),
        (QStringList {"2001001|4|25.00", "2001002|4|∅"}));
    // Only the item run 4 overwrote is kept, with its 20.00 refund and its earlier run 3.
    QCOMPARE(
        store.Rows(
            QStringLiteral("select RunId, ItemKey, Refund, LastRun from %1").arg(TItemTables::PriorItemsTable(table))),
        QStringList {"4|2001001|20.00|3"});
}

QTEST_GUILESS_MAIN(tst_ItemImport)
#include "tst_ItemImport.moc"
