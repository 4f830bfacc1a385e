#pragma once

#include "ReportQuery.h"

class QIODevice;

/// Writes a report's rows as CSV (UTF-8 with a byte-order mark, so spreadsheets read the Chinese text,
/// comma-separated, "\n" line ends): a header line of the master's result column names and one line per
/// master row; then, for kinds with detail rows, an empty line, a header line of the detail's column names
/// led by the master's key column (the province and status detail kinds, whose detail rows do not carry it), and one
/// line per detail row in master order. Money has two decimals. False when writing fails.
bool WriteReportCsv(const TReportData& data, TReportKind kind, QIODevice& out);
