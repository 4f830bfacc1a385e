/*
 * Tests the order store's writes and its simple reads against a store file that a fixture opens
 * anew for every test. It covers keyed inserts and updates, partial field sets, text stored byte
 * for byte, transactions, clearing, the values each call returns on failure, distinct and trimmed
 * lists, title counts, date bounds, two shops in one file, and a one-time conversion of GBK text.
 * QtTest wraps each test slot in init and cleanup: init sets the shop identity before making the
 * fixture, and cleanup drops the fixture before clearing the identity. The identity chooses the
 * table that GetOrderTableName names, so changing it during a test points the same store at
 * another shop's table.
 */
#include "DataModuleFixture.h"
#include "base/TextCodec.h"

#include <QFileInfo>
#include <QSet>
#include <QTest>

// QtTest runs these private slots in declaration order, and each _data slot supplies the rows for
// the slot of the same name without that suffix.
class tst_DataModule : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void insertThenUpdate();
    void updateOfUnknownKeyFails();
    void someFieldsOnly();
    void textIsStoredAsItIs_data();
    void textIsStoredAsItIs();
    void transactionsAndRowsAffected();
    void deleteAllOrdersKeepsTheTable();
    void failureValues_data();
    void failureValues();
    void listsAreDistinctAndTrimmed_data();
    void listsAreDistinctAndTrimmed();
    void itemTitleCounts_data();
    void itemTitleCounts();
    void firstLastOrderDate_data();
    void firstLastOrderDate();
    void twoShopsInOneFile();
    void gbkTableIsConvertedOnce_data();
    void gbkTableIsConvertedOnce();

private:
    // Owns the store file and its open connection for one test; it is reset in cleanup.
    std::unique_ptr<TStoreFixture> FFixture;
    // Points into FFixture, so it is valid only between init and the reset in cleanup.
    TDataModule1* FStore = nullptr;
};

void tst_DataModule::init()
{
    // Set before the fixture opens, because the table name the store works on comes from this
    // identity.
    SetShopIdentity(QStringLiteral("测试小店"));
    FFixture = std::make_unique<TStoreFixture>();
    FStore = &FFixture->Store;
    QVERIFY(FFixture->Open());
}

void tst_DataModule::cleanup()
{
    // The fixture goes first and the identity is cleared afterwards, so the next test starts from
    // no identity at all.
    FFixture.reset();
    SetShopIdentity(QString());
}

void tst_DataModule::insertThenUpdate()
{
    const QString created = QStringLiteral("2024-03-01 10:20:30");
    TDBOrderDetailModel order = MakeOrder(QStringLiteral("1001"), created);
    QVERIFY(FStore->InsertOrder(order));

    // The expectation is the order as made, except for the two amounts set below, which are read
    // back as the stored, cent-rounded values.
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
    // A clash on the key reports wrKeyExists instead of a plain failure, which lets a caller tell
    // a duplicate from an error.
    QCOMPARE(FStore->InsertOrder(changed).Kind, TWriteResult::wrKeyExists);
    QCOMPARE(ReadStored(*FStore, order.OrderID, created), expected);
    QVERIFY(FStore->UpdateOrder(changed));
    // RowsAffected reports the rows changed by the last write: here one, because the stored row
    // differed.
    QCOMPARE(FStore->RowsAffected(), 1);
    expected = changed;
    expected.Payables = 12.35;
    expected.Postage = 2.67;
    // 99.999 is stored rounded to cents, so 100.0 is read back.
    expected.TotalAmount = 100.0;
    QCOMPARE(ReadStored(*FStore, order.OrderID, created), expected);
    // The same record again (a file imported twice): done, with nothing to change.
    QVERIFY(FStore->UpdateOrder(changed));
    QCOMPARE(FStore->RowsAffected(), 0);
    QCOMPARE(ReadStored(*FStore, order.OrderID, created), expected);

    // Same number, another creation time: a separate order.
    QVERIFY(FStore->InsertOrder(MakeOrder(QStringLiteral("1001"), QStringLiteral("2024-03-01 10:20:31"))));
    // Two rows now share order number 1001, so the key is the order number together with the
    // creation time.
    QCOMPARE(FStore->GetOrderCount(), 2);
}

