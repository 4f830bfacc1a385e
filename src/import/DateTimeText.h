#pragma once

#include <QLocale>
#include <QString>

/// A date-time text of an export as the store keeps it, "yyyy-MM-dd hh:mm:ss", or an empty text when it is none.
/// Takes the regional short-date order of the locale, "yyyy-MM-dd H:mm[:ss]", "yyyy/M/d H:mm[:ss]" and a
/// spreadsheet's serial number (days since 1899-12-30, the time of day as the fraction). Any thread.
QString ToDateTimeText(const QString& text, const QLocale& locale);
