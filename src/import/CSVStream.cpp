#include "CSVStream.h"

namespace {
const QChar Quote = QLatin1Char('"');
const QChar LineFeed = QLatin1Char('\n');
const QChar Return = QLatin1Char('\r');

bool isLineEnd(QChar c)
{
    return c == LineFeed || c == Return;
}

bool isDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

/// Line ends in [from, to): CR LF, LF and a lone CR count once each. A CR just before `to` is never the
/// first half of a pair split by `to`: the scan only stops after a whole line end.
qint64 countLineEnds(const QChar* text, qsizetype from, qsizetype to, qsizetype end)
{
    qint64 lines = 0;
    for (qsizetype i = from; i < to; ++i)
        if (text[i] == LineFeed || (text[i] == Return && (i + 1 >= end || text[i + 1] != LineFeed)))
            ++lines;
    return lines;
}

/// Valid UTF-8 with at least one multi-byte character; a sequence cut by the end of the block counts.
bool looksLikeUtf8(const QByteArray& block)
{
    const auto* p = reinterpret_cast<const unsigned char*>(block.constData());
    const qsizetype n = block.size();
    bool multiByte = false;
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = p[i];
        int follow;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            follow = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            follow = 2;
        } else if (c >= 0xF0 && c <= 0xF4) {
            follow = 3;
        } else {
            return false;
        }
        for (int k = 1; k <= follow; ++k) {
            if (i + k >= n)
                return multiByte || k > 1 || follow > 0;
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
        }
        multiByte = true;
        i += follow + 1;
    }
    return multiByte;
}

/// A count of characters as a seller reads it: 256K, 64M.
QString charsText(qint64 chars)
{
    if (chars >= (1 << 20) && chars % (1 << 20) == 0)
        return QStringLiteral("%1M").arg(chars >> 20);
    if (chars >= 1024 && chars % 1024 == 0)
        return QStringLiteral("%1K").arg(chars >> 10);
    return QString::number(chars);
}

/// UTF-16 without a byte-order mark: the zero bytes of its ASCII characters (separators, digits) fall on one
/// side of each pair. 1 little-endian, 2 big-endian, 0 neither.
int utf16Side(const QByteArray& block)
{
    int even = 0, odd = 0;
    for (qsizetype i = 0; i + 1 < block.size(); i += 2) {
        even += block.at(i) == 0;
        odd += block.at(i + 1) == 0;
    }
    // A character such as 一 (U+4E00) has a zero byte on the other side: few, against many separators.
    if (odd >= 4 && even * 8 <= odd)
        return 1;
    if (even >= 4 && odd * 8 <= even)
        return 2;
    return 0;
}

/// Where each line of `text` from `from` on ends (after its line end), up to `count` lines; a CR at the very
/// end of the text may yet be the first half of a CR LF, so it only ends a line when `atEnd`.
QList<qsizetype> lineEnds(const QString& text, qsizetype from, int count, bool atEnd)
{
    QList<qsizetype> ends;
    const qsizetype size = text.size();
    for (qsizetype i = from; i < size && ends.size() < count; ++i) {
        if (text[i] == LineFeed) {
            ends.append(i + 1);
        } else if (text[i] == Return) {
            if (i + 1 < size && text[i + 1] == LineFeed)
                ends.append(++i + 1);
            else if (i + 1 < size || atEnd)
                ends.append(i + 1);
        }
    }
    return ends;
}
} // namespace

int BeginsOrder(const QChar* text, qsizetype p, qsizetype end, bool atEnd, QChar separator)
{
    const int unknown = atEnd ? 0 : -1;
    if (p < end && text[p] == QLatin1Char('='))
        ++p;
    if (p >= end)
        return unknown;
    if (text[p] != Quote)
        return 0;
    int digits = 0;
    for (++p; p < end && isDigit(text[p]); ++p)
        if (++digits > MaxOrderDigits)
            return 0;
    if (p >= end)
        return unknown;
    if (digits == 0 || text[p] != Quote)
        return 0;
    if (++p >= end)
        return atEnd ? 1 : -1;
    return text[p] == separator || isLineEnd(text[p]) ? 1 : 0;
}

