#pragma once

#include "ExportQuery.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <memory>

/// One export file being written: the header, then one row at a time (a value per column, in column
/// order), then Commit or Discard. Until Commit the file lies under a temporary name beside the target (a
/// CSV's carries the process id); Commit checks every byte (a CSV is flushed and synced, a workbook's parts
/// read back) before the rename, so an export that fails or is discarded leaves no partial file and never harms a
/// file of the same name.
/// One thread.
class TExportFile
{
public:
    static std::unique_ptr<TExportFile> Create(TExportFormat format);
    virtual ~TExportFile() = default;

    /// Most orders a file of this format holds.
    virtual qint64 MaxRows() const;
    /// Creates the file and writes the header of the captions; false (see ErrorText) when it cannot.
    virtual bool Open(const QString& fileName, const QStringList& captions) = 0;
    /// The next value of the row: a stored text (UTF-8), count, amount or stored date-time text.
    virtual void AddText(const QByteArray& utf8) = 0;
    virtual void AddInteger(qint64 value) = 0;
    virtual void AddMoney(double value) = 0;
    virtual void AddDateTime(const QByteArray& storeText) = 0;
    /// Ends the row; false (see ErrorText) when writing failed.
    virtual bool EndRow() = 0;
    /// Completes the file and puts it in place of any file of its name; false (see ErrorText) when that
    /// fails, and then nothing is left behind.
    virtual bool Commit() = 0;
    /// Removes everything written so far.
    virtual void Discard() = 0;

    QString ErrorText() const { return FErrorText; }

protected:
    QString FErrorText;
};
