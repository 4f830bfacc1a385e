#pragma once

#include "ZipMember.h"

#include <QList>
#include <QString>
#include <vector>

/// What an xlsx workbook says about its sheets: their names in order, the member that holds each (found through
/// the workbook's relationships), which one is read (the one named "export", the seller centre's, else the
/// first, until SelectSheet; the header search picks the order sheet by its header) and the shared strings
/// their cells may point to (present when a spreadsheet program saved the file), kept packed in one text. A
/// sheet itself is read by TXlsxRowScanner. One thread at a time.
class TXlsxWorkbook
{
public:
    struct TSheetInfo
    {
        QString Name;
        QString Path; ///< the archive member; empty when the relationships name none
    };

    /// Opens the archive, lists the sheets and reads the shared strings. False, with ErrorString in words for
    /// the seller, when the file is damaged, encrypted or holds no sheet.
    bool Open(const QString& fileName);
    QString ErrorString() const { return FError; }
    const TZipArchive& Archive() const { return FArchive; }
    /// Every sheet, in the workbook's order.
    const QList<TSheetInfo>& Sheets() const { return FSheets; }
    /// Makes the sheet of that index (in Sheets) the one read.
    void SelectSheet(int index);
    int SheetIndex() const { return FSheetIndex; }
    /// The name of the sheet read, and the archive member that holds it.
    QString SheetName() const { return FSheetName; }
    QString SheetPath() const { return FSheetPath; }
    /// The shared string of that index; empty when there is none.
    QString SharedString(qsizetype index) const;

    /// The most text the shared strings may hold; a workbook with more is taken for damaged.
    static constexpr qsizetype MaxSharedChars = qsizetype(256) << 20;

    /// Why an encrypted workbook cannot be read, in words for the seller.
    static QString EncryptedText();
    /// The damage named by `detail`, in words for the seller.
    static QString DamagedText(const QString& detail);

private:
    bool FindSheet(QString& sharedPath);
    bool ReadSharedStrings(const QString& path);
    bool Damaged(const QString& detail);

    TZipArchive FArchive;
    QList<TSheetInfo> FSheets;
    int FSheetIndex = -1;
    QString FSheetName;
    QString FSheetPath;
    QString FError;
    QString FSharedText; ///< every shared string, one after another
    std::vector<qsizetype> FSharedStart; ///< where each begins in FSharedText, and the end
};
