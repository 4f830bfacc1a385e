#pragma once

// A small shop for the report tests: a few dozen orders over three years, every hour band, five provinces,
// several statuses (one with a comma), an unpaid order, a blank title, titles differing only in case, a title
// equal to a column name, one with a quote, and orders at 23:59:59 and 00:00:00 of adjacent days.
#include "base/DateTimeValue.h"
#include "reports/ReportSelection.h"
#include "store/DataModuleFixture.h"

#include <QDateTime>
#include <QList>
#include <QMap>

struct TFixtureOrder
{
    QString Id;
    QString Created;
    QString Paid; ///< empty when unpaid
    QString Title;
    QString Status;
    QString Province;
    int Count;
    qint64 PostageCents;
    qint64 TotalCents;
};

inline QList<TFixtureOrder> ReportFixtureOrders()
{
    const QStringList titles {QStringLiteral("羊毛围巾"), QStringLiteral("羊毛手套"), QStringLiteral("Wool Hat"),
        QStringLiteral("wool hat"), QStringLiteral("ItemTitle"), QStringLiteral("It's 5\" 帽")};
    const QStringList statuses {QStringLiteral("交易成功"), QStringLiteral("交易关闭"),
        QStringLiteral("卖家已发货,等待买家确认"), QStringLiteral("交易成功")};
    const QStringList provinces {QStringLiteral("浙江省"), QStringLiteral("上海"), QStringLiteral("北京"),
        QStringLiteral("广东省"), QStringLiteral("其他")};
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    QList<TFixtureOrder> orders;
    for (int i = 0; i < 36; ++i) {
        const QDateTime created(
            QDate(2023 + i % 3, 1 + (i * 5) % 12, 1 + (i * 7) % 28), QTime((i * 5) % 24, (i * 13) % 60, (i * 17) % 60));
        orders << TFixtureOrder {QStringLiteral("F%1").arg(i, 3, 10, QLatin1Char('0')), created.toString(format),
            created.addSecs(600).toString(format), titles.at(i % 6), statuses.at(i % 4), provinces.at(i % 5), 1 + i % 3,
            (i % 4) * 500, 1999 + i * 137};
    }
    const QString paid = QStringLiteral("交易成功");
    orders << TFixtureOrder {QStringLiteral("S1"), QStringLiteral("2024-06-15 09:30:00"), QString(),
        QStringLiteral("羊毛围巾"), QStringLiteral("等待买家付款"), QStringLiteral("浙江省"), 2, 0, 5000};
    orders << TFixtureOrder {QStringLiteral("S2"), QStringLiteral("2024-06-15 14:00:00"),
        QStringLiteral("2024-06-15 14:05:00"), QString(), paid, QStringLiteral("上海"), 1, 800, 2300};
    orders << TFixtureOrder {QStringLiteral("S3"), QStringLiteral("2024-06-15 23:59:59"),
        QStringLiteral("2024-06-16 00:00:10"), QStringLiteral("羊毛围巾"), paid, QStringLiteral("北京"), 3, 1000,
        15600};
    orders << TFixtureOrder {QStringLiteral("S4"), QStringLiteral("2024-06-16 00:00:00"),
        QStringLiteral("2024-06-16 00:01:00"), QStringLiteral("羊毛手套"), paid, QStringLiteral("浙江省"), 1, 0, 3999};
    orders << TFixtureOrder {QStringLiteral("S5"), QStringLiteral("2024-06-15 10:00:00"),
        QStringLiteral("2024-06-15 10:02:00"), QStringLiteral("羊毛围巾"), paid, QStringLiteral("浙江省"), 1, 500,
        5200};
    orders << TFixtureOrder {QStringLiteral("S6"), QStringLiteral("2024-06-15 13:10:00"),
        QStringLiteral("2024-06-15 13:20:00"), QStringLiteral("wool hat"), QStringLiteral("交易关闭"),
        QStringLiteral("广东省"), 4, 1200, 8800};
    return orders;
}

/// Fills the current shop's table of an opened store with the fixture's orders.
inline bool FillReportFixture(TDataModule1& store)
{
    for (const TFixtureOrder& f : ReportFixtureOrders()) {
        TDBOrderDetailModel o = MakeOrder(f.Id, f.Created);
        o.OrderPayDate = f.Paid;
        o.ItemTitle = f.Title;
        o.OrderStatus = f.Status;
        o.province = f.Province;
        o.ItemCount = f.Count;
        o.Postage = f.PostageCents / 100.0;
        o.TotalAmount = f.TotalCents / 100.0;
        if (!store.InsertOrder(o))
            return false;
    }
    return true;
}

/// Whether the choices take the order, worked out without SQL.
inline bool FixtureSelected(const TReportChoices& c, const TFixtureOrder& o)
{
    if (!c.StatusList.isEmpty() && !c.StatusList.contains(o.Status))
        return false;
    if (!c.ItemList.isEmpty() && !c.ItemList.contains(o.Title))
        return false;
    const QString time = c.ByPayTime ? o.Paid : o.Created;
    if (c.ByPayTime && time.isEmpty())
        return false;
    if (c.StartDateTime != 0 && c.EndDateTime != 0)
        return time >= DateTimeToStoreText(c.StartDateTime) && time <= DateTimeToStoreText(c.EndDateTime);
    return true;
}

/// The master group an order falls in for a kind (the order itself for kind 0).
inline QString FixtureKey(const TReportChoices& c, const TFixtureOrder& o)
{
    const QString time = c.ByPayTime ? o.Paid : o.Created;
    switch (int(c.Kind)) {
    case 0:
        return o.Id;
    case 1:
        return o.Title;
    case 2:
        return time.left(10);
    case 3:
        return time.left(7);
    case 4:
        return time.left(4);
    case 6:
    case 7:
        return o.Province;
    case 8:
        return o.Status;
    default:
        return time.mid(11, 2) + QStringLiteral(":00");
    }
}

/// Item count, postage and amount (cents) summed per key.
struct TFixtureSums
{
    qint64 Count = 0;
    qint64 Postage = 0;
    qint64 Total = 0;
    bool operator==(const TFixtureSums& other) const
    {
        return Count == other.Count && Postage == other.Postage && Total == other.Total;
    }
};

/// Sums per master key, and per master key and item title.
inline QMap<QString, TFixtureSums> FixtureGroups(const TReportChoices& c, bool byTitle)
{
    QMap<QString, TFixtureSums> groups;
    for (const TFixtureOrder& o : ReportFixtureOrders()) {
        if (!FixtureSelected(c, o))
            continue;
        TFixtureSums& sums = groups[byTitle ? FixtureKey(c, o) + QLatin1Char('|') + o.Title : FixtureKey(c, o)];
        sums.Count += o.Count;
        sums.Postage += o.PostageCents;
        sums.Total += o.TotalCents;
    }
    return groups;
}
