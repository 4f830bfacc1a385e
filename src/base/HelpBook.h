#pragma once

#include <QList>
#include <QString>

/// The help the program ships: a folder of HTML pages and a contents file ("contents.txt", UTF-8, one
/// line per entry: the page's file name, a tab, its title), the default page "index.htm" first.
/// Reads the folder afresh on every call. Any thread.
class THelpBook
{
public:
    struct TEntry
    {
        QString Page;
        QString Title;
    };

    static const QString DefaultPage; ///< "index.htm"
    static const QString ImportPage; ///< "exportfromtaobao.htm": exporting orders from the seller centre
    static const QString DamagedMessage; ///< "帮助文件已经损坏!请联系开发者."
    static const QString Caption; ///< "帮助"

    explicit THelpBook(const QString& folder);

    QString Folder() const { return FFolder; }
    /// The entries of the contents file; empty when it is missing, unreadable or lists nothing.
    QList<TEntry> Contents() const;
    /// The full path of a page (the default page for an empty name); empty when the help is damaged: no
    /// contents, or the page cannot be read.
    QString PageFile(const QString& page) const;
    /// The page a window's help context asks for; empty (the default page) for any other context.
    static QString PageForContext(int helpContext);

private:
    QString FFolder;
};
