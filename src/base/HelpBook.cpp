/*
 * Finds help pages in a folder by reading its contents.txt index afresh on each call and checking
 * that the page file opens; a window's help context maps to a page name.
 */
#include "HelpBook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

const QString THelpBook::DefaultPage = QStringLiteral("index.htm");
const QString THelpBook::ImportPage = QStringLiteral("exportfromtaobao.htm");
const QString THelpBook::DamagedMessage = QStringLiteral("帮助文件已经损坏!请联系开发者.");
const QString THelpBook::Caption = QStringLiteral("帮助");

namespace {
/// The import window's help button (its help context).
constexpr int kImportHelpContext = 10100;
} // namespace

THelpBook::THelpBook(const QString& folder)
    : FFolder(folder)
{ }

QList<THelpBook::TEntry> THelpBook::Contents() const
{
    QList<TEntry> entries;
    QFile file(QDir(FFolder).filePath(QStringLiteral("contents.txt")));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return entries;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const int tab = int(line.indexOf(QLatin1Char('\t')));
        // Lines without a tab, or with nothing before it, are skipped; e.g. "index.htm\tStart"
        // gives page index.htm, title Start.
        if (tab <= 0)
            continue;
        entries.append({line.left(tab).trimmed(), line.mid(tab + 1).trimmed()});
    }
    return entries;
}

QString THelpBook::PageFile(const QString& page) const
{
    // A missing or empty contents file counts as damaged help, so even an existing page is
    // refused.
    if (Contents().isEmpty())
        return QString();
    const QString path = QDir(FFolder).filePath(page.isEmpty() ? DefaultPage : page);
    QFile file(path);
    // The page must be a regular file that opens for reading; a folder of that name is refused.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return QString();
    return QFileInfo(path).absoluteFilePath();
}

QString THelpBook::PageForContext(int helpContext)
{
    return helpContext == kImportHelpContext ? ImportPage : QString();
}
