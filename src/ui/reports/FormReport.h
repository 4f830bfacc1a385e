#pragma once

#include "browse/DateRangeMenu.h"
#include "reports/ReportRun.h"

#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QListWidget;
class QProgressDialog;
class QPushButton;
class QThread;
class QTimeEdit;
class TDataModule1;
class TPopupMenuDate;

/// The report window: the range, statuses, item titles and order of one report kind, and 生成报表, which
/// prepares the report on a worker thread (a progress window with 取消 when it takes more than half a
/// second) and then shows the preview. At most one exists; ShowReportForm creates, shows and frees it.
/// Window thread only.
class TFormReport : public QDialog
{
    Q_OBJECT
public:
    explicit TFormReport(TDataModule1* dataModule, QWidget* parent = nullptr);
    ~TFormReport() override;

    /// Opens the window for a kind, modally; returns when it has been closed.
    static void ShowReportForm(TDataModule1* dataModule, quint8 kind, QWidget* parent = nullptr);
    /// The window ShowReportForm has open, or null.
    static TFormReport* Instance();

    /// What shows a prepared report; the preview by default. Tests record instead.
    using TPreviewShower = std::function<void(TFormReport* form, std::shared_ptr<const TPreparedReport> report)>;
    static void SetPreviewShower(TPreviewShower shower);
    /// What ShowReportForm does with the set-up window instead of showing it modally; tests look at it.
    using TShowHook = std::function<void(TFormReport* form)>;
    static void SetShowHook(TShowHook hook);

    /// The kind of a tool bar number, its caption and sort defaults (steps 2 and 3 of opening); a number
    /// that names no report changes nothing.
    void SetReportKind(quint8 number);
    TReportKind ReportKind() const { return FReportKind; }
    /// The clock the quick date ranges read; tests fix "now".
    void SetClock(TClock clock);
    TPopupMenuDate* DateMenu() const { return PopupMenuDate; }

    void btnReportClick();
    void btnStatusSelAllClick();
    void btnStatusUnSelAllClick();
    void btnSelectAllClick();
    void btnUnSelectAllClick();
    /// The choices the controls show, as 生成报表 reads them.
    TReportChoices ReadChoices();
    /// " where 1=1 " and the conditions of the last run, with "?" for its values.
    QString BuildReportWhere() const;
    /// The conditions of the last run as text for templates: values as quoted SQL literals.
    QString BuildWhereSQL() const;
    QString BuildOrderBy(TReportKind kind) const;
    /// A template variable's value: "WhereSQL" (exact case) answers BuildWhereSQL, others stay unanswered.
    bool frxReport1GetValue(const QString& name, QString& value) const;
    /// Whether a report is being prepared.
    bool Running() const { return FJob != nullptr; }
    TDateTime FirstOrderDate() const { return FFirstOrderDate; }
    TDateTime LastOrderDate() const { return FLastOrderDate; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void BuildControls();
    void SetPickers(TDateTime start, TDateTime end);
    /// The first and last order dates of the basis: creation times, or payment times when 按付款时间统计 is
    /// ticked. They give 所有时间范围 and the pickers' opening range.
    void ReadOrderDates();
    void chkPayTimeClick();
    /// 只计已付款订单 toggled: remembered in the settings.
    void chkPaidOnlyClick();
    void RunFinished(const TReportRunOutcome& outcome);
    void ShowRows(int rows);
    /// Stops a run and closes its progress box; fromProgressBox when called from the box's 取消.
    void CancelRun(bool fromProgressBox = false);
    static QStringList Ticked(const QListWidget* list);
    static void TickAll(QListWidget* list, bool ticked);

    TDataModule1* FDataModule;
    TReportKind FReportKind = TReportKind::SalesList;
    TDateTime FFirstOrderDate = 0;
    TDateTime FLastOrderDate = 0;
    TDateTime FStartDateTime = 0;
    TDateTime FEndDateTime = 0;
    QStringList FStatusList;
    QStringList FItemList;
    TReportChoices FChoices;
    std::shared_ptr<TReportJob> FJob;
    QThread* FThread = nullptr;
    QProgressDialog* FProgress = nullptr;

    QLabel* Label9 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QDateEdit* dtpStartDate = nullptr;
    QTimeEdit* dtpStartTime = nullptr;
    QDateEdit* dtpEndDate = nullptr;
    QTimeEdit* dtpEndTime = nullptr;
    QPushButton* btnSelectDate = nullptr;
    QListWidget* cbStatusItems = nullptr;
    QPushButton* btnStatusSelAll = nullptr;
    QPushButton* btnStatusUnSelAll = nullptr;
    QListWidget* cbItemList = nullptr;
    QPushButton* btnSelectAll = nullptr;
    QPushButton* btnUnSelectAll = nullptr;
    QCheckBox* chkPayTime = nullptr;
    QCheckBox* chkPaidOnly = nullptr;
    QComboBox* cbSortItem = nullptr;
    QComboBox* cbSortType = nullptr;
    QPushButton* btnReport = nullptr;
    TPopupMenuDate* PopupMenuDate = nullptr;
};
