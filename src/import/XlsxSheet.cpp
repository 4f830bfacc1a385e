/*
 * Reads one worksheet as records by keeping a workbook, the sheet's archive member and a row
 * scanner, which SelectSheet rebuilds in that order. Each rebuild starts reading again at the
 * sheet's first row with no header width. Next asks the scanner for a row cut to the header's
 * width, and the first row read sets that width. PeekRows reads ahead with no width and then
 * selects the same sheet again to rewind. BytesRead and TotalBytes compare the member's inflated
 * bytes with its size in the archive's directory.
 */
#include "XlsxSheet.h"

#include "XlsxRowScanner.h"
#include "XlsxWorkbook.h"
#include "ZipMember.h"

TXlsxSheet::TXlsxSheet() = default;
TXlsxSheet::~TXlsxSheet() = default;

void TXlsxSheet::SetChunkBytes(qint64 bytes)
{
    // A size of 0 or less becomes 1, so the scanner is never given an empty or negative chunk.
    FChunkBytes = qMax<qint64>(1, bytes);
    // A scanner exists only after a sheet opened; a later scanner takes FChunkBytes in its
    // constructor.
    if (FScanner)
        FScanner->SetChunkBytes(FChunkBytes);
}

QString TXlsxSheet::SheetName() const
{
    return FWorkbook ? FWorkbook->SheetName() : QString();
}

int TXlsxSheet::SheetIndex() const
{
    return FWorkbook ? FWorkbook->SheetIndex() : -1;
}

QStringList TXlsxSheet::SheetNames() const
{
    QStringList names;
    if (FWorkbook)
        for (const TXlsxWorkbook::TSheetInfo& sheet : FWorkbook->Sheets())
            names << sheet.Name;
    return names;
}

bool TXlsxSheet::Open(const QString& fileName)
{
    FWorkbook = std::make_unique<TXlsxWorkbook>();
    if (!FWorkbook->Open(fileName)) {
        FError = FWorkbook->ErrorString();
        return false;
    }
    return SelectSheet(FWorkbook->SheetIndex());
}

bool TXlsxSheet::SelectSheet(int index)
{
    // The scanner goes before the member it reads. Clearing the width and row number makes the
    // next row read a header again.
    FScanner.reset();
    FSheet.reset();
    FWidth = -1;
    FRowNumber = 0;
    FWorkbook->SelectSheet(index);
    // An empty path means the relationships named no member for this sheet.
    if (FWorkbook->SheetPath().isEmpty()) {
        FError = TXlsxWorkbook::DamagedText(QStringLiteral("找不到工作表“%1”的内容").arg(FWorkbook->SheetName()));
        return false;
    }
    // A new member is inflated from its first byte, so reading restarts at the sheet's top.
    FSheet = std::make_unique<TZipMember>(FWorkbook->Archive(), FWorkbook->SheetPath());
    if (FSheet->Encrypted()) {
        FError = TXlsxWorkbook::EncryptedText();
        return false;
    }
    if (!FSheet->IsOpen()) {
        FError = TXlsxWorkbook::DamagedText(FSheet->Missing()
                ? QStringLiteral("找不到工作表“%1”的内容(%2)").arg(FWorkbook->SheetName(), FWorkbook->SheetPath())
                : FSheet->Error());
        return false;
    }
    FScanner = std::make_unique<TXlsxRowScanner>(*FSheet, *FWorkbook, FChunkBytes);
    return true;
}

bool TXlsxSheet::PeekRows(int count, QList<TPeekedRow>& rows)
{
    rows.clear();
    const int index = SheetIndex();
    QList<QString> cells;
    // `before` counts every row read so far, empty ones too. If row 1 is empty and row 2 holds a
    // title, row 2 gets Before 1, and SkipRows(1) then leaves it as the next row read.
    for (int before = 0; rows.size() < count; ++before) {
        // A width of -1 keeps every cell, so no value is dropped while peeking.
        const TResult result = FScanner ? FScanner->Next(cells, -1) : crError;
        if (result == crError) {
            // Without a scanner, the error of the failed selection is kept.
            FError = FScanner ? FScanner->ErrorString() : FError;
            return false;
        }
        if (result == crEnd)
            break;
        // Trailing empty cells are trimmed. A row left with no cell is not returned but is still
        // counted in `before`.
        while (!cells.isEmpty() && cells.last().isEmpty())
            cells.removeLast();
        if (!cells.isEmpty())
            rows.append({QStringList(cells), FScanner->RowNumber(), before});
    }
    // Selecting the same index again rewinds the sheet and clears the header width.
    return SelectSheet(index);
}

bool TXlsxSheet::SkipRows(int rows)
{
    QList<QString> cells;
    for (int i = 0; i < rows; ++i) {
        const TResult result = FScanner ? FScanner->Next(cells, -1) : crError;
        // The end of the sheet before `rows` rows are passed is also a failure.
        if (result != crRecord) {
            FError = FScanner ? FScanner->ErrorString() : FError;
            return false;
        }
    }
    return true;
}

TRecordSource::TResult TXlsxSheet::Next()
{
    FCells.clear();
    FFieldCount = 0;
    if (!FScanner)
        return crError;
    // FWidth is -1 for the header, so it keeps all its cells; later rows drop any cell at or
    // beyond the header's width.
    const TResult result = FScanner->Next(FCells, FWidth);
    FRowNumber = FScanner->RowNumber();
    if (result == crError)
        FError = FScanner->ErrorString();
    if (result != crRecord)
        return result;

    // The header's last value sets the width; a later row that holds any value has as many fields.
    int lastFilled = -1;
    // With header cells "a", "b", "" lastFilled is 1, so FWidth is 2. A later row with only column
    // A filled then gives 2 fields, and Field(1) is empty; a row of empty cells gives 0.
    for (int i = int(FCells.size()) - 1; i >= 0 && lastFilled < 0; --i)
        if (!FCells.at(i).isEmpty())
            lastFilled = i;
    if (FWidth < 0) {
        FWidth = lastFilled + 1;
        FFieldCount = FWidth;
    } else {
        FFieldCount = lastFilled < 0 ? 0 : FWidth;
    }
    return crRecord;
}

qint64 TXlsxSheet::BytesRead() const
{
    // 0 before any sheet is open.
    return FSheet ? FSheet->Inflated() : 0;
}

qint64 TXlsxSheet::TotalBytes() const
{
    return FSheet ? FSheet->Size() : 0;
}
