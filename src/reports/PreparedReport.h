#pragma once

#include "ReportQuery.h"
#include "ReportTemplate.h"

#include <QHash>
#include <QList>
#include <QRectF>
#include <QString>
#include <atomic>
#include <memory>
#include <vector>

/// One thing to draw on a page, in millimetres from the page's top-left corner.
struct TReportItem
{
    QRectF Rect;
    QString Text;
    const TReportMemo* Style = nullptr; ///< the memo it comes from (font, alignment, frame); null for a chart
    int Chart = -1; ///< index into TPreparedReport::Charts() for a chart
};

/// The values of one chart, in the order they are drawn.
struct TReportChart
{
    TReportChartSpec::TKind Kind = TReportChartSpec::Bar;
    QString Title;
    QStringList Labels;
    QList<double> Values;
    /// The rows left out of a chart of the largest ones: how many, and their values added up (told in the
    /// caption rather than drawn as a bar that would dwarf the others).
    int RestCount = 0;
    double Rest = 0;
};

/// A report ready to show, print or export: the template, the rows, and where each band goes on which page.
/// Pages hold band placements, not drawn items: PageItems() fills in the texts of one page when it is asked
/// for, so a report of a million rows keeps only the rows and a few bytes per band.
/// Built on any thread, then read-only; reading from several threads at once is safe.
class TPreparedReport
{
public:
    /// Where one band goes: the band, its top on the page (mm from the top margin), and its rows.
    struct TPlacement
    {
        int Band;
        float Top;
        int MasterRow; ///< current master row, -1 before the first
        int DetailRow; ///< for detail bands, -1 otherwise
    };

    TPreparedReport() = default;
    TPreparedReport(TReportTemplate reportTemplate, TReportData data);

    /// Replaces the whole text of the memo of that name (compared without case); nothing when absent.
    void SetMemoText(const QString& name, const QString& text);
    /// The value of a template variable ([WhereSQL]).
    void SetVariable(const QString& name, const QString& value) { FVariables.insert(name, value); }

    /// Lays the bands out on pages. False when `stop` was raised before the end.
    bool Prepare(const std::atomic_bool* stop = nullptr);
    /// The same report laid out again on other paper (millimetres, orientation applied; see
    /// TReportTemplate::OnPage). The rows are shared, not copied.
    std::shared_ptr<TPreparedReport> OnPage(double width, double height) const;

    const TReportTemplate& Template() const { return FTemplate; }
    const TReportData& Data() const { return *FData; }
    int PageCount() const { return int(FPages.size()); }
    const std::vector<TPlacement>& Placements(int page) const { return FPages[page]; }
    /// The drawn items of page `page` (0-based), their texts filled in.
    QList<TReportItem> PageItems(int page) const;
    const QList<TReportChart>& Charts() const { return FCharts; }
    /// The text of one memo as placed (its fields filled for that placement).
    QString MemoText(const TReportMemo& memo, const TPlacement& placement, int page) const;
    /// The text a named memo shows (as replaced by SetMemoText, or as in the template).
    QString NamedMemoText(const QString& name) const;

private:
    void BuildCharts();
    QString PartText(const TMemoPart& part, const TReportMemo& memo, const TPlacement& placement, int page) const;

    TReportTemplate FTemplate;
    std::shared_ptr<const TReportData> FData = std::make_shared<const TReportData>();
    QHash<QString, QString> FMemoTexts; ///< by lower-case name
    QHash<QString, QString> FVariables;
    std::vector<std::vector<TPlacement>> FPages;
    QList<TReportChart> FCharts;
    std::vector<int> FBandIndex; ///< by band type, -1 when absent
};
