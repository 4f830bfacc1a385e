/*
 * Exercises TCSVReader from single header names and lines up to whole import runs into a fresh
 * store. FindColumns maps header names to field positions in TColumns. ReadOrder turns one split
 * line into a TDBOrderDetailModel and returns a line kind. CheckFileFormat and Execute must give
 * the same refusal reason. Runs are observed through listener notices, counts, commit counts, the
 * presence of list indexes and progress positions. Helpers build 25-column sample lines, write GBK
 * or UTF-8 files, and read stored orders back through SQL. Several tests change process-wide
 * settings, such as the default locale or the first-read timeout, and set them back before
 * asserting.
 */
#include "ExportGenerator.h"
#include "base/EventManager.h"
#include "base/TextCodec.h"
#include "common/FreshStore.h"
#include "import/CSVReader.h"
#include "import/CSVStream.h"
#include "import/InputFile.h"
#include "store/DataModule1.h"
#include "store/OrderFields.h"
#include "store/OrderTable.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <memory>
#include <sys/stat.h>
#include <thread>

Q_DECLARE_METATYPE(TOrderFieldSet)

namespace {
// The fixture folder, set at build time through QM_TEST_DATA_DIR.
const QString kData = QStringLiteral(QM_TEST_DATA_DIR);

QString quotedLine(const QStringList& values)
{
    // Wraps every value in double quotes and joins them with `","`; quotes inside a value are not
    // doubled.
    return QLatin1Char('"') + values.join(QLatin1String("\",\"")) + QLatin1Char('"');
}

/// Where a field's column stands in TCSVReader::ColumnNames().
int col(const char* column)
{
    // The tests use the field's place in TOrderFields::ImportOrder() as its index both in
    // ColumnNames() and in TSample::Values.
    return int(TOrderFields::ImportOrder().indexOf(TOrderFields::ByColumn(QLatin1String(column))));
}

/// The 25 names in column order, with one data line's values.
struct TSample
{
    QStringList Header = TCSVReader::ColumnNames();
    // Values are deliberately awkward: the order number wrapped as ="…", an apostrophe in the
    // buyer name, a thousands separator in "1,234.50", a score written '0', a message of spaces, a
    // phone number with a leading apostrophe, and a remark with a comma and quotes. readOrder
    // checks how each of them is cleaned.
    QStringList Values {QStringLiteral("=\"35153131473293579\""), QStringLiteral("小王'的店"),
        QStringLiteral("wang@163.com"), QStringLiteral("1,234.50"), QStringLiteral("10.00"), QStringLiteral("'0'"),
        QStringLiteral("1244.50"), QStringLiteral("12"), QStringLiteral("1244.50"), QStringLiteral("0"),
        QStringLiteral("交易成功"), QStringLiteral("   "), QStringLiteral("王伟"),
        QStringLiteral("内蒙古自治区 呼和浩特市"), QStringLiteral("快递"), QStringLiteral(""),
        QStringLiteral("'13800138000"), QStringLiteral("2011-05-10 08:03:07"), QStringLiteral(""),
        QStringLiteral("纯棉T恤"), QStringLiteral("1"), QStringLiteral("No:5001"), QStringLiteral("圆通速递"),
        QStringLiteral("发顺丰, 别发\"韵达\""), QStringLiteral("2")};
    // Changes Values in place and returns the whole line, so successive Set calls add up; rows
    // that need only one change start from a fresh TSample().
    QString Set(int column, const QString& value)
    {
        Values[column] = value;
        return Line();
    }
    QString Line() const { return quotedLine(Values); }
};

/// Header names as the seller centre's order reports have them now, the fullest seen (27 columns).
QStringList currentHeader()
{
    // Has no buyer, receiver, address or delivery columns; the rows of columnMap_data list the
    // fields it lacks.
    return QString::fromUtf8(
        "订单编号,支付单号,支付详情,买家应付货款,买家应付邮费,总金额,返点积分,买家实付金额,买家实付积分,"
        "订单状态,买家留言,订单创建时间,订单付款时间,商品标题,宝贝种类,物流单号,物流公司,备注标签,"
        "商家备注,宝贝总数量,店铺ID,店铺名称,商品属性SKU,确认收货时间,确认收货打款金额,买家支付积分,"
        "总金额(旧版)")
        .split(',');
}

/// The record's columns a header lacks, as a field set of the rest.
TOrderFieldSet without(const QStringList& columns)
{
    // Starts from every field and clears each named column's bit; ByColumn is dereferenced, so
    // every name passed must be a known column.
    TOrderFieldSet fields = AllOrderFields();
    for (const QString& column : columns)
        fields.reset(TOrderFields::ByColumn(column)->Index);
    return fields;
}

QByteArray gbk(const QString& text)
{
    return ToGbk(text);
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // False if the file cannot be opened or if fewer bytes than given were written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

/// A store on a fresh file with the TEST shop's table.
struct TTestStore : TFreshStore
{
    // Returns a default-built model when no row matches, so callers compare OrderID to tell
    // whether the order was found.
    TDBOrderDetailModel Stored(const QString& orderId, const QString& created = QString())
    {
        TSqliteStatement query(Store.Database(),
            QStringLiteral("select OrderID,Username,ContactPhone,LeaveMessage,OrderRemark,province,"
                           "OrderCreateDate,OrderPayDate,TotalAmount,recvUserName from %1 where OrderID=?%2")
                .arg(GetOrderTableName(), created.isEmpty() ? "" : " and OrderCreateDate=?"));
        query.Bind(1, orderId);
        if (!created.isEmpty())
            query.Bind(2, created);
        TDBOrderDetailModel order;
        if (query.Next()) {
            order.OrderID = query.Text(0);
            order.Username = query.Text(1);
            order.ContactPhone = query.Text(2);
            order.LeaveMessage = query.Text(3);
            order.OrderRemark = query.Text(4);
            order.province = query.Text(5);
            order.OrderCreateDate = query.Text(6);
            order.OrderPayDate = query.Text(7);
            order.TotalAmount = query.Double(8);
            order.recvUserName = query.Text(9);
        }
        return order;
    }
};

/// Every notice of a run, as "kind:value" (the value being the running count of that kind), as a window
/// would see them.
struct TNoticeLog : TImportListener
{
    // Each entry is "kind:value". The expectations below show kind 1 at the start, 2 for an
    // insert, 3 for an update, 4 for a failure and 5 at the end.
    QStringList Notices;
    std::function<void(quint8, int)> Also;
    void Started(qint64) override { Add(ImportStarted, 0); }
    void Counted(quint8 kind, const TImportCounts& counts) override
    {
        // Inserted notices carry the running count of new orders, updated notices the count of
        // updates, and any other kind the count of failures.
        Add(kind, kind == ImportInserted ? counts.New : kind == ImportUpdated ? counts.Updated : counts.Failed);
    }
    void Ended(qint64, const QString&) override { Add(ImportFinished, 0); }
    void Add(quint8 kind, int value)
    {
        Notices << QStringLiteral("%1:%2").arg(kind).arg(value);
        // Runs inside the notice, so a test can act in the middle of the run, for example by
        // calling RequestStop.
        if (Also)
            Also(kind, value);
    }
};
/// The positions a run reports, and when each came (nanoseconds after the start).
struct TPositionLog : TImportListener
{
    // Read, Totals and At are parallel lists with one entry per Progress call.
    QList<qint64> Read;
    QList<qint64> Totals;
    QList<qint64> At;
    QElapsedTimer Clock;
    std::function<void(const TImportCounts&)> OnCount;
    // The clock starts with the run, so At measures from the start; the throttling test uses that
    // as the gap before the first report.
    void Started(qint64) override { Clock.start(); }
    void Progress(qint64 bytesRead, qint64 totalBytes) override
    {
        Read << bytesRead;
        Totals << totalBytes;
        At << Clock.nsecsElapsed();
    }
    void Counted(quint8, const TImportCounts& counts) override
    {
        if (OnCount)
            OnCount(counts);
    }
};
} // namespace

class tst_CSVReader : public QObject
{
    Q_OBJECT
private slots:
    void provinceOf_data();
    void provinceOf();
    void columnMap_data();
    void columnMap();
    void refusals_data();
    void refusals();
    void readOrder();
    void readOrderOfSomeColumns();
    void readOrderRefusesOrSkips_data();
    void readOrderRefusesOrSkips();
    void headerColumnsAnyOrder();
    void checkFileFormat_data();
    void checkFileFormat();
    void pipeIsReadOnce();
    void silentPipeTimesOut();

