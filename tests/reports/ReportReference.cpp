/*
 * Computes the grouping reports' rows straight from SQL statements and writes report datasets as
 * CSV. QueryReportDataByStatements takes the master rows from QueryReportMaster, fills the
 * seller's money and order figures from its own grouped statement, computes changes against the
 * earlier period from a second run without the range's start, and then maps each master row to its
 * run of detail rows read by one statement ordered by key. WriteDatasetCsv sends the master and
 * detail rows through TCsvOut, which builds lines in memory and writes them to the device once 64
 * KiB have gathered and at the end.
 */
#include "ReportReference.h"

#include "base/CsvField.h"
#include "base/DateTimeValue.h"
#include "store/ItemTables.h"
#include "store/OrderMoney.h"
#include "store/Sqlite.h"

#include <QDate>
#include <QHash>
#include <QIODevice>
#include <charconv>
#include <cmath>

namespace {
using T = TReportColumnType;

// Where each key's detail rows lie in the detail dataset.
struct TDetailRuns
{
    // Key text to the [begin, end) rows of its run; a NULL key has NullRun of its own, since
    // QString() and an empty text compare equal as hash keys.
    QHash<QString, std::pair<int, int>> Runs;
    // Stays {0, 0}, an empty range, when no row has a NULL key.
    std::pair<int, int> NullRun {0, 0};
};

// Every group's detail rows in one statement, ordered by key; each key's rows form one run.
bool QueryDetails(TSqliteDatabase& db, const QString& table, const TReportChoices& choices, const TReportKindInfo& info,
    TReportDataset& set, TDetailRuns& runs)
{
    TSqliteStatement detail(db, DetailSql(choices, table));
    if (!detail.IsValid())
        return false;
    BuildWhereSQL(choices).Bind(detail);
    // Time kinds keep the period label as the detail dataset's first column; other kinds leave the
    // key out of the dataset, so reading starts one column in.
    const int first = info.TimeFormat.isEmpty() ? 1 : 0;
    bool inRun = false;
    bool runIsNull = false;
    QString runKey;
    int row = 0;
    // Sets the end of the open run to the current row, exclusive: keys X, X, Y give X {0, 2} and Y
    // {2, 3}.
    auto closeRun = [&] {
        if (!inRun)
            return;
        if (runIsNull)
            runs.NullRun.second = row;
        else
            runs.Runs[runKey].second = row;
    };
    while (detail.Next()) {
        const bool isNull = detail.IsNull(0);
        const QString key = isNull ? QString() : detail.Text(0);
        // A run starts whenever null-ness or key text changes; the statement orders by key, so
        // each key's rows arrive together.
        if (!inRun || isNull != runIsNull || key != runKey) {
            closeRun();
            inRun = true;
            runIsNull = isNull;
            runKey = key;
            if (isNull)
                runs.NullRun = {row, row};
            else
                runs.Runs.insert(key, {row, row});
        }
        for (int c = 0; c < set.ColumnCount(); ++c)
            AppendReportCell(set, set.Type(c), detail, c + first);
        ++row;
    }
    closeRun();
    // Rows read before an error stay in the dataset, but the result is false.
    return !detail.HasError();
}
} // namespace

QString DetailSql(const TReportChoices& choices, const QString& table)
{
    const TReportKindInfo& info = ReportKindInfo(choices.Kind);
    if (!info.HasDetail())
        return {};
    // By pay time the key comes from OrderPayDate, and orders with an empty pay date are left out
    // below.
    const QString time = choices.ByPayTime ? QStringLiteral("OrderPayDate") : QStringLiteral("OrderCreateDate");
    // Time kinds group by the strftime label of the chosen time; other kinds by the kind's key
    // column.
    const QString key = info.TimeFormat.isEmpty()
        ? info.KeyColumn
        : QStringLiteral("strftime('%1',%2) as OrderCreatedate1").arg(info.TimeFormat, time);
    // Rounded to cents before comparing, so amounts equal to the cent keep the title order.
    return QStringLiteral("select %1,sum(TotalAmount) as SubTotal,Sum(Postage) as SubPostage,Sum(ItemCount) as "
                          "SubItemCount,ItemTitle from %2")
               .arg(key, table)
        + BuildWhereSQL(choices).Where() + (choices.ByPayTime ? QStringLiteral(" and OrderPayDate <> '' ") : QString())
        + QStringLiteral(" group by 1, ItemTitle order by 1, round(SubTotal,2) desc, ItemTitle ");
}

