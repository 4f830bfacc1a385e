/*
 * Writes cost entries in one of two forms, chosen by the file name's suffix; both are built from
 * the same five cells per entry, taken from Cells. The CSV form is built whole in memory as GBK
 * and handed to TFileReplacement. The xlsx form goes through TXlsxBook and libxlsxwriter, with a
 * header row and one row per entry.
 */
#include "CostExport.h"

#include "base/CsvField.h"
#include "base/FileReplacement.h"
#include "base/TextCodec.h"
#include "base/XlsxBook.h"

#include <QStringList>
#include <xlsxwriter.h>

namespace {
QStringList Cells(const TCostEntry& e)
{
    return {TCostTable::KindText(e.Kind), e.Key, TCostTable::CostText(e.UnitCost), e.FromDate, e.Note};
}

bool WriteCsv(const QString& fileName, const QList<TCostEntry>& entries, QString* error)
{
    QByteArray out;
    TCsvLine line(out, TCsvStyle::Plain());
    for (const QString& caption : TCostTable::Captions())
        line.Field(ToGbk(caption));
    line.End();
    for (const TCostEntry& e : entries) {
        const QStringList cells = Cells(e);
        for (int i = 0; i < cells.size(); ++i)
            // Keys and notes are the seller's or the marketplace's text: guarded against being run as formulas.
            line.Field(ToGbk(cells[i]), i == 1 || i == 4 ? TCsvText::Outside : TCsvText::Own);
        line.End();
    }
    return TFileReplacement::WriteWhole(fileName, out, error);
}

bool WriteXlsx(const QString& fileName, const QList<TCostEntry>& entries, QString* error)
{
    TXlsxBook book;
    TXlsxBook::TOptions options;
    options.CheckParts = true;
    auto fail = [&](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (!book.Open(fileName, options))
        return fail(book.ErrorText());
    lxw_worksheet* sheet = book.AddSheet(QStringLiteral("成本"));
    if (!sheet)
        return fail(QStringLiteral("无法建立工作表"));
    // Column 1 holds the keys, which can be long item titles, so it gets width 40.
    worksheet_set_column(sheet, 1, 1, 40, nullptr);
    const QStringList captions = TCostTable::Captions();
    for (int c = 0; c < captions.size(); ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), captions[c].toUtf8().constData(), nullptr);
    lxw_row_t row = 1;
    for (const TCostEntry& e : entries) {
        const QStringList cells = Cells(e);
        for (int c = 0; c < cells.size(); ++c) {
            // A set unit cost is written as a number in yuan, so a stored 1250 becomes 12.5.
            // Without a cost, the cell is left blank, as is any empty text.
            if (c == 2 && e.UnitCost)
                worksheet_write_number(sheet, row, lxw_col_t(c), double(*e.UnitCost) / 100, nullptr);
            else if (!cells[c].isEmpty())
                worksheet_write_string(sheet, row, lxw_col_t(c), cells[c].toUtf8().constData(), nullptr);
        }
        ++row;
    }
    if (!book.Commit())
        return fail(book.ErrorText());
    return true;
}
} // namespace

bool WriteCostFile(const QString& fileName, const QList<TCostEntry>& entries, QString* error)
{
    // The suffix test ignores case, so report.XLSX becomes a workbook; any other name, with or
    // without .csv, gets CSV.
    if (fileName.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        return WriteXlsx(fileName, entries, error);
    return WriteCsv(fileName, entries, error);
}
