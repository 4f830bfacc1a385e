/*
 * Converts between TDateTime, a double count of days from 1899-12-30, and Qt's date and time
 * types. The day count comes from kEpoch and the time is the milliseconds since midnight over
 * 86,400,000, so no time zone is involved. The store-text functions go through the "yyyy-MM-dd
 * HH:mm:ss" form; the display functions build locale formats on top of it.
 */
#include "DateTimeValue.h"

#include <cmath>

namespace {
const QDate kEpoch(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;
} // namespace

TDateTime DateTimeFromParts(const QDate& date, const QTime& time)
{
    const qint64 days = kEpoch.daysTo(date);
    const double fraction = time.msecsSinceStartOfDay() / kMsPerDay;
    // Before the epoch the fraction still counts forward from midnight, as the OLE date does.
    return days >= 0 ? days + fraction : days - fraction;
}

void SplitDateTime(TDateTime value, QDate& date, QTime& time)
{
    double days = std::trunc(value);
    qint64 ms = std::llround(std::fabs(value - days) * kMsPerDay);
    // Rounding can reach a whole day: 5.9999999999 rounds to 86,400,000 ms. That day is carried
    // into `days` so QTime receives a valid time.
    if (ms >= qint64(kMsPerDay)) {
        ms -= qint64(kMsPerDay);
        days += value >= 0 ? 1 : -1;
    }
    date = kEpoch.addDays(qint64(days));
    time = QTime::fromMSecsSinceStartOfDay(int(ms));
}

TDateTime DateTimeFromQDateTime(const QDateTime& value)
{
    return value.isValid() ? DateTimeFromParts(value.date(), value.time()) : 0;
}

QDateTime QDateTimeFromDateTime(TDateTime value)
{
    QDate date;
    QTime time;
    SplitDateTime(value, date, time);
    return QDateTime(date, time);
}

QString DateTimeToStoreText(TDateTime value)
{
    QDateTime dt = QDateTimeFromDateTime(value);
    // Whole seconds: drop the milliseconds rather than round, so a range end of 23:59:59.999 stays in its day.
    dt.setTime(QTime(dt.time().hour(), dt.time().minute(), dt.time().second()));
    return dt.toString(QLatin1String(StoreDateTimeFormat));
}

TDateTime StoreTextToDateTime(const QString& text)
{
    const QString t = text.trimmed();
    QDateTime dt = QDateTime::fromString(t, QLatin1String(StoreDateTimeFormat));
    // When the text has no time part, a date alone is read as midnight; text in neither form gives
    // 0.
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
        if (!d.isValid())
            return 0;
        dt = QDateTime(d, QTime(0, 0));
    }
    return DateTimeFromQDateTime(dt);
}

QString ListTimeFormat(const QLocale& locale)
{
    QStringList parts = locale.timeFormat(QLocale::LongFormat).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Removes the parts made only of 't', the time-zone field, so "h:mm:ss t" becomes "h:mm:ss".
    parts.removeIf([](const QString& part) { return part.count(QLatin1Char('t')) == part.size(); });
    return parts.join(QLatin1Char(' '));
}

QLocale DisplayLocale(const QLocale& system)
{
    if (system.language() == QLocale::C)
        return QLocale(QLocale::Chinese, QLocale::China);
    return system;
}

QString DisplayDateTimeText(const QString& storeText, const QLocale& locale)
{
    const QDateTime value = QDateTime::fromString(storeText.trimmed(), QLatin1String(StoreDateTimeFormat));
    // Text not in the store form, an empty text included, is returned as it came.
    if (!value.isValid())
        return storeText;
    return locale.toString(value.date(), QLocale::ShortFormat) + QLatin1Char(' ')
        + locale.toString(value.time(), ListTimeFormat(locale));
}
