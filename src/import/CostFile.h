#pragma once

#include "store/CostTable.h"

#include <QList>
#include <QString>
#include <QStringList>

/// A line of a cost file or pasted block that gives no cost row, and why.
struct TCostLineFailure
{
    qint64 Line = 0; ///< the line (a workbook's row) from 1
    QString Reason;
};

/// The cost rows a file or a pasted block gives.
struct TCostRead
{
    QList<TCostEntry> Entries; ///< in the file's order
    QList<TCostLineFailure> Failures;
    QString Refusal; ///< why nothing could be read (no such file, no header, not a table); empty when read

    bool Refused() const { return !Refusal.isEmpty(); }
};

/// The cost file: a CSV text (GBK or UTF-8 or any encoding the order import reads, separated by commas, tabs or
/// semicolons) or an xlsx workbook's first sheet with a cost header in its first 10 rows. The header names its
/// columns: 单位成本 (or 成本, 成本价, 进价) and either 商家编码 and/or 宝贝标题 (a row with both is keyed by its
/// code), or 类型 with 商家编码或宝贝标题 as the window and the export write them; 起始日期 and 备注 may follow.
/// A pasted block is tab-separated lines; its header is optional, without one the columns are those of the
/// window (类型, key, cost, from, note) when the first field names a kind, otherwise 商家编码, cost, from, note.
/// Blank lines are passed over; any other line without a usable key, cost or date is a failure with its line.
/// Any thread.
namespace CostFile {
bool Read(const QString& fileName, TCostRead& read);
TCostRead ParseText(const QString& text);
/// The header of a written cost file.
QStringList Header();
} // namespace CostFile
