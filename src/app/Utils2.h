#pragma once

#include <QStandardPaths>
#include <QString>

/// Application-wide operations: title and version, folders and files, the single-instance guard,
/// the clipboard, the file manager and web addresses. Stateless apart from test overrides of the folders.
/// The clipboard, file-manager and web operations need a running QGuiApplication and the window thread
/// (OpenUrlAsync may be called from the window thread and runs OpenUrl elsewhere).
class TUtils2
{
public:
    /// True when another copy of the program holds the per-user lock. The first call takes the lock when
    /// it is free and keeps it until the process ends; a lock left by a crashed copy is taken over.
    static bool IsAppRunning();
    /// Where the lock lives; for tests and for the message of the headless import.
    static QString LockFileName();

    static QString GetAppTitle() { return QStringLiteral("Quillmark"); }
    static QString GetAppVersion() { return QStringLiteral("1.1"); }

    static QString GetSpecialFolder(QStandardPaths::StandardLocation location);
    /// The user's documents folder, always ending in a separator.
    static QString GetDocumentsFolder();
    /// The folder of the running executable, always ending in a separator.
    static QString GetProgramFolder();
    /// The default database file: documents folder + "Orders_1.dat".
    static QString GetDatabaseFile();
    /// The file named by the DataSource setting when it names an existing file, else GetDatabaseFile().
    static QString ChooseDatabaseFile(const QString& dataSource);
    /// Tests point the documents folder somewhere harmless; empty restores the real one.
    static void SetDocumentsFolderOverride(const QString& folder);

    static void CopyTextToClipboard(const QString& text);
    /// Opens the file manager with the file selected where the desktop supports it, else its folder.
    /// False for a missing file.
    static bool ShowFileInExplorer(const QString& filePath);
    /// Opens a web address in the user's browser; refused when URLDecode fails or it contains "%00".
    static bool OpenUrl(const QString& address);
    static void OpenUrlAsync(const QString& address);
    /// Whether OpenUrl would hand the address on.
    static bool IsOpenableUrl(const QString& address);

    /// Percent-decoding: "%XX" is one byte, "+" a space, everything else as it is; the bytes are UTF-8.
    /// On a malformed text returns an empty text and sets *error (when given) to the reason.
    static QString URLDecode(const QString& text, QString* error = nullptr);

    static QString ProductUrl();
    static QString QQChatUrl();
    static QString WangWangChatUrl();
    static void OpenWebsite();
    static void OpenQQChat();
    static void OpenWangWangChat();
};
