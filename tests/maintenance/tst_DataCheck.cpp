/*
 * Tests TDataCheck, which scans the order table for order numbers in spreadsheet or text forms,
 * rows that are not orders, and times stored as raw text, then gives each finding a repair of
 * Rewrite, Remove or Keep. Run must come before Repair, because Repair acts on the findings of the
 * last Run. The tests compare the findings and the stored keys after repair, check that a second
 * Run finds nothing repairable, and check that a store refusing writes stays unchanged. They also
 * cover the backup taken before a repair, stale day summaries that are rebuilt, and
 * ReadNumberForm's parsing. init and cleanup give every test function and data row a fresh store.
 */
#include "DataCheckFixture.h"
#include "store/ReportDays.h"
#include "store/Sqlite.h"

#include <QTest>

using TOrders = QList<TDBOrderDetailModel>;

namespace {
// A finding in one line: "number: Rewrite new-number new-creation new-payment", "number: Remove true-number"
// or "number: Keep".
QString summary(const TDataFinding& f)
{
    // trimmed drops the trailing spaces left by empty fields; for example, a Remove with no true
    // number reads "北京市朝阳区: Remove".
    switch (f.Repair) {
    case TDataRepair::Rewrite:
        return QStringLiteral("%1: Rewrite %2 %3 %4")
            .arg(f.OrderID, f.NewOrderID, f.NewCreateDate, f.NewPayDate)
            .trimmed();
    case TDataRepair::Remove:
        return QStringLiteral("%1: Remove %2").arg(f.OrderID, f.TrueOrderID).trimmed();
    case TDataRepair::Keep:
        break;
    }
    return QStringLiteral("%1: Keep").arg(f.OrderID);
}

const QString kTrue = QStringLiteral("351531314732935790");
const QString kCreated = QStringLiteral("2019-03-05 08:03:07");
} // namespace

class tst_DataCheck : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void findsAndRepairs_data();
    void findsAndRepairs();
    void numberForms_data();
    void numberForms();
    void repairIsAllOrNothing();
    void backupHoldsTheStoreBeforeTheRepair();
    void summariesOutOfStepAreBuiltAgain();

private:
    // Created in init and deleted in cleanup, so no test sees another's orders.
    TStoreFixture* FStore = nullptr;
};

void tst_DataCheck::init()
{
    SetShopIdentity(QStringLiteral("TEST"));
    FStore = new TStoreFixture;
    QVERIFY(FStore->Open());
}

void tst_DataCheck::cleanup()
{
    delete FStore;
    FStore = nullptr;
}