void tst_DataModule::updateOfUnknownKeyFails()
{
    const TDBOrderDetailModel stored = MakeOrder(QStringLiteral("1"), QStringLiteral("2024-01-01 00:00:00"));
    QVERIFY(FStore->InsertOrder(stored));
    // Also when the unknown order carries the stored one's values: nothing matched, so nothing was updated.
    for (const QString& name : {QStringLiteral("别人"), stored.Username}) {
        TDBOrderDetailModel unknown = MakeOrder(QStringLiteral("2"), QStringLiteral("2024-01-01 00:00:00"));
        unknown.Username = name;
        const TWriteResult result = FStore->UpdateOrder(unknown);
        // wrFailed with Code 0 and no database failure means no row matched; failureValues shows
        // what a real database failure returns.
        QCOMPARE(result.Kind, TWriteResult::wrFailed);
        QCOMPARE(result.Code, 0);
        QVERIFY(!result.IsDatabaseFailure());
    }
    QCOMPARE(FStore->GetOrderCount(), 1);
    // The stored row keeps its name after both failed updates.
    QCOMPARE(ReadStored(*FStore, stored.OrderID, stored.OrderCreateDate).Username, stored.Username);
}

void tst_DataModule::someFieldsOnly()
{
    // An export that lacks columns: its new orders hold NULL there, its stored orders keep what they hold.
    TOrderFieldSet fields = AllOrderFields();
    // These six columns are removed from the field set, and the writes below then treat the export
    // as lacking them.
    for (const char* column : {"Username", "recvUserName", "addressee", "province", "PayScore", "Postage"})
        fields.reset(TOrderFields::ByColumn(QLatin1String(column))->Index);
    const QString created = QStringLiteral("2024-03-01 10:20:30");
    QVERIFY(FStore->InsertOrder(MakeOrder(QStringLiteral("1"), created), fields));
    // Checked in SQL, so that NULL can be told apart from any value the model reads back.
    TSqliteStatement nulls(FStore->Database(),
        QStringLiteral("select Username is null, addressee is null, province is null, PayScore is null, "
                       "Postage is null, OrderStatus is null, TotalAmount is null from %1 where OrderID = '1'")
            .arg(GetOrderTableName()));
    QVERIFY(nulls.Next());
    // The first five selected columns were left out of the field set and must be NULL; OrderStatus
    // and TotalAmount were written and must not be.
    for (int column = 0; column < 5; ++column)
        QCOMPARE(nulls.Int(column), 1);
    QCOMPARE(nulls.Int(5), 0);
    QCOMPARE(nulls.Int(6), 0);

    const TDBOrderDetailModel stored = MakeOrder(QStringLiteral("2"), created);
    QVERIFY(FStore->InsertOrder(stored));
    // The later record blanks every omitted field, so any of them leaking into the update would
    // show in the checks below.
    TDBOrderDetailModel later = MakeOrder(QStringLiteral("2"), created);
    later.Username.clear();
    later.recvUserName.clear();
    later.addressee.clear();
    later.province.clear();
    later.PayScore = 0;
    later.Postage = 0;
    later.OrderStatus = QStringLiteral("交易成功");
    later.TotalAmount = 77.5;
    // Only the columns in fields are written: status and amount change, and the omitted ones keep
    // what was stored.
    QVERIFY(FStore->UpdateOrder(later, fields));
    QCOMPARE(FStore->RowsAffected(), 1);
    TDBOrderDetailModel expected = ReadStored(*FStore, stored.OrderID, created);
    QCOMPARE(expected.OrderStatus, later.OrderStatus);
    QCOMPARE(expected.TotalAmount, 77.5);
    QCOMPARE(expected.Username, stored.Username);
    QCOMPARE(expected.recvUserName, stored.recvUserName);
    QCOMPARE(expected.addressee, stored.addressee);
    QCOMPARE(expected.province, stored.province);
    QCOMPARE(expected.PayScore, stored.PayScore);
    QCOMPARE(expected.Postage, 2.67); // as stored, rounded to cents
    // Again: nothing to change, still done; then every field, as a classic export writes them.
    QVERIFY(FStore->UpdateOrder(later, fields));
    QCOMPARE(FStore->RowsAffected(), 0);
    // With no field set every column is written, so the blank Username now replaces the stored
    // name.
    QVERIFY(FStore->UpdateOrder(later));
    QCOMPARE(ReadStored(*FStore, stored.OrderID, created).Username, QString());
}

