#include "export/CSVWriter.h"
#include "export/ExportQuery.h"
#include "import/CSVReader.h"
#include "store/DataModuleFixture.h"

#include <QFile>
#include <QLocale>
#include <QTest>

Q_DECLARE_METATYPE(TExportFormat)

namespace {
// Every order of a shop's table as stored, by order number.
QList<TDBOrderDetailModel> storedOrders(TDataModule1& store, const QString& table)
{
    QList<TDBOrderDetailModel> orders;
    TSqliteStatement q(store.Database(), QStringLiteral("select * from %1 order by OrderID").arg(table));
    while (q.Next())
        orders << ReadStoredRow(q);
    return orders;
}

QString valueText(const TOrderField& f, const TDBOrderDetailModel& o)
{
    switch (f.Form) {
    case TValueForm::Integer:
        return QString::number(f.Integer(o));
    case TValueForm::Money:
        return QString::number(f.Money(o), 'g', 17);
    default:
        return f.Text(o);
    }
}

// The exported fields of the orders whose numbers are given that came back different, one line each.
QStringList differences(
    const QList<TDBOrderDetailModel>& before, const QList<TDBOrderDetailModel>& after, const QStringList& orderIds)
{
    QStringList found;
    for (const TDBOrderDetailModel& b : before) {
        if (!orderIds.contains(b.OrderID))
            continue;
        const auto a = std::find_if(
            after.cbegin(), after.cend(), [&b](const TDBOrderDetailModel& o) { return o.OrderID == b.OrderID; });
        if (a == after.cend()) {
            found << b.OrderID + QStringLiteral(": missing");
            continue;
        }
        for (const TOrderField* f : ExportFields())
            if (!f->Equal(b, *a))
                found << QStringLiteral("%1 %2: [%3] came back as [%4]")
                             .arg(b.OrderID, f->ExportCaption, valueText(*f, b), valueText(*f, *a));
    }
    return found;
}

// The awkward values sellers' stores hold. Orders 1 and 2 hold nothing the import's cleaning takes away;
// order 3 holds what the marketplace's own files never carry (quotes, commas, apostrophes), stored by an
// edit or an earlier version; order 4 a message with a CR LF line end, as buyers' phones write them.
struct TAwkwardStore : TStoreFixture
{
    const QStringList Plain {QStringLiteral("35153131473293579"), QStringLiteral("476986307938527182")};
    const QStringList Punctuation {QStringLiteral("35153131473293581")};
    const QStringList CarriageReturn {QStringLiteral("35153131473293582")};

    bool Fill()
    {
        if (!Open())
            return false;
        TDBOrderDetailModel o1 = MakeOrder(Plain[0], QStringLiteral("2019-12-31 23:59:59"));
        o1.ItemTitle = QStringLiteral("羊毛围巾 加厚 🧣");
        o1.LeaveMessage = QStringLiteral("请尽快发货\n周末不在家\n\n谢谢");
        o1.OrderPayDate = QStringLiteral("2020-01-01 00:00:01");
        o1.Payables = 12.34;
        o1.Postage = 0.01;
        o1.TotalAmount = 99999999.99;
        o1.ActuallyPaid = 1234567.89;
        o1.BackScore = -3;
        o1.ItemCount = 0;
        o1.addressee = QStringLiteral("内蒙古自治区 呼和浩特市 新城区");
        o1.province = QStringLiteral("内蒙古");
        o1.OrderRemark = QStringLiteral("𠮷野家 老客户");

        // Texts a spreadsheet would run as formulas, written after a guard; an unpaid order.
        TDBOrderDetailModel o2 = MakeOrder(Plain[1], QStringLiteral("2014-01-05 08:03:07"));
        o2.OrderPayDate.clear();
        o2.ItemTitle = QStringLiteral("=1+1");
        o2.Username = QStringLiteral("@小明");
        o2.LeaveMessage = QStringLiteral("-5折 请改价");
        o2.ContactPhone = QStringLiteral("+86 13800000000");
        o2.OrderRemark = QStringLiteral("=HYPERLINK(1)");
        o2.OrderStatus = QStringLiteral("等待买家付款");
        o2.ActuallyPaid = 0;
        o2.TotalAmount = 0.3;
        o2.addressee = QStringLiteral("海外 Singapore");
        o2.province = QStringLiteral("海外");

        TDBOrderDetailModel o3 = MakeOrder(Punctuation[0], QStringLiteral("2019-03-06 09:05:07"));
        o3.ItemTitle = QStringLiteral("羊毛围巾 \"加厚\"");
        o3.LeaveMessage = QStringLiteral("请发顺丰,不要圆通");
        o3.Username = QStringLiteral("tom's shop");
        o3.OrderRemark = QStringLiteral("'已备注");
        o3.province = QStringLiteral("浙江");

        TDBOrderDetailModel o4 = MakeOrder(CarriageReturn[0], QStringLiteral("2019-03-06 09:05:08"));
        o4.LeaveMessage = QStringLiteral("周末不在家\r\n谢谢");
        o4.province = QStringLiteral("浙江");

        for (const TDBOrderDetailModel& o : {o1, o2, o3, o4})
            if (!Store.InsertOrder(o))
                return false;
        return true;
    }
};
} // namespace

