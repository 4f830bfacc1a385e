#pragma once

#include <QFont>
#include <QLineF>
#include <QList>
#include <QPolygonF>
#include <QRectF>
#include <QString>

class QPainter;
struct TReportChart;

/// A report's chart laid out and drawn with the painter alone, so every text that reaches the paper is one
/// this layout chose: category labels are never shortened to "…" (they turn upright, or wrap, instead), every
/// hour of the day is labelled, axis numbers carry thousands separators and 万, and a chart without values
/// says so. Laid out in units of half a point on a canvas of the chart's printed size, then scaled into the
/// target, so texts keep their point sizes on any device. Window thread (fonts).
namespace ChartPainter {
/// One text as drawn: its box on the canvas (upright texts: the box they stand in), pixel size on the canvas.
struct TText
{
    QRectF Rect;
    QString Text;
    int Size = 14;
    bool Bold = false;
    int Flags = 0; ///< Qt alignment and wrapping flags
    bool Upright = false; ///< turned a quarter to the left, read from bottom to top
    bool Category = false; ///< a category label (a title, a day, an hour...) rather than a number or a caption
};

/// Where a bar or a point is, for showing its value under the mouse.
struct TMark
{
    QRectF Rect;
    int Index = -1;
};

struct TLayout
{
    QSizeF Canvas; ///< half points
    QList<TText> Texts;
    QList<QLineF> Grid;
    QList<QLineF> Axes;
    QList<QRectF> Bars;
    QPolygonF Line;
    bool LinePoints = false;
    QList<TMark> Marks;
};

/// A font of the family at a pixel size on the canvas, as every text of a chart is drawn.
QFont FontOf(const QString& family, int size, bool bold = false);
/// The canvas of a chart printed `widthMm` by `heightMm`.
QSizeF CanvasOf(double widthMm, double heightMm);
TLayout Layout(const TReportChart& chart, const QSizeF& canvas, const QString& family);
/// Draws a layout into `target` (device units of the painter).
void Paint(QPainter& painter, const TLayout& layout, const QRectF& target, const QString& family);
/// An axis number: "9,500", "12万", "1,250万".
QString AxisNumber(double value, double step);
/// What hovering a bar or point shows: its label and value.
QString ValueTip(const TReportChart& chart, int index);
} // namespace ChartPainter
