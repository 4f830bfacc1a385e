#pragma once

#include "InputFile.h"
#include "RecordSource.h"

#include <QDeadlineTimer>
#include <QString>
#include <QStringDecoder>
#include <QStringList>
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

/// How far the scan of one record has come, so that it can go on when more text arrives.
struct TCSVScan
{
    enum TState { ssFieldStart, ssUnquoted, ssQuoted, ssFieldEnd };
    TState State = ssFieldStart;
    qsizetype Pos = 0; ///< the next character to look at
    TCSVFieldSpan Field; ///< the field being read
    bool Stray = false; ///< the quoted field holds a quote that was not doubled
};

/// Longest run of digits taken for an order number when deciding whether a line begins an order.
constexpr int MaxOrderDigits = 30;

/// Whether the line starting at `p` begins with an order number field, ="digits" or "digits" followed by the
/// separator or the line's end: 1 yes, 0 no, -1 when the text ends too soon to tell and more may follow.
int BeginsOrder(const QChar* text, qsizetype p, qsizetype end, bool atEnd, QChar separator);

/// Scans one record on from `scan.Pos`, appending its fields to `spans` when given. Fields end at the
/// separator, the record at a line end (CR LF, LF or a lone CR) outside quotes. A field that begins with a
/// double quote runs to the closing quote, across separators and line breaks; "" inside it is one quote, and
/// a quote not followed by the separator or a line end is taken as it is (exports do not always double
/// them). A quoted value never runs into a line that begins an order: it ends, unclosed, before that line,
/// and so does the record. Returns the position after the record, or -1 when the text ends inside the record
/// and `atEnd` says more may follow; calling again with more text goes on where it stopped.
qsizetype ScanCSVRecord(
    const QChar* text, qsizetype end, bool atEnd, QChar separator, TCSVScan& scan, TCSVSpans* spans);

/// ScanCSVRecord from `begin` in one go.
qsizetype SplitCSVRecord(
    const QChar* text, qsizetype begin, qsizetype end, bool atEnd, QChar separator, TCSVSpans& spans);

/// The text of a field: quotes removed, "" folded to one quote, CR LF inside a value folded to LF.
QString CSVFieldText(const QChar* text, const TCSVFieldSpan& span);

/// The raw fields of a whole line, as ScanCSVRecord and CSVFieldText give them. An empty line gives no field.
QStringList SplitCSVFields(const QString& line, QChar separator);

/// Reads a marketplace export record by record without ever holding the whole file. The encoding is taken
/// from a byte-order mark (UTF-8, UTF-16LE/BE as a spreadsheet's "Unicode text" has it, GB18030), else from
/// the first block: UTF-16 when its zero bytes say so, UTF-8 when it is valid UTF-8, GB18030 (which covers
/// GBK) otherwise. The separator is a comma until SetSeparator (the header search finds it). The bytes come
/// from a TInputFile, which also takes care of pipes.
///
/// Reading never holds more than a record and a block, and never runs on without end: a record longer than
/// the longest line kept (MaxRecordChars) is one broken record, one that runs on past MaxRunOnChars without
/// ending ends the reading, and a file that is not a regular one must send a complete line within the line
/// wait.
/// One thread at a time; HandOver and Open of another stream may run on any thread.
class TCSVStream : public TRecordSource
{
public:
    enum TEncoding { ceGb18030, ceUtf8, ceUtf16LE, ceUtf16BE };

    TCSVStream();
    ~TCSVStream() override;
    TCSVStream(const TCSVStream&) = delete;
    TCSVStream& operator=(const TCSVStream&) = delete;

    /// False (see ErrorString) when the file cannot be opened or read. A pipe, terminal or /dev/stdin can be
    /// read only once: when an earlier stream handed it over (HandOver), reading starts again from what that
    /// stream had read; otherwise the first read waits at most TInputFile's first-read timeout for data.
    bool Open(const QString& fileName);
    /// Leaves a file that is not a regular one open, with what this stream has read of it, for the next Open
    /// of the same name (TInputFile::HandOver). Does nothing for a regular file, or once a second record has
    /// been read.
    void HandOver() { FInput.HandOver(); }
    TEncoding Encoding() const { return FEncoding; }
    /// The file began with the byte-order mark of its encoding.
    bool HasByteOrderMark() const { return FByteOrderMark; }
    /// The first bytes of the file, byte-order mark included (at most HeadBytes).
    QByteArray Head() const { return FHead; }
    QString ErrorString() const override { return FError; }

    /// The separator of fields; a comma unless set. Before the first record, or between records.
    void SetSeparator(QChar separator) { FSeparator = separator; }
    QChar Separator() const { return FSeparator; }
    /// The next `count` lines of text (split at line ends only, not taken as records), without reading them:
    /// fewer at the end of the file, when they would be longer than the longest line kept together, or when a
    /// pipe stops sending for the line wait. False, with ErrorString, when not even one whole line comes.
    bool PeekLines(int count, QStringList& lines);
    /// Passes over the next `count` lines of text, as PeekLines gave them (title lines above the header).
    void SkipLines(int count);

    TResult Next() override;
    int FieldCount() const override { return int(FSpans.size()); }
    QString Field(int index) const override { return CSVFieldText(FText.constData(), FSpans[index]); }
    /// The record is a line of white space only.
    bool IsBlank() const;
    /// The record ran on for more than MaxRecordChars: it holds no fields, and reading goes on after its end
    /// (its closing line end, or the line before the next line that begins an order).
    bool IsBroken() const override { return FBroken; }
    qint64 BytesRead() const override;
    qint64 TotalBytes() const override;
    /// The first line of the current record, counting from 1.
    qint64 LineNumber() const { return FLineNumber; }

    /// The longest record kept: a longer one is a broken record.
    static constexpr qsizetype MaxRecordChars = 1 << 18;
    /// A record still running on after this many characters ends the reading: a file without line ends (a
    /// device, a damaged file of gigabytes) is no export.
    static constexpr qint64 MaxRunOnChars = qint64(64) << 20;
    /// How long a file that is not a regular one may take to send a complete line.
    static constexpr int LineWaitMs = 60000;
    static constexpr qint64 BlockBytes = 256 * 1024;
    static constexpr qsizetype HeadBytes = 512;
    /// Smaller blocks and records than the defaults, so that a small file crosses many of them; before Open.
    void SetLimits(qint64 blockBytes, qsizetype maxRecordChars);
    /// See MaxRunOnChars and LineWaitMs; before Open.
    void SetRunOnLimits(qint64 maxRunOnChars, int lineWaitMs);

private:
    bool Fill(const QDeadlineTimer& deadline);
    void Compact();
    /// ErrorString for a pipe that sent no complete line in time, or the input's own reason.
    void ReadFailed();

    TInputFile FInput;
    qint64 FBlockBytes = BlockBytes;
    qsizetype FMaxRecordChars = MaxRecordChars;
    qint64 FMaxRunOnChars = MaxRunOnChars;
    int FLineWaitMs = LineWaitMs;
    QStringDecoder FDecoder;
    TEncoding FEncoding = ceGb18030;
    bool FByteOrderMark = false;
    QByteArray FHead;
    QChar FSeparator = QLatin1Char(',');
    QString FError;
    QString FText; ///< decoded text not yet consumed, from FPos on
    qsizetype FPos = 0;
    bool FAtEnd = false;
    TCSVSpans FSpans;
    bool FBroken = false;
    qint64 FRecords = 0;
    qint64 FLineNumber = 0;
    qint64 FNextLine = 1;
};
