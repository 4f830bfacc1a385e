#pragma once

#include <QStandardPaths>
#include <QString>

/// Where the About window's links lead; settings may change every one of them.
struct TContactLinks
{
    QString ProductUrl = QStringLiteral("https://www.example.com/quillmark/");
    QString SupportQQ = QStringLiteral("10000");
    QString SupportWangWang = QStringLiteral("quillmark-support");
    QString QQChatEndpoint = QStringLiteral("https://chat.example.com/msgrd");
    QString WangWangChatEndpoint = QStringLiteral("https://im.example.com/msg.ww");
};

/// The application-wide operations that need no desktop: title and version, folders and files, the
/// single-instance guard, web addresses as text. Stateless apart from the folder override of tests and the
/// contact links that start-up sets from the settings. TUtils2 adds the desktop operations.
class TAppCore
{
public:
    /// True when another copy of the program holds the per-user lock. The first call takes the lock when
    /// it is free and keeps it until the process ends; a lock left by a crashed copy is taken over.
    static bool IsAppRunning();
    /// Where the lock lives; for tests and for the message of the headless import.
    static QString LockFileName();
    /// Gives the lock taken by IsAppRunning up and removes its file; the program calls it when it ends
    /// normally. Nothing happens when this process holds no lock.
    static void ReleaseAppLock();

    static QString GetAppTitle() { return QStringLiteral("Quillmark"); }
    static QString GetAppVersion() { return QStringLiteral("1.1"); }

    static QString GetSpecialFolder(QStandardPaths::StandardLocation location);
    /// The user's documents folder, always ending in a separator.
    static QString GetDocumentsFolder();
    /// The folder of the running executable, always ending in a separator.
    static QString GetProgramFolder();
    /// A folder of files the program ships (help, report templates): beside the executable when it runs
    /// where it was built (or from a folder installed as a whole), else in the installed data folder
    /// (<prefix>/share/quillmark/<name> for <prefix>/bin/quillmark). Without a trailing separator.
    static QString GetResourceFolder(const QString& name);
    static QString FindResourceFolder(const QString& programFolder, const QString& name);
    /// The default database file: documents folder + "Orders_1.dat".
    static QString GetDatabaseFile();
    /// The file named by the DataSource setting when it names an existing file, else GetDatabaseFile().
    static QString ChooseDatabaseFile(const QString& dataSource);
    /// Tests point the documents folder somewhere harmless; empty restores the real one.
    static void SetDocumentsFolderOverride(const QString& folder);

    /// An address that is still the shipped placeholder (a host under example.com, .net or .org, or none):
    /// links to it are not shown.
    static bool IsPlaceholderUrl(const QString& address);
    /// Whether OpenUrl would hand the address on: it decodes and holds no "%00".
    static bool IsOpenableUrl(const QString& address);
    /// Percent-decoding: "%XX" is one byte, "+" a space, everything else as it is; the bytes are UTF-8.
    /// On a malformed text returns an empty text and sets *error (when given) to the reason.
    static QString URLDecode(const QString& text, QString* error = nullptr);

    /// Window thread, at start-up (before any window reads them).
    static void SetContactLinks(const TContactLinks& links);
    static TContactLinks ContactLinks();
    static QString ProductUrl();
    static QString QQChatUrl();
    static QString WangWangChatUrl();
};
