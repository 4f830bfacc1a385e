#pragma once

#include <QByteArray>
#include <QByteArrayView>

/// When a CSV field is put in double quotes.
enum class TCsvQuoting {
    Always, ///< every field, as the order exports have always been written (their readers expect it)
    WhenNeeded, ///< only a field holding a comma, a double quote or a line break; numbers stay bare
};

/// Appends one field: inside double quotes with each quote doubled, or bare when the quoting is WhenNeeded
/// and the text holds none of comma, double quote, CR and LF. Blanks at either end are kept as they are and
/// do not by themselves make a field quoted. The text is taken as bytes: UTF-8, or GB18030, whose bytes of a
/// multi-byte character are never one of those four.
void AppendCsvField(QByteArray& out, QByteArrayView text, TCsvQuoting quoting);

/// How the lines of one CSV file are laid out. The order export and the report write differently on
/// purpose: the export keeps the layout of the classic order exports (each value quoted and followed by a
/// comma, CR LF), which sellers' spreadsheets and the import read; the report writes plain CSV (commas
/// between fields, quotes only where needed, LF) so numbers stay numbers.
struct TCsvStyle
{
    TCsvQuoting Quoting = TCsvQuoting::WhenNeeded;
    bool CommaAfterEach = false; ///< a comma after every field, the last one too, instead of between fields
    const char* LineEnd = "\n";

    static TCsvStyle OrderExport() { return {TCsvQuoting::Always, true, "\r\n"}; }
    static TCsvStyle Plain() { return {}; }
};

/// Writes fields and line ends in a style to a byte buffer the caller owns (and flushes when it likes).
/// One thread.
class TCsvLine
{
public:
    TCsvLine(QByteArray& out, const TCsvStyle& style)
        : FOut(out)
        , FStyle(style)
    { }

    /// The next field of the line, quoted as the style says.
    void Field(QByteArrayView text)
    {
        FieldWith([text](QByteArray& out) { out.append(text); });
    }
    /// The next field, its text appended to the buffer by `write(QByteArray&)` (an encoder, a number
    /// format): no copy of the text on the way, as a large export writes millions of fields.
    template <class TWrite> void FieldWith(TWrite&& write)
    {
        const qsizetype start = BeginField();
        write(FOut);
        EndField(start);
    }
    /// Ends the line; a line without fields is an empty line.
    void End()
    {
        FOut += FStyle.LineEnd;
        FFirst = true;
    }

private:
    /// The separator and, when every field is quoted, the opening quote; returns where the text begins.
    qsizetype BeginField();
    /// Quotes the text from `start` on as AppendCsvField would have.
    void EndField(qsizetype start);

    QByteArray& FOut;
    const TCsvStyle FStyle;
    bool FFirst = true;
};
