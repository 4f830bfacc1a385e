#pragma once

#include "store/DataModule1.h"

#include <QDate>
#include <QString>
#include <QTime>

/// What the main window's filter controls hold at the moment a page is loaded.
struct TFilterControls
{
    QString OrderIdText;
    QString UsernameText;
    QString LogisticsIdText;
    int StatusIndex = 0;
    QString StatusText;
    QDate StartDate;
    QTime StartTime;
    QDate EndDate;
    QTime EndTime;
};

/// How the main window's controls become the list's filter.
class TOrderFilterControls
{
public:
    static inline const QString OrderIdPlaceholder = QStringLiteral("订单号码");
    static inline const QString UsernamePlaceholder = QStringLiteral("会员名");
    static inline const QString LogisticsIdPlaceholder = QStringLiteral("快递单号");

    /// A search edit's value: its text trimmed, empty when that is the edit's placeholder.
    static QString SearchValue(const QString& text, const QString& placeholder);
    /// Fills every filter value from the controls except ItemTitle, which keeps the choice stored when
    /// the item list last changed. UserPayID and OrderRemark are left empty. The date-times are cut to
    /// whole seconds.
    static void Read(const TFilterControls& controls, TOrderFilter& filter);
    /// The item title filter for a choice in the item list: empty for entry 0 (全部商品).
    static QString ItemTitleFilter(int index, const QString& text);
};
