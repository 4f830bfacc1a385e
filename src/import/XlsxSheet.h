#pragma once

#include "RecordSource.h"

#include <QList>
#include <QString>
#include <memory>

class TXlsxRowScanner;
class TXlsxWorkbook;
class TZipMember;

/// The order sheet of an xlsx workbook, row by row, as the records of an export: the sheet named "export"
/// (the seller centre's), else the first. The workbook (TXlsxWorkbook) finds the sheet and its shared strings;
/// the sheet's member (TZipMember) is inflated and scanned (TXlsxRowScanner) as it is read, never held whole.
/// A cell holds its text: inline and shared strings as written, numbers (a date too, as its serial number)
/// as the workbook stores them. After the header, every row that holds a value gives as many fields as the
/// header has; a row without any value gives none.
/// One thread at a time; it may be opened on one thread and read on another.
class TXlsxSheet : public TRecordSource
{
public:
    /// What a file's first bytes say it is.
    enum TFileKind {
        fkText, ///< anything else: read as CSV text
        fkZip, ///< a zip archive, as an xlsx workbook is
        fkCompound, ///< an OLE compound file: a workbook saved with a password, or an old .xls one
    };
    /// Looks at the first bytes of a regular file; fkText for anything else (a pipe must not lose them).
    static TFileKind KindOf(const QString& fileName);
    /// Why a compound file cannot be read, in words for the seller.
    static QString CompoundFileText(const QString& fileName);

    TXlsxSheet();
    ~TXlsxSheet() override;
    TXlsxSheet(const TXlsxSheet&) = delete;
    TXlsxSheet& operator=(const TXlsxSheet&) = delete;

    /// Opens the workbook and finds its order sheet and shared strings. False, with ErrorString in words for
    /// the seller, when the file is damaged, encrypted or holds no sheet.
    bool Open(const QString& fileName);
    /// Reads the sheet in smaller pieces than the default 64 KB, so that a small sheet crosses many of them.
    void SetChunkBytes(qint64 bytes);
    /// The name of the sheet being read.
    QString SheetName() const;

    TResult Next() override;
    int FieldCount() const override { return FFieldCount; }
    QString Field(int index) const override { return index < FCells.size() ? FCells.at(index) : QString(); }
    QString ErrorString() const override { return FError; }
    qint64 RecordNumber() const override;
    bool IsBroken() const override;
    QString BrokenReason() const override;
    bool IsNumberCell(int index) const override;
    bool Date1904() const override;
    qint64 BytesRead() const override;
    qint64 TotalBytes() const override;

private:
    // Declared in the order they depend on each other, so that they go in the reverse.
    std::unique_ptr<TXlsxWorkbook> FWorkbook;
    std::unique_ptr<TZipMember> FSheet;
    std::unique_ptr<TXlsxRowScanner> FScanner;
    QString FError;
    QList<QString> FCells;
    int FFieldCount = 0;
    int FWidth = -1; ///< fields of the header; -1 before it is read
    qint64 FChunkBytes = 64 * 1024;
};
