#pragma once

#include "base/DateTimeValue.h"
#include "store/OrderFields.h"
#include "store/OrderSelection.h"

#include <QList>
#include <QString>
#include <QStringList>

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
    bool PaidOnly = false; ///< only orders with a payment time (OrderMoney)
};

/// The entries ticked in a list of entryCount entries as a condition: none and all both mean every value.
QStringList ExportConditionList(const QStringList& ticked, int entryCount);

/// A column of an export whose rows are not orders: its caption, the name of its column in the statement's
/// result, and the form of its values. A NULL value is written empty (the file left it empty).
struct TExportColumn
{
    QString Caption;
    QString Column;
    TValueForm Form = TValueForm::Text;
};

/// The statement of one export: the rows in their order, their number, and the values each binds in order.
struct TExportStatement
{
    QString Sql;
    QString CountSql;
    QStringList Values;
    QStringList CountValues;
    /// Empty for an export of orders (the columns are the order fields' under their export captions); the
    /// columns of the rows otherwise.
    QList<TExportColumn> Columns;
    bool Items = false; ///< rows are items (sub-orders), not orders: the texts say so
};

/// The selection: statuses, then the creation-time range, then item titles, each with bound values, then
/// paid-only.
TOrderSelection BuildExportWhere(const TExportChoice& choice);
/// The whole statement on the orders table `tableName`.
TExportStatement BuildExportSQL(const TExportChoice& choice, const QString& tableName);

/// The item rows of the chosen orders, one per item (sub-order) with its order's number, times, status and shop,
/// in the orders' chosen order and each order's items in the order they were imported. Items whose order is
/// not stored (an item report imported before its order report) have no times to be chosen by: they are not
/// written. The shop name is the marketplace's from the order's extra fields, else `shopName`.
TExportStatement BuildItemExportSQL(const TExportChoice& choice, const QString& tableName, const QString& shopName);
/// The captions of the item export's columns, in order: those of the marketplace's item report where it has one.
QStringList ItemExportCaptions();

/// The 26 exportable fields in the order of the written columns: the order list's 24, then the buyer message
/// and the province.
const QList<const TOrderField*>& ExportFields();
QStringList ExportCaptions();
/// The field under an export caption; null for none.
const TOrderField* ExportField(const QString& caption);
/// The 23 sort entries in order.
QStringList ExportSortEntries();
