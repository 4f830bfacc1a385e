#pragma once

#include "RecordSource.h"

#include <QByteArray>
#include <QList>
#include <QString>

class TXlsxWorkbook;
class TZipMember;

/// The rows of a worksheet, scanned as bytes while its member is inflated: only about a chunk and the row being
/// read are held. A cell gives its text: inline and shared strings as written, numbers (a date too, as its
/// serial number) as the workbook stores them. One thread at a time; the member and the workbook must outlive
/// it.
class TXlsxRowScanner
{
public:
    /// Reads `sheet`, an open member of `workbook`, whose shared strings the cells may point to.
    TXlsxRowScanner(TZipMember& sheet, const TXlsxWorkbook& workbook, qint64 chunkBytes);
    void SetChunkBytes(qint64 bytes) { FChunkBytes = bytes; }

    /// The cells of the next row into `cells`, by column (from A); a value at or beyond column `width` is
    /// dropped (none when width is negative). crError, with ErrorString, when the sheet is damaged or cut short;
    /// every later call then gives crError too.
    TRecordSource::TResult Next(QList<QString>& cells, int width);
    QString ErrorString() const { return FError; }
    /// The number of the row Next gave last, from 1 (its reference, else the one after the row before).
    int RowNumber() const { return FRowNumber; }

private:
    /// Reads more of the sheet into FBytes; false at its end or on damage (FFailed).
    bool Fill();
    /// Where the text next occurs from `from` on, reading more as needed (which drops what lies before FPos
    /// and moves the rest to the front); -1 when it does not.
    qsizetype FindOrFill(const QByteArray& text, qsizetype from);
    /// The position after the end of the tag that begins at `from`; -1 when it does not end in FBytes.
    qsizetype TagEnd(qsizetype from) const;
    /// Reads the cells of a row's content [from, to) of FBytes; false when it cannot be read.
    bool ReadCells(qsizetype from, qsizetype to, QList<QString>& cells, int width);
    TRecordSource::TResult Cut(const QString& what);

    TZipMember& FSheet;
    const TXlsxWorkbook& FWorkbook;
    QString FError;
    QByteArray FBytes; ///< inflated sheet not yet scanned, from FPos on
    qsizetype FPos = 0;
    qint64 FChunkBytes;
    int FRowNumber = 0;
    bool FEnded = false;
    bool FFailed = false;
    /// The sheet's tags, with the prefix its sheetData carries (usually none).
    QByteArray FRowTag, FRowEnd, FCellTag, FCellEnd, FValueTag, FTextTag, FPhoneticTag, FDataEnd;
};
