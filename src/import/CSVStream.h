#pragma once

#include <QFile>
#include <QString>
#include <QStringDecoder>
#include <QVarLengthArray>

/// Where one field lies in a record's text.
struct TCSVFieldSpan
{
    qsizetype Start = 0;
    qsizetype Length = 0;
    bool Quoted = false; ///< was enclosed in double quotes
    bool Escaped = false; ///< holds "" pairs or CR LF pairs to fold
};

using TCSVSpans = QVarLengthArray<TCSVFieldSpan, 64>;

/// Splits one record that starts at `begin`: fields end at the separator, the record at a line feed outside
/// quotes. A field that begins with a double quote runs to the closing quote, across separators and line
/// breaks; "" inside it is one quote, and a quote not followed by the separator or the line end is taken
/// as it is (exports do not always double them). Returns the position after the record, or -1 when the
/// text ends inside the record and `atEnd` says more text may follow.
qsizetype SplitCSVRecord(
    const QChar* text, qsizetype begin, qsizetype end, bool atEnd, QChar separator, TCSVSpans& spans);

/// The text of a field: quotes removed, "" folded to one quote, CR LF inside a value folded to LF.
QString CSVFieldText(const QChar* text, const TCSVFieldSpan& span);

/// Reads a marketplace export record by record without ever holding the whole file: GB18030 (which
/// covers GBK) unless the file starts with a UTF-8 byte-order mark or its first block is valid UTF-8.
/// One thread at a time.
class TCSVStream
{
public:
    enum TEncoding { ceGb18030, ceUtf8 };
    enum TResult { crRecord, crEnd, crError };

    /// False (see ErrorString) when the file cannot be opened or read.
    bool Open(const QString& fileName);
    TEncoding Encoding() const { return FEncoding; }
    QString ErrorString() const { return FError; }

    /// Moves to the next record; its fields are valid until the next call.
    TResult Next();
    int FieldCount() const { return int(FSpans.size()); }
    QString Field(int index) const { return CSVFieldText(FText.constData(), FSpans[index]); }
    /// The record is a line of white space only.
    bool IsBlank() const;
    /// A quoted value ran on for more than MaxRecordChars without closing: the record was cut back to its
    /// first line and holds no fields, and reading goes on after that line.
    bool IsBroken() const { return FBroken; }
    /// The first line of the current record, counting from 1.
    qint64 LineNumber() const { return FLineNumber; }

    static constexpr qsizetype MaxRecordChars = 1 << 20;

private:
    bool Fill();
    void Compact();

    QFile FFile;
    QStringDecoder FDecoder;
    TEncoding FEncoding = ceGb18030;
    QString FError;
    QString FText; ///< decoded text not yet consumed, from FPos on
    qsizetype FPos = 0;
    bool FAtEnd = false;
    TCSVSpans FSpans;
    bool FBroken = false;
    qint64 FLineNumber = 0;
    qint64 FNextLine = 1;
};
