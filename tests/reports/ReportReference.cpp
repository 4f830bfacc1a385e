#include "ReportReference.h"

#include "store/Sqlite.h"

#include <QHash>

namespace {
using T = TReportColumnType;

// Where each key's detail rows lie in the detail dataset.
struct TDetailRuns
{
    QHash<QString, std::pair<int, int>> Runs;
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
    const int first = info.TimeFormat.isEmpty() ? 1 : 0;
    bool inRun = false;
    bool runIsNull = false;
    QString runKey;
    int row = 0;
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
    return !detail.HasError();
}
} // namespace

QString DetailSql(const TReportChoices& choices, const QString& table)
{
    const TReportKindInfo& info = ReportKindInfo(choices.Kind);
    if (!info.HasDetail())
        return {};
    const QString time = choices.ByPayTime ? QStringLiteral("OrderPayDate") : QStringLiteral("OrderCreateDate");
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

TReportQueryResult QueryReportDataByStatements(
    TSqliteDatabase& db, const QString& table, const TReportChoices& choices, TReportData& data)
{
    const TReportKindInfo& info = ReportKindInfo(choices.Kind);
    data = EmptyReportData(info.Kind);
    const TReportQueryResult master = QueryReportMaster(db, table, choices, data.Master);
    if (master != TReportQueryResult::Ok || !info.HasDetail())
        return master;
    TDetailRuns runs;
    if (!QueryDetails(db, table, choices, info, data.Detail, runs))
        return TReportQueryResult::Failed;
    const int masterRows = data.Master.RowCount();
    data.DetailRange.resize(masterRows, {0, 0});
    for (int m = 0; m < masterRows; ++m) {
        if (data.Master.IsNull(m, 0))
            data.DetailRange[m] = runs.NullRun;
        else
            data.DetailRange[m] = runs.Runs.value(data.Master.Text(m, 0), {0, 0});
    }
    return TReportQueryResult::Ok;
}
