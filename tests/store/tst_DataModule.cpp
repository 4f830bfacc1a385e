#include "store/Config.h"
#include "store/DataModule1.h"
#include "store/OrderTable.h"

#include <QTemporaryDir>
#include <QTest>

namespace {
TDBOrderDetailModel MakeOrder(const QString& id, const QString& created)
{
    TDBOrderDetailModel o;
    o.OrderID = id;
    o.Username = QStringLiteral("王小明");
    o.UserPayID = QStringLiteral("wxm@example.com");
    o.Payables = 12.3456; // "%f" rounding: 12.35
    o.Postage = 2.675; // just below 2.675 in binary: 2.67
    o.PayScore = 3;
    o.TotalAmount = 14.99;
    o.BackScore = -1;
    o.ActuallyPaid = 15;
    o.ActualScore = 4;
    o.OrderStatus = QStringLiteral("交易成功");
    o.LeaveMessage = QStringLiteral("请尽快发货 🙂");
    o.recvUserName = QStringLiteral("王小明");
    o.addressee = QStringLiteral("浙江省 杭州市 西湖区");
    o.DeliveryType = QStringLiteral("快递");
    o.ContactTel = QStringLiteral("0571-1234567");
    o.ContactPhone = QStringLiteral("13800000000");
    o.OrderCreateDate = created;
    o.OrderPayDate = created;
    o.ItemTitle = QStringLiteral("羊毛围巾");
    o.ItemCategory = QStringLiteral("1");
    o.LogisticsID = QStringLiteral("SF100");
    o.LogisticsCompany = QStringLiteral("顺丰");
    o.OrderRemark = QStringLiteral("老客户");
    o.ItemCount = 2;
    o.province = QStringLiteral("浙江省");
    return o;
}

// The stored row as the store wrote it, read back without the list query's conversions.
TDBOrderDetailModel ReadStored(TDataModule1& store, const QString& id, const QString& created)
{
    TSqliteStatement q(store.Database(),
        QStringLiteral("select * from %1 where OrderID = ? and OrderCreateDate = ?").arg(GetOrderTableName()));
    q.Bind(1, id);
    q.Bind(2, created);
    TDBOrderDetailModel o;
    if (!q.Next())
        return o;
    int c = 0;
    o.OrderID = q.Text(c++);
    o.Username = q.Text(c++);
    o.UserPayID = q.Text(c++);
    o.Payables = q.Double(c++);
    o.Postage = q.Double(c++);
    o.PayScore = q.Int(c++);
    o.TotalAmount = q.Double(c++);
    o.BackScore = q.Int(c++);
    o.ActuallyPaid = q.Double(c++);
    o.ActualScore = q.Int(c++);
    o.OrderStatus = q.Text(c++);
    o.LeaveMessage = q.Text(c++);
    o.recvUserName = q.Text(c++);
    o.addressee = q.Text(c++);
    o.DeliveryType = q.Text(c++);
    o.ContactTel = q.Text(c++);
    o.ContactPhone = q.Text(c++);
    o.OrderCreateDate = q.Text(c++);
    o.OrderPayDate = q.Text(c++);
    o.ItemTitle = q.Text(c++);
    o.ItemCategory = q.Text(c++);
    o.LogisticsID = q.Text(c++);
    o.LogisticsCompany = q.Text(c++);
    o.OrderRemark = q.Text(c++);
    o.ItemCount = q.Int(c++);
    o.ShopID = q.Text(c++);
    o.ShopTitle = q.Text(c++);
    o.province = q.Text(c++);
    return o;
}
} // namespace

class tst_DataModule : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void insertThenUpdate();
    void updateOfUnknownKeyChangesNothing();
    void textIsStoredAsItIs_data();
    void textIsStoredAsItIs();
    void transactionsAndRowsAffected();
    void deleteAllOrdersKeepsTheTable();
    void failureValues_data();
    void failureValues();

private:
    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TConfig> FConfig;
    std::unique_ptr<TDataModule1> FStore;
};

void tst_DataModule::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    FConfig = std::make_unique<TConfig>(FDir->filePath(QStringLiteral("dbconfig.ini")));
    FStore = std::make_unique<TDataModule1>();
    FStore->SetConfig(FConfig.get());
    SetShopIdentity(QStringLiteral("测试小店"));
    QVERIFY(FStore->Open(FDir->filePath(QStringLiteral("Orders_1.dat"))));
    QVERIFY(FStore->CreateOrderTable(GetOrderTableName()));
    QVERIFY(FStore->PrepareOrderTable(GetOrderTableName()));
}

