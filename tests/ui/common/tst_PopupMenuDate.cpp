/*
 * Tests the date-range popup menu: each call to PopupMenuDatePopup rebuilds its entries from an
 * injected clock and the order dates, triggering an entry writes the four date and time pickers
 * before OnDateRangeChosen runs, and a button passed to AttachButton opens the menu below itself.
 * Results are read through names(), which turns the menu into a list of object names so that whole
 * layouts can be compared. The clock, order dates and pickers are all set before the menu opens,
 * so each test controls every input that shapes the entries.
 */
#include "ui/common/PopupMenuDate.h"

#include <QDateEdit>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>

namespace {
// Lists each action's objectName in menu order and writes "-" for a separator, so a test can check
// the order of entries and where the separators fall.
QStringList names(const QMenu& menu)
{
    QStringList result;
    for (QAction* a : menu.actions())
        result << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    return result;
}
} // namespace

class tst_PopupMenuDate : public QObject
{
    Q_OBJECT
private slots:
    void rebuiltAtEachOpenFromClockAndDates();
    void clickWritesThePickersThenTellsTheWindow();
    void anyButtonPopsUpUnderTheButton();
};

void tst_PopupMenuDate::rebuiltAtEachOpenFromClockAndDates()
{
    QWidget window;
    TPopupMenuDate menu(TDateRangeMenuKind::Report, &window);
    QDateTime now(QDate(2014, 1, 15), QTime(9, 0));
    // The lambda captures now by reference, so changing now later changes what the next rebuild
    // sees without setting a new clock.
    menu.SetClock([&now] { return now; });
    // Both order dates start at zero; the menu reads them through these pointers at each popup, so
    // the later assignments take effect.
    TDateTime first = 0, last = 0;
    menu.SetOrderDates(&first, &last);

    menu.PopupMenuDatePopup();
    // A Report menu begins with a separator and has no pop_ToYear, which an Export menu has.
    QCOMPARE(names(menu).first(), QStringLiteral("-"));
    QVERIFY(!names(menu).contains("pop_ToYear"));
    // With both order dates zero, the year entries end at 1899.
    QCOMPARE(names(menu).last(), QStringLiteral("pop_CYear1899"));
    QCOMPARE(menu.defaultAction()->text(), QStringLiteral("所有时间范围"));
    // With the clock at 2014-01-15, s_D1 is labelled with the month before, 2013-12.
    QCOMPARE(menu.findChild<QAction*>("s_D1")->text(), QStringLiteral("2013年-12月"));
    const int count = menu.actions().size();

    first = DateTimeFromParts(QDate(2012, 1, 1), QTime(0, 0));
    last = DateTimeFromParts(QDate(2013, 1, 2), QTime(0, 0));
    now = QDateTime(QDate(2014, 3, 31), QTime(9, 0));
    menu.PopupMenuDatePopup();
    // Order dates spanning 2012 to 2013 give one more entry than before, and the last two are year
    // entries, newest first.
    QCOMPARE(menu.actions().size(), count + 1);
    QCOMPARE(names(menu).mid(names(menu).size() - 3), QStringList({"s_D12_12", "pop_CYear2013", "pop_CYear2012"}));
    // The label follows the new clock: 2014-03-31 gives the month before, 2014-02.
    QCOMPARE(menu.findChild<QAction*>("s_D1")->text(), QStringLiteral("2014年-02月"));
}

void tst_PopupMenuDate::clickWritesThePickersThenTellsTheWindow()
{
    QWidget window;
    QDateEdit startDate(&window), endDate(&window);
    QTimeEdit startTime(&window), endTime(&window);
    TPopupMenuDate menu(TDateRangeMenuKind::Main, &window);
    menu.SetClock([] { return QDateTime(QDate(2014, 8, 31), QTime(15, 20, 5, 300)); });
    menu.SetPickers(&startDate, &startTime, &endDate, &endTime);
    QString seenStart;
    // The callback reads the pickers, so seenStart shows whether they were written before the
    // window was told.
    menu.OnDateRangeChosen = [&] {
        seenStart = startDate.date().toString("yyyy-MM-dd") + ' ' + startTime.time().toString();
    };

    menu.PopupMenuDatePopup();
    // With the clock at 2014-08-31 15:20:05.300, s_D6_6 starts six months back on 2014-02-28,
    // February's last day. The time of day comes from the clock without its milliseconds.
    menu.findChild<QAction*>("s_D6_6")->trigger();
    QCOMPARE(seenStart, QStringLiteral("2014-02-28 15:20:05"));
    QCOMPARE(endDate.date(), QDate(2014, 8, 31));
    QCOMPARE(endTime.time(), QTime(15, 20, 5));

    // Without order dates 所有时间范围 gives 30 December 1899 at both ends.
    menu.findChild<QAction*>("s_DALL")->trigger();
    QCOMPARE(startDate.date(), QDate(1899, 12, 30));
    QCOMPARE(endDate.date(), QDate(1899, 12, 30));
    QCOMPARE(endTime.time(), QTime(0, 0));

    seenStart.clear();
    // An unknown entry name returns false and does not run the callback.
    QVERIFY(!menu.ApplyEntry("pop_Nothing"));
    QVERIFY(seenStart.isEmpty());
}

void tst_PopupMenuDate::anyButtonPopsUpUnderTheButton()
{
    QWidget window;
    window.resize(300, 200);
    QToolButton button(&window);
    // The button sits at (40, 30) and is 22 pixels high, so the menu should open at its
    // bottom-left corner.
    button.setGeometry(40, 30, 16, 22);
    TPopupMenuDate menu(TDateRangeMenuKind::Export, &window);
    menu.AttachButton(&button);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // A right-button press opens the menu as well.
    QTest::mousePress(&button, Qt::RightButton, {}, QPoint(5, 5));
    QTRY_VERIFY(menu.isVisible());
    // The menu's top-left is the button's bottom-left corner, point (0, 22) mapped to global
    // coordinates.
    QCOMPARE(menu.pos(), button.mapToGlobal(QPoint(0, button.height())));
    // An Export menu has the pop_ToYear entry that a Report menu lacks.
    QVERIFY(names(menu).contains("pop_ToYear"));
    menu.hide();
}

QTEST_MAIN(tst_PopupMenuDate)
#include "tst_PopupMenuDate.moc"
