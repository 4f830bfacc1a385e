/*
 * Holds the program's settings, read from dbconfig.ini through TProfileFile and written back into
 * it. The constructor fills in defaults and Load then replaces them from the file, section by
 * section. Save writes only the shop values, the list flags and the changed extras back into the
 * lines the file already had. Extras are kept as a list of key, value and a changed mark, so Save
 * can leave untouched keys as they are. ChooseFileName picks where the file lives before any
 * object is made, and the one object for the run is published through SetInstance and read through
 * Instance.
 */
#include "Config.h"

#include "OrderFields.h"
#include "ProfileFile.h"
#include "base/AppCore.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cmath>

// Each support default copies one member of a newly built TContactLinks.
const QString TConfig::DefaultShopTitle = QStringLiteral("Marlpit淘宝店");
const QString TConfig::DefaultProductUrl = TContactLinks().ProductUrl;
const QString TConfig::DefaultSupportQQ = TContactLinks().SupportQQ;
const QString TConfig::DefaultSupportWangWang = TContactLinks().SupportWangWang;
const QString TConfig::DefaultQQChatEndpoint = TContactLinks().QQChatEndpoint;
const QString TConfig::DefaultWangWangChatEndpoint = TContactLinks().WangWangChatEndpoint;
const QString TConfig::ExtraSection = QStringLiteral("Quillmark");

namespace {
const QString kDb = QStringLiteral("DB");
const QString kShop = QStringLiteral("SHOP");
const QString kListView = QStringLiteral("LISTVIEW");
const QString kSupport = QStringLiteral("SUPPORT");
TConfig* gInstance = nullptr;

// Column keys indexed by TListColumn: each field with a list flag puts its FlagKey at that flag's
// position, and fields whose Flag is ListColumnCount have no column and are skipped. The table is
// built once, on the first call.
const std::array<QString, ListColumnCount>& ColumnKeys()
{
    static const std::array<QString, ListColumnCount> keys = [] {
        std::array<QString, ListColumnCount> byFlag;
        for (const TOrderField& f : TOrderFields::All())
            if (f.Flag != ListColumnCount)
                byFlag[f.Flag] = f.FlagKey;
        return byFlag;
    }();
    return keys;
}

bool folderIsWritable(const QString& folder)
{
    // Permission bits do not tell the whole truth (read-only mounts, ACLs): try it.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral("dbconfig-XXXXXX.tmp")));
    // The probe is created in the folder itself and removed again when it goes out of scope; false
    // when it cannot be created there.
    return probe.open();
}
} // namespace

TConfig::TConfig(const QString& fileName)
    : FFileName(fileName)
{
    SetDefaults();
    // Load reads every value with its default as fallback, so a missing or partial file still
    // leaves every setting filled.
    Load();
}

void TConfig::SetDefaults()
{
    PageSize = DefaultPageSize;
    ShopTitle = DefaultShopTitle;
    DataSource.clear();
    Identity.clear();
    // Every column is shown until the file says otherwise.
    Columns.fill(true);
    ProductUrl = DefaultProductUrl;
    SupportQQ = DefaultSupportQQ;
    SupportWangWang = DefaultSupportWangWang;
    QQChatEndpoint = DefaultQQChatEndpoint;
    WangWangChatEndpoint = DefaultWangWangChatEndpoint;
    FExtras.clear();
}

QString TConfig::ColumnKey(TListColumn column)
{
    return ColumnKeys()[column];
}

const TConfig::TExtra* TConfig::FindExtra(const QString& key) const
{
    for (const TExtra& extra : FExtras)
        if (extra.Key.compare(key, Qt::CaseInsensitive) == 0)
            return &extra;
    return nullptr;
}

QString TConfig::Extra(const QString& key, const QString& fallback) const
{
    const TExtra* extra = FindExtra(key);
    return extra ? extra->Value : fallback;
}

void TConfig::SetExtra(const QString& key, const QString& value)
{
    // A line break would end the value and start a line of its own in the file.
    QString line = value;
    // The two-character break is replaced first, so a Windows line break becomes one space rather
    // than two.
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Keys match without regard to case: the stored spelling is kept and only the value and the
    // changed mark are replaced.
    for (TExtra& extra : FExtras) {
        if (extra.Key.compare(key, Qt::CaseInsensitive) == 0) {
            extra.Value = line;
            extra.Changed = true;
            return;
        }
    }
    // A new key is marked changed at once, so the next Save writes it.
    FExtras.append({key, line, true});
}

