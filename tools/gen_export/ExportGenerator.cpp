/*
 * Writes made-up seller-centre order exports for testing imports. Write sends the 2025 and item
 * layouts to writeCurrent, which builds rows of typed cells and hands them to an xlsx or CSV sink.
 * Every other layout goes to writeClassic, which writes a CSV file of 2017 or 2019 columns encoded
 * in GB18030. Both writers draw every value from an mt19937 seeded with options.Seed, so the rows
 * follow from the options alone. Both also force awkward values into fixed row numbers near the
 * start, so that even a short file holds every awkward case.
 */
#include "ExportGenerator.h"

#include "ExportSinks.h"
#include "base/XlsxBook.h"

#include <QDateTime>
#include <QFile>
#include <QStringEncoder>
#include <QStringList>
#include <algorithm>
#include <memory>
#include <numeric>
#include <random>
#include <vector>
#include <xlsxwriter.h>

using namespace genexport;

namespace {
// The classic header, 46 columns. Some names keep a trailing space, which writeClassic trims
// before it matches them against kFilled.
const char* const kColumns2017[] = {"订单编号", "买家会员名", "买家支付宝账号", "买家应付货款", "买家应付邮费",
    "买家支付积分", "总金额", "返点积分", "买家实际支付金额", "买家实际支付积分", "订单状态", "买家留言", "收货人姓名",
    "收货地址 ", "运送方式", "联系电话 ", "联系手机", "订单创建时间", "订单付款时间 ", "宝贝标题 ", "宝贝种类 ",
    "物流单号 ", "物流公司", "订单备注", "宝贝总数量", "店铺Id", "店铺名称", "订单关闭原因", "卖家服务费", "买家服务费",
    "发票抬头", "是否手机订单", "分阶段订单信息", "特权订金订单id", "是否上传合同照片", "是否上传小票", "是否代付",
    "定金排名", "修改后的sku", "修改后的收货地址", "异常信息", "天猫卡券抵扣", "集分宝抵扣", "是否是O2O交易",
    "退款金额", "预约门店"};
// Appended after the 2017 columns for the 2019 layout.
const char* const kExtra2019[] = {"新零售交易类型", "新零售导购门店id", "新零售导购人id", "新零售发货门店id",
    "新零售发货人id", "退款状态", "直播间id", "主订单编号"};

const char* const kDelivery[] = {"快递", "快递", "快递", "EMS", "平邮"};
const char* const kMessages[] = {"请尽快发货", "发顺丰,谢谢", "颜色要\"黑色\"的", "不要放发票", "周末送货"};
const char* const kRemarks[] = {"已联系买家", "客户要求发顺丰, 到付", "标注\"加急\"", "补发一件", "赠品已放"};

// The columns writeClassic fills. A column's index in this list is its id in the value chain, so
// inserting or reordering entries here shifts which value each column gets.
const char* const kFilled[] = {"订单编号", "买家会员名", "买家支付宝账号", "支付单号", "支付详情", "买家应付货款",
    "买家应付邮费", "总金额", "返点积分", "买家实际支付金额", "买家支付积分", "买家实际支付积分", "订单状态",
    "买家留言", "收货人姓名", "收货地址", "运送方式", "联系电话", "联系手机", "订单创建时间", "订单付款时间",
    "宝贝标题", "宝贝种类", "物流单号", "物流公司", "订单备注", "宝贝总数量", "店铺名称", "是否手机订单", "退款金额",
    "主订单编号"};

} // namespace

// For 2019, 支付单号 and 支付详情 go in at positions 3 and 4, right after 买家支付宝账号, and 8 columns are
// appended: 46 + 2 + 8 = 56 columns.
QStringList genexport::classicHeader(bool with2019)
{
    QStringList header;
    for (const char* name : kColumns2017)
        header.append(u(name));
    if (with2019) {
        header.insert(3, QStringLiteral("支付单号"));
        header.insert(4, QStringLiteral("支付详情"));
        for (const char* name : kExtra2019)
            header.append(u(name));
    }
    return header;
}

