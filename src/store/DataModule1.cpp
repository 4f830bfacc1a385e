#include "DataModule1.h"

#include "Config.h"
#include "OrderTable.h"

#include <QLocale>

namespace {
// "%f" of the old statements stored money with two decimals; keep exactly that rounding.
double Money(double value)
{
    return QByteArray::number(value, 'f', 2).toDouble();
}

const char* const kInsertSql =
    "insert into %1 "
    "(OrderID,Username,UserPayID,Payables,Postage,PayScore,TotalAmount,BackScore,ActuallyPaid,ActualScore,"
    "OrderStatus,LeaveMessage,recvUserName,addressee,DeliveryType,ContactTel,ContactPhone,OrderCreateDate,"
    "OrderPayDate,ItemTitle,ItemCategory,logisticsId,LogisticsCompany,OrderRemark,ItemCount,ShopID,ShopTitle,"
    "province) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);";

const char* const kUpdateSql =
    "update %1 Set "
    "OrderID=?,Username=?,UserPayID=?,Payables=?,Postage=?,PayScore=?,TotalAmount=?,BackScore=?,ActuallyPaid=?,"
    "ActualScore=?,OrderStatus=?,LeaveMessage=?,recvUserName=?,addressee=?,DeliveryType=?,ContactTel=?,"
    "ContactPhone=?,OrderCreateDate=?,OrderPayDate=?,ItemTitle=?,ItemCategory=?,logisticsId=?,"
    "LogisticsCompany=?,OrderRemark=?,ItemCount=?,ShopID=?,ShopTitle=?,province=?  where (OrderId=? and "
    "OrderCreateDate=?)  ";

// Binds the 28 fields in column order from index 1; returns the next free index.
int BindOrder(TSqliteStatement& query, const TDBOrderDetailModel& o)
{
    int i = 1;
    query.Bind(i++, o.OrderID);
    query.Bind(i++, o.Username);
    query.Bind(i++, o.UserPayID);
    query.Bind(i++, Money(o.Payables));
    query.Bind(i++, Money(o.Postage));
    query.Bind(i++, o.PayScore);
    query.Bind(i++, Money(o.TotalAmount));
    query.Bind(i++, o.BackScore);
    query.Bind(i++, Money(o.ActuallyPaid));
    query.Bind(i++, o.ActualScore);
    query.Bind(i++, o.OrderStatus);
    query.Bind(i++, o.LeaveMessage);
    query.Bind(i++, o.recvUserName);
    query.Bind(i++, o.addressee);
    query.Bind(i++, o.DeliveryType);
    query.Bind(i++, o.ContactTel);
    query.Bind(i++, o.ContactPhone);
    query.Bind(i++, o.OrderCreateDate);
    query.Bind(i++, o.OrderPayDate);
    query.Bind(i++, o.ItemTitle);
    query.Bind(i++, o.ItemCategory);
    query.Bind(i++, o.LogisticsID);
    query.Bind(i++, o.LogisticsCompany);
    query.Bind(i++, o.OrderRemark);
    query.Bind(i++, o.ItemCount);
    query.Bind(i++, o.ShopID);
    query.Bind(i++, o.ShopTitle);
    query.Bind(i++, o.province);
    return i;
}

// Runs a kept statement once and readies it for the next use, so it holds no lock in between.
bool RunOnce(TSqliteStatement& query)
{
    const bool ok = query.Exec();
    query.Reset();
    return ok;
}
} // namespace

/// Prepared statements kept across calls (the import inserts thousands of orders in a row), and the
/// table name of the last shop identity seen.
struct TDataModule1::TCache
{
    QString Identity;
    QString TableName;
    bool HasTableName = false;
    std::unique_ptr<TSqliteStatement> Insert;
    std::unique_ptr<TSqliteStatement> Update;
    QString StatementTable; ///< the table Insert and Update were prepared for
};

TDataModule1::TDataModule1()
    : FCache(std::make_unique<TCache>())
{ }

TDataModule1::~TDataModule1()
{
    ResetCache();
}