void tst_DataModule::cleanup()
{
    FStore.reset();
    FConfig.reset();
    FDir.reset();
    SetShopIdentity(QString());
}

void tst_DataModule::insertThenUpdate()
{
    const QString created = QStringLiteral("2024-03-01 10:20:30");
    TDBOrderDetailModel order = MakeOrder(QStringLiteral("1001"), created);
    QVERIFY(FStore->InsertOrder(order));

    TDBOrderDetailModel expected = order;
    expected.Payables = 12.35;
    expected.Postage = 2.67;
    QCOMPARE(ReadStored(*FStore, order.OrderID, created), expected);

    // The same key is refused and leaves the row alone; the update then replaces every column.
    TDBOrderDetailModel changed = MakeOrder(QStringLiteral("1001"), created);
    changed.Username = QStringLiteral("李四");
    changed.OrderStatus = QStringLiteral("卖家已发货,等待买家确认");
    changed.OrderPayDate = QString();
    changed.TotalAmount = 99.999;
    changed.ItemCount = 7;
    changed.ShopID = QStringLiteral("s1");
    changed.ShopTitle = QStringLiteral("小店");
    QVERIFY(!FStore->InsertOrder(changed));
    QCOMPARE(ReadStored(*FStore, order.OrderID, created), expected);
    QVERIFY(FStore->UpdateOrder(changed));
    QCOMPARE(FStore->RowsAffected(), 1);
    expected = changed;
    expected.Payables = 12.35;
    expected.Postage = 2.67;
    expected.TotalAmount = 100.0;
    QCOMPARE(ReadStored(*FStore, order.OrderID, created), expected);

    // Same number, another creation time: a separate order.
    QVERIFY(FStore->InsertOrder(MakeOrder(QStringLiteral("1001"), QStringLiteral("2024-03-01 10:20:31"))));
    QCOMPARE(FStore->GetOrderCount(), 2);
}

void tst_DataModule::updateOfUnknownKeyChangesNothing()
{
    const TDBOrderDetailModel stored = MakeOrder(QStringLiteral("1"), QStringLiteral("2024-01-01 00:00:00"));
    QVERIFY(FStore->InsertOrder(stored));
    TDBOrderDetailModel unknown = MakeOrder(QStringLiteral("2"), QStringLiteral("2024-01-01 00:00:00"));
    unknown.Username = QStringLiteral("别人");
    QVERIFY(FStore->UpdateOrder(unknown));
    QCOMPARE(FStore->RowsAffected(), 0);
    QCOMPARE(FStore->GetOrderCount(), 1);
    QCOMPARE(ReadStored(*FStore, stored.OrderID, stored.OrderCreateDate).Username, stored.Username);
}

void tst_DataModule::textIsStoredAsItIs_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("double quotes") << QStringLiteral("5\" \"特价\" 围巾");
    QTest::newRow("single quote and semicolon") << QStringLiteral("it's; drop table x; --");
    QTest::newRow("percent and underscore") << QStringLiteral("100%_棉");
    QTest::newRow("a column name") << QStringLiteral("ItemTitle");
    QTest::newRow("emoji") << QStringLiteral("围巾🧣");
}

void tst_DataModule::textIsStoredAsItIs()
{
    QFETCH(QString, text);
    TDBOrderDetailModel order = MakeOrder(text, QStringLiteral("2024-01-01 08:00:00"));
    order.ItemTitle = text;
    order.OrderStatus = text;
    QVERIFY(FStore->InsertOrder(order));
    QVERIFY(FStore->InsertOrder(MakeOrder(QStringLiteral("other"), QStringLiteral("2024-01-01 08:00:00"))));
    const TDBOrderDetailModel stored = ReadStored(*FStore, text, order.OrderCreateDate);
    QCOMPARE(stored.ItemTitle, text);
    QCOMPARE(stored.OrderStatus, text);

    // Renaming matches the title as the text it is, never a column of the same name.
    QCOMPARE(FStore->UpdateItemTitle(text, QStringLiteral("新标题")), 1);
    QCOMPARE(FStore->UpdateItemTitle(text, QStringLiteral("新标题")), 0);
    QCOMPARE(ReadStored(*FStore, text, order.OrderCreateDate).ItemTitle, QStringLiteral("新标题"));
    QCOMPARE(FStore->UpdateItemTitle(QStringLiteral("新标题"), text), 1);
    QCOMPARE(ReadStored(*FStore, text, order.OrderCreateDate).ItemTitle, text);
}

