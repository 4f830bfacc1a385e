// The data check window on a real store: the findings listed, the question, the backup, the repair.
#include "base/MessageBox.h"
#include "maintenance/DataCheckFixture.h"
#include "ui/maintenance/DataCheckForm.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <memory>

// Tests TDataCheckForm against a store from TStoreFixture. Message boxes go to a recorder, so a
// question gets FAnswer instead of waiting for a click.
class tst_DataCheckForm : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void soundStoreHasNothingToRepair();
    void repairAfterTheQuestion_data();
    void repairAfterTheQuestion();

private:
    // Opens the window and waits for its check, which reads on a thread of its own.
    void openForm()
    {
        // Checking() is already true right after construction, so the check starts in the
        // constructor. QTRY_VERIFY keeps the event loop running until the check ends, so the
        // findings are listed before the caller reads them.
        FForm = std::make_unique<TDataCheckForm>(&FFixture->Store, ReadTestDate);
        QVERIFY(FForm->Checking());
        QTRY_VERIFY(!FForm->Checking());
    }
    template <typename T> T* child(const char* name) { return FForm->findChild<T*>(QLatin1String(name)); }
    // Counts the files in the 备份 folder beside the fixture's store, which shows whether a repair
    // made a backup before writing.
    QStringList backups() const { return QDir(FFixture->Dir.filePath(QStringLiteral("备份"))).entryList(QDir::Files); }

    std::unique_ptr<TStoreFixture> FFixture;
    std::unique_ptr<TDataCheckForm> FForm;
    // Every box the form showed, in order; the last one is the repair's summary.
    QList<TMessageBox::TRecord> FMessages;
    // Returned for every box. It is set before the repair click, so the question gets the row's
    // answer.
    QMessageBox::StandardButton FAnswer = QMessageBox::Yes;
};

void tst_DataCheckForm::init()
{
    // Installed for each test and cleared in cleanup, after the form and fixture that use it are
    // gone.
    TMessageBox::SetRecorder([this](const TMessageBox::TRecord& r) {
        FMessages << r;
        return FAnswer;
    });
    SetShopIdentity(QStringLiteral("测试小店"));
    FFixture = std::make_unique<TStoreFixture>();
    QVERIFY(FFixture->Open());
    FMessages.clear();
}

void tst_DataCheckForm::cleanup()
{
    FForm.reset();
    FFixture.reset();
    TMessageBox::SetRecorder(nullptr);
}

void tst_DataCheckForm::soundStoreHasNothingToRepair()
{
    // A single well-formed order: nothing is listed, and the repair button stays disabled.
    QVERIFY(FFixture->Store.InsertOrder(Sale("351531314732935790", "2019-03-05 08:03:07")));
    openForm();
    QCOMPARE(child<QTableWidget>("lvFindings")->rowCount(), 0);
    QCOMPARE(child<QLabel>("lbSummary")->text(), QStringLiteral("没有发现问题"));
    QVERIFY(!child<QPushButton>("btnRepair")->isEnabled());
}

void tst_DataCheckForm::repairAfterTheQuestion_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes: backed up, then repaired") << true;
    QTest::newRow("no: nothing written") << false;
}

void tst_DataCheckForm::repairAfterTheQuestion()
{
    QFETCH(bool, yes);
    const QString created = QStringLiteral("2019-03-05 08:03:07");
    // Four orders give three findings, two of them repairable. After a yes, the "3.51531E+17"
    // record is deleted and the fourth order's creation time reads "2019-03-06 09:05:07". Those
    // two changes are what ChangedCount counts.
    QVERIFY(FFixture->Store.InsertOrder(Sale("351531314732935790", created)));
    QVERIFY(FFixture->Store.InsertOrder(Sale("3.51531E+17", created)));
    QVERIFY(FFixture->Store.InsertOrder(Sale("4.76986307938527E+016", created, "乙")));
    QVERIFY(FFixture->Store.InsertOrder(Sale("47698630793852718", "2019年3月6日 9:05:07")));
    openForm();
    auto* list = child<QTableWidget>("lvFindings");
    QCOMPARE(list->rowCount(), 3);
    QCOMPARE(list->item(0, 0)->text(), QStringLiteral("3.51531E+17"));
    QVERIFY(list->item(0, 3)->text().contains(QStringLiteral("删除")));
    QCOMPARE(child<QLabel>("lbSummary")->text(), QStringLiteral("发现3个有问题的订单, 可以修复2个"));

    FAnswer = yes ? QMessageBox::Yes : QMessageBox::No;
    const QStringList before = StoredKeys(FFixture->Store);
    QTest::mouseClick(child<QPushButton>("btnRepair"), Qt::LeftButton);
    // In both rows the first box is the question, so nothing is written before the answer.
    QCOMPARE(FMessages.first().Icon, TMessageBox::miQuestion);
    if (!yes) {
        QCOMPARE(FMessages.size(), 1);
        QCOMPARE(StoredKeys(FFixture->Store), before);
        QVERIFY(backups().isEmpty());
        QCOMPARE(FForm->ChangedCount(), 0);
        return;
    }
    QCOMPARE(FMessages.size(), 2);
    QVERIFY(FMessages.last().Text.contains(QStringLiteral("改正1个订单, 删除1个重复或不是订单的记录")));
    QCOMPARE(backups().size(), 1);
    QCOMPARE(FForm->ChangedCount(), 2);
    QCOMPARE(StoredKeys(FFixture->Store),
        QStringList({"351531314732935790 " + created, "4.76986307938527E+016 " + created,
            "47698630793852718 2019-03-06 09:05:07"}));
    // Listed again: only what cannot be decided is left.
    QTRY_VERIFY(!FForm->Checking());
    // After the repair the form checks again; the one finding it cannot decide is listed, and
    // there is nothing left to repair.
    QCOMPARE(list->rowCount(), 1);
    QVERIFY(!child<QPushButton>("btnRepair")->isEnabled());
}

QTEST_MAIN(tst_DataCheckForm)
#include "tst_DataCheckForm.moc"
