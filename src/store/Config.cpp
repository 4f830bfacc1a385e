#include "Config.h"

#include "ProfileFile.h"
#include "base/AppCore.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

const QString TConfig::DefaultShopTitle = QStringLiteral("Marlpit淘宝店");
const QString TConfig::DefaultProductUrl = TContactLinks().ProductUrl;
const QString TConfig::DefaultSupportQQ = TContactLinks().SupportQQ;
const QString TConfig::DefaultSupportWangWang = TContactLinks().SupportWangWang;
const QString TConfig::DefaultQQChatEndpoint = TContactLinks().QQChatEndpoint;
const QString TConfig::DefaultWangWangChatEndpoint = TContactLinks().WangWangChatEndpoint;

namespace {
const char* const kColumnKeys[ListColumnCount] = {"Orderid", "Title", "Count", "CreateDate", "PayDate", "ActalPay",
    "ShowTotalAmount", "Username", "PayId", "Actpaid", "Postage", "PayScore", "BackScore", "ActScore", "OrderStatus",
    "Recvname", "RecvAddr", "DeliveryType", "ContactTel", "ContactPhone", "ItemCategory", "LogisticsID",
    "LogisticsCompany", "OrderRemark"};
const QString kDb = QStringLiteral("DB");
const QString kShop = QStringLiteral("SHOP");
const QString kListView = QStringLiteral("LISTVIEW");
const QString kSupport = QStringLiteral("SUPPORT");
TConfig* gInstance = nullptr;

bool folderIsWritable(const QString& folder)
{
    // Permission bits do not tell the whole truth (read-only mounts, ACLs): try it.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral("dbconfig-XXXXXX.tmp")));
    return probe.open();
}
} // namespace

TConfig::TConfig(const QString& fileName)
    : FFileName(fileName)
{
    SetDefaults();
    Load();
}

void TConfig::SetDefaults()
{
    PageSize = DefaultPageSize;
    ShopTitle = DefaultShopTitle;
    DataSource.clear();
    Identity.clear();
    Columns.fill(true);
    ProductUrl = DefaultProductUrl;
    SupportQQ = DefaultSupportQQ;
    SupportWangWang = DefaultSupportWangWang;
    QQChatEndpoint = DefaultQQChatEndpoint;
    WangWangChatEndpoint = DefaultWangWangChatEndpoint;
}

QString TConfig::ColumnKey(TListColumn column)
{
    return QString::fromLatin1(kColumnKeys[column]);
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
    Columns[lcOrderid] = true;
    for (int c = lcOrderid + 1; c < ListColumnCount; ++c)
        Columns[c] = file.ReadBool(kListView, ColumnKey(TListColumn(c)), true);
    ProductUrl = file.ReadString(kSupport, QStringLiteral("ProductUrl"), DefaultProductUrl);
    SupportQQ = file.ReadString(kSupport, QStringLiteral("QQ"), DefaultSupportQQ);
    SupportWangWang = file.ReadString(kSupport, QStringLiteral("WangWang"), DefaultSupportWangWang);
    QQChatEndpoint = file.ReadString(kSupport, QStringLiteral("QQChatUrl"), DefaultQQChatEndpoint);
    WangWangChatEndpoint = file.ReadString(kSupport, QStringLiteral("WangWangChatUrl"), DefaultWangWangChatEndpoint);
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
    FSaveRefused = false;
    file.WriteInteger(kShop, QStringLiteral("PageSize"), PageSize);
    file.WriteString(kShop, QStringLiteral("ShopTitle"), ShopTitle);
    file.WriteBool(kListView, ColumnKey(lcOrderid), true);
    for (int c = lcOrderid + 1; c < ListColumnCount; ++c)
        file.WriteBool(kListView, ColumnKey(TListColumn(c)), Columns[c]);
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
    if (userConfigFolder.isEmpty() || programFolderWritable)
        return inProgram;
    const QString inUser = QDir(userConfigFolder).filePath(QStringLiteral("dbconfig.ini"));
    // A copy installed with its own dbconfig.ini: the user's copy starts from it.
    if (!QFileInfo::exists(inUser) && QFileInfo::exists(inProgram)) {
        QDir().mkpath(userConfigFolder);
        if (QFile::copy(inProgram, inUser))
            QFile::setPermissions(inUser, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    return inUser;
}

TConfig* TConfig::Instance()
{
    return gInstance;
}

void TConfig::SetInstance(TConfig* config)
{
    gInstance = config;
}
