// The shared widget makers: what a window relies on when it builds with them.
#include "ui/common/WidgetBuilders.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>

class tst_WidgetBuilders : public QObject
{
    Q_OBJECT
private slots:
    void namedChildren();
    void fixedToolBar();
    void comboBoxWidthFitsTheText_data();
    void comboBoxWidthFitsTheText();
};

void tst_WidgetBuilders::namedChildren()
{
    QWidget window;
    // Each maker creates a child of the given parent and sets its objectName and text, so
    // findChild can find it by name.
    NewButton(&window, "btnGo", QStringLiteral("查询"));
    NewLabel(&window, "Label1", QStringLiteral("时间范围:"));
    NewLineEdit(&window, "edtOrderId");
    NewComboBox(&window, "cbItems");
    QCOMPARE(window.findChild<QPushButton*>("btnGo")->text(), QStringLiteral("查询"));
    QCOMPARE(window.findChild<QLabel*>("Label1")->text(), QStringLiteral("时间范围:"));
    QVERIFY(window.findChild<QLineEdit*>("edtOrderId"));
    QVERIFY(window.findChild<QComboBox*>("cbItems"));

    QDateEdit* date = NewDateEdit(&window, "dtpStartDate");
    date->setDate(QDate(2014, 3, 1));
    // The date edit shows dates as yyyy-MM-dd with a zero-padded month and day, and it opens a
    // calendar popup.
    QCOMPARE(date->text(), QStringLiteral("2014-03-01"));
    QVERIFY(date->calendarPopup());
    QTimeEdit* time = NewTimeEdit(&window, "dtpStartTime");
    time->setTime(QTime(8, 5, 9));
    // The time edit shows zero-padded hours, minutes and seconds: 8:05:09 becomes 08:05:09.
    QCOMPARE(time->text(), QStringLiteral("08:05:09"));
}

void tst_WidgetBuilders::fixedToolBar()
{
    QMainWindow window;
    // The tool bar keeps its name, goes into the window's top area and is fixed at 29 pixels high;
    // it cannot be moved or floated.
    QToolBar* bar = NewFixedToolBar(&window, "ToolBar2", 29);
    QCOMPARE(window.findChild<QToolBar*>("ToolBar2"), bar);
    QCOMPARE(window.toolBarArea(bar), Qt::TopToolBarArea);
    QVERIFY(!bar->isMovable());
    QVERIFY(!bar->isFloatable());
    // The window's context menu cannot hide it.
    QVERIFY(!bar->toggleViewAction()->isEnabled());
    QCOMPARE(bar->height(), 29);

    // AddFixedWidth adds the button to the bar as a single action, pins both its minimum and
    // maximum width to 60, and returns the same button.
    QPushButton* button = AddFixedWidth(bar, NewButton(bar, "btnFirst", QStringLiteral("首页")), 60);
    QCOMPARE(button->minimumWidth(), 60);
    QCOMPARE(button->maximumWidth(), 60);
    QCOMPARE(bar->actions().size(), 1);
}

// The width test runs once for a plain list combo box and once for an editable one, because the
// two draw their text differently.
void tst_WidgetBuilders::comboBoxWidthFitsTheText_data()
{
    QTest::addColumn<bool>("editable");
    QTest::newRow("list") << false;
    QTest::newRow("editable") << true;
}

void tst_WidgetBuilders::comboBoxWidthFitsTheText()
{
    QFETCH(bool, editable);
    QComboBox combo;
    combo.setEditable(editable);
    const QString text = QStringLiteral("第1234567页");
    combo.addItem(text);
    // The width depends on the text: the nine-character page label must give more than "第1页".
    const int width = ComboBoxWidthForText(&combo, text);
    QVERIFY(width > ComboBoxWidthForText(&combo, QStringLiteral("第1页")));
    // Fixing the combo at exactly the computed width checks that no text gets cut off at that
    // size.
    combo.setFixedWidth(width);
    combo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&combo));
    if (editable) {
        // The edit draws its text 2 pixels in from each side.
        QVERIFY(combo.fontMetrics().horizontalAdvance(text) <= combo.lineEdit()->contentsRect().width() - 4);
    } else {
        // Without an edit field the text only has to fit within the whole width.
        QVERIFY(combo.fontMetrics().horizontalAdvance(text) < width);
    }
}

QTEST_MAIN(tst_WidgetBuilders)
#include "tst_WidgetBuilders.moc"
