#pragma once

#include "RecordSource.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class TXlsxRowScanner;
class TXlsxWorkbook;
class TZipMember;

/// A sheet of an xlsx workbook, row by row, as the records of an export: the sheet named "export" (the seller
/// centre's), else the first, until SelectSheet chooses another (the header search finds the order sheet by its
/// header, see ReadImportHeader). The workbook (TXlsxWorkbook) lists the sheets and holds the shared strings;
/// the sheet's member (TZipMember) is inflated and scanned (TXlsxRowScanner) as it is read, never held whole.
/// A cell holds its text: inline and shared strings as written, numbers (a date too, as its serial number)
/// as the workbook stores them. The first row read after opening, SelectSheet or SkipRows is the header; after
/// it every row that holds a value gives as many fields as the header has; a row without any value gives none.
/// One thread at a time; it may be opened on one thread and read on another.
class TXlsxSheet : public TRecordSource
{
public:
    TXlsxSheet();
    ~TXlsxSheet() override;
    TXlsxSheet(const TXlsxSheet&) = delete;
    TXlsxSheet& operator=(const TXlsxSheet&) = delete;

    /// Opens the workbook, lists its sheets and opens the one named "export", else the first. False, with
    /// ErrorString in words for the seller, when the file is damaged, encrypted or holds no sheet.
    bool Open(const QString& fileName);
    /// Reads the sheet in smaller pieces than the default 64 KB, so that a small sheet crosses many of them.
    void SetChunkBytes(qint64 bytes);
    /// The names of the workbook's sheets, in order.
    QStringList SheetNames() const;
    /// Reads the sheet of that index (in SheetNames) from its first row. False, with ErrorString, when the
    /// sheet cannot be opened.
    bool SelectSheet(int index);
    int SheetIndex() const;
    /// The name of the sheet being read.
    QString SheetName() const;
    /// A row of the sheet as PeekRows gives it.
    struct TPeekedRow
    {
        QStringList Cells; ///< up to the row's last value
        int Number = 0; ///< the row's number, from 1
        int Before = 0; ///< rows of the sheet's markup before it, for SkipRows
    };
    /// The sheet's first `count` rows that hold any value, read from the sheet's start; reading then starts
    /// again at the first row. False, with ErrorString, when the sheet is damaged before that.
    bool PeekRows(int count, QList<TPeekedRow>& rows);
    /// Passes over the next `rows` rows of the sheet's markup (title rows above the header); the next row read
    /// is the header.
    bool SkipRows(int rows);
    /// The number of the row read last, from 1.
    int RowNumber() const { return FRowNumber; }

    TResult Next() override;
    int FieldCount() const override { return FFieldCount; }
    QString Field(int index) const override { return index < FCells.size() ? FCells.at(index) : QString(); }
    QString ErrorString() const override { return FError; }
    qint64 BytesRead() const override;
    qint64 TotalBytes() const override;

private:
    // Declared in the order they depend on each other, so that they go in the reverse.
    std::unique_ptr<TXlsxWorkbook> FWorkbook;
    std::unique_ptr<TZipMember> FSheet;
    std::unique_ptr<TXlsxRowScanner> FScanner;
    QString FError;
    int FRowNumber = 0; ///< of the row read last, from 1
    QList<QString> FCells;
    int FFieldCount = 0;
    int FWidth = -1; ///< fields of the header; -1 before it is read
    qint64 FChunkBytes = 64 * 1024;
};
