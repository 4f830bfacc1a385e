#pragma once

#include "ZipMember.h"

#include <QString>
#include <vector>

/// What an xlsx workbook says about its order sheet: which sheet it is (the one named "export", the seller
/// centre's, else the first), the member that holds it (found through the workbook's relationships) and the
/// shared strings its cells may point to (present when a spreadsheet program saved the file), kept packed in
/// one text. The sheet itself is read by TXlsxRowScanner. One thread at a time.
class TXlsxWorkbook
{
public:
    /// Opens the archive, finds the order sheet and reads the shared strings. False, with ErrorString in words
    /// for the seller, when the file is damaged, encrypted or holds no sheet.
    bool Open(const QString& fileName);
    QString ErrorString() const { return FError; }
    const TZipArchive& Archive() const { return FArchive; }
    /// The name of the order sheet, and the archive member that holds it.
    QString SheetName() const { return FSheetName; }
    QString SheetPath() const { return FSheetPath; }
    /// The workbook counts its serial dates from 1904-01-01 (its date1904 property), not from 1899-12-30.
    bool Date1904() const { return FDate1904; }
    /// The shared string of that index; empty when there is none.
    QString SharedString(qsizetype index) const;

    /// Why an encrypted workbook cannot be read, in words for the seller.
    static QString EncryptedText();
    /// The damage named by `detail`, in words for the seller.
    static QString DamagedText(const QString& detail);

private:
    bool FindSheet(QString& sharedPath);
    bool ReadSharedStrings(const QString& path);
    bool Damaged(const QString& detail);

    TZipArchive FArchive;
    QString FSheetName;
    QString FSheetPath;
    QString FError;
    bool FDate1904 = false;
    QString FSharedText; ///< every shared string, one after another
    std::vector<qsizetype> FSharedStart; ///< where each begins in FSharedText, and the end
};