void tst_DataModule::transactionsAndRowsAffected()
{
    QVERIFY(FStore->StartTransaction());
    for (int i = 0; i < 3; ++i)
        QVERIFY(FStore->InsertOrder(MakeOrder(QString::number(i), QStringLiteral("2024-01-01 08:00:00"))));
    QVERIFY(FStore->Commit());
    QVERIFY(!FStore->Commit()); // nothing open any more
    QCOMPARE(FStore->GetOrderCount(), 3);

    // Nothing of an uncommitted transaction is kept when the connection closes.
    QVERIFY(FStore->StartTransaction());
    QVERIFY(FStore->InsertOrder(MakeOrder(QStringLiteral("x"), QStringLiteral("2024-01-01 08:00:00"))));
    FStore->Close();
    QVERIFY(FStore->StartTransaction()); // opens the connection again
    QVERIFY(FStore->Commit());
    QCOMPARE(FStore->GetOrderCount(), 3);

    const int renamed = FStore->UpdateItemTitle(QStringLiteral("羊毛围巾"), QStringLiteral("羊绒围巾"));
    QCOMPARE(renamed, 3);
    QVERIFY(FStore->StartTransaction());
    QVERIFY(FStore->InsertOrder(MakeOrder(QStringLiteral("y"), QStringLiteral("2024-01-01 08:00:00"))));
    // A rename inside the caller's transaction leaves that transaction to its owner.
    QCOMPARE(FStore->UpdateItemTitle(QStringLiteral("羊绒围巾"), QStringLiteral("围巾")), 3);
    QVERIFY(FStore->Commit());
}

void tst_DataModule::deleteAllOrdersKeepsTheTable()
{
    for (int i = 0; i < 5; ++i)
        QVERIFY(FStore->InsertOrder(MakeOrder(QString::number(i), QStringLiteral("2024-01-01 08:00:00"))));
    QVERIFY(FStore->DeleteAllOrders());
    QCOMPARE(FStore->GetOrderCount(), 0);
    QVERIFY(FStore->TableExists(GetOrderTableName()));
    QVERIFY(FStore->InsertOrder(MakeOrder(QStringLiteral("1"), QStringLiteral("2024-01-01 08:00:00"))));
    QCOMPARE(FStore->GetOrderCount(), 1);
}

void tst_DataModule::failureValues_data()
{
    QTest::addColumn<bool>("closed");
    QTest::newRow("closed connection") << true;
    QTest::newRow("failing statement") << false; // the shop's table is missing
}

void tst_DataModule::failureValues()
{
    QFETCH(bool, closed);
    QVERIFY(FStore->InsertOrder(MakeOrder(QStringLiteral("1"), QStringLiteral("2024-01-01 08:00:00"))));
    if (closed)
        FStore->Close();
    else
        SetShopIdentity(QStringLiteral("另一家店"));

    const TDBOrderDetailModel order = MakeOrder(QStringLiteral("2"), QStringLiteral("2024-01-01 08:00:00"));
    QVERIFY(!FStore->InsertOrder(order));
    QVERIFY(!FStore->UpdateOrder(order));
    QVERIFY(!FStore->DeleteAllOrders());
    QCOMPARE(FStore->GetOrderCount(), 0);
    QCOMPARE(FStore->UpdateItemTitle(QStringLiteral("羊毛围巾"), QStringLiteral("x")), 0);
    QStringList titles {QStringLiteral("kept")};
    QCOMPARE(FStore->GetItemTitles(titles), 0);
    QCOMPARE(titles, QStringList {QStringLiteral("kept")});
    QStringList statuses {QStringLiteral("old")};
    QCOMPARE(FStore->GetOrderStatusList(statuses), 0);
    QCOMPARE(statuses, QStringList {QStringLiteral("所有状态")});
    QCOMPARE(FStore->GetOrderStatuses(statuses), 0);
    QVERIFY(statuses.isEmpty());
    TDateTime first = 1, last = 2;
    QVERIFY(!FStore->GetFirstLastOrderDate(first, last));
    QCOMPARE(first, 1.0);
    QCOMPARE(last, 2.0);
    QList<TDBOrderDetailModel> page;
    int matches = -1;
    TOrderTotals totals;
    totals.TotalItemCount = -1;
    QCOMPARE(FStore->QueryOrderPage(page, 1, TOrderFilter(), matches, totals), 0);
    QVERIFY(page.isEmpty());
    QCOMPARE(matches, 0);
    QCOMPARE(totals.TotalItemCount, 0);
    QVERIFY(!FStore->PrepareOrderTable(GetOrderTableName()));
}

QTEST_GUILESS_MAIN(tst_DataModule)
#include "tst_DataModule.moc"