void tst_DataCheck::findsAndRepairs_data()
{
    QTest::addColumn<TOrders>("orders");
    QTest::addColumn<QStringList>("findings");
    QTest::addColumn<QStringList>("storedAfter");

    const QString zeroed = QStringLiteral("47698630793852700");
    // zeroed is trueOfZeroed with its last two digits replaced by 00.
    const QString trueOfZeroed = QStringLiteral("47698630793852718");
    // A sound store gives no findings, and its keys come back sorted as text.
    QTest::newRow("a sound store") << TOrders {MarchOrder(1), MarchOrder(2), Sale(kTrue, kCreated)} << QStringList()
                                   << QStringList {kTrue + " " + kCreated,
                                          "900001 2014-03-01 10:00:00 2014-03-01 10:05:00",
                                          "900002 2014-03-02 10:00:00 2014-03-02 10:05:00"};

    // A spreadsheet's number beside the same sale under its true number: the copy goes.
    for (const char* mangled : {"3.51531E+17", "3.51531314732936E+017", "351531314732936000.0"})
        QTest::addRow("%s beside its true number", mangled)
            << TOrders {Sale(kTrue, kCreated), Sale(QString::fromLatin1(mangled), kCreated)}
            << QStringList {QString::fromLatin1(mangled) + ": Remove " + kTrue} << QStringList {kTrue + " " + kCreated};
    // A number cell with a lower-case e and 16 figures is still matched to its true number and
    // removed.
    QTest::newRow("a workbook's number cell beside its true number")
        << TOrders {Sale("176047963475131393", kCreated), Sale("1.760479634751314e+17", kCreated)}
        << QStringList {"1.760479634751314e+17: Remove 176047963475131393"}
        << QStringList {"176047963475131393 " + kCreated};
    QTest::newRow("zeroed digits beside the true number")
        << TOrders {Sale(zeroed, kCreated), Sale(trueOfZeroed, kCreated)}
        << QStringList {zeroed + ": Remove " + trueOfZeroed} << QStringList {trueOfZeroed + " " + kCreated};
    // Without a true copy of the same sale nothing tells what the number was: kept, and told.
    QTest::newRow("a spreadsheet's number alone")
        << TOrders {Sale("3.51531E+17", kCreated)} << QStringList {"3.51531E+17: Keep"}
        << QStringList {"3.51531E+17 " + kCreated};
    // The number rounds to kTrue's, but the total differs (31 against 30), so it is not taken as
    // the same sale and is kept.
    QTest::newRow("a number that rounds to another sale's")
        << TOrders {Sale(kTrue, kCreated), Sale("3.51531E+17", kCreated, "王小明", 31)}
        << QStringList {"3.51531E+17: Keep"} << QStringList {"3.51531E+17 " + kCreated, kTrue + " " + kCreated};
    // Digits alone are a valid order number, even when they end in 00, so there is no finding.
    QTest::newRow("zeroed digits alone are a number")
        << TOrders {Sale(zeroed, kCreated)} << QStringList() << QStringList {zeroed + " " + kCreated};
    // Different buyers make these two sales, not copies, so neither is touched.
    QTest::newRow("two buyers' orders, one number ending in 00")
        << TOrders {Sale(zeroed, kCreated, "甲"), Sale(trueOfZeroed, kCreated, "乙")} << QStringList()
        << QStringList {zeroed + " " + kCreated, trueOfZeroed + " " + kCreated};
    // The ="…" text form is rewritten to the bare digits, keeping the creation time.
    QTest::newRow("a number text form") << TOrders {Sale("=\"351531314732935790\"", kCreated)}
                                        << QStringList {"=\"351531314732935790\": Rewrite " + kTrue + " " + kCreated}
                                        << QStringList {kTrue + " " + kCreated};
    // A text that reads as no number at all is removed, with no true number to name.
    QTest::newRow("a line's remains as an order")
        << TOrders {Sale("北京市朝阳区", kCreated), Sale(kTrue, kCreated)} << QStringList {"北京市朝阳区: Remove"}
        << QStringList {kTrue + " " + kCreated};

    // Times stored as raw text are read again.
    QTest::newRow("年月日 with a time")
        << TOrders {Sale(kTrue, "2019年3月6日 9:05:07", "王小明", 30, "2019年3月6日 9:15:00")}
        << QStringList {kTrue + ": Rewrite " + kTrue + " 2019-03-06 09:05:07 2019-03-06 09:15:00"}
        << QStringList {kTrue + " 2019-03-06 09:05:07 2019-03-06 09:15:00"};
    // A date without a time gets 00:00:00. Having no payment time, the Rewrite summary ends at the
    // creation time.
    QTest::newRow("a date alone") << TOrders {Sale(kTrue, "2019/3/6")}
                                  << QStringList {kTrue + ": Rewrite " + kTrue + " 2019-03-06 00:00:00"}
                                  << QStringList {kTrue + " 2019-03-06 00:00:00"};
    // An unreadable payment time is emptied, while the readable creation time is kept as it is.
    QTest::newRow("an unreadable payment time is emptied")
        << TOrders {Sale(kTrue, kCreated, "王小明", 30, "付款后")}
        << QStringList {kTrue + ": Rewrite " + kTrue + " " + kCreated} << QStringList {kTrue + " " + kCreated};
    QTest::newRow("a raw time of an order also stored rightly")
        << TOrders {Sale(kTrue, "2019年3月5日 8:03:07"), Sale(kTrue, kCreated)}
        << QStringList {kTrue + ": Remove " + kTrue} << QStringList {kTrue + " " + kCreated};
    // The first raw form is rewritten to kCreated, and the second, now its duplicate, is removed.
    QTest::newRow("two raw forms of one order")
        << TOrders {Sale(kTrue, "2019年3月5日 8:03:07"), Sale(kTrue, "2019/3/5 8:03:07")}
        << QStringList {kTrue + ": Rewrite " + kTrue + " " + kCreated, kTrue + ": Remove " + kTrue}
        << QStringList {kTrue + " " + kCreated};
    // An unreadable creation time with no rightly stored copy is kept and reported.
    QTest::newRow("an unreadable creation time alone")
        << TOrders {Sale(kTrue, "明天")} << QStringList {kTrue + ": Keep"} << QStringList {kTrue + " 明天"};
    QTest::newRow("an unreadable creation time beside the order stored rightly") << TOrders {Sale(kTrue, "明天"),
        Sale(kTrue, kCreated)} << QStringList {kTrue + ": Remove " + kTrue} << QStringList {kTrue + " " + kCreated};
    // A spreadsheet number with a raw time is still found to be a copy of the true order and
    // removed.
    QTest::newRow("a spreadsheet's number and a raw time beside the true order")
        << TOrders {Sale(kTrue, kCreated), Sale("3.51531E+17", "2019年3月5日 8:03:07")}
        << QStringList {"3.51531E+17: Remove " + kTrue} << QStringList {kTrue + " " + kCreated};
}

