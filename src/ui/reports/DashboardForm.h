#pragma once

#include "base/DateRange.h"
#include "reports/ShopFigures.h"

#include <QDialog>
#include <functional>
#include <memory>

class QCheckBox;
class QDateEdit;
class QPushButton;
class QTimeEdit;
class TDataModule1;
class TPopupMenuDate;

/// The page of figures the dashboard shows, drawn to fit the widget (DashboardPage).
class TDashboardView : public QWidget
{
    Q_OBJECT
public:
    explicit TDashboardView(QWidget* parent);
    void SetFigures(std::shared_ptr<const TShopFigures> figures, const QString& shopTitle);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<const TShopFigures> FFigures;
    QString FShopTitle;
};

/// 经营概况: the seller's figures for a range (最近30天 when it opens, or a quick range as in the main window) with
/// their 环比 and 同比, the trend of net sales, the top items and provinces, orders by hour and the repeat buyers;
/// 打印 and 导出 (PDF, PNG). The figures are computed on a worker thread with a connection of its own, so the
/// window shows at once; a newer choice stops an older run. Window thread only.
class TDashboardForm : public QDialog
{
    Q_OBJECT
public:
    explicit TDashboardForm(TDataModule1* dataModule, QWidget* parent = nullptr);
    ~TDashboardForm() override;

    /// Opens the window over `parent`, modally; returns when it has been closed.
    static void ShowDashboard(TDataModule1* dataModule, QWidget* parent = nullptr);
    /// What ShowDashboard does with the set-up window instead of showing it modally; tests look at it.
    using TShowHook = std::function<void(TDashboardForm* form)>;
    static void SetShowHook(TShowHook hook);

    /// The clock the quick ranges and 最近30天 read; tests fix "now". Set before FormCreate.
    void SetClock(TClock clock);
    /// Reads the store's first and last order dates, shows 最近30天 and computes it.
    void FormCreate();

    void btnLast30Click();
    /// Computes the figures of the pickers' range and the paid-only choice.
    void btnRefreshClick();
    void btnPrintClick();
    void btnRepeatBuyersClick();
    /// Writes the page to a PDF or PNG file (by its extension); shows what went wrong.
    bool ExportTo(const QString& fileName);
    TShopFigureChoices ReadChoices() const;

    /// Whether figures are being computed.
    bool Running() const { return FRunning; }
    /// The figures shown; null before the first run ends.
    std::shared_ptr<const TShopFigures> Figures() const { return FFigures; }
    /// Why the last run failed; empty when it did not.
    QString ErrorText() const { return FErrorText; }
    TPopupMenuDate* DateMenu() const { return PopupMenuDate; }

private:
    struct TJob;
    void BuildControls();
    void Start(const TShopFigureChoices& choices);
    void JobFinished(const std::shared_ptr<TJob>& job);
    void StopJob();
    void ShowRange(TDateTime start, TDateTime end);

    TDataModule1* FDataModule;
    TClock FClock;
    QString FShopTitle;
    TDateTime FFirstOrderDate = 0;
    TDateTime FLastOrderDate = 0;
    std::shared_ptr<TJob> FJob;
    bool FRunning = false;
    std::shared_ptr<const TShopFigures> FFigures;
    QString FErrorText;

    QDateEdit* dtpStartDate = nullptr;
    QTimeEdit* dtpStartTime = nullptr;
    QDateEdit* dtpEndDate = nullptr;
    QTimeEdit* dtpEndTime = nullptr;
    QPushButton* btnSelectDate = nullptr;
    QPushButton* btnLast30 = nullptr;
    QCheckBox* chkPaidOnly = nullptr;
    QPushButton* btnRefresh = nullptr;
    QPushButton* btnRepeatBuyers = nullptr;
    QPushButton* btnPrint = nullptr;
    QPushButton* btnExport = nullptr;
    TDashboardView* DashboardView = nullptr;
    TPopupMenuDate* PopupMenuDate = nullptr;
};