void TConfig::Load()
{
    const TProfileFile file(FFileName);
    DataSource = file.ReadString(kDb, QStringLiteral("DataSource"), QString());
    PageSize = file.ReadInteger(kShop, QStringLiteral("PageSize"), DefaultPageSize);
    // The list query divides by the page size and skips pages of it.
    if (PageSize < 1)
        PageSize = DefaultPageSize;
    ShopTitle = file.ReadString(kShop, QStringLiteral("ShopTitle"), DefaultShopTitle);
    Identity = file.ReadString(kShop, QStringLiteral("Identity"), QString());
    // The order id column is always shown: its flag is never read, and Save always writes it as
    // true.
    Columns[lcOrderid] = true;
    for (int c = lcOrderid + 1; c < ListColumnCount; ++c)
        Columns[c] = file.ReadBool(kListView, ColumnKey(TListColumn(c)), true);
    ProductUrl = file.ReadString(kSupport, QStringLiteral("ProductUrl"), DefaultProductUrl);
    SupportQQ = file.ReadString(kSupport, QStringLiteral("QQ"), DefaultSupportQQ);
    SupportWangWang = file.ReadString(kSupport, QStringLiteral("WangWang"), DefaultSupportWangWang);
    QQChatEndpoint = file.ReadString(kSupport, QStringLiteral("QQChatUrl"), DefaultQQChatEndpoint);
    WangWangChatEndpoint = file.ReadString(kSupport, QStringLiteral("WangWangChatUrl"), DefaultWangWangChatEndpoint);
    // Reloading drops values that were set but not saved, along with their changed marks.
    FExtras.clear();
    for (const QString& key : file.ReadKeys(ExtraSection))
        if (!FindExtra(key)) // a repeated key reads as its first line, as ReadString finds it
            FExtras.append({key, file.ReadString(ExtraSection, key, QString()), false});
}

QString TConfig::ReadProblem(const QString& fileName)
{
    // A missing file is reported here; any other problem is whatever TProfileFile reports on
    // reading it, empty when there is none.
    if (!QFileInfo::exists(fileName))
        return QStringLiteral("文件不存在");
    return TProfileFile(fileName).ReadError();
}

bool TConfig::Save()
{
    TProfileFile file(FFileName);
    // Writing keeps every line it read; a file it could not read would be replaced by the settings alone.
    if (!file.ReadError().isEmpty()) {
        FLastError = file.ReadError();
        FSaveRefused = true;
        return false;
    }
    // A successful read clears an earlier refusal, even when writing fails further down.
    FSaveRefused = false;
    // Only these values are written: DataSource, Identity and the support entries stay as the file
    // has them.
    file.WriteInteger(kShop, QStringLiteral("PageSize"), PageSize);
    file.WriteString(kShop, QStringLiteral("ShopTitle"), ShopTitle);
    file.WriteBool(kListView, ColumnKey(lcOrderid), true);
    for (int c = lcOrderid + 1; c < ListColumnCount; ++c)
        file.WriteBool(kListView, ColumnKey(TListColumn(c)), Columns[c]);
    // Extras not set since Load are skipped, so their lines keep their exact text.
    for (const TExtra& extra : qAsConst(FExtras))
        if (extra.Changed)
            file.WriteString(ExtraSection, extra.Key, extra.Value);
    // The folder is made before writing, for a user configuration folder that does not exist yet.
    if (!QFileInfo(FFileName).absoluteDir().mkpath(QStringLiteral("."))) {
        FLastError = QStringLiteral("无法创建文件夹");
        return false;
    }
    if (!file.UpdateFile()) {
        FLastError = file.ErrorString();
        return false;
    }
    FLastError.clear();
    return true;
}

QString TConfig::ChooseFileName(const QString& programFolder, const QString& userConfigFolder)
{
    return ChooseFileName(programFolder, userConfigFolder, folderIsWritable(programFolder));
}

QString TConfig::ChooseFileName(
    const QString& programFolder, const QString& userConfigFolder, bool programFolderWritable)
{
    const QString inProgram = QDir(programFolder).filePath(QStringLiteral("dbconfig.ini"));
    // With no user folder to fall back on, the program folder is used even when it cannot be
    // written.
    if (userConfigFolder.isEmpty() || programFolderWritable)
        return inProgram;
    const QString inUser = QDir(userConfigFolder).filePath(QStringLiteral("dbconfig.ini"));
    // A copy installed with its own dbconfig.ini: the user's copy starts from it.
    if (!QFileInfo::exists(inUser) && QFileInfo::exists(inProgram)) {
        QDir().mkpath(userConfigFolder);
        if (QFile::copy(inProgram, inUser))
            QFile::setPermissions(inUser, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    // The user path is returned even when the folder or the copy could not be made; Save then
    // reports the failure.
    return inUser;
}

TConfig* TConfig::Instance()
{
    // Null until SetInstance is called.
    return gInstance;
}

void TConfig::SetInstance(TConfig* config)
{
    gInstance = config;
}

qint64 TConfig::PackagingCostCents() const
{
    bool ok = false;
    const double yuan = Extra(QStringLiteral("PackagingCost")).trimmed().toDouble(&ok);
    // Zero, negative amounts, text that is no number and amounts of 1e8 yuan or more all give 0;
    // "12.5" gives llround(1250.0) = 1250 cents.
    return ok && yuan > 0 && yuan < 1e8 ? std::llround(yuan * 100) : 0;
}

void TConfig::SetPackagingCostCents(qint64 cents)
{
    // Negative cents are stored as 0; 1205 cents is written as "12.05", with the remainder padded
    // to two digits.
    cents = qMax<qint64>(cents, 0);
    SetExtra(QStringLiteral("PackagingCost"),
        QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0')));
}

bool TConfig::PostageIsCost() const
{
    // Only the exact text "1" (after trimming) turns it on; "true" or "yes" count as off.
    return Extra(QStringLiteral("PostageIsCost")).trimmed() == QLatin1String("1");
}

void TConfig::SetPostageIsCost(bool on)
{
    SetExtra(QStringLiteral("PostageIsCost"), on ? QStringLiteral("1") : QStringLiteral("0"));
}
