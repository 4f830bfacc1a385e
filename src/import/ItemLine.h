#pragma once

#include "ColumnMap.h"
#include "OrderLine.h"
#include "store/ItemFields.h"

#include <QHash>
#include <QLocale>
#include <QString>
#include <functional>

/// A raw field of an item or extra order column as stored: CleanValue, the text null as empty, a status's comma
/// as the full-width one and an amount without its trailing 元, as CleanFieldValue does for the order fields.
/// Any thread.
QString CleanSideValue(const TSideField& field, const QString& raw);

/// Reads one record of an item report into an item: lkOrder for an item read (the kinds of line are the
/// order's), lkBlank, or lkFailed with the reason in *note when the record has not the header's shape, its
/// order number (or sub-order number) is not the marketplace's digits, or an amount or count does not convert.
/// Empty or null amounts, counts and times are NULL; a time that cannot be read is NULL and marked. The item's
/// key is its sub-order number, else TItemTables::ItemKeyWithoutSubOrder with its place among its order's rows
/// so far, which `places` counts (per file). Any thread; `places` belongs to the caller.
TLineKind ReadItem(int fieldCount, const std::function<QString(int)>& field, const TColumnMap& columns,
    const QLocale& locale, TItemRecord& item, QHash<QString, int>& places, TLineNote* note = nullptr,
    const TRecordForms& forms = {});
TLineKind ReadItem(const QStringList& fields, const TColumnMap& columns, const QLocale& locale, TItemRecord& item,
    QHash<QString, int>& places, TLineNote* note = nullptr);

/// Reads the extra order columns of an order report's record that ReadOrder read as an order: empty or null
/// values are NULL. lkFailed, with the reason, when an amount there does not convert. Any thread.
TLineKind ReadOrderInfo(int fieldCount, const std::function<QString(int)>& field, const TColumnMap& columns,
    const QLocale& locale, TOrderInfoRecord& info, TLineNote* note = nullptr, const TRecordForms& forms = {});
