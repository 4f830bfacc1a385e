#include "ValueCleaning.h"

#include "store/OrderFields.h"

namespace {
bool isBlankOrControl(QChar c)
{
    return c.unicode() <= 32;
}
} // namespace

QString CleanValue(const QString& raw)
{
    QStringView value(raw);
    // Spreadsheet-safe order numbers: ="35153131473293579".
    if (value.size() >= 3 && value.startsWith(QLatin1String("=\"")) && value.endsWith(QLatin1Char('"')))
        value = value.mid(2, value.size() - 3);
    qsizetype first = 0;
    qsizetype last = value.size();
    bool dropsCharacters = false;
    for (QChar c : value) {
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char(',')) {
            dropsCharacters = true;
            break;
        }
    }
    if (!dropsCharacters) {
        while (first < last && isBlankOrControl(value[first]))
            ++first;
        while (last > first && isBlankOrControl(value[last - 1]))
            --last;
        if (first == 0 && last == raw.size())
            return raw; // the common case: no copy
        return value.mid(first, last - first).toString();
    }
    QString cleaned;
    cleaned.reserve(value.size());
    for (QChar c : value)
        if (c != QLatin1Char('\'') && c != QLatin1Char('"') && c != QLatin1Char(','))
            cleaned += c;
    while (!cleaned.isEmpty() && isBlankOrControl(cleaned.back()))
        cleaned.chop(1);
    while (first < cleaned.size() && isBlankOrControl(cleaned[first]))
        ++first;
    return first ? cleaned.mid(first) : cleaned;
}

QString CleanFieldValue(const TOrderField& field, const QString& raw)
{
    static const int status = TOrderFields::ByColumn(QStringLiteral("OrderStatus"))->Index;
    static const int tracking = TOrderFields::ByColumn(QStringLiteral("LogisticsID"))->Index;
    // The classic files word a status with the full-width comma; later ones with either. One spelling keeps
    // the statuses of every file in one group.
    QString text = CleanValue(field.Index == status && raw.contains(QLatin1Char(','))
            ? QString(raw).replace(QLatin1Char(','), QChar(0xFF0C))
            : raw);
    if (text == QLatin1String("null"))
        return QString();
    if (field.Form == TValueForm::Money && text.endsWith(QChar(0x5143))) { // 元
        text.chop(1);
        return CleanValue(text);
    }
    if (field.Index == tracking && text.startsWith(QLatin1String("No:")))
        return CleanValue(text.mid(3));
    return text;
}