    void noticeSequence();
    void reimportUpdatesEveryOrder_data();
    void reimportUpdatesEveryOrder();
    void transactions_data();
    void transactions();
    void failedLinesAreCountedAndRunGoesOn();
    void damagedFileAccountsForEveryOrder_data();
    void damagedFileAccountsForEveryOrder();
    void sameOrderNumberTwoCreationTimes();
    void absentColumnsKeepStoredValues();
    void runErrors_data();
    void runErrors();
    void stopEndsBeforeNextLineAndCommits();
    void longRunBuildsIndexesAgain_data();
    void longRunBuildsIndexesAgain();
    void positionRunsToTheWhole_data();
    void positionRunsToTheWhole();
    void throttledPositionEndsWithTheLast_data();
    void throttledPositionEndsWithTheLast();
};

void tst_CSVReader::provinceOf_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("province");
    // The province is the place name at the start of the address without its suffix. An empty
    // address, or one that begins with a country or a postcode, gives "其他".
    QTest::newRow("内蒙古") << "内蒙古自治区 呼和浩特市"
                            << "内蒙古";
    QTest::newRow("广西") << "广西壮族自治区 南宁市"
                          << "广西";
    QTest::newRow("黑龙江") << "黑龙江省 哈尔滨市"
                            << "黑龙江";
    QTest::newRow("北京") << "北京市 朝阳区"
                          << "北京";
    QTest::newRow("海外") << "海外 新加坡"
                          << "海外";
    QTest::newRow("empty") << ""
                           << "其他";
    QTest::newRow("not at the start") << "中国 北京市"
                                      << "其他";
    QTest::newRow("postcode first") << "100000 北京市"
                                    << "其他";
}

void tst_CSVReader::provinceOf()
{
    QFETCH(QString, address);
    QFETCH(QString, province);
    QCOMPARE(TCSVReader::ProvinceOf(address), province);
}

void tst_CSVReader::columnMap_data()
{
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<TOrderFieldSet>("fields");
    // The five buyer columns, which neither of the current reports has.
    const QString buyer[] = {"Username", "UserPayID", "recvUserName", "ContactTel", "ContactPhone"};
    QTest::newRow("classic 25 names") << TCSVReader::ColumnNames() << AllOrderFields();
    {
        // Reads the header row of the 2019 fixture through the stream, so the names keep their
        // trailing spaces.
        TCSVStream stream; // 56 columns, six names with a trailing space
        QVERIFY(stream.Open(kData + "/export_2019.csv") && stream.Next() == TCSVStream::crRecord);
        QStringList header;
        for (int i = 0; i < stream.FieldCount(); ++i)
            header << stream.Field(i);
        QTest::newRow("2019, 56 columns") << header << AllOrderFields();
    }
    QTest::newRow("current, 27 columns") << currentHeader()
                                         << without({buyer[0], buyer[1], buyer[2], buyer[3], buyer[4], "addressee",
                                                "DeliveryType", "province"});
    QTest::newRow("current, 21 columns") << QString::fromUtf8(
        "订单编号,支付单号,买家应付货款,买家应付邮费,总金额,买家实付金额,订单状态,收货地址,运送方式,"
        "订单创建时间,商品标题,宝贝种类,物流单号,物流公司,备注标签,商家备注,宝贝总数量,开票信息,"
        "手机订单,商品属性SKU,发货时间")
                                                .split(',')
                                         << without({buyer[0], buyer[1], buyer[2], buyer[3], buyer[4], "PayScore",
                                                "BackScore", "ActualScore", "LeaveMessage", "OrderPayDate"});
    // Blanks and tabs around names must not stop them from matching.
    const QStringList nine = QString::fromUtf8("订单编号 ,订单创建时间\t,订单付款时间,买家实付金额,订单状态,商品标题,"
                                               "宝贝总数量,物流单号, 主订单备注")
                                 .split(',');
    QTest::newRow("9 columns chosen, blanks around names")
        << nine
        << without({buyer[0], buyer[1], buyer[2], buyer[3], buyer[4], "Payables", "Postage", "PayScore", "TotalAmount",
               "BackScore", "ActualScore", "LeaveMessage", "addressee", "DeliveryType", "ItemCategory",
               "LogisticsCompany", "province"});
}

void tst_CSVReader::columnMap()
{
    QFETCH(QStringList, header);
    QFETCH(TOrderFieldSet, fields);
    TCSVReader::TColumns columns;
    QString reason;
    QVERIFY2(TCSVReader::FindColumns(header, columns, &reason), qPrintable(reason));
    // Compares the field sets as bit strings, so a failure shows which fields differ.
    QCOMPARE(QString::fromStdString(columns.Fields().to_string()), QString::fromStdString(fields.to_string()));
    // Each field found is found under one of its names.
    for (const TOrderField* f : TOrderFields::ImportOrder()) {
        // A position of -1 means the field was not found; a found position must point at a header
        // name that, once cleaned, is one of the field's import names.
        const int position = columns.Position[f->Index];
        QCOMPARE(position >= 0, fields.test(f->Index));
        if (position >= 0)
            QVERIFY2(f->ImportNames.contains(TCSVReader::CleanValue(header.at(position))), qPrintable(f->Column));
    }
}

void tst_CSVReader::refusals_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    QStringList header = currentHeader();
    header.removeAll(QStringLiteral("订单编号"));
    // The same reason comes whether the header is GBK with CRLF endings or UTF-8 with LF endings.
    QTest::newRow("no order number") << gbk(header.join(',') + "\r\n") << "文件的标题行缺少这些列: 订单编号";
    header = currentHeader();
    header.removeAll(QStringLiteral("订单创建时间"));
    QTest::newRow("no creation time") << header.join(',').toUtf8() + "\n"
                                      << "文件的标题行缺少这些列: 订单创建时间";
    // Missing required columns are listed together, joined by "、".
    QTest::newRow("neither") << gbk("买家会员名,总金额\r\n") << "文件的标题行缺少这些列: 订单编号、订单创建时间";
    // The required columns are present but no amount column is, which is refused with its own
    // reason.
    QTest::newRow("no amount") << gbk("订单编号,订单创建时间,订单状态\r\n")
                               << "文件的标题行没有金额列, 至少要有其中一列: "
                                  "买家应付货款、买家应付邮费、总金额、买家实际支付金额";
}

