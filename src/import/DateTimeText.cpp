#include "DateTimeText.h"

#include <QDate>
#include <cmath>

namespace {
void appendTwoDigits(QChar*& out, int value)
{
    *out++ = QLatin1Char(char('0' + value / 10));
    *out++ = QLatin1Char(char('0' + value % 10));
}

QString storeText(int year, int month, int day, int hour, int minute, int second)
{
    QString result(19, Qt::Uninitialized);
    QChar* out = result.data();
    appendTwoDigits(out, year / 100);
    appendTwoDigits(out, year % 100);
    *out++ = QLatin1Char('-');
    appendTwoDigits(out, month);
    *out++ = QLatin1Char('-');
    appendTwoDigits(out, day);
    *out++ = QLatin1Char(' ');
    appendTwoDigits(out, hour);
    *out++ = QLatin1Char(':');
    appendTwoDigits(out, minute);
    *out++ = QLatin1Char(':');
    appendTwoDigits(out, second);
    return result;
}

/// Digits with at most one decimal point, as a workbook writes a number: up to seven before the point.
bool isSerialNumber(const QString& text)
{
    int before = 0;
    bool point = false;
    for (QChar c : text) {
        if (c == QLatin1Char('.') && !point)
            point = true;
        else if (c.unicode() < '0' || c.unicode() > '9')
            return false;
        else if (!point)
            ++before;
    }
    return before >= 1 && before <= 7;
}

/// A workbook's date: days since 1899-12-30 (since 1904-01-01 in a workbook of the 1904 date system), the time
/// of day as the fraction, to the nearest second.
QString serialDateTimeText(const QString& text, bool date1904)
{
    const double days = text.toDouble();
    // 1 is 1899-12-31; 2958466 would be the year 10000.
    if (!(days >= 1 && days < 2958466))
        return {};
    const qint64 seconds = std::llround(days * 86400);
    const QDate date = (date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30)).addDays(seconds / 86400);
    const int time = int(seconds % 86400);
    return storeText(date.year(), date.month(), date.day(), time / 3600, time / 60 % 60, time % 60);
}

/// Where year, month and day stand in the locale's short date (0, 1, 2).
void shortDateOrder(const QLocale& locale, int& year, int& month, int& day)
{
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    const qsizetype y = format.indexOf(QLatin1Char('y'));
    const qsizetype m = format.indexOf(QLatin1Char('M'));
    const qsizetype d = format.indexOf(QLatin1Char('d'));
    if (y < 0 || m < 0 || d < 0) {
        year = 0;
        month = 1;
        day = 2;
        return;
    }
    year = int((y > m) + (y > d));
    month = int((m > y) + (m > d));
    day = int((d > y) + (d > m));
}

bool isDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

/// "2019年3月6日", with a time after it or not, as the date with hyphens: the common form follows.
QString withoutChineseDate(const QString& text)
{
    const qsizetype yearMark = text.indexOf(QChar(0x5E74)); // 年
    const qsizetype monthMark = text.indexOf(QChar(0x6708)); // 月
    const qsizetype dayMark = text.indexOf(QChar(0x65E5)); // 日
    if (yearMark < 1 || monthMark <= yearMark + 1 || dayMark <= monthMark + 1)
        return {};
    QString date = text.left(dayMark);
    date[yearMark] = QLatin1Char('-');
    date[monthMark] = QLatin1Char('-');
    const QString time = text.mid(dayMark + 1).trimmed();
    // Digits and the two marks only, so that nothing else slips through the replacement.
    for (QChar c : date)
        if (!isDigit(c) && c != QLatin1Char('-'))
            return {};
    return time.isEmpty() ? date : date + QLatin1Char(' ') + time;
}
} // namespace

QString ToDateTimeText(const QString& text, const QLocale& locale, bool date1904)
{
    if (isSerialNumber(text))
        return serialDateTimeText(text, date1904);
    if (text.contains(QChar(0x5E74))) {
        const QString plain = withoutChineseDate(text);
        return plain.isEmpty() ? QString() : ToDateTimeText(plain, locale, date1904);
    }
    // Up to six numbers: three of the date, then hours, minutes and maybe seconds.
    int numbers[6] = {};
    int digits[6] = {};
    int count = 0;
    QChar dateSeparator;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && count < 6) {
        int value = 0;
        int length = 0;
        while (i < n && text[i].unicode() >= '0' && text[i].unicode() <= '9' && length < 5) {
            value = value * 10 + (text[i].unicode() - '0');
            ++length;
            ++i;
        }
        if (length == 0 || length > 4)
            return {};
        numbers[count] = value;
        digits[count] = length;
        ++count;
        if (i == n)
            break;
        const QChar separator = text[i];
        if (count <= 2) {
            if (separator != QLatin1Char('-') && separator != QLatin1Char('/') && separator != QLatin1Char('.'))
                return {};
            if (count == 2 && separator != dateSeparator)
                return {};
            dateSeparator = separator;
            ++i;
        } else if (count == 3) {
            if (separator != QLatin1Char(' ') && separator != QLatin1Char('T'))
                return {};
            while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('T')))
                ++i;
        } else if (count <= 5) {
            if (separator != QLatin1Char(':'))
                return {};
            ++i;
        } else {
            // Fractions of a second (ISO texts carry them) are dropped: the store keeps whole seconds.
            if (separator != QLatin1Char('.') || i + 1 >= n)
                return {};
            for (++i; i < n; ++i)
                if (!isDigit(text[i]))
                    return {};
            break;
        }
    }
    // A date alone is that day's start.
    if (i != n || (count != 3 && count < 5))
        return {};

    int yearAt = 0, monthAt = 1, dayAt = 2;
    if (digits[0] != 4)
        shortDateOrder(locale, yearAt, monthAt, dayAt);
    int year = numbers[yearAt];
    if (digits[yearAt] == 2)
        year += 2000;
    else if (digits[yearAt] != 4)
        return {};
    const int month = numbers[monthAt];
    const int day = numbers[dayAt];
    const int hour = numbers[3];
    const int minute = numbers[4];
    const int second = count == 6 ? numbers[5] : 0;
    if (digits[monthAt] > 2 || digits[dayAt] > 2)
        return {};
    if (count > 3 && (digits[3] > 2 || digits[4] != 2 || (count == 6 && digits[5] != 2)))
        return {};
    if (!QDate::isValid(year, month, day) || hour > 23 || minute > 59 || second > 59)
        return {};
    return storeText(year, month, day, hour, minute, second);
}
