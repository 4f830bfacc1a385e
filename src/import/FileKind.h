#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

/// What a file is by its bytes, not its name: a seller may well rename an export, and a workbook saved in an
/// older or other format keeps whatever name the seller gives it.
enum class TFileKind {
    Text, ///< anything else: read as CSV text
    Zip, ///< a zip archive, as an xlsx workbook (and an .ods, a .docx...) is
    Compound, ///< an OLE compound file: an .xls, an encrypted workbook, a .doc...
    Pdf,
    Image,
    Archive, ///< gzip, rar or 7z
    Html, ///< a web page (some "xls" downloads are one)
    Xml2003, ///< a spreadsheet saved as XML (2003)
    Binary, ///< zero bytes in what should be text
};

/// The kind the first bytes of a file say; Binary only by zero bytes, so call it on text that is not UTF-16.
TFileKind KindOfHead(const QByteArray& head);

/// Why a file of that kind (other than Text, Zip and Compound) cannot be imported, in the seller's words.
QString KindText(TFileKind kind);

/// The names of the streams and storages in an OLE compound file's directory; false when the file is too
/// damaged to read it. Reads only the sectors of the directory and of its allocation table.
bool CompoundFileNames(const QString& fileName, QStringList& names);

/// Why an OLE compound file cannot be imported: an encrypted workbook, an old .xls, a .doc...
QString CompoundFileText(const QString& fileName);

/// Why a zip archive that is no xlsx workbook cannot be imported (an .ods, an .xlsb, a .docx, a zip of
/// exports...); empty when it has an xlsx workbook's part and should be read as one.
QString ZipFileText(const QString& fileName);