// The rows carry quotes, SQL syntax, LIKE wildcard characters, a column name and a character
// outside the Basic Multilingual Plane, and each must survive storage unchanged.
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
    // The text is also the order number, so it goes into the key column as well and must still
    // find its row.
    TDBOrderDetailModel order = MakeOrder(text, QStringLiteral("2024-01-01 08:00:00"));
    order.ItemTitle = text;
    order.OrderStatus = text;
    QVERIFY(FStore->InsertOrder(order));
    // A second order with the default title makes sure the renames below match only the first
    // order.
    QVERIFY(FStore->InsertOrder(MakeOrder(QStringLiteral("other"), QStringLiteral("2024-01-01 08:00:00"))));
    const TDBOrderDetailModel stored = ReadStored(*FStore, text, order.OrderCreateDate);
    QCOMPARE(stored.ItemTitle, text);
    QCOMPARE(stored.OrderStatus, text);

    // Renaming matches the title as the text it is, never a column of the same name.
    QCOMPARE(FStore->UpdateItemTitle(text, QStringLiteral("新标题")), 1);
    QCOMPARE(FStore->UpdateItemTitle(text, QStringLiteral("新标题")), 0);
    QCOMPARE(ReadStored(*FStore, text, order.OrderCreateDate).ItemTitle, QStringLiteral("新标题"));
    // Renaming back returns the original text, so the new title is stored as plain text too.
    QCOMPARE(FStore->UpdateItemTitle(QStringLiteral("新标题"), text), 1);
    QCOMPARE(ReadStored(*FStore, text, order.OrderCreateDate).ItemTitle, text);
}

void tst_DataModule::transactionsAndRowsAffected()
{
    {
        // StartTransaction returns a guard that tests false when no transaction could be started;
        // Commit ends it.
        auto transaction = FStore->StartTransaction();
        QVERIFY(transaction);
        for (int i = 0; i < 3; ++i)
            QVERIFY(FStore->InsertOrder(MakeOrder(QString::number(i), QStringLiteral("2024-01-01 08:00:00"))));
        QVERIFY(transaction->Commit());
        QVERIFY(!transaction->Commit()); // nothing open any more
    }
    QCOMPARE(FStore->GetOrderCount(), 3);

    // A transaction that is not committed is undone: by its guard, or when the connection closes.
    {
        // The guard leaves its scope without Commit, and the insert of x must be gone.
        auto transaction = FStore->StartTransaction();
        QVERIFY(FStore->InsertOrder(MakeOrder(QStringLiteral("x"), QStringLiteral("2024-01-01 08:00:00"))));
    }
    QCOMPARE(FStore->GetOrderCount(), 3);
    {
        auto transaction = FStore->StartTransaction();
        QVERIFY(FStore->InsertOrder(MakeOrder(QStringLiteral("x"), QStringLiteral("2024-01-01 08:00:00"))));
        // The connection closes while a transaction is open, and the guard is destroyed
        // afterwards, when its connection is already gone.
        FStore->Close();
    }
    auto reopened = FStore->StartTransaction(); // opens the connection again
    QVERIFY(reopened && reopened->Commit());
    QCOMPARE(FStore->GetOrderCount(), 3);

    // The three committed orders carry this title from MakeOrder, so the rename changes three
    // rows.
    const int renamed = FStore->UpdateItemTitle(QStringLiteral("羊毛围巾"), QStringLiteral("羊绒围巾"));
    QCOMPARE(renamed, 3);
    {
        // A rename inside the caller's transaction is undone with it.
        auto transaction = FStore->StartTransaction();
        QVERIFY(FStore->InsertOrder(MakeOrder(QStringLiteral("y"), QStringLiteral("2024-01-01 08:00:00"))));
        // Inside the transaction the rename reports 3, yet the rollback undoes it together with
        // the insert.
        QCOMPARE(FStore->UpdateItemTitle(QStringLiteral("羊绒围巾"), QStringLiteral("围巾")), 3);
    }
    QCOMPARE(FStore->GetOrderCount(), 3);
    QStringList titles;
    FStore->GetItemTitles(titles);
    // Only the committed rename survives, and a single distinct title is listed.
    QCOMPARE(titles, QStringList {QStringLiteral("羊绒围巾")});
}

