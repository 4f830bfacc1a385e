/*
 * A QMenu that fills itself from TDateRangeMenu::Entries each time it is about to show. When an
 * entry is triggered, it asks TDateRangeMenu::Range for that entry's name and splits the result
 * over four date and time pickers. The window first hands it pointers to its pickers and to its
 * order dates. A null picker is skipped, and a null order date counts as 0.
 */
#include "PopupMenuDate.h"

#include <QAbstractButton>
#include <QDateTimeEdit>
#include <QMouseEvent>

TPopupMenuDate::TPopupMenuDate(TDateRangeMenuKind kind, QWidget* parent)
    : QMenu(parent)
    , FKind(kind)
{
    setObjectName(QStringLiteral("PopupMenuDate"));
    // Rebuilding on every opening keeps the month and year captions in step with the clock.
    connect(this, &QMenu::aboutToShow, this, &TPopupMenuDate::PopupMenuDatePopup);
    connect(this, &QMenu::triggered, this, &TPopupMenuDate::DateMenuItemClick);
}

void TPopupMenuDate::SetPickers(
    QDateTimeEdit* startDate, QDateTimeEdit* startTime, QDateTimeEdit* endDate, QDateTimeEdit* endTime)
{
    FStartDate = startDate;
    FStartTime = startTime;
    FEndDate = endDate;
    FEndTime = endTime;
}

void TPopupMenuDate::SetOrderDates(const TDateTime* firstOrderDate, const TDateTime* lastOrderDate)
{
    FFirstOrderDate = firstOrderDate;
    FLastOrderDate = lastOrderDate;
}

// The filter moves from any earlier button to the new one; a null button simply detaches it.
void TPopupMenuDate::AttachButton(QAbstractButton* button)
{
    if (FButton)
        FButton->removeEventFilter(this);
    FButton = button;
    if (FButton)
        FButton->installEventFilter(this);
}

bool TPopupMenuDate::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FButton && event->type() == QEvent::MouseButtonPress) {
        // Top-left corner at the button's bottom-left corner, whichever button was pressed.
        popup(FButton->mapToGlobal(QPoint(0, FButton->height())));
        // Consuming the press keeps the button from handling it as well.
        return true;
    }
    return QMenu::eventFilter(watched, event);
}

void TPopupMenuDate::PopupMenuDatePopup()
{
    clear();
    const TDateTime first = FFirstOrderDate ? *FFirstOrderDate : 0;
    const TDateTime last = FLastOrderDate ? *FLastOrderDate : 0;
    for (const TDateRangeEntry& entry : TDateRangeMenu::Entries(FKind, FClock(), first, last)) {
        if (entry.Separator) {
            addSeparator();
            continue;
        }
        // Captions are shown as they stand: no character becomes an accelerator.
        QAction* action = addAction(QString(entry.Caption).replace(QLatin1Char('&'), QLatin1String("&&")));
        // The object name carries the entry's name back to Range when the action is triggered.
        action->setObjectName(entry.Name);
        if (entry.Default)
            setDefaultAction(action);
    }
}

void TPopupMenuDate::DateMenuItemClick(QAction* action)
{
    if (action)
        ApplyEntry(action->objectName());
}

bool TPopupMenuDate::ApplyEntry(const QString& name)
{
    const TDateTime first = FFirstOrderDate ? *FFirstOrderDate : 0;
    const TDateTime last = FLastOrderDate ? *FLastOrderDate : 0;
    TDateTime start = 0, end = 0;
    if (!TDateRangeMenu::Range(name, FClock(), first, last, start, end))
        return false;
    ShowRange(start, end);
    if (OnDateRangeChosen)
        OnDateRangeChosen();
    return true;
}

void TPopupMenuDate::ShowRange(TDateTime start, TDateTime end)
{
    QDate date;
    QTime time;
    // Start and end are split separately, so each pair of pickers gets its own date and its own
    // time of day to the millisecond.
    SplitDateTime(start, date, time);
    if (FStartDate)
        FStartDate->setDate(date);
    if (FStartTime)
        FStartTime->setTime(time);
    SplitDateTime(end, date, time);
    if (FEndDate)
        FEndDate->setDate(date);
    if (FEndTime)
        FEndTime->setTime(time);
}
