// The help window on the help pages the program ships (copied beside the test programs by the build), and
// on damaged copies of them.
#include "base/HelpBook.h"
#include "base/MessageBox.h"
#include "base/Utils2.h"
#include "ui/main/HelpForm.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

// Each test starts with no help window and the default help folder, and every message box is
// caught in FMessages instead of being shown.
class tst_HelpForm : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pagesAndLinksAreComplete();
    void opensAtDefaultAndNamedPage();
    void damagedHelp_data();
    void damagedHelp();

private:
    // Every message box raised since the last init, in order. The recorder answers Ok to each one,
    // so no dialog ever blocks a test.
    QList<TMessageBox::TRecord> FMessages;
};

void tst_HelpForm::initTestCase()
{
    // Installed once for the whole run. The lambda captures this, and the test object outlives
    // every test slot.
    TMessageBox::SetRecorder([this](const TMessageBox::TRecord& r) {
        FMessages << r;
        return QMessageBox::Ok;
    });
}

void tst_HelpForm::init()
{
    FMessages.clear();
    // An empty folder makes the form fall back to its default folder. pagesAndLinksAreComplete
    // then checks that this default is the program folder's "help".
    THelpForm::SetHelpFolder(QString());
}

void tst_HelpForm::cleanup()
{
    // Deletes any window a test left open; deleting nullptr does nothing. This way the next
    // ShowHelp builds a new window instead of finding an old one through Current.
    delete THelpForm::Current();
    THelpForm::SetHelpFolder(QString());
}

void tst_HelpForm::pagesAndLinksAreComplete()
{
    const THelpBook book(THelpForm::HelpFolder());
    QCOMPARE(book.Folder(), TUtils2::GetProgramFolder() + "help");
    const QList<THelpBook::TEntry> contents = book.Contents();
    // The first contents entry must be the default page, because the window opens on row 0 of the
    // contents.
    QVERIFY(contents.size() >= 8);
    QCOMPARE(contents.first().Page, THelpBook::DefaultPage);
    QStringList pages;
    for (const THelpBook::TEntry& entry : contents) {
        QVERIFY2(!book.PageFile(entry.Page).isEmpty(), qPrintable(entry.Page));
        QVERIFY(!entry.Title.isEmpty());
        pages << entry.Page;
    }
    QVERIFY(pages.contains(THelpBook::ImportPage));
    // Every link between pages leads to a page of the contents; every page is in the contents.
    const QStringList files = QDir(book.Folder()).entryList({"*.htm"}, QDir::Files);
    // Compared as sets, so order and duplicates don't count. An .htm file missing from the
    // contents fails here, and so does a contents entry with no file.
    QCOMPARE(QSet<QString>(files.begin(), files.end()), QSet<QString>(pages.begin(), pages.end()));
    // Captures a link target up to its closing quote. Targets holding '#' or ':' don't match at
    // all: href="settings.htm" captures settings.htm, while href="a.htm#x" or an http: link is
    // skipped.
    const QRegularExpression link(QStringLiteral("href=\"([^\"#:]+)\""));
    for (const QString& page : pages) {
        QFile file(book.PageFile(page));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(file.readAll());
        // Pages are decoded as UTF-8 just above, so each one must also declare that charset.
        QVERIFY2(html.contains(QStringLiteral("<meta charset=\"utf-8\">")), qPrintable(page));
        for (auto m = link.globalMatch(html); m.hasNext();) {
            const QString target = m.next().captured(1);
            QVERIFY2(pages.contains(target), qPrintable(page + " -> " + target));
        }
    }
}