void tst_DataModule::deleteAllOrdersKeepsTheTable()
{
    for (int i = 0; i < 5; ++i)
        QVERIFY(FStore->InsertOrder(MakeOrder(QString::number(i), QStringLiteral("2024-01-01 08:00:00"))));
    // DeleteAllOrders removes the rows but not the table: the table still exists and accepts new
    // inserts.
    QVERIFY(FStore->DeleteAllOrders());
    QCOMPARE(FStore->GetOrderCount(), 0);
    QVERIFY(FStore->TableExists(GetOrderTableName()));
    QVERIFY(FStore->InsertOrder(MakeOrder(QStringLiteral("1"), QStringLiteral("2024-01-01 08:00:00"))));
    QCOMPARE(FStore->GetOrderCount(), 1);
}

void tst_DataModule::failureValues_data()
{
    // Each row puts the store into one failure mode after a successful insert.
    QTest::addColumn<bool>("closed");
    QTest::newRow("closed connection") << true;
    QTest::newRow("failing statement") << false; // the shop's table is missing
}

void tst_DataModule::failureValues()
{
    QFETCH(bool, closed);
    QVERIFY(FStore->InsertOrder(MakeOrder(QStringLiteral("1"), QStringLiteral("2024-01-01 08:00:00"))));
    // A closed connection, or an identity whose table does not exist, makes every following call
    // fail.
    if (closed)
        FStore->Close();
    else
        SetShopIdentity(QStringLiteral("另一家店"));

    const TDBOrderDetailModel order = MakeOrder(QStringLiteral("2"), QStringLiteral("2024-01-01 08:00:00"));
    // Each call must report failure through its own neutral value: false for the bool calls and 0
    // for the counts.
    QVERIFY(!FStore->InsertOrder(order));
    QVERIFY(!FStore->UpdateOrder(order));
    QVERIFY(!FStore->DeleteAllOrders());
    QCOMPARE(FStore->GetOrderCount(), 0);
    QCOMPARE(FStore->UpdateItemTitle(QStringLiteral("羊毛围巾"), QStringLiteral("x")), 0);
    // On failure GetItemTitles leaves its list as it was, GetOrderStatusList resets its list to
    // the single leading entry, and GetOrderStatuses clears its list.
    QStringList titles {QStringLiteral("kept")};
    QCOMPARE(FStore->GetItemTitles(titles), 0);
    QCOMPARE(titles, QStringList {QStringLiteral("kept")});
    QStringList statuses {QStringLiteral("old")};
    QCOMPARE(FStore->GetOrderStatusList(statuses), 0);
    QCOMPARE(statuses, QStringList {QStringLiteral("所有状态")});
    QCOMPARE(FStore->GetOrderStatuses(statuses), 0);
    QVERIFY(statuses.isEmpty());
    // 1 and 2 are marker values that both date calls must leave untouched when they fail.
    TDateTime first = 1, last = 2;
    QVERIFY(!FStore->GetFirstLastOrderDate(first, last));
    QCOMPARE(first, 1.0);
    QCOMPARE(last, 2.0);
    FStore->GetFirstLastPayDate(first, last);
    QCOMPARE(first, 1.0);
    QCOMPARE(last, 2.0);
    QList<TDBOrderDetailModel> page;
    int matches = -1;
    TOrderTotals totals;
    // The -1 markers show that the page query resets the match count and the totals to zero on
    // failure.
    totals.TotalItemCount = -1;
    QCOMPARE(FStore->QueryOrderPage(page, 1, TOrderFilter(), matches, totals), 0);
    QVERIFY(page.isEmpty());
    QCOMPARE(matches, 0);
    QCOMPARE(totals.TotalItemCount, 0);
    // Preparing the table fails in both modes as well.
    QVERIFY(!FStore->PrepareOrderTable(GetOrderTableName()));
}

