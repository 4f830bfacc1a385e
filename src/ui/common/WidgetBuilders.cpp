/*
 * Small makers for the windows' widgets. Each builds one widget through Named, which constructs it
 * from the given arguments and sets its object name, and then applies at most a few settings of
 * its own. NewFixedToolBar also adds the bar to the window's top area. ComboBoxWidthForText asks
 * the combo's style how wide the box must be to show a given text.
 */
#include "WidgetBuilders.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QStyleOptionComboBox>
#include <QTimeEdit>
#include <utility>

namespace {
/// A widget made with `args` (its text, then its parent) and given the object name tests find it by.
template <class TWidget, class... TArgs> TWidget* Named(const char* name, TArgs&&... args)
{
    // The arguments go to the widget's constructor as given, so their order must match it, e.g.
    // caption before parent for QPushButton.
    auto* widget = new TWidget(std::forward<TArgs>(args)...);
    widget->setObjectName(QLatin1String(name));
    return widget;
}
} // namespace

QPushButton* NewButton(QWidget* parent, const char* name, const QString& caption)
{
    return Named<QPushButton>(name, caption, parent);
}

QPushButton* NewDialogButton(QWidget* parent, const char* name, const QString& caption)
{
    QPushButton* button = NewButton(parent, name, caption);
    button->setAutoDefault(false);
    return button;
}

QLabel* NewLabel(QWidget* parent, const char* name, const QString& text)
{
    return Named<QLabel>(name, text, parent);
}

QLineEdit* NewLineEdit(QWidget* parent, const char* name)
{
    return Named<QLineEdit>(name, parent);
}

QComboBox* NewComboBox(QWidget* parent, const char* name)
{
    return Named<QComboBox>(name, parent);
}

QListWidget* NewListWidget(QWidget* parent, const char* name)
{
    return Named<QListWidget>(name, parent);
}

QGroupBox* NewGroupBox(QWidget* parent, const char* name, const QString& title)
{
    return Named<QGroupBox>(name, title, parent);
}

QDateEdit* NewDateEdit(QWidget* parent, const char* name)
{
    auto* picker = Named<QDateEdit>(name, parent);
    picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    picker->setCalendarPopup(true);
    return picker;
}

QTimeEdit* NewTimeEdit(QWidget* parent, const char* name)
{
    auto* picker = Named<QTimeEdit>(name, parent);
    picker->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    return picker;
}

QToolBar* NewFixedToolBar(QMainWindow* window, const char* name, int height)
{
    auto* bar = Named<QToolBar>(name, window);
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setFixedHeight(height);
    bar->toggleViewAction()->setEnabled(false);
    window->addToolBar(Qt::TopToolBarArea, bar);
    return bar;
}

int ComboBoxWidthForText(const QComboBox* combo, const QString& text)
{
    QStyleOptionComboBox option;
    // The option starts from the combo's own state, so the style sizes it as it will actually draw
    // it.
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.frame = combo->hasFrame();
    const QFontMetrics metrics = combo->fontMetrics();
    // An edit field draws its text inside margins of its own.
    const int margins = combo->isEditable() ? 12 : 0;
    // The content is the text's advance plus the edit margins, one line high; sizeFromContents
    // then adds the frame and arrow. Example: a text advance of 80 in an editable box gives a
    // content width of 92 before the style's additions.
    const QSize size(metrics.horizontalAdvance(text) + margins, metrics.height());
    return combo->style()->sizeFromContents(QStyle::CT_ComboBox, &option, size, combo).width();
}