void tst_CSVReader::refusals()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("export.csv"), bytes));
    QString given;
    QVERIFY(!TCSVReader::CheckFileFormat(dir.filePath("export.csv"), &given));
    // The reason's first line; the next says what was read (see tst_ImportSource).
    QCOMPARE(given.section(QLatin1Char('\n'), 0, 0), reason);
    // The run refuses it alike, before storing anything.
    TTestStore store;
    TCSVReader reader(dir.filePath("export.csv"), store.File());
    reader.Execute();
    // Execute must refuse with exactly the reason CheckFileFormat gave, and leave the store empty.
    QCOMPARE(reader.ErrorText(), given);
    QCOMPARE(store.Store.GetOrderCount(), 0);
}

void tst_CSVReader::readOrder()
{
    TSample sample;
    TCSVReader::TColumns columns;
    QVERIFY(TCSVReader::FindColumns(TCSVReader::SplitFields(quotedLine(sample.Header)), columns));
    TDBOrderDetailModel order;
    QCOMPARE(TCSVReader::ReadOrder(TCSVReader::SplitFields(sample.Line()), columns, QLocale::c(), order),
        TCSVReader::lkOrder);
    QCOMPARE(order.OrderID, QStringLiteral("35153131473293579"));
    QCOMPARE(order.Username, QStringLiteral("小王的店"));
    QCOMPARE(order.Payables, 1234.5);
    QCOMPARE(order.PayScore, 0);
    QCOMPARE(order.BackScore, 12);
    QCOMPARE(order.LeaveMessage, QString());
    QCOMPARE(order.ContactPhone, QStringLiteral("13800138000"));
    QCOMPARE(order.OrderRemark, QStringLiteral("发顺丰 别发韵达"));
    QCOMPARE(order.OrderCreateDate, QStringLiteral("2011-05-10 08:03:07"));
    QCOMPARE(order.OrderPayDate, QString());
    QCOMPARE(order.ItemCount, 2);
    QCOMPARE(order.province, QStringLiteral("内蒙古"));
    // The classic 25 columns have no shop columns, so both shop fields stay empty.
    QVERIFY(order.ShopID.isEmpty() && order.ShopTitle.isEmpty());

    // A creation time that cannot be read fails the line, naming the value; a payment time that cannot be read
    // is stored empty and marked, so that the result counts it; a missing payment time is no fault.
    const struct
    {
        // Each row gives a creation time and a payment time, the line kind expected, the stored
        // forms, the failure reason and whether the payment time is flagged as unread. For
        // example, "2011/5/10 8:03" is stored as "2011-05-10 08:03:00", with the missing seconds
        // set to zero.
        const char *Created, *Paid;
        TCSVReader::TLineKind Kind;
        const char *StoredCreated, *StoredPaid, *Reason;
        bool PayTimeUnread;
    } times[] = {
        {"昨天", "2011-05-10 09:00:00", TCSVReader::lkFailed, "", "", "订单创建时间无法识别: \"昨天\"", false},
        {"", "2011/5/10 9:00", TCSVReader::lkFailed, "", "", "订单创建时间无法识别: \"\"", false},
        {"2011/5/10 8:03", "2011/5/10 9:00", TCSVReader::lkOrder, "2011-05-10 08:03:00", "2011-05-10 09:00:00", "",
            false},
        {"2011/5/10 8:03", "", TCSVReader::lkOrder, "2011-05-10 08:03:00", "", "", false},
        {"2011年5月10日 8:03", "下午", TCSVReader::lkOrder, "2011-05-10 08:03:00", "", "", true},
    };
    for (const auto& t : times) {
        // Set changes Values in place, so the creation time set here is still in the line that the
        // next Set returns with the payment time.
        sample.Set(col("OrderCreateDate"), t.Created);
        // A fresh note for each row, so no reason or flag carries over from the row before.
        TLineNote note;
        QCOMPARE(TCSVReader::ReadOrder(TCSVReader::SplitFields(sample.Set(col("OrderPayDate"), t.Paid)), columns,
                     QLocale::c(), order, &note),
            t.Kind);
        QCOMPARE(note.Reason, QString::fromUtf8(t.Reason));
        QCOMPARE(note.PayTimeUnread, t.PayTimeUnread);
        // The stored times are checked only for lines read as orders.
        if (t.Kind == TCSVReader::lkOrder) {
            QCOMPARE(order.OrderCreateDate, QString::fromUtf8(t.StoredCreated));
            QCOMPARE(order.OrderPayDate, QString::fromUtf8(t.StoredPaid));
        }
    }
}

void tst_CSVReader::readOrderOfSomeColumns()
{
    // The current report's 27 columns: the buyer's fields stay empty, amounts lose their 元, a status keeps its
    // comma, the tracking number its digits only.
    const QStringList header = currentHeader();
    // Columns that are not set stay empty strings.
    QStringList values(header.size());
    auto set = [&](const char* name, const char* value) {
        values[header.indexOf(QString::fromUtf8(name))] = QString::fromUtf8(value);
    };
    set("订单编号", "3515313147329357900");
    set("买家应付货款", "861.80元");
    set("买家应付邮费", "0.00元");
    set("总金额", "861.80元");
    set("返点积分", "0");
    set("买家实付金额", "861.80元");
    set("买家实付积分", "0");
    set("买家支付积分", "0");
    set("订单状态", "买家已付款,等待卖家发货");
    set("买家留言", "null");
    set("订单创建时间", "2025-03-01 10:22:33");
    set("订单付款时间", "2025-03-01 10:23:00");
    set("商品标题", "纯棉T恤");
    set("宝贝种类", "1");
    set("物流单号", "No:78939466185575");
    set("物流公司", "null");
    set("宝贝总数量", "1");
    set("总金额(旧版)", "861.80元");
    TCSVReader::TColumns columns;
    QVERIFY(TCSVReader::FindColumns(header, columns));
    TDBOrderDetailModel order;
    QCOMPARE(TCSVReader::ReadOrder(values, columns, QLocale::c(), order), TCSVReader::lkOrder);
    QCOMPARE(order.OrderID, QStringLiteral("3515313147329357900"));
    QCOMPARE(order.Payables, 861.8);
    QCOMPARE(order.ActuallyPaid, 861.8);
    // The half-width comma inside the status is stored as a full-width comma, so the status value
    // carries no comma.
    QCOMPARE(order.OrderStatus, QStringLiteral("买家已付款，等待卖家发货"));
    QCOMPARE(order.LeaveMessage, QString());
    QCOMPARE(order.OrderCreateDate, QStringLiteral("2025-03-01 10:22:33"));
    QCOMPARE(order.LogisticsID, QStringLiteral("78939466185575"));
    // A "null" value is stored as an empty string, for the company here just as for the message
    // above.
    QCOMPARE(order.LogisticsCompany, QString());
    QCOMPARE(order.ItemTitle, QStringLiteral("纯棉T恤"));
    QVERIFY(order.Username.isEmpty() && order.addressee.isEmpty() && order.province.isEmpty());

    // A line too short for the columns the file has still fails.
    QCOMPARE(TCSVReader::ReadOrder(values.mid(0, 12), columns, QLocale::c(), order), TCSVReader::lkFailed);
}

void tst_CSVReader::readOrderRefusesOrSkips_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("kind");
    TSample sample;
    QTest::newRow("25 fields") << sample.Line() << int(TCSVReader::lkOrder);
    // One field short of the 25 columns fails the line rather than skipping it.
    QTest::newRow("24 fields") << quotedLine(sample.Values.mid(0, 24)) << int(TCSVReader::lkFailed);
    // Empty and whitespace-only lines are lkBlank, not failures.
    QTest::newRow("empty line") << "" << int(TCSVReader::lkBlank);
    QTest::newRow("spaces only") << "   \t" << int(TCSVReader::lkBlank);
    // A trailing 元 is removed before the amount is parsed; other text after the number fails the
    // line.
    QTest::newRow("amount not a number") << TSample().Set(col("TotalAmount"), "12块") << int(TCSVReader::lkFailed);
    QTest::newRow("amount in 元") << TSample().Set(col("TotalAmount"), "12元") << int(TCSVReader::lkOrder);
    // An empty item count fails the line, while a negative postage is accepted.
    QTest::newRow("empty count") << TSample().Set(col("ItemCount"), "") << int(TCSVReader::lkFailed);
    QTest::newRow("negative amount") << TSample().Set(col("Postage"), "-5.00") << int(TCSVReader::lkOrder);
}

