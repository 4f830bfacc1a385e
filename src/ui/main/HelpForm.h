#pragma once

#include "base/HelpBook.h"

#include <QWidget>

class QListWidget;
class QPushButton;
class QTextBrowser;
class QUrl;

/// The help window: the contents on the left, the page on the right, with back, forward and the default
/// page. One at a time, opened by ShowHelp and kept until it is closed. Window thread only.
class THelpForm : public QWidget
{
    Q_OBJECT
public:
    /// Shows the help at the page (the default page when empty), over the owner's window, reusing the help
    /// window already open there. A damaged or missing help folder shows the damaged-help message instead;
    /// false then.
    static bool ShowHelp(QWidget* owner, const QString& page = QString());
    /// The help window open now; null when none is.
    static THelpForm* Current();
    /// Where the help pages are; empty for the program's own help folder. For tests.
    static void SetHelpFolder(const QString& folder);
    static QString HelpFolder();

    /// The page shown now, as a file name within the help folder.
    QString CurrentPage() const;

private:
    THelpForm(const THelpBook& book, QWidget* parent);
    void ShowPage(const QString& file);
    void tbPageSourceChanged(const QUrl& source);
    void lbContentsClick();

    THelpBook FBook;
    QListWidget* lbContents = nullptr;
    QTextBrowser* tbPage = nullptr;
    QPushButton* btnBack = nullptr;
    QPushButton* btnForward = nullptr;
    QPushButton* btnHome = nullptr;
};
