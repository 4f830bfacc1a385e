#include "StoreCheck.h"

#include "Sqlite.h"
#include "base/FileReplacement.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringList>

namespace {
/// What this process found of each file, by absolute name.
QMutex& foundMutex()
{
    static QMutex mutex;
    return mutex;
}

QHash<QString, TStoreCheck::TState>& foundStates()
{
    static QHash<QString, TStoreCheck::TState> states;
    return states;
}

QString fileKey(const QString& databaseFile)
{
    return QFileInfo(databaseFile).absoluteFilePath();
}

void noteFound(const QString& databaseFile, TStoreCheck::TState state)
{
    QMutexLocker locker(&foundMutex());
    foundStates().insert(fileKey(databaseFile), state);
}

TStoreCheck::TState foundState(const QString& databaseFile)
{
    QMutexLocker locker(&foundMutex());
    return foundStates().value(fileKey(databaseFile), TStoreCheck::csUnknown);
}

/// The file as it is now: its size and time and its log's size; empty when it does not exist.
QString stampOf(const QString& databaseFile)
{
    const QFileInfo file(databaseFile);
    if (!file.exists())
        return QString();
    const QFileInfo log(databaseFile + QStringLiteral("-wal"));
    return QStringLiteral("%1 %2 %3")
        .arg(file.size())
        .arg(file.lastModified().toMSecsSinceEpoch())
        .arg(log.exists() ? log.size() : 0);
}

/// The memo's lines: stamp, "ok" or "damaged", reason.
QStringList readMemo(const QString& databaseFile)
{
    QFile memo(TStoreCheck::MemoFileName(databaseFile));
    if (!memo.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(memo.read(64 * 1024)).split(QLatin1Char('\n'));
}

void writeMemo(const QString& databaseFile, const QString& stamp, TStoreCheck::TState state, const QString& reason)
{
    // A memo that cannot be written only means the next start checks again.
    TFileReplacement memo(TStoreCheck::MemoFileName(databaseFile));
    if (!memo.Open())
        return;
    QString text = stamp + QLatin1Char('\n') + (state == TStoreCheck::csWhole ? "ok" : "damaged") + QLatin1Char('\n');
    text += QString(reason).replace(QLatin1Char('\n'), QLatin1Char(' '));
    memo.Device()->write(text.toUtf8());
    memo.Commit();
}

/// Whether a failure code says that the file itself is broken, not that it was busy or stopped.
bool isDamage(int code)
{
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_FORMAT;
}
} // namespace

TStoreCheck::TStoreCheck(const QString& databaseFile)
    : FFile(databaseFile)
{ }

QString TStoreCheck::MemoFileName(const QString& databaseFile)
{
    return databaseFile + QStringLiteral(".check");
}

TStoreCheck::TState TStoreCheck::Remembered()
{
    const QString stamp = stampOf(FFile);
    const QStringList memo = readMemo(FFile);
    if (stamp.isEmpty() || memo.size() < 2 || memo[0] != stamp)
        return csUnknown;
    const TState state = memo[1] == QLatin1String("ok") ? csWhole
        : memo[1] == QLatin1String("damaged")           ? csDamaged
                                                        : csUnknown;
    FReason = state == csDamaged ? memo.value(2) : QString();
    if (state != csUnknown)
        noteFound(FFile, state);
    return state;
}

QStringList TStoreCheck::QuickCheck(TSqliteDatabase& db, bool& failed)
{
    QStringList problems;
    failed = false;
    // The second names the schema table alone, which checks the list of free pages too: SQLite leaves that list
    // out of the whole check when the first table it meets is a virtual one (the search index) and takes the check
    // for a partial one.
    for (const char* pragma : {"pragma quick_check", "pragma quick_check(sqlite_master)"}) {
        TSqliteStatement query(db, QLatin1String(pragma));
        while (query.Next())
            if (problems.size() < 5 && query.Text(0) != QLatin1String("ok"))
                problems << query.Text(0);
        if (query.HasError() || !query.IsValid()) {
            failed = true;
            return problems;
        }
        if (!problems.isEmpty())
            return problems;
    }
    return problems;
}

TStoreCheck::TState TStoreCheck::Run()
{
    FReason.clear();
    if (!QFileInfo::exists(FFile)) {
        FReason = QStringLiteral("文件不存在");
        return csUnknown;
    }
    // Taken before: a change made while the check runs makes the memo out of date, never wrongly current.
    const QString stamp = stampOf(FFile);
    TSqliteDatabase db;
    {
        QMutexLocker locker(&FMutex);
        if (FInterrupted)
            return csUnknown;
        FDb = &db;
    }
    TState state = csUnknown;
    if (!db.Open(FFile, TSqliteDatabase::TOpenMode::Inspect)) {
        state = isDamage(db.LastErrorCode()) ? csDamaged : csUnknown;
        FReason = db.LastError();
    } else if (QMutexLocker locker(&FMutex); FInterrupted) {
        FReason = QStringLiteral("检查已停止");
    } else {
        locker.unlock();
        bool failed = false;
        const QStringList problems = QuickCheck(db, failed);
        if (failed) {
            state = isDamage(db.LastErrorCode()) ? csDamaged : csUnknown;
            FReason = db.LastError();
        } else if (problems.isEmpty()) {
            state = csWhole;
        } else {
            state = csDamaged;
            FReason = problems.join(QLatin1String("; "));
        }
    }
    {
        QMutexLocker locker(&FMutex);
        FDb = nullptr;
    }
    db.Close();
    if (state != csUnknown) {
        noteFound(FFile, state);
        writeMemo(FFile, stamp, state, FReason);
    }
    return state;
}

void TStoreCheck::Interrupt()
{
    QMutexLocker locker(&FMutex);
    FInterrupted = true;
    if (FDb)
        FDb->Interrupt();
}

void TStoreCheck::Restamp(const QString& databaseFile)
{
    if (foundState(databaseFile) != csWhole)
        return;
    const QStringList memo = readMemo(databaseFile);
    const QString stamp = stampOf(databaseFile);
    if (memo.value(1) != QLatin1String("ok") || stamp.isEmpty() || memo[0] == stamp)
        return;
    writeMemo(databaseFile, stamp, csWhole, QString());
}

bool TStoreCheck::FoundWhole(const QString& databaseFile)
{
    return foundState(databaseFile) == csWhole;
}

bool TStoreCheck::FoundDamaged(const QString& databaseFile)
{
    return foundState(databaseFile) == csDamaged;
}

void TStoreCheck::Forget(const QString& databaseFile)
{
    {
        QMutexLocker locker(&foundMutex());
        foundStates().remove(fileKey(databaseFile));
    }
    QFile::remove(MemoFileName(databaseFile));
}