void tst_DataModule::listsAreDistinctAndTrimmed_data()
{
    QTest::addColumn<bool>("prepared");
    QTest::newRow("prepared table") << true;
    QTest::newRow("unprepared table") << false;
}

void tst_DataModule::listsAreDistinctAndTrimmed()
{
    QFETCH(bool, prepared);
    // A fixture of its own, opened prepared or not, used in place of the one init opened.
    TStoreFixture fixture;
    QVERIFY(fixture.Open(prepared));
    TDataModule1& store = fixture.Store;

    QStringList statuses;
    // With no orders the count is 0, but the list still holds its leading entry.
    QCOMPARE(store.GetOrderStatusList(statuses), 0);
    QCOMPARE(statuses, QStringList {QStringLiteral("所有状态")});

    const QStringList titles {QStringLiteral("围巾"), QStringLiteral(" 围巾 "), QStringLiteral("围巾 "),
        QStringLiteral("Hat"), QStringLiteral("hat"), QString(), QStringLiteral("  ")};
    const QStringList states {QStringLiteral("交易成功"), QStringLiteral(" 交易成功"), QStringLiteral("交易关闭"),
        QStringLiteral("交易成功"), QStringLiteral("交易关闭 "), QStringLiteral("交易成功"),
        QStringLiteral("交易成功")};
    for (int i = 0; i < titles.size(); ++i) {
        TDBOrderDetailModel order = MakeOrder(QString::number(i), QStringLiteral("2024-01-01 08:00:00"));
        order.ItemTitle = titles.at(i);
        order.OrderStatus = states.at(i);
        QVERIFY(store.InsertOrder(order));
    }
    // A title no statement of ours writes, but another program may have.
    TDBOrderDetailModel unnamed = MakeOrder(QStringLiteral("null"), QStringLiteral("2024-01-01 08:00:00"));
    QVERIFY(store.InsertOrder(unnamed));
    // Raw SQL sets the title to NULL, which InsertOrder does not write.
    QVERIFY(store.Database().Exec(
        QStringLiteral("update %1 set ItemTitle = null where OrderID = 'null'").arg(GetOrderTableName())));

    // Not cleared first; one entry per trimmed title, compared without case; every group counted
    // (NULL, '', '  ', ' 围巾 ', 'Hat', 'hat', '围巾', '围巾 ').
    QStringList listed {QStringLiteral("HAT")};
    // The existing HAT entry is kept first and takes in Hat and hat; the three spellings of the
    // scarf title merge into one entry; NULL and blank titles are counted but not listed.
    QCOMPARE(store.GetItemTitles(listed), 8);
    QCOMPARE(listed, (QStringList {QStringLiteral("HAT"), QStringLiteral("围巾")}));

    // Four distinct raw statuses, two of them padded, are counted; after trimming they give two
    // entries behind the leading one.
    QCOMPARE(store.GetOrderStatusList(statuses), 4);
    QCOMPARE(
        statuses, (QStringList {QStringLiteral("所有状态"), QStringLiteral("交易成功"), QStringLiteral("交易关闭")}));
    // GetOrderStatuses gives the same entries without the leading one, and it replaces the list:
    // the three entries held before become two.
    QCOMPARE(store.GetOrderStatuses(statuses), 4);
    QCOMPARE(statuses, (QStringList {QStringLiteral("交易成功"), QStringLiteral("交易关闭")}));
}

