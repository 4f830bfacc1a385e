#include "XlsxBook.h"

#include "FileReplacement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#ifdef Q_OS_UNIX
#include <clocale>
#include <locale.h>
#include <unistd.h>
#endif
#include <xlsxwriter.h>
#include <zip.h>

#ifdef Q_OS_UNIX
namespace {
/// The thread's C-numbers locale, shared by every TCNumbers alive on it: only the first switches, only the last
/// switches back, in whatever order they end.
struct TThreadNumbers
{
    int Depth = 0;
    locale_t Numbers = nullptr;
    locale_t Outer = nullptr;
};
thread_local TThreadNumbers threadNumbers;
} // namespace
#endif

TCNumbers::TCNumbers()
{
#ifdef Q_OS_UNIX
    TThreadNumbers& t = threadNumbers;
    if (t.Depth++ > 0)
        return;
    const locale_t base = duplocale(uselocale(locale_t(nullptr)));
    t.Numbers = base ? newlocale(LC_NUMERIC_MASK, "C", base) : locale_t(nullptr);
    if (!t.Numbers) {
        if (base)
            freelocale(base);
        return;
    }
    t.Outer = uselocale(t.Numbers);
#endif
}

TCNumbers::~TCNumbers()
{
#ifdef Q_OS_UNIX
    TThreadNumbers& t = threadNumbers;
    if (--t.Depth > 0 || !t.Numbers)
        return;
    uselocale(t.Outer);
    freelocale(t.Numbers);
    t.Numbers = nullptr;
    t.Outer = nullptr;
#endif
}

namespace {
/// The writer closes its file without looking at the last buffer's flush, so a disk that fills at the end goes
/// unnoticed: a whole archive ends with its end-of-directory record (no comment is written), and is on the disk.
bool IsWholeZip(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 22 || !file.seek(file.size() - 22))
        return false;
    if (!file.read(4).startsWith(QByteArray("PK\x05\x06", 4)))
        return false;
#ifdef Q_OS_UNIX
    return ::fsync(file.handle()) == 0;
#else
    return true;
#endif
}
/// The writer assembles each part in a temporary file of its own and copies it into the archive without
/// looking at how writing it went: a part cut short on a full disk still makes a whole-looking workbook. Reads
/// every part back and checks that it ends with the closing tag of the element it starts with.
bool PartsAreWhole(const QString& fileName, QString* reason)
{
    int code = 0;
    // No ZIP_CHECKCONS: libzip takes the writer's ZIP64 records for an inconsistency. Every part's checksum and
    // closing tag below are the check that matters.
    zip_t* zip = zip_open(QFile::encodeName(fileName).constData(), ZIP_RDONLY, &code);
    if (!zip) {
        *reason = QStringLiteral("文件没有写完整");
        return false;
    }
    bool whole = true;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; whole && i < count; ++i) {
        zip_file_t* part = zip_fopen_index(zip, zip_uint64_t(i), 0);
        if (!part) {
            whole = false;
            break;
        }
        QByteArray head, tail;
        char buffer[65536];
        zip_int64_t read = 0;
        while ((read = zip_fread(part, buffer, sizeof buffer)) > 0) {
            if (head.size() < 512)
                head.append(buffer, int(std::min<zip_int64_t>(read, 512 - head.size())));
            tail.append(buffer, int(read));
            if (tail.size() > 512)
                tail.remove(0, tail.size() - 512);
        }
        whole = read == 0; // an error, a bad checksum included, reads as -1
        zip_fclose(part);
        // The root element: the first tag that is not a declaration.
        int open = head.indexOf('<');
        while (whole && open >= 0 && open + 1 < head.size() && (head[open + 1] == '?' || head[open + 1] == '!'))
            open = head.indexOf('<', open + 1);
        if (!whole || open < 0)
            continue; // not XML (a picture): its checksum is all there is to check
        int end = open + 1;
        while (end < head.size() && !QByteArray(" \t\r\n/>").contains(head[end]))
            ++end;
        const QByteArray root = head.mid(open + 1, end - open - 1);
        const QByteArray last = tail.trimmed();
        whole = last.endsWith("</" + root + ">") || (last.endsWith("/>") && last.count('<') <= 2);
    }
    zip_close(zip);
    if (!whole)
        *reason = QStringLiteral("文件没有写完整");
    return whole;
}
} // namespace

bool TXlsxBook::Open(const QString& fileName, const TOptions& options)
{
    Discard();
    FErrorText.clear();
    FFileName = fileName;
    FCheckParts = options.CheckParts;
    const QFileInfo target(fileName);
    {
        // The workbook is assembled beside the target under the process's temporary name, made here first so
        // that a folder that cannot be written is said plainly, and renamed at the end.
        TFileReplacement::RemoveLeftovers(fileName);
        QFile reserve(TFileReplacement::TemporaryName(fileName));
        if (!reserve.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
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
    FNumbers = std::make_unique<TCNumbers>();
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
    if (!IsWholeZip(FTempName) || (FCheckParts && !PartsAreWhole(FTempName, &FErrorText))) {
        FErrorText = QStringLiteral("文件没有写完整");
        Discard();
        return false;
    }
    if (!TFileReplacement::Replace(FTempName, FFileName)) {
        FErrorText = QStringLiteral("无法替换文件 %1").arg(QDir::toNativeSeparators(FFileName));
        Discard();
        return false;
    }
    FTempName.clear();
    FNumbers.reset();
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
    FNumbers.reset();
}