void tst_DataCheck::findsAndRepairs()
{
    QFETCH(TOrders, orders);
    QFETCH(QStringList, findings);
    QFETCH(QStringList, storedAfter);
    for (const TDBOrderDetailModel& o : orders)
        QVERIFY(FStore->Store.InsertOrder(o));

    // Dates are read with the test's own reader, not the import's list of forms.
    TDataCheck check(ReadTestDate);
    QVERIFY(check.Run(FStore->Store.Database(), GetOrderTableName()));
    QStringList found;
    for (const TDataFinding& f : check.Findings()) {
        found << summary(f);
        QVERIFY(!f.Problems.isEmpty());
        QVERIFY(!f.RepairText().isEmpty());
    }
    QCOMPARE(found, findings);

    int rewritten = -1, removed = -1;
    QVERIFY(check.Repair(FStore->Store.Database(), GetOrderTableName(), &rewritten, &removed));
    // The rewritten and removed counts add up to RepairableCount, so Keep findings count in
    // neither.
    QCOMPARE(rewritten + removed, check.RepairableCount());
    QCOMPARE(StoredKeys(FStore->Store), storedAfter);
    // What is left is sound, or left for the seller: a second check repairs nothing more.
    QVERIFY(check.Run(FStore->Store.Database(), GetOrderTableName()));
    QCOMPARE(check.RepairableCount(), 0);
    // The totals the reports read follow the removals.
    QCOMPARE(FStore->Store.GetOrderCount(), int(storedAfter.size()));
}

void tst_DataCheck::numberForms_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("digits"); // empty: no number form
    QTest::addColumn<int>("significant");
    QTest::newRow("E+") << "3.51531E+17"
                        << "351531000000000000" << 6;
    QTest::newRow("E+0nn") << "4.76986307938527E+016"
                           << "47698630793852700" << 15;
    QTest::newRow("lower-case e") << "1.760479634751314e+17"
                                  << "176047963475131400" << 16;
    // "47698630793852700.0" gives 15 significant figures because the trailing zeros of the integer
    // part are not counted.
    QTest::newRow("point zero") << "47698630793852700.0"
                                << "47698630793852700" << 15;
    QTest::newRow("digits alone are no number form") << "47698630793852700"
                                                     << "" << 0;
    QTest::newRow("a fraction is no order number") << "3.5"
                                                   << "" << 0;
    // A negative exponent gives a fraction, so it is not taken as a number form.
    QTest::newRow("a negative exponent") << "3.5E-2"
                                         << "" << 0;
    QTest::newRow("text") << "abc"
                          << "" << 0;
}

void tst_DataCheck::numberForms()
{
    QFETCH(QString, text);
    QFETCH(QString, digits);
    QFETCH(int, significant);
    QString read;
    int figures = 0;
    // The result is true exactly when digits are expected; read and figures are compared only in
    // that case.
    QCOMPARE(TDataCheck::ReadNumberForm(text, read, figures), !digits.isEmpty());
    if (!digits.isEmpty()) {
        QCOMPARE(read, digits);
        QCOMPARE(figures, significant);
    }
}

