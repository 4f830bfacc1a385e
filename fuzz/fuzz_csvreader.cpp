// The order export reader under libFuzzer: no input may crash it or upset a sanitizer, and every line that
// begins an order must come out of the reading pipeline as an order or as a failure. abort() on a breach.
#include "import/CSVReader.h"
#include "import/CSVStream.h"
#include "import/LinePipe.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {
/// After the header's line: the lines that begin an order, and the other lines that are not blank.
struct TLineCount
{
    qint64 Orders = 0;
    qint64 Others = 0;
};

/// Counted on the whole decoded text with patterns of its own, not with the reader's scan.
TLineCount countLines(const QString& text)
{
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\n|\r"));
    static const QRegularExpression order(QStringLiteral("^=?\"[0-9]{1,30}\"(,|$)"));
    QStringList lines = text.split(lineEnd);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // what follows the last line end
    TLineCount count;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (order.match(lines.at(i)).hasMatch())
            ++count.Orders;
        else if (std::any_of(lines.at(i).begin(), lines.at(i).end(), [](QChar c) { return c.unicode() > 32; }))
            ++count.Others;
    }
    return count;
}

const QString& inputFile()
{
    static const QString path = QDir::tempPath() + QStringLiteral("/fuzz_csvreader_%1.csv").arg(::getpid());
    return path;
}

void removeInputFile()
{
    QFile::remove(inputFile());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool cleanup = std::atexit(removeInputFile) == 0;
    (void)cleanup;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        QFile file(inputFile());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            std::abort();
    }

    QString reason;
    TCSVReader::CheckFileFormat(inputFile(), &reason);

    // Small blocks and a small record limit, so that an input of a few kilobytes crosses many of each.
    TCSVStream stream;
    stream.SetLimits(1 + qint64(size % 61), 512 + qsizetype(size % 2039));
    if (!stream.Open(inputFile())) {
        std::fprintf(stderr, "cannot open the input: %s\n", qPrintable(stream.ErrorString()));
        std::abort();
    }
    if (stream.Next() != TCSVStream::crRecord)
        return 0;
    QStringList header;
    for (int i = 0; i < stream.FieldCount(); ++i)
        header.append(stream.Field(i));
    TCSVReader::TColumns columns;
    if (!TCSVReader::FindColumns(header, columns))
        return 0; // the run would refuse the file: no order line to account for

    qint64 orders = 0;
    qint64 failed = 0;
    {
        TLinePipe pipe(stream, columns, QLocale::c());
        TParsedLine* line = nullptr;
        while (pipe.Next(line)) {
            orders += line->Kind == TCSVReader::lkOrder;
            failed += line->Kind == TCSVReader::lkFailed;
        }
        if (!pipe.ErrorText().isEmpty()) {
            std::fprintf(stderr, "read error: %s\n", qPrintable(pipe.ErrorText()));
            std::abort();
        }
    }

    QStringDecoder decoder = stream.Encoding() == TCSVStream::ceUtf8 ? QStringDecoder(QStringDecoder::Utf8)
        : stream.Encoding() == TCSVStream::ceUtf16LE                 ? QStringDecoder(QStringDecoder::Utf16LE)
        : stream.Encoding() == TCSVStream::ceUtf16BE                 ? QStringDecoder(QStringDecoder::Utf16BE)
                                                                     : QStringDecoder("GB18030");
    const TLineCount lines = countLines(decoder.decode(bytes));
    // Each order line starts a record of its own; no record starts anywhere but at a line that is not blank.
    if (orders + failed < lines.Orders || orders + failed > lines.Orders + lines.Others) {
        std::fprintf(stderr, "orders %lld + failed %lld, but %lld order lines and %lld other lines\n",
            static_cast<long long>(orders), static_cast<long long>(failed), static_cast<long long>(lines.Orders),
            static_cast<long long>(lines.Others));
        std::abort();
    }
    return 0;
}