void tst_CSVReader::readOrderRefusesOrSkips()
{
    QFETCH(QString, line);
    QFETCH(int, kind);
    TCSVReader::TColumns columns;
    QVERIFY(TCSVReader::FindColumns(TCSVReader::ColumnNames(), columns));
    TDBOrderDetailModel order;
    QCOMPARE(int(TCSVReader::ReadOrder(TCSVReader::SplitFields(line), columns, QLocale::c(), order)), kind);
}

void tst_CSVReader::headerColumnsAnyOrder()
{
    // 宝贝标题 and 订单编号 trade places; names carry trailing blanks; one name occurs twice; extra columns.
    TSample sample;
    // Header and values are swapped together, so the line still agrees with its header.
    sample.Header.swapItemsAt(col("OrderID"), col("ItemTitle"));
    sample.Values.swapItemsAt(col("OrderID"), col("ItemTitle"));
    sample.Header[col("addressee")] += QStringLiteral(" \t");
    // A second "订单状态" and an unknown column are added at the end.
    sample.Header << QStringLiteral("订单状态") << QStringLiteral("店铺名称");
    sample.Values << QStringLiteral("另一个状态") << QStringLiteral("小店");
    const QString header = sample.Header.join(QLatin1Char(','));
    QCOMPARE(TCSVReader::FindColumn(header, QStringLiteral("订单编号")), col("ItemTitle"));
    // The repeated name resolves to its first occurrence, at the original status position.
    QCOMPARE(TCSVReader::FindColumn(header, QStringLiteral("订单状态")), col("OrderStatus"));
    // Trailing blanks after a name are ignored.
    QCOMPARE(TCSVReader::FindColumn(header, QStringLiteral("收货地址")), col("addressee"));
    QCOMPARE(TCSVReader::FindColumn(header, QStringLiteral("不存在")), -1);

    TCSVReader::TColumns columns;
    QVERIFY(TCSVReader::FindColumns(TCSVReader::SplitFields(header), columns));
    TDBOrderDetailModel order;
    QCOMPARE(TCSVReader::ReadOrder(TCSVReader::SplitFields(sample.Line()), columns, QLocale::c(), order),
        TCSVReader::lkOrder);
    QCOMPARE(order.OrderID, QStringLiteral("35153131473293579"));
    QCOMPARE(order.ItemTitle, QStringLiteral("纯棉T恤"));
    // The status comes from the first "订单状态" column, not from the added one.
    QCOMPARE(order.OrderStatus, QStringLiteral("交易成功"));
}

void tst_CSVReader::checkFileFormat_data()
{
    QTest::addColumn<QByteArray>("bytes"); // empty: use the fixture named by `fixture`
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<bool>("accepted");
    const QStringList names = TCSVReader::ColumnNames();
    // Every name is present but in reverse order, which is accepted.
    QStringList reversed(names.rbegin(), names.rend());
    QTest::newRow("2017 export, 46 columns") << QByteArray() << "export_2017.csv" << true;
    QTest::newRow("later export, 56 columns") << QByteArray() << "export_2019.csv" << true;
    QTest::newRow("quoted names") << gbk(quotedLine(names) + "\r\n") << "" << true;
    QTest::newRow("any order") << gbk(reversed.join(',') + "\n") << "" << true;
    // Dropping the first classic name, the order number, is refused even with an extra column
    // added.
    QTest::newRow("order number missing") << gbk(names.mid(1).join(',') + ",店铺名称\n") << "" << false;
    // Dropping the second name is still accepted, because that column is not required.
    QTest::newRow("buyer name missing") << gbk(names.mid(0, 1).join(',') + "," + names.mid(2).join(',') + "\n") << ""
                                        << true;
    QTest::newRow("current, 27 columns, UTF-8") << (currentHeader().join(',') + "\r\n").toUtf8() << "" << true;
    QTest::newRow("empty file") << QByteArray("") << "" << false;
    QTest::newRow("no such file") << QByteArray() << "missing.csv" << false;
}

void tst_CSVReader::checkFileFormat()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, fixture);
    QFETCH(bool, accepted);
    QTemporaryDir dir;
    QString path = kData + '/' + fixture;
    if (fixture.isEmpty()) {
        path = dir.filePath("export.csv");
        QVERIFY(writeFile(path, bytes));
    }
    QString reason;
    QCOMPARE(TCSVReader::CheckFileFormat(path, &reason), accepted);
    // The reason is empty exactly when the file is accepted.
    QCOMPARE(reason.isEmpty(), accepted);
}

void tst_CSVReader::pipeIsReadOnce()
{
    // As `quillmark --import /dev/stdin` gets it: the header check and the run read the one pipe.
    QTemporaryDir dir;
    const QString fifo = dir.filePath("orders.fifo");
    // A named pipe, so the data can be read only once.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QByteArray bytes;
    {
        QFile file(kData + "/export_2019.csv");
        QVERIFY(file.open(QIODevice::ReadOnly));
        bytes = file.readAll();
    }
    QVERIFY(bytes.size() < 64 * 1024); // the writer never waits for the reader
    // Opening the pipe for writing blocks until the check opens it for reading; the thread then
    // writes everything and closes.
    std::thread writer([&] {
        QFile file(fifo);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    });
    TInputFile::SetFirstReadTimeout(5000); // a second open of the pipe would wait for a writer that is gone
    QString reason;
    const bool accepted = TCSVReader::CheckFileFormat(fifo, &reason);
    TTestStore store;
    TCSVReader reader(fifo, store.File());
    // Execute runs only after an accepted check, so it must reuse what the check already read
    // rather than open the pipe a second time.
    if (accepted)
        reader.Execute();
    // Joined before any assertion: a failing QVERIFY returns at once, and a joinable std::thread
    // being destroyed would end the process.
    writer.join();
    // The timeout is set back before the assertions, for the same reason.
    TInputFile::SetFirstReadTimeout(60000);
    QVERIFY2(accepted, qPrintable(reason));
    QCOMPARE(reader.ErrorText(), QString());
    QCOMPARE(reader.NewCount(), 30);
    QCOMPARE(store.Store.GetOrderCount(), 30);
}

void tst_CSVReader::silentPipeTimesOut()
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("silent.fifo");
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // No writer ever opens this pipe, so the first read must give up after 300 ms.
    TInputFile::SetFirstReadTimeout(300);
    QElapsedTimer clock;
    clock.start();
    QString reason;
    const bool accepted = TCSVReader::CheckFileFormat(fifo, &reason);
    const qint64 elapsed = clock.elapsed();
    TInputFile::SetFirstReadTimeout(60000);
    QVERIFY(!accepted);
    QVERIFY2(reason.contains(QStringLiteral("没有读到任何数据")), qPrintable(reason));
    // The range allows for timer slack around the 300 ms but fails if the wait runs on.
    QVERIFY2(elapsed >= 250 && elapsed < 5000, qPrintable(QString::number(elapsed)));
}