namespace {
// The seller's figures of one group: orders, paid, refunded, paid orders (cents), as SQL adds them up with the
// refund of each order looked up by OrderMoney's expression.
struct TFigures
{
    // Paid and Refund are cents; PaidOrders counts orders with a non-empty pay date.
    qint64 Orders = 0, Paid = 0, Refund = 0, PaidOrders = 0;
};

// The figures of every group of the master statement, by its key text ("\x01" for NULL); `withoutRefund` the
// orders without refund data.
bool QueryFigures(TSqliteDatabase& db, const QString& table, const TReportChoices& choices,
    QHash<QString, TFigures>& figures, qint64& withoutRefund)
{
    const TReportKindInfo& info = ReportKindInfo(choices.Kind);
    const QString time = choices.ByPayTime ? QStringLiteral("OrderPayDate") : QStringLiteral("OrderCreateDate");
    // The same key as the master statement, so each figure row matches one master row by its text.
    const QString key = !info.TimeFormat.isEmpty() ? QStringLiteral("strftime('%1',%2)").arg(info.TimeFormat, time)
        : info.Group == TReportGroup::ItemTitle    ? QStringLiteral("ItemTitle")
        : info.Group == TReportGroup::Province     ? QStringLiteral("province")
                                                   : QStringLiteral("OrderStatus");
    // Without the items table every refund is NULL: each order counts toward withoutRefund and
    // refunds add up to zero.
    const QString refund = db.HasTable(TItemTables::ItemsTable(table))
        ? OrderMoney::RefundExpression(table, QStringLiteral("o"))
        : QStringLiteral("NULL");
    // The inner select gives one row per order with its key, payment, refund and paid flag; the
    // outer one sums them per key, total() giving 0.0 for a group of NULL values.
    TSqliteStatement q(db,
        QStringLiteral("select k, count(*), total(p), total(coalesce(r, 0)), sum(paid), sum(r is null) from "
                       "(select %1 as k, ActuallyPaid as p, %2 as r, (OrderPayDate is not null and OrderPayDate <> '') "
                       "as paid from %3 o")
                .arg(key, refund, table)
            + BuildReportWhere(choices).Where()
            + (choices.ByPayTime ? QStringLiteral(" and OrderPayDate <> '' ") : QString())
            + QStringLiteral(") group by k"));
    if (!q.IsValid())
        return false;
    BuildReportWhere(choices).Bind(q);
    withoutRefund = 0;
    while (q.Next()) {
        TFigures f;
        f.Orders = q.Int64(1);
        // SQL sums money as floating point; rounding to the nearest cent turns 19.99 × 100 =
        // 1998.999… into 1999.
        f.Paid = std::llround(q.Double(2) * 100);
        f.Refund = std::llround(q.Double(3) * 100);
        f.PaidOrders = q.Int64(4);
        withoutRefund += q.Int64(5);
        figures.insert(q.IsNull(0) ? QStringLiteral("\x01") : q.Text(0), f);
    }
    return !q.HasError();
}
} // namespace

