// 成本设置 on a real store: the editor's add, change and delete, a pasted block, a file out and back, the sold
// items without a cost, and the two settings of the profit.
#include "base/MessageBox.h"
#include "store/Config.h"
#include "store/DataModuleFixture.h"
#include "store/ItemTables.h"
#include "ui/maintenance/CostForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <memory>

class tst_CostForm : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        TMessageBox::SetRecorder([this](const TMessageBox::TRecord& r) {
            FMessages << r;
            return r.Icon == TMessageBox::miQuestion ? QMessageBox::Yes : QMessageBox::Ok;
        });
    }
    void init()
    {
        SetShopIdentity(QStringLiteral("测试小店"));
        FFixture = std::make_unique<TStoreFixture>();
        QVERIFY(FFixture->Open());
        // An order without item rows, titled 帽子, and one whose item has the code XX-9.
        TDBOrderDetailModel hat =
            BuildOrder(QStringLiteral("1"), QStringLiteral("2024-03-01 10:00:00"), 10, {}, "帽子");
        hat.ItemCount = 2;
        QCOMPARE(FFixture->Store.InsertOrder(hat).Kind, TWriteResult::wrDone);
        QCOMPARE(
            FFixture->Store.InsertOrder(BuildOrder(QStringLiteral("2"), QStringLiteral("2024-03-02 10:00:00"))).Kind,
            TWriteResult::wrDone);
        QVERIFY(FFixture->Store.Database().Exec(
            QStringLiteral("insert into %1 (ItemKey, MainOrderID, Title, MerchantCode, Quantity) "
                           "values ('k', '2', '新品', 'XX-9', 1)")
                .arg(TItemTables::ItemsTable(GetOrderTableName()))));
        FMessages.clear();
        FForm = std::make_unique<TCostForm>(&FFixture->Store, &FFixture->Config);
        // The sold items are counted on a thread of the window's own.
        QTRY_VERIFY(!label("lblUncosted").startsWith(QStringLiteral("正在统计")));
    }
    void cleanup()
    {
        FForm.reset();
        FFixture.reset();
    }

    void addChangeDelete()
    {
        QVERIFY(label("lblUncosted").contains(QStringLiteral("有2个已售商品")));
        edit(1, QStringLiteral("帽子"), QStringLiteral("5"));
        click("btnAdd");
        QCOMPARE(rows(), (QStringList {"宝贝标题|帽子|5.00||"}));
        QVERIFY(label("lblUncosted").contains(QStringLiteral("有1个已售商品")));

        // The same key and date again is refused; a cost that is no amount too.
        click("btnAdd");
        QCOMPARE(FMessages.size(), 1);
        QVERIFY(FMessages.last().Text.contains(QStringLiteral("已经有了")));
        edit(0, QStringLiteral("XX-9"), QStringLiteral("abc"));
        click("btnAdd");
        QCOMPARE(FMessages.size(), 2);
        QCOMPARE(rows().size(), 1);

        // Changed from a date on: the row shows it.
        table()->selectRow(0);
        QCOMPARE(child<QLineEdit>("edtKey")->text(), QStringLiteral("帽子"));
        child<QLineEdit>("edtCost")->setText(QStringLiteral("6"));
        child<QCheckBox>("chkFromDate")->setChecked(true);
        child<QDateEdit>("dtpFromDate")->setDate(QDate(2024, 3, 1));
        click("btnChange");
        QCOMPARE(rows(), (QStringList {"宝贝标题|帽子|6.00|2024-03-01|"}));

        table()->selectRow(0);
        click("btnDelete");
        QCOMPARE(FMessages.last().Icon, TMessageBox::miQuestion);
        QCOMPARE(rows(), QStringList());
    }

    void pasteFromASpreadsheet()
    {
        QApplication::clipboard()->setText(QStringLiteral("XX-9\t12.5\nWJ-2\tabc\n"));
        click("btnPaste");
        QCOMPARE(rows(), (QStringList {"商家编码|XX-9|12.50||"}));
        QCOMPARE(FMessages.size(), 1);
        QVERIFY(FMessages[0].Text.contains(QStringLiteral("新增1条")));
        QVERIFY(FMessages[0].Text.contains(QStringLiteral("第2行: 成本 \"abc\" 不是金额")));
        QCOMPARE(FMessages[0].Icon, TMessageBox::miWarning);
    }

    void closedWhileCountingSoldItems()
    {
        // Closed before its count arrives, a window ends the count's thread and hears nothing of it after.
        for (int i = 0; i < 20; ++i)
            TCostForm(&FFixture->Store, &FFixture->Config);
        QTest::qWait(20);
        QVERIFY(FMessages.isEmpty());
    }
    void uncostedItemsBecomeRowsToFillIn()
    {
        click("btnAddUncosted");
        QCOMPARE(rows(), (QStringList {"商家编码|XX-9|待填写||新品", "宝贝标题|帽子|待填写||"}));
        // Rows without a cost are still to fill in; adding again adds nothing.
        QVERIFY(label("lblUncosted").contains(QStringLiteral("有2个已售商品")));
        click("btnAddUncosted");
        QCOMPARE(rows().size(), 2);
    }

    void exportedFileImportsBack()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("成本.xlsx"));
        FForm->SetFileChooser([file](bool) { return file; });
        edit(0, QStringLiteral("XX-9"), QStringLiteral("12"));
        click("btnAdd");
        click("btnExport");
        QVERIFY(QFile::exists(file));
        table()->selectRow(0);
        click("btnDelete");
        QCOMPARE(rows(), QStringList());
        click("btnImport");
        QCOMPARE(rows(), (QStringList {"商家编码|XX-9|12.00||"}));
        FForm->SetFileChooser([](bool) { return QString(); }); // cancelled: nothing happens
        const int messages = int(FMessages.size());
        click("btnImport");
        QCOMPARE(FMessages.size(), messages);
    }

    void profitSettingsAreSaved()
    {
        auto* packaging = child<QLineEdit>("edtPackaging");
        packaging->setText(QStringLiteral("1.5"));
        emit packaging->editingFinished();
        child<QCheckBox>("chkPostage")->setChecked(true);
        TConfig reread(FFixture->Config.FileName());
        QCOMPARE(reread.PackagingCostCents(), qint64(150));
        QVERIFY(reread.PostageIsCost());
        QCOMPARE(packaging->text(), QStringLiteral("1.50"));
        // A text that is no amount is refused and the saved value shown again.
        packaging->setText(QStringLiteral("-2"));
        emit packaging->editingFinished();
        QCOMPARE(FMessages.size(), 1);
        QCOMPARE(packaging->text(), QStringLiteral("1.50"));
    }

private:
    template <typename T> T* child(const char* name) { return FForm->findChild<T*>(QLatin1String(name)); }
    QTableWidget* table() { return child<QTableWidget>("lvCosts"); }
    QString label(const char* name) { return child<QLabel>(name)->text(); }
    void click(const char* name) { QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton); }
    void edit(int kind, const QString& key, const QString& cost)
    {
        child<QComboBox>("cbKind")->setCurrentIndex(kind);
        child<QLineEdit>("edtKey")->setText(key);
        child<QLineEdit>("edtCost")->setText(cost);
        child<QCheckBox>("chkFromDate")->setChecked(false);
    }
    QStringList rows()
    {
        QStringList out;
        for (int r = 0; r < table()->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < table()->columnCount(); ++c)
                cells << table()->item(r, c)->text();
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }

    std::unique_ptr<TStoreFixture> FFixture;
    std::unique_ptr<TCostForm> FForm;
    QList<TMessageBox::TRecord> FMessages;
};

QTEST_MAIN(tst_CostForm)
#include "tst_CostForm.moc"
