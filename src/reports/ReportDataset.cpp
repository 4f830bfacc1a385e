/*
 * Holds a table of report rows as one flat vector of 64-bit cells, row after row, and each
 * column's type decides how a cell is read back. Each distinct text is stored once in FTexts and
 * cells hold its index. Date-times in the fixed form are packed into one number, and the smallest
 * qint64 marks null. Cells must be appended in column order, since AppendDateTime and every read
 * derive a cell's column and place from its position.
 */
#include "ReportDataset.h"

#include <cstdio>
#include <limits>

namespace {
// Null is the smallest qint64, which Text and Number check before looking at the column type.
constexpr qint64 kNull = std::numeric_limits<qint64>::min();
// A packed date-time is yyyyMMddhhmmss as a number; a kept text is -(its index + 1).
constexpr qint64 kPackedMin = 10000000000000; // year 1000

bool PackDateTime(const QString& text, qint64& packed)
{
    // "yyyy-MM-dd hh:mm:ss" exactly, digits in their places.
    static const char pattern[] = "dddd-dd-dd dd:dd:dd";
    if (text.size() != 19)
        return false;
    // The digits are read left to right into one number, so the separators drop out.
    qint64 value = 0;
    for (int i = 0; i < 19; ++i) {
        const ushort c = text.at(i).unicode();
        if (pattern[i] == 'd') {
            if (c < '0' || c > '9')
                return false;
            value = value * 10 + (c - '0');
        } else if (c != ushort(pattern[i])) {
            return false;
        }
    }
    // The floor keeps every packed value positive, apart from the negative text ids and null.
    if (value < kPackedMin)
        return false;
    packed = value;
    return true;
}

QString UnpackDateTime(qint64 v)
{
    char text[20];
    // The number is split back into year, month, day, hour, minute and second by dividing by
    // powers of ten.
    const int parts[6] = {int(v / 10000000000 % 10000), int(v / 100000000 % 100), int(v / 1000000 % 100),
        int(v / 10000 % 100), int(v / 100 % 100), int(v % 100)};
    std::snprintf(
        text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]);
    return QString::fromLatin1(text, 19);
}
} // namespace

TReportDataset::TReportDataset(const QString& name, const QStringList& columns, const QList<TReportColumnType>& types)
    : FName(name)
    , FColumns(columns)
    , FTypes(types)
{ }

int TReportDataset::ColumnIndex(const QString& name) const
{
    for (int i = 0; i < FColumns.size(); ++i)
        if (FColumns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

qint64 TReportDataset::TextCell(const QString& text)
{
    // A repeated text gets the id it got the first time it was stored.
    auto it = FTextIds.constFind(text);
    if (it != FTextIds.constEnd())
        return *it;
    const qint64 id = FTexts.size();
    FTexts.append(text);
    FTextIds.insert(text, id);
    return id;
}

void TReportDataset::AppendNull()
{
    FCells.push_back(kNull);
}

void TReportDataset::AppendText(const QString& text)
{
    FCells.push_back(TextCell(text));
}

void TReportDataset::AppendInteger(qint64 value)
{
    FCells.push_back(value);
}

void TReportDataset::AppendCents(qint64 cents)
{
    FCells.push_back(cents);
}

void TReportDataset::AppendDateTime(const QString& text)
{
    // The column is the count of cells already stored modulo the column count.
    const int column = int(FCells.size() % FColumns.size());
    qint64 packed = 0;
    // A DateTime column packs a well-formed time. Otherwise it keeps the text with its id stored
    // as -(id + 1), so text id 0 becomes -1 and never collides with a packed value. In other
    // columns the text is stored as a plain text cell.
    if (FTypes.at(column) == TReportColumnType::DateTime && PackDateTime(text, packed))
        FCells.push_back(packed);
    else if (FTypes.at(column) == TReportColumnType::DateTime)
        FCells.push_back(-TextCell(text) - 1);
    else
        AppendText(text);
}

bool TReportDataset::IsNull(int row, int column) const
{
    // A cell's place is row × column count + column.
    return FCells[size_t(row) * FColumns.size() + column] == kNull;
}

QString TReportDataset::MoneyText(qint64 cents)
{
    // The sign is written apart and the cents are padded to two digits, so -705 gives "-7.05".
    const qint64 whole = cents < 0 ? -cents : cents;
    return QStringLiteral("%1%2.%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(whole / 100)
        .arg(int(whole % 100), 2, 10, QLatin1Char('0'));
}

QString TReportDataset::Text(int row, int column) const
{
    const qint64 cell = FCells[size_t(row) * FColumns.size() + column];
    if (cell == kNull)
        return {};
    switch (FTypes.at(column)) {
    case TReportColumnType::Text:
        return FTexts.at(cell);
    case TReportColumnType::Integer:
        return QString::number(cell);
    case TReportColumnType::Money:
        return MoneyText(cell);
    case TReportColumnType::DateTime:
        // A negative DateTime cell is a kept text, read back at index -cell - 1; a positive one is
        // a packed time.
        return cell < 0 ? FTexts.at(-cell - 1) : UnpackDateTime(cell);
    }
    return {};
}

qint64 TReportDataset::Number(int row, int column) const
{
    const qint64 cell = FCells[size_t(row) * FColumns.size() + column];
    // Null cells and non-numeric columns read as 0.
    return cell == kNull || !IsNumeric(column) ? 0 : cell;
}

double TReportDataset::Value(int row, int column) const
{
    const qint64 n = Number(row, column);
    // Money cells are cents, so 1999 reads as 19.99.
    return FTypes.at(column) == TReportColumnType::Money ? n / 100.0 : double(n);
}

qint64 TReportDataset::MemoryUse() const
{
    // This is an estimate: the cells' capacity, plus 48 bytes and two bytes per UTF-16 character
    // for each stored text. The text-id hash is not counted.
    qint64 bytes = qint64(FCells.capacity()) * sizeof(qint64);
    for (const QString& text : FTexts)
        bytes += 48 + text.size() * 2;
    return bytes;
}
