/*
 * Formats stored values for the export files and encodes UTF-8 as GB18030. Numbers are written
 * with at most 15 significant digits and never in exponent form. A stored date-time counts only
 * when it has exactly the store's 19-character layout and a real date and time; the workbook gets
 * it as a spreadsheet day number. The encoder fills a cache for each character below U+10000 the
 * first time it meets it, and computes four-byte codes above that.
 */
#include "ExportValues.h"

#include <QDate>
#include <QStringEncoder>
#include <QTime>
#include <charconv>
#include <cstring>

namespace {
// Reads exactly `count` ASCII digits into `value`; any other byte gives false.
bool digits(const char* p, int count, int& value)
{
    value = 0;
    for (int i = 0; i < count; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return false;
        value = value * 10 + (p[i] - '0');
    }
    return true;
}

// Strips every byte up to and including the space from both ends, control bytes too.
QByteArrayView trimmed(QByteArrayView text)
{
    while (!text.isEmpty() && uchar(text.front()) <= ' ')
        text = text.sliced(1);
    while (!text.isEmpty() && uchar(text.back()) <= ' ')
        text.chop(1);
    return text;
}
} // namespace

void TExportValues::AppendNumber(QByteArray& out, double value)
{
    // Handled first, as to_chars would write "-0" for negative zero.
    if (value == 0) {
        out += '0'; // also for -0
        return;
    }
    char text[40];
    // With 15 significant digits, the general format may switch to an exponent, as in "1e+20" or
    // "1.5e-07".
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15);
    const std::string_view shortest(text, size_t(result.ptr - text));
    const size_t e = shortest.find('e');
    std::string_view mantissa = shortest.substr(0, e);
    if (e == std::string_view::npos) {
        out.append(mantissa.data(), qsizetype(mantissa.size()));
        return;
    }
    // Very large or very small: the same digits written out in full, as a spreadsheet shows them.
    int exponent = 0;
    // from_chars does not take a leading '+', so it is skipped; "07" reads as 7.
    std::from_chars(shortest.data() + e + 1 + (shortest[e + 1] == '+'), shortest.data() + shortest.size(), exponent);
    if (mantissa.front() == '-') {
        out += '-';
        mantissa.remove_prefix(1);
    }
    std::string figures;
    for (char c : mantissa)
        if (c != '.')
            figures += c;
    // For 1.5e-07: figures "15", point -6, written "0." then six zeros then "15". For 1e+20:
    // figures "1", point 21, written "1" then twenty zeros.
    const int point = 1 + exponent; // figures before the decimal point
    if (point <= 0) {
        out += '0';
        out += '.';
        out += QByteArray(-point, '0');
        out.append(figures.data(), qsizetype(figures.size()));
    } else if (size_t(point) >= figures.size()) {
        out.append(figures.data(), qsizetype(figures.size()));
        out += QByteArray(qsizetype(point - int(figures.size())), '0');
    } else {
        out.append(figures.data(), point);
        out += '.';
        out.append(figures.data() + point, qsizetype(figures.size()) - point);
    }
}

void TExportValues::AppendInteger(QByteArray& out, qint64 value)
{
    char text[24];
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr - text);
}

bool TExportValues::Parse(QByteArrayView text, int& date, int& second)
{
    // Exactly "yyyy-MM-dd hh:mm:ss", as the store writes every date-time.
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' || text[16] != ':')
        return false;
    int y, mo, d, h, mi, s;
    const char* p = text.data();
    if (!digits(p, 4, y) || !digits(p + 5, 2, mo) || !digits(p + 8, 2, d) || !digits(p + 11, 2, h)
        || !digits(p + 14, 2, mi) || !digits(p + 17, 2, s))
        return false;
    if (!QDate::isValid(y, mo, d) || !QTime::isValid(h, mi, s))
        return false;
    // For example, 08:30:15 gives second 30615.
    date = y * 10000 + mo * 100 + d;
    second = h * 3600 + mi * 60 + s;
    return true;
}

void TExportValues::AppendDateTime(QByteArray& out, QByteArrayView storeText)
{
    int date = 0, second = 0;
    const QByteArrayView text = trimmed(storeText);
    // A valid value is written without its surrounding spaces; anything else is written as stored,
    // untrimmed.
    out.append(Parse(text, date, second) ? text : storeText);
}

