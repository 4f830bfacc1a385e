#pragma once

#include "ChartPainter.h"

#include <QRectF>
#include <QString>

class QPainter;
class TPreparedReport;
struct TReportChart;

/// Draws prepared report pages. The painter's device decides the size: `dotsPerMm` device units per
/// millimetre (a PDF writer's resolution / 25.4, a screen's logical DPI / 25.4 before zooming); fonts are
/// sized in points on the device, so text keeps its size on paper at any resolution.
/// Needs a QApplication (charts are widgets of the graphics view); window thread only.
namespace ReportPainter {
/// The font family the report is printed in: the template's when the computer has it, else the first
/// Chinese font found among the usual ones, else the application's font.
QString FontFamily(const TPreparedReport& report);
/// Paints page `page` (0-based) with its top-left corner at the painter's origin. `highlight` (in mm)
/// is marked, for a found text.
void PaintPage(
    QPainter& painter, const TPreparedReport& report, int page, double dotsPerMm, const QRectF& highlight = QRectF());
/// Paints one chart as vector drawing into `target` (the painter's units, `dotsPerMm` of them a millimetre),
/// and returns what it drew.
ChartPainter::TLayout PaintChart(
    QPainter& painter, const TReportChart& chart, const QRectF& target, double dotsPerMm, const QString& fontFamily);
} // namespace ReportPainter
