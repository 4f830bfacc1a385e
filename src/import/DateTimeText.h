#pragma once

#include <QLocale>
#include <QString>

/// A date-time text of an export as the store keeps it, "yyyy-MM-dd hh:mm:ss", or an empty text when it is none.
/// Takes the regional short-date order of the locale, "yyyy-MM-dd H:mm[:ss]", "yyyy/M/d H:mm[:ss]",
/// "yyyy年M月d日 H:mm[:ss]", ISO with "T" (fractions of a second dropped), each of them also as a date alone
/// (its 00:00:00), and a spreadsheet's serial number: days since 1899-12-30, or since 1904-01-01 when
/// `date1904` (a workbook saved with that date system), the time of day as the fraction. Any thread.
QString ToDateTimeText(const QString& text, const QLocale& locale, bool date1904 = false);