bool TExportValues::ParseStoreDateTime(QByteArrayView storeText, double& days)
{
    int date = 0, second = 0;
    if (!Parse(trimmed(storeText), date, second))
        return false;
    // Days counted from the spreadsheet epoch, plus the fraction of the day: 12:00:00 adds 43200 /
    // 86400 = 0.5.
    days = QDate(1899, 12, 30).daysTo(QDate(date / 10000, date / 100 % 100, date % 100)) + second / 86400.0;
    return true;
}

/// Each character's bytes by code point below U+10000, length 0 until first asked for.
struct TGb18030Encoder::TTable
{
    // A length of 0 marks an entry not yet filled; a filled one holds 1 to 4 bytes.
    quint8 Length[0x10000] = {};
    char Bytes[0x10000][4] = {};
    QStringEncoder Encoder {"GB18030"};
};

TGb18030Encoder::TGb18030Encoder()
    : FTable(std::make_unique<TTable>())
{ }

TGb18030Encoder::~TGb18030Encoder() = default;

void TGb18030Encoder::AppendCodePoint(QByteArray& out, char32_t codePoint)
{
    if (codePoint >= 0x10000) {
        // Beyond the first plane GB18030 counts four-byte codes up from 0x90308130.
        quint32 linear = quint32(codePoint - 0x10000);
        // The offset above U+10000 is split into mixed-radix digits: U+10000 has offset 0 and
        // gives 0x90 0x30 0x81 0x30.
        const char bytes[4] = {char(0x90 + linear / 12600), char(0x30 + linear % 12600 / 1260),
            char(0x81 + linear % 1260 / 10), char(0x30 + linear % 10)};
        out.append(bytes, 4);
        return;
    }
    TTable& t = *FTable;
    if (t.Length[codePoint] == 0) {
        const char16_t c = char16_t(codePoint);
        const QByteArray bytes = t.Encoder.encode(QStringView(&c, 1));
        // If the encoder gives nothing, "?" is stored with length 1. More than 4 bytes would be
        // cut to 4.
        const qsizetype length = qBound(qsizetype(1), bytes.size(), qsizetype(4));
        std::memcpy(t.Bytes[codePoint], bytes.isEmpty() ? "?" : bytes.constData(), size_t(length));
        t.Length[codePoint] = quint8(length);
    }
    out.append(t.Bytes[codePoint], t.Length[codePoint]);
}

void TGb18030Encoder::Append(QByteArray& out, QByteArrayView utf8)
{
    const auto* p = reinterpret_cast<const uchar*>(utf8.data());
    const uchar* const end = p + utf8.size();
    while (p < end) {
        // A run of ASCII bytes is copied as one block.
        if (*p < 0x80) {
            const uchar* ascii = p;
            while (p < end && *p < 0x80)
                ++p;
            out.append(reinterpret_cast<const char*>(ascii), p - ascii);
            continue;
        }
        const uchar lead = *p;
        int length = 0;
        char32_t codePoint = 0;
        // Lead bytes C0, C1 and those above F4 leave length at 0, which marks the byte as invalid.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            codePoint = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            codePoint = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            codePoint = lead & 0x07;
        }
        bool valid = length > 0 && end - p >= length;
        for (int i = 1; valid && i < length; ++i) {
            valid = (p[i] & 0xC0) == 0x80;
            codePoint = (codePoint << 6) | (p[i] & 0x3F);
        }
        if (valid)
            valid = (length != 3 || (codePoint >= 0x800 && (codePoint < 0xD800 || codePoint > 0xDFFF)))
                && (length != 4 || (codePoint >= 0x10000 && codePoint <= 0x10FFFF));
        if (!valid) {
            // Only the bad lead byte is consumed. A cut-off "E4 B8" at the end therefore gives two
            // U+FFFD: one for E4, then one for the stray B8.
            AppendCodePoint(out, 0xFFFD);
            ++p;
            continue;
        }
        AppendCodePoint(out, codePoint);
        p += length;
    }
}
