// The order report and the item report of the same orders, written side by side one order at a time, so that
// memory stays small whatever the count.
#include "ExportGenerator.h"
#include "ExportSinks.h"

#include <QHash>
#include <QStringEncoder>
#include <algorithm>
#include <numeric>
#include <vector>

using namespace genexport;

namespace {
// Indexed in step with kColorCodes: the one color index drawn in makeOrder picks both the SKU text
// and the code suffix, so 颜色分类 and 商家编码 always agree.
const char* const kColors[] = {"黑色", "白色", "蓝色", "红色", "灰色"};
const char* const kColorCodes[] = {"BK", "WH", "BL", "RD", "GY"};
// Used for both the SKU text and the code suffix, as is.
const char* const kSizes[] = {"S", "M", "L", "XL", "XXL"};
const char* const kPackages[] = {"官方标配", "套餐一", "套餐二"};
// Sixteen names in the order currentItemRow returns its cells; the item report writes that list as
// is under this header, so both must change together.
const char* const kPairItemsHeader[] = {"子订单编号", "主订单编号", "商品标题", "商品价格", "购买数量", "商品属性",
    "套餐信息", "商家编码", "外部系统编号", "订单状态", "买家应付货款", "买家实付金额", "退款状态", "退款金额",
    "订单创建时间", "订单付款时间"};
// Ten names in the order classicItemLine writes its fields; keep the two aligned.
const char* const kClassicItemsHeader[] = {
    "订单编号", "标题", "价格", "购买数量", "外部系统编号", "商品属性", "套餐信息", "备注", "订单状态", "商家编码"};

/// Amounts are kept in cents, so that the sums the files show are exact.
QString cents(qint64 value)
{
    // Cents become yuan as a double before formatting, e.g. 7990 becomes 79.9.
    return money(double(value) / 100.0);
}

// One item of an order; every amount is in cents.
struct TPairItem
{
    QString SubId;
    QString Title;
    QString Sku;
    QString Code; ///< 商家编码
    QString External; ///< 外部系统编号
    QString Package; ///< 套餐信息
    // Unit price.
    qint64 Price = 0;
    int Quantity = 1;
    // Price times Quantity, before any discount.
    qint64 Payable = 0;
    // Starts at Payable for paid orders and 0 otherwise; makeOrder then subtracts the item's
    // rounded share of the discount.
    qint64 Paid = 0;
    // The -1 marker keeps the item out of 退款状态 and the order's Refund sum, while a refund of 0
    // would still count as asked for.
    qint64 Refund = -1; ///< -1: none asked for
};

struct TPairOrder
{
    QString Id;
    QString Status;
    bool Paid = false;
    // Sum of the items' Payable, before discount and postage.
    qint64 Goods = 0;
    qint64 Postage = 0;
    // Goods minus discount plus Postage for paid orders, else 0.
    qint64 PaidTotal = 0;
    // Sum of the items' non-negative Refund.
    qint64 Refund = 0;
    // Stages that never happened stay invalid QDateTime, and time() writes them as empty.
    QDateTime Created;
    QDateTime PaidAt;
    QDateTime Shipped;
    QDateTime Received;
    QString Buyer;
    QString Name;
    QString Address;
    QString Mobile;
    QString Tracking;
    QString Carrier;
    QString Remark;
    // Drawn per order: whether empty values in the current reports read "null" or nothing.
    bool WritesNull = false;
    std::vector<TPairItem> Items;
    // Comma-joined, which is why the classic export quotes this field.
    QString Titles() const
    {
        QStringList titles;
        for (const TPairItem& item : Items)
            titles << item.Title;
        return titles.join(QLatin1Char(','));
    }
    int Quantity() const
    {
        int quantity = 0;
        for (const TPairItem& item : Items)
            quantity += item.Quantity;
        return quantity;
    }
};

/// The order written `i`-th, standing `at`-th in time (newest first). The first orders each show one case, so
/// that even a small pair has them all: a partial refund, a full refund, a rounded discount, postage, an unpaid
/// order.
TPairOrder makeOrder(std::mt19937& random, int i, qint64 at, const TExportGenerator::TOptions& options)
{
    // Only the classic layouts count back from the end of 2019.
    const bool classic =
        options.Layout == TExportGenerator::Layout2017 || options.Layout == TExportGenerator::Layout2019;
    const QDateTime last(classic ? QDate(2019, 12, 31) : QDate(2025, 6, 30), QTime(23, 59, 59));
    // Days in seconds; order creation times fall within this span before `last`.
    const qint64 span = qint64(options.Days) * 86400;
    // At least 1, so the divisions below never divide by zero when Count is 0 or negative.
    const int count = qMax(1, options.Count);
    TPairOrder order;
    // 0 交易成功, 1 shipped, 2 paid, 3 unpaid, 4 交易关闭 (refunded if paid), 5 closed after a refund.
    const int statusIndex = i == 0 ? 0 : i == 1 ? 5 : i == 2 ? 3 : i < 5 ? 0 : int(random() % 6);
    order.Status = u(kStatuses[statusIndex]);
    // Status 3 is never paid; status 4 is paid half the time. The extra draw happens only for
    // status 4, so every later draw for this seed shifts with it.
    order.Paid = statusIndex != 3 && !(statusIndex == 4 && random() % 2);
    // Drawn even for the fixed first orders, so the random stream stays aligned.
    const int roll = int(random() % 100);
    // Rolls 0–35 give one item and each further band of 16 one more, up to 5 at 84–99: 0.36×1 +
    // 0.16×(2+3+4+5) = 2.6 items on average.
    const int itemCount = i == 0 ? 3 : i == 1 || i == 3 ? 2 : roll < 36 ? 1 : 2 + (roll - 36) / 16;
    // Width of one order's time slot in seconds, at least 1 so the modulo below is defined.
    const qint64 step = qMax<qint64>(1, span / count);
    // Position `at` starts at*span/count seconds before `last`, minus a jitter inside its slot.
    // With Days 1095 and Count 100, span is 94608000, the slot is 946080, and at 2 falls 1892160 s
    // back, less up to 946079.
    order.Created = last.addSecs(-(at * span / count) - qint64(random() % step));
    // Set for unpaid orders too; writers show it only when Paid.
    order.PaidAt = order.Created.addSecs(30 + random() % 3600);
    // Newer orders get larger numbers, 10130 apart, so the item sub ids number+1 to number+5 never
    // meet another order's; subtracting Seed makes each seed's ids differ.
    const qint64 number = 3615313147329357900LL - at * 10130 - options.Seed;
    order.Id = QString::number(number);
    order.Buyer = QStringLiteral("tb%1").arg(random() % 100000000, 8, 10, QLatin1Char('0'));
    order.Name = u(pick(random, kSurnames)) + u(pick(random, kGiven));
    order.Address = u(pick(random, kProvinces)) + QLatin1Char(' ') + u(pick(random, kCities)) + QLatin1Char(' ')
        + u(pick(random, kDistricts)) + QLatin1Char(' ') + u(pick(random, kStreets))
        + QString::number(1 + random() % 300) + QStringLiteral("号");
    // "1", a digit 3 to 8, then nine digits from 100000000 to 999999998: eleven digits in all.
    order.Mobile = QStringLiteral("1%1").arg(3 + random() % 6) + QString::number(100000000 + random() % 899999999);
    order.Remark = random() % 15 == 0 ? QStringLiteral("已联系买家") : QString();
    order.WritesNull = random() % 2;
    // Only statuses 0 and 1 ship, and both are always paid here.
    if (order.Paid && statusIndex <= 1) {
        order.Shipped = order.PaidAt.addSecs(3600 + random() % (47 * 3600));
        order.Tracking = QStringLiteral("No:%1").arg(qint64(780000000000000LL) + random() % 1000000000);
        order.Carrier = u(pick(random, kCarriers));
    }
    // Only 交易成功 is received; its Shipped is always set above, since status 0 ships.
    if (statusIndex == 0)
        order.Received = order.Shipped.addDays(3 + random() % 8).addSecs(random() % 36000);

    for (int k = 0; k < itemCount; ++k) {
        TPairItem item;
        // Every property of the item derives from this id, so one id always yields the same title,
        // price, SKU kind, codes and package.
        const int id = int(random() % 200);
        const int color = int(random() % 5);
        const int size = int(random() % 5);
        item.SubId = QString::number(number + k + 1);
        item.Title = itemTitle(id, false);
        // E.g. id 57: 990 + 7×1000 + 0×50 = 7990 cents.
        item.Price = 990 + (id % 50) * 1000 + (id % 3) * 50;
        // One piece three times in four, else 2 to 4.
        item.Quantity = random() % 4 ? 1 : 2 + int(random() % 3);
        item.Payable = item.Price * item.Quantity;
        item.Paid = order.Paid ? item.Payable : 0;
        // Kind 0 has color and size, 1 color, 2 size, 3 no SKU text and a bare code.
        const int skuKind = id % 4;
        item.Sku = skuKind == 0 ? QStringLiteral("颜色分类:%1;尺码:%2").arg(u(kColors[color]), u(kSizes[size]))
            : skuKind == 1      ? QStringLiteral("颜色分类:%1").arg(u(kColors[color]))
            : skuKind == 2      ? QStringLiteral("尺码:%1").arg(u(kSizes[size]))
                                : QString();
        // E.g. id 8, kind 0, black, size M: QM008-BK-M.
        item.Code = QStringLiteral("QM%1").arg(id, 3, 10, QLatin1Char('0'));
        if (skuKind == 0 || skuKind == 1)
            item.Code += QLatin1Char('-') + u(kColorCodes[color]);
        if (skuKind == 0 || skuKind == 2)
            item.Code += QLatin1Char('-') + u(kSizes[size]);
        // Ids divisible by 5 have no 外部系统编号.
        item.External = id % 5 == 0 ? QString() : QStringLiteral("WX%1").arg(100000 + id * 37);
        // Only ids divisible by 7 carry a package, chosen by id % 3.
        item.Package = id % 7 == 0 ? u(kPackages[id % 3]) : QString();
        order.Goods += item.Payable;
        order.Items.push_back(item);
    }
    // Order 4 always has postage, skipping the draw; others one time in five. Either way it is 600
    // to 1200 in steps of 200.
    order.Postage = i == 4 || random() % 5 == 0 ? 600 + 200 * qint64(random() % 4) : 0;
    // A shop discount shared among the items by their amounts, each share rounded up to the cent, so that the
    // items may add up to a few cents less than the order, never more (a full refund never exceeds the payment).
    const qint64 discount = i == 3 || (itemCount > 1 && random() % 10 == 0) ? 500 : 0;
    // Goods is positive here, since every item's Price is at least 990.
    if (order.Paid) {
        for (TPairItem& item : order.Items)
            item.Paid -= (discount * item.Payable + order.Goods - 1) / order.Goods;
        order.PaidTotal = order.Goods - discount + order.Postage;
    }
    // Paid orders with status 4 or 5 refund every item's full paid amount.
    if (order.Paid && (statusIndex == 4 || statusIndex == 5)) {
        for (TPairItem& item : order.Items)
            item.Refund = item.Paid;
    } else if (statusIndex == 0 && (i == 0 || random() % 6 == 0)) {
        // Order 0 always has a half refund, other 交易成功 orders have one in six cases. Only the last
        // item is refunded, half or whole.
        TPairItem& item = order.Items.back();
        // Integer halving, e.g. 1823 gives 911.
        item.Refund = i == 0 || random() % 2 ? item.Paid / 2 : item.Paid;
    }
    // The -1 markers are clamped to 0 so they add nothing.
    for (const TPairItem& item : order.Items)
        order.Refund += qMax<qint64>(0, item.Refund);
    return order;
}

QString time(const QDateTime& t)
{
    // Unset stages become empty strings.
    return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

/// The order's current report row, by column name.
QHash<QString, TCell> currentOrderCells(const TPairOrder& order, quint32 seed)
{
    // Current report amounts carry 元 and are tagged ckAmount for the sink.
    const auto amount = [](qint64 value) { return TCell {cents(value) + QStringLiteral("元"), ckAmount}; };
    const QString empty = order.WritesNull ? QStringLiteral("null") : QString();
    // Keyed by column name so WritePair can lay them out in header order; a header name not
    // inserted here yields a default-constructed TCell.
    QHash<QString, TCell> cells;
    cells.insert(QStringLiteral("订单编号"), {order.Id});
    cells.insert(
        QStringLiteral("支付单号"), {order.Paid ? QStringLiteral("2025%1").arg(order.Id.right(14)) : QString()});
    cells.insert(QStringLiteral("支付详情"),
        {order.Paid ? QStringLiteral("支付宝:%1元").arg(cents(order.PaidTotal)) : QString()});
    cells.insert(QStringLiteral("买家应付货款"), amount(order.Goods));
    cells.insert(QStringLiteral("买家应付邮费"), amount(order.Postage));
    cells.insert(QStringLiteral("总金额"), amount(order.Goods + order.Postage));
    cells.insert(QStringLiteral("总金额(旧版)"), amount(order.Goods + order.Postage));
    // Total cents divided by 10000, truncated, e.g. 25980 gives 2.
    cells.insert(QStringLiteral("返点积分"), {QString::number((order.Goods + order.Postage) / 10000)});
    cells.insert(QStringLiteral("买家实付金额"), amount(order.PaidTotal));
    cells.insert(QStringLiteral("买家实付积分"), {QStringLiteral("0")});
    cells.insert(QStringLiteral("买家支付积分"), {QStringLiteral("0")});
    cells.insert(QStringLiteral("订单状态"), {order.Status});
    cells.insert(QStringLiteral("买家留言"), {empty});
    // Keeps the first three space-separated parts (province, city, district) and masks the rest.
    cells.insert(QStringLiteral("收货地址"), {order.Address.section(QLatin1Char(' '), 0, 2) + QStringLiteral(" ****")});
    cells.insert(QStringLiteral("订单创建时间"), {time(order.Created), ckTime});
    // PaidAt is set even for unpaid orders, so Paid gates it.
    cells.insert(QStringLiteral("订单付款时间"), {order.Paid ? time(order.PaidAt) : QString(), ckTime});
    cells.insert(QStringLiteral("商品标题"), {order.Titles()});
    cells.insert(QStringLiteral("宝贝种类"), {QString::number(order.Items.size())});
    cells.insert(QStringLiteral("物流单号"), {order.Tracking});
    cells.insert(QStringLiteral("物流公司"), {order.Carrier.isEmpty() ? empty : order.Carrier});
    cells.insert(QStringLiteral("商家备注"), {order.Remark});
    cells.insert(QStringLiteral("宝贝总数量"), {QString::number(order.Quantity())});
    cells.insert(QStringLiteral("店铺ID"), {QStringLiteral("2208%1").arg(seed, 8, 10, QLatin1Char('0'))});
    cells.insert(QStringLiteral("店铺名称"), {QStringLiteral("羽毛笔小店")});
    // Only single-item orders show a SKU; with several items it stays empty.
    cells.insert(QStringLiteral("商品属性SKU"), {order.Items.size() == 1 ? order.Items.front().Sku : QString()});
    cells.insert(QStringLiteral("确认收货时间"), {time(order.Received), ckTime});
    // Shown only once received: the paid amount less refunds.
    cells.insert(QStringLiteral("确认收货打款金额"),
        order.Received.isValid() ? amount(order.PaidTotal - order.Refund) : TCell {empty});
    cells.insert(QStringLiteral("退款金额"), order.Refund > 0 ? amount(order.Refund) : TCell {empty});
    cells.insert(QStringLiteral("发货时间"), {time(order.Shipped), ckTime});
    return cells;
}

QList<TCell> currentItemRow(const TPairOrder& order, const TPairItem& item)
{
    const QString empty = order.WritesNull ? QStringLiteral("null") : QString();
    // A Refund of 0 or more marks a refund, including a whole one.
    const bool refunded = item.Refund >= 0;
    return {{item.SubId}, {order.Id}, {item.Title}, {cents(item.Price), ckAmount}, {QString::number(item.Quantity)},
        {item.Sku}, {item.Package}, {item.Code}, {item.External}, {order.Status}, {cents(item.Payable), ckAmount},
        {cents(item.Paid), ckAmount}, {refunded ? QStringLiteral("退款成功") : empty},
        refunded ? TCell {cents(item.Refund), ckAmount} : TCell {empty}, {time(order.Created), ckTime},
        {order.Paid ? time(order.PaidAt) : QString(), ckTime}};
}

/// A classic CSV field: numbers and times bare, order numbers as Excel text formulas, the rest quoted.
QString classicField(const QString& value)
{
    // An empty value passes all_of and stays bare; any letter, CJK character or comma gets quoted.
    static const QString bare = QStringLiteral("0123456789.-: ");
    const bool plain = std::all_of(value.begin(), value.end(), [](QChar c) { return bare.contains(c); });
    return plain ? value : quoted(value);
}

QString classicId(const QString& id)
{
    // Wrapping as ="..." makes a spreadsheet keep the long number as text instead of rounding it.
    return QStringLiteral("=\"%1\"").arg(id);
}

// Keyed by trimmed column names, since WritePair trims the header's trailing spaces before looking
// fields up.
QHash<QString, QString> classicOrderFields(const TPairOrder& order, quint32 seed)
{
    QHash<QString, QString> fields;
    fields.insert(QStringLiteral("订单编号"), classicId(order.Id));
    fields.insert(QStringLiteral("主订单编号"), classicId(order.Id));
    fields.insert(QStringLiteral("买家会员名"), quoted(order.Buyer));
    fields.insert(QStringLiteral("买家支付宝账号"), quoted(order.Buyer + QStringLiteral("@163.com")));
    fields.insert(
        QStringLiteral("支付单号"), order.Paid ? classicId(QStringLiteral("2017") + order.Id.right(12)) : QString());
    fields.insert(QStringLiteral("支付详情"),
        order.Paid ? quoted(QStringLiteral("支付宝:%1元").arg(cents(order.PaidTotal))) : QString());
    fields.insert(QStringLiteral("买家应付货款"), cents(order.Goods));
    fields.insert(QStringLiteral("买家应付邮费"), cents(order.Postage));
    fields.insert(QStringLiteral("买家支付积分"), QStringLiteral("0"));
    fields.insert(QStringLiteral("总金额"), cents(order.Goods + order.Postage));
    fields.insert(QStringLiteral("返点积分"), QString::number((order.Goods + order.Postage) / 10000));
    fields.insert(QStringLiteral("买家实际支付金额"), cents(order.PaidTotal));
    fields.insert(QStringLiteral("买家实际支付积分"), QStringLiteral("0"));
    fields.insert(QStringLiteral("订单状态"), quoted(order.Status));
    fields.insert(QStringLiteral("收货人姓名"), quoted(order.Name));
    fields.insert(QStringLiteral("收货地址"), quoted(order.Address));
    fields.insert(QStringLiteral("运送方式"), quoted(QStringLiteral("快递")));
    // The apostrophe makes a spreadsheet keep the telephone number as text.
    fields.insert(QStringLiteral("联系手机"), QLatin1Char('\'') + order.Mobile);
    fields.insert(QStringLiteral("订单创建时间"), time(order.Created));
    fields.insert(QStringLiteral("订单付款时间"), order.Paid ? time(order.PaidAt) : QString());
    fields.insert(QStringLiteral("宝贝标题"), quoted(order.Titles()));
    fields.insert(QStringLiteral("宝贝种类"), QString::number(order.Items.size()));
    fields.insert(QStringLiteral("物流单号"), order.Tracking);
    fields.insert(QStringLiteral("物流公司"), order.Carrier.isEmpty() ? QString() : quoted(order.Carrier));
    fields.insert(QStringLiteral("订单备注"), quoted(order.Remark));
    fields.insert(QStringLiteral("宝贝总数量"), QString::number(order.Quantity()));
    fields.insert(QStringLiteral("店铺Id"), QStringLiteral("2208%1").arg(seed, 8, 10, QLatin1Char('0')));
    fields.insert(QStringLiteral("店铺名称"), quoted(QStringLiteral("羽毛笔小店")));
    // The classic export writes 0 when nothing was refunded, where the current report writes empty
    // or null.
    fields.insert(QStringLiteral("退款金额"), order.Refund > 0 ? cents(order.Refund) : QStringLiteral("0"));
    fields.insert(QStringLiteral("退款状态"), quoted(order.Refund > 0 ? QStringLiteral("退款成功") : QString()));
    return fields;
}

QString classicItemLine(const TPairOrder& order, const TPairItem& item)
{
    const QStringList fields {classicId(order.Id), quoted(item.Title), cents(item.Price),
        QString::number(item.Quantity), classicField(item.External), quoted(item.Sku), quoted(item.Package),
        quoted(order.Remark), quoted(order.Status), classicField(item.Code)};
    // Classic lines end in CR LF, like the header.
    return fields.join(QLatin1Char(',')) + QLatin1String("\r\n");
}

/// GBK text written in chunks.
class TGbkFile
{
public:
    // Truncates any existing file.
    bool Open(const QString& fileName, QString* error)
    {
        FFile.setFileName(fileName);
        if (FFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return true;
        if (error)
            *error = FFile.errorString();
        return false;
    }
    void Add(const QString& text)
    {
        FChunk += text;
        // Encoding and writing once the buffer passes 256K UTF-16 units keeps memory bounded for
        // any count.
        if (FChunk.size() > 256 * 1024)
            Flush();
    }
    bool Close(QString* error)
    {
        Flush();
        // Flush ignores what write returns, so the device's error state is checked here to report
        // any failed write.
        if (FFile.flush() && FFile.error() == QFileDevice::NoError)
            return true;
        if (error)
            *error = FFile.errorString();
        return false;
    }

private:
    void Flush()
    {
        FFile.write(FEncoder.encode(FChunk));
        FChunk.clear();
    }
    QFile FFile;
    // GB18030 is used as the GBK encoding; one encoder serves every chunk of the file.
    QStringEncoder FEncoder {"GB18030"};
    QString FChunk;
};

// Returns null when the sink cannot open; *error is left to the sink's Open.
std::unique_ptr<TSink> openSink(
    const QString& fileName, TExportGenerator::TForm form, const TExportGenerator::TOptions& options, QString* error)
{
    if (form == TExportGenerator::FormXlsx) {
        auto xlsx = std::make_unique<TXlsxSink>();
        if (!xlsx->Open(fileName, options, error))
            return nullptr;
        return xlsx;
    }
    auto csv = std::make_unique<TCsvSink>();
    if (!csv->Open(fileName, error))
        return nullptr;
    return csv;
}

// Header names as plain cells, so the header goes through the same Row path as the data.
QList<TCell> cellsOf(const QStringList& names)
{
    QList<TCell> cells;
    for (const QString& name : names)
        cells.append({name});
    return cells;
}
} // namespace

QStringList TExportGenerator::PairExtra2025()
{
    return {QStringLiteral("退款金额"), QStringLiteral("发货时间")};
}

QStringList TExportGenerator::HeaderPairItems()
{
    QStringList header;
    for (const char* name : kPairItemsHeader)
        header << u(name);
    return header;
}

QStringList TExportGenerator::HeaderClassicItems()
{
    QStringList header;
    for (const char* name : kClassicItemsHeader)
        header << u(name);
    return header;
}

bool TExportGenerator::WritePair(
    const QString& ordersFile, const QString& itemsFile, const TOptions& options, QString* error)
{
    const bool classic = options.Layout == Layout2017 || options.Layout == Layout2019;
    // place[i] is the time position of the i-th order written: the identity, unless shuffled.
    std::vector<int> place(size_t(qMax(0, options.Count)));
    std::iota(place.begin(), place.end(), 0);
    if (options.Shuffled)
        std::shuffle(place.begin(), place.end(), std::mt19937(options.Seed + 1));
    // Orders are made in write order from this one generator, so the same seed and options give
    // the same files.
    std::mt19937 random(options.Seed);

    if (classic) {
        const QStringList header = classicHeader(options.Layout == Layout2019);
        TGbkFile orders;
        TGbkFile items;
        if (!orders.Open(ordersFile, error) || !items.Open(itemsFile, error))
            return false;
        orders.Add(header.join(QLatin1Char(',')) + QLatin1String("\r\n"));
        items.Add(HeaderClassicItems().join(QLatin1Char(',')) + QLatin1String("\r\n"));
        for (int i = 0; i < options.Count; ++i) {
            const TPairOrder order = makeOrder(random, i, place[size_t(i)], options);
            const QHash<QString, QString> fields = classicOrderFields(order, options.Seed);
            QStringList line;
            for (const QString& column : header)
                line << fields.value(column.trimmed());
            orders.Add(line.join(QLatin1Char(',')) + QLatin1String("\r\n"));
            for (const TPairItem& item : order.Items)
                items.Add(classicItemLine(order, item));
        }
        return orders.Close(error) && items.Close(error);
    }

    const std::unique_ptr<TSink> orders = openSink(ordersFile, options.Form, options, error);
    if (!orders)
        return false;
    const std::unique_ptr<TSink> items = openSink(itemsFile, options.ItemsForm, options, error);
    if (!items)
        return false;
    const QStringList header = Header2025() + PairExtra2025();
    // Writing the item header only after the order header succeeds.
    if (!orders->Row(cellsOf(header)) || !items->Row(cellsOf(HeaderPairItems()))) {
        if (error)
            *error = QStringLiteral("cannot write the header");
        return false;
    }
    // Reused across orders to avoid a new list each row.
    QList<TCell> row;
    for (int i = 0; i < options.Count; ++i) {
        const TPairOrder order = makeOrder(random, i, place[size_t(i)], options);
        const QHash<QString, TCell> cells = currentOrderCells(order, options.Seed);
        row.clear();
        for (const QString& column : header)
            row.append(cells.value(column));
        bool written = orders->Row(row);
        for (const TPairItem& item : order.Items)
            written = written && items->Row(currentItemRow(order, item));
        if (!written) {
            if (error)
                *error = QStringLiteral("cannot write order %1").arg(i + 1);
            return false;
        }
    }
    return orders->Close(error) && items->Close(error);
}
