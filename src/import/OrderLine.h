#pragma once

#include "ColumnMap.h"
#include "ValueCleaning.h"
#include "store/OrderDetailModel.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <functional>

/// What one record of an export is to the import run.
enum TLineKind {
    lkOrder, ///< an order, read into the record
    lkBlank, ///< a line of white space or bare separators, skipped silently and not counted
    lkFailed, ///< a record that cannot be an order: counted as a failure
};

/// What reading one record found besides its order.
struct TLineNote
{
    QString Reason; ///< why the record is no order (lkFailed), with the value at fault
    TOrderNumberForm OrderNumber = onDigits;
    bool PayTimeUnread = false; ///< a payment time that could not be read, stored empty

    /// The order number is one a spreadsheet made, or may have made (see CheckOrderNumber).
    bool SpreadsheetNumber() const { return OrderNumber == onSpreadsheet || OrderNumber == onZeroTail; }
};

/// How the values of a record are to be read besides the locale.
struct TRecordForms
{
    /// Whether the field came from a workbook's number cell; null for a CSV text.
    std::function<bool(int)> IsNumberCell;
    bool Date1904 = false; ///< a workbook's serial dates count from 1904
};

/// Whether a record has the header's shape: lkBlank for one of only blanks and separators (when its order
/// number, at `numberAt`, is empty), lkFailed with the reason when it holds fewer fields than the header or more
/// that are not empty (a line broken, or two run together); lkOrder otherwise. Any thread.
TLineKind CheckRecordShape(
    int fieldCount, const std::function<QString(int)>& field, const TColumnMap& columns, int numberAt, TLineNote* note);
/// An amount's cleaned text as a number: false when it is none, or beyond ±100,000,000 (damage, not a sale).
bool ParseAmount(const QString& text, const QLocale& locale, double& value);
/// A value as a reason quotes it: line breaks shown, a long one cut.
QString QuotedValue(const QString& value);

/// Reads one record into an order: each field whose column the file has is cleaned (CleanFieldValue) and
/// converted by its value form, the times to the store's form (ToDateTimeText), and the province is worked out
/// from the address; fields whose column the file lacks are left empty.
/// lkBlank for a record of only blanks and separators; lkFailed, with the reason in *note, when the record
/// holds fewer or more fields than the header (a line broken or two run together), its order number is not
/// the marketplace's digits (see CheckOrderNumber; a zero tail is read, and marked), its creation time cannot
/// be read, or an amount or count does not convert (an amount beyond ±100,000,000 does not). A payment time
/// that cannot be read is stored empty and marked. Any thread.
TLineKind ReadOrder(int fieldCount, const std::function<QString(int)>& field, const TColumnMap& columns,
    const QLocale& locale, TDBOrderDetailModel& order, TLineNote* note = nullptr, const TRecordForms& forms = {});
TLineKind ReadOrder(const QStringList& fields, const TColumnMap& columns, const QLocale& locale,
    TDBOrderDetailModel& order, TLineNote* note = nullptr);
