#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

class TConfig;

/// One backup of the orders database in the backup folder.
struct TBackupEntry
{
    QString File;
    QDateTime Time; ///< when it was made, from its name
    qint64 Size = 0;
    int Orders = -1; ///< orders of the current shop in it; -1 when it cannot be read
};

/// Copies of the orders database, made with SQLite's online backup (a consistent copy even while another
/// process writes) into a backup folder ("备份" beside the database unless the settings name another, so it
/// can be another disk), named by the time they were made ("Orders_1-20261213-093005.dat"), the newest
/// `Keep` kept. Each copy is written under a temporary name that carries the process id and renamed into
/// place whole; what a killed run left is removed by the next one. The copies hold the buyers' personal data
/// just as the database does.
/// Threads: any, one object per thread; each call opens connections of its own.
class TStoreBackup
{
public:
    enum TResult {
        brDone,
        brSkipped, ///< nothing to do: today's backup exists, or there is no database file yet
        brNoRoom, ///< the backup folder's disk lacks room for a copy; nothing written
        brFailed, ///< the database could not be read (damaged, missing); nothing left behind
        brWriteFailed, ///< the copy could not be written (a full disk, no rights); nothing left behind
    };
    static constexpr int DefaultKeep = 7;

    explicit TStoreBackup(const QString& databaseFile);

    /// "备份" beside the database file.
    static QString DefaultFolder(const QString& databaseFile);
    /// [Quillmark] BackupFolder (a folder name; relative to the database's folder) and BackupKeep.
    void UseSettings(const TConfig& config);
    void SetFolder(const QString& folder) { FFolder = folder; }
    void SetKeep(int keep) { FKeep = keep; }
    QString Folder() const { return FFolder; }
    int Keep() const { return FKeep; }
    /// Tests: the free bytes of the folder's disk (QStorageInfo otherwise).
    void SetFreeSpaceProbe(std::function<qint64(const QString&)> probe) { FFreeSpace = std::move(probe); }

    /// A backup now, then the oldest ones beyond Keep removed.
    TResult Make(const QDateTime& now = QDateTime::currentDateTime());
    /// At most one a day, before the day's first change: Make unless a backup of `now`'s day is there.
    TResult MakeDaily(const QDateTime& now = QDateTime::currentDateTime());
    /// Writes a copy of the database to exactly that file (replacing it whole, or leaving it as it was).
    TResult MakeTo(const QString& target);
    /// The backups in the folder, newest first, with their order counts when `countOrders`.
    QList<TBackupEntry> List(bool countOrders = true) const;
    /// Puts the content of a backup (or any copy of the database) into the database, for every connection
    /// at once; the current content is first kept as one more backup (a plain copy of the file when it is
    /// too damaged to be read). False, with ErrorText, when the backup cannot be read or the database
    /// written; the database is then as it was.
    bool Restore(const QString& backupFile, const QDateTime& now = QDateTime::currentDateTime());

    /// The last backup made.
    QString MadeFile() const { return FMadeFile; }
    /// Why the last call failed or skipped for lack of room.
    QString ErrorText() const { return FErrorText; }
    /// The last call found too little room on the backup's disk.
    bool LackedRoom() const { return FLackedRoom; }

private:
    QString BackupName(const QDateTime& time) const;
    bool HasRoom(qint64 needed);
    void RemoveOld();
    void RemoveLeftovers() const;

    QString FDatabaseFile;
    QString FFolder;
    int FKeep = DefaultKeep;
    std::function<qint64(const QString&)> FFreeSpace;
    QString FMadeFile;
    QString FErrorText;
    bool FLackedRoom = false;
};