void tst_CSVReader::noticeSequence()
{
    TTestStore store;
    TSample sample;
    QTemporaryDir dir;
    QString text = quotedLine(sample.Header) + "\r\n";
    for (const char* id : {"1001", "1002", "1003"})
        text += sample.Set(col("OrderID"), QString::fromLatin1(id)) + "\r\n";
    QVERIFY(writeFile(dir.filePath("a.csv"), gbk(text)));
    // The second file: one stored order, then three new ones.
    text = quotedLine(sample.Header) + "\r\n";
    for (const char* id : {"2001", "1002", "2002", "2003"})
        text += sample.Set(col("OrderID"), QString::fromLatin1(id)) + "\r\n";
    QVERIFY(writeFile(dir.filePath("b.csv"), gbk(text)));

    // a.csv is imported first without a listener, to store 1001 to 1003.
    TCSVReader(dir.filePath("a.csv"), store.File()).Execute();
    TNoticeLog log;
    TCSVReader reader(dir.filePath("b.csv"), store.File(), &log);
    reader.Execute();
    // In b.csv, 2001 is new (2:1), 1002 updates the stored order (3:1), and 2002 and 2003 bring
    // the new count to 2 and 3.
    QCOMPARE(log.Notices, QStringList({"1:0", "2:1", "3:1", "2:2", "2:3", "5:0"}));
    QCOMPARE(reader.NewCount(), 3);
    QCOMPARE(reader.UpdateCount(), 1);
    QCOMPARE(store.Store.GetOrderCount(), 6);
}

void tst_CSVReader::reimportUpdatesEveryOrder_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("orders");
    QTest::newRow("2017") << "export_2017.csv" << 12;
    QTest::newRow("2019") << "export_2019.csv" << 30;
}

void tst_CSVReader::reimportUpdatesEveryOrder()
{
    QFETCH(QString, fixture);
    QFETCH(int, orders);
    TTestStore store;
    TCSVReader first(kData + '/' + fixture, store.File());
    first.Execute();
    QCOMPARE(first.ErrorText(), QString());
    QCOMPARE(first.NewCount(), orders);
    QCOMPARE(first.FailCount(), 0);
    TNoticeLog log;
    TCSVReader second(kData + '/' + fixture, store.File(), &log);
    second.Execute();
    QCOMPARE(second.NewCount(), 0);
    QCOMPARE(second.UpdateCount(), orders);
    QCOMPARE(log.Notices.last(), QStringLiteral("5:0"));
    QCOMPARE(store.Store.GetOrderCount(), orders);

    // The generator's first orders: a message over three lines, an unpaid order, an apostrophe in a buyer
    // name, a remark with a comma and quotes, an amount with a thousands separator, a name character
    // outside GBK, an address in 内蒙古.
    const QString firstId = QString::number(35153131473293579LL - (fixture.contains("2017") ? 7 : 11));
    // The generator's order numbers step down by 1013 from a start that depends on the fixture.
    auto id = [&](int i) { return QString::number(firstId.toLongLong() - i * 1013); };
    QCOMPARE(store.Stored(id(0)).ContactPhone.left(1), QStringLiteral("1"));
    QCOMPARE(store.Stored(id(1)).LeaveMessage, QStringLiteral("请尽快发货\n到了放门卫谢谢!\n-- 买家"));
    QCOMPARE(store.Stored(id(2)).OrderPayDate, QString());
    QCOMPARE(store.Stored(id(3)).Username, QStringLiteral("oneil_3"));
    QCOMPARE(store.Stored(id(4)).OrderRemark, QStringLiteral("客户要求发顺丰 到付标注加急"));
    QCOMPARE(store.Stored(id(5)).TotalAmount, 1501.2);
    QCOMPARE(store.Stored(id(6)).recvUserName, QStringLiteral("刘䶮"));
    QCOMPARE(store.Stored(id(7)).province, QStringLiteral("内蒙古"));
}

void tst_CSVReader::transactions_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("commits");
    // With a batch size of 1000, an empty body commits nothing, 1000 lines commit once, and 1001
    // lines commit twice.
    QTest::newRow("header only") << 0 << 0;
    QTest::newRow("1000 lines") << 1000 << 1;
    QTest::newRow("1001 lines") << 1001 << 2;
    QTest::newRow("2000 lines") << 2000 << 2;
}

void tst_CSVReader::transactions()
{
    QFETCH(int, lines);
    QFETCH(int, commits);
    TTestStore store;
    TSample sample;
    QString text = quotedLine(sample.Header) + "\r\n";
    for (int i = 0; i < lines; ++i) {
        // A blank and a short line count towards their batch like any other line.
        if (i == 10)
            text += "\r\n";
        else if (i == 11)
            text += "\"short\",\"line\"\r\n";
        else
            text += sample.Set(col("OrderID"), QString::number(i)) + "\r\n";
    }
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("t.csv"), gbk(text)));
    TNoticeLog log;
    TCSVReader reader(dir.filePath("t.csv"), store.File(), &log);
    reader.SetBatchSize(1000);
    reader.Execute();
    QCOMPARE(reader.CommitCount(), commits);
    // qMax keeps the expected count at 0 for the header-only row.
    QCOMPARE(reader.NewCount(), qMax(0, lines - 2));
    QCOMPARE(reader.FailCount(), lines > 11 ? 1 : 0);
    if (lines == 0)
        QCOMPARE(log.Notices, QStringList({"1:0", "5:0"}));
    // The store can begin its own transaction only if the run has released its own.
    auto transaction = store.Store.StartTransaction(); // the run holds no lock any more
    QVERIFY(transaction && transaction->Commit());
}

void tst_CSVReader::failedLinesAreCountedAndRunGoesOn()
{
    TTestStore store;
    TSample sample;
    // In order, the lines are order 1, the same values cut to 24 fields, a line with "abc" as an
    // amount, a blank line, and order 2.
    const QString text = quotedLine(sample.Header) + "\r\n" + sample.Set(col("OrderID"), "1") + "\r\n"
        + quotedLine(sample.Values.mid(0, 24)) + "\r\n" + TSample().Set(col("Payables"), "abc") + "\r\n" + "   \r\n"
        + sample.Set(col("OrderID"), "2") + "\r\n";
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("f.csv"), gbk(text)));
    TNoticeLog log;
    TCSVReader reader(dir.filePath("f.csv"), store.File(), &log);
    reader.Execute();
    // The two bad lines each add to the failure count, and the blank line gives no notice.
    QCOMPARE(log.Notices, QStringList({"1:0", "2:1", "4:1", "4:2", "2:2", "5:0"}));
    QCOMPARE(store.Store.GetOrderCount(), 2);
}

void tst_CSVReader::damagedFileAccountsForEveryOrder_data()
{
    QTest::addColumn<QString>("damage"); // see damagedExport
    QTest::addColumn<int>("failed");
    QTest::newRow("none") << "none" << 0;
    QTest::newRow("lone CR ends a line") << "lone CR" << 0;
    QTest::newRow("CR-only file") << "CR only" << 0;
    // A quote left open takes the rest of its line into one value: the line is short of fields and fails.
    QTest::newRow("stray character after a quote") << "stray" << 1;
    QTest::newRow("missing closing quote") << "missing quote" << 1;
    QTest::newRow("replaced quote") << "replaced quote" << 1;
    QTest::newRow("line of only a quote") << "quote line" << 0;
    QTest::newRow("1 MB value") << "1 MB value" << 1;
    QTest::newRow("unclosed quote over 1 MB of lines") << "unclosed over lines" << 1;
}

