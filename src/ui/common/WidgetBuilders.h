#pragma once

#include <QRect>
#include <QString>
#include <QToolBar>

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMainWindow;
class QPushButton;
class QTimeEdit;
class QWidget;

/// The small widget makers the windows repeat. Each makes one widget with its object name (tests find it
/// by that name) as a child of parent and sets nothing else unless its comment says so; the caller places it.
/// Window thread only.
QPushButton* NewButton(QWidget* parent, const char* name, const QString& caption);
/// A button of a dialog that does not become its default when focused: Enter keeps doing what the dialog
/// makes it do.
QPushButton* NewDialogButton(QWidget* parent, const char* name, const QString& caption);
QLabel* NewLabel(QWidget* parent, const char* name, const QString& text);
QLineEdit* NewLineEdit(QWidget* parent, const char* name);
QComboBox* NewComboBox(QWidget* parent, const char* name);
QListWidget* NewListWidget(QWidget* parent, const char* name);
QGroupBox* NewGroupBox(QWidget* parent, const char* name, const QString& title);
/// A date picker showing "yyyy-MM-dd", with a calendar to pick from.
QDateEdit* NewDateEdit(QWidget* parent, const char* name);
/// A time picker showing "HH:mm:ss".
QTimeEdit* NewTimeEdit(QWidget* parent, const char* name);
/// A tool bar fixed along the window's top: it cannot be moved, floated or hidden from the context menu.
QToolBar* NewFixedToolBar(QMainWindow* window, const char* name, int height);

/// Puts the widget at a fixed place in its parent, for the windows laid out by coordinates.
template <typename W> W* Placed(W* widget, const QRect& geometry)
{
    widget->setGeometry(geometry);
    return widget;
}

/// Puts the widget at the end of the tool bar at a fixed width.
template <typename W> W* AddFixedWidth(QToolBar* bar, W* widget, int width)
{
    widget->setFixedWidth(width);
    bar->addWidget(widget);
    return widget;
}

/// The width a combo box needs to show text whole in its field, as its style draws it (frame, arrow and, when
/// editable, the edit field's own margins included).
int ComboBoxWidthForText(const QComboBox* combo, const QString& text);
