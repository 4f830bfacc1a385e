#pragma once

#include <QString>
#include <memory>

struct lxw_workbook;
struct lxw_worksheet;

/// While it lives, this thread's C library writes numbers the C way (a decimal point) whatever the regional
/// setting: libxlsxwriter formats numbers with printf, which follows LC_NUMERIC, and under a setting with a
/// decimal comma (de_DE) would write an amount as 12,5, which no reader takes. Other threads are not touched.
/// Made and destroyed on one thread; several may be alive at once (two workbooks written together).
class TCNumbers
{
public:
    TCNumbers();
    ~TCNumbers();
    TCNumbers(const TCNumbers&) = delete;
    TCNumbers& operator=(const TCNumbers&) = delete;
};

/// An xlsx workbook (libxlsxwriter) assembled under a temporary name beside the target and renamed into
/// place only by a successful Commit: a write that fails, or a book that is discarded or destroyed
/// uncommitted, leaves no file behind and any older file of the target's name as it was.
/// The caller writes the cells through Workbook() and the sheets it adds. One thread.
class TXlsxBook
{
public:
    struct TOptions
    {
        /// Rows go to a temporary file as they are written, so memory stays the same however many there are;
        /// each sheet's rows must then be written top to bottom.
        bool ConstantMemory = true;
        /// ZIP64 records, for a workbook that may pass 4 GB.
        bool Zip64 = false;
        /// Reads every part back before the rename: the writer does not see a part of its own cut short on a
        /// full disk. Costs a read of the finished workbook (a few per cent of writing it).
        bool CheckParts = false;
    };

    TXlsxBook() = default;
    ~TXlsxBook() { Discard(); }
    TXlsxBook(const TXlsxBook&) = delete;
    TXlsxBook& operator=(const TXlsxBook&) = delete;

    /// Starts the workbook for fileName; false when it cannot, with the reason in ErrorText (the caller
    /// puts it in a message of its own).
    bool Open(const QString& fileName, const TOptions& options);
    /// Null before Open and after Commit or Discard.
    lxw_workbook* Workbook() const { return FBook; }
    /// A sheet named by its UTF-8 text; null when it cannot be added.
    lxw_worksheet* AddSheet(const QString& name);
    /// Writes the workbook out and renames it to the target; false, with the reason in ErrorText, when
    /// either fails, and then nothing is left behind.
    bool Commit();
    /// Drops what was written; the target is not touched.
    void Discard();

    QString ErrorText() const { return FErrorText; }

private:
    QString FFileName;
    QString FTempName;
    QByteArray FTempDir;
    lxw_workbook* FBook = nullptr;
    bool FCheckParts = false;
    QString FErrorText;
    std::unique_ptr<TCNumbers> FNumbers; ///< from Open to Commit or Discard
};
