/*
 * Builds the SQL condition text for a selection of orders. Each builder turns a fixed column name
 * from ColumnName and its values into one " and ... " clause, and Add appends the clause and its
 * values together. Where and Bind then feed a prepared statement. LiteralConditions instead walks
 * the same text and swaps each '?' for the next value, quoted by Literal.
 */
#include "OrderSelection.h"

#include "OrderMoney.h"
#include "Sqlite.h"

namespace {
// Maps each column to its name in the orders table; Province maps to the lower-case "province". A
// value outside the enum falls through to the empty text.
QString ColumnName(TOrderSelection::TColumn column)
{
    switch (column) {
    case TOrderSelection::TColumn::OrderID:
        return QStringLiteral("OrderID");
    case TOrderSelection::TColumn::Username:
        return QStringLiteral("Username");
    case TOrderSelection::TColumn::UserPayID:
        return QStringLiteral("UserPayID");
    case TOrderSelection::TColumn::OrderStatus:
        return QStringLiteral("OrderStatus");
    case TOrderSelection::TColumn::ItemTitle:
        return QStringLiteral("ItemTitle");
    case TOrderSelection::TColumn::LogisticsID:
        return QStringLiteral("LogisticsID");
    case TOrderSelection::TColumn::OrderRemark:
        return QStringLiteral("OrderRemark");
    case TOrderSelection::TColumn::Province:
        return QStringLiteral("province");
    }
    return {};
}

QString ColumnName(TOrderSelection::TTimeColumn column)
{
    return column == TOrderSelection::TTimeColumn::OrderPayDate ? QStringLiteral("OrderPayDate")
                                                                : QStringLiteral("OrderCreateDate");
}

// A LIKE pattern that finds the text anywhere, its own % and _ (and the escape character) matched as text.
QString ContainsPattern(QString text)
{
    // Backslashes are doubled first, so the escapes added next for % and _ are not doubled again.
    // For example, "a_b%" becomes "%a\_b\%%".
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('%'), QLatin1String("\\%"));
    text.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return QLatin1Char('%') + text + QLatin1Char('%');
}
} // namespace

void TOrderSelection::Add(const QString& condition, const QStringList& values)
{
    // Text and values grow in step, so the n-th '?' of FText always belongs to FValues[n], which
    // Bind and LiteralConditions both rely on.
    FText += condition;
    FValues += values;
}

TOrderSelection& TOrderSelection::AddEquals(TColumn column, const QString& value)
{
    if (!value.isEmpty())
        Add(QStringLiteral(" and %1=? ").arg(ColumnName(column)), {value});
    return *this;
}

TOrderSelection& TOrderSelection::AddContains(TColumn column, const QString& text)
{
    if (!text.isEmpty())
        Add(QStringLiteral(" and %1 like ? escape '\\' ").arg(ColumnName(column)), {ContainsPattern(text)});
    return *this;
}

TOrderSelection& TOrderSelection::AddStoreCondition(const QString& condition, const QStringList& values)
{
    Add(condition, values);
    return *this;
}

TOrderSelection& TOrderSelection::AddIn(TColumn column, const QStringList& values)
{
    if (values.isEmpty())
        return *this;
    QString marks = QStringLiteral("?");
    // The list is not empty here, so the repeat count is at least 0; three values give "?,?,?".
    marks += QStringLiteral(",?").repeated(values.size() - 1);
    Add(QStringLiteral(" and %1 in (%2) ").arg(ColumnName(column), marks), values);
    return *this;
}

TOrderSelection& TOrderSelection::AddRange(TTimeColumn column, TDateTime start, TDateTime end)
{
    if (start != 0 && end != 0)
        Add(QStringLiteral(" and %1 between ? and ? ").arg(ColumnName(column)),
            {DateTimeToStoreText(start), DateTimeToStoreText(end)});
    return *this;
}

TOrderSelection& TOrderSelection::AddOutsideRange(TTimeColumn column, TDateTime start, TDateTime end)
{
    // Two comparisons rather than "not between", so an index on the column is read as two ranges.
    if (start != 0 && end != 0)
        Add(QStringLiteral(" and (%1 < ? or %1 > ?) ").arg(ColumnName(column)),
            {DateTimeToStoreText(start), DateTimeToStoreText(end)});
    return *this;
}

TOrderSelection& TOrderSelection::AddPaidOnly(bool on)
{
    // The paid-only condition has no placeholders, so it adds no values.
    if (on)
        Add(OrderMoney::PaidOnlyCondition(), {});
    return *this;
}

QString TOrderSelection::Where() const
{
    // "1=1" lets every kept condition begin with " and ", even when none was added.
    return QStringLiteral(" where 1=1 ") + FText;
}

int TOrderSelection::Bind(TSqliteStatement& statement, int first) const
{
    for (const QString& value : FValues)
        statement.Bind(first++, value);
    // Returning the next free index lets a caller bind its own parameters after the selection's.
    return first;
}

QString TOrderSelection::LiteralConditions() const
{
    // The condition texts hold no '?' but their placeholders: columns and keywords are fixed.
    QString text;
    text.reserve(FText.size() + 16 * FValues.size());
    qsizetype next = 0;
    for (const QChar c : FText) {
        // For example, " and OrderID=? " with the value "it's" gives " and OrderID='it''s' ". A
        // '?' beyond the values is copied unchanged.
        if (c == QLatin1Char('?') && next < FValues.size())
            text += Literal(FValues.at(next++));
        else
            text += c;
    }
    return text;
}

QString TOrderSelection::LiteralWhere() const
{
    return QStringLiteral(" where 1=1 ") + LiteralConditions();
}

QString TOrderSelection::Literal(const QString& value)
{
    QString text = value;
    text.replace(QLatin1Char('\''), QLatin1String("''"));
    // Quotes are doubled before this step, so the quotes inserted here are not doubled; they close
    // and reopen the literal. For example, "a<NUL>b" becomes 'a'||char(0)||'b'.
    text.replace(QChar(0), QLatin1String("'||char(0)||'"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}