void tst_DataModule::itemTitleCounts_data()
{
    // Uses the same prepared and unprepared rows.
    listsAreDistinctAndTrimmed_data();
}

void tst_DataModule::itemTitleCounts()
{
    QFETCH(bool, prepared);
    TStoreFixture fixture;
    QVERIFY(fixture.Open(prepared));
    TDataModule1& store = fixture.Store;
    const QStringList titles {QStringLiteral("羊毛围巾"), QStringLiteral("连衣裙"), QStringLiteral("羊毛围巾"),
        QStringLiteral("Hat"), QStringLiteral("连衣裙"), QStringLiteral("hat"), QStringLiteral("羊毛围巾")};
    for (int i = 0; i < titles.size(); ++i) {
        TDBOrderDetailModel order = MakeOrder(QString::number(i), QStringLiteral("2024-01-01 08:00:00"));
        order.ItemTitle = titles.at(i);
        order.OrderStatus = i % 2 ? QStringLiteral("交易成功") : QStringLiteral("交易关闭");
        QVERIFY(store.InsertOrder(order));
    }
    QStringList listed {QStringLiteral("stale")};
    QList<int> counts {99};
    // Three groups of raw text; the stale entry and the 99 show that both output lists are
    // replaced, not added to.
    QCOMPARE(store.GetItemTitleCounts(listed, counts), 3);
    // The count is what a rename of the listed text changes: "hat" is listed under "Hat" but not counted.
    QCOMPARE(listed, (QStringList {QStringLiteral("Hat"), QStringLiteral("羊毛围巾"), QStringLiteral("连衣裙")}));
    // The counts follow the listed order: one for Hat, three and two for the two other titles.
    QCOMPARE(counts, (QList<int> {1, 3, 2}));

    // The two orders with the second title are renamed, which merges the groups: 3 + 2 = 5.
    QCOMPARE(store.UpdateItemTitle(QStringLiteral("连衣裙"), QStringLiteral("羊毛围巾")), 2);
    QCOMPARE(store.GetItemTitleCounts(listed, counts), 2);
    QCOMPARE(listed, (QStringList {QStringLiteral("Hat"), QStringLiteral("羊毛围巾")}));
    QCOMPARE(counts, (QList<int> {1, 5}));

    QVERIFY(store.DeleteAllOrders());
    // After clearing, both lists come back empty and the count is 0.
    QCOMPARE(store.GetItemTitleCounts(listed, counts), 0);
    QVERIFY(listed.isEmpty() && counts.isEmpty());
}

void tst_DataModule::firstLastOrderDate_data()
{
    QTest::addColumn<QStringList>("created");
    QTest::addColumn<QStringList>("paid");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    // With no orders, both outputs keep the marker dates they were given.
    QTest::newRow("empty table: untouched") << QStringList() << QStringList() << "2000-01-01 00:00:00"
                                            << "2000-01-02 00:00:00";
    // First is the oldest creation, 2023-12-31 23:59:59; last is the newest payment, 2024-02-02
    // 08:00:01, which is later than every creation.
    QTest::newRow("newest order paid") << QStringList {"2024-02-01 09:00:00", "2023-12-31 23:59:59",
        "2024-01-15 12:00:00"} << QStringList {"2024-02-02 08:00:01", "2024-01-01 00:00:00", ""}
                                       << "2023-12-31 23:59:59"
                                       << "2024-02-02 08:00:01";
    // The zero date-time would put the end of every range in 1899.
    QTest::newRow("newest order unpaid") << QStringList {"2024-02-01 09:00:00", "2023-12-31 23:59:59"}
                                         << QStringList {"", "2024-01-01 00:00:00"} << "2023-12-31 23:59:59"
                                         << "2024-02-01 09:00:00";
}