namespace {
bool writeClassic(const QString& fileName, const TExportGenerator::TOptions& options, QString* error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // The whole file, header included, is encoded as GB18030.
    QStringEncoder encoder("GB18030");
    const QStringList header = genexport::classicHeader(options.Layout == TExportGenerator::Layout2019);
    // Which of kFilled each column is, -1 for the columns left empty.
    QList<int> ids;
    for (const QString& column : qAsConst(header)) {
        int id = -1;
        // Matches on the trimmed name, so 收货地址 with its trailing space still finds its id. The
        // 2017 layout has no 支付单号, 支付详情 or 主订单编号, so ids 3, 4 and 30 then never come up.
        for (int k = 0; k < int(std::size(kFilled)); ++k)
            if (column.trimmed() == u(kFilled[k]))
                id = k;
        ids.append(id);
    }
    // One generator for all values, so the same options always give the same rows.
    std::mt19937 random(options.Seed);
    const QDateTime last(QDate(2019, 12, 31), QTime(23, 59, 59));
    // The time covered, in seconds, counted back from the last second of 2019.
    const qint64 span = qint64(options.Days) * 86400;

    // Text is gathered here and encoded in pieces rather than line by line.
    QString chunk = header.join(QLatin1Char(',')) + QLatin1String("\r\n");
    QStringList row;
    // Where each written line stands in time (and order number); newest first unless shuffled.
    std::vector<int> place(size_t(qMax(0, options.Count)));
    std::iota(place.begin(), place.end(), 0);
    if (options.Shuffled)
        std::shuffle(place.begin(), place.end(), std::mt19937(options.Seed + 1));
    for (int i = 0; i < options.Count; ++i) {
        // Both the creation time and the order id come from the order's place, so a shuffled file
        // keeps each id with its time and only changes the order of the lines.
        const qint64 at = place[size_t(i)];
        // The first orders of every file show one awkward case each, so even a small file has them all.
        const int statusIndex = i == 2 ? 3 : int(random() % 6);
        // Status 3 is always unpaid, and status 4 is unpaid half the time. The extra draw happens
        // only for status 4, because || skips it otherwise.
        const bool unpaid = statusIndex == 3 || (statusIndex == 4 && random() % 2);
        const bool shipped = statusIndex <= 1;
        const int item = i == 5 ? 199 : int(random() % 200);
        const int count = i == 5 ? 3 : 1 + int(random() % 3);
        // Worked price for the forced item 199: 199 % 50 = 49, so 9.9 + 490 = 499.9; 199 % 3 = 1
        // adds 0.5, giving 500.4. Row 5 takes 3 of them with no postage, so its total is 1501.2.
        const double price = 9.9 + double(item % 50) * 10 + (item % 3) * 0.5;
        const double postage = i == 5 || random() % 3 ? 0.0 : double(6 + 2 * (random() % 4));
        const double total = price * count + postage;
        // Newest first, as the seller centre lists them.
        const qint64 step = qMax<qint64>(1, span / qMax(1, options.Count));
        // Worked example: with Days 30 and Count 100, span is 2,592,000 s and step is 25,920.
        // Place 10 lies 259,200 s (3 days) before the last second, less up to 25,919 s more drawn
        // at random.
        const QDateTime created = last.addSecs(-(at * span / qMax(1, options.Count)) - qint64(random() % step));
        // Ids fall as the place grows and are offset by the seed, so files with different seeds do
        // not share ids.
        const QString orderId = QString::number(35153131473293579LL - at * 1013 - options.Seed);
        // Row 6 gets a fixed name in place of the random surname and given name.
        const QString name = i == 6 ? QStringLiteral("刘䶮") : u(pick(random, kSurnames)) + u(pick(random, kGiven));
        QString address = i == 7 ? QStringLiteral("内蒙古自治区") : u(pick(random, kProvinces));
        address += QLatin1Char(' ') + u(pick(random, kCities)) + QLatin1Char(' ') + u(pick(random, kDistricts))
            + QLatin1Char(' ') + u(pick(random, kStreets)) + QString::number(1 + random() % 300) + QStringLiteral("号")
            + QStringLiteral("(%1)").arg(100000 + random() % 800000);
        QString message;
        if (random() % 20 == 0)
            message = u(pick(random, kMessages));
        if (i == 1 || random() % 100 == 0)
            message = QStringLiteral("请尽快发货\r\n到了放门卫,谢谢!\r\n-- 买家");
        const QString remark = i == 4 ? u(kRemarks[1]) + u(kRemarks[2])
            : random() % 15 == 0      ? u(pick(random, kRemarks))
                                      : QString();
        const QString buyer = i == 3 || random() % 50 == 0
            ? QStringLiteral("o'neil_%1").arg(i)
            : QStringLiteral("tb%1").arg(random() % 100000000, 8, 10, QLatin1Char('0'));
        const QString mobile =
            QStringLiteral("'1%1").arg(3 + random() % 6) + QString::number(100000000 + random() % 899999999);

        row.clear();
        for (int id : qAsConst(ids)) {
            QString v;
            // Order ids are written as ="…" cell formulas. 总金额 of 1000 or more on row 5 or every
            // 7th row is written quoted with English thousands grouping: row 5's 1501.2 becomes
            // "1,501.20". Unpaid orders leave the payment id, payment details and payment time
            // empty and pay 0.
            if (id == 0)
                v = QStringLiteral("=\"%1\"").arg(orderId);
            else if (id == 1)
                v = quoted(buyer);
            else if (id == 2)
                v = quoted(QStringLiteral("%1@163.com").arg(buyer.right(6)));
            else if (id == 3)
                v = unpaid ? QString() : QStringLiteral("=\"2017%1\"").arg(orderId.right(12));
            else if (id == 4)
                v = unpaid ? QString() : quoted(QStringLiteral("支付宝:%1元").arg(money(total)));
            else if (id == 5)
                v = money(price * count);
            else if (id == 6)
                v = money(postage);
            else if (id == 7)
                v = total >= 1000 && (i == 5 || i % 7 == 0) ? quoted(QLocale(QLocale::English).toString(total, 'f', 2))
                                                            : money(total);
            else if (id == 8)
                v = QString::number(int(total) / 100);
            else if (id == 9)
                v = money(unpaid ? 0.0 : total);
            else if (id == 10 || id == 11)
                v = QStringLiteral("0");
            else if (id == 12)
                v = quoted(u(kStatuses[statusIndex]));
            else if (id == 13)
                v = quoted(message);
            else if (id == 14)
                v = quoted(name);
            else if (id == 15)
                v = quoted(address);
            else if (id == 16)
                v = quoted(u(pick(random, kDelivery)));
            else if (id == 17)
                v = random() % 10 == 0 ? QStringLiteral("'0571-8%1").arg(1000000 + random() % 8999999) : QString();
            else if (id == 18)
                v = mobile;
            else if (id == 19)
                v = created.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            else if (id == 20)
                v = unpaid ? QString()
                           : created.addSecs(30 + random() % 3600).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            else if (id == 21)
                v = quoted(itemTitle(item, i % 2 == 1));
            else if (id == 22)
                v = QString::number(1 + item % 3);
            else if (id == 23)
                v = shipped ? QStringLiteral("No:%1").arg(qint64(500000000000LL) + random()) : QString();
            else if (id == 24)
                v = shipped ? quoted(u(pick(random, kCarriers))) : QString();
            else if (id == 25)
                v = quoted(remark);
            else if (id == 26)
                v = QString::number(count);
            else if (id == 27)
                v = quoted(QStringLiteral("羽毛笔小店"));
            else if (id == 28)
                v = random() % 2 ? QStringLiteral("手机订单") : QString();
            else if (id == 29)
                v = QStringLiteral("0");
            else if (id == 30)
                v = QStringLiteral("=\"%1\"").arg(orderId);
            row.append(v);
        }
        chunk += row.join(QLatin1Char(','));
        chunk += QLatin1String("\r\n");
        // chunk.size() counts UTF-16 units, so the text is encoded and written after about 256K
        // characters, whatever their size in bytes.
        if (chunk.size() > 256 * 1024) {
            file.write(encoder.encode(chunk));
            chunk.clear();
        }
    }
    // Writes what is left after the last full chunk, which is the header alone when Count is 0.
    file.write(encoder.encode(chunk));
    // The flush and the error check catch a failed write; the write calls above are not checked
    // one by one.
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

// The 2025 order header, 28 columns, in the order of the cells of each order row.
const char* const kHeader2025[] = {"订单编号", "支付单号", "支付详情", "买家应付货款", "买家应付邮费", "总金额",
    "返点积分", "买家实付金额", "买家实付积分", "订单状态", "买家留言", "收货地址", "订单创建时间", "订单付款时间",
    "商品标题", "宝贝种类", "物流单号", "物流公司", "备注标签", "商家备注", "宝贝总数量", "店铺ID", "店铺名称",
    "商品属性SKU", "确认收货时间", "确认收货打款金额", "买家支付积分", "总金额(旧版)"};
// The item-layout header, 11 columns, one row per item.
const char* const kHeaderItems[] = {"子订单编号", "主订单编号", "商品标题", "商品价格", "购买数量", "外部系统编号",
    "商品属性", "套餐信息", "备注", "订单状态", "商家编码"};
// The last SKU is empty, so some rows carry no SKU.
const char* const kSkus[] = {"颜色分类:黑色;尺码:XL", "颜色分类:白色;尺码:M", "颜色分类:蓝色", ""};

// Returns the literal text null for empty text when asked to, as some exports write it.
QString orEmpty(const QString& text, bool useNull)
{
    return text.isEmpty() && useNull ? QStringLiteral("null") : text;
}

// When the sink fails to open, the function returns false and error is whatever the sink's Open
// set.
bool writeCurrent(const QString& fileName, const TExportGenerator::TOptions& options, QString* error)
{
    std::unique_ptr<TSink> sink;
    if (options.Form == TExportGenerator::FormXlsx) {
        auto xlsx = std::make_unique<TXlsxSink>();
        if (!xlsx->Open(fileName, options, error))
            return false;
        sink = std::move(xlsx);
    } else {
        auto csv = std::make_unique<TCsvSink>();
        if (!csv->Open(fileName, error))
            return false;
        sink = std::move(csv);
    }
    // The item layout writes its own header and one row per item in place of the order rows.
    const bool items = options.Layout == TExportGenerator::LayoutItems;
    QList<TCell> row;
    if (items) {
        for (const char* name : kHeaderItems)
            row.append({u(name)});
    } else {
        for (const char* name : kHeader2025)
            row.append({u(name)});
    }
    // The header goes through the sink like any row, so a sink that cannot write fails here before
    // any order.
    if (!sink->Row(row)) {
        if (error)
            *error = QStringLiteral("cannot write the header");
        return false;
    }

    std::mt19937 random(options.Seed);
    // The 2025 files end at the last second of 30 June 2025. Unlike writeClassic, the time and id
    // come from the row number i, since this writer does not shuffle.
    const QDateTime last(QDate(2025, 6, 30), QTime(23, 59, 59));
    const qint64 span = qint64(options.Days) * 86400;
    const auto time = [](const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); };
    for (int i = 0; i < options.Count; ++i) {
        const int statusIndex = i == 2 ? 3 : int(random() % 6);
        const bool unpaid = statusIndex == 3 || (statusIndex == 4 && random() % 2);
        const bool shipped = statusIndex <= 1;
        const bool received = statusIndex == 0;
        // Most orders hold one item; some two, written into one title with a comma.
        const int kinds = i == 4 || random() % 8 == 0 ? 2 : 1;
        // Two items are drawn for every order. The second is used only when kinds is 2.
        int itemIds[2] = {int(random() % 200), int(random() % 200)};
        int counts[2] = {1 + int(random() % 3), 1 + int(random() % 2)};
        double goods = 0;
        int count = 0;
        QStringList titles;
        for (int k = 0; k < kinds; ++k) {
            const double price = 9.9 + double(itemIds[k] % 50) * 10 + (itemIds[k] % 3) * 0.5;
            goods += price * counts[k];
            count += counts[k];
            titles << itemTitle(itemIds[k], false);
        }
        const double postage = random() % 3 ? 0.0 : double(6 + 2 * (random() % 4));
        const double total = goods + postage;
        const qint64 step = qMax<qint64>(1, span / qMax(1, options.Count));
        const QDateTime created = last.addSecs(-(qint64(i) * span / qMax(1, options.Count)) - qint64(random() % step));
        const QDateTime paid = created.addSecs(30 + random() % 3600);
        // Ids fall by 10130 per row and are offset by the seed.
        const QString orderId = QString::number(3515313147329357900LL - qint64(i) * 10130 - options.Seed);
        const QString status = u(kStatuses[statusIndex]);
        const QString amount = money(total) + QStringLiteral("元");
        QString address = i == 7 ? QStringLiteral("内蒙古自治区") : u(pick(random, kProvinces));
        address += QLatin1Char(' ') + u(pick(random, kCities)) + QLatin1Char(' ') + u(pick(random, kDistricts))
            + QStringLiteral(" ****");
        const QString message = i == 1 || random() % 20 == 0 ? u(pick(random, kMessages)) : QString();
        const QString remark = i == 3 || random() % 15 == 0 ? u(pick(random, kRemarks)) : QString();
        const QString tracking =
            shipped ? QStringLiteral("No:%1").arg(qint64(780000000000000LL) + random() % 1000000000) : QString();
        const QString carrier = shipped ? u(pick(random, kCarriers)) : QString();
        const QString sku = u(pick(random, kSkus));
        // In about half the orders, empty 买家留言, 物流公司 and, for orders not received, 确认收货打款金额 are
        // written as null.
        const bool writesNull = random() % 2;

        row.clear();
        if (items) {
            // Sub-order ids are the order id with 1 or 2 appended. continue skips the order row,
            // which this layout does not have.
            for (int k = 0; k < kinds; ++k) {
                const double price = 9.9 + double(itemIds[k] % 50) * 10 + (itemIds[k] % 3) * 0.5;
                row = {{orderId + QString::number(k + 1)}, {orderId}, {titles.at(k)}, {money(price), ckAmount},
                    {QString::number(counts[k])}, {QString()}, {sku}, {QString()}, {remark}, {status}, {QString()}};
                if (!sink->Row(row))
                    return false;
            }
            continue;
        }
        // Amounts carry 元 and are tagged ckAmount, and times are tagged ckTime, so each sink can
        // write them as it needs. Unpaid orders leave the payment id, the details and the payment
        // time empty and show 0.00元 paid. Received orders get a receipt time 5 days after payment.
        row = {{orderId}, {unpaid ? QString() : QStringLiteral("2025%1").arg(orderId.right(14))},
            {unpaid ? QString() : QStringLiteral("支付宝:%1").arg(amount)},
            {money(goods) + QStringLiteral("元"), ckAmount}, {money(postage) + QStringLiteral("元"), ckAmount},
            {amount, ckAmount}, {QString::number(int(total) / 100)},
            {unpaid ? QStringLiteral("0.00元") : amount, ckAmount}, {QStringLiteral("0")}, {status},
            {orEmpty(message, writesNull)}, {address}, {time(created), ckTime},
            {unpaid ? QString() : time(paid), ckTime}, {titles.join(QLatin1Char(','))}, {QString::number(kinds)},
            {tracking}, {orEmpty(carrier, writesNull)}, {QString()}, {remark}, {QString::number(count)},
            {QStringLiteral("2208%1").arg(options.Seed, 8, 10, QLatin1Char('0'))}, {QStringLiteral("羽毛笔小店")},
            {sku}, {received ? time(paid.addDays(5)) : QString(), ckTime},
            {received ? amount : orEmpty(QString(), writesNull), ckAmount}, {QStringLiteral("0")}, {amount, ckAmount}};
        if (!sink->Row(row)) {
            if (error)
                *error = QStringLiteral("cannot write order %1").arg(i + 1);
            return false;
        }
    }
    // Close finishes the file and may still fail, for example on a late write error; its result is
    // the function's result.
    return sink->Close(error);
}
} // namespace

// The 2025 order header as a string list, in file order.
QStringList TExportGenerator::Header2025()
{
    QStringList header;
    for (const char* name : kHeader2025)
        header << u(name);
    return header;
}

// options.Form is read only by writeCurrent, so the classic layouts always produce CSV.
bool TExportGenerator::Write(const QString& fileName, const TOptions& options, QString* error)
{
    if (options.Layout == Layout2025 || options.Layout == LayoutItems)
        return writeCurrent(fileName, options, error);
    return writeClassic(fileName, options, error);
}
