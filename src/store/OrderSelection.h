#pragma once

#include "base/DateTimeValue.h"

#include <QString>
#include <QStringList>

class TSqliteStatement;

/// Which orders a list, report or export takes, as SQL conditions on the orders table. Conditions are
/// kept in the order they are added and joined with "and". Each comes out in two forms built from the same
/// text: with "?" placeholders and the values to bind in order, or with every value written as a quoted
/// SQL literal for a window that must show or hand out the condition as text. Column names come only from
/// the fixed sets below, never from the values.
/// A plain value: copy and use it on any thread.
class TOrderSelection
{
public:
    /// The text columns a condition may test.
    enum class TColumn { OrderID, Username, UserPayID, OrderStatus, ItemTitle, LogisticsID, OrderRemark, Province };
    /// The date-time columns a range may test; both hold "yyyy-MM-dd hh:mm:ss" texts.
    enum class TTimeColumn { OrderCreateDate, OrderPayDate };

    /// The column equals the value; an empty value adds nothing (an empty search box searches nothing).
    TOrderSelection& AddEquals(TColumn column, const QString& value);
    /// The column holds the text anywhere (ASCII letters in any case); its '%' and '_' match only
    /// themselves. An empty text adds nothing.
    TOrderSelection& AddContains(TColumn column, const QString& text);
    /// The column equals one of the values; an empty list adds nothing.
    TOrderSelection& AddIn(TColumn column, const QStringList& values);
    /// The column lies from start to end, both inclusive, in whole seconds (milliseconds dropped);
    /// nothing is added when either end is 0.
    TOrderSelection& AddRange(TTimeColumn column, TDateTime start, TDateTime end);
    /// The column lies before start or after end: the orders AddRange leaves out. Nothing is added when
    /// either end is 0.
    TOrderSelection& AddOutsideRange(TTimeColumn column, TDateTime start, TDateTime end);

    /// Only orders with a payment time (OrderMoney::PaidOnlyCondition); `on` false adds nothing.
    TOrderSelection& AddPaidOnly(bool on = true);
    /// A condition the store builds itself (a subquery on a table beside the orders), as " and ... " with "?" for
    /// `values`: its text never comes from outside, only the values do.
    TOrderSelection& AddStoreCondition(const QString& condition, const QStringList& values);

    bool IsEmpty() const { return FText.isEmpty(); }

    /// The conditions, each as " and ... " with "?" for its values; empty when there is none. Written to
    /// follow another condition, such as the "1=1" of Where().
    QString Conditions() const { return FText; }
    /// The values of Conditions() in placeholder order; date-times as "yyyy-MM-dd hh:mm:ss".
    QStringList Values() const { return FValues; }
    /// " where 1=1 " followed by Conditions().
    QString Where() const;
    /// Binds Values() from parameter `first` on; the next free parameter.
    int Bind(TSqliteStatement& statement, int first = 1) const;

    /// Conditions() with each placeholder replaced by its value as Literal().
    QString LiteralConditions() const;
    /// " where 1=1 " followed by LiteralConditions().
    QString LiteralWhere() const;
    /// A text as an SQL literal: single-quoted, each single quote doubled. SQLite would end the statement
    /// at a NUL character, so one is joined in as char(0).
    static QString Literal(const QString& value);

private:
    void Add(const QString& condition, const QStringList& values);

    QString FText;
    QStringList FValues;
};
