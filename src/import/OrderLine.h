#pragma once

#include "ColumnMap.h"
#include "store/OrderDetailModel.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <functional>

/// What one record of an export is to the import run.
enum TLineKind {
    lkOrder, ///< an order, read into the record
    lkBlank, ///< a line of white space, skipped silently
    lkFailed, ///< a record that cannot be an order: counted as a failure
};

/// Reads one record into an order: each field whose column the file has is cleaned (CleanFieldValue) and
/// converted by its value form, the times to the store's form (ToDateTimeText) when every one of them can be
/// read, and the province is worked out from the address; fields whose column the file lacks are left empty.
/// lkBlank for a line of white space; lkFailed when the record is too short for the columns, holds values
/// beyond the header's last column (two records run together), or an amount or count does not convert (an
/// amount beyond ±100,000,000 does not). Any thread.
TLineKind ReadOrder(int fieldCount, const std::function<QString(int)>& field, const TColumnMap& columns,
    const QLocale& locale, TDBOrderDetailModel& order);
TLineKind ReadOrder(
    const QStringList& fields, const TColumnMap& columns, const QLocale& locale, TDBOrderDetailModel& order);