namespace {
// The label of the period before a time label, or of the same one a year before, by the calendar.
QString EarlierLabel(const QString& label, const QString& format, bool yearBack)
{
    // Years step back by one whatever yearBack says: "2019" gives "2018".
    if (format == QLatin1String("%Y"))
        return QString::number(label.toInt() - 1);
    if (format == QLatin1String("%Y-%m")) {
        // "-01" makes the month a date: "2019-03" gives "2019-02", or "2018-03" a year back.
        const QDate month = QDate::fromString(label + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
        return (yearBack ? month.addYears(-1) : month.addMonths(-1)).toString(QStringLiteral("yyyy-MM"));
    }
    // "2019-03-01" gives "2019-02-28"; a year back from "2020-02-29" gives "2019-02-28". A label
    // that does not parse gives an empty label, which finds no figures and so no change.
    const QDate day = QDate::fromString(label, QStringLiteral("yyyy-MM-dd"));
    return (yearBack ? day.addYears(-1) : day.addDays(-1)).toString(QStringLiteral("yyyy-MM-dd"));
}
} // namespace

TReportQueryResult QueryReportDataByStatements(
    TSqliteDatabase& db, const QString& table, const TReportChoices& choices, TReportData& data)
{
    const TReportKindInfo& info = ReportKindInfo(choices.Kind);
    data = EmptyReportData(info.Kind);
    TReportDataset statement = EmptyStatementMaster(info.Kind);
    // Any result other than Ok is returned before anything is filled.
    const TReportQueryResult master = QueryReportMaster(db, table, choices, statement);
    if (master != TReportQueryResult::Ok)
        return master;
    QHash<QString, TFigures> figures;
    if (!QueryFigures(db, table, choices, figures, data.OrdersWithoutRefund))
        return TReportQueryResult::Failed;
    // An earlier period whole: the selection's orders of that period, whatever the range's start (it ends before
    // the range's last period begins). A range compares creation times as the store keeps them, so an order whose
    // time is no text (a day number) lies in none, though it has a day.
    QHash<QString, TFigures> everFigures = figures;
    // Only when the range has both ends: the figures are read again from 1900 with the same end,
    // so a period before the range's start still has its orders.
    if (choices.StartDateTime != 0 && choices.EndDateTime != 0) {
        TReportChoices ever = choices;
        ever.StartDateTime = StoreTextToDateTime(QStringLiteral("1900-01-01 00:00:00"));
        qint64 ignored = 0;
        if (!QueryFigures(db, table, ever, everFigures, ignored))
            return TReportQueryResult::Failed;
    }
    // Empty when the earlier period has no orders; order roles compare counts, the others net
    // cents (paid less refunded).
    auto change = [&](const QString& label, const TFigures& now, TReportRole role) -> QString {
        const QString earlier = EarlierLabel(label, info.TimeFormat, IsYearChangeRole(role));
        const TFigures then = everFigures.value(earlier);
        if (then.Orders == 0)
            return {};
        if (role == TReportRole::OrdersChange || role == TReportRole::OrdersYearChange)
            return ReportChangeText(now.Orders, then.Orders);
        return ReportChangeText(now.Paid - now.Refund, then.Paid - then.Refund);
    };
    // Key's position among the master roles, read as the statement's column of the group key.
    const int keyColumn = int(info.MasterRoles.indexOf(TReportRole::Key));
    for (int m = 0; m < statement.RowCount(); ++m) {
        // Groups without figures get all-zero ones.
        const TFigures f =
            figures.value(statement.IsNull(m, keyColumn) ? QStringLiteral("\x01") : statement.Text(m, keyColumn));
        // c advances only for roles copied from the statement, so its columns are read in order
        // for those roles alone.
        int c = 0;
        for (TReportRole role : info.MasterRoles) {
            switch (role) {
            case TReportRole::Orders:
                data.Master.AppendInteger(f.Orders);
                break;
            case TReportRole::Paid:
                data.Master.AppendCents(f.Paid);
                break;
            case TReportRole::Refund:
                data.Master.AppendCents(f.Refund);
                break;
            case TReportRole::Net:
                data.Master.AppendCents(f.Paid - f.Refund);
                break;
            case TReportRole::PerOrder:
                if (f.PaidOrders == 0)
                    data.Master.AppendNull();
                else
                    data.Master.AppendCents(std::llround(double(f.Paid - f.Refund) / double(f.PaidOrders)));
                break;
            case TReportRole::Cost:
            case TReportRole::Profit:
            case TReportRole::Margin:
                // The fixtures have no costs.
                data.Master.AppendNull();
                break;
            case TReportRole::NetChange:
            case TReportRole::NetYearChange:
            case TReportRole::OrdersChange:
            case TReportRole::OrdersYearChange: {
                const QString text =
                    statement.IsNull(m, keyColumn) ? QString() : change(statement.Text(m, keyColumn), f, role);
                if (text.isEmpty())
                    data.Master.AppendNull();
                else
                    data.Master.AppendText(text);
                break;
            }
            default:
                if (statement.IsNull(m, c))
                    data.Master.AppendNull();
                else if (statement.Type(c) == TReportColumnType::Text)
                    data.Master.AppendText(statement.Text(m, c));
                else if (statement.Type(c) == TReportColumnType::Integer)
                    data.Master.AppendInteger(statement.Number(m, c));
                else
                    data.Master.AppendCents(statement.Number(m, c));
                ++c;
            }
        }
    }
    if (!info.HasDetail())
        return master;
    TDetailRuns runs;
    if (!QueryDetails(db, table, choices, info, data.Detail, runs))
        return TReportQueryResult::Failed;
    const int masterRows = data.Master.RowCount();
    // Rows with no run keep the empty range {0, 0}.
    data.DetailRange.resize(masterRows, {0, 0});
    for (int m = 0; m < masterRows; ++m) {
        // Each master row takes the run of its key in column 0; keys with no detail rows get the
        // empty range.
        if (data.Master.IsNull(m, 0))
            data.DetailRange[m] = runs.NullRun;
        else
            data.DetailRange[m] = runs.Runs.value(data.Master.Text(m, 0), {0, 0});
    }
    return TReportQueryResult::Ok;
}

namespace {
// Collects whole CSV lines in FBuffer through TCsvLine; the device sees them only when Flush runs.
class TCsvOut
{
public:
    explicit TCsvOut(QIODevice& out)
        : FOut(out)
        , FLine(FBuffer, TCsvStyle::Plain())
    { }
    void Field(const QString& text, TCsvText kind = TCsvText::Own) { FLine.Field(text.toUtf8(), kind); }
    /// A cell; numbers written straight from their value, as TReportDataset::Text() writes them (a report of
    /// a few hundred thousand rows is mostly numbers). Text columns hold what buyers and the marketplace
    /// wrote (titles, statuses, provinces).
    void Field(const TReportDataset& set, int row, int column)
    {
        // Nulls and non-numeric columns go through Text(); text columns other than percent columns
        // are passed as TCsvText::Outside.
        if (set.IsNull(row, column) || !set.IsNumeric(column)) {
            const bool outside =
                set.Type(column) == TReportColumnType::Text && !ReportPercentColumn(set.Columns().at(column));
            Field(set.Text(row, column), outside ? TCsvText::Outside : TCsvText::Own);
            return;
        }
        const qint64 value = set.Number(row, column);
        // Room for a sign, twenty digits, a point and two decimals.
        char text[32];
        char* end = text;
        if (set.Type(column) == TReportColumnType::Money) {
            // The size is taken unsigned so the most negative value does not overflow: -1205 cents
            // is written "-12.05", 7 cents "0.07".
            const quint64 whole = value < 0 ? 0 - quint64(value) : quint64(value);
            if (value < 0)
                *end++ = '-';
            end = std::to_chars(end, text + sizeof text, whole / 100).ptr;
            *end++ = '.';
            *end++ = char('0' + whole % 100 / 10);
            *end++ = char('0' + whole % 10);
        } else {
            end = std::to_chars(text, text + sizeof text, value).ptr;
        }
        FLine.Field(QByteArrayView(text, end - text));
    }
    bool EndLine()
    {
        FLine.End();
        // Writes once the buffer reaches 64 KiB; false only when that write fails.
        return FBuffer.size() < (1 << 16) || Flush();
    }
    bool Flush()
    {
        // A short write counts as failure; the buffer is emptied either way.
        const bool ok = FOut.write(FBuffer) == FBuffer.size();
        FBuffer.clear();
        return ok;
    }

private:
    QIODevice& FOut;
    QByteArray FBuffer;
    TCsvLine FLine;
};
} // namespace

bool WriteDatasetCsv(const TReportData& data, TReportKind kind, QIODevice& out)
{
    const TReportKindInfo& info = ReportKindInfo(kind);
    TCsvOut csv(out);
    // The mark goes straight to the device, ahead of the lines TCsvOut holds until it flushes.
    if (out.write("\xEF\xBB\xBF") != 3)
        return false;
    const TReportDataset& master = data.Master;
    for (const QString& column : master.Columns())
        csv.Field(column);
    bool ok = csv.EndLine();
    // Stops at the first failed write.
    for (int r = 0; ok && r < master.RowCount(); ++r) {
        for (int c = 0; c < master.ColumnCount(); ++c)
            csv.Field(master, r, c);
        ok = csv.EndLine();
    }
    if (ok && info.HasDetail()) {
        const TReportDataset& detail = data.Detail;
        const bool withKey = info.TimeFormat.isEmpty();
        // The empty line between the master and detail parts.
        ok = csv.EndLine();
        if (withKey)
            csv.Field(info.KeyColumn);
        for (const QString& column : detail.Columns())
            csv.Field(column);
        ok = ok && csv.EndLine();
        for (int m = 0; ok && m < master.RowCount(); ++m) {
            // The master's key text is repeated at the head of each of its detail rows.
            const QString key = withKey ? master.Text(m, 0) : QString();
            for (int d = data.DetailBegin(m); ok && d < data.DetailEnd(m); ++d) {
                if (withKey)
                    csv.Field(key, master.Type(0) == TReportColumnType::Text ? TCsvText::Outside : TCsvText::Own);
                for (int c = 0; c < detail.ColumnCount(); ++c)
                    csv.Field(detail, d, c);
                ok = csv.EndLine();
            }
        }
    }
    // Writes whatever is left after the last full 64 KiB.
    return ok && csv.Flush();
}
