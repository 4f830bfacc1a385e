#pragma once

#include "base/DateRange.h"
#include "base/ExitCode.h"

#include <QByteArray>
#include <QString>

class QTextStream;
class TShopFigures;

/// What `--summary` asks for, as given: the command checks it.
struct TSummaryRequest
{
    QString From; ///< "yyyy-MM-dd hh:mm:ss" or a date; with To empty as well, 最近30天
    QString To;
    QString Out; ///< .csv or .json; empty: the figures printed as text
    bool PaidOnly = false;
    TClock Clock; ///< "now" for 最近30天; the system clock when empty
};

/// The dashboard's figures without a window, for a seller's daily schedule: each figure with its 环比 and 同比,
/// printed one a line or written to a CSV or JSON file. Without --from and --to the range is 最近30天 (the 30
/// whole days ending yesterday); with one of them the other end is the store's first or last order, as the other
/// commands take them. Needs only a QCoreApplication; the caller has set up the settings and the shop identity.
/// Returns an exit code: ecBadOptions for a time or file type it cannot use, ecStoreUnavailable, ecRunFailed
/// when reading fails, ecOutputUnwritable.
int RunSummaryCommand(const TSummaryRequest& request, const QString& databaseFile, QTextStream& out, QTextStream& err);

/// The figures as the command prints them, one a line, headed by the shop and the ranges.
QString SummaryText(const TShopFigures& figures, const QString& shopTitle);
/// The figures as CSV (UTF-8 with a mark, plain layout): a line per figure with 本期, 上期, 环比, 去年同期, 同比.
QByteArray SummaryCsv(const TShopFigures& figures);
/// The figures as a JSON document: the ranges, and per figure its key, name, values and changes (null where
/// there is none).
QByteArray SummaryJson(const TShopFigures& figures, const QString& shopTitle);
