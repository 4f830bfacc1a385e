#include "FolderWatch.h"

#include "CSVReader.h"
#include "base/FileReplacement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSet>
#include <QTimer>
#include <algorithm>

namespace {
const QString kSinceKey = QStringLiteral("since");

/// Endings browsers give a download until it is complete.
const QStringList& partialSuffixes()
{
    static const QStringList suffixes {QStringLiteral(".crdownload"), QStringLiteral(".part"),
        QStringLiteral(".partial"), QStringLiteral(".download"), QStringLiteral(".tmp")};
    return suffixes;
}

qint64 msOf(const QDateTime& time)
{
    return time.isValid() ? time.toMSecsSinceEpoch() : 0;
}

/// The import reads CSV texts and xlsx workbooks; nothing else in a downloads folder is looked into.
bool hasOrderSuffix(const QString& name)
{
    return name.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive)
        || name.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive);
}
} // namespace

TFolderWatch::TFolderWatch(const QString& folder, const QString& memoryFile, QObject* parent)
    : QObject(parent)
    , FFolder(folder)
    , FMemoryFile(memoryFile)
{
    FTimer = new QTimer(this);
    FTimer->setSingleShot(true);
    connect(FTimer, &QTimer::timeout, this, &TFolderWatch::Scan);
}

TFolderWatch::~TFolderWatch() = default;

QString TFolderWatch::MemoryFileBeside(const QString& configFile)
{
    if (configFile.isEmpty())
        return QString();
    return QFileInfo(configFile).absoluteDir().filePath(QStringLiteral("quillmark-watched.txt"));
}

bool TFolderWatch::IsPartialName(const QString& fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    // An office program's lock beside a file it has open, and hidden files.
    if (name.startsWith(QLatin1String(".~lock")) || name.startsWith(QLatin1String("~$"))
        || name.startsWith(QLatin1Char('.')))
        return true;
    for (const QString& suffix : partialSuffixes())
        if (name.endsWith(suffix, Qt::CaseInsensitive))
            return true;
    return false;
}

QDateTime TFolderWatch::Now() const
{
    return FNow ? FNow() : QDateTime::currentDateTime();
}

void TFolderWatch::Start()
{
    if (FActive)
        return;
    FActive = true;
    if (!FLoaded)
        LoadMemory();
    if (!FWatcher) {
        FWatcher = new QFileSystemWatcher(this);
        // A change starts a scan at once; the timer then follows the files that are still growing.
        connect(FWatcher, &QFileSystemWatcher::directoryChanged, this, [this] {
            if (FActive)
                FTimer->start(0);
        });
    }
    if (QFileInfo(FFolder).isDir())
        FWatcher->addPath(FFolder);
    FTimer->start(0);
}

void TFolderWatch::Stop()
{
    FActive = false;
    FTimer->stop();
    if (FWatcher && !FWatcher->directories().isEmpty())
        FWatcher->removePaths(FWatcher->directories());
    FWaiting.clear();
}

void TFolderWatch::Schedule()
{
    if (FActive)
        FTimer->start(FWaiting.isEmpty() ? IdleScanMs : BusyScanMs);
}

