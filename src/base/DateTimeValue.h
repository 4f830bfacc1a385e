#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

/// A date-time value: days since 1899-12-30 00:00:00 with the time of day as the fraction; 0 means not set.
using TDateTime = double;

/// The form the store and every SQL condition use: "yyyy-MM-dd hh:mm:ss".
inline constexpr const char* StoreDateTimeFormat = "yyyy-MM-dd HH:mm:ss";

/// A date-time value from a calendar date and a time of day, without going through a time zone.
TDateTime DateTimeFromParts(const QDate& date, const QTime& time);
/// The calendar date and time of day (to the millisecond) of a date-time value.
void SplitDateTime(TDateTime value, QDate& date, QTime& time);
/// 0 for an invalid QDateTime.
TDateTime DateTimeFromQDateTime(const QDateTime& value);
/// Local wall-clock time of the value, rounded to the millisecond. An invalid QDateTime for 0.
QDateTime QDateTimeFromDateTime(TDateTime value);
/// "yyyy-MM-dd hh:mm:ss", rounded to whole seconds; the zero value gives "1899-12-30 00:00:00".
QString DateTimeToStoreText(TDateTime value);
/// Parses "yyyy-MM-dd hh:mm:ss" (or a date alone); 0 when the text is not of that form.
TDateTime StoreTextToDateTime(const QString& text);
/// The same value truncated to whole seconds, as the store's text form carries it.
inline TDateTime WholeSeconds(TDateTime value)
{
    return StoreTextToDateTime(DateTimeToStoreText(value));
}

/// The time part of a date-time as the list shows it: the locale's long time format (it carries seconds)
/// without its time-zone part, which means nothing for a stored wall-clock time.
QString ListTimeFormat(const QLocale& locale);
/// The whole list form: the locale's short date, a space, ListTimeFormat.
inline QString ListDateTimeFormat(const QLocale& locale)
{
    return locale.dateFormat(QLocale::ShortFormat) + QLatin1Char(' ') + ListTimeFormat(locale);
}

/// The locale the windows show dates, times and amounts in: the system's regional format, except that the
/// C/POSIX locale, which has none ("30 Dec 2021"), gives way to zh_CN, the language of every other text.
QLocale DisplayLocale(const QLocale& system = QLocale::system());
/// A store text ("yyyy-MM-dd hh:mm:ss") in the list form of the locale (ListDateTimeFormat); a text of any
/// other form as it is.
QString DisplayDateTimeText(const QString& storeText, const QLocale& locale = DisplayLocale());
