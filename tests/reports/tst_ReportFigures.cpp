// The seller's figures of the reports (订单数, 实付, 退款, 净额, 客单价, the item kinds' lines and the notes) against
// sums worked out here from a generated order report and item report, for the whole store, a range, some statuses
// and paid orders only. The pair is altered so that every way of finding a refund occurs: some orders' refunds
// only in the item report, some orders without item rows.
#include "ExportGenerator.h"
#include "common/FreshStore.h"
#include "common/TestFiles.h"
#include "import/CSVReader.h"
#include "reports/ReportQuery.h"
#include "store/OrderTable.h"
#include "store/Sqlite.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QStringDecoder>
#include <QTest>
#include <cmath>

Q_DECLARE_METATYPE(TReportChoices)

namespace {
using TRecord = QHash<QString, QString>;

/// A field as the import cleans it: no 元, null as empty.
QString clean(QString text)
{
    text = text.trimmed();
    if (text.endsWith(QStringLiteral("元")))
        text.chop(1);
    return text == QLatin1String("null") ? QString() : text;
}

QList<QStringList> readCsv(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QStringDecoder(QStringDecoder::Utf8).decode(file.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return CsvRows(text);
}

bool writeCsv(const QString& fileName, const QList<QStringList>& rows)
{
    QString text;
    for (const QStringList& row : rows) {
        QStringList fields;
        for (QString field : row)
            fields << QLatin1Char('"') + field.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
        text += fields.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return WriteBytes(fileName, "\xEF\xBB\xBF" + text.toUtf8());
}

qint64 cents(const QString& amount)
{
    return qRound64(clean(amount).toDouble() * 100);
}

struct TOrderFacts
{
    QString Id, Created, Paid, Status, Title, Province;
    qint64 Count = 0, PaidCents = 0;
    bool HasOrderRefund = false;
    qint64 OrderRefund = 0;
};
struct TItemFacts
{
    QString Order, Title, Sku, Code;
    qint64 Quantity = 0, PaidCents = 0, RefundCents = 0;
    bool HasRefund = false;
};

/// One group's figures, worked out here.
struct TExpected
{
    qint64 Count = 0, Orders = 0, Paid = 0, Refund = 0, PaidOrders = 0;
    QSet<QString> OrderIds;
};
} // namespace

class tst_ReportFigures : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void figuresAreTheFilesSums_data();
    void figuresAreTheFilesSums();

private:
    bool Selected(const TReportChoices& c, const TOrderFacts& o) const;
    QString Key(const TReportChoices& c, const TOrderFacts& o) const;

    std::unique_ptr<TFreshStore> FStore;
    QList<TOrderFacts> FOrders;
    QList<TItemFacts> FItems;
};

void tst_ReportFigures::initTestCase()
{
    FStore = std::make_unique<TFreshStore>();
    TExportGenerator::TOptions options;
    options.Count = 600;
    options.Layout = TExportGenerator::Layout2025;
    options.Days = 120;
    const QString ordersFile = FStore->Dir.filePath(QStringLiteral("orders.csv"));
    const QString itemsFile = FStore->Dir.filePath(QStringLiteral("items.csv"));
    QVERIFY(TExportGenerator::WritePair(ordersFile, itemsFile, options));

    // Every third refunded order loses its refund in the order report (its items' refunds then stand for it),
    // and every seventh order its item rows.
    QList<QStringList> orders = readCsv(ordersFile);
    QList<QStringList> items = readCsv(itemsFile);
    QVERIFY(orders.size() > 1 && items.size() > 1);
    const QStringList oh = orders.first(), ih = items.first();
    const auto oc = [&](const char* name) { return int(oh.indexOf(QString::fromUtf8(name))); };
    const auto ic = [&](const char* name) { return int(ih.indexOf(QString::fromUtf8(name))); };
    QVERIFY(oc("退款金额") >= 0 && ic("退款金额") >= 0 && ic("商家编码") >= 0);
    QSet<QString> withoutItems;
    int refunded = 0;
    for (int r = 1; r < orders.size(); ++r) {
        QStringList& row = orders[r];
        if (!clean(row[oc("退款金额")]).isEmpty() && refunded++ % 3 == 0)
            row[oc("退款金额")] = QString();
        if (r % 7 == 0)
            withoutItems << row[oc("订单编号")];
    }
    QList<QStringList> keptItems {ih};
    for (int r = 1; r < items.size(); ++r)
        if (!withoutItems.contains(items[r][ic("主订单编号")]))
            keptItems << items[r];
    QVERIFY(writeCsv(ordersFile, orders));
    QVERIFY(writeCsv(itemsFile, keptItems));
    for (const QString& file : {ordersFile, itemsFile}) {
        TCSVReader reader(file, FStore->File());
        reader.Execute();
        QVERIFY2(reader.ErrorText().isEmpty(), qPrintable(reader.ErrorText()));
    }

    // The facts of the files; only the texts that name a group come from the store, as the import cleans them
    // (the province read from the address, the order's title and status without commas).
    QHash<QString, QStringList> names;
    TSqliteStatement stored(FStore->Store.Database(),
        QStringLiteral("select OrderID, province, ItemTitle, OrderStatus from %1").arg(GetOrderTableName()));
    while (stored.Next())
        names.insert(stored.Text(0), {stored.Text(1), stored.Text(2), stored.Text(3)});
    for (int r = 1; r < orders.size(); ++r) {
        const QStringList& row = orders[r];
        TOrderFacts o;
        o.Id = clean(row[oc("订单编号")]);
        o.Created = clean(row[oc("订单创建时间")]);
        o.Paid = clean(row[oc("订单付款时间")]);
        o.Province = names.value(o.Id).value(0);
        o.Title = names.value(o.Id).value(1);
        o.Status = names.value(o.Id).value(2);
        o.Count = clean(row[oc("宝贝总数量")]).toLongLong();
        o.PaidCents = cents(row[oc("买家实付金额")]);
        o.HasOrderRefund = !clean(row[oc("退款金额")]).isEmpty();
        o.OrderRefund = o.HasOrderRefund ? cents(row[oc("退款金额")]) : 0;
        FOrders << o;
    }
    QCOMPARE(names.size(), FOrders.size());
    for (int r = 1; r < keptItems.size(); ++r) {
        const QStringList& row = keptItems[r];
        TItemFacts i;
        i.Order = clean(row[ic("主订单编号")]);
        i.Title = clean(row[ic("商品标题")]);
        i.Sku = clean(row[ic("商品属性")]);
        i.Code = clean(row[ic("商家编码")]);
        i.Quantity = clean(row[ic("购买数量")]).toLongLong();
        i.PaidCents = cents(row[ic("买家实付金额")]);
        i.HasRefund = !clean(row[ic("退款金额")]).isEmpty();
        i.RefundCents = i.HasRefund ? cents(row[ic("退款金额")]) : 0;
        FItems << i;
    }
}

bool tst_ReportFigures::Selected(const TReportChoices& c, const TOrderFacts& o) const
{
    if (!c.StatusList.isEmpty() && !c.StatusList.contains(o.Status))
        return false;
    if (c.PaidOnly && o.Paid.isEmpty())
        return false;
    if (c.StartDateTime != 0 && c.EndDateTime != 0)
        return o.Created >= DateTimeToStoreText(c.StartDateTime) && o.Created <= DateTimeToStoreText(c.EndDateTime);
    return true;
}

QString tst_ReportFigures::Key(const TReportChoices& c, const TOrderFacts& o) const
{
    switch (c.Kind) {
    case TReportKind::Items:
        return o.Title;
    case TReportKind::Days:
        return o.Created.left(10);
    case TReportKind::Months:
        return o.Created.left(7);
    case TReportKind::Years:
        return o.Created.left(4);
    case TReportKind::Provinces:
    case TReportKind::ProvinceDetails:
        return o.Province;
    case TReportKind::OrderStatuses:
        return o.Status;
    default:
        return o.Created.mid(11, 2) + QStringLiteral(":00");
    }
}

void tst_ReportFigures::figuresAreTheFilesSums_data()
{
    QTest::addColumn<TReportChoices>("choices");
    TReportChoices whole;
    TReportChoices range;
    range.StartDateTime = StoreTextToDateTime(QStringLiteral("2025-04-10 00:00:00"));
    range.EndDateTime = StoreTextToDateTime(QStringLiteral("2025-05-20 23:59:59"));
    TReportChoices statuses;
    statuses.StatusList = QStringList {QStringLiteral("交易成功"), QStringLiteral("交易关闭")};
    TReportChoices paid = range;
    paid.PaidOnly = true;
    const QList<std::pair<const char*, TReportChoices>> selections {
        {"whole store", whole}, {"range", range}, {"statuses", statuses}, {"paid only", paid}};
    for (const auto& [name, selection] : selections) {
        for (TReportKind kind : ReportKinds()) {
            if (kind == TReportKind::SalesList)
                continue;
            TReportChoices c = selection;
            c.Kind = kind;
            c.SortItem = ReportKindInfo(kind).DefaultSort;
            QTest::addRow("%s, %s", name, qPrintable(ReportKindInfo(kind).Key)) << c;
        }
    }
}

void tst_ReportFigures::figuresAreTheFilesSums()
{
    QFETCH(TReportChoices, choices);
    const TReportKindInfo& info = ReportKindInfo(choices.Kind);
    TReportData data;
    TSqliteDatabase second;
    QVERIFY(second.Open(FStore->File()));
    QCOMPARE(int(QueryReportData(FStore->Store.Database(), GetOrderTableName(), choices, data, {}, nullptr, &second)),
        int(TReportQueryResult::Ok));

    // The groups and the notes' counts, worked out from the files.
    QHash<QString, QList<const TItemFacts*>> itemsOf;
    for (const TItemFacts& i : FItems)
        itemsOf[i.Order] << &i;
    QMap<QString, TExpected> groups, lines;
    qint64 withoutRefund = 0, withoutItems = 0;
    for (const TOrderFacts& o : FOrders) {
        if (!Selected(choices, o))
            continue;
        const QList<const TItemFacts*> items = itemsOf.value(o.Id);
        bool hasRefund = o.HasOrderRefund;
        qint64 refund = o.OrderRefund;
        if (!hasRefund) {
            for (const TItemFacts* i : items) {
                hasRefund = hasRefund || i->HasRefund;
                refund += i->RefundCents;
            }
        }
        withoutRefund += hasRefund ? 0 : 1;
        if (!info.ByItemRows()) {
            TExpected& g = groups[Key(choices, o)];
            g.Count += o.Count;
            g.Orders += 1;
            g.Paid += o.PaidCents;
            g.Refund += refund;
            g.PaidOrders += o.Paid.isEmpty() ? 0 : 1;
            continue;
        }
        auto add = [&](const QString& key, const QString& sku, qint64 count, qint64 paid, qint64 refunded) {
            for (TExpected* g : {&groups[key], &lines[key + QLatin1Char('|') + sku]}) {
                g->Count += count;
                g->Paid += paid;
                g->Refund += refunded;
                g->OrderIds << o.Id;
            }
        };
        if (items.isEmpty()) {
            ++withoutItems;
            add(o.Title, QString(), o.Count, o.PaidCents, refund);
        }
        for (const TItemFacts* i : items)
            add(choices.Kind == TReportKind::Skus ? i->Title : i->Code, i->Sku, i->Quantity, i->PaidCents,
                i->RefundCents);
    }
    QVERIFY(!groups.isEmpty());
    QCOMPARE(data.OrdersWithoutRefund, withoutRefund);
    QCOMPARE(data.OrdersWithoutItems, withoutItems);
    QVERIFY2(withoutRefund > 0 || choices.PaidOnly, "no order without refund data: the note is untested");

    // Every master row against its group, and for the SKU report every line against its SKU.
    const TReportDataset& master = data.Master;
    const int key = int(info.MasterRoles.indexOf(TReportRole::Key));
    auto column = [&](TReportRole role) { return int(info.MasterRoles.indexOf(role)); };
    QCOMPARE(master.RowCount(), groups.size());
    for (int m = 0; m < master.RowCount(); ++m) {
        const QString k = master.Text(m, key);
        QVERIFY2(groups.contains(k), qPrintable(k));
        TExpected g = groups.value(k);
        if (info.ByItemRows())
            g.Orders = g.OrderIds.size();
        const QString where = info.Key + QLatin1Char(' ') + k;
        QCOMPARE(master.Number(m, column(TReportRole::Count)), g.Count);
        QCOMPARE(master.Number(m, column(TReportRole::Orders)), g.Orders);
        QCOMPARE(master.Number(m, column(TReportRole::Paid)), g.Paid);
        QCOMPARE(master.Number(m, column(TReportRole::Refund)), g.Refund);
        QCOMPARE(master.Number(m, column(TReportRole::Net)), g.Paid - g.Refund);
        if (column(TReportRole::PerOrder) >= 0) {
            QCOMPARE(master.IsNull(m, column(TReportRole::PerOrder)), g.PaidOrders == 0);
            if (g.PaidOrders > 0)
                QCOMPARE(master.Number(m, column(TReportRole::PerOrder)),
                    qint64(std::llround(double(g.Paid - g.Refund) / double(g.PaidOrders))));
        }
        if (choices.Kind != TReportKind::Skus)
            continue;
        for (int d = data.DetailBegin(m); d < data.DetailEnd(m); ++d) {
            const QString line = k + QLatin1Char('|') + data.Detail.Text(d, 0);
            QVERIFY2(lines.contains(line), qPrintable(line));
            const TExpected l = lines.value(line);
            QCOMPARE(data.Detail.Number(d, 1), l.Count);
            QCOMPARE(data.Detail.Number(d, 2), qint64(l.OrderIds.size()));
            QCOMPARE(data.Detail.Number(d, 3), l.Paid);
            QCOMPARE(data.Detail.Number(d, 4), l.Refund);
            QCOMPARE(data.Detail.Number(d, 5), l.Paid - l.Refund);
            lines.remove(line);
        }
    }
    if (choices.Kind == TReportKind::Skus)
        QVERIFY2(lines.isEmpty(), qPrintable(lines.keys().join(QLatin1Char(','))));
}

QTEST_GUILESS_MAIN(tst_ReportFigures)
#include "tst_ReportFigures.moc"
