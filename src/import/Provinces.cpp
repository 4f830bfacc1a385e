/*
 * Classifies a delivery address by the province text it begins with, using a fixed list built once
 * on first use. ProvinceOf walks the list in order and returns the first entry the address starts
 * with; an address that matches none, an empty one included, gets the list's last entry.
 */
#include "Provinces.h"

const QStringList& ProvinceList()
{
    // A function-local static, built on the first call and shared by every later one; ProvinceOf
    // depends on the fallback staying last.
    static const QStringList list {
        QStringLiteral("山东"),
        QStringLiteral("江苏"),
        QStringLiteral("安徽"),
        QStringLiteral("浙江"),
        QStringLiteral("福建"),
        QStringLiteral("上海"),
        QStringLiteral("广东"),
        QStringLiteral("广西"),
        QStringLiteral("海南"),
        QStringLiteral("湖北"),
        QStringLiteral("湖南"),
        QStringLiteral("河南"),
        QStringLiteral("江西"),
        QStringLiteral("北京"),
        QStringLiteral("天津"),
        QStringLiteral("河北"),
        QStringLiteral("山西"),
        QStringLiteral("内蒙古"),
        QStringLiteral("宁夏"),
        QStringLiteral("新疆"),
        QStringLiteral("青海"),
        QStringLiteral("陕西"),
        QStringLiteral("甘肃"),
        QStringLiteral("四川"),
        QStringLiteral("云南"),
        QStringLiteral("贵州"),
        QStringLiteral("西藏"),
        QStringLiteral("重庆"),
        QStringLiteral("辽宁"),
        QStringLiteral("吉林"),
        QStringLiteral("黑龙江"),
        QStringLiteral("台湾"),
        QStringLiteral("香港"),
        QStringLiteral("澳门"),
        QStringLiteral("海外"),
        QStringLiteral("其他"),
    };
    return list;
}

QString ProvinceOf(const QString& address)
{
    for (const QString& province : ProvinceList())
        if (address.startsWith(province, Qt::CaseInsensitive))
            return province;
    // No prefix matched, e.g. an address that opens with a city rather than a province: the
    // fallback entry.
    return ProvinceList().last();
}
