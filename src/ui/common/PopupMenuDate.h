#pragma once

#include "browse/DateRangeMenu.h"

#include <QMenu>
#include <functional>

class QAbstractButton;
class QAction;
class QDateTimeEdit;

/// The quick date-range menu shared by the main, report and export windows. It is rebuilt from the clock
/// and the window's first and last order dates every time it opens; a click writes the entry's range into
/// the window's four pickers and then tells the window. The entries carry TDateRangeMenu's fixed names, some of
/// which say less than they seem: pop_ThreeDay is 前天 (the day before yesterday), pop_FourDay 大前天, and
/// pop_Yestoday (so spelt) 昨天. Window thread only.
class TPopupMenuDate : public QMenu
{
    Q_OBJECT
public:
    TPopupMenuDate(TDateRangeMenuKind kind, QWidget* parent);

    /// The pickers that receive a chosen range: each date picker shows the date, each time picker the time.
    void SetPickers(QDateTimeEdit* startDate, QDateTimeEdit* startTime, QDateTimeEdit* endDate, QDateTimeEdit* endTime);
    /// Where the window keeps its first and last order dates; read each time the menu opens or an entry is
    /// clicked.
    void SetOrderDates(const TDateTime* firstOrderDate, const TDateTime* lastOrderDate);
    void SetClock(TClock clock) { FClock = std::move(clock); }
    /// Any mouse button pressed on the button pops the menu up under the button.
    void AttachButton(QAbstractButton* button);

    /// Called after a click has written the pickers.
    std::function<void()> OnDateRangeChosen;

    /// Rebuilds the entries (the menu's pop-up event).
    void PopupMenuDatePopup();
    /// Applies the range of the entry of that name; false for a name the menu does not know.
    bool ApplyEntry(const QString& name);
    /// Shows a range in the pickers (the window's own start-up and reset ranges too), without telling it.
    void ShowRange(TDateTime start, TDateTime end);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void DateMenuItemClick(QAction* action);

    TDateRangeMenuKind FKind;
    TClock FClock = &TDateRangeMenu::SystemClock;
    const TDateTime* FFirstOrderDate = nullptr;
    const TDateTime* FLastOrderDate = nullptr;
    QDateTimeEdit* FStartDate = nullptr;
    QDateTimeEdit* FStartTime = nullptr;
    QDateTimeEdit* FEndDate = nullptr;
    QDateTimeEdit* FEndTime = nullptr;
    QAbstractButton* FButton = nullptr;
};