void tst_DataModule::firstLastOrderDate()
{
    QFETCH(QStringList, created);
    QFETCH(QStringList, paid);
    QFETCH(QString, first);
    QFETCH(QString, last);
    for (int i = 0; i < created.size(); ++i) {
        TDBOrderDetailModel order = MakeOrder(QString::number(i), created.at(i));
        order.OrderPayDate = paid.at(i);
        QVERIFY(FStore->InsertOrder(order));
    }
    // Marker values in the store's text form; the empty-table row expects them back unchanged.
    TDateTime from = StoreTextToDateTime(QStringLiteral("2000-01-01 00:00:00"));
    TDateTime to = StoreTextToDateTime(QStringLiteral("2000-01-02 00:00:00"));
    // The call returns true on an empty table too; it returns false only on failure, as
    // failureValues shows.
    QVERIFY(FStore->GetFirstLastOrderDate(from, to));
    QCOMPARE(DateTimeToStoreText(from), first);
    QCOMPARE(DateTimeToStoreText(to), last);
}

void tst_DataModule::twoShopsInOneFile()
{
    const QString created = QStringLiteral("2024-01-01 08:00:00");
    for (int i = 0; i < 3; ++i)
        QVERIFY(FStore->InsertOrder(MakeOrder(QString::number(i), created)));
    // After the switch the same file serves another table, which has to be created and prepared
    // before use.
    SetShopIdentity(QStringLiteral("另一家店"));
    QVERIFY(FStore->CreateOrderTable(GetOrderTableName()));
    QVERIFY(FStore->PrepareOrderTable(GetOrderTableName()));
    TDBOrderDetailModel other = MakeOrder(QStringLiteral("0"), created); // the same key, another shop
    other.ItemTitle = QStringLiteral("手套");
    other.TotalAmount = 1;
    QVERIFY(FStore->InsertOrder(other));

    // Reads see only the current shop's table: one order, its own title and its total of 1.0.
    QCOMPARE(FStore->GetOrderCount(), 1);
    QStringList titles;
    FStore->GetItemTitles(titles);
    QCOMPARE(titles, QStringList {QStringLiteral("手套")});
    QList<TDBOrderDetailModel> page;
    int matches = 0;
    TOrderTotals totals;
    QCOMPARE(FStore->QueryOrderPage(page, 1, TOrderFilter(), matches, totals), 1);
    QCOMPARE(page.at(0).ItemTitle, QStringLiteral("手套"));
    QCOMPARE(totals.TotalPay, 1.0);
    // Clearing the second shop must leave the first shop's orders where they are.
    QVERIFY(FStore->DeleteAllOrders());

    SetShopIdentity(QStringLiteral("测试小店"));
    QCOMPARE(FStore->GetOrderCount(), 3);
    page.clear();
    QCOMPARE(FStore->QueryOrderPage(page, 1, TOrderFilter(), matches, totals), 3);
    // MakeOrder's amount is 14.99, so the three orders total 44.97.
    QCOMPARE(totals.TotalPay, 3 * 14.99);
    // The rename changes the first shop's three rows; the second shop, cleared earlier, still
    // reports none.
    QCOMPARE(FStore->UpdateItemTitle(QStringLiteral("羊毛围巾"), QStringLiteral("手套")), 3);
    SetShopIdentity(QStringLiteral("另一家店"));
    QCOMPARE(FStore->GetOrderCount(), 0);
}

void tst_DataModule::gbkTableIsConvertedOnce_data()
{
    QTest::addColumn<bool>("gbk");
    QTest::newRow("GBK text of the older program") << true;
    QTest::newRow("UTF-8 text written elsewhere") << false;
}

