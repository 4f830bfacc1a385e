// The seller's figures of the reports (订单数, 实付, 退款, 净额, 客单价, 成本, 毛利, 毛利率, 净额环比, 净额同比, the
// item kinds' lines and the notes) against sums worked out here from a generated order report, item report and
// cost list, for the whole store, a range (of whole days and of parts of days), some statuses and paid orders only.
// The pair is altered so that every way of finding a refund occurs: some orders' refunds only in the item report,
// some orders without item rows. The costs leave one 商家编码 without a cost and change another's from a date inside
// the range; packaging and postage count as cost. Each case runs again with that code costed too, where the day
// summaries (made again for the new costs) give the costs of the kinds they serve.
#include "ExportGenerator.h"
#include "common/FreshStore.h"
#include "common/TestFiles.h"
#include "import/CSVReader.h"
#include "reports/ReportQuery.h"
#include "store/Config.h"
#include "store/CostTable.h"
#include "store/OrderTable.h"
#include "store/ReportDays.h"
#include "store/Sqlite.h"

#include <QDate>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QStringDecoder>
#include <QTest>
#include <cmath>
#include <optional>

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
    qint64 Count = 0, PaidCents = 0, PostageCents = 0;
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
    qint64 Cost = 0, Uncosted = 0;
    QSet<QString> OrderIds;
};

constexpr qint64 kPackagingCents = 120;
/// The day from which the changed code's second cost holds, inside the range case.
const QString kCostChange = QStringLiteral("2025-04-25");

/// The cost rows as a list: per kind and key, (from-date, cents) by date.
struct TCosts
{
    QMap<QString, QList<std::pair<QString, qint64>>> ByCode, ByTitle;

    static std::optional<qint64> Find(
        const QMap<QString, QList<std::pair<QString, qint64>>>& map, const QString& key, const QString& day)
    {
        std::optional<qint64> cost;
        for (const auto& [from, cents] : map.value(key))
            if (from <= day)
                cost = cents;
        return cost;
    }
    /// The unit cost on a day: by code first, else by title.
    std::optional<qint64> Unit(const QString& code, const QString& title, const QString& day) const
    {
        if (!code.isEmpty())
            if (auto cost = Find(ByCode, code, day))
                return cost;
        return Find(ByTitle, title, day);
    }
};
} // namespace

class tst_ReportFigures : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void figuresAreTheFilesSums_data();
    void figuresAreTheFilesSums();

private:
    bool Selected(const TReportChoices& c, const TOrderFacts& o) const;
    QString Key(const TReportChoices& c, const TOrderFacts& o) const;

    std::unique_ptr<TFreshStore> FStore;
    std::unique_ptr<TConfig> FConfig;
    QList<TOrderFacts> FOrders;
    QList<TItemFacts> FItems;
    TCosts FCosts;
    QString FUncostedCode;
    QList<TCostEntry> FCompletingCosts; ///< the uncosted code's cost, and its titles' (the orders without items)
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
        QStringLiteral("select OrderID, province, ItemTitle, OrderStatus, Postage from %1").arg(GetOrderTableName()));
    while (stored.Next())
        names.insert(stored.Text(0), {stored.Text(1), stored.Text(2), stored.Text(3), stored.Text(4)});
    for (int r = 1; r < orders.size(); ++r) {
        const QStringList& row = orders[r];
        TOrderFacts o;
        o.Id = clean(row[oc("订单编号")]);
        o.Created = clean(row[oc("订单创建时间")]);
        o.Paid = clean(row[oc("订单付款时间")]);
        o.Province = names.value(o.Id).value(0);
        o.Title = names.value(o.Id).value(1);
        o.Status = names.value(o.Id).value(2);
        o.PostageCents = cents(names.value(o.Id).value(3));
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

    // The costs: every code but the least sold one, and the titles (for the orders without item rows) but that
    // code's; the most sold code costs more from a day inside the range on.
    QMap<QString, qint64> sold;
    for (const TItemFacts& i : FItems)
        sold[i.Code] += i.Quantity;
    QVERIFY(sold.size() > 3);
    QString most = sold.firstKey();
    FUncostedCode = sold.firstKey();
    for (auto it = sold.begin(); it != sold.end(); ++it) {
        most = it.value() > sold.value(most) ? it.key() : most;
        FUncostedCode = it.value() < sold.value(FUncostedCode) ? it.key() : FUncostedCode;
    }
    QList<TCostEntry> entries;
    qint64 unit = 300;
    for (const QString& code : sold.keys()) {
        unit += 37;
        if (code == FUncostedCode || code.isEmpty())
            continue;
        entries << TCostEntry {0, TCostKind::MerchantCode, code, unit, QString(), QString()};
        FCosts.ByCode[code] << std::pair {QString(), unit};
        if (code == most) {
            entries << TCostEntry {0, TCostKind::MerchantCode, code, unit + 250, kCostChange, QString()};
            FCosts.ByCode[code] << std::pair {kCostChange, unit + 250};
        }
    }
    QSet<QString> titles;
    for (const TOrderFacts& o : FOrders)
        titles << o.Title;
    for (const TItemFacts& i : FItems)
        if (i.Code.isEmpty())
            titles << i.Title;
    // The uncosted code's titles have no cost either, or they would stand in for it.
    FCompletingCosts << TCostEntry {0, TCostKind::MerchantCode, FUncostedCode, 999, QString(), QString()};
    for (const TItemFacts& i : FItems)
        if (i.Code == FUncostedCode && titles.remove(i.Title))
            FCompletingCosts << TCostEntry {0, TCostKind::Title, i.Title, 41, QString(), QString()};
    for (const QString& title : titles) {
        unit += 11;
        entries << TCostEntry {0, TCostKind::Title, title, unit, QString(), QString()};
        FCosts.ByTitle[title] << std::pair {QString(), unit};
    }
    TCostTable costs(FStore->Store.Database(), GetOrderTableName());
    TCostTable::TStoreCounts counts;
    QVERIFY(costs.Create());
    QVERIFY2(costs.StoreAll(entries, counts), qPrintable(costs.LastError()));
    // The changed cost matters: the code sells on both sides of the day.
    QHash<QString, QString> created;
    for (const TOrderFacts& o : FOrders)
        created.insert(o.Id, o.Created.left(10));
    bool before = false, after = false;
    for (const TItemFacts& i : FItems) {
        if (i.Code == most) {
            before = before || created.value(i.Order) < kCostChange;
            after = after || created.value(i.Order) >= kCostChange;
        }
    }
    QVERIFY(before && after);

    FConfig = std::make_unique<TConfig>(FStore->Dir.filePath(QStringLiteral("Quillmark.ini")));
    FConfig->SetPackagingCostCents(kPackagingCents);
    FConfig->SetPostageIsCost(true);
    TConfig::SetInstance(FConfig.get());
}