/// Our own export read back by our own import, into a shop of its own: every field the export writes comes
/// back as it was, in every format and whatever locale the seller's desktop shows dates and amounts in.
class tst_ExportRoundTrip : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void everyExportedFieldComesBack_data();
    void everyExportedFieldComesBack();
};

void tst_ExportRoundTrip::cleanup()
{
    QLocale::setDefault(QLocale::c());
}

void tst_ExportRoundTrip::everyExportedFieldComesBack_data()
{
    QTest::addColumn<TExportFormat>("format");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("locale");
    const std::tuple<const char*, TExportFormat, const char*> formats[] = {
        {"GBK CSV", TExportFormat::CsvGbk, "orders.csv"},
        {"UTF-8 CSV", TExportFormat::CsvUtf8, "orders.csv"},
        {"workbook", TExportFormat::Xlsx, "orders.xlsx"},
    };
    for (const auto& [name, format, file] : formats)
        for (const char* locale : {"C", "zh_CN", "de_DE", "en_US"})
            QTest::addRow("%s, %s", name, locale) << format << QString::fromLatin1(file) << QString::fromLatin1(locale);
}

void tst_ExportRoundTrip::everyExportedFieldComesBack()
{
    QFETCH(TExportFormat, format);
    QFETCH(QString, file);
    QFETCH(QString, locale);
    const QLocale display(locale);
    QLocale::setDefault(display);

    SetShopIdentity(QStringLiteral("TEST"));
    TAwkwardStore shop;
    QVERIFY(shop.Fill());
    const QList<TDBOrderDetailModel> before = storedOrders(shop.Store, GetOrderTableName());
    QCOMPARE(before.size(), 4);

    const QString path = shop.Dir.filePath(file);
    TCSVWriter writer(
        path, ExportCaptions(), BuildExportSQL(TExportChoice(), GetOrderTableName()), shop.File(), format);
    writer.Execute();
    QCOMPARE(writer.ErrorText(), QString());
    QCOMPARE(writer.WrittenCount(), 4);
    if (format != TExportFormat::Xlsx) {
        // The formula guard is there to be taken off again.
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(written.readAll().contains("\"'=1+1\","));
    }

    SetShopIdentity(QStringLiteral("NEWSHOP"));
    const QString newStore = shop.Dir.filePath(QStringLiteral("new.dat"));
    TCSVReader reader(path, newStore);
    reader.SetLocale(display);
    reader.Execute();
    SetShopIdentity(QStringLiteral("TEST"));
    QCOMPARE(reader.ErrorText(), QString());
    QCOMPARE(reader.NewCount(), 4);
    QCOMPARE(reader.FailCount(), 0);

    TDataModule1 imported;
    QVERIFY(imported.Open(newStore));
    const QList<TDBOrderDetailModel> after = storedOrders(imported, GetOrderTableName(QStringLiteral("NEWSHOP")));
    QCOMPARE(after.size(), 4);
    // Two rules of the import change what comes back, on purpose: its cleaning takes every double quote, comma
    // and apostrophe out of a value (what older copies of the program reading the same store rely on), and a
    // CSV value's CR LF is read as LF, so a message looks the same whichever system the buyer typed it on.
    QList<TDBOrderDetailModel> expected = before;
    for (TDBOrderDetailModel& o : expected) {
        if (shop.Punctuation.contains(o.OrderID)) {
            for (QString* text : {&o.ItemTitle, &o.LeaveMessage, &o.Username, &o.OrderRemark})
                text->remove(QLatin1Char('"')).remove(QLatin1Char(',')).remove(QLatin1Char('\''));
        }
        if (shop.CarriageReturn.contains(o.OrderID) && format != TExportFormat::Xlsx)
            o.LeaveMessage.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    }
    QCOMPARE(differences(expected, after, shop.Plain + shop.Punctuation + shop.CarriageReturn).join(QLatin1Char('\n')),
        QString());
}

QTEST_GUILESS_MAIN(tst_ExportRoundTrip)
#include "tst_ExportRoundTrip.moc"