void TFolderWatch::Scan()
{
    // A handler may run an event loop (a message box); a timer firing in it must not scan over this scan.
    if (FScanning)
        return;
    FScanning = true;
    if (!FLoaded)
        LoadMemory();
    // A folder made after the watch began (a fresh account) is watched once it is there.
    if (FWatcher && FActive && FWatcher->directories().isEmpty() && QFileInfo(FFolder).isDir())
        FWatcher->addPath(FFolder);

    const QDateTime now = Now();
    const QFileInfoList entries = QDir(FFolder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    QSet<QString> names;
    for (const QFileInfo& entry : entries)
        names.insert(entry.fileName());
    QHash<QString, TWaiting> waiting;
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        if (IsPartialName(name) || !hasOrderSuffix(name))
            continue;
        // Firefox writes into name.part beside an empty file of the final name.
        bool beingWritten = false;
        for (const QString& suffix : partialSuffixes())
            beingWritten = beingWritten || names.contains(name + suffix);
        TSeen seen;
        seen.Size = entry.size();
        seen.Modified = msOf(entry.lastModified());
        seen.Stamp = std::max({seen.Modified, msOf(entry.birthTime()), msOf(entry.metadataChangeTime())});
        const QString path = entry.absoluteFilePath();
        if (seen.Stamp < FSince || Remembered(path, seen))
            continue;
        TWaiting wait {seen, now};
        const auto before = FWaiting.constFind(path);
        if (before != FWaiting.constEnd() && before->File.Size == seen.Size && before->File.Modified == seen.Modified)
            wait.StableSince = before->StableSince;
        const bool settled = !beingWritten && wait.StableSince.msecsTo(now) >= SettleMs;
        if (!settled) {
            waiting.insert(path, wait);
            continue;
        }
        // The browser may still hold the file shut to others (Windows): it is tried again later.
        QFile probe(path);
        if (!probe.open(QIODevice::ReadOnly)) {
            waiting.insert(path, TWaiting {seen, now});
            continue;
        }
        probe.close();
        if (TCSVReader::CheckFileFormat(path) && FHandler && FHandler(path) == fhLater) {
            waiting.insert(path, wait);
            continue;
        }
        // Handed on, or no order export: either way it is done with until it changes.
        Remember(path, seen);
    }
    FWaiting = waiting;
    if (FMemoryChanged)
        SaveMemory();
    FScanning = false;
    Schedule();
}

bool TFolderWatch::Remembered(const QString& path, const TSeen& seen) const
{
    const auto found = FMemory.constFind(path);
    return found != FMemory.constEnd() && found->Size == seen.Size && found->Modified == seen.Modified;
}

void TFolderWatch::Remember(const QString& path, const TSeen& seen)
{
    FMemory.insert(path, seen);
    if (FMemory.size() > KeptEntries) {
        // The oldest go; the time moves past them so their files are not taken for new ones.
        QList<QPair<qint64, QString>> byStamp;
        for (auto it = FMemory.constBegin(); it != FMemory.constEnd(); ++it)
            byStamp << qMakePair(it->Stamp, it.key());
        std::sort(byStamp.begin(), byStamp.end());
        for (int i = 0; i < byStamp.size() - KeptEntries; ++i) {
            FSince = std::max(FSince, byStamp[i].first + 1);
            FMemory.remove(byStamp[i].second);
        }
    }
    FMemoryChanged = true;
}

void TFolderWatch::LoadMemory()
{
    FLoaded = true;
    FMemory.clear();
    FSince = 0;
    QFile file(FMemoryFile);
    if (!FMemoryFile.isEmpty() && file.open(QIODevice::ReadOnly)) {
        // since<TAB>ms, then size<TAB>modified<TAB>stamp<TAB>path a line each.
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).chopped(1);
            const QStringList parts = line.split(QLatin1Char('\t'));
            if (parts.size() == 2 && parts[0] == kSinceKey) {
                FSince = parts[1].toLongLong();
            } else if (parts.size() >= 4) {
                TSeen seen;
                seen.Size = parts[0].toLongLong();
                seen.Modified = parts[1].toLongLong();
                seen.Stamp = parts[2].toLongLong();
                FMemory.insert(parts.mid(3).join(QLatin1Char('\t')), seen);
            }
        }
    }
    if (FSince == 0) {
        // The first watch: what the folder holds already is its history, not a new download.
        // A file system stamps files with a coarser clock, a little behind this one.
        FSince = msOf(Now()) - SettleMs;
        SaveMemory();
    }
}

void TFolderWatch::SaveMemory()
{
    if (FMemoryFile.isEmpty())
        return;
    QByteArray data = kSinceKey.toUtf8() + '\t' + QByteArray::number(FSince) + '\n';
    for (auto it = FMemory.constBegin(); it != FMemory.constEnd(); ++it) {
        // A line break in a name would break the file's lines; such a file is remembered for this run only.
        if (it.key().contains(QLatin1Char('\n')))
            continue;
        data += QByteArray::number(it->Size) + '\t' + QByteArray::number(it->Modified) + '\t'
            + QByteArray::number(it->Stamp) + '\t' + it.key().toUtf8() + '\n';
    }
    FMemoryChanged = false;
    QString error;
    FMemoryError = TFileReplacement::WriteWhole(FMemoryFile, data, &error) ? QString() : error;
}
