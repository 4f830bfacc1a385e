#pragma once

#include "base/DateTimeValue.h"
#include "store/OrderSelection.h"

#include <QList>
#include <QString>
#include <QStringList>

struct TOrderField;

/// The kinds of file the export writes.
enum class TExportFormat {
    CsvGbk, ///< quoted values each followed by a comma, GBK (written as GB18030), CR LF
    CsvUtf8, ///< the same lines in UTF-8 after a byte-order mark
    Xlsx, ///< an Excel workbook of one sheet
};

/// The extension of a format's files, with its dot: ".csv" or ".xlsx".
QString ExportExtension(TExportFormat format);
/// The name an export writes to for the name the user chose: without an extension the format's is
/// appended, another extension is replaced by it, the format's own in any letter case stays. Only the
/// file's own name counts: dots in folder names are no extension.
QString ExportFileName(const QString& chosen, TExportFormat format);

/// Which orders one export takes and in which order. A plain value: build it on the window thread, hand it on.
struct TExportChoice
{
    TDateTime StartDateTime = 0; ///< creation-time range, both ends inclusive; none when either is 0
    TDateTime EndDateTime = 0;
    QStringList StatusList; ///< statuses to take; empty for every status
    QStringList ItemList; ///< item titles to take; empty for every title
    int SortEntry = 0; ///< position in TOrderFields::SortOrder()
    bool Descending = true;
};

/// The entries ticked in a list of entryCount entries as a condition: none and all both mean every value.
QStringList ExportConditionList(const QStringList& ticked, int entryCount);

/// The statement of one export: the orders in their order, their number, and the values both bind in order.
struct TExportStatement
{
    QString Sql;
    QString CountSql;
    QStringList Values;
};

/// The selection: statuses, then the creation-time range, then item titles, each with bound values.
TOrderSelection BuildExportWhere(const TExportChoice& choice);
/// The whole statement on the orders table `tableName`.
TExportStatement BuildExportSQL(const TExportChoice& choice, const QString& tableName);

/// The 26 exportable fields in the order of the written columns: the order list's 24, then the buyer message
/// and the province.
const QList<const TOrderField*>& ExportFields();
QStringList ExportCaptions();
/// The field under an export caption; null for none.
const TOrderField* ExportField(const QString& caption);
/// The 23 sort entries in order.
QStringList ExportSortEntries();
