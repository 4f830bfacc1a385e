#include "ReportQuery.h"

#include "store/Sqlite.h"

#include <QHash>
#include <cmath>

namespace {
using T = TReportColumnType;

constexpr int kProgressEvery = 8192;

QList<TReportColumnType> MasterTypes(int kind)
{
    switch (kind) {
    case 0:
        return {T::Text, T::DateTime, T::Integer, T::Money, T::Money};
    case 1:
        return {T::Money, T::Money, T::Integer, T::Text};
    default:
        return {T::Text, T::Integer, T::Money, T::Money};
    }
}

QList<TReportColumnType> DetailTypes(const TReportKindInfo& info)
{
    if (!info.TimeFormat.isEmpty())
        return {T::Text, T::Money, T::Money, T::Integer, T::Text};
    return {T::Money, T::Money, T::Integer, T::Text};
}

void AppendCell(TReportDataset& set, TReportColumnType type, const TSqliteStatement& q, int column)
{
    if (q.IsNull(column)) {
        set.AppendNull();
        return;
    }
    switch (type) {
    case T::Text:
        set.AppendText(q.Text(column));
        break;
    case T::DateTime:
        set.AppendDateTime(q.Text(column));
        break;
    case T::Integer:
        set.AppendInteger(q.Int64(column));
        break;
    case T::Money:
        // Amounts are stored with two decimals; a sum of them only drifts below the cent.
        set.AppendCents(std::llround(q.Double(column) * 100));
        break;
    }
}

TReportQueryResult Fail(TSqliteDatabase& db, QString* error)
{
    if (error)
        *error = db.LastError();
    return TReportQueryResult::Failed;
}
} // namespace

TReportData EmptyReportData(int kind)
{
    TReportData data;
    const TReportKindInfo* info = ReportKindInfo(kind);
    if (!info)
        return data;
    data.Master = TReportDataset(info->MasterDataset, info->MasterColumns, MasterTypes(kind));
    if (info->HasDetail())
        data.Detail = TReportDataset(info->DetailDataset, info->DetailColumns, DetailTypes(*info));
    return data;
}

TReportQueryResult QueryReportData(TSqliteDatabase& db, const QString& table, const TReportChoices& choices,
    TReportData& data, const TReportProgress& progress, QString* error)
{
    const TReportKindInfo* info = ReportKindInfo(choices.Kind);
    if (!info) {
        if (error)
            *error = QStringLiteral("unknown report kind %1").arg(choices.Kind);
        return TReportQueryResult::Failed;
    }
    data = EmptyReportData(choices.Kind);
    int rows = 0;
    {
        TSqliteStatement master(db, MasterSql(choices, table));
        if (!master.IsValid())
            return Fail(db, error);
        BuildReportWhere(choices).Bind(master);
        const int columns = data.Master.ColumnCount();
        QList<TReportColumnType> types;
        for (int c = 0; c < columns; ++c)
            types << data.Master.Type(c);
        while (master.Next()) {
            for (int c = 0; c < columns; ++c)
                AppendCell(data.Master, types[c], master, c);
            if (++rows % kProgressEvery == 0) {
                if (progress.Stopped())
                    return TReportQueryResult::Cancelled;
                if (progress.OnRows)
                    progress.OnRows(rows);
            }
        }
        if (master.HasError())
            return Fail(db, error);
    }
    if (!info->HasDetail())
        return TReportQueryResult::Ok;

    // Every group's detail rows in one pass, grouped by key; each master row then takes its key's run.
    TSqliteStatement detail(db, DetailSql(choices, table));
    if (!detail.IsValid())
        return Fail(db, error);
    BuildWhereSQL(choices).Bind(detail);
    const bool keyIsColumn = !info->TimeFormat.isEmpty();
    const int first = keyIsColumn ? 0 : 1;
    const int columns = data.Detail.ColumnCount();
    QHash<QString, std::pair<int, int>> runs;
    std::pair<int, int> nullRun {0, 0};
    bool inRun = false;
    bool runIsNull = false;
    QString runKey;
    int row = 0;
    auto closeRun = [&] {
        if (!inRun)
            return;
        if (runIsNull)
            nullRun.second = row;
        else
            runs[runKey].second = row;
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
                nullRun = {row, row};
            else
                runs.insert(key, {row, row});
        }
        for (int c = 0; c < columns; ++c)
            AppendCell(data.Detail, data.Detail.Type(c), detail, c + first);
        ++row;
        if (++rows % kProgressEvery == 0) {
            if (progress.Stopped())
                return TReportQueryResult::Cancelled;
            if (progress.OnRows)
                progress.OnRows(rows);
        }
    }
    closeRun();
    if (detail.HasError())
        return Fail(db, error);

    const int masterRows = data.Master.RowCount();
    data.DetailRange.resize(masterRows, {0, 0});
    for (int m = 0; m < masterRows; ++m) {
        if (data.Master.IsNull(m, 0))
            data.DetailRange[m] = nullRun;
        else
            data.DetailRange[m] = runs.value(data.Master.Text(m, 0), {0, 0});
    }
    return TReportQueryResult::Ok;
}
