/*
 * Builds a store's run history directly through ItemRows and checks that the 导入记录 window lists
 * each run and takes back only the newest order run, once the seller says Yes. The history has
 * three runs: an order run that never ended, an item run, and a finished order run that closed
 * 900001 and added 900003. Message boxes are recorded and given the answer variable's value, and a
 * TEventSource on a plain QObject records the notice kinds the other windows would hear. The undo
 * is checked against the store's contents, the window's row, the notices and the day's backup. A
 * second test opens the window on a store with no runs.
 */
#include "base/EventManager.h"
#include "base/MessageBox.h"
#include "store/DataModuleFixture.h"
#include "store/ItemRows.h"
#include "store/StoreBackup.h"
#include "ui/import/ImportRunsForm.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

// 导入记录 lists the runs and takes the newest back after the seller says so, with a backup first.
class tst_ImportRunsForm : public QObject
{
    Q_OBJECT

    static QStringList Row(const QTableWidget* table, int row)
    {
        // Reads every column of one table row, top to bottom of the header; each cell must have an
        // item.
        QStringList cells;
        for (int c = 0; c < table->columnCount(); ++c)
            cells << table->item(row, c)->text();
        return cells;
    }

private slots:
    void listedAndTakenBack()
    {
        TStoreFixture f;
        QVERIFY(f.Open());
        f.Config.SetExtra(QStringLiteral("BackupFolder"), QStringLiteral("备份"));
        TConfig::SetInstance(&f.Config);
        TSqliteDatabase& db = f.Store.Database();
        // A run killed halfway, then an item report, then the order report to take back: it closed 900001 and
        // added 900003.
        const qint64 killed = ItemRows::StartRun(db, "D:/下载/a.csv", "orders", "2014-04-01 09:00:00");
        QVERIFY(ItemRows::WriteOrder(f.Store, killed, MarchOrder(1)));
        QVERIFY(ItemRows::WriteOrder(f.Store, killed, MarchOrder(2)));
        const qint64 items = ItemRows::StartRun(db, "b.xlsx", "items", "2014-04-02 09:00:00");
        // The six counts end the item run; the window shows its 3 added and 1 updated in the item
        // column, leaving the order column empty.
        QVERIFY(ItemRows::EndRun(db, items, "2014-04-02 09:00:01", {0, 0, 0, 3, 1, 0}));
        const qint64 last = ItemRows::StartRun(db, "c.csv", "orders", "2014-04-03 09:00:00");
        TDBOrderDetailModel closed = MarchOrder(1);
        closed.OrderStatus = QStringLiteral("交易关闭");
        // The last run replaces 900001 with a closed copy and adds 900003; EndRun records 1 added
        // and 1 updated.
        QVERIFY(ItemRows::WriteOrder(f.Store, last, closed, 10.2));
        QVERIFY(ItemRows::WriteOrder(f.Store, last, MarchOrder(3)));
        QVERIFY(ItemRows::EndRun(db, last, "2014-04-03 09:00:01", {1, 1, 0}));

        QList<TMessageBox::TRecord> messages;
        QMessageBox::StandardButton answer = QMessageBox::No;
        TMessageBox::SetRecorder([&](const TMessageBox::TRecord& r) {
            messages << r;
            return answer;
        });
        QObject mainWindow;
        TEventSource heard(&mainWindow);
        QList<int> kinds;
        heard.OnImportEvent = [&kinds](TEventSource*, quint8 kind, int) { kinds << kind; };

        TImportRunsForm form(&f.Store);
        // A fixed clock makes the undo time in the tooltip predictable.
        form.SetClock([] { return QDateTime(QDate(2014, 4, 3), QTime(10, 0)); });
        auto* runs = form.findChild<QTableWidget*>("lvRuns");
        auto* undo = form.findChild<QPushButton*>("btnUndo");
        QCOMPARE(form.windowTitle(), QStringLiteral("导入记录"));
        QCOMPARE(undo->text(), QStringLiteral("撤销本次导入"));
        // Newest run first, in start order.
        QCOMPARE(runs->rowCount(), 3);
        QCOMPARE(Row(runs, 0), QStringList({"2014-04-03 09:00:00", "c.csv", "订单", "新增1, 更新1, 失败0", "", ""}));
        QCOMPARE(
            Row(runs, 1), QStringList({"2014-04-02 09:00:00", "b.xlsx", "宝贝明细", "", "新增3, 更新1, 失败0", ""}));
        QCOMPARE(Row(runs, 2).mid(1), QStringList({"a.csv", "订单", "新增0, 更新0, 失败0", "", "未完成"}));
        QVERIFY(undo->isEnabled());

        // 否: nothing changes.
        undo->click();
        // With No, only the question is raised, and it counts what would be deleted and restored.
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].Text.contains(QStringLiteral("将删除这次新增的1个订单, 恢复这次更新的1个订单")),
            qPrintable(messages[0].Text));
        QCOMPARE(f.Store.GetOrderCount(), 3);
        QCOMPARE(ReadStored(f.Store, "900001", MarchOrder(1).OrderCreateDate).OrderStatus, QStringLiteral("交易关闭"));
        QVERIFY(kinds.isEmpty());

        answer = QMessageBox::Yes;
        undo->click();
        // Yes deletes 900003 and puts back 900001's status from before the run, so two orders
        // remain.
        QCOMPARE(f.Store.GetOrderCount(), 2);
        QCOMPARE(ReadStored(f.Store, "900001", MarchOrder(1).OrderCreateDate).OrderStatus, QStringLiteral("交易成功"));
        QCOMPARE(messages.size(), 3);
        QCOMPARE(
            messages[2].Text, QStringLiteral("已撤销: 删除订单1个, 恢复订单1个, 删除宝贝明细0条, 恢复宝贝明细0条"));
        QCOMPARE(messages[2].Icon, TMessageBox::miInformation);
        QCOMPARE(Row(runs, 0).last(), QStringLiteral("已撤销"));
        QCOMPARE(runs->item(0, 5)->toolTip(), QStringLiteral("撤销于 2014-04-03 10:00:00"));
        QVERIFY(!undo->isEnabled());
        QCOMPARE(form.UndoneCount(), 1);
        // The other windows read the store again, as after an import.
        QCOMPARE(kinds, QList<int>({ImportFinished}));
        // The day's backup, made before the change, holds the run.
        TStoreBackup backups(f.Store.DatabaseFile());
        backups.UseSettings(f.Config);
        const QList<TBackupEntry> made = backups.List();
        QCOMPARE(made.size(), 1);
        QCOMPARE(made[0].Orders, 3);

        // The recorder and the config instance both point into this function's locals, so they are
        // cleared before those go away.
        TMessageBox::SetRecorder({});
        TConfig::SetInstance(nullptr);
    }

    void nothingToTakeBack()
    {
        TStoreFixture f;
        QVERIFY(f.Open());
        TImportRunsForm form(&f.Store);
        QCOMPARE(form.findChild<QTableWidget*>("lvRuns")->rowCount(), 0);
        QVERIFY(!form.findChild<QPushButton*>("btnUndo")->isEnabled());
        // With no runs the hint replaces the list and the undo button stays disabled.
        QCOMPARE(form.findChild<QLabel*>("lbHint")->text(), QStringLiteral("还没有导入记录"));
    }
};

QTEST_MAIN(tst_ImportRunsForm)
#include "tst_ImportRunsForm.moc"
