#pragma once

#include <QString>
#include <QStringList>

/// The 36 province texts delivery addresses are classified by, "其他" last. Complete before any worker
/// starts and never changed, so any thread may read it.
const QStringList& ProvinceList();

/// The entry the address begins with (letter case ignored), else "其他".
QString ProvinceOf(const QString& address);