void tst_CSVReader::damagedFileAccountsForEveryOrder()
{
    QFETCH(QString, damage);
    QFETCH(int, failed);
    // A generated export whose lines end without a formula, so that a quoted value left open at the end of
    // one order's line runs on into the next order's.
    QTemporaryDir dir;
    TExportGenerator::TOptions options;
    options.Count = 30;
    options.Layout = TExportGenerator::Layout2017;
    QVERIFY(TExportGenerator::Write(dir.filePath("good.csv"), options));
    QFile good(dir.filePath("good.csv"));
    QVERIFY(good.open(QIODevice::ReadOnly));
    QByteArray bytes = good.readAll();

    // Order 10's line ends just before order 11's ="..." begins; its last quote closes 店铺名称.
    qsizetype lineEnd = -1;
    // The first match is the start of order 0's line, so the twelfth match, at order index 11, is
    // the end of order 10's line.
    for (int order = 0; order <= 11; ++order)
        lineEnd = bytes.indexOf("\r\n=\"", lineEnd + 1);
    QVERIFY(lineEnd > 0);
    const qsizetype quote = bytes.lastIndexOf('"', lineEnd);
    // The ten bytes before the quote must be the shop name in GBK (five characters of two bytes
    // each), which shows the quote closes that field.
    QVERIFY(bytes.mid(quote - 10, 10) == gbk(QStringLiteral("羽毛笔小店")));
    QByteArray lines;
    // About 1 MiB of 100-byte lines, each 98 x's and CRLF.
    while (lines.size() < (1 << 20))
        lines += QByteArray(98, 'x') + "\r\n";
    // Each case changes one thing at the end of order 10's line. It removes the LF and leaves a
    // lone CR, turns every CRLF into CR, adds a space after the closing quote, removes the quote,
    // replaces it, adds a line of only a quote, puts 1 MiB inside the value, or adds the 1 MiB of
    // lines and removes the quote.
    if (damage == "lone CR")
        bytes.remove(lineEnd + 1, 1);
    else if (damage == "CR only")
        bytes.replace("\r\n", "\r");
    else if (damage == "stray")
        bytes.insert(quote + 1, ' ');
    else if (damage == "missing quote")
        bytes.remove(quote, 1);
    else if (damage == "replaced quote")
        bytes[quote] = 'x';
    else if (damage == "quote line")
        bytes.insert(lineEnd + 2, "\"\r\n");
    else if (damage == "1 MB value")
        bytes.insert(quote, QByteArray(1 << 20, 'x'));
    else if (damage == "unclosed over lines")
        bytes.insert(lineEnd + 2, lines).remove(quote, 1);
    QVERIFY(writeFile(dir.filePath("damaged.csv"), bytes));

    TTestStore store;
    QString reason;
    // Every damage case still passes the header check.
    QVERIFY2(TCSVReader::CheckFileFormat(dir.filePath("damaged.csv"), &reason), qPrintable(reason));
    TCSVReader reader(dir.filePath("damaged.csv"), store.File());
    reader.Execute();
    QCOMPARE(reader.ErrorText(), QString());
    // Stored plus failed orders must equal the 30 generated, so every order is accounted for.
    QCOMPARE(store.Store.GetOrderCount() + reader.FailCount(), options.Count);
    QCOMPARE(reader.FailCount(), failed);
    // The order after the damage is stored whole.
    const QString next = QString::number(35153131473293579LL - 11 * 1013 - options.Seed);
    QCOMPARE(store.Stored(next).OrderID, next);
}

void tst_CSVReader::sameOrderNumberTwoCreationTimes()
{
    TTestStore store;
    TSample sample;
    QString text = quotedLine(sample.Header) + "\r\n";
    text += sample.Set(col("OrderCreateDate"), "2011-05-10 08:03:07") + "\r\n";
    // The same order number with a later creation time is a second order, and "2011/5/11 9:00" is
    // stored as "2011-05-11 09:00:00".
    text += sample.Set(col("OrderCreateDate"), "2011/5/11 9:00") + "\r\n";
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("d.csv"), gbk(text)));
    TCSVReader reader(dir.filePath("d.csv"), store.File());
    reader.Execute();
    QCOMPARE(reader.NewCount(), 2);
    QCOMPARE(store.Store.GetOrderCount(), 2);
    QCOMPARE(store.Stored("35153131473293579", "2011-05-11 09:00:00").OrderID, QStringLiteral("35153131473293579"));
}

void tst_CSVReader::absentColumnsKeepStoredValues()
{
    // First the classic export, then the current report of the same order (UTF-8, 27 columns, no buyer or
    // address columns) and of a new one.
    TTestStore store;
    TSample classic;
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("classic.csv"), gbk(quotedLine(classic.Header) + "\r\n" + classic.Line())));
    const QStringList header = currentHeader();
    auto line = [&](const char* id, const char* status, const char* amount) {
        // Every column starts as "null" and only the named ones are filled.
        QStringList values(header.size(), QStringLiteral("null"));
        auto set = [&](const char* name, const QString& value) {
            values[header.indexOf(QString::fromUtf8(name))] = value;
        };
        set("订单编号", QString::fromUtf8(id));
        for (const char* name : {"买家应付货款", "总金额", "买家实付金额"})
            set(name, QString::fromUtf8(amount) + QStringLiteral("元"));
        set("买家应付邮费", QStringLiteral("0.00元"));
        for (const char* name : {"返点积分", "买家实付积分", "买家支付积分", "宝贝种类", "宝贝总数量"})
            set(name, QStringLiteral("1"));
        set("订单状态", QString::fromUtf8(status));
        set("订单创建时间", QStringLiteral("2011-05-10 08:03:07"));
        set("商品标题", QStringLiteral("纯棉T恤"));
        set("物流单号", QStringLiteral("No:78939466185575"));
        return quotedLine(values);
    };
    QVERIFY(writeFile(dir.filePath("current.csv"),
        (header.join(',') + "\r\n" + line("35153131473293579", "卖家已发货,等待买家确认", "1300.00") + "\r\n"
            + line("35153131473299999", "买家已付款,等待卖家发货", "20.00") + "\r\n")
            .toUtf8()));
    TCSVReader first(dir.filePath("classic.csv"), store.File());
    first.Execute();
    QCOMPARE(first.NewCount(), 1);
    TCSVReader second(dir.filePath("current.csv"), store.File());
    second.Execute();
    QCOMPARE(second.ErrorText(), QString());
    QCOMPARE(second.FailCount(), 0);
    QCOMPARE(second.UpdateCount(), 1);
    QCOMPARE(second.NewCount(), 1);

    const TDBOrderDetailModel updated = store.Stored("35153131473293579");
    // The amount comes from the second file, while the buyer, receiver, phone and province the
    // second file has no columns for keep the classic values.
    QCOMPARE(updated.TotalAmount, 1300.0);
    QCOMPARE(updated.Username, QStringLiteral("小王的店"));
    QCOMPARE(updated.recvUserName, QStringLiteral("王伟"));
    QCOMPARE(updated.ContactPhone, QStringLiteral("13800138000"));
    QCOMPARE(updated.province, QStringLiteral("内蒙古"));
    QCOMPARE(updated.LeaveMessage, QString()); // the column is there, holding null
    // Sorting by OrderID puts the updated order, ending …579, before the new one, ending …999.
    TSqliteStatement query(store.Store.Database(),
        QStringLiteral("select OrderStatus, LogisticsID, addressee, Username is null, province is null from %1 "
                       "order by OrderID")
            .arg(GetOrderTableName()));
    QVERIFY(query.Next());
    QCOMPARE(query.Text(0), QStringLiteral("卖家已发货，等待买家确认"));
    QCOMPARE(query.Text(1), QStringLiteral("78939466185575"));
    QCOMPARE(query.Text(2), QStringLiteral("内蒙古自治区 呼和浩特市"));
    // The new order has nothing where the file has no column.
    QVERIFY(query.Next());
    QCOMPARE(query.Text(0), QStringLiteral("买家已付款，等待卖家发货"));
    // The new order's buyer and province are SQL NULL rather than empty strings.
    QCOMPARE(query.Int(3), 1);
    QCOMPARE(query.Int(4), 1);
}

