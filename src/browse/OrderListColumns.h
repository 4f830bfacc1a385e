#pragma once

#include "store/Config.h"
#include "store/OrderDetailModel.h"
#include "store/OrderFields.h"

#include <QList>
#include <QLocale>
#include <QString>

/// One column the order list can show.
struct TOrderListColumn
{
    QString Caption;
    int Width;
    /// The settings flag that shows it; lcOrderid for the order number, which is always shown.
    TListColumn Flag;
    const TOrderField* Field;
};

/// The order list's columns, their texts and colours. Columns are numbered 0-23 in the full set; the list
/// shows those whose flag is set, in that order, and hidden ones close up.
class TOrderListColumns
{
public:
    static constexpr int Count = ListColumnCount; ///< one column per flag

    static const TOrderListColumn& Column(int column);
    /// The columns to show, in display order; every column when no settings are given.
    static QList<int> Visible(const TConfig* config);
    /// The cell text of a record in that column: texts as stored, counts as integers, amounts as general
    /// numbers, dates as the store returned them.
    static QString Text(const TDBOrderDetailModel& order, int column, const QLocale& locale = QLocale());
    /// The name that identifies a column in the window's saved layout: its field's column name.
    static QString Key(int column);
    /// A text as wide as the column's widest usual value (a 19-digit order number, a full date-time as the
    /// list shows it, a long tracking number); empty for a column whose set width already serves.
    static QString WidestSample(int column);
    /// The visible columns in the order the seller arranged them (keys, as saved): the order number always
    /// first, a visible column the saved order lacks after the one before it in the full set.
    static QList<int> Arrange(const QList<int>& visible, const QStringList& savedOrder);
    /// Cells at these display positions (0 = the order number) are drawn blue, whatever column stands there.
    static bool IsBluePosition(int displayPosition);

    /// Shortest decimal form with up to 15 significant digits, the locale's decimal separator, no grouping.
    static QString GeneralNumber(double value, const QLocale& locale = QLocale());
    /// An amount in the locale's currency format.
    static QString Money(double value, const QLocale& locale = QLocale());
};
