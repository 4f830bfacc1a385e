/*
 * Splits one tool bar's actions over two rows: the first FFirstRow stay on the bar, and the rest
 * move, in order, to a second bar on its own row below. Fit adds up action widths from the left
 * until the window width is used. It then moves only the actions whose row changes, so both bars
 * keep the original order.
 */
#include "ToolBarWrap.h"

#include "WidgetBuilders.h"

#include <QAction>
#include <QMainWindow>
#include <QStyle>
#include <QToolBar>
#include <QWidget>

TToolBarWrap::TToolBarWrap(QMainWindow* window, QToolBar* bar)
    : FBar(bar)
    , FActions(bar->actions())
    , FFirstRow(int(bar->actions().size()))
{
    FWrap = NewFixedToolBar(
        window, (bar->objectName() + QStringLiteral("Wrap")).toLatin1().constData(), bar->maximumHeight());
    // Right below the bar it continues, on a row of its own.
    window->insertToolBar(bar, FWrap);
    // insertToolBar(bar, FWrap) put the new bar before the old one. Putting the old one back in
    // front and breaking before the new one gives the two rows.
    window->insertToolBar(FWrap, bar);
    window->insertToolBarBreak(FWrap);
    FWrap->hide();
}

// Measured on whichever bar holds the action now. An action without a widget is counted as a
// separator.
int TToolBarWrap::Width(QAction* action) const
{
    QToolBar* holder = action->associatedObjects().contains(FBar) ? FBar : FWrap;
    if (QWidget* w = holder->widgetForAction(action))
        return (w->minimumWidth() > 0 ? w->minimumWidth() : w->sizeHint().width())
            + holder->style()->pixelMetric(QStyle::PM_ToolBarItemSpacing, nullptr, holder);
    return holder->style()->pixelMetric(QStyle::PM_ToolBarSeparatorExtent, nullptr, holder);
}

void TToolBarWrap::Fit(int width)
{
    const QStyle* style = FBar->style();
    // The bar's own frame, margins and handle.
    int used = 2 * style->pixelMetric(QStyle::PM_ToolBarFrameWidth, nullptr, FBar)
        + 2 * style->pixelMetric(QStyle::PM_ToolBarItemMargin, nullptr, FBar)
        + style->pixelMetric(QStyle::PM_ToolBarHandleExtent, nullptr, FBar) + 4;
    int fit = 0;
    for (; fit < FActions.size(); ++fit) {
        const int next = Width(FActions[fit]);
        if (used + next > width)
            break;
        used += next;
    }
    // Never a first row of nothing but a separator.
    fit = qMax(fit, qMin(1, int(FActions.size())));
    if (fit == FFirstRow)
        return;
    if (fit < FFirstRow) {
        QAction* before = FFirstRow < FActions.size() ? FActions[FFirstRow] : nullptr;
        for (int i = FFirstRow - 1; i >= fit; --i) {
            // Moved last to first, each inserted before the one moved just before it. With five
            // actions on the first row and fit 3, a4 goes to the end of the wrap bar, then a3 goes
            // in front of a4.
            FBar->removeAction(FActions[i]);
            FWrap->insertAction(before, FActions[i]);
            before = FActions[i];
        }
    } else {
        for (int i = FFirstRow; i < fit; ++i) {
            FWrap->removeAction(FActions[i]);
            FBar->addAction(FActions[i]);
        }
    }
    FFirstRow = fit;
    FWrap->setVisible(fit < FActions.size());
}
