/*
 * Gives the shop name used on reports and in the status bar: the registry's display name when it
 * has one, else the identity. A report title setting takes precedence unless it is blank or the
 * placeholder.
 */
#include "ReportShopName.h"

#include "store/Config.h"
#include "store/ShopRegistry.h"

QString ShopName(TSqliteDatabase& db, const QString& identity)
{
    // Without an entry (an older store, a shop not yet registered) the entry holds the identity alone.
    TShopEntry entry;
    TShopRegistry(db).Find(identity, entry);
    const QString name = TShopRegistry::DisplayName(entry).trimmed();
    return name.isEmpty() ? identity : name;
}

QString ReportShopTitle(const QString& reportTitleSetting, TSqliteDatabase& db, const QString& identity)
{
    const QString title = reportTitleSetting.trimmed();
    // Trimming only decides blankness and the placeholder match; a real title is returned exactly
    // as set, spaces included.
    if (!title.isEmpty() && title != TConfig::DefaultShopTitle)
        return reportTitleSetting;
    return ShopName(db, identity);
}

QString ShopStatusText(TSqliteDatabase& db, const QString& identity)
{
    const QString name = ShopName(db, identity);
    if (name == identity)
        return QStringLiteral("店铺: ") + identity;
    return QStringLiteral("店铺: %1 (%2)").arg(name, identity);
}
