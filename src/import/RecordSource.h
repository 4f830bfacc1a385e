#pragma once

#include <QString>
#include <QtGlobal>

/// The records of an export file, one at a time, whatever its form (CSV text or a workbook's sheet): the first
/// is the header. One thread at a time.
class TRecordSource
{
public:
    enum TResult { crRecord, crEnd, crError };

    virtual ~TRecordSource() = default;

    /// Moves to the next record; its fields are valid until the next call.
    virtual TResult Next() = 0;
    virtual int FieldCount() const = 0;
    virtual QString Field(int index) const = 0;
    /// The record could not be kept whole (it ran on too long): it holds no fields and counts as one failure.
    virtual bool IsBroken() const { return false; }
    /// Why a broken record could not be kept whole, in words for the seller.
    virtual QString BrokenReason() const { return QStringLiteral("这一行过长, 无法读取 (引号没有配对?)"); }
    /// Where the record is, for the seller to find it: the number of its first line (of its row in a workbook),
    /// counting from 1; 0 when not known.
    virtual qint64 RecordNumber() const { return 0; }
    /// The field came from a workbook's number cell (a spreadsheet's number, not the text it was exported as).
    virtual bool IsNumberCell(int index) const
    {
        Q_UNUSED(index);
        return false;
    }
    /// Serial dates count from 1904-01-01 (a workbook saved with that date system).
    virtual bool Date1904() const { return false; }
    /// Why the file could not be opened or read.
    virtual QString ErrorString() const = 0;
    /// How far reading has come, out of TotalBytes: bytes of the file (of the inflated sheet for a workbook).
    /// Cheap enough to ask after every record.
    virtual qint64 BytesRead() const { return 0; }
    /// The whole that BytesRead counts towards; 0 when not known (a pipe).
    virtual qint64 TotalBytes() const { return 0; }
};
