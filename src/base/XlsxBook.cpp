#include "XlsxBook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cstdio>
#include <xlsxwriter.h>

namespace {
bool ReplaceFile(const QString& from, const QString& to)
{
#ifdef Q_OS_WIN
    QFile::remove(to);
#endif
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}
} // namespace

bool TXlsxBook::Open(const QString& fileName, const TOptions& options)
{
    Discard();
    FErrorText.clear();
    FFileName = fileName;
    const QFileInfo target(fileName);
    {
        // A name of our own beside the target: the workbook is assembled there and renamed at the end.
        QTemporaryFile reserve(
            target.absolutePath() + QStringLiteral("/.") + target.completeBaseName() + QStringLiteral("-XXXXXX.xlsx"));
        reserve.setAutoRemove(false);
        if (!reserve.open()) {
            FErrorText = reserve.errorString();
            return false;
        }
        FTempName = reserve.fileName();
    }
    // The rows wait in a temporary file until the end: beside the target rather than in a /tmp that may
    // live in memory.
    FTempDir = QFile::encodeName(target.absolutePath());
    lxw_workbook_options lxwOptions = {};
    lxwOptions.constant_memory = options.ConstantMemory ? LXW_TRUE : LXW_FALSE;
    lxwOptions.tmpdir = FTempDir.data();
    lxwOptions.use_zip64 = options.Zip64 ? LXW_TRUE : LXW_FALSE;
    FBook = workbook_new_opt(QFile::encodeName(FTempName).constData(), &lxwOptions);
    if (!FBook) {
        FErrorText = QStringLiteral("libxlsxwriter");
        Discard();
        return false;
    }
    return true;
}

lxw_worksheet* TXlsxBook::AddSheet(const QString& name)
{
    return FBook ? workbook_add_worksheet(FBook, name.toUtf8().constData()) : nullptr;
}

bool TXlsxBook::Commit()
{
    if (!FBook)
        return false;
    const lxw_error closed = workbook_close(FBook);
    FBook = nullptr;
    if (closed != LXW_NO_ERROR) {
        FErrorText = QString::fromLatin1(lxw_strerror(closed));
        Discard();
        return false;
    }
    if (!ReplaceFile(FTempName, FFileName)) {
        FErrorText = QStringLiteral("无法替换文件 %1").arg(QDir::toNativeSeparators(FFileName));
        Discard();
        return false;
    }
    FTempName.clear();
    return true;
}

void TXlsxBook::Discard()
{
    if (FBook)
        lxw_workbook_free(FBook);
    FBook = nullptr;
    if (!FTempName.isEmpty())
        QFile::remove(FTempName);
    FTempName.clear();
}
