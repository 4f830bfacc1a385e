#pragma once

#include "base/DateTimeValue.h"
#include "store/OrderDetailModel.h"

#include <QList>
#include <QLocale>
#include <QString>

/// The list's sortable columns by caption: which column of the store the whole list is sorted by, and the
/// same order for orders held in memory. The column is chosen by its caption; a column whose field does not sort the
/// list (TOrderField::ListSorts) and any unknown caption have no comparison.
class TOrderSort
{
public:
    static bool HasComparison(const QString& caption);
    /// The orders table's column the list is sorted by for that caption; empty when it has no comparison.
    static QString StoreColumn(const QString& caption);
    /// Negative, 0 or positive as a sorts before, with or after b in ascending order. Texts compare their
    /// GBK bytes (no locale rules), counts and amounts their values, date-times to the millisecond; a
    /// date-time that cannot be read sorts before every readable one.
    static int Compare(const QString& caption, const TDBOrderDetailModel& a, const TDBOrderDetailModel& b,
        const QLocale& locale = DisplayLocale());
    /// Sorts the orders by that column; false (nothing changed) when the caption has no comparison.
    static bool Sort(QList<TDBOrderDetailModel>& orders, const QString& caption, bool ascending,
        const QLocale& locale = DisplayLocale());

    /// Milliseconds since 1970 of a date-time as the list shows it (the store's locale text: short date and
    /// long time; or the stored form); false when the text is neither.
    static bool ReadListDateTime(const QString& text, const QLocale& locale, qint64& msecs);
};
