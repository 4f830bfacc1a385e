#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QLocale>
#include <memory>
#include <vector>

/// The texts an export writes for stored values, in UTF-8, as the order list shows them: amounts as the
/// shortest decimal with the locale's decimal sign (30.00 is 30, 12.50 is 12.5), counts and points as plain
/// integers, date-times in the locale's short date and long time. One run, one thread: the date-time texts
/// are kept once made.
class TExportValues
{
public:
    explicit TExportValues(const QLocale& locale);

    /// At most 15 significant digits, no exponent, no grouping, no trailing zeros.
    void AppendNumber(QByteArray& out, double value) const;
    static void AppendInteger(QByteArray& out, qint64 value);
    /// A stored "yyyy-MM-dd hh:mm:ss" as the list shows it; any other text unchanged.
    void AppendDateTime(QByteArray& out, QByteArrayView storeText);

    /// The stored date-time as days since 1899-12-30 (an Excel date); false when the text is none.
    static bool ParseStoreDateTime(QByteArrayView storeText, double& days);

private:
    static bool Parse(QByteArrayView text, int& date, int& second);

    QLocale FLocale;
    QByteArray FDecimalPoint;
    QString FTimeFormat;
    QHash<int, QByteArray> FDates; ///< by yyyymmdd
    std::vector<QByteArray> FTimes; ///< by second of the day, made on first use
};

/// UTF-8 to GB18030, which writes every GBK character with its GBK bytes and every other one with its
/// four-byte code, so nothing turns into "?". Learns each character's bytes once. One thread.
class TGb18030Encoder
{
public:
    TGb18030Encoder();
    ~TGb18030Encoder();
    TGb18030Encoder(const TGb18030Encoder&) = delete;
    TGb18030Encoder& operator=(const TGb18030Encoder&) = delete;

    /// Appends the text's GB18030 bytes; a malformed UTF-8 sequence becomes U+FFFD.
    void Append(QByteArray& out, QByteArrayView utf8);

private:
    void AppendCodePoint(QByteArray& out, char32_t codePoint);

    struct TTable;
    std::unique_ptr<TTable> FTable;
};
