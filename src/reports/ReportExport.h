#pragma once

#include "ReportKind.h"

#include <QString>
#include <QStringList>
#include <functional>

class TPreparedReport;

/// Saving a prepared report to a file: PDF (vector text, fonts embedded), XLSX (one sheet, numbers as
/// numbers, header row frozen), CSV (the report's rows), HTML (the pages as laid out) and PNG (one image
/// per page). Needs a QApplication for everything but CSV (fonts, charts); window thread only.
namespace ReportExport {
enum class TFormat { Unknown, Pdf, Xlsx, Csv, Html, Png };

/// The format of a file name's extension (case-insensitive).
TFormat FormatOfFile(const QString& fileName);
/// The extension of a format, without the dot.
QString Extension(TFormat format);
/// A save-dialog filter such as "PDF 文件 (*.pdf)".
QString DialogFilter(TFormat format);
/// Called before each page is written with its number (0-based) and the page count; false stops the export.
using TProgress = std::function<bool(int page, int pages)>;
/// The images a PNG export of so many pages writes: the file itself for one page, otherwise the name with
/// "-1", "-2" ... before the extension.
QStringList PngFileNames(const QString& fileName, int pages);

/// Writes the report in the format of the file's extension. False with a message in Chinese in `error`
/// when the format is unknown, the file cannot be written, or `progress` stopped it.
bool Export(const TPreparedReport& report, TReportKind kind, const QString& fileName, QString* error = nullptr,
    const TProgress& progress = {});
bool ExportPdf(const TPreparedReport& report, const QString& fileName, QString* error, const TProgress& progress = {});
bool ExportPng(const TPreparedReport& report, const QString& fileName, QString* error, const TProgress& progress = {});
bool ExportHtml(const TPreparedReport& report, const QString& fileName, QString* error, const TProgress& progress = {});
bool ExportXlsx(const TPreparedReport& report, const QString& fileName, QString* error, const TProgress& progress = {});
} // namespace ReportExport
