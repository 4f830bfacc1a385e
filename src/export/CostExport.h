#pragma once

#include "store/CostTable.h"

#include <QList>
#include <QString>

/// Writes a shop's cost rows as a file the cost import reads back: an xlsx workbook when the name ends in
/// .xlsx, otherwise a GBK CSV text (as spreadsheets on a Chinese desktop open it). The columns are the window's:
/// 类型, 商家编码或宝贝标题, 单位成本 (yuan, empty where still to fill in), 起始日期, 备注. The file is written
/// beside its target and renamed into place whole. False, with `error`, when it cannot be written. Any thread.
bool WriteCostFile(const QString& fileName, const QList<TCostEntry>& entries, QString* error);
