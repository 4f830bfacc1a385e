#pragma once

#include <QString>

class TSqliteDatabase;

/// The shop's name as the seller set it (the registry's name for the shop, else the marketplace's shop name
/// from its files, else the identity). Threads: the connection's.
QString ShopName(TSqliteDatabase& db, const QString& identity);
/// What heads every report: the settings' report title, unless it is empty or still the shipped placeholder
/// (TConfig::DefaultShopTitle), then the shop's name.
QString ReportShopTitle(const QString& reportTitleSetting, TSqliteDatabase& db, const QString& identity);
/// The status bar's shop text: "店铺: " and the shop's name, with its identity in brackets where they differ.
QString ShopStatusText(TSqliteDatabase& db, const QString& identity);
