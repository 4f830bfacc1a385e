#pragma once

#include "reports/ReportKind.h"

#include <QDialog>
#include <QPixmap>
#include <QRectF>
#include <QWidget>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPageLayout;
class QPrinter;
class QScrollArea;
class QSpinBox;
class QToolBar;
class TPreparedReport;

/// One page of a prepared report, drawn at a zoom factor.
class TReportPageView : public QWidget
{
    Q_OBJECT
public:
    TReportPageView(std::shared_ptr<const TPreparedReport> report, QWidget* parent);
    void SetReport(std::shared_ptr<const TPreparedReport> report);
    void SetPage(int page, const QRectF& highlight = QRectF());
    void SetZoom(double zoom);
    int Page() const { return FPage; }
    double Zoom() const { return FZoom; }
    QSize sizeHint() const override;
    /// What hovering at `pos` (widget pixels) shows: a chart's bar or point with its value; empty elsewhere.
    QString ValueTipAt(const QPoint& pos) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void Render();

    std::shared_ptr<const TPreparedReport> FReport;
    int FPage = 0;
    double FZoom = 1.0;
    QRectF FHighlight;
    QPixmap FPixmap;
    QList<QPair<QRectF, int>> FChartRects; ///< the current page's charts: where (mm) and which
};

/// The report preview: modal, maximised, at 100 %, with print, page setup, export, zoom, page turning and
/// find. The report's designer has no counterpart here. Window thread only.
class TReportPreview : public QDialog
{
    Q_OBJECT
public:
    TReportPreview(std::shared_ptr<const TPreparedReport> report, TReportKind kind, QWidget* parent = nullptr);
    ~TReportPreview() override;

    /// Shows the preview maximised and returns when it is closed.
    int ShowModal();

    void GoToPage(int page);
    int CurrentPage() const;
    void btnFirstClick() { GoToPage(0); }
    void btnPriorClick() { GoToPage(CurrentPage() - 1); }
    void btnNextClick() { GoToPage(CurrentPage() + 1); }
    void btnLastClick();
    /// Zoom as a factor (1 = 100 %).
    void SetZoom(double zoom);
    double Zoom() const;
    /// Finds the next item holding the text after the current find position, wrapping around; false when
    /// no page holds it.
    bool FindNext(const QString& text);
    /// Writes the report to a file in the format of its extension; shows what went wrong.
    bool ExportTo(const QString& fileName);
    void btnPrintClick();
    void btnPageSetupClick();
    /// Lays the report out again on the paper and orientation of a page setup, and shows it from page 1.
    void SetPageLayout(const QPageLayout& layout);
    const TPreparedReport& Report() const { return *FReport; }
    void btnExportClick();
    void btnFindClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void cbZoomChange(int index);
    /// The printer, on the report's paper, made when first needed.
    void EnsurePrinter();
    void ShowPageInfo();
    QString DefaultFileName() const;

    std::shared_ptr<const TPreparedReport> FReport;
    TReportKind FKind;
    std::unique_ptr<QPrinter> FPrinter;
    int FFindPage = 0;
    int FFindItem = -1;
    QToolBar* ToolBar = nullptr;
    QScrollArea* ScrollArea = nullptr;
    TReportPageView* PageView = nullptr;
    QSpinBox* edtPage = nullptr;
    QLabel* lbPageCount = nullptr;
    QComboBox* cbZoom = nullptr;
    QLineEdit* edtFind = nullptr;
};
