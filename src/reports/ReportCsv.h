#pragma once

class QIODevice;
class TPreparedReport;

/// Writes a report as CSV the way the preview shows it (UTF-8 with a byte-order mark, so spreadsheets read
/// the Chinese text, comma-separated, "\n" line ends): a line of the preview's column captions in its order,
/// each master row with its detail rows under it, and the total row (see TReportTable). Counts and amounts are
/// plain numbers, amounts with two decimals. False when writing fails.
bool WriteReportCsv(const TPreparedReport& report, QIODevice& out);
