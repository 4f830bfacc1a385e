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

TOrderNumberForm CheckOrderNumber(const QString& raw, bool numberCell, QString* digitsOut)
{
    QStringView text = QStringView(raw).trimmed();
    // The text forms that keep a spreadsheet from making a number of it: ="…" and '….
    if (text.size() >= 3 && text.startsWith(QLatin1String("=\"")) && text.endsWith(QLatin1Char('"')))
        text = text.mid(2, text.size() - 3).trimmed();
    else if (text.startsWith(QLatin1Char('\'')))
        text = text.mid(1);
    if (text.isEmpty())
        return onEmpty;
    int digits = 0;
    int significant = 0; ///< up to the last digit that is not 0
    bool point = false;
    bool exponent = false;
    bool grouped = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() >= '0' && c.unicode() <= '9') {
            ++digits;
            if (c != QLatin1Char('0'))
                significant = digits;
        } else if (c == QLatin1Char(',') && digits > 0 && !point && !exponent) {
            grouped = true; // thousands separators of a formatted number
        } else if (c == QLatin1Char('.') && !point && !exponent && digits > 0) {
            point = true;
        } else if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && !exponent && digits > 0) {
            exponent = true;
            if (i + 1 < text.size() && (text[i + 1] == QLatin1Char('+') || text[i + 1] == QLatin1Char('-')))
                ++i;
            if (i + 1 >= text.size())
                return onOther;
        } else {
            // A stray quote is what is left of a number broken across lines, a blank or a letter is no number.
            return onOther;
        }
    }
    if (point || exponent || grouped || (numberCell && digits > SpreadsheetDigits))
        return onSpreadsheet;
    if (digitsOut)
        *digitsOut = text.toString();
    if (digits > SpreadsheetDigits + 1 && significant <= SpreadsheetDigits)
        return onZeroTail;
    return onDigits;
}

QString SpreadsheetOrderNumberText()
{
    return QStringLiteral("订单编号被表格软件改成了科学计数法或丢失了位数, 请用原始导出文件");
}
