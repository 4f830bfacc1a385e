// A column's sort kept in compact keys must give exactly the order of the values themselves: texts by their
// bytes (ranked, or by their beginnings with runs put in order when shown), amounts and times by value, ties the
// latest stored first; and values the keys cannot hold must still sort right.
#include "DataModuleFixture.h"

#include <QRandomGenerator>
#include <QTest>
#include <algorithm>

namespace {
// Names that share beginnings of every length, in ASCII, Chinese and beyond the 16-bit characters, repeated so
// that equal names are ordered by when they were stored.
const QStringList& Names()
{
    static const QStringList names {QStringLiteral("王五"), QStringLiteral("王五一"), QStringLiteral("王"),
        QStringLiteral("王a"), QStringLiteral("王五二三四"), QStringLiteral("tb1"), QStringLiteral("tb12"),
        QStringLiteral("tb2"), QStringLiteral("tb12345678901"), QStringLiteral("TB1"), QString(),
        QStringLiteral("李四"), QStringLiteral("李四😀"), QStringLiteral("😀"), QStringLiteral("é"), QStringLiteral("e"),
        QStringLiteral("王五一a"), QStringLiteral("王五一b"), QStringLiteral("가나"), QStringLiteral("！"),
        QStringLiteral("ー"), QStringLiteral("王五一二三四五六七八九十甲"),
        QStringLiteral("王五一二三四五六七八九十乙")};
    return names;
}

bool FillSortable(TDataModule1& store)
{
    QRandomGenerator random(3);
    auto transaction = store.StartTransaction();
    if (!transaction)
        return false;
    for (int i = 0; i < 160; ++i) {
        TDBOrderDetailModel o =
            MakeOrder(QStringLiteral("%1%2").arg(random.bounded(1000)).arg(i, 3, 10, QLatin1Char('0')),
                QStringLiteral("2024-02-%1 08:00:00").arg(1 + random.bounded(20), 2, 10, QLatin1Char('0')));
        o.Username = Names().at(random.bounded(Names().size()));
        o.TotalAmount = random.bounded(12) * 2.5 - 5;
        o.OrderPayDate = random.bounded(4) ? QStringLiteral("2024-02-%1 1%2:00:00")
                                                 .arg(1 + random.bounded(20), 2, 10, QLatin1Char('0'))
                                                 .arg(random.bounded(10))
                                           : QString();
        if (!store.InsertOrder(o))
            return false;
    }
    return transaction->Commit();
}

// The order numbers sorted by the stored values: texts by bytes, numbers by value with NULL first, times by
// their digits with an empty one first; ties the latest stored first.
QStringList Expected(TDataModule1& store, const QString& column, TValueForm form, bool descending)
{
    struct TRow
    {
        QString Id;
        qint64 RowId;
        bool Null;
        double Number;
        QByteArray Text;
    };
    TSqliteStatement all(store.Database(),
        QStringLiteral("select OrderID, rowid, %1 is null, %1 from %2").arg(column, GetOrderTableName()));
    std::vector<TRow> rows;
    while (all.Next()) {
        TRow r {all.Text(0), all.Int64(1), all.Int(2) == 1, 0, all.TextView(3).toByteArray()};
        if (form == TValueForm::DateTime) {
            QByteArray digits;
            for (const char c : r.Text)
                if (c >= '0' && c <= '9')
                    digits.append(c);
            r.Null = digits.isEmpty();
            r.Number = digits.toDouble();
        } else if (form != TValueForm::Text) {
            r.Number = all.Double(3);
        }
        rows.push_back(r);
    }
    const auto less = [form](const TRow& a, const TRow& b) {
        if (form == TValueForm::Text)
            return a.Text < b.Text;
        if (a.Null != b.Null)
            return a.Null;
        return !a.Null && a.Number < b.Number;
    };
    std::sort(rows.begin(), rows.end(), [&](const TRow& a, const TRow& b) {
        if (descending ? less(b, a) : less(a, b))
            return true;
        if (descending ? less(a, b) : less(b, a))
            return false;
        return a.RowId > b.RowId;
    });
    QStringList ids;
    for (const TRow& r : rows)
        ids.append(r.Id);
    return ids;
}
} // namespace

