/*
 * Writes CSV fields into a byte buffer. AppendCsvField quotes a finished text and doubles its
 * quotes. TCsvLine lets the caller write a field's text straight into the buffer and only
 * afterwards, in EndField, rewrites that text when it needs quoting. Per field the calls go
 * BeginField, the write, GuardFormula for outside text, then EndField, because each step relies on
 * the offset BeginField returned.
 */
#include "CsvField.h"

#include <cstring>

namespace {
bool NeedsQuotes(QByteArrayView text)
{
    for (const char c : text)
        if (c == ',' || c == '"' || c == '\n' || c == '\r')
            return true;
    return false;
}
} // namespace

void AppendCsvField(QByteArray& out, QByteArrayView text, TCsvQuoting quoting)
{
    if (quoting == TCsvQuoting::WhenNeeded && !NeedsQuotes(text)) {
        out.append(text);
        return;
    }
    out += '"';
    // Most fields hold no quote: one search, one copy.
    const char* at = text.data();
    const char* const end = at + text.size();
    while (at < end) {
        // The copy runs up to and including the quote found, then one more quote is appended, so
        // a"b becomes "a""b".
        const void* quote = std::memchr(at, '"', size_t(end - at));
        const char* stop = quote ? static_cast<const char*>(quote) + 1 : end;
        out.append(at, stop - at);
        if (quote)
            out += '"';
        at = stop;
    }
    out += '"';
}

bool StartsLikeFormula(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    switch (text.front()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
        return true;
    default:
        return false;
    }
}

void TCsvLine::GuardFormula(qsizetype start)
{
    // This runs before EndField. In Always style `start` is just after the opening quote, so the
    // "'" lands inside the quotes.
    if (StartsLikeFormula(QByteArrayView(FOut).sliced(start)))
        FOut.insert(start, '\'');
}

qsizetype TCsvLine::BeginField()
{
    if (!FStyle.CommaAfterEach && !FFirst)
        FOut += ',';
    FFirst = false;
    if (FStyle.Quoting == TCsvQuoting::Always)
        FOut += '"';
    return FOut.size();
}

void TCsvLine::EndField(qsizetype start)
{
    // These are the bytes written since BeginField. In Always style the opening quote sits at
    // start - 1.
    const QByteArrayView text(FOut.constData() + start, FOut.size() - start);
    const bool always = FStyle.Quoting == TCsvQuoting::Always;
    // Nearly every field: quoted with nothing to double, or bare with nothing that asks for quotes.
    if (always ? !text.contains('"') : !NeedsQuotes(text)) {
        if (always)
            FOut += '"';
    } else {
        // A copy is needed because the view points into FOut, which is truncated and appended to
        // next. With Always and a"b, `"a"b` is cut back to before its quote and rewritten as
        // `"a""b"`.
        const QByteArray written = text.toByteArray();
        FOut.truncate(always ? start - 1 : start);
        AppendCsvField(FOut, written, FStyle.Quoting);
    }
    if (FStyle.CommaAfterEach)
        FOut += ',';
}
