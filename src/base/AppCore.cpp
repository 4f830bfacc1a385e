/*
 * Implements TAppCore's application-wide helpers: a per-user single-instance lock, folder and
 * resource lookups, the database file choice, percent-decoding and the address checks built on it,
 * and the support contact links. Its state lives in three file-scope globals: the documents-folder
 * override, the held lock and the contact links. IsAppRunning takes the lock on its first
 * successful call and ReleaseAppLock gives it up. The chat and product addresses are built from
 * whatever SetContactLinks last stored, so they stay empty until it has been called.
 */
#include "AppCore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QUrlQuery>
#include <memory>

#ifndef QM_RELATIVE_DATA_DIR
// Relative to the program folder; FindResourceFolder falls back to it when no folder of the name
// sits beside the executable, e.g. bin/../share/quillmark/NAME.
#define QM_RELATIVE_DATA_DIR "../share/quillmark"
#endif

namespace {
QString gDocumentsOverride;
// Held from the first IsAppRunning until ReleaseAppLock, like a named mutex.
std::unique_ptr<QLockFile> gAppLock;
TContactLinks gContactLinks;

// Converts to forward slashes and appends one when missing, so callers can join file names
// directly: "C:\Docs" becomes "C:/Docs/".
QString withSeparator(const QString& folder)
{
    QString f = QDir::fromNativeSeparators(folder);
    if (!f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return f;
}

// Value of one hex digit in either case; -1 for anything else, which URLDecode treats as
// malformed.
int hexValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}
} // namespace

QString TAppCore::LockFileName()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    QString name = QStringLiteral("quillmark_mutx_1.0.lock");
    if (folder.isEmpty()) {
        // No per-user runtime folder: the shared temporary folder, with the user in the name.
        folder = QDir::tempPath();
        name = QStringLiteral("quillmark_mutx_1.0-%1.lock")
                   .arg(qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME")));
    }
    return QDir(folder).filePath(name);
}

bool TAppCore::IsAppRunning()
{
    // The process already holding the lock is the running copy, so it never reports another.
    if (gAppLock)
        return false;
    auto candidate = std::make_unique<QLockFile>(LockFileName());
    // Only a dead owner makes a lock stale: a copy may run for weeks.
    candidate->setStaleLockTime(0);
    // A zero timeout returns at once instead of waiting; on success the lock is kept for the rest
    // of the process or until ReleaseAppLock.
    if (candidate->tryLock(0)) {
        gAppLock = std::move(candidate);
        return false;
    }
    // A lock that cannot even be created (no folder, no rights) must not keep the user out.
    return candidate->error() == QLockFile::LockFailedError;
}

void TAppCore::ReleaseAppLock()
{
    // QLockFile removes its file when it unlocks.
    gAppLock.reset();
}

QString TAppCore::FindResourceFolder(const QString& programFolder, const QString& name)
{
    const QDir program(programFolder);
    const QString beside = QDir::cleanPath(program.filePath(name));
    const QString installed =
        QDir::cleanPath(program.filePath(QStringLiteral(QM_RELATIVE_DATA_DIR) + QLatin1Char('/') + name));
    // The folder beside the executable wins whenever it exists, and is also the answer when
    // neither exists.
    if (!QFileInfo(beside).isDir() && QFileInfo(installed).isDir())
        return installed;
    return beside;
}

QString TAppCore::GetResourceFolder(const QString& name)
{
    return FindResourceFolder(GetProgramFolder(), name);
}

QString TAppCore::GetSpecialFolder(QStandardPaths::StandardLocation location)
{
    return QStandardPaths::writableLocation(location);
}

QString TAppCore::GetDocumentsFolder()
{
    if (!gDocumentsOverride.isEmpty())
        return withSeparator(gDocumentsOverride);
    QString folder = GetSpecialFolder(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    return withSeparator(folder);
}

void TAppCore::SetDocumentsFolderOverride(const QString& folder)
{
    gDocumentsOverride = folder;
}

QString TAppCore::GetProgramFolder()
{
    return withSeparator(QCoreApplication::applicationDirPath());
}

QString TAppCore::GetDatabaseFile()
{
    return GetDocumentsFolder() + QStringLiteral("Orders_1.dat");
}

QString TAppCore::ChooseDatabaseFile(const QString& dataSource)
{
    // A DataSource naming a folder or a missing file falls back to the default, e.g. an empty
    // setting gives the documents folder + Orders_1.dat.
    if (!dataSource.isEmpty() && QFileInfo(dataSource).isFile())
        return dataSource;
    return GetDatabaseFile();
}

QString TAppCore::URLDecode(const QString& text, QString* error)
{
    QByteArray bytes;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('%')) {
            // A '%' needs two characters after it: in "ab%4" the '%' is at 2, the size is 4, 4 >=
            // 4, so it fails.
            if (i + 2 >= text.size()) {
                if (error)
                    *error = QStringLiteral("Invalid URL-encoded string passed to URLDecode.");
                return QString();
            }
            const int hi = hexValue(text.at(i + 1));
            const int lo = hexValue(text.at(i + 2));
            if (hi < 0 || lo < 0) {
                if (error)
                    *error = QStringLiteral("Invalid HEX digits in string passed to URLDecode.");
                return QString();
            }
            // E.g. "%E4" gives 14 * 16 + 4 = 228; bytes of one multi-byte UTF-8 character arrive
            // over consecutive escapes and are decoded together at the end.
            bytes.append(char(hi * 16 + lo));
            i += 2;
        } else if (c == QLatin1Char('+')) {
            bytes.append(' ');
        } else {
            // Plain characters are re-encoded as UTF-8 so they join the escaped bytes in one byte
            // stream.
            bytes.append(QString(c).toUtf8());
        }
    }
    if (error)
        error->clear();
    return QString::fromUtf8(bytes);
}

bool TAppCore::IsOpenableUrl(const QString& address)
{
    QString error;
    URLDecode(address, &error);
    // The decoded text is discarded; only whether decoding succeeded counts, along with refusing
    // an encoded zero byte and blank addresses.
    return error.isEmpty() && !address.contains(QLatin1String("%00")) && !address.trimmed().isEmpty();
}

bool TAppCore::IsPlaceholderUrl(const QString& address)
{
    const QString host = QUrl::fromUserInput(address.trimmed()).host().toLower();
    for (const char* reserved : {"example.com", "example.net", "example.org"})
        if (host == QLatin1String(reserved) || host.endsWith(QLatin1Char('.') + QLatin1String(reserved)))
            return true;
    return host.isEmpty();
}

void TAppCore::SetContactLinks(const TContactLinks& links)
{
    gContactLinks = links;
}

TContactLinks TAppCore::ContactLinks()
{
    return gContactLinks;
}

QString TAppCore::ProductUrl()
{
    return gContactLinks.ProductUrl;
}

QString TAppCore::QQChatUrl()
{
    // The support id is percent-encoded before joining; an empty endpoint leaves only the query
    // part.
    return gContactLinks.QQChatEndpoint + QStringLiteral("?v=3&uin=")
        + QString::fromLatin1(QUrl::toPercentEncoding(gContactLinks.SupportQQ)) + QStringLiteral("&site=qq&menu=yes");
}

QString TAppCore::WangWangChatUrl()
{
    return gContactLinks.WangWangChatEndpoint + QStringLiteral("?v=2&uid=")
        + QString::fromLatin1(QUrl::toPercentEncoding(gContactLinks.SupportWangWang))
        + QStringLiteral("&site=cntaobao&s=1");
}
