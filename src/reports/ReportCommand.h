#pragma once

#include "base/ExitCode.h"

#include <QString>
#include <QStringList>

class QTextStream;

/// The report the command line asks for (--report KIND --out FILE and their options), as given: the command
/// checks them.
struct TReportRequest
{
    QString Kind; ///< the kind's number, key or name
    QString Out;
    QString From; ///< "yyyy-MM-dd hh:mm:ss" (or a date), empty for the first order's
    QString To; ///< empty for the last order's
    QStringList Statuses;
    QStringList Titles;
    QString Sort; ///< a sort entry such as 订单金额; empty for the kind's default
    bool Ascending = false;
    bool Descending = false;
    bool ByPayTime = false;
    bool PaidOnly = false; ///< 只计已付款订单
};

/// The report without a window, as a script runs it: the same report the report window would prepare with
/// the request's choices (the window's defaults for those left out), written to --out in the format of its
/// extension. CSV needs only a QCoreApplication; the other formats a QApplication (the caller picks the
/// offscreen platform when there is no display). The caller has set up the settings and the shop identity.
/// Messages go to `err`. Returns an exit code (base/ExitCode.h): ecBadOptions for an unknown kind, format, sort entry
/// or time, ecStoreUnavailable, ecTemplateBroken or ecOutputUnwritable.
int RunReportCommand(const TReportRequest& request, const QString& databaseFile, QTextStream& out, QTextStream& err);
