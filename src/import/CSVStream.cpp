#include "CSVStream.h"

namespace {
constexpr qint64 ChunkBytes = 256 * 1024;
const QChar Quote = QLatin1Char('"');
const QChar LineFeed = QLatin1Char('\n');
const QChar Return = QLatin1Char('\r');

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
} // namespace

qsizetype SplitCSVRecord(
    const QChar* text, qsizetype begin, qsizetype end, bool atEnd, QChar separator, TCSVSpans& spans)
{
    spans.clear();
    qsizetype p = begin;
    for (;;) {
        TCSVFieldSpan span;
        if (p < end && text[p] == Quote) {
            span.Quoted = true;
            span.Start = p + 1;
            qsizetype q = p + 1;
            bool stray = false;
            for (;;) {
                while (q < end && text[q] != Quote) {
                    if (text[q] == Return)
                        span.Escaped = true;
                    ++q;
                }
                if (q >= end) {
                    if (!atEnd)
                        return -1;
                    // An unclosed quote at the end of the file: the value runs to the end.
                    span.Length = end - span.Start;
                    spans.append(span);
                    return end;
                }
                if (q + 1 >= end && !atEnd)
                    return -1;
                if (q + 1 < end && text[q + 1] == Quote) {
                    // A writer that leaves quotes undoubled ends a formula value as ="123"" : after a stray
                    // quote, a pair before the separator is a quote of the value and the closing quote.
                    const qsizetype after = q + 2;
                    if (after >= end && !atEnd)
                        return -1;
                    if (stray
                        && (after >= end || text[after] == separator || text[after] == LineFeed
                            || text[after] == Return)) {
                        span.Length = q + 1 - span.Start;
                        p = after;
                        break;
                    }
                    span.Escaped = true;
                    q += 2;
                    continue;
                }
                const qsizetype next = q + 1;
                const bool closes = next >= end || text[next] == separator || text[next] == LineFeed
                    || (text[next] == Return && (next + 1 >= end || text[next + 1] == LineFeed));
                if (closes && next + 1 >= end && next < end && text[next] == Return && !atEnd)
                    return -1;
                if (closes) {
                    span.Length = q - span.Start;
                    p = next;
                    break;
                }
                stray = true; // a quote inside the value that was not doubled: keep it
                ++q;
            }
        } else {
            span.Start = p;
            qsizetype q = p;
            while (q < end && text[q] != separator && text[q] != LineFeed)
                ++q;
            if (q >= end && !atEnd)
                return -1;
            span.Length = q - p;
            if ((q >= end || text[q] == LineFeed) && span.Length > 0 && text[q - 1] == Return)
                --span.Length;
            p = q;
        }
        spans.append(span);
        if (p >= end)
            return end;
        if (text[p] == separator) {
            ++p;
            continue;
        }
        if (text[p] == Return)
            ++p;
        if (p < end && text[p] == LineFeed)
            ++p;
        return p;
    }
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

bool TCSVStream::Open(const QString& fileName)
{
    FFile.setFileName(fileName);
    if (!FFile.open(QIODevice::ReadOnly)) {
        FError = FFile.errorString();
        return false;
    }
    const QByteArray first = FFile.read(ChunkBytes);
    if (first.isNull() && FFile.error() != QFileDevice::NoError) {
        FError = FFile.errorString();
        return false;
    }
    const bool utf8 = first.startsWith("\xEF\xBB\xBF") || looksLikeUtf8(first);
    FEncoding = utf8 ? ceUtf8 : ceGb18030;
    // The default flags drop a leading byte-order mark.
    FDecoder = utf8 ? QStringDecoder(QStringDecoder::Utf8) : QStringDecoder("GB18030");
    if (!FDecoder.isValid()) {
        FError = QStringLiteral("GB18030 decoding is not available");
        return false;
    }
    FText = FDecoder.decode(first);
    FAtEnd = first.size() < ChunkBytes && FFile.atEnd();
    return true;
}

bool TCSVStream::Fill()
{
    const QByteArray bytes = FFile.read(ChunkBytes);
    if (bytes.isNull() && FFile.error() != QFileDevice::NoError) {
        FError = FFile.errorString();
        return false;
    }
    if (bytes.isEmpty()) {
        FAtEnd = true;
        return true;
    }
    Compact();
    FText += FDecoder.decode(bytes);
    return true;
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
    for (;;) {
        if (FPos >= FText.size()) {
            if (FAtEnd)
                return crEnd;
            if (!Fill())
                return crError;
            continue;
        }
        const QChar* text = FText.constData();
        const qsizetype end = SplitCSVRecord(text, FPos, FText.size(), FAtEnd, QLatin1Char(','), FSpans);
        if (end >= 0) {
            // Spans are relative to FText; Compact() only runs in Fill(), before the next record.
            FLineNumber = FNextLine;
            for (qsizetype i = FPos; i < end; ++i)
                if (text[i] == LineFeed)
                    ++FNextLine;
            if (end == FText.size() && end > FPos && text[end - 1] != LineFeed)
                ++FNextLine;
            FPos = end;
            return crRecord;
        }
        if (FText.size() - FPos > MaxRecordChars) {
            // An unbalanced quote would otherwise swallow the rest of the file: give up on this record's
            // first line and read on after it.
            const qsizetype lineEnd = FText.indexOf(LineFeed, FPos);
            FSpans.clear();
            FBroken = true;
            FLineNumber = FNextLine++;
            FPos = lineEnd >= 0 ? lineEnd + 1 : FText.size();
            return crRecord;
        }
        if (!Fill())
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
