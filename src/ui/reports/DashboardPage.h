#pragma once

#include <QList>
#include <QRectF>
#include <QString>

class QPainter;
class TShopFigures;

/// The dashboard 经营概况 as one landscape A4 page, drawn with the painter alone: the window shows it, the printer
/// and the PDF and PNG files get the same drawing. The charts are the reports' own (reports/ChartPainter).
/// Window thread (fonts).
namespace DashboardPage {
/// One KPI card as drawn: caption, value, 环比 and 同比 texts, and whether the 环比 is good or bad news (+1, -1,
/// 0 for none or no change).
struct TCard
{
    QString Caption;
    QString Value;
    QString Change;
    QString YearChange;
    int Tone = 0;
};

/// The page's size in millimetres.
QSizeF PageSizeMm();
/// The cards of the figures, in the order drawn; 毛利 only where the shop has costs.
QList<TCard> Cards(const TShopFigures& figures);
/// The font the page is drawn in: a Chinese one where the computer has it.
QString FontFamily();
/// Draws the page into `target` (the painter's units), keeping its proportions.
void Paint(QPainter& painter, const TShopFigures& figures, const QString& shopTitle, const QRectF& target);
/// Writes the page to a PDF or a PNG file (by the extension), replacing the file only when it is whole. False
/// with a message in Chinese in `error`.
bool Export(const TShopFigures& figures, const QString& shopTitle, const QString& fileName, QString* error);
} // namespace DashboardPage
