/*
 * Builds and keeps the synthetic order stores the benchmarks time. FillSyntheticOrders draws every
 * field of each order from one seeded generator, so the order of the draws fixes the data for a
 * seed. EnsureSyntheticStore reuses a file holding enough orders or recreates it, then has
 * CompleteStepWork add the day totals, search index and report day summaries before closing and
 * flushing it.
 */
#include "SyntheticOrders.h"

#include "store/DataModule1.h"
#include "store/DayTotals.h"
#include "store/OrderTable.h"
#include "store/ReportDays.h"
#include "store/SearchIndex.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>
#include <memory>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

const char* const SyntheticStatuses[6] = {"交易成功", "交易关闭", "卖家已发货，等待买家确认",
    "买家已付款，等待卖家发货", "等待买家付款", "付款以后用户退款成功，交易自动关闭"};

namespace {
// Percent chances of the statuses, index for index; they sum to 100, so the walk below always ends
// inside the array.
const int kStatusWeights[6] = {70, 12, 7, 5, 4, 2}; // percent

QStringList Titles()
{
    const QStringList kinds {QStringLiteral("羊毛围巾"), QStringLiteral("真丝丝巾"), QStringLiteral("针织帽"),
        QStringLiteral("皮手套"), QStringLiteral("棉麻披肩"), QStringLiteral("羊绒围脖"), QStringLiteral("毛线手套"),
        QStringLiteral("贝雷帽"), QStringLiteral("渔夫帽"), QStringLiteral("发箍"), QStringLiteral("耳罩"),
        QStringLiteral("方巾"), QStringLiteral("领带"), QStringLiteral("腰带"), QStringLiteral("袜子"),
        QStringLiteral("帆布包"), QStringLiteral("钱包"), QStringLiteral("钥匙扣"), QStringLiteral("眼镜盒"),
        QStringLiteral("手机壳")};
    const QStringList styles {QStringLiteral("2024新款 女 冬季加厚"), QStringLiteral("男士 商务 简约"),
        QStringLiteral("韩版 百搭 学生"), QStringLiteral("复古 格子"), QStringLiteral("纯色 包邮"),
        QStringLiteral("亲子款 卡通"), QStringLiteral("特价清仓 不退换"), QStringLiteral("情侣款 礼盒装"),
        QStringLiteral("日系 森女"), QStringLiteral("欧美 大牌同款")};
    // Each of the 20 kinds with each of the 10 styles, style first: 200 titles, kind by kind.
    QStringList titles;
    for (const QString& kind : kinds)
        for (const QString& style : styles)
            titles.append(style + QLatin1Char(' ') + kind);
    return titles;
}
} // namespace