void TDataModule1::ResetCache()
{
    FCache->Insert.reset();
    FCache->Update.reset();
    FCache->StatementTable.clear();
}

QString TDataModule1::TableName()
{
    const QString identity = ShopIdentity();
    if (!FCache->HasTableName || identity != FCache->Identity) {
        FCache->Identity = identity;
        FCache->TableName = GetOrderTableName(identity);
        FCache->HasTableName = true;
    }
    return FCache->TableName;
}

bool TDataModule1::Open(const QString& fileName)
{
    ResetCache();
    FDatabaseFile = fileName;
    if (!FDb.Open(fileName))
        return false;
    // A larger page cache keeps the indexes of a big table in memory while importing and paging.
    FDb.Exec(QStringLiteral("pragma cache_size = -65536"));
    return true;
}

void TDataModule1::Close()
{
    ResetCache();
    FDb.Close();
}

int TDataModule1::PageSize() const
{
    const TConfig* config = FConfig ? FConfig : TConfig::Instance();
    return config && config->PageSize > 0 ? config->PageSize : TConfig::DefaultPageSize;
}

bool TDataModule1::StartTransaction()
{
    if (!Connected() && (FDatabaseFile.isEmpty() || !Open(FDatabaseFile)))
        return false;
    return FDb.Exec(QStringLiteral("begin transaction"));
}

bool TDataModule1::Commit()
{
    if (!Connected() && (FDatabaseFile.isEmpty() || !Open(FDatabaseFile)))
        return false;
    return FDb.Exec(QStringLiteral("commit transaction"));
}

int TDataModule1::RowsAffected() const
{
    return FDb.Changes();
}