void tst_HelpForm::opensAtDefaultAndNamedPage()
{
    QVERIFY(THelpForm::ShowHelp(nullptr));
    THelpForm* help = THelpForm::Current();
    QVERIFY(help && help->isVisible());
    QCOMPARE(help->CurrentPage(), QStringLiteral("index.htm"));
    auto* contents = help->findChild<QListWidget*>("lbContents");
    QCOMPARE(contents->currentRow(), 0);
    QVERIFY(help->findChild<QTextBrowser*>("tbPage")->toPlainText().contains(QStringLiteral("欢迎使用")));
    // The history holds a single page at first, so Back starts disabled.
    QVERIFY(!help->findChild<QPushButton*>("btnBack")->isEnabled());

    // The same window moves to the named page.
    QVERIFY(THelpForm::ShowHelp(nullptr, THelpBook::ImportPage));
    QCOMPARE(THelpForm::Current(), help);
    QCOMPARE(help->CurrentPage(), QStringLiteral("exportfromtaobao.htm"));
    QCOMPARE(contents->currentItem()->text(), QStringLiteral("从卖家中心导出订单"));
    QVERIFY(help->findChild<QTextBrowser*>("tbPage")->toPlainText().contains(QStringLiteral("卖家中心")));

    // Back, forward, the contents and the first page.
    QTest::mouseClick(help->findChild<QPushButton*>("btnBack"), Qt::LeftButton);
    QCOMPARE(help->CurrentPage(), QStringLiteral("index.htm"));
    QTest::mouseClick(help->findChild<QPushButton*>("btnForward"), Qt::LeftButton);
    QCOMPARE(help->CurrentPage(), QStringLiteral("exportfromtaobao.htm"));
    QListWidgetItem* settings = contents->findItems(QStringLiteral("系统设置与清空数据"), Qt::MatchExactly).value(0);
    QVERIFY(settings);
    // Clicks at the centre of the item's rectangle inside the viewport, so the row is picked
    // through the mouse path.
    QTest::mouseClick(contents->viewport(), Qt::LeftButton, {}, contents->visualItemRect(settings).center());
    QCOMPARE(help->CurrentPage(), QStringLiteral("settings.htm"));
    QTest::mouseClick(help->findChild<QPushButton*>("btnHome"), Qt::LeftButton);
    QCOMPARE(help->CurrentPage(), QStringLiteral("index.htm"));
    // None of the navigation above may raise a message box.
    QVERIFY(FMessages.isEmpty());

    // Closing frees it; the next request opens a new one.
    help->close();
    // Current only turns null some time after close(), so the test polls for it instead of
    // checking at once.
    QVERIFY(QTest::qWaitFor([] { return THelpForm::Current() == nullptr; }));
}

void tst_HelpForm::damagedHelp_data()
{
    QTest::addColumn<QString>("removed"); // from a copy of the help folder; "*" for the whole folder
    QTest::addColumn<QString>("page");
    QTest::newRow("no help folder") << "*" << QString();
    QTest::newRow("no contents") << "contents.txt" << QString();
    QTest::newRow("no default page") << "index.htm" << QString();
    QTest::newRow("no export page") << "exportfromtaobao.htm" << THelpBook::ImportPage;
}

void tst_HelpForm::damagedHelp()
{
    QFETCH(QString, removed);
    QFETCH(QString, page);
    QTemporaryDir dir;
    const QString copy = dir.filePath("help");
    // For "*" nothing is created, so the folder handed to the form does not exist.
    if (removed != "*") {
        QVERIFY(QDir().mkpath(copy));
        const QDir shipped(THelpForm::HelpFolder());
        for (const QString& file : shipped.entryList(QDir::Files))
            if (file != removed)
                QVERIFY(QFile::copy(shipped.filePath(file), QDir(copy).filePath(file)));
    }
    THelpForm::SetHelpFolder(copy);
    // Every damaged case must fail the same way: ShowHelp returns false, shows exactly one error
    // box and leaves no window open.
    QVERIFY(!THelpForm::ShowHelp(nullptr, page));
    QCOMPARE(FMessages.size(), 1);
    QCOMPARE(FMessages[0].Text, QStringLiteral("帮助文件已经损坏!请联系开发者."));
    QCOMPARE(FMessages[0].Caption, QStringLiteral("帮助"));
    QCOMPARE(FMessages[0].Icon, TMessageBox::miError);
    QVERIFY(!THelpForm::Current());
}

QTEST_MAIN(tst_HelpForm)
#include "tst_HelpForm.moc"
