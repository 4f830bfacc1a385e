#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

/// How a report column's values are kept and written.
enum class TReportColumnType {
    Text, ///< any text
    Integer, ///< a count
    Money, ///< yuan, kept in whole cents and written with two decimals
    DateTime, ///< a stored "yyyy-MM-dd hh:mm:ss" text, kept packed; other texts are kept as text
};

/// One dataset of a prepared report: named columns and rows, kept compactly (eight bytes a cell, each
/// distinct text once) so a sales list of a million orders stays within bounds. Rows are only appended.
/// A plain value: one thread at a time.
class TReportDataset
{
public:
    TReportDataset() = default;
    TReportDataset(const QString& name, const QStringList& columns, const QList<TReportColumnType>& types);

    QString Name() const { return FName; }
    const QStringList& Columns() const { return FColumns; }
    TReportColumnType Type(int column) const { return FTypes.at(column); }
    /// The column of that name, compared without regard to case as SQL does; -1 when there is none.
    int ColumnIndex(const QString& name) const;
    int ColumnCount() const { return FColumns.size(); }
    int RowCount() const { return FColumns.isEmpty() ? 0 : int(FCells.size() / FColumns.size()); }

    /// Appending a row: one call per column, in order.
    void AppendNull();
    void AppendText(const QString& text);
    void AppendInteger(qint64 value);
    void AppendCents(qint64 cents);
    /// A DateTime column's text; a Text column takes it as it is.
    void AppendDateTime(const QString& text);

    bool IsNull(int row, int column) const;
    /// The value as text: money with two decimals, a null as an empty text.
    QString Text(int row, int column) const;
    /// A number's value: an integer, or money in cents; 0 for a null or a text.
    qint64 Number(int row, int column) const;
    /// Money in yuan, integers as they are.
    double Value(int row, int column) const;
    bool IsNumeric(int column) const
    {
        return FTypes.at(column) == TReportColumnType::Integer || FTypes.at(column) == TReportColumnType::Money;
    }

    /// Cents written with two decimals, "-0.05" style.
    static QString MoneyText(qint64 cents);
    /// Approximate memory the cells and texts hold, in bytes.
    qint64 MemoryUse() const;

private:
    qint64 TextCell(const QString& text);

    QString FName;
    QStringList FColumns;
    QList<TReportColumnType> FTypes;
    std::vector<qint64> FCells;
    QStringList FTexts;
    QHash<QString, qint64> FTextIds;
};
