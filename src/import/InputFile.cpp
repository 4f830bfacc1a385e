#include "InputFile.h"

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
    int Fd = -1;
    qint64 Position = 0;
    QByteArray Read;
};

QMutex parkedLock;

TParkedFile& parkedFile()
{
    static TParkedFile parked;
    return parked;
}

/// The system's reasons in the seller's words: its own texts are English on many systems.
QString systemErrorText(int error)
{
    switch (error) {
    case ENOENT:
        return QStringLiteral("文件不存在");
    case EACCES:
    case EPERM:
        return QStringLiteral("没有读取这个文件的权限");
    case EISDIR:
        return QStringLiteral("这是一个文件夹, 不是文件");
    case EIO:
        return QStringLiteral("读取时设备出错(磁盘或U盘可能有问题)");
    case ENXIO:
    case ENODEV:
        return QStringLiteral("这个设备无法读取");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("系统打开的文件太多");
    default:
        return QStringLiteral("系统错误(错误号%1)").arg(error);
    }
}

QString seconds(int milliseconds)
{
    return QString::number(milliseconds / 1000.0);
}
} // namespace

TInputFile::TInputFile() = default;

TInputFile::~TInputFile()
{
    CloseDescriptor();
}

void TInputFile::CloseDescriptor()
{
    if (FFd >= 0)
        ::close(FFd);
    FFd = -1;
}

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
    CloseDescriptor();
    FPosition = 0;
    FError.clear();
    FTimedOut = false;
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
            const QFileInfo file(fileName);
            if (!file.exists())
                FError = systemErrorText(ENOENT);
            else if (file.isDir())
                FError = systemErrorText(EISDIR);
            else if (!file.isReadable())
                FError = systemErrorText(EACCES);
            else
                FError = QStringLiteral("无法打开这个文件");
            FFile.reset();
            return false;
        }
        return Read(first);
    }
    {
        QMutexLocker locker(&parkedLock);
        TParkedFile& parked = parkedFile();
        if (parked.Fd >= 0 && parked.Name == fileName) {
            FFd = parked.Fd;
            FPosition = parked.Position;
            first = std::move(parked.Read);
            parked = TParkedFile();
        }
    }
    if (FFd < 0 && !OpenNonRegular(path, first))
        return false;
    // It can be read only once: keep what the first record needs, so that HandOver can pass it on.
    FKeepsRead = true;
    FRead = first;
    return true;
}

bool TInputFile::OpenNonRegular(const QByteArray& path, QByteArray& first)
{
    // Opened without blocking, so that a pipe nobody writes to yet cannot hold the open either; it stays so,
    // and every read waits in poll() for as long as its deadline allows.
    FFd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (FFd < 0) {
        FError = systemErrorText(errno);
        return false;
    }
    const int timeout = firstReadTimeout;
    if (Read(first, QDeadlineTimer(timeout)))
        return true;
    if (FTimedOut)
        FError = QStringLiteral("等待了%1秒, 没有读到任何数据").arg(seconds(timeout));
    CloseDescriptor();
    return false;
}

bool TInputFile::Read(QByteArray& bytes, QDeadlineTimer deadline)
{
    FTimedOut = false;
    if (FRegular) {
        bytes = FFile->read(FBlockBytes);
        if (bytes.isNull() && FFile->error() != QFileDevice::NoError) {
            FError = QStringLiteral("读取文件时出错(磁盘或U盘可能有问题)");
            return false;
        }
    } else {
        // Wait first: a pipe opened without blocking reads as ended until its writer has come.
        bytes.resize(FBlockBytes);
        for (;;) {
            pollfd wait {FFd, POLLIN, 0};
            const int ready = ::poll(&wait, 1, deadline.isForever() ? -1 : int(deadline.remainingTime()));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready < 0) {
                FError = systemErrorText(errno);
                bytes.clear();
                return false;
            }
            if (ready == 0) {
                FTimedOut = true;
                FError = QStringLiteral("等待数据超时");
                bytes.clear();
                return false;
            }
            const ssize_t got = ::read(FFd, bytes.data(), size_t(FBlockBytes));
            if (got >= 0) {
                bytes.resize(qsizetype(got));
                FPosition += got;
                break;
            }
            if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
                FError = systemErrorText(errno);
                bytes.clear();
                return false;
            }
        }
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
    if (FRegular || FFd < 0 || !FKeepsRead)
        return;
    QMutexLocker locker(&parkedLock);
    TParkedFile& parked = parkedFile();
    if (parked.Fd >= 0)
        ::close(parked.Fd);
    parked.Name = FFileName;
    parked.Fd = FFd;
    parked.Position = FPosition;
    parked.Read = std::move(FRead);
    FFd = -1;
    FKeepsRead = false;
}
