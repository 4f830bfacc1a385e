#include "InputFile.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QMutex>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::atomic<int> firstReadTimeout {60000};

/// A non-regular file left open by a header check for the import run that follows it.
struct TParkedFile
{
    QString Name;
    std::unique_ptr<QFile> File;
    QByteArray Read;
};

QMutex parkedLock;

TParkedFile& parkedFile()
{
    static TParkedFile parked;
    return parked;
}
} // namespace

TInputFile::TInputFile() = default;
TInputFile::~TInputFile() = default;

void TInputFile::SetLimits(qint64 blockBytes, qint64 keepBytes)
{
    FBlockBytes = blockBytes;
    FKeepBytes = keepBytes;
}

void TInputFile::SetFirstReadTimeout(int milliseconds)
{
    firstReadTimeout = milliseconds;
}

bool TInputFile::Open(const QString& fileName, QByteArray& first)
{
    FFileName = fileName;
    FFile.reset();
    FError.clear();
    FRead.clear();
    FKeepsRead = false;
    first.clear();

    const QByteArray path = QFile::encodeName(fileName);
    struct stat info;
    FRegular = ::stat(path.constData(), &info) != 0
        || !(S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode) || S_ISSOCK(info.st_mode));
    if (FRegular) {
        FFile = std::make_unique<QFile>(fileName);
        if (!FFile->open(QIODevice::ReadOnly)) {
            // The common causes in the seller's words; the system's own text (English on many systems) else.
            const QFileInfo file(fileName);
            if (!file.exists())
                FError = QStringLiteral("文件不存在");
            else if (file.isDir())
                FError = QStringLiteral("这是一个文件夹, 不是文件");
            else if (!file.isReadable())
                FError = QStringLiteral("没有读取这个文件的权限");
            else
                FError = FFile->errorString();
            return false;
        }
        return Read(first);
    }
    {
        QMutexLocker locker(&parkedLock);
        TParkedFile& parked = parkedFile();
        if (parked.File && parked.Name == fileName) {
            FFile = std::move(parked.File);
            first = std::move(parked.Read);
            parked = TParkedFile();
        }
    }
    if (!FFile && !OpenNonRegular(path, first))
        return false;
    // It can be read only once: keep what the first record needs, so that HandOver can pass it on.
    FKeepsRead = true;
    FRead = first;
    return true;
}

bool TInputFile::OpenNonRegular(const QByteArray& path, QByteArray& first)
{
    // Opened without blocking, so that a pipe nobody writes to yet cannot hold the open either.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        FError = qt_error_string(errno);
        return false;
    }
    const int timeout = firstReadTimeout;
    QDeadlineTimer deadline(timeout);
    pollfd wait {fd, POLLIN, 0};
    int ready;
    do
        ready = ::poll(&wait, 1, int(deadline.remainingTime()));
    while (ready < 0 && errno == EINTR);
    if (ready <= 0) {
        FError =
            ready == 0 ? QStringLiteral("等待了%1秒, 没有读到任何数据").arg(timeout / 1000.0) : qt_error_string(errno);
        ::close(fd);
        return false;
    }
    // The writer has started: from here on a read waits for it like any read of a pipe.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        FError = qt_error_string(errno);
        ::close(fd);
        return false;
    }
    FFile = std::make_unique<QFile>();
    if (!FFile->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        FError = FFile->errorString();
        FFile.reset();
        ::close(fd);
        return false;
    }
    return Read(first);
}

bool TInputFile::Read(QByteArray& bytes)
{
    bytes = FFile->read(FBlockBytes);
    if (bytes.isNull() && FFile->error() != QFileDevice::NoError) {
        FError = FFile->errorString();
        return false;
    }
    if (FKeepsRead) {
        FRead += bytes;
        // More than a header that passes the check can take: this file will not be handed over.
        if (FRead.size() > FKeepBytes)
            ForgoHandOver();
    }
    return true;
}

void TInputFile::ForgoHandOver()
{
    FKeepsRead = false;
    FRead.clear();
}

void TInputFile::HandOver()
{
    if (FRegular || !FFile || !FKeepsRead)
        return;
    QMutexLocker locker(&parkedLock);
    TParkedFile& parked = parkedFile();
    parked.Name = FFileName;
    parked.File = std::move(FFile);
    parked.Read = std::move(FRead);
    FKeepsRead = false;
}
