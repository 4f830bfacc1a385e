#include "ExportQuery.h"

#include "store/OrderFields.h"

#include <QDir>

QString ExportExtension(TExportFormat format)
{
    return format == TExportFormat::Xlsx ? QStringLiteral(".xlsx") : QStringLiteral(".csv");
}

QString ExportFileName(const QString& chosen, TExportFormat format)
{
    const QString extension = ExportExtension(format);
    const qsizetype nameStart = QDir::fromNativeSeparators(chosen).lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = chosen.lastIndexOf(QLatin1Char('.'));
    if (dot < nameStart)
        return chosen + extension;
    if (chosen.mid(dot).compare(extension, Qt::CaseInsensitive) == 0)
        return chosen;
    return chosen.left(dot) + extension;
}

QStringList ExportConditionList(const QStringList& ticked, int entryCount)
{
    if (ticked.isEmpty() || ticked.size() >= entryCount)
        return {};
    return ticked;
}

TOrderSelection BuildExportWhere(const TExportChoice& choice)
{
    using TColumn = TOrderSelection::TColumn;
    TOrderSelection where;
    where.AddIn(TColumn::OrderStatus, choice.StatusList)
        .AddRange(TOrderSelection::TTimeColumn::OrderCreateDate, choice.StartDateTime, choice.EndDateTime)
        .AddIn(TColumn::ItemTitle, choice.ItemList);
    return where;
}

TExportStatement BuildExportSQL(const TExportChoice& choice, const QString& tableName)
{
    const QList<const TOrderField*>& sort = TOrderFields::SortOrder();
    const TOrderField* column = sort.value(choice.SortEntry, sort.first());
    const TOrderSelection where = BuildExportWhere(choice);
    TExportStatement statement;
    statement.Sql = QStringLiteral("select * from   ") + tableName + QLatin1Char(' ') + where.Where() + QLatin1Char(' ')
        + QStringLiteral(" order by ") + column->Column + QLatin1Char(' ')
        + (choice.Descending ? QStringLiteral(" Desc ") : QStringLiteral(" Asc "));
    statement.CountSql = QStringLiteral("select count(*) from ") + tableName + where.Where();
    statement.Values = where.Values();
    return statement;
}

const QList<const TOrderField*>& ExportFields()
{
    static const QList<const TOrderField*> fields = [] {
        QList<const TOrderField*> exported;
        for (const TOrderField* f : TOrderFields::ListOrder())
            if (!f->ExportCaption.isEmpty())
                exported << f;
        // Then the fields the list does not show (the buyer message, the province), in record order.
        for (const TOrderField& f : TOrderFields::All())
            if (f.ListPosition < 0 && !f.ExportCaption.isEmpty())
                exported << &f;
        return exported;
    }();
    return fields;
}

QStringList ExportCaptions()
{
    QStringList captions;
    for (const TOrderField* f : ExportFields())
        captions << f->ExportCaption;
    return captions;
}

const TOrderField* ExportField(const QString& caption)
{
    for (const TOrderField* f : ExportFields())
        if (f->ExportCaption == caption)
            return f;
    return nullptr;
}

QStringList ExportSortEntries()
{
    QStringList entries;
    for (const TOrderField* f : TOrderFields::SortOrder())
        entries << f->SortEntry;
    return entries;
}