qsizetype ScanCSVRecord(const QChar* text, qsizetype end, bool atEnd, QChar separator, TCSVScan& scan, TCSVSpans* spans)
{
    const auto endsField = [&](qsizetype i) { return i >= end || text[i] == separator || isLineEnd(text[i]); };
    for (;;) {
        switch (scan.State) {
        case TCSVScan::ssFieldStart:
            if (scan.Pos >= end && !atEnd)
                return -1;
            scan.Field = TCSVFieldSpan();
            scan.Stray = false;
            if (scan.Pos < end && text[scan.Pos] == Quote) {
                scan.Field.Quoted = true;
                scan.Field.Start = ++scan.Pos;
                scan.State = TCSVScan::ssQuoted;
            } else {
                scan.Field.Start = scan.Pos;
                scan.State = TCSVScan::ssUnquoted;
            }
            break;
        case TCSVScan::ssUnquoted: {
            qsizetype q = scan.Pos;
            while (q < end && text[q] != separator && !isLineEnd(text[q]))
                ++q;
            scan.Pos = q;
            if (q >= end && !atEnd)
                return -1;
            scan.Field.Length = q - scan.Field.Start;
            scan.State = TCSVScan::ssFieldEnd;
            break;
        }
        case TCSVScan::ssQuoted: {
            qsizetype q = scan.Pos;
            while (q < end && text[q] != Quote && !isLineEnd(text[q]))
                ++q;
            if (q >= end) {
                scan.Pos = q;
                if (!atEnd)
                    return -1;
                // An unclosed quote at the end of the file: the value runs to the end.
                scan.Field.Length = end - scan.Field.Start;
                scan.State = TCSVScan::ssFieldEnd;
                break;
            }
            if (text[q] != Quote) {
                qsizetype next = q + 1;
                if (text[q] == Return) {
                    if (next >= end && !atEnd) {
                        scan.Pos = q;
                        return -1;
                    }
                    if (next < end && text[next] == LineFeed) {
                        ++next;
                        scan.Field.Escaped = true;
                    }
                }
                // A lost or stray quote would otherwise merge the next order into this record, and that order
                // would be neither stored nor counted: the value ends, unclosed, before the order's line.
                const int order = BeginsOrder(text, next, end, atEnd, separator);
                if (order < 0) {
                    scan.Pos = q;
                    return -1;
                }
                scan.Pos = next;
                if (order > 0) {
                    scan.Field.Length = q - scan.Field.Start;
                    if (spans)
                        spans->append(scan.Field);
                    scan.State = TCSVScan::ssFieldStart;
                    return next;
                }
                break;
            }
            if (q + 1 >= end && !atEnd) {
                scan.Pos = q;
                return -1;
            }
            if (q + 1 < end && text[q + 1] == Quote) {
                const qsizetype after = q + 2;
                if (after >= end && !atEnd) {
                    scan.Pos = q;
                    return -1;
                }
                // A writer that leaves quotes undoubled ends a formula value as ="123"" : after a stray quote,
                // a pair before the separator is a quote of the value and the closing quote.
                if (scan.Stray && endsField(after)) {
                    scan.Field.Length = q + 1 - scan.Field.Start;
                    scan.Pos = after;
                    scan.State = TCSVScan::ssFieldEnd;
                    break;
                }
                scan.Field.Escaped = true;
                scan.Pos = after;
                break;
            }
            if (endsField(q + 1)) {
                scan.Field.Length = q - scan.Field.Start;
                scan.Pos = q + 1;
                scan.State = TCSVScan::ssFieldEnd;
                break;
            }
            scan.Stray = true; // a quote inside the value that was not doubled: keep it
            scan.Pos = q + 1;
            break;
        }
        case TCSVScan::ssFieldEnd: {
            const qsizetype p = scan.Pos;
            if (p < end && text[p] == Return && p + 1 >= end && !atEnd)
                return -1; // its line feed may be in the next block
            if (spans)
                spans->append(scan.Field);
            if (p >= end)
                return end;
            if (text[p] == separator) {
                scan.Pos = p + 1;
                scan.State = TCSVScan::ssFieldStart;
                break;
            }
            scan.Pos = p + 1 + (text[p] == Return && p + 1 < end && text[p + 1] == LineFeed ? 1 : 0);
            scan.State = TCSVScan::ssFieldStart;
            return scan.Pos;
        }
        }
    }
}

qsizetype SplitCSVRecord(
    const QChar* text, qsizetype begin, qsizetype end, bool atEnd, QChar separator, TCSVSpans& spans)
{
    spans.clear();
    TCSVScan scan;
    scan.Pos = begin;
    return ScanCSVRecord(text, end, atEnd, separator, scan, &spans);
}

QString CSVFieldText(const QChar* text, const TCSVFieldSpan& span)
{
    if (!span.Escaped)
        return QString(text + span.Start, span.Length);
    QString value;
    value.reserve(span.Length);
    const qsizetype end = span.Start + span.Length;
    for (qsizetype i = span.Start; i < end; ++i) {
        const QChar c = text[i];
        if (c == Quote && i + 1 < end && text[i + 1] == Quote)
            ++i;
        else if (c == Return && i + 1 < end && text[i + 1] == LineFeed)
            continue;
        value += c;
    }
    return value;
}