bool TDataModule1::TableExists(const QString& tableName)
{
    if (!Connected())
        return false;
    TSqliteStatement query(FDb, QStringLiteral("select name from sqlite_master where type = 'table'"));
    while (query.Next())
        if (query.Text(0).compare(tableName, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool TDataModule1::CreateOrderTable(const QString& tableName)
{
    if (!Connected())
        return false;
    return FDb.Exec(CreateOrderTableStatement(tableName));
}

int TDataModule1::GetOrderCount()
{
    if (!Connected())
        return 0;
    TSqliteStatement query(FDb, QStringLiteral("Select Count(*) as Count from  %1  ").arg(TableName()));
    return query.Next() ? query.Int(0) : 0;
}

bool TDataModule1::PrepareOrderTable(const QString& tableName)
{
    return Connected() && TableExists(tableName);
}

bool TDataModule1::DeleteAllOrders()
{
    if (!Connected())
        return false;
    return FDb.Exec(QStringLiteral("Delete from %1 ").arg(TableName()));
}

bool TDataModule1::InsertOrder(const TDBOrderDetailModel& order)
{
    if (!Connected())
        return false;
    const QString table = TableName();
    if (FCache->StatementTable != table)
        ResetCache();
    if (!FCache->Insert) {
        FCache->Insert = std::make_unique<TSqliteStatement>(FDb, QString::fromLatin1(kInsertSql).arg(table));
        FCache->StatementTable = table;
    }
    TSqliteStatement& query = *FCache->Insert;
    if (!query.IsValid()) {
        FCache->Insert.reset();
        return false;
    }
    BindOrder(query, order);
    return RunOnce(query);
}

bool TDataModule1::UpdateOrder(const TDBOrderDetailModel& order)
{
    if (!Connected())
        return false;
    const QString table = TableName();
    if (FCache->StatementTable != table)
        ResetCache();
    if (!FCache->Update) {
        FCache->Update = std::make_unique<TSqliteStatement>(FDb, QString::fromLatin1(kUpdateSql).arg(table));
        FCache->StatementTable = table;
    }
    TSqliteStatement& query = *FCache->Update;
    if (!query.IsValid()) {
        FCache->Update.reset();
        return false;
    }
    int next = BindOrder(query, order);
    query.Bind(next++, order.OrderID);
    query.Bind(next, order.OrderCreateDate);
    return RunOnce(query);
}

int TDataModule1::UpdateItemTitle(const QString& oldTitle, const QString& newTitle)
{
    if (!Connected())
        return 0;
    // Commit only a transaction begun here: a failed begin means a caller's transaction is open.
    const bool began = StartTransaction();
    int changed = 0;
    TSqliteStatement query(FDb, QStringLiteral("Update %1 set ItemTitle=? where ItemTitle=?").arg(TableName()));
    query.Bind(1, newTitle);
    query.Bind(2, oldTitle);
    if (query.Exec())
        changed = RowsAffected();
    if (began)
        Commit();
    return changed;
}

namespace {
// Adds the trimmed, non-empty values of column 0 not yet in the list (without regard to case);
// the number of rows read, or -1 when the statement failed.
int AddDistinctTrimmed(TSqliteStatement& query, QStringList& list)
{
    int rows = 0;
    while (query.Next()) {
        ++rows;
        const QString value = query.Text(0).trimmed();
        if (!value.isEmpty() && !list.contains(value, Qt::CaseInsensitive))
            list.append(value);
    }
    return query.HasError() ? -1 : rows;
}
} // namespace

int TDataModule1::GetItemTitles(QStringList& titles)
{
    if (!Connected())
        return 0;
    TSqliteStatement query(FDb, QStringLiteral("Select itemtitle from %1 group by itemtitle").arg(TableName()));
    return qMax(0, AddDistinctTrimmed(query, titles));
}

int TDataModule1::GetOrderStatusList(QStringList& statuses)
{
    statuses = QStringList {QStringLiteral("所有状态")};
    if (!Connected())
        return 0;
    TSqliteStatement query(FDb, QStringLiteral("Select orderstatus from %1 group by orderstatus").arg(TableName()));
    return qMax(0, AddDistinctTrimmed(query, statuses));
}

int TDataModule1::GetOrderStatuses(QStringList& statuses)
{
    statuses.clear();
    if (!Connected())
        return 0;
    TSqliteStatement query(FDb, QStringLiteral("Select orderstatus from %1 group by orderstatus").arg(TableName()));
    return qMax(0, AddDistinctTrimmed(query, statuses));
}

bool TDataModule1::GetFirstLastOrderDate(TDateTime& first, TDateTime& last)
{
    if (!Connected())
        return false;
    const QString table = TableName();
    TSqliteStatement newest(FDb,
        QStringLiteral("Select ordercreatedate,orderpaydate from %1 order by ordercreatedate desc, OrderID limit 1")
            .arg(table));
    if (!newest.Next())
        return !newest.HasError();
    const TDateTime created = StoreTextToDateTime(newest.Text(0));
    const TDateTime paid = StoreTextToDateTime(newest.Text(1));
    TSqliteStatement oldest(FDb, QStringLiteral("Select min(ordercreatedate) from %1").arg(table));
    if (!oldest.Next())
        return false;
    first = StoreTextToDateTime(oldest.Text(0));
    // An unpaid newest order would otherwise give the zero date-time as the end of every range.
    last = paid != 0 ? paid : created;
    return true;
}

int TDataModule1::QueryOrderPage(
    QList<TDBOrderDetailModel>&, int, const TOrderFilter&, int& matchCount, TOrderTotals& totals)
{
    matchCount = 0;
    totals = TOrderTotals();
    return 0;
}

int TDataModule1::GetPageCount(int rowCount) const
{
    return qMax(1, (rowCount + PageSize() - 1) / PageSize());
}

QString TDataModule1::LocaleDateTimeText(const QString& storeText)
{
    const QDateTime value = QDateTime::fromString(storeText.trimmed(), QLatin1String(StoreDateTimeFormat));
    if (!value.isValid())
        return storeText;
    const QLocale locale = QLocale::system();
    // The long time format carries seconds; its time-zone part means nothing for a stored wall-clock time.
    QStringList timeParts = locale.timeFormat(QLocale::LongFormat).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    timeParts.removeIf([](const QString& part) { return part.count(QLatin1Char('t')) == part.size(); });
    return locale.toString(value.date(), QLocale::ShortFormat) + QLatin1Char(' ')
        + locale.toString(value.time(), timeParts.join(QLatin1Char(' ')));
}
