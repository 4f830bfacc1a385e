#pragma once

#include "RecordSource.h"

#include <QList>
#include <QString>
#include <memory>
#include <vector>

/// The order sheet of an xlsx workbook, row by row, as the records of an export: the sheet named "export"
/// (the seller centre's), else the first. The sheet is inflated and scanned as it is read, never held whole;
/// only the shared strings (present when a spreadsheet program saved the file) are kept, packed in one text.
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
    void SetChunkBytes(qint64 bytes) { FChunkBytes = qMax<qint64>(1, bytes); }
    /// The name of the sheet being read.
    QString SheetName() const { return FSheetName; }

    TResult Next() override;
    int FieldCount() const override { return FFieldCount; }
    QString Field(int index) const override { return index < FCells.size() ? FCells.at(index) : QString(); }
    QString ErrorString() const override { return FError; }
    qint64 BytesRead() const override;
    qint64 TotalBytes() const override;

private:
    class TMember;
    bool FindSheet(QString& sheetPath, QString& sharedPath);
    bool ReadSharedStrings(const QString& path);
    QString SharedString(qsizetype index) const;
    bool Damaged(const QString& detail);
    /// Reads more of the sheet into FBytes; false at its end or on damage (FFailed).
    bool Fill();
    /// Where the text next occurs from `from` on, reading more as needed (which drops what lies before FPos
    /// and moves the rest to the front); -1 when it does not.
    qsizetype FindOrFill(const QByteArray& text, qsizetype from);
    /// The position after the end of the tag that begins at `from`; -1 when it does not end in FBytes.
    qsizetype TagEnd(qsizetype from) const;
    /// Reads the cells of a row's content [from, to) of FBytes; false when it cannot be read.
    bool ReadCells(qsizetype from, qsizetype to);
    TResult Cut(const QString& what);

    struct zip* FZip = nullptr;
    std::unique_ptr<TMember> FSheet;
    QString FSheetName;
    QString FError;
    QString FSharedText; ///< every shared string, one after another
    std::vector<qsizetype> FSharedStart; ///< where each begins in FSharedText, and the end
    QList<QString> FCells;
    int FFieldCount = 0;
    int FWidth = -1; ///< fields of the header; -1 before it is read
    QByteArray FBytes; ///< inflated sheet not yet scanned, from FPos on
    qsizetype FPos = 0;
    qint64 FChunkBytes = 64 * 1024;
    bool FEnded = false;
    bool FFailed = false;
    /// The sheet's tags, with the prefix its sheetData carries (usually none).
    QByteArray FRowTag, FRowEnd, FCellTag, FCellEnd, FValueTag, FTextTag, FPhoneticTag, FDataEnd;
};