QStringList SplitCSVFields(const QString& line, QChar separator)
{
    QStringList fields;
    if (line.isEmpty())
        return fields;
    TCSVSpans spans;
    SplitCSVRecord(line.constData(), 0, line.size(), true, separator, spans);
    fields.reserve(spans.size());
    for (const TCSVFieldSpan& span : spans)
        fields.append(CSVFieldText(line.constData(), span));
    return fields;
}

TCSVStream::TCSVStream() = default;
TCSVStream::~TCSVStream() = default;

void TCSVStream::SetLimits(qint64 blockBytes, qsizetype maxRecordChars)
{
    FBlockBytes = qMax<qint64>(1, blockBytes);
    FMaxRecordChars = qMax<qsizetype>(1, maxRecordChars);
}

void TCSVStream::SetRunOnLimits(qint64 maxRunOnChars, int lineWaitMs)
{
    FMaxRunOnChars = qMax<qint64>(1, maxRunOnChars);
    FLineWaitMs = qMax(1, lineWaitMs);
}

bool TCSVStream::Open(const QString& fileName)
{
    FError.clear();
    FText.clear();
    FPos = 0;
    FAtEnd = false;
    FSpans.clear();
    FBroken = false;
    FRecords = 0;
    FLineNumber = 0;
    FNextLine = 1;
    FByteOrderMark = false;
    FHead.clear();

    // What a header that passes the check can take, kept for a hand-over.
    FInput.SetLimits(FBlockBytes, 4 * FMaxRecordChars + 2 * FBlockBytes);
    QByteArray first;
    if (!FInput.Open(fileName, first)) {
        FError = FInput.ErrorString();
        return false;
    }
    // Enough of a regular file to tell its encoding and kind, whatever the block size.
    while (FInput.IsRegular() && first.size() < HeadBytes && !FInput.AtEnd()) {
        QByteArray more;
        if (!FInput.Read(more)) {
            FError = FInput.ErrorString();
            return false;
        }
        first += more;
    }
    FAtEnd = FInput.IsRegular() && FInput.AtEnd();
    FHead = first.left(HeadBytes);

    const QByteArray head = first.left(qMax<qint64>(FBlockBytes, HeadBytes));
    QStringDecoder::Encoding encoding = QStringDecoder::Utf8;
    qsizetype mark = 0;
    if (head.startsWith("\xEF\xBB\xBF")) {
        FEncoding = ceUtf8;
        mark = 3;
    } else if (head.startsWith("\xFF\xFE")) {
        FEncoding = ceUtf16LE;
        encoding = QStringDecoder::Utf16LE;
        mark = 2;
    } else if (head.startsWith("\xFE\xFF")) {
        FEncoding = ceUtf16BE;
        encoding = QStringDecoder::Utf16BE;
        mark = 2;
    } else if (head.startsWith("\x84\x31\x95\x33")) {
        FEncoding = ceGb18030;
        mark = 4;
    } else if (const int side = utf16Side(head)) {
        FEncoding = side == 1 ? ceUtf16LE : ceUtf16BE;
        encoding = side == 1 ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE;
    } else {
        FEncoding = looksLikeUtf8(head) ? ceUtf8 : ceGb18030;
    }
    FByteOrderMark = mark > 0;
    FDecoder = FEncoding == ceGb18030 ? QStringDecoder("GB18030") : QStringDecoder(encoding);
    if (!FDecoder.isValid()) {
        FError = QStringLiteral("系统缺少 GB18030 (GBK) 解码, 无法读取这个文件");
        return false;
    }
    FText = FDecoder.decode(QByteArrayView(first).sliced(qMin(mark, first.size())));
    // A mark the decoder kept (or a second one a converter wrote) is no part of the first name.
    if (FText.startsWith(QChar(0xFEFF)))
        FText.remove(0, 1);
    return true;
}

qint64 TCSVStream::BytesRead() const
{
    return FInput.Position();
}

qint64 TCSVStream::TotalBytes() const
{
    return FInput.Size();
}

bool TCSVStream::Fill(const QDeadlineTimer& deadline)
{
    QByteArray bytes;
    if (!FInput.Read(bytes, deadline)) {
        ReadFailed();
        return false;
    }
    if (bytes.isEmpty()) {
        FAtEnd = true;
        return true;
    }
    FText += FDecoder.decode(bytes);
    return true;
}

void TCSVStream::ReadFailed()
{
    if (FInput.TimedOut())
        FError = QStringLiteral("等待了%1秒, 没有读到完整的一行(第%2行); 文件来自管道或设备, 写入的一方可能停住了")
                     .arg(FLineWaitMs / 1000.0)
                     .arg(FNextLine);
    else
        FError = FInput.ErrorString();
}

