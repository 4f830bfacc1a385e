#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class QFileSystemWatcher;
class QTimer;

/// Watches one folder (the browser's downloads) for order exports and item reports that appear in it, and
/// hands each one on once its download has finished: its size and modification time have stayed the same for
/// SettleMs, it carries no partial-download name (*.crdownload, *.part, *.download, *.tmp, .~lock…) and no
/// such sibling is still being written beside it, and TCSVReader::CheckFileFormat accepts it.
///
/// What was handed on or found to be no order export is remembered (path, size, modification time) in a small
/// memory file, so a file is never handed on twice, also across runs; a file that changes afterwards is a new
/// file. Files older than the first time the folder was watched are left alone: switching the watch on does
/// not import a downloads folder's history. The memory keeps the KeptEntries newest entries; dropping one
/// moves that time past it, so a dropped file is not taken for new.
///
/// The folder is read on every change QFileSystemWatcher reports and by a periodic scan as a fallback (a
/// network folder reports nothing); tests call Scan themselves with a clock of their own.
/// Window thread only: Scan checks the files' headers on the thread it runs on.
class TFolderWatch : public QObject
{
    Q_OBJECT
public:
    /// How long a file's size and time must stay the same before it counts as downloaded.
    static constexpr qint64 SettleMs = 3000;
    /// Scans while a file is waiting to settle, and when nothing is.
    static constexpr int BusyScanMs = 1000;
    static constexpr int IdleScanMs = 30000;
    static constexpr int KeptEntries = 200;

    /// What the handler says of a file handed to it.
    enum THandled {
        fhTaken, ///< done with: remembered, never handed on again
        fhLater, ///< cannot be taken now (another import is running): handed on again at a later scan
    };
    using THandler = std::function<THandled(const QString& fileName)>;

    /// Watches folder, remembering in memoryFile (none when empty: nothing is remembered across runs).
    TFolderWatch(const QString& folder, const QString& memoryFile, QObject* parent = nullptr);
    ~TFolderWatch() override;

    void SetClock(std::function<QDateTime()> now) { FNow = std::move(now); }
    /// Called with each finished order export, on the thread of Scan.
    void SetHandler(THandler handler) { FHandler = std::move(handler); }

    /// Reads the memory file and begins watching: the file system's notices and the periodic scan.
    void Start();
    void Stop();
    bool Active() const { return FActive; }

    /// Looks at the folder once: notes new and changed files, and hands on those that have settled.
    void Scan();

    /// Whether the name is one a browser or an office program gives a file while it is still being written.
    static bool IsPartialName(const QString& fileName);
    /// The memory file beside the settings file.
    static QString MemoryFileBeside(const QString& configFile);

    QString Folder() const { return FFolder; }
    /// Why the memory could not be written, the last time it failed; empty when it was.
    QString MemoryError() const { return FMemoryError; }

private:
    struct TSeen
    {
        qint64 Size = -1;
        qint64 Modified = 0; ///< ms since the epoch
        qint64 Stamp = 0; ///< when the file came to be here (the latest of its times), ms since the epoch
    };
    struct TWaiting
    {
        TSeen File;
        QDateTime StableSince;
    };

    void LoadMemory();
    void SaveMemory();
    void Remember(const QString& path, const TSeen& seen);
    bool Remembered(const QString& path, const TSeen& seen) const;
    /// The next scan's time: soon while a file waits, else the fallback's interval.
    void Schedule();
    QDateTime Now() const;

    QString FFolder;
    QString FMemoryFile;
    std::function<QDateTime()> FNow;
    THandler FHandler;
    QFileSystemWatcher* FWatcher = nullptr;
    QTimer* FTimer = nullptr;
    bool FActive = false;
    bool FScanning = false;
    bool FLoaded = false;
    bool FMemoryChanged = false;
    qint64 FSince = 0; ///< files that came before this time are not new
    QHash<QString, TSeen> FMemory; ///< remembered files by path
    QHash<QString, TWaiting> FWaiting; ///< files seen, not yet settled, by path
    QString FMemoryError;
};
