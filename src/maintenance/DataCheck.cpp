#include "DataCheck.h"

#include "store/Config.h"
#include "store/DayTotals.h"
#include "store/ReportDays.h"
#include "store/Sqlite.h"
#include "store/StoreBackup.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTime>
#include <cmath>

namespace {
/// The store's form of a date-time, as a GLOB pattern.
const QString kStoreTimePattern =
    QStringLiteral("[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]");

bool allDigits(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

bool isStoreTime(const QString& text)
{
    // A wall-clock time, checked without a time zone: a time in a daylight-saving gap is still a time.
    return text.size() == 19 && text[10] == QLatin1Char(' ')
        && QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd")).isValid()
        && QTime::fromString(text.mid(11), QStringLiteral("HH:mm:ss")).isValid();
}

/// The digits of a text form of an order number (="…", '…, blanks around), or empty.
QString textFormDigits(const QString& text)
{
    QString digits = text.trimmed();
    if (digits.startsWith(QLatin1String("=\"")) && digits.endsWith(QLatin1Char('"')) && digits.size() >= 3)
        digits = digits.mid(2, digits.size() - 3);
    else if (digits.startsWith(QLatin1Char('=')) || digits.startsWith(QLatin1Char('\'')))
        digits = digits.mid(1);
    digits = digits.trimmed();
    return allDigits(digits) ? digits : QString();
}

/// A key of the table: order number and creation time.
QString keyOf(const QString& id, const QString& created)
{
    return id + QLatin1Char('\n') + created;
}

/// What the twin search compares: the same sale has the same creation time, buyer and total amount.
struct TSale
{
    QString Created;
    QString Buyer;
    bool BuyerNull = true;
    double Total = 0;
    bool TotalNull = true;
};

void bindSale(TSqliteStatement& q, int first, const TSale& sale)
{
    q.Bind(first, sale.Created);
    if (sale.BuyerNull)
        q.BindNull(first + 1);
    else
        q.Bind(first + 1, sale.Buyer);
    if (sale.TotalNull)
        q.BindNull(first + 2);
    else
        q.Bind(first + 2, sale.Total);
}
} // namespace

QString TDataFinding::RepairText() const
{
    switch (Repair) {
    case TDataRepair::Rewrite: {
        QStringList changes;
        if (NewOrderID != OrderID)
            changes << QStringLiteral("订单编号改为 %1").arg(NewOrderID);
        if (NewCreateDate != CreateDate)
            changes << QStringLiteral("创建时间改为 %1").arg(NewCreateDate);
        if (NewPayDate != PayDate)
            changes << (NewPayDate.isEmpty() ? QStringLiteral("付款时间清空")
                                             : QStringLiteral("付款时间改为 %1").arg(NewPayDate));
        return changes.join(QStringLiteral(", "));
    }
    case TDataRepair::Remove:
        if (TrueOrderID.isEmpty())
            return QStringLiteral("删除 (不是订单, 是一行被换行符拆开后留下的部分)");
        return QStringLiteral("删除 (与订单 %1 是同一笔订单)").arg(TrueOrderID);
    case TDataRepair::Keep:
        break;
    }
    return QStringLiteral("保留: 无法自动修复, 请导入原始的订单导出文件后再检查");
}

TDataCheck::TDataCheck(TDateReader readDate)
    : FReadDate(std::move(readDate))
{ }

bool TDataCheck::Fail(TSqliteDatabase& db)
{
    FLastError = db.LastError().isEmpty() ? QStringLiteral("读取订单出错") : db.LastError();
    return false;
}

bool TDataCheck::ReadNumberForm(const QString& text, QString& digits, int& significant)
{
    // [digits][.digits][E[+-]digits], as a spreadsheet writes a number it took an order number for.
    const QString t = text.trimmed();
    qsizetype i = 0;
    QString mantissa;
    qsizetype point = -1;
    while (i < t.size() && (t[i].isDigit() || (t[i] == QLatin1Char('.') && point < 0))) {
        if (t[i] == QLatin1Char('.'))
            point = mantissa.size();
        else
            mantissa += t[i];
        ++i;
    }
    if (mantissa.isEmpty())
        return false;
    if (point < 0)
        point = mantissa.size();
    int exponent = 0;
    if (i < t.size()) {
        if (t[i] != QLatin1Char('e') && t[i] != QLatin1Char('E'))
            return false;
        bool ok = false;
        exponent = t.mid(i + 1).toInt(&ok);
        if (!ok || exponent < 0 || exponent > 30)
            return false;
    } else if (point == mantissa.size()) {
        return false; // digits alone: no number form
    }
    // The integer part after shifting the point.
    const qsizetype integerLength = point + exponent;
    QString whole = mantissa;
    while (whole.size() < integerLength)
        whole += QLatin1Char('0');
    // Figures after the point must be zeros: an order number is whole.
    for (qsizetype k = integerLength; k < whole.size(); ++k)
        if (whole[k] != QLatin1Char('0'))
            return false;
    whole.truncate(integerLength);
    while (whole.size() > 1 && whole.front() == QLatin1Char('0'))
        whole.remove(0, 1);
    if (whole.isEmpty() || whole == QLatin1String("0"))
        return false;
    QString figures = mantissa;
    while (figures.size() > 1 && figures.front() == QLatin1Char('0'))
        figures.remove(0, 1);
    while (figures.size() > 1 && figures.back() == QLatin1Char('0'))
        figures.chop(1);
    digits = whole;
    significant = int(qMin(figures.size(), whole.size()));
    return true;
}

bool TDataCheck::IsRoundingOf(const QString& mangled, int significant, const QString& real)
{
    if (mangled == real || !allDigits(mangled) || !allDigits(real) || significant <= 0)
        return false;
    if (mangled.size() == real.size() && significant < real.size()) {
        // Rounded half up to `significant` figures, the rest zeros.
        QString rounded = real.left(significant);
        if (real[significant] >= QLatin1Char('5')) {
            qsizetype k = rounded.size() - 1;
            while (k >= 0 && rounded[k] == QLatin1Char('9'))
                rounded[k--] = QLatin1Char('0');
            if (k < 0)
                return false; // a carry past the first figure changes the length
            rounded[k] = QChar(rounded[k].unicode() + 1);
        }
        rounded += QString(real.size() - significant, QLatin1Char('0'));
        if (rounded == mangled)
            return true;
    }
    // A workbook's number cell keeps the nearest double, written with as few figures as tell it apart.
    return mangled.size() == real.size() && real.size() > 15 && mangled.toDouble() == real.toDouble();
}

bool TDataCheck::Run(TSqliteDatabase& db, const QString& tableName)
{
    FFindings.clear();
    FLastError.clear();
    FTotalsRebuilt = false;
    QSet<QString> plannedKeys;
    QSet<qint64> found;

    // Orders whose number is not all digits or whose times are not in the store's form.
    TSqliteStatement suspects(db,
        QStringLiteral("select rowid, OrderID, OrderCreateDate, OrderPayDate, Username, TotalAmount from %1 "
                       "where OrderID is null or OrderID = '' or OrderID glob '*[^0-9]*' "
                       "or OrderCreateDate is null or OrderCreateDate not glob ?1 "
                       "or (OrderPayDate is not null and OrderPayDate <> '' and OrderPayDate not glob ?1) "
                       "order by rowid")
            .arg(tableName));
    if (!suspects.IsValid())
        return Fail(db);
    suspects.Bind(1, kStoreTimePattern);
    struct TSuspect
    {
        TDataFinding Finding;
        TSale Sale;
        bool MangledNumber = false;
        int Significant = 0;
    };
    QList<TSuspect> list;
    while (suspects.Next()) {
        TSuspect s;
        TDataFinding& f = s.Finding;
        f.RowId = suspects.Int64(0);
        f.OrderID = suspects.Text(1);
        f.CreateDate = suspects.Text(2);
        f.PayDate = suspects.Text(3);
        s.Sale.BuyerNull = suspects.IsNull(4);
        s.Sale.Buyer = suspects.Text(4);
        s.Sale.TotalNull = suspects.IsNull(5);
        s.Sale.Total = suspects.Double(5);
        f.NewOrderID = f.OrderID;
        f.NewCreateDate = f.CreateDate;
        f.NewPayDate = f.PayDate;
        list << s;
    }
    if (suspects.HasError())
        return Fail(db);

    bool allRead = true;
    for (TSuspect& s : list) {
        TDataFinding& f = s.Finding;
        bool decided = true;
        bool phantom = false;
        if (!allDigits(f.OrderID)) {
            QString digits;
            if (const QString plain = textFormDigits(f.OrderID); !plain.isEmpty()) {
                f.Problems << QStringLiteral("订单编号带有多余的符号");
                f.NewOrderID = plain;
            } else if (ReadNumberForm(f.OrderID, digits, s.Significant)) {
                f.Problems << QStringLiteral("订单编号被表格软件改成了数字, 丢失了位数");
                f.NewOrderID = digits;
                s.MangledNumber = true;
                decided = false;
            } else {
                // What is left of a line a line break cut in two: the import now refuses such a line, and its
                // amounts are other columns' values.
                f.Problems << QStringLiteral("订单编号不是数字");
                phantom = true;
            }
        }
        if (!isStoreTime(f.CreateDate)) {
            const QString read = f.CreateDate.isEmpty() ? QString() : FReadDate(f.CreateDate);
            if (read.isEmpty()) {
                f.Problems << QStringLiteral("创建时间无法识别");
                decided = false;
            } else {
                f.Problems << QStringLiteral("创建时间不是标准格式");
                f.NewCreateDate = read;
            }
        }
        if (!f.PayDate.isEmpty() && !isStoreTime(f.PayDate)) {
            f.Problems << QStringLiteral("付款时间不是标准格式");
            f.NewPayDate = FReadDate(f.PayDate); // unreadable: empty, as an import stores it now
        }
        s.Sale.Created = f.NewCreateDate;

        // The same order stored rightly, under the true number (a rounded one has a twin of the same sale)...
        if (s.MangledNumber && isStoreTime(f.NewCreateDate)) {
            TSqliteStatement twins(db,
                QStringLiteral(
                    "select OrderID from %1 where OrderCreateDate = ? and Username is ? and TotalAmount is ? "
                    "and rowid <> ? and OrderID <> '' and OrderID not glob '*[^0-9]*'")
                    .arg(tableName));
            bindSale(twins, 1, s.Sale);
            twins.Bind(4, f.RowId);
            while (twins.Next()) {
                if (IsRoundingOf(f.NewOrderID, s.Significant, twins.Text(0))) {
                    f.TrueOrderID = twins.Text(0);
                    break;
                }
            }
            allRead = allRead && !twins.HasError();
        }
        // ...or under the same key once read (the order imported again since, or stored twice in raw forms),
        // or with an unreadable time beside the same number with a real one.
        if (f.TrueOrderID.isEmpty() && allDigits(f.NewOrderID)) {
            const bool timeRead = isStoreTime(f.NewCreateDate);
            TSqliteStatement same(db,
                timeRead
                    ? QStringLiteral("select rowid from %1 where OrderID = ? and OrderCreateDate = ? and rowid <> ?")
                          .arg(tableName)
                    : QStringLiteral("select rowid from %1 where OrderID = ? and OrderCreateDate glob ? "
                                     "and rowid <> ?")
                          .arg(tableName));
            same.Bind(1, f.NewOrderID);
            same.Bind(2, timeRead ? f.NewCreateDate : kStoreTimePattern);
            same.Bind(3, f.RowId);
            if (same.Next() || (timeRead && plannedKeys.contains(keyOf(f.NewOrderID, f.NewCreateDate))))
                f.TrueOrderID = f.NewOrderID;
            allRead = allRead && !same.HasError();
        }

        if (!f.TrueOrderID.isEmpty() || phantom)
            f.Repair = TDataRepair::Remove;
        else if (decided)
            f.Repair = TDataRepair::Rewrite;
        else
            f.Repair = TDataRepair::Keep;
        if (f.Repair == TDataRepair::Rewrite)
            plannedKeys.insert(keyOf(f.NewOrderID, f.NewCreateDate));
        found.insert(f.RowId);
        FFindings << f;
    }
    if (!allRead)
        return Fail(db);

    // The same sale stored under a true number and under that number with its last figures zeroed: both all
    // digits, so only the pair tells which is which.
    TSqliteStatement pairs(db,
        QStringLiteral("select a.rowid, a.OrderID, a.OrderCreateDate, a.OrderPayDate, b.OrderID from %1 a "
                       "join %1 b on b.OrderCreateDate = a.OrderCreateDate and b.rowid <> a.rowid "
                       "and b.Username is a.Username and b.TotalAmount is a.TotalAmount "
                       "and length(b.OrderID) = length(a.OrderID) and b.OrderID not glob '*[^0-9]*' "
                       "where a.OrderID glob '*00' and a.OrderID not glob '*[^0-9]*'")
            .arg(tableName));
    if (!pairs.IsValid())
        return Fail(db);
    while (pairs.Next()) {
        const qint64 row = pairs.Int64(0);
        const QString mangled = pairs.Text(1);
        QString figures = mangled;
        while (figures.endsWith(QLatin1Char('0')))
            figures.chop(1);
        // A spreadsheet keeps 15 figures; a number with more is no rounding.
        if (found.contains(row) || figures.size() > 15 || !IsRoundingOf(mangled, int(figures.size()), pairs.Text(4)))
            continue;
        TDataFinding f;
        f.RowId = row;
        f.OrderID = mangled;
        f.CreateDate = pairs.Text(2);
        f.PayDate = pairs.Text(3);
        f.Problems << QStringLiteral("订单编号被表格软件抹掉了末尾几位");
        f.Repair = TDataRepair::Remove;
        f.TrueOrderID = pairs.Text(4);
        found.insert(row);
        FFindings << f;
    }
    if (pairs.HasError())
        return Fail(db);
    // The day totals are figures derived from the orders: out of step (a program that knew nothing of their
    // triggers wrote the table), they are simply built again.
    TDayTotals days(db, tableName);
    bool agrees = true;
    if (!days.IsReady()) {
        // Still being built in steps after an older program's store was opened: finished here at once.
        if (!days.Rebuild())
            return Fail(db);
    } else if (!days.Agrees(agrees) || (!agrees && !days.Rebuild())) {
        return Fail(db);
    }
    // So are the reports' day summaries; out of step, they are made again and built as a store without them is.
    TReportDays reportDays(db, tableName);
    bool summed = true;
    if (!db.HasTable(TReportDays::StateTable(tableName))
            ? !reportDays.Create()
            : !reportDays.Agrees(summed) || (!summed && !reportDays.Rebuild()))
        return Fail(db);
    FTotalsRebuilt = !agrees || !summed;
    return true;
}

int TDataCheck::RepairableCount() const
{
    int count = 0;
    for (const TDataFinding& f : FFindings)
        count += f.Repair != TDataRepair::Keep;
    return count;
}

bool TDataCheck::Repair(TSqliteDatabase& db, const QString& tableName, int* rewritten, int* removed)
{
    FLastError.clear();
    int rewrites = 0, removals = 0;
    TSqliteTransaction transaction(db);
    if (!transaction.IsActive())
        return Fail(db);
    TSqliteStatement remove(db, QStringLiteral("delete from %1 where rowid = ?").arg(tableName));
    // The payment time only where it changes: an unpaid order keeps its NULL or empty text as it is.
    TSqliteStatement update(
        db, QStringLiteral("update %1 set OrderID = ?, OrderCreateDate = ? where rowid = ?").arg(tableName));
    TSqliteStatement updatePaid(db,
        QStringLiteral("update %1 set OrderID = ?, OrderCreateDate = ?, OrderPayDate = ? where rowid = ?")
            .arg(tableName));
    if (!remove.IsValid() || !update.IsValid() || !updatePaid.IsValid())
        return Fail(db);
    for (const TDataFinding& f : std::as_const(FFindings)) {
        if (f.Repair == TDataRepair::Remove) {
            remove.Reset();
            remove.Bind(1, f.RowId);
            if (!remove.Exec())
                return Fail(db);
            ++removals;
        } else if (f.Repair == TDataRepair::Rewrite) {
            const bool paid = f.NewPayDate != f.PayDate;
            TSqliteStatement& q = paid ? updatePaid : update;
            q.Reset();
            q.Bind(1, f.NewOrderID);
            q.Bind(2, f.NewCreateDate);
            if (paid)
                q.Bind(3, f.NewPayDate);
            q.Bind(paid ? 4 : 3, f.RowId);
            if (!q.Exec())
                return Fail(db);
            ++rewrites;
        }
    }
    if (!transaction.Commit())
        return Fail(db);
    if (rewritten)
        *rewritten = rewrites;
    if (removed)
        *removed = removals;
    return true;
}

bool KeepBackupBeforeRepair(const QString& databaseFile, QString* backupFile, QString* error)
{
    TStoreBackup backup(databaseFile);
    if (const TConfig* config = TConfig::Instance())
        backup.UseSettings(*config);
    if (backup.Make() != TStoreBackup::brDone) {
        if (error)
            *error = backup.ErrorText();
        return false;
    }
    if (backupFile)
        *backupFile = backup.MadeFile();
    return true;
}
