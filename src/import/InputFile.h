#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QString>
#include <memory>

/// The bytes of an export file, a block at a time. A regular file is opened and read as it is. A pipe,
/// terminal, socket, device or /dev/stdin (`quillmark --import /dev/stdin`) can be read only once: it is opened
/// without waiting for a writer, every read of it waits at most until a deadline the caller gives (its first
/// read at most FirstReadTimeout), and what is read of it is kept so that the header check can hand the open
/// file over to the run that follows (HandOver).
///
/// The hand-over goes through one slot for the whole process, by file name: the header check
/// (TCSVReader::CheckFileFormat) is called without a reader object, and the run that follows is another object
/// that opens its file by name, maybe on another thread, maybe much later (the window checks a file when it is
/// chosen). A window runs one import at a time and the headless import one run, so one slot is enough; a later
/// hand-over replaces an earlier one that nobody took.
///
/// One thread at a time; HandOver and Open of another input may run on any thread.
class TInputFile
{
public:
    TInputFile();
    ~TInputFile();
    TInputFile(const TInputFile&) = delete;
    TInputFile& operator=(const TInputFile&) = delete;

    /// The size of the blocks Read gives and how much of a non-regular file may be kept for a hand-over;
    /// before Open.
    void SetLimits(qint64 blockBytes, qint64 keepBytes);
    /// Opens the file and reads its first block into `first`. A non-regular file that an earlier input handed
    /// over is taken with everything that input read of it, which `first` then holds (maybe more than a block).
    /// False, with ErrorString, when the file cannot be opened or read.
    bool Open(const QString& fileName, QByteArray& first);
    /// The next block of the file; empty at its end. False, with ErrorString, on a read error, or when a file
    /// that is not a regular one sends nothing before the deadline (TimedOut then says so).
    bool Read(QByteArray& bytes, QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));
    /// The last Read failed because the deadline passed.
    bool TimedOut() const { return FTimedOut; }
    /// Whether the file is a regular one, which can be read again and whose size is known.
    bool IsRegular() const { return FRegular; }
    /// Whether a regular file has been read to its end.
    bool AtEnd() const { return FFile && FFile->atEnd(); }
    /// Bytes read of the file so far, a hand-over's included.
    qint64 Position() const { return FRegular ? (FFile ? FFile->pos() : 0) : FPosition; }
    /// The size of a regular file; 0 for any other.
    qint64 Size() const { return FFile && FRegular ? FFile->size() : 0; }
    QString ErrorString() const { return FError; }

    /// Stops keeping what was read: this file will not be handed over.
    void ForgoHandOver();
    /// Leaves a non-regular file open, with what was read of it, for the next Open of the same name. Does
    /// nothing for a regular file or after ForgoHandOver; this input holds no file afterwards.
    void HandOver();

    /// How long the first read of a file that is not a regular one may wait; 60 s unless changed. For every
    /// input of the process (tests shorten it).
    static void SetFirstReadTimeout(int milliseconds);

private:
    bool OpenNonRegular(const QByteArray& path, QByteArray& first);
    void CloseDescriptor();

    QString FFileName;
    std::unique_ptr<QFile> FFile; ///< a regular file
    int FFd = -1; ///< any other file, read with the system's calls so that no read waits past its deadline
    qint64 FPosition = 0; ///< bytes read of a non-regular file
    bool FRegular = true;
    bool FTimedOut = false;
    QByteArray FRead; ///< what was read of a non-regular file, while it may still be handed over
    bool FKeepsRead = false;
    qint64 FBlockBytes = 256 * 1024;
    qint64 FKeepBytes = 0;
    QString FError;
};