void tst_ReportFigures::cleanupTestCase()
{
    TConfig::SetInstance(nullptr);
}

// The label of the period before a time label, or of the same period a year before.
QString earlierLabel(const QString& label, bool yearBack)
{
    if (label.size() == 4)
        return QString::number(label.toInt() - 1);
    if (label.size() == 7) {
        const QDate month = QDate::fromString(label + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
        return (yearBack ? month.addYears(-1) : month.addMonths(-1)).toString(QStringLiteral("yyyy-MM"));
    }
    const QDate day = QDate::fromString(label, QStringLiteral("yyyy-MM-dd"));
    return (yearBack ? day.addYears(-1) : day.addDays(-1)).toString(QStringLiteral("yyyy-MM-dd"));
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
    QTest::addColumn<bool>("allCosted");
    TReportChoices whole;
    TReportChoices range;
    range.StartDateTime = StoreTextToDateTime(QStringLiteral("2025-04-10 00:00:00"));
    range.EndDateTime = StoreTextToDateTime(QStringLiteral("2025-05-20 23:59:59"));
    TReportChoices partDays;
    partDays.StartDateTime = StoreTextToDateTime(QStringLiteral("2025-04-10 13:00:00"));
    partDays.EndDateTime = StoreTextToDateTime(QStringLiteral("2025-05-20 09:30:00"));
    TReportChoices statuses;
    statuses.StatusList = QStringList {QStringLiteral("交易成功"), QStringLiteral("交易关闭")};
    TReportChoices paid = range;
    paid.PaidOnly = true;
    const QList<std::pair<const char*, TReportChoices>> selections {{"whole store", whole}, {"range", range},
        {"parts of days", partDays}, {"statuses", statuses}, {"paid only", paid}};
    for (const bool allCosted : {false, true}) {
        for (const auto& [name, selection] : selections) {
            for (TReportKind kind : ReportKinds()) {
                if (kind == TReportKind::SalesList)
                    continue;
                TReportChoices c = selection;
                c.Kind = kind;
                c.SortItem = ReportKindInfo(kind).DefaultSort;
                QTest::addRow("%s, %s%s", name, qPrintable(ReportKindInfo(kind).Key), allCosted ? ", all costed" : "")
                    << c << allCosted;
            }
        }
    }
}

void tst_ReportFigures::figuresAreTheFilesSums()
{
    QFETCH(TReportChoices, choices);
    QFETCH(bool, allCosted);
    const TReportKindInfo& info = ReportKindInfo(choices.Kind);
    TSqliteDatabase& db = FStore->Store.Database();
    TCosts costs = FCosts;
    TCostTable costTable(db, GetOrderTableName());
    const auto restore = qScopeGuard([&] {
        QList<TCostEntry> stored;
        if (!allCosted || !costTable.List(stored))
            return;
        for (const TCostEntry& entry : stored)
            for (const TCostEntry& added : FCompletingCosts)
                if (entry.SameKey(added))
                    costTable.Delete(entry.Id);
    });
    if (allCosted) {
        TCostTable::TStoreCounts counts;
        QVERIFY(costTable.StoreAll(FCompletingCosts, counts));
        for (const TCostEntry& entry : FCompletingCosts)
            (entry.Kind == TCostKind::MerchantCode ? costs.ByCode : costs.ByTitle)[entry.Key]
                << std::pair {QString(), *entry.UnitCost};
        // The summaries hold the costs they were made with: new costs make them again.
        TReportDays days(db, GetOrderTableName());
        QVERIFY(days.BuildWhole());
        QVERIFY(days.CostsCurrent() && days.IsUsable());
    }
    TReportData data;
    TSqliteDatabase second;
    QVERIFY(second.Open(FStore->File()));
    QCOMPARE(int(QueryReportData(db, GetOrderTableName(), choices, data, {}, nullptr, &second)),
        int(TReportQueryResult::Ok));

    // The groups and the notes' counts, worked out from the files.
    QHash<QString, QList<const TItemFacts*>> itemsOf;
    for (const TItemFacts& i : FItems)
        itemsOf[i.Order] << &i;
    QMap<QString, TExpected> groups, lines;
    // The groups of the selection without its range: the earlier periods the comparisons read.
    QMap<QString, TExpected> ever;
    qint64 withoutRefund = 0, withoutItems = 0, uncosted = 0;
    TReportChoices rangeless = choices;
    rangeless.StartDateTime = rangeless.EndDateTime = 0;
    for (const TOrderFacts& o : FOrders) {
        if (!Selected(rangeless, o))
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
        if (!info.ByItemRows()) {
            TExpected& e = ever[Key(choices, o)];
            e.Orders += 1;
            e.Paid += o.PaidCents;
            e.Refund += refund;
        }
        if (!Selected(choices, o))
            continue;
        withoutRefund += hasRefund ? 0 : 1;
        // An unpaid order costs nothing; a paid one its goods on its day, its packaging and its postage.
        const bool paid = !o.Paid.isEmpty();
        const QString day = o.Created.left(10);
        auto goods = [&](const QString& code, const QString& title, qint64 quantity, TExpected& into) {
            if (!paid)
                return;
            if (const std::optional<qint64> unit = costs.Unit(code, title, day))
                into.Cost += quantity * *unit;
            else
                into.Uncosted += quantity;
        };
        if (!info.ByItemRows()) {
            TExpected& g = groups[Key(choices, o)];
            g.Count += o.Count;
            g.Orders += 1;
            g.Paid += o.PaidCents;
            g.Refund += refund;
            g.PaidOrders += paid ? 1 : 0;
            TExpected cost;
            if (items.isEmpty())
                goods(QString(), o.Title, o.Count, cost);
            for (const TItemFacts* i : items)
                goods(i->Code, i->Title, i->Quantity, cost);
            g.Cost += cost.Cost + (paid ? kPackagingCents + o.PostageCents : 0);
            g.Uncosted += cost.Uncosted;
            uncosted += cost.Uncosted;
            continue;
        }
        // The item kinds cost their items alone.
        auto add = [&](const QString& key, const QString& sku, qint64 count, qint64 paidCents, qint64 refunded,
                       const QString& code, const QString& title) {
            TExpected cost;
            goods(code, title, count, cost);
            uncosted += cost.Uncosted;
            for (TExpected* g : {&groups[key], &lines[key + QLatin1Char('|') + sku]}) {
                g->Count += count;
                g->Paid += paidCents;
                g->Refund += refunded;
                g->OrderIds << o.Id;
                g->Cost += cost.Cost;
                g->Uncosted += cost.Uncosted;
            }
        };
        if (items.isEmpty()) {
            ++withoutItems;
            add(o.Title, QString(), o.Count, o.PaidCents, refund, QString(), o.Title);
        }
        for (const TItemFacts* i : items)
            add(choices.Kind == TReportKind::Skus ? i->Title : i->Code, i->Sku, i->Quantity, i->PaidCents,
                i->RefundCents, i->Code, i->Title);
    }
    QVERIFY(!groups.isEmpty());
    QCOMPARE(data.OrdersWithoutRefund, withoutRefund);
    QCOMPARE(data.OrdersWithoutItems, withoutItems);
    QVERIFY2(withoutRefund > 0 || choices.PaidOnly, "no order without refund data: the note is untested");
    QVERIFY(data.HasCosts);
    if (allCosted)
        QCOMPARE(uncosted, 0);
    QCOMPARE(data.UncostedItems, uncosted);
    QCOMPARE(data.UncostedNames.isEmpty(), uncosted == 0);
    if (uncosted > 0)
        QCOMPARE(data.UncostedNames.first(), QStringLiteral("商家编码 ") + FUncostedCode);
    QCOMPARE(data.CostTotalCents.has_value(), uncosted == 0);
    if (uncosted == 0) {
        // 合计: the rows' costs added up, only when every row has one.
        qint64 cost = 0, net = 0;
        for (const TExpected& g : groups) {
            cost += g.Cost;
            net += g.Paid - g.Refund;
        }
        QCOMPARE(*data.CostTotalCents, cost);
        QCOMPARE(*data.ProfitTotalCents, net - cost);
    }
    QCOMPARE(data.OrderCostsLeftOut, info.ByItemRows());

    // 成本, 毛利 and 毛利率 of a row: blank where an item of it has no cost.
    int costed = 0, blank = 0;
    auto checkCost = [&](const TReportDataset& set, int row, int c, const TExpected& g) {
        const qint64 net = g.Paid - g.Refund;
        if (g.Uncosted > 0) {
            ++blank;
            QVERIFY(set.IsNull(row, c) && set.IsNull(row, c + 1) && set.IsNull(row, c + 2));
            return;
        }
        ++costed;
        QCOMPARE(set.Number(row, c), g.Cost);
        QCOMPARE(set.Number(row, c + 1), net - g.Cost);
        QCOMPARE(set.IsNull(row, c + 2), net == 0);
        if (net != 0)
            QCOMPARE(set.Text(row, c + 2), QString::number(100.0 * double(net - g.Cost) / double(net), 'f', 2) + '%');
    };
    // 净额环比, 净额同比, 订单数环比 and 订单数同比: against the selection's orders of the whole earlier period,
    // whatever the range.
    int fromOutside = 0, noEarlier = 0, cutByRange = 0;
    auto checkChange = [&](const TReportDataset& set, int row, int c, const QString& label, TReportRole role) {
        const bool orders = role == TReportRole::OrdersChange || role == TReportRole::OrdersYearChange;
        const QString earlier = earlierLabel(label, IsYearChangeRole(role));
        const TExpected then = ever.value(earlier);
        const TExpected now = groups.value(label);
        if (then.Orders == 0 || (!orders && then.Paid == then.Refund)) {
            ++noEarlier;
            QVERIFY2(set.IsNull(row, c), qPrintable(label + QLatin1Char(' ') + set.Text(row, c)));
            return;
        }
        fromOutside += groups.contains(earlier) ? 0 : 1;
        cutByRange += groups.contains(earlier) && groups.value(earlier).Orders != then.Orders ? 1 : 0;
        const double change = orders ? 100.0 * double(now.Orders - then.Orders) / double(then.Orders)
                                     : 100.0 * double((now.Paid - now.Refund) - (then.Paid - then.Refund))
                / std::abs(double(then.Paid - then.Refund));
        QString text = set.Text(row, c);
        QVERIFY2(text.endsWith(QLatin1Char('%')), qPrintable(text));
        text.chop(1);
        QCOMPARE(text.toDouble(), std::round(change * 10) / 10);
    };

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
        checkCost(master, m, column(TReportRole::Cost), g);
        for (TReportRole change : {TReportRole::NetChange, TReportRole::NetYearChange, TReportRole::OrdersChange,
                 TReportRole::OrdersYearChange})
            if (column(change) >= 0)
                checkChange(master, m, column(change), k, change);
        if (QTest::currentTestFailed())
            return;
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
            checkCost(data.Detail, d, 6, l);
            if (QTest::currentTestFailed())
                return;
            lines.remove(line);
        }
    }
    if (choices.Kind == TReportKind::Skus)
        QVERIFY2(lines.isEmpty(), qPrintable(lines.keys().join(QLatin1Char(','))));
    // The fixture has rows both ways (the statuses taken may leave out the uncosted code's orders): with a cost,
    // and with an item lacking one; in the range, days whose day before lies before the range and days a year back
    // with no orders.
    if (choices.Kind == TReportKind::Days && choices.StatusList.isEmpty()) {
        QVERIFY(costed > 0 && (blank > 0) != allCosted);
        if (choices.StartDateTime != 0)
            QVERIFY(fromOutside > 0 && noEarlier > 0);
    }
    // A month the range's start cuts: the next row compares with the whole month, not the report's part of it.
    if (choices.Kind == TReportKind::Months && choices.StartDateTime != 0)
        QVERIFY(cutByRange > 0);
}

QTEST_GUILESS_MAIN(tst_ReportFigures)
#include "tst_ReportFigures.moc"