int FillSyntheticOrders(TDataModule1& store, int count, quint32 seed)
{
    QRandomGenerator random(seed);
    const QStringList titles = Titles();
    QList<double> prices;
    // One price per title, 9.9 plus a tenth of 0 to 1999, so from 9.9 to 209.8; these draws come
    // first, so they are part of what a seed fixes.
    for (int i = 0; i < titles.size(); ++i)
        prices.append(9.9 + random.bounded(2000) / 10.0);
    const QString surnames = QStringLiteral("王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹");
    const QString given = QStringLiteral("小明红丽华强军伟芳娜敏静秀英杰涛超勇艳丹霞平刚桂兰玉梅");
    const QStringList provinces {QStringLiteral("浙江省"), QStringLiteral("江苏省"), QStringLiteral("广东省"),
        QStringLiteral("上海"), QStringLiteral("北京"), QStringLiteral("四川省"), QStringLiteral("山东省"),
        QStringLiteral("湖北省")};
    const QStringList carriers {
        QStringLiteral("顺丰速运"), QStringLiteral("圆通速递"), QStringLiteral("中通快递"), QStringLiteral("韵达快递")};

    const QDateTime end(QDate(2026, 12, 1), QTime(0, 0), Qt::UTC);
    const qint64 span = 3LL * 365 * 86400;
    const QDateTime start = end.addSecs(-span);
    // Seconds between successive orders; qMax keeps a count of 0 from dividing by zero. For a
    // million orders the span of 94,608,000 s gives 94.608 s.
    const double step = double(span) / qMax(1, count);
    int stored = 0;
    std::unique_ptr<TSqliteTransaction> transaction;
    for (int i = 0; i < count; ++i) {
        if (i % 1000 == 0)
            transaction = store.StartTransaction();
        TDBOrderDetailModel o;
        // The jitter stays below int(step), so times keep insertion order: with step 94.608 order
        // 1 falls in 94 to 187 s and order 2 starts at 189 s. Below one second per order the
        // jitter is 0.
        const QDateTime created = start.addSecs(qint64(i * step) + random.bounded(qMax(1, int(step))));
        // 37 numbers per order keep ids unique and rising: order 2 gets one of 100000000074 to
        // 100000000110.
        o.OrderID = QString::number(100000000000LL + qint64(i) * 37 + random.bounded(37));
        o.Username = QString(surnames.at(random.bounded(surnames.size()))) + given.at(random.bounded(given.size()))
            + given.at(random.bounded(given.size())) + QString::number(random.bounded(1000));
        o.UserPayID = QStringLiteral("buyer%1@example.com").arg(random.bounded(200000));
        const int title = random.bounded(titles.size());
        o.ItemTitle = titles.at(title);
        // One item in nine of ten orders; in the tenth, 1 to 5.
        o.ItemCount = 1 + (random.bounded(10) == 0 ? random.bounded(5) : 0);
        o.Payables = prices.at(title) * o.ItemCount;
        o.Postage = random.bounded(3) == 0 ? 10 : 0;
        o.TotalAmount = o.Payables + o.Postage;
        int pick = random.bounded(100);
        int status = 0;
        // Walks the cumulative weights: a pick of 85 passes 70 (status 1, 15 left) and 12 (status
        // 2, 3 left) and stops at status 2.
        while (pick >= kStatusWeights[status]) {
            pick -= kStatusWeights[status];
            ++status;
        }
        o.OrderStatus = QString::fromUtf8(SyntheticStatuses[status]);
        // Unpaid are all orders of status 4 and about half of status 1; the others get a pay time
        // and scores.
        const bool paid = status != 4 && !(status == 1 && random.bounded(2) == 0);
        o.ActuallyPaid = paid ? o.TotalAmount : 0;
        o.PayScore = 0;
        o.ActualScore = paid ? int(o.TotalAmount) : 0;
        o.BackScore = paid ? int(o.TotalAmount / 100) : 0;
        o.OrderCreateDate = created.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        o.OrderPayDate = paid
            ? created.addSecs(30 + random.bounded(3600)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
            : QString();
        o.LeaveMessage = random.bounded(5) == 0 ? QStringLiteral("请尽快发货，谢谢") : QString();
        o.recvUserName = o.Username.left(3);
        o.province = provinces.at(random.bounded(provinces.size()));
        o.addressee = o.province + QStringLiteral(" 某市 某区 幸福路%1号").arg(random.bounded(500));
        o.DeliveryType = QStringLiteral("快递");
        o.ContactPhone = QStringLiteral("13%1").arg(random.bounded(1000000000), 9, 10, QLatin1Char('0'));
        o.ItemCategory = QString::number(1 + random.bounded(3));
        // Only statuses 0 and 2 get a carrier and a tracking number, which is unique through i.
        if (status == 0 || status == 2) {
            o.LogisticsCompany = carriers.at(random.bounded(carriers.size()));
            o.LogisticsID = QStringLiteral("YT%1").arg(1000000000LL + i);
        }
        o.OrderRemark = random.bounded(20) == 0 ? QStringLiteral("老客户，送小礼物") : QString();
        // A failed insert is only left out of the count; the caller compares it with count.
        if (store.InsertOrder(o))
            ++stored;
        // Commits after orders 999, 1999, ... and after the last, so a count that is no multiple
        // of 1000 still ends committed.
        if (transaction && (i % 1000 == 999 || i == count - 1)) {
            transaction->Commit();
            transaction.reset();
        }
    }
    return stored;
}

// fsync failures are ignored; on non-Unix systems nothing is done.
void FlushToDisk(const QString& file)
{
#ifdef Q_OS_UNIX
    QFile data(file);
    if (data.open(QIODevice::ReadWrite))
        ::fsync(data.handle());
#else
    Q_UNUSED(file);
#endif
}

qint64 ProcStatusKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // A prefix match, so the field must be given with its colon: for "VmRSS:   12345 kB" the rest
    // is trimmed and its first word, 12345, comes back.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

namespace {
// What the window adds to a store in steps between the user's actions, whole: the day totals of a store an older
// program made and the search index up to the last order. The figures are those of the store once it has them.
bool CompleteStepWork(TDataModule1& store, const QString& file, QTextStream& out)
{
    const QString table = GetOrderTableName();
    TDayTotals days(store.Database(), table);
    // Day totals are built in steps until BuildStep reports done; any failing step ends the whole
    // work with false.
    if (!days.IsReady()) {
        out << "Building the day totals of " << file << " ..." << Qt::endl;
        bool done = false;
        if (!days.Create())
            return false;
        while (!done)
            if (!days.BuildStep(done))
                return false;
    }
    TSearchIndex searches(store.Database(), table);
    bool indexed = false;
    if (searches.IsUsable()) {
        qint64 first = 0, last = -1;
        TSqliteStatement mark(
            store.Database(), QStringLiteral("select Indexed from %1").arg(TSearchIndex::MarkTable(table)));
        // The index counts as complete only when its mark row exists and its Indexed value reaches
        // the table's last rowid; otherwise it is built whole.
        indexed = mark.Next() && store.Database().RowIdSpan(table, first, last) && mark.Int64(0) >= last;
    }
    QElapsedTimer timer;
    if (!indexed) {
        out << "Building the search index of " << file << " ..." << Qt::endl;
        timer.start();
        if (!searches.Create() || !searches.BuildWhole())
            return false;
        out << "  built in " << QString::number(timer.elapsed() / 1000.0, 'f', 1) << " s" << Qt::endl;
    }
    TReportDays reportDays(store.Database(), table);
    QStringList stale;
    // Report day summaries are left as they are only when the table is usable and no day is stale.
    if (reportDays.IsUsable() && reportDays.StaleDays(QString(), QString(), stale) && stale.isEmpty())
        return true;
    out << "Building the reports' day summaries of " << file << " ..." << Qt::endl;
    timer.start();
    if (!reportDays.Create() || !reportDays.BuildWhole())
        return false;
    out << "  built in " << QString::number(timer.elapsed() / 1000.0, 'f', 1) << " s" << Qt::endl;
    return true;
}
} // namespace

int EnsureSyntheticStore(const QString& file, int count, QTextStream& out)
{
    TDataModule1 store;
    if (!store.Open(file))
        return 1;
    const QString table = GetOrderTableName();
    // A store with at least count orders is kept, even one with more, and only completed.
    if (store.TableExists(table) && store.GetOrderCount() >= count)
        return CompleteStepWork(store, file, out) ? 0 : 1;
    store.Close();
    QFile::remove(file);
    if (!store.Open(file) || !store.CreateOrderTable(table))
        return 1;
    store.PrepareOrderTable(table);
    out << "Filling " << count << " synthetic orders into " << file << " ..." << Qt::endl;
    QElapsedTimer timer;
    timer.start();
    // The fixed seed makes each fresh store the same; a single failed insert fails the whole fill.
    if (FillSyntheticOrders(store, count, 20141111) != count)
        return 1;
    out << "  filled in " << QString::number(timer.elapsed() / 1000.0, 'f', 1) << " s" << Qt::endl;
    if (!CompleteStepWork(store, file, out))
        return 1;
    store.Close();
    FlushToDisk(file);
    return 0;
}