class tst_SortedRowIds : public QObject
{
    Q_OBJECT

private slots:
    void init() { SetShopIdentity(QStringLiteral("测试小店")); }
    void cleanup() { SetShopIdentity(QString()); }

    void pagesFollowTheValues_data();
    void pagesFollowTheValues();
};

void tst_SortedRowIds::pagesFollowTheValues_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("form");
    QTest::addColumn<int>("rankedTexts");
    QTest::addColumn<QString>("change"); // SQL run on the filled store, %1 the table
    const int text = int(TValueForm::Text), money = int(TValueForm::Money), time = int(TValueForm::DateTime);
    QTest::newRow("names, ranked") << "Username" << text << 50000 << QString();
    QTest::newRow("names, by beginnings") << "Username" << text << 3 << QString();
    QTest::newRow("names, by beginnings, one run")
        << "Username" << text << 0 << "update %1 set Username = 'tb' || Username";
    // Not UTF-8: the beginnings cannot be keyed, the texts are sorted as they are.
    QTest::newRow("names, a text not UTF-8")
        << "Username" << text << 3 << "update %1 set Username = cast(x'ff41' as text) where rowid % 7 = 0";
    QTest::newRow("amounts, with NULL") << "TotalAmount" << money << 3
                                        << "update %1 set TotalAmount = null where rowid % 9 = 0";
    QTest::newRow("amounts, not whole cents")
        << "TotalAmount" << money << 3 << "update %1 set TotalAmount = 0.125 where rowid % 9 = 0";
    QTest::newRow("payment times, some empty") << "OrderPayDate" << time << 3 << QString();
    QTest::newRow("payment times, another form")
        << "OrderPayDate" << time << 3 << "update %1 set OrderPayDate = '2024/02/03 10:00' where rowid % 9 = 0";
}

void tst_SortedRowIds::pagesFollowTheValues()
{
    QFETCH(QString, column);
    QFETCH(int, form);
    QFETCH(int, rankedTexts);
    QFETCH(QString, change);
    TStoreFixture fixture;
    fixture.Config.PageSize = 6;
    QVERIFY(fixture.Open());
    TDataModule1& store = fixture.Store;
    QVERIFY(FillSortable(store));
    if (!change.isEmpty())
        QVERIFY(store.Database().Exec(change.arg(GetOrderTableName())));

    for (const bool descending : {false, true}) {
        const QStringList expected = Expected(store, column, TValueForm(form), descending);
        const int pages = int(expected.size() + 5) / 6;
        const TOrderListOrder order {column, descending};
        // Forwards through every page, then jumps on a query that has not shown the pages around them.
        TOrderListQuery forward(store.Connection());
        TOrderListQuery jumping(store.Connection());
        QRandomGenerator random(pages);
        QList<std::pair<TOrderListQuery*, int>> visits;
        for (int page = 1; page <= pages; ++page)
            visits.append({&forward, page});
        for (int i = 0; i < 2 * pages; ++i)
            visits.append({&jumping, 1 + random.bounded(pages)});
        for (const auto& [query, page] : visits) {
            query->SetConfig(&fixture.Config);
            query->SetRankedTextLimit(rankedTexts);
            QList<TDBOrderDetailModel> records;
            int count = 0;
            TOrderTotals totals;
            query->QueryOrderPage(records, page, TOrderFilter(), count, totals, order);
            QCOMPARE(count, int(expected.size()));
            QStringList ids;
            for (const TDBOrderDetailModel& o : qAsConst(records))
                ids.append(o.OrderID);
            QCOMPARE(ids, expected.mid((page - 1) * 6, 6));
        }
    }
}

QTEST_GUILESS_MAIN(tst_SortedRowIds)
#include "tst_SortedRowIds.moc"
