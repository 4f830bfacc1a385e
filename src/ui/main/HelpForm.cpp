/*
 * Builds and shows the single help window: a contents list beside a QTextBrowser that loads help
 * pages as local files from the folder a THelpBook names. ShowHelp is the only way in: it resolves
 * the asked page through the book, reuses the window kept in a guarded pointer or replaces it when
 * the asking window differs, then loads the page. The browser's source changes drive the contents
 * selection and the back and forward buttons, while clicks on the contents and on 首页 go back
 * through the book to a file and into the browser. The help folder can be replaced process-wide
 * before the next ShowHelp.
 */
#include "HelpForm.h"

#include "base/MessageBox.h"
#include "base/Utils2.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// Guarded pointer: it turns null by itself when the window is deleted, which WA_DeleteOnClose does
// on close, so ShowHelp then builds a new window.
QPointer<THelpForm> gCurrent;
// Empty unless SetHelpFolder set one; HelpFolder then falls back to the program's resource folder
// for help.
QString gHelpFolder;
} // namespace

THelpForm::THelpForm(const THelpBook& book, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , FBook(book)
{
    setObjectName(QStringLiteral("HelpForm"));
    setWindowTitle(QStringLiteral("%1 使用帮助").arg(TUtils2::GetAppTitle()));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(900, 640);

    btnBack = new QPushButton(QStringLiteral("后退"), this);
    btnBack->setObjectName(QStringLiteral("btnBack"));
    btnBack->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    // Enabled later only through the browser's backwardAvailable and forwardAvailable signals
    // connected below.
    btnBack->setEnabled(false);
    btnForward = new QPushButton(QStringLiteral("前进"), this);
    btnForward->setObjectName(QStringLiteral("btnForward"));
    btnForward->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
    btnForward->setEnabled(false);
    btnHome = new QPushButton(QStringLiteral("首页"), this);
    btnHome->setObjectName(QStringLiteral("btnHome"));
    btnHome->setIcon(style()->standardIcon(QStyle::SP_DirHomeIcon));

    lbContents = new QListWidget(this);
    lbContents->setObjectName(QStringLiteral("lbContents"));
    lbContents->setSpacing(3);
    for (const THelpBook::TEntry& entry : FBook.Contents()) {
        auto* item = new QListWidgetItem(entry.Title, lbContents);
        // The page's file name is kept in UserRole; tbPageSourceChanged compares against it and
        // lbContentsClick resolves it through the book.
        item->setData(Qt::UserRole, entry.Page);
    }
    tbPage = new QTextBrowser(this);
    tbPage->setObjectName(QStringLiteral("tbPage"));
    // Pages of the help stay here; outside addresses open in the browser.
    tbPage->setOpenExternalLinks(true);
    // Relative names and links inside the pages resolve against the help folder.
    tbPage->setSearchPaths({FBook.Folder()});

    auto* splitter = new QSplitter(this);
    splitter->addWidget(lbContents);
    splitter->addWidget(tbPage);
    // Only the page side takes extra width when the window grows; 220 + 680 make up the initial
    // width of 900.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({220, 680});
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnBack);
    buttons->addWidget(btnForward);
    buttons->addWidget(btnHome);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(splitter, 1);

    connect(btnBack, &QPushButton::clicked, tbPage, &QTextBrowser::backward);
    connect(btnForward, &QPushButton::clicked, tbPage, &QTextBrowser::forward);
    // An empty page name makes the book give its default page.
    connect(btnHome, &QPushButton::clicked, this, [this] { ShowPage(FBook.PageFile(QString())); });
    connect(tbPage, &QTextBrowser::backwardAvailable, btnBack, &QPushButton::setEnabled);
    connect(tbPage, &QTextBrowser::forwardAvailable, btnForward, &QPushButton::setEnabled);
    connect(tbPage, &QTextBrowser::sourceChanged, this, &THelpForm::tbPageSourceChanged);
    connect(lbContents, &QListWidget::itemClicked, this, &THelpForm::lbContentsClick);
}

bool THelpForm::ShowHelp(QWidget* owner, const QString& page)
{
    const THelpBook book(HelpFolder());
    const QString file = book.PageFile(page);
    // An empty file from the book means the asked page, or the help itself, cannot be found.
    if (file.isEmpty()) {
        TMessageBox::Show(owner, THelpBook::DamagedMessage, THelpBook::Caption, TMessageBox::miError);
        return false;
    }
    // Over the asking window, so a modal window that asks (the import window) does not block its help.
    QWidget* parent = owner ? owner->window() : nullptr;
    // A window made for another owner is deleted rather than reparented; the QPointer then reads
    // null and the next line builds a fresh one under the new owner.
    if (gCurrent && gCurrent->parentWidget() != parent)
        delete gCurrent.data();
    if (!gCurrent)
        gCurrent = new THelpForm(book, parent);
    gCurrent->ShowPage(file);
    gCurrent->show();
    gCurrent->raise();
    gCurrent->activateWindow();
    return true;
}

THelpForm* THelpForm::Current()
{
    return gCurrent.data();
}

void THelpForm::SetHelpFolder(const QString& folder)
{
    gHelpFolder = folder;
}

QString THelpForm::HelpFolder()
{
    return gHelpFolder.isEmpty() ? TUtils2::GetResourceFolder(QStringLiteral("help")) : gHelpFolder;
}

QString THelpForm::CurrentPage() const
{
    // Only the file name of the local path is returned, matching the names stored in the contents
    // items; empty when no page has been loaded.
    return QFileInfo(tbPage->source().toLocalFile()).fileName();
}

void THelpForm::ShowPage(const QString& file)
{
    // An empty file is ignored, so a page the book cannot resolve leaves the current page shown.
    if (!file.isEmpty())
        tbPage->setSource(QUrl::fromLocalFile(file));
}

void THelpForm::tbPageSourceChanged(const QUrl& source)
{
    // Keeps the contents in step with whatever loaded the page (a link, back, forward, home): the
    // first item with the same file name is selected, otherwise the selection is cleared.
    const QString page = QFileInfo(source.toLocalFile()).fileName();
    for (int i = 0; i < lbContents->count(); ++i) {
        if (lbContents->item(i)->data(Qt::UserRole).toString() == page) {
            lbContents->setCurrentRow(i);
            return;
        }
    }
    lbContents->clearSelection();
}

void THelpForm::lbContentsClick()
{
    // The stored page name goes through the book again, so the browser always gets the full path.
    if (QListWidgetItem* item = lbContents->currentItem())
        ShowPage(FBook.PageFile(item->data(Qt::UserRole).toString()));
}
