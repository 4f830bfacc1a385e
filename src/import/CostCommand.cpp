/*
 * Reads a cost file with CostFile::Read and writes each line that failed to err. It then begins a
 * write session on the database file and opens the store for the current shop. Every entry is
 * written through TCostTable::StoreAll, and a line of counts goes to out. Each stage that cannot
 * go on returns at once with its own exit code.
 */
#include "CostCommand.h"

#include "CostFile.h"
#include "store/DataModule1.h"
#include "store/OrderTable.h"
#include "store/StoreWriteSession.h"

#include <QDir>
#include <QTextStream>

int RunCostCommand(const QString& fileName, const QString& databaseFile, QTextStream& out, QTextStream& err)
{
    const QString shown = QDir::toNativeSeparators(fileName);
    TCostRead read;
    if (!CostFile::Read(fileName, read)) {
        err << QStringLiteral("成本文件 %1 无法导入: %2").arg(shown, read.Refusal) << Qt::endl;
        return ecFileRefused;
    }
    for (const TCostLineFailure& f : read.Failures)
        err << QStringLiteral("%1 第%2行: %3").arg(shown).arg(f.Line).arg(f.Reason) << Qt::endl;
    // Failed lines are written before this check, so when every line fails, each reason is shown
    // first and then the refusal.
    if (read.Entries.isEmpty()) {
        err << QStringLiteral("成本文件 %1 中没有一行可以导入").arg(shown) << Qt::endl;
        return ecFileRefused;
    }

    // The session is begun before the store is opened and is held until the function returns, so
    // it spans the whole write. A damaged refusal gives ecRunFailed and any other refusal gives
    // ecRunning.
    TStoreWriteSession session(databaseFile, TDatabaseLock::lhImport);
    if (!session.Begin()) {
        err << session.ErrorText() << Qt::endl;
        return session.Refusal() == TStoreWriteSession::wsDamaged ? ecRunFailed : ecRunning;
    }
    if (!session.Warning().isEmpty())
        err << session.Warning() << Qt::endl;
    TDataModule1 store;
    if (const QString problem = store.OpenShopForReading(databaseFile); !problem.isEmpty()) {
        err << problem << Qt::endl;
        return ecStoreUnavailable;
    }
    TCostTable costs(store.Database(), GetOrderTableName());
    TCostTable::TStoreCounts counts;
    if (!costs.StoreAll(read.Entries, counts)) {
        err << QStringLiteral("成本没有导入: %1").arg(costs.LastError()) << Qt::endl;
        return ecRunFailed;
    }
    out << QStringLiteral("成本导入完毕 (店铺 %1): 新增%2条, 修改%3条, 未变%4条, 失败%5行")
               .arg(ShopIdentity())
               .arg(counts.Added)
               .arg(counts.Updated)
               .arg(counts.Unchanged)
               .arg(read.Failures.size())
        << Qt::endl;
    return ecDone;
}
