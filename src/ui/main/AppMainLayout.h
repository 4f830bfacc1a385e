#pragma once

class QAbstractItemModel;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMainWindow;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTableView;
class QTimeEdit;
class QToolBar;
class QToolButton;
class QWidget;
class TJumpPageModel;
class TPopupMenuDate;

/// The main window's widgets below the report tool bar: the search and date tool bar, the choices and paging
/// tool bar, the list with its empty-store hint, the status bar and the two pop-up menus, each under the
/// object name the tests find it by. Build only makes and places them, at the pixel widths the window has
/// always had; the window connects them (the counterpart of a Designer form's Ui class).
struct TAppMainLayout
{
    /// Makes every widget as a child of window; the list shows listModel. Call after the report tool bar is
    /// added, so these tool bars come below it.
    void Build(QMainWindow* window, QAbstractItemModel* listModel);

    QLabel* FStatusPanels[4] = {}; ///< shop, page counts, totals; the fourth is never written, kept hidden
    QToolBar* ToolBar2 = nullptr;
    QToolBar* ToolBar3 = nullptr;
    QLineEdit* edtOrderId = nullptr;
    QLineEdit* edtUsername = nullptr;
    QLineEdit* edtLogisticsID = nullptr;
    QPushButton* btnQueryOrder = nullptr;
    QDateEdit* dtpStartDate = nullptr;
    QTimeEdit* dtpStartTime = nullptr;
    QDateEdit* dtpEndDate = nullptr;
    QTimeEdit* dtpEndTime = nullptr;
    QPushButton* btnQueryDateTime = nullptr;
    QToolButton* btnFastQueryDate = nullptr;
    QPushButton* btnShowAllRecord = nullptr;
    QComboBox* cbItemTitle = nullptr;
    QComboBox* cbOrderStatus = nullptr;
    QPushButton* btnFirst = nullptr;
    QPushButton* btnPrev = nullptr;
    QPushButton* btnNext = nullptr;
    QPushButton* btnLast = nullptr;
    QComboBox* cbJumpPage = nullptr;
    TJumpPageModel* FJumpPages = nullptr;
    QStackedWidget* FListArea = nullptr;
    QWidget* FEmptyHint = nullptr;
    QPushButton* btnEmptyImport = nullptr;
    QTableView* lvData = nullptr;
    QLabel* lbNoMatch = nullptr;
    TPopupMenuDate* PopupMenuDate = nullptr; ///< the quick date-range menu under btnFastQueryDate
    QMenu* PopupMenuItem = nullptr; ///< the list's copy menu (not a menu of items), filled for the selected row
};
