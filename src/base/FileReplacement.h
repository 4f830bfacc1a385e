#pragma once

#include <QFile>
#include <QString>

/// A file written beside its target under a temporary name that carries the process id
/// (".<name>.<pid>.tmp") and renamed into place only when every byte reached the disk: a write that fails
/// (a full disk, a file size limit), a run that stops, or an object destroyed before Commit leaves any older
/// file of the target's name as it was and removes the temporary one.
/// Write through Device() (a byte stream, or the device a QPdfWriter paints into). One thread.
class TFileReplacement
{
public:
    explicit TFileReplacement(const QString& target);
    ~TFileReplacement() { Discard(); }
    TFileReplacement(const TFileReplacement&) = delete;
    TFileReplacement& operator=(const TFileReplacement&) = delete;

    /// The temporary name of a target for this process.
    static QString TemporaryName(const QString& target);
    /// Removes the temporary files of this target that a killed run left (their process is no longer running).
    static void RemoveLeftovers(const QString& target);
    /// Puts a finished temporary file in place of the target at once: a reader sees the older file or the new
    /// one, never a part.
    static bool Replace(const QString& temporary, const QString& target);
    /// Writes a small file whole in one go (settings, logs): through a link to the file it points to, keeping
    /// an older file's permissions. False, with *error, when any step fails; the older file stays as it was.
    static bool WriteWhole(const QString& target, const QByteArray& data, QString* error = nullptr);

    /// Creates the temporary file, first removing those of the same target that a killed run left (their
    /// process is no longer running); false, with the reason in ErrorText, when it cannot.
    bool Open();
    /// The open temporary file; writes that fail are found by Finish.
    QFile* Device() { return &FFile; }
    /// Flushes, syncs and closes the temporary file, checking every step; false (and the temporary file
    /// removed) when any write failed. Commit finishes too; a set of files is finished before any is renamed.
    bool Finish();
    /// Finishes, then renames the temporary file to the target; false, with the reason, when either fails.
    bool Commit();
    /// Removes the temporary file; the target is not touched.
    void Discard();

    QString Target() const { return FTarget; }
    QString ErrorText() const { return FErrorText; }

private:
    bool Fail(const QString& reason);

    QString FTarget;
    QFile FFile;
    bool FOpened = false;
    bool FFinished = false;
    QString FErrorText;
};
