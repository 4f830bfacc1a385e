#pragma once

#include "base/ExitCode.h"

#include <QString>
#include <QStringList>

class QTextStream;

/// What the command line asks of an export without a window; every choice left empty takes the window's
/// default.
struct TExportRequest
{
    QString FileName; ///< .xlsx: a workbook; anything else: a CSV file with ".csv" (the window's rule)
    QString From; ///< "yyyy-MM-dd hh:mm:ss" or "yyyy-MM-dd"; empty: the first order's time
    QString To; ///< likewise (a date alone means its last second); empty: the last order's time
    QStringList Statuses; ///< empty: every status
    QStringList Titles; ///< empty: every item title
    QString Columns; ///< captions separated by commas, written in the column list's order; empty: all
    QString Sort; ///< a sort entry; empty: 创建时间
    bool Ascending = false;
    bool Utf8 = false; ///< the CSV file in UTF-8 with a byte-order mark
    bool Items = false; ///< the chosen orders' item rows (one per sub-order) instead of the orders
    bool PaidOnly = false; ///< only orders with a payment time
};

/// The export without a window, as a scheduled job runs it: the same statement and the same file as the
/// export window with those choices, written on the calling thread with a connection of its own. It only
/// reads the database. The number of orders written goes to `out`, problems to `err`. The caller has set up
/// the shop identity. Returns an exit code (base/ExitCode.h): ecBadOptions for a choice the export does not know,
/// ecStoreUnavailable for no database file, no orders table or a table still to convert, ecRunFailed when the
/// orders could not be read or the file could not be written.
int RunExportCommand(const TExportRequest& request, const QString& databaseFile, QTextStream& out, QTextStream& err);