void tst_DataModule::gbkTableIsConvertedOnce()
{
    QFETCH(bool, gbk);
    // A table as the older program made and filled it: its own CREATE statement and text as GBK bytes.
    SetShopIdentity(QStringLiteral("老店"));
    const QString table = GetOrderTableName();
    // The table is made from the plain CREATE statement and filled by raw binds rather than
    // InsertOrder, so nothing of the store's own preparation has run on it yet.
    QVERIFY(FStore->Database().Exec(CreateOrderTableStatement(table)));
    const QStringList titles {QStringLiteral("羊毛围巾 加厚"), QStringLiteral("真丝丝巾"), QStringLiteral("Hat 100%")};
    for (int i = 0; i < titles.size(); ++i) {
        TSqliteStatement insert(FStore->Database(),
            QStringLiteral("insert into %1 (OrderID, Username, OrderStatus, ItemTitle, OrderCreateDate, TotalAmount) "
                           "values (?, ?, ?, ?, ?, 10)")
                .arg(table));
        // BindRawText stores the given bytes as text without encoding them, so one row set holds
        // GBK bytes and the other UTF-8 bytes.
        const auto bytes = [gbk](const QString& text) { return gbk ? ToGbk(text) : text.toUtf8(); };
        insert.Bind(1, QString::number(i));
        insert.BindRawText(2, bytes(QStringLiteral("王小明")));
        insert.BindRawText(3, bytes(QStringLiteral("交易成功")));
        insert.BindRawText(4, bytes(titles.at(i)));
        // Creation days 01 to 03 keep the three keys apart.
        insert.Bind(5, QStringLiteral("2024-01-0%1 08:00:00").arg(i + 1));
        QVERIFY(insert.Exec());
    }
    // Closed, so that the open and PrepareOrderTable below meet the table as another program left
    // it.
    FStore->Close();

    const QString backup = FFixture->File() + QStringLiteral(".gbk-backup");
    QVERIFY(FStore->Open(FFixture->File()));
    QVERIFY(FStore->PrepareOrderTable(table));
    // A backup appears only when GBK text was found; UTF-8 text is left as it is, with no copy.
    QCOMPARE(QFileInfo::exists(backup), gbk);
    QCOMPARE(ReadStored(*FStore, QStringLiteral("0"), QStringLiteral("2024-01-01 08:00:00")).ItemTitle, titles.at(0));
    QStringList listed;
    // After preparation both encodings read back as the same Unicode titles.
    QCOMPARE(FStore->GetItemTitles(listed), 3);
    QCOMPARE(QSet<QString>(listed.begin(), listed.end()), QSet<QString>(titles.begin(), titles.end()));
    TOrderFilter filter;
    filter.OrderStatus = QStringLiteral("交易成功");
    filter.Username = QStringLiteral("小明");
    QList<TDBOrderDetailModel> page;
    int matches = 0;
    TOrderTotals totals;
    // The status and the name part now match all three rows, and the totals add 3 × 10 = 30.
    QCOMPARE(FStore->QueryOrderPage(page, 1, filter, matches, totals), 3);
    QCOMPARE(totals.TotalPay, 30.0);

    if (gbk) {
        // The copy holds the file as it was.
        TSqliteDatabase copy;
        QVERIFY(copy.Open(backup));
        TSqliteStatement old(copy, QStringLiteral("select ItemTitle from %1 where OrderID = '0'").arg(table));
        QVERIFY(old.Next());
        // The backup keeps the original GBK bytes of the first title.
        QCOMPARE(old.Bytes(0), ToGbk(titles.at(0)));
    }

    // Checked once: a later open neither copies nor converts again (text added since stays as written).
    TDBOrderDetailModel added = MakeOrder(QStringLiteral("9"), QStringLiteral("2024-02-01 08:00:00"));
    added.ItemTitle = QStringLiteral("手套");
    QVERIFY(FStore->InsertOrder(added));
    FStore->Close();
    QVERIFY(FStore->Open(FFixture->File()));
    QVERIFY(FStore->PrepareOrderTable(table));
    // A second backup under the "-2" name would mean the file had been copied again.
    QVERIFY(!QFileInfo::exists(backup + QStringLiteral("-2")));
    QCOMPARE(ReadStored(*FStore, added.OrderID, added.OrderCreateDate).ItemTitle, added.ItemTitle);
    QCOMPARE(FStore->GetOrderCount(), 4);
}

// Runs the test class with no GUI application object.
QTEST_GUILESS_MAIN(tst_DataModule)
#include "tst_DataModule.moc"
