/*
 * Begin is the gate before a change: it takes the one-writer lock, then asks TStoreCheck what this
 * process already found of the file, then the memo, and runs the quick check only when the caller
 * asks for it. A file found damaged is refused after the lock is given back. The day's backup
 * comes last, and its failure only sets Warning. The destructor moves a whole file's memo forward
 * only while the lock is still held.
 */
#include "StoreWriteSession.h"

#include "Config.h"
#include "StoreBackup.h"
#include "StoreCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TStoreWriteSession::TStoreWriteSession(const QString& databaseFile, TDatabaseLock::THolder holder)
    : FDatabaseFile(databaseFile)
    , FHolder(holder)
    , FLock(databaseFile)
{ }

TStoreWriteSession::~TStoreWriteSession()
{
    // False after a refusal or a failed TryLock, so only a change that went ahead restamps;
    // Restamp itself does nothing unless this process found the file whole.
    if (FLock.IsLocked())
        TStoreCheck::Restamp(FDatabaseFile);
}

bool TStoreWriteSession::IsDatabaseFile(const QString& fileName)
{
    QFile file(fileName);
    // The 16 bytes include the NUL after the 15 characters; an unreadable or shorter file gives
    // false.
    return file.open(QIODevice::ReadOnly) && file.read(16) == QByteArray("SQLite format 3", 16);
}

bool TStoreWriteSession::Begin(TCheck check, bool dailyBackup, const QDateTime& now)
{
    FRefusal = wsNone;
    FErrorText.clear();
    FWarning.clear();
    const QString file = QDir::toNativeSeparators(FDatabaseFile);
    if (!FLock.TryLock(FHolder)) {
        FRefusal = wsLocked;
        FErrorText = QStringLiteral("数据库文件 %1 正由%2使用, 请稍后再试").arg(file, FLock.HolderText());
        return false;
    }
    // A file this process already found whole is not looked at again.
    if (!TStoreCheck::FoundWhole(FDatabaseFile)) {
        TStoreCheck checker(FDatabaseFile);
        // A damaged finding in this process wins over the memo; with KnownOnly an unknown state
        // lets the change go ahead unchecked.
        TStoreCheck::TState state =
            TStoreCheck::FoundDamaged(FDatabaseFile) ? TStoreCheck::csDamaged : checker.Remembered();
        if (state == TStoreCheck::csUnknown && check == CheckWhenUnknown && QFileInfo(FDatabaseFile).isFile())
            state = checker.Run();
        // A file that is no database at all is for the opening to refuse, as one that cannot be opened.
        if (state == TStoreCheck::csDamaged && IsDatabaseFile(FDatabaseFile)) {
            // Given back before refusing, so nothing stays locked and the destructor does not
            // restamp a damaged file.
            FLock.Unlock();
            FRefusal = wsDamaged;
            FErrorText =
                QStringLiteral("订单数据文件 %1 已损坏(%2), 没有写入任何数据。请用 系统 → 备份与恢复 恢复一个备份")
                    .arg(file, checker.Reason().isEmpty() ? QStringLiteral("完整性检查未通过") : checker.Reason());
            return false;
        }
    }
    if (dailyBackup && TConfig::Instance()) {
        TStoreBackup backup(FDatabaseFile);
        backup.UseSettings(*TConfig::Instance());
        const TStoreBackup::TResult result = backup.MakeDaily(now);
        // brSkipped counts as success, so it sets no warning.
        if (result != TStoreBackup::brDone && result != TStoreBackup::brSkipped)
            FWarning = backup.ErrorText();
    }
    return true;
}
