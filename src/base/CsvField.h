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

/// Who wrote a field's text, for the one rule on formulas. Spreadsheet programs run a cell that begins with
/// =, +, - or @ (a tab or a CR before them is skipped) as a formula, and some of what the program writes
/// comes from buyers and the marketplace: such a text is written after a "'", which those programs show as
/// text. Numbers, dates and the program's own captions are written as they are.
enum class TCsvText {
    Own, ///< the program's own text, a number or a date
    Outside, ///< text from outside: titles, buyer names, messages, addresses, remarks, statuses
};

/// Whether a text would be taken for a formula: it begins with =, +, -, @, a tab or a CR. The bytes may be
/// UTF-8 or GB18030: a first byte below 0x80 is the same character in both.
bool StartsLikeFormula(QByteArrayView text);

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

    /// The next field of the line, quoted as the style says; a text from outside that would be taken for a
    /// formula gets a leading "'".
    void Field(QByteArrayView text, TCsvText kind = TCsvText::Own)
    {
        FieldWith([text](QByteArray& out) { out.append(text); }, kind);
    }
    /// The next field, its text appended to the buffer by `write(QByteArray&)` (an encoder, a number
    /// format): no copy of the text on the way, as a large export writes millions of fields.
    template <class TWrite> void FieldWith(TWrite&& write, TCsvText kind = TCsvText::Own)
    {
        const qsizetype start = BeginField();
        write(FOut);
        if (kind == TCsvText::Outside)
            GuardFormula(start);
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
    /// Puts a "'" before the text from `start` on when it would be taken for a formula.
    void GuardFormula(qsizetype start);
    /// Quotes the text from `start` on as AppendCsvField would have.
    void EndField(qsizetype start);

    QByteArray& FOut;
    const TCsvStyle FStyle;
    bool FFirst = true;
};
