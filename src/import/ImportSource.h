#pragma once

#include "ColumnMap.h"
#include "RecordSource.h"

#include <QString>
#include <memory>

/// How far reading an export may go before it gives up on a file that is no export: a device without end
/// (/dev/zero), a pipe whose writer stops, gigabytes without a line end. Each limit is named in the reason
/// reading ends with. For the whole process; tests set small ones (SetCurrent).
struct TImportLimits
{
    /// The longest line kept: a longer data line fails alone; a header search that meets one stops there.
    qsizetype MaxLineChars;
    /// A line still running on after this many characters ends the reading.
    qint64 MaxRunOnChars;
    /// How long a pipe or a device may take to send a complete line.
    int LineWaitMs;

    TImportLimits();
    static TImportLimits Current();
    static void SetCurrent(const TImportLimits& limits);
};

/// Rows of a sheet or lines of a text file searched for the header: title rows may stand above it.
constexpr int HeaderSearchRows = 10;

/// Opens an export by what its bytes are, whatever its name: an xlsx workbook (a TXlsxSheet) or a CSV text (a
/// TCSVStream, its encoding from a byte-order mark or its bytes). Null, with `reason` in the seller's words,
/// when the file cannot be opened or read, or is of a kind that cannot be imported (xls, ods, a zip that is no
/// workbook, an encrypted workbook, a PDF...). Reasons never pass a library's own (English) text through.
/// Any thread.
std::unique_ptr<TRecordSource> OpenImportSource(const QString& fileName, QString& reason);

/// Finds the header of a source OpenImportSource opened, reads it and finds the columns. The header is the
/// first row of the first rows (HeaderSearchRows; title rows may stand above it) that passes TColumnMap::Find:
/// in a text with any of the usual separators (which the text is then read with), in a workbook in the sheet
/// named "export", else in any sheet in the workbook's order (which is then read). False, with `reason`, when
/// none passes; the reason then says, after the best row's own reason, what was seen: the encoding and the
/// separator, or the sheet read and the sheets present, and the row taken for the header.
bool ReadImportHeader(TRecordSource& source, TColumnMap& columns, QString& reason);

/// OpenImportSource and ReadImportHeader: whether the file is an export the run can read. A pipe or
/// /dev/stdin that passes is left open, with what the check read of it, for the run that follows
/// (TInputFile::HandOver).
bool CheckImportFile(const QString& fileName, QString* reason);
