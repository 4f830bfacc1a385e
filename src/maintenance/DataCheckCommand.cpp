/*
 * Runs the data check without a window. With repair it first opens a write session under the
 * import's lock, then opens the shop's store for reading and runs TDataCheck. It prints every
 * finding and a summary, and returns before any change unless repair was asked for and something
 * is repairable. Order matters: the session comes before the store is opened, and the backup is
 * kept before Repair runs.
 */
#include "DataCheckCommand.h"

#include "store/DataModule1.h"
#include "store/DatabaseLock.h"
#include "store/OrderTable.h"
#include "store/StoreWriteSession.h"

#include <QDir>
#include <QTextStream>
#include <memory>

int RunDataCheckCommand(bool repair, const QString& databaseFile, const TDataCheck::TDateReader& readDate,
    QTextStream& out, QTextStream& err)
{
    // A repair writes: one writer per database file, never into a damaged store; it keeps its own backup
    // just before it, so no day's backup besides.
    std::unique_ptr<TStoreWriteSession> session;
    if (repair) {
        session = std::make_unique<TStoreWriteSession>(databaseFile, TDatabaseLock::lhImport);
        // Declared before the store, the session object outlives it, since locals are destroyed in
        // reverse order.
        if (!session->Begin(TStoreWriteSession::CheckWhenUnknown, false)) {
            // A damaged store is reported as a failed run; any other refusal is reported as the
            // file being in use, naming the lock's holder.
            if (session->Refusal() == TStoreWriteSession::wsDamaged) {
                err << session->ErrorText() << Qt::endl;
                return ecRunFailed;
            }
            err << QStringLiteral("数据库文件 %1 正由%2使用, 请稍后再修复")
                       .arg(QDir::toNativeSeparators(databaseFile), session->Lock().HolderText())
                << Qt::endl;
            return ecRunning;
        }
    }
    TDataModule1 store;
    if (const QString problem = store.OpenShopForReading(databaseFile); !problem.isEmpty()) {
        err << problem << Qt::endl;
        return ecStoreUnavailable;
    }
    const QString table = GetOrderTableName();
    out << QStringLiteral("店铺: %1  数据库: %2").arg(ShopIdentity(), QDir::toNativeSeparators(databaseFile))
        << Qt::endl;

    TDataCheck check(readDate);
    if (!check.Run(store.Database(), table)) {
        err << QStringLiteral("数据检查失败: %1").arg(check.LastError()) << Qt::endl;
        return ecRunFailed;
    }
    if (check.TotalsRebuilt())
        out << QStringLiteral("按日汇总与订单不一致, 已按订单重新计算") << Qt::endl;
    const QList<TDataFinding>& findings = check.Findings();
    if (findings.isEmpty()) {
        out << QStringLiteral("数据检查完毕, 没有发现问题") << Qt::endl;
        return ecDone;
    }
    for (const TDataFinding& f : findings)
        out << QStringLiteral("订单 %1  创建时间 %2: %3 -> %4")
                   .arg(f.OrderID, f.CreateDate, f.Problems.join(QStringLiteral(", ")), f.RepairText())
            << Qt::endl;
    const int repairable = check.RepairableCount();
    // Findings marked Keep: five findings with three repairable leave two kept.
    const int kept = int(findings.size()) - repairable;
    out << QStringLiteral("发现%1个有问题的订单, 可以修复%2个, 无法自动修复%3个")
               .arg(findings.size())
               .arg(repairable)
               .arg(kept)
        << Qt::endl;
    // Without repair, or with only Keep findings, the run stops here with problems found. The hint
    // appears only when a repair would change something.
    if (!repair || repairable == 0) {
        if (repairable > 0)
            out << QStringLiteral("加上 --repair 即可修复 (修复前先备份数据库)") << Qt::endl;
        return ecProblemsFound;
    }

    QString backup, error;
    // Backs up the file the store actually opened. If this fails, Repair never runs and the orders
    // stay untouched.
    if (!KeepBackupBeforeRepair(store.DatabaseFile(), &backup, &error)) {
        err << QStringLiteral("无法备份数据库, 没有修复: %1").arg(error) << Qt::endl;
        return ecOutputUnwritable;
    }
    out << QStringLiteral("已备份数据库到 %1").arg(QDir::toNativeSeparators(backup)) << Qt::endl;
    int rewritten = 0, removed = 0;
    if (!check.Repair(store.Database(), table, &rewritten, &removed)) {
        err << QStringLiteral("修复失败, 没有改动任何订单: %1").arg(check.LastError()) << Qt::endl;
        return ecRunFailed;
    }
    out << QStringLiteral("修复完毕: 改正%1个订单, 删除%2个重复或不是订单的记录").arg(rewritten).arg(removed)
        << Qt::endl;
    // Keep findings survive any repair, so they still report problems found.
    return kept > 0 ? ecProblemsFound : ecDone;
}
