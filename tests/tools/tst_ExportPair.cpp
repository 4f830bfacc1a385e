// The generator's order report and item report, read back as the program would meet them: the same orders in
// both, each order's titles, quantities, amounts, refunds and times agreeing with its items.
#include "ExportGenerator.h"
#include "common/TestFiles.h"
#include "import/XlsxSheet.h"

#include <QFile>
#include <QHash>
#include <QMap>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

namespace {
using TRecord = QHash<QString, QString>;

/// A field as the program cleans it: order numbers out of their formula, no apostrophe, no 元, null as empty.
QString clean(QString text)
{
    // Unwraps a formula-quoted value: the 8 characters ="12345" become mid(2, 5), that is 12345.
    if (text.startsWith(QLatin1String("=\"")) && text.endsWith(QLatin1Char('"')))
        text = text.mid(2, text.size() - 3);
    // Only one leading apostrophe is removed.
    if (text.startsWith(QLatin1Char('\'')))
        text.remove(0, 1);
    // Drops a trailing currency sign, so "12.50元" reads as "12.50".
    if (text.endsWith(QStringLiteral("元")))
        text.chop(1);
    // The literal text null becomes empty, so presence checks below can use isEmpty.
    return text == QLatin1String("null") ? QString() : text;
}

// Pairs each cell with its trimmed header. Short rows give empty values for missing cells, and
// cells beyond the header are dropped. A repeated header name keeps the later column, because
// QHash::insert replaces.
QList<TRecord> records(const QStringList& header, const QList<QStringList>& rows)
{
    QList<TRecord> result;
    for (const QStringList& row : rows) {
        TRecord record;
        for (int c = 0; c < header.size(); ++c)
            record.insert(header.at(c).trimmed(), clean(row.value(c)));
        result.append(record);
    }
    return result;
}

// The first row is the header. A file that fails to open or is empty yields no records, which then
// fails the order count check.
QList<TRecord> readFile(const QString& fileName, bool gbk)
{
    if (fileName.endsWith(QLatin1String(".xlsx"))) {
        TXlsxSheet sheet;
        if (!sheet.Open(fileName))
            return {};
        QList<QStringList> rows;
        // Reads rows until Next no longer returns a record, whether at the end or on an error.
        while (sheet.Next() == TRecordSource::crRecord) {
            QStringList row;
            for (int c = 0; c < sheet.FieldCount(); ++c)
                row << sheet.Field(c);
            rows << row;
        }
        return rows.isEmpty() ? QList<TRecord>() : records(rows.first(), rows.mid(1));
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Classic layouts are decoded as GB18030, which covers GBK, and the current layout as UTF-8. A
    // leading byte-order mark is removed next.
    QStringDecoder decoder(gbk ? "GB18030" : "UTF-8");
    QString text = decoder.decode(file.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    const QList<QStringList> rows = CsvRows(text);
    return rows.isEmpty() ? QList<TRecord>() : records(rows.first(), rows.mid(1));
}

qint64 cents(const QString& amount)
{
    // Rounds to whole cents so floating error in, for example, "19.90" × 100 cannot break exact
    // sums. Empty text gives 0.
    return qRound64(amount.toDouble() * 100);
}

// These statuses mark orders that may have been paid and then fully refunded.
bool paidThenRefunded(const QString& status)
{
    return status == QStringLiteral("交易关闭") || status.startsWith(QStringLiteral("付款以后"));
}
} // namespace

class tst_ExportPair : public QObject
{
    Q_OBJECT

private slots:
    void ordersAgreeWithTheirItems_data();
    void ordersAgreeWithTheirItems();
    void sameSeedSameFiles();
};

void tst_ExportPair::ordersAgreeWithTheirItems_data()
{
    QTest::addColumn<int>("layout");
    QTest::addColumn<QString>("ordersName");
    QTest::addColumn<QString>("itemsName");
    QTest::addColumn<bool>("shuffled");
    QTest::newRow("classic 2019 CSV") << int(TExportGenerator::Layout2019) << "o.csv"
                                      << "i.csv" << false;
    QTest::newRow("classic 2017 CSV, shuffled") << int(TExportGenerator::Layout2017) << "o.csv"
                                                << "i.csv" << true;
    QTest::newRow("current CSV") << int(TExportGenerator::Layout2025) << "o.csv"
                                 << "i.csv" << false;
    QTest::newRow("current xlsx") << int(TExportGenerator::Layout2025) << "o.xlsx"
                                  << "i.xlsx" << false;
    QTest::newRow("current xlsx orders, CSV items") << int(TExportGenerator::Layout2025) << "o.xlsx"
                                                    << "i.csv" << true;
}

void tst_ExportPair::ordersAgreeWithTheirItems()
{
    QFETCH(int, layout);
    QFETCH(QString, ordersName);
    QFETCH(QString, itemsName);
    QFETCH(bool, shuffled);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TExportGenerator::TOptions options;
    // A fixed seed and count keep the feature counts checked at the end repeatable.
    options.Count = 300;
    options.Seed = 11;
    options.Layout = TExportGenerator::TLayout(layout);
    options.Shuffled = shuffled;
    options.Form = ordersName.endsWith(QLatin1String(".xlsx")) ? TExportGenerator::FormXlsx : TExportGenerator::FormCsv;
    options.ItemsForm =
        itemsName.endsWith(QLatin1String(".xlsx")) ? TExportGenerator::FormXlsx : TExportGenerator::FormCsv;
    QString error;
    QVERIFY2(TExportGenerator::WritePair(dir.filePath(ordersName), dir.filePath(itemsName), options, &error),
        qPrintable(error));
    // Every layout other than 2025 is classic: other column names, and GBK text.
    const bool classic = layout != TExportGenerator::Layout2025;
    const QList<TRecord> orders = readFile(dir.filePath(ordersName), classic);
    const QList<TRecord> items = readFile(dir.filePath(itemsName), classic);
    QCOMPARE(orders.size(), options.Count);

    // Items are grouped under this column, while orders are always looked up by "订单编号" below.
    const QString orderKey = classic ? QStringLiteral("订单编号") : QStringLiteral("主订单编号");
    const QString titleKey = classic ? QStringLiteral("标题") : QStringLiteral("商品标题");
    const QString priceKey = classic ? QStringLiteral("价格") : QStringLiteral("商品价格");
    QMap<QString, QList<TRecord>> itemsOf;
    QSet<QString> subOrders;
    for (const TRecord& item : items) {
        itemsOf[item.value(orderKey)].append(item);
        QVERIFY(!item.value(QStringLiteral("商家编码")).isEmpty());
        if (!classic) {
            QVERIFY2(!subOrders.contains(item.value(QStringLiteral("子订单编号"))), "a sub-order written twice");
            subOrders.insert(item.value(QStringLiteral("子订单编号")));
            // In the current layout, an item's goods amount is its price times its quantity: 12.50
            // × 3 gives 1250 × 3 = 3750 cents.
            QCOMPARE(cents(item.value(QStringLiteral("买家应付货款"))),
                cents(item.value(priceKey)) * item.value(QStringLiteral("购买数量")).toInt());
        }
    }
    // Matching the number of distinct order numbers, together with every order finding its items
    // below, leaves no items for orders absent from the orders file, provided the orders' numbers
    // are distinct.
    QCOMPARE(itemsOf.size(), orders.size());

    QMap<int, int> ordersBySize;
    // Counters for features the generator must produce at least once across the 300 orders.
    int partial = 0, full = 0, postage = 0, skus = 0, rounded = 0;
    for (const TRecord& order : orders) {
        const QString id = order.value(QStringLiteral("订单编号"));
        const QList<TRecord> own = itemsOf.value(id);
        // Every order has between one and five items.
        QVERIFY2(!own.isEmpty() && own.size() <= 5, qPrintable(id));
        ++ordersBySize[own.size()];
        QStringList titles;
        int quantity = 0;
        qint64 goods = 0, itemsPaid = 0, itemsRefund = 0;
        for (const TRecord& item : own) {
            titles << item.value(titleKey);
            quantity += item.value(QStringLiteral("购买数量")).toInt();
            goods += cents(item.value(priceKey)) * item.value(QStringLiteral("购买数量")).toInt();
            itemsPaid += cents(item.value(QStringLiteral("买家实付金额")));
            itemsRefund += cents(item.value(QStringLiteral("退款金额")));
            QCOMPARE(item.value(QStringLiteral("订单状态")), order.value(QStringLiteral("订单状态")));
            if (item.value(QStringLiteral("商品属性")).contains(QStringLiteral("颜色分类:")))
                ++skus;
        }
        // The order's title is its items' titles joined by commas, in the order the items appear
        // in their file.
        QCOMPARE(order.value(classic ? QStringLiteral("宝贝标题") : QStringLiteral("商品标题")),
            titles.join(QLatin1Char(',')));
        QCOMPARE(order.value(QStringLiteral("宝贝总数量")).toInt(), quantity);
        QCOMPARE(order.value(QStringLiteral("宝贝种类")).toInt(), own.size());
        QCOMPARE(cents(order.value(QStringLiteral("买家应付货款"))), goods);

        const QString status = order.value(QStringLiteral("订单状态"));
        const QString paidKey = classic ? QStringLiteral("买家实际支付金额") : QStringLiteral("买家实付金额");
        const qint64 paid = cents(order.value(paidKey));
        const qint64 shipping = cents(order.value(QStringLiteral("买家应付邮费")));
        const qint64 refund = cents(order.value(QStringLiteral("退款金额")));
        const bool wasPaid = !order.value(QStringLiteral("订单付款时间")).isEmpty();
        // An order has a positive payment exactly when it has a payment time.
        QCOMPARE(paid > 0, wasPaid);
        QVERIFY2(refund >= 0 && refund <= paid, qPrintable(id));
        if (shipping > 0 && wasPaid)
            ++postage;
        if (status == QStringLiteral("交易成功") && refund > 0)
            ++partial;
        // Paid-then-refunded orders must carry a refund. Other statuses other than success must
        // carry none. A successful order may carry a partial refund.
        if (paidThenRefunded(status) && wasPaid) {
            QVERIFY2(refund > 0, qPrintable(id));
            ++full;
        } else if (status != QStringLiteral("交易成功")) {
            QCOMPARE(refund, 0);
        }
        if (classic)
            continue;

        // The items' paid amounts make the order's, but for its postage and up to a cent an item of a shared
        // discount; never more than the order, or a full refund would exceed the payment.
        const qint64 difference = paid - (wasPaid ? shipping : 0) - itemsPaid;
        // For example, paid 30.00 with 5.00 postage over two items paid 12.49 and 12.50 gives 3000
        // − 500 − 2499 = 1 cent, under the limit of 2 and counted as rounded. Unpaid orders
        // subtract no postage.
        QVERIFY2(difference >= 0 && difference < own.size(), qPrintable(id));
        if (difference > 0)
            ++rounded;
        // Item refunds add up to the order's refund exactly.
        QCOMPARE(refund, itemsRefund);
        for (const TRecord& item : own) {
            const bool refunded = !item.value(QStringLiteral("退款金额")).isEmpty();
            // An item's refund amount and its refund status are either both present or both
            // absent.
            QCOMPARE(refunded, !item.value(QStringLiteral("退款状态")).isEmpty());
            if (paidThenRefunded(status) && wasPaid)
                QCOMPARE(item.value(QStringLiteral("退款金额")), item.value(QStringLiteral("买家实付金额")));
            QCOMPARE(item.value(QStringLiteral("订单付款时间")), order.value(QStringLiteral("订单付款时间")));
        }
        const QString shipped = order.value(QStringLiteral("发货时间"));
        const QString received = order.value(QStringLiteral("确认收货时间"));
        // A shipping time is present for successful orders and for statuses beginning "卖家已发货". A
        // receipt time is present only for successful orders.
        const bool sent = status == QStringLiteral("交易成功") || status.startsWith(QStringLiteral("卖家已发货"));
        QCOMPARE(!shipped.isEmpty(), sent);
        QCOMPARE(!received.isEmpty(), status == QStringLiteral("交易成功"));
        // The times are written alike, so their text sorts as they do.
        if (sent)
            QVERIFY(shipped > order.value(QStringLiteral("订单付款时间")));
        if (!received.isEmpty())
            QVERIFY(received > shipped);
    }
    // Most orders hold one item, many hold more, as in the shop's real files.
    for (int size = 2; size <= 5; ++size)
        QVERIFY2(ordersBySize.value(1) > ordersBySize.value(size), qPrintable(QString::number(size)));
    // One-item orders are the most common size, yet under half of all orders.
    QVERIFY(ordersBySize.value(1) < orders.size() / 2);
    QVERIFY(partial > 0 && full > 0 && postage > 0 && skus > 0);
    // Rounding differences are only computed for the current layout, so only there must one occur.
    QVERIFY(classic || rounded > 0);
}

// The seed is left at its default and the options are reused, with only the layout changing. Each
// pair is written twice, and the byte contents are compared.
void tst_ExportPair::sameSeedSameFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TExportGenerator::TOptions options;
    options.Count = 50;
    for (const auto layout : {TExportGenerator::Layout2019, TExportGenerator::Layout2025}) {
        options.Layout = layout;
        QVERIFY(TExportGenerator::WritePair(dir.filePath("o1.csv"), dir.filePath("i1.csv"), options));
        QVERIFY(TExportGenerator::WritePair(dir.filePath("o2.csv"), dir.filePath("i2.csv"), options));
        for (const char* name : {"o", "i"}) {
            // Builds the names o1 and o2, then i1 and i2, matching the files written above.
            QFile first(dir.filePath(QStringLiteral("%1%2.csv").arg(QLatin1String(name)).arg(1)));
            QFile second(dir.filePath(QStringLiteral("%1%2.csv").arg(QLatin1String(name)).arg(2)));
            QVERIFY(first.open(QIODevice::ReadOnly) && second.open(QIODevice::ReadOnly));
            QCOMPARE(first.readAll(), second.readAll());
        }
    }
}

QTEST_GUILESS_MAIN(tst_ExportPair)
#include "tst_ExportPair.moc"
