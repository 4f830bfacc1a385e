#pragma once

#include "ReportKind.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <vector>

/// The kinds of band a template is made of, in the order they are laid out on a page.
enum class TBandType {
    ReportTitle, ///< once, at the top of the first page
    Chart, ///< once, after the report title
    PageHeader, ///< at the top of every page (after the title on the first)
    MasterData, ///< once per master row
    DetailHeader, ///< before the detail rows of each master row that has some
    DetailData, ///< once per detail row
    DetailFooter, ///< after the detail rows of each master row that has some
    MasterFooter, ///< once, after the last master row
    ReportSummary, ///< once, at the end of the report
    PageFooter, ///< at the bottom of every page
};

/// One piece of a memo's text: plain text, or a value filled in when the band is printed.
struct TMemoPart
{
    enum TKind { Literal, Field, Sum, Count, Page, TotalPages, Variable };
    TKind Kind = Literal;
    QString Text; ///< the literal, or the variable's name
    int Dataset = 0; ///< 0 the master dataset, 1 the detail dataset
    int Column = -1;
};

/// A box of text on a band.
struct TReportMemo
{
    enum TAlign { Left, Center, Right };
    enum TFrame { NoFrame = 0, FrameTop = 1, FrameBottom = 2, FrameLeft = 4, FrameRight = 8, FrameBox = 15 };
    QString Name;
    QRectF Rect; ///< millimetres from the band's top-left corner
    QString Text; ///< as written in the template
    std::vector<TMemoPart> Parts; ///< Text taken apart
    TAlign Align = Left;
    double FontSize = 9; ///< points
    bool Bold = false;
    int Frame = NoFrame;
    QString Fill; ///< background colour name, empty for none
    QString Color; ///< text colour name, empty for black
};

/// A chart drawn from one dataset's rows: a label column and a value column.
struct TReportChartSpec
{
    enum TKind {
        Line, ///< over time: a point per period, gaps as zero points
        Bar, ///< upright bars, a label under each
        HorizontalBar ///< a bar per row, its label beside it: long labels (item titles)
    };
    enum TOrder { ByLabel, ByValue };
    TKind Kind = Bar;
    TOrder Order = ByLabel;
    int Dataset = 0;
    int LabelColumn = -1;
    int ValueColumn = -1;
    int Largest = 0; ///< with ByValue: the largest this many, the rest summed into one bar; 0 for all
    QString Title;
    QRectF Rect; ///< on its band
};

struct TReportBand
{
    TBandType Type = TBandType::MasterData;
    double Height = 0; ///< millimetres
    QList<TReportMemo> Memos;
    QList<TReportChartSpec> Charts;
};

/// A report template: the page and the bands of a report, read from a small XML file that a seller may edit
/// (docs/REPORT_TEMPLATES.md). Fields are bound to the report kind's datasets by user name and column
/// name when the file is read, so a template that names anything its kind lacks is refused there.
/// A plain value: one thread at a time.
class TReportTemplate
{
public:
    /// Reads and binds the file for a report kind. False, with a reason in `error`, when the file is missing,
    /// unreadable or not a template of that kind.
    bool Load(const QString& fileName, TReportKind kind, QString* error = nullptr);
    /// The same from the file's contents.
    bool Parse(const QByteArray& xml, TReportKind kind, QString* error = nullptr);

    QString Title() const { return FTitle; }
    double PageWidth() const { return FPageWidth; }
    double PageHeight() const { return FPageHeight; }
    double Margin() const { return FMargin; }
    /// Font family asked for; empty lets the renderer choose a Chinese font.
    QString FontFamily() const { return FFontFamily; }
    const QList<TReportBand>& Bands() const { return FBands; }
    /// The band of that type; null when the template has none.
    const TReportBand* Band(TBandType type) const;
    /// The memo of that name, compared without regard to case; null when there is none.
    const TReportMemo* FindMemo(const QString& name) const;

    static QString BandTypeName(TBandType type);

    /// The template on another paper (width and height in millimetres, the orientation already applied): the
    /// margins kept, every memo and chart moved and widened in proportion to the room between the margins,
    /// band heights kept. The page as it is when the size is too small for the bands.
    TReportTemplate OnPage(double width, double height) const;

private:
    QString FTitle;
    double FPageWidth = 210;
    double FPageHeight = 297;
    double FMargin = 10;
    QString FFontFamily;
    QList<TReportBand> FBands;
};

/// The message shown when a kind's template cannot be used: "报表模板文件不存在或已损坏: " and the file.
QString TemplateBrokenMessage(const QString& fileName);
