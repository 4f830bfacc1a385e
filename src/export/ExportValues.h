#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <memory>

/// The texts an export writes for stored values, in UTF-8, the same in every locale so that any spreadsheet and
/// our own import read them back exactly: amounts as the shortest decimal with a decimal point (30.00 is 30,
/// 12.50 is 12.5), counts and points as plain integers, date-times as the store keeps them, "yyyy-MM-dd
/// hh:mm:ss" (a short regional date would lose the century, and a 12-hour clock is read wrong by half the
/// world). Any thread.
class TExportValues
{
public:
    /// At most 15 significant digits, no exponent, no grouping, no trailing zeros.
    static void AppendNumber(QByteArray& out, double value);
    static void AppendInteger(QByteArray& out, qint64 value);
    /// A stored date-time without the blanks around it; a text that is no date-time (what earlier versions
    /// stored when they could not read a time) as it is.
    static void AppendDateTime(QByteArray& out, QByteArrayView storeText);

    /// The stored date-time as days since 1899-12-30 (an Excel date); false when the text is none.
    static bool ParseStoreDateTime(QByteArrayView storeText, double& days);

private:
    static bool Parse(QByteArrayView text, int& date, int& second);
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
