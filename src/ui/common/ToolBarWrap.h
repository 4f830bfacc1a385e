#pragma once

#include <QList>

class QAction;
class QMainWindow;
class QToolBar;

/// Keeps a tool bar of fixed-width controls within the window: what does not fit moves, in its order, to a
/// second tool bar on the row below (named "<bar>Wrap", hidden while empty), and comes back when the window is
/// wide again, so no control ever ends in the tool bar's "»" menu. Window thread only.
class TToolBarWrap
{
public:
    /// Call once the bar holds all its controls; the second bar goes right below it.
    TToolBarWrap(QMainWindow* window, QToolBar* bar);

    /// Spreads the controls over the two rows for a window of that width.
    void Fit(int width);
    /// How many of the controls are on the first row.
    int FirstRowCount() const { return FFirstRow; }
    QToolBar* SecondRow() const { return FWrap; }

private:
    int Width(QAction* action) const;

    QToolBar* FBar;
    QToolBar* FWrap;
    QList<QAction*> FActions; ///< every control, in order: the first FFirstRow on FBar, the rest on FWrap
    int FFirstRow = 0;
};