void tst_CSVReader::runErrors_data()
{
    QTest::addColumn<QString>("file"); // in the temporary folder
    QTest::addColumn<bool>("storeOpen");
    QTest::addColumn<QStringList>("notices");
    // A missing file ends with only the finish notice; the other two errors start the run and then
    // finish it.
    QTest::newRow("file missing") << "missing.csv" << true << QStringList {"5:0"};
    QTest::newRow("header lacks a name") << "bad.csv" << true << QStringList {"1:0", "5:0"};
    QTest::newRow("database cannot be opened") << "good.csv" << false << QStringList {"1:0", "5:0"};
}

void tst_CSVReader::runErrors()
{
    QFETCH(QString, file);
    QFETCH(bool, storeOpen);
    QFETCH(QStringList, notices);
    TSample sample;
    QTemporaryDir dir;
    // bad.csv's header lacks its first name, the order number, while its data line keeps all 25
    // values.
    QVERIFY(writeFile(dir.filePath("bad.csv"), gbk(quotedLine(sample.Header.mid(1)) + "\r\n" + sample.Line())));
    QVERIFY(writeFile(dir.filePath("good.csv"), gbk(quotedLine(sample.Header) + "\r\n" + sample.Line())));
    TTestStore open;
    TNoticeLog log;
    // When storeOpen is false, the folder path is passed as the store file, so the database cannot
    // open.
    TCSVReader reader(dir.filePath(file), storeOpen ? open.File() : dir.path(), &log);
    reader.Execute();
    QCOMPARE(log.Notices, notices);
    QVERIFY(!reader.ErrorText().isEmpty());
    QCOMPARE(reader.NewCount() + reader.UpdateCount() + reader.FailCount(), 0);
}

void tst_CSVReader::stopEndsBeforeNextLineAndCommits()
{
    TTestStore store;
    TSample sample;
    QString text = quotedLine(sample.Header) + "\r\n";
    for (int i = 0; i < 50; ++i)
        text += sample.Set(col("OrderID"), QString::number(i)) + "\r\n";
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("s.csv"), gbk(text)));
    TNoticeLog log;
    TCSVReader reader(dir.filePath("s.csv"), store.File(), &log);
    // Stops from inside the fifth insert notice, so the run must end before reading the sixth
    // line.
    log.Also = [&reader](quint8 kind, int value) {
        if (kind == ImportInserted && value == 5)
            reader.RequestStop(); // e.g. the import window is closing
    };
    reader.Execute();
    QVERIFY(reader.Stopped());
    QCOMPARE(reader.NewCount(), 5);
    // A stopped run still sends its finish notice, commits what it stored, and leaves exactly five
    // orders.
    QCOMPARE(log.Notices.last(), QStringLiteral("5:0"));
    QCOMPARE(reader.CommitCount(), 1);
    QCOMPARE(store.Store.GetOrderCount(), 5);
}

void tst_CSVReader::longRunBuildsIndexesAgain_data()
{
    // Orders already stored; the inserted count at which the run is stopped (-1: never); whether the list
    // indexes are away at 2500 new orders (they go when the run has added as many as half the stored orders,
    // and 2000 at least).
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("stopAt");
    QTest::addColumn<bool>("indexesAway");
    QTest::newRow("long run into an empty store") << 0 << -1 << true;
    QTest::newRow("stopped while the indexes are away") << 0 << 2500 << true;
    QTest::newRow("short run for the orders stored") << 7000 << -1 << false;
}

void tst_CSVReader::longRunBuildsIndexesAgain()
{
    QFETCH(int, stored);
    QFETCH(int, stopAt);
    QFETCH(bool, indexesAway);
    TTestStore store;
    const QString table = GetOrderTableName();
    // Counts the two list indexes in sqlite_master: 2 when both exist, 0 when both are dropped,
    // and -1 if the count query returns no row.
    const auto indexes = [&] {
        TSqliteStatement query(store.Store.Database(),
            QStringLiteral("select count(*) from sqlite_master where name in ('QmIdx_%1_List', 'QmIdx_%1_Logistics')")
                .arg(table));
        return query.Next() ? query.Int(0) : -1;
    };
    {
        // Adds the already-stored orders in one transaction, with numbers "9…" and a 2010 date
        // outside the filtered range.
        auto transaction = store.Store.StartTransaction();
        TDBOrderDetailModel order;
        order.OrderStatus = QStringLiteral("交易成功");
        for (int i = 0; i < stored; ++i) {
            order.OrderID = QStringLiteral("9%1").arg(i);
            order.OrderCreateDate = QStringLiteral("2010-01-01 00:00:00");
            QVERIFY(store.Store.InsertOrder(order));
        }
        QVERIFY(transaction->Commit());
    }

    // 3000 lines in no order of time or number; line 2600 repeats the order of line 100 with another status.
    constexpr int lines = 3000;
    TSample sample;
    const QDateTime base(QDate(2019, 1, 1), QTime(0, 0));
    const auto created = [&](int i) {
        // i * 7919 mod 3000 gives each line its own minute in the first 3000 minutes of 2019, out
        // of order; for example, i = 1 gives minute 1919.
        return base.addSecs(qint64(i) * 7919 % lines * 60).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    };
    QString text = quotedLine(sample.Header) + "\r\n";
    for (int i = 0; i < lines; ++i) {
        const int at = i == 2600 ? 100 : i;
        // The number uses the same permutation as the time, so the newest order is the one with
        // the largest offset.
        sample.Values[col("OrderID")] = QString::number(1000000 + qint64(at) * 7919 % lines);
        sample.Values[col("OrderCreateDate")] = created(at);
        sample.Values[col("OrderStatus")] = i == 2600 ? QStringLiteral("交易关闭") : QStringLiteral("交易成功");
        text += sample.Line() + "\r\n";
    }
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("long.csv"), gbk(text)));
    TNoticeLog log;
    TCSVReader reader(dir.filePath("long.csv"), store.File(), &log);
    reader.SetBatchSize(1000);
    int indexesAt2500 = -1;
    log.Also = [&](quint8 kind, int value) {
        if (kind == ImportInserted && value == 2500)
            indexesAt2500 = indexes();
        if (kind == ImportInserted && value == stopAt)
            reader.RequestStop();
    };
    reader.Execute();
    QCOMPARE(reader.ErrorText(), QString());
    // With an empty store, 2500 new orders exceed the threshold and the indexes are away; with
    // 7000 stored, 2500 is under half of them and they stay.
    QCOMPARE(indexesAt2500, indexesAway ? 0 : 2);
    // Both indexes must exist again after every run, including a stopped one.
    QCOMPARE(indexes(), 2);
    // The journal file the run kept between its commits goes with it.
    QVERIFY(!QFile::exists(store.File() + "-journal"));

    const int inserted = stopAt > 0 ? stopAt : lines - 1;
    QCOMPARE(reader.NewCount(), inserted);
    QCOMPARE(reader.UpdateCount(), stopAt > 0 ? 0 : 1);
    QCOMPARE(store.Store.GetOrderCount(), stored + inserted);
    // The list reads the rebuilt index: every order, newest first; the later line of an order won.
    QList<TDBOrderDetailModel> page;
    int matches = 0;
    TOrderTotals totals;
    TOrderFilter filter;
    filter.StartDateTime = StoreTextToDateTime(QStringLiteral("2019-01-01 00:00:00"));
    filter.EndDateTime = StoreTextToDateTime(QStringLiteral("2019-12-31 00:00:00"));
    store.Store.QueryOrderPage(page, 1, filter, matches, totals);
    QCOMPARE(matches, inserted);
    QVERIFY(!page.isEmpty());
    // The largest minute offset among the lines read; for a full run this is 2999.
    qint64 newest = 0;
    for (int i = 0; i < (stopAt > 0 ? stopAt : lines); ++i)
        newest = qMax(newest, qint64(i) * 7919 % lines);
    QCOMPARE(page.first().OrderID, QString::number(1000000 + newest));
    filter.OrderStatus = QStringLiteral("交易关闭");
    store.Store.QueryOrderPage(page, 1, filter, matches, totals);
    QCOMPARE(matches, stopAt > 0 ? 0 : 1);
    {
        // Checks the database structure after the indexes were dropped and rebuilt.
        TSqliteStatement integrity(store.Store.Database(), QStringLiteral("pragma integrity_check"));
        QVERIFY(integrity.Next());
        QCOMPARE(integrity.Text(0), QStringLiteral("ok"));
    }
    // The second pass runs only for the full run into an empty store.
    if (stored > 0 || stopAt > 0)
        return;

    // The same file again adds no order: the indexes stay all along.
    TNoticeLog again;
    TCSVReader second(dir.filePath("long.csv"), store.File(), &again);
    int indexesAtUpdate2500 = -1;
    // The second pass only updates, so at 2500 updates both indexes must still be there.
    again.Also = [&](quint8 kind, int value) {
        if (kind == ImportUpdated && value == 2500)
            indexesAtUpdate2500 = indexes();
    };
    second.Execute();
    QCOMPARE(second.ErrorText(), QString());
    QCOMPARE(second.UpdateCount(), lines);
    QCOMPARE(indexesAtUpdate2500, 2);
}