void tst_DataCheck::repairIsAllOrNothing()
{
    QVERIFY(FStore->Store.InsertOrder(Sale(kTrue, "2019年3月5日 8:03:07")));
    QVERIFY(FStore->Store.InsertOrder(Sale("3.51531E+17", kCreated)));
    QVERIFY(FStore->Store.InsertOrder(Sale(kTrue, kCreated, "王小明", 30, "付款后")));
    TDataCheck check(ReadTestDate);
    QVERIFY(check.Run(FStore->Store.Database(), GetOrderTableName()));
    // The three rows give three repairable findings, so a partial repair would show in the stored
    // keys.
    QCOMPARE(check.RepairableCount(), 3);
    const QStringList before = StoredKeys(FStore->Store);
    // A store that takes no write, like a full disk: nothing changes at all.
    QVERIFY(FStore->Store.Database().Exec(QStringLiteral("pragma query_only = 1")));
    // Repair must fail as a whole and say why in LastError.
    QVERIFY(!check.Repair(FStore->Store.Database(), GetOrderTableName()));
    QVERIFY(!check.LastError().isEmpty());
    // Writes are allowed again, so the comparison below reads the store as Repair left it.
    QVERIFY(FStore->Store.Database().Exec(QStringLiteral("pragma query_only = 0")));
    QCOMPARE(StoredKeys(FStore->Store), before);
}

void tst_DataCheck::backupHoldsTheStoreBeforeTheRepair()
{
    QVERIFY(FStore->Store.InsertOrder(Sale(kTrue, kCreated)));
    QVERIFY(FStore->Store.InsertOrder(Sale("3.51531E+17", kCreated)));
    QString backup, error;
    // The backup goes into a 备份 folder under a name starting with the store file's base name and a
    // dash.
    QVERIFY2(KeepBackupBeforeRepair(FStore->File(), &backup, &error), qPrintable(error));
    QCOMPARE(QFileInfo(backup).dir().dirName(), QStringLiteral("备份"));
    QVERIFY(QFileInfo(backup).fileName().startsWith(QStringLiteral("Orders_1-")));
    TDataCheck check(ReadTestDate);
    QVERIFY(check.Run(FStore->Store.Database(), GetOrderTableName()));
    QVERIFY(check.Repair(FStore->Store.Database(), GetOrderTableName()));

    // No temporary file is left beside it (looked at before the copy is opened, with its log, below).
    QCOMPARE(QFileInfo(backup).dir().entryList(QDir::Files | QDir::Hidden).size(), 1);
    TDataModule1 copy;
    QVERIFY(copy.Open(backup));
    // The copy still holds the spreadsheet number that the repair removed from the live store.
    QCOMPARE(StoredKeys(copy), QStringList({"3.51531E+17 " + kCreated, kTrue + " " + kCreated}));
}

void tst_DataCheck::summariesOutOfStepAreBuiltAgain()
{
    // A program that knew nothing of the reports' day summaries dropped a trigger and wrote on: the check finds
    // them out of step and makes them again from the orders.
    TSqliteDatabase& db = FStore->Store.Database();
    const QString table = GetOrderTableName();
    QVERIFY(FStore->Store.InsertOrder(Sale(kTrue, kCreated)));
    TReportDays days(db, table);
    QVERIFY(days.BuildWhole());
    // With the update trigger dropped, the update below changes totals without touching the day
    // summaries, leaving them out of step.
    QVERIFY(db.Exec(QStringLiteral("drop trigger %1_Update").arg(TReportDays::TableName(table))));
    QVERIFY(db.Exec(QStringLiteral("update %1 set TotalAmount = 99").arg(table)));
    TDataCheck check(ReadTestDate);
    QVERIFY(check.Run(db, table));
    // Run itself rebuilds the summaries, with no Repair call.
    QVERIFY(check.TotalsRebuilt());
    QVERIFY(days.IsUsable());
    bool agrees = false;
    // Agrees returns whether the comparison ran, and reports through agrees whether the summaries
    // match the orders.
    QVERIFY(days.Agrees(agrees));
    QVERIFY(agrees);
}

QTEST_GUILESS_MAIN(tst_DataCheck)
#include "tst_DataCheck.moc"