bool TCSVStream::PeekLines(int count, QStringList& lines)
{
    lines.clear();
    const QDeadlineTimer deadline(FLineWaitMs);
    for (;;) {
        const QList<qsizetype> ends = lineEnds(FText, FPos, count, FAtEnd);
        const bool enough = ends.size() >= count || FText.size() - FPos > FMaxRecordChars;
        if (enough || FAtEnd) {
            qsizetype start = FPos;
            for (const qsizetype end : ends) {
                qsizetype text = end;
                while (text > start && isLineEnd(FText[text - 1]))
                    --text;
                lines.append(FText.mid(start, text - start));
                start = end;
            }
            if (FAtEnd && start < FText.size() && lines.size() < count)
                lines.append(FText.mid(start));
            if (lines.isEmpty() && !FAtEnd) {
                FError = QStringLiteral("第%1行超过%2个字符还没有换行; 一行最长%2个字符, 这不是订单导出文件")
                             .arg(FNextLine)
                             .arg(charsText(FMaxRecordChars));
                return false;
            }
            return true;
        }
        Compact();
        if (!Fill(deadline)) {
            if (!FInput.TimedOut() || ends.isEmpty())
                return false;
            // The pipe paused after some whole lines: look for the header among them, the rest comes later.
            FError.clear();
            return PeekLines(int(ends.size()), lines);
        }
    }
}

void TCSVStream::SkipLines(int count)
{
    const QList<qsizetype> ends = lineEnds(FText, FPos, count, FAtEnd);
    if (!ends.isEmpty())
        FPos = ends.last();
    FNextLine += ends.size();
}

void TCSVStream::Compact()
{
    if (FPos > 0) {
        FText.remove(0, FPos);
        FPos = 0;
    }
}

TCSVStream::TResult TCSVStream::Next()
{
    FSpans.clear();
    FBroken = false;
    if (FRecords++ > 0)
        FInput.ForgoHandOver();
    FLineNumber = FNextLine;
    // A pipe must send each whole line within the wait; a regular file is read at the disk's pace.
    const QDeadlineTimer deadline(FInput.IsRegular() ? qint64(-1) : qint64(FLineWaitMs));
    qint64 followed = 0; // characters of a broken record passed over so far
    TCSVScan scan;
    scan.Pos = FPos;
    for (;;) {
        const qsizetype size = FText.size();
        if (!FBroken && FPos >= size) {
            if (FAtEnd)
                return crEnd;
            Compact();
            if (!Fill(deadline))
                return crError;
            scan.Pos = FPos;
            continue;
        }
        const QChar* text = FText.constData();
        const qsizetype end = ScanCSVRecord(text, size, FAtEnd, FSeparator, scan, FBroken ? nullptr : &FSpans);
        if (end >= 0) {
            if (!FBroken && end - FPos > FMaxRecordChars) {
                FBroken = true; // as long whether it came in one block or in many
                FSpans.clear();
            }
            FNextLine += countLineEnds(text, FPos, end, size);
            if (end == size && end > FPos && !isLineEnd(text[end - 1]))
                ++FNextLine;
            FPos = end;
            return crRecord;
        }
        if (!FBroken && size - FPos > FMaxRecordChars) {
            // A quote that never closes (or a value of megabytes) would otherwise be held whole: follow the
            // record to its end without keeping it, and report it once.
            FBroken = true;
            FSpans.clear();
        }
        if (FBroken) {
            FNextLine += countLineEnds(text, FPos, scan.Pos, size);
            followed += scan.Pos - FPos;
            FPos = scan.Pos;
            // No line end in sight for many megabytes: a device, or a file that was never an export.
            if (followed > FMaxRunOnChars) {
                FError = QStringLiteral("从第%1行起超过%2个字符还没有结束(没有换行, 或引号没有闭合), "
                                        "文件已损坏或不是订单导出文件")
                             .arg(FLineNumber)
                             .arg(charsText(FMaxRunOnChars));
                return crError;
            }
        }
        // Spans and the scan point into FText: move them with the text that Compact drops.
        const qsizetype dropped = FPos;
        Compact();
        scan.Pos -= dropped;
        scan.Field.Start -= dropped;
        for (TCSVFieldSpan& span : FSpans)
            span.Start -= dropped;
        if (!Fill(deadline))
            return crError;
    }
}

bool TCSVStream::IsBlank() const
{
    if (FBroken || FSpans.size() != 1 || FSpans[0].Quoted)
        return false;
    const QChar* text = FText.constData() + FSpans[0].Start;
    for (qsizetype i = 0; i < FSpans[0].Length; ++i)
        if (text[i].unicode() > 32)
            return false;
    return true;
}