void tst_CSVReader::positionRunsToTheWhole_data()
{
    QTest::addColumn<int>("form");
    QTest::newRow("CSV: several blocks of the file") << int(TExportGenerator::FormCsv);
    QTest::newRow("xlsx: several chunks of the sheet") << int(TExportGenerator::FormXlsx);
}

void tst_CSVReader::positionRunsToTheWhole()
{
    QFETCH(int, form);
    QTemporaryDir dir;
    TExportGenerator::TOptions options;
    options.Count = 3000;
    options.Layout = TExportGenerator::Layout2025;
    options.Form = TExportGenerator::TForm(form);
    const QString path = dir.filePath(form == TExportGenerator::FormCsv ? "orders.csv" : "orders.xlsx");
    QVERIFY(TExportGenerator::Write(path, options));
    TTestStore store;
    TPositionLog log;
    TCSVReader reader(path, store.File(), &log);
    // An interval of 0 reports every step, so several positions come in.
    reader.SetProgressInterval(0); // every step heard
    reader.Execute();
    QCOMPARE(reader.NewCount(), 3000);

    // It moves during the run, only forwards, and ends at the whole.
    QVERIFY2(log.Read.size() >= 3, qPrintable(QString::number(log.Read.size())));
    const qint64 total = log.Totals.first();
    // Every report carries the same total, which for CSV is the file size; for xlsx, the total is
    // not compared with the file size.
    QCOMPARE(log.Totals, QList<qint64>(log.Read.size(), total));
    if (form == TExportGenerator::FormCsv)
        QCOMPARE(total, QFileInfo(path).size());
    // The first position falls strictly inside the whole, positions only increase, and the last
    // one equals the total.
    QVERIFY(log.Read.first() > 0 && log.Read.first() < total);
    for (qsizetype i = 1; i < log.Read.size(); ++i)
        QVERIFY(log.Read[i] > log.Read[i - 1]);
    QCOMPARE(log.Read.last(), total);
}

void tst_CSVReader::throttledPositionEndsWithTheLast_data()
{
    QTest::addColumn<QString>("end");
    QTest::newRow("read to the end") << "whole";
    QTest::newRow("stopped midway") << "stopped";
    QTest::newRow("failed at the first order") << "failed";
}

void tst_CSVReader::throttledPositionEndsWithTheLast()
{
    QFETCH(QString, end);
    QTemporaryDir dir;
    TExportGenerator::TOptions options;
    options.Count = 3000;
    options.Layout = TExportGenerator::Layout2025;
    const QString path = dir.filePath("orders.csv");
    QVERIFY(TExportGenerator::Write(path, options));
    // Each call builds its own fresh store, so the two runs do not share orders.
    const auto run = [&](int intervalMs, TPositionLog& log) {
        TTestStore store;
        TCSVReader reader(path, store.File(), &log);
        // A negative value keeps the reader's default interval.
        if (intervalMs >= 0)
            reader.SetProgressInterval(intervalMs);
        if (end == "failed")
            reader.SetStoreSetup([](TSqliteDatabase& db) { db.Exec(QStringLiteral("pragma query_only = 1")); });
        log.OnCount = [&](const TImportCounts& counts) {
            // Sleeps 100 µs on each count so the run lasts long enough for throttling to drop
            // reports.
            QThread::usleep(100); // a store slow enough for the interval to matter
            if (end == "stopped" && counts.New == 1500)
                reader.RequestStop();
        };
        reader.Execute();
        QCOMPARE(reader.ErrorText().isEmpty(), end != "failed");
        QCOMPARE(reader.Stopped(), end == "stopped");
        QCOMPARE(reader.NewCount(), end == "whole" ? 3000 : end == "stopped" ? 1500 : 0);
    };
    TPositionLog every, throttled;
    run(0, every);
    run(-1, throttled); // the default interval
    // A failing QCOMPARE inside the lambda returns only from the lambda, so the test stops here
    // instead.
    if (QTest::currentTestFailed())
        return;
    QVERIFY(!every.Read.isEmpty());
    const qint64 size = QFileInfo(path).size();
    // Only a full run reaches the file size; a stopped or failed run ends somewhere after the
    // start and before the end.
    if (end == "whole")
        QCOMPARE(every.Read.last(), size);
    else
        QVERIFY(every.Read.last() > 0 && every.Read.last() < size);

    // The run ends with the last position it reached, however soon after the one before it ended.
    QVERIFY(!throttled.Read.isEmpty());
    // The throttled run's last report must be the same position the unthrottled run ended at.
    QCOMPARE(throttled.Read.last(), every.Read.last());
    QVERIFY(throttled.Read.size() <= every.Read.size());
    // Before that, at most one an interval (from the start on), only forwards.
    for (qsizetype i = 0; i + 1 < throttled.Read.size(); ++i) {
        // The gap to the report before, measured from the run's start for the first report; it may
        // be at most one millisecond short of the default interval. The last report is left out,
        // because it may come sooner.
        const qint64 gap = throttled.At[i] - (i > 0 ? throttled.At[i - 1] : 0);
        QVERIFY2(gap >= (TWorkerProgress::DefaultIntervalMs - 1) * 1000000LL, qPrintable(QString::number(gap)));
        QVERIFY(throttled.Read[i + 1] > throttled.Read[i]);
    }
}

QTEST_GUILESS_MAIN(tst_CSVReader)
#include "tst_CSVReader.moc"
