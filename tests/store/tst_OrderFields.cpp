#include "store/OrderFields.h"
#include "store/OrderTable.h"
#include "store/Sqlite.h"

#include <QSet>
#include <QTest>
#include <functional>

namespace {
using TPositionOf = std::function<int(const TOrderField&)>;

/// A value of each field's form that no other field holds and that differs from a new record's.
void setDistinct(const TOrderField& f, TDBOrderDetailModel& o, int salt = 0)
{
    switch (f.Form) {
    case TValueForm::Text:
    case TValueForm::DateTime:
        f.SetText(o, QStringLiteral("%1 值 %2").arg(f.Column).arg(salt));
        break;
    case TValueForm::Integer:
        f.SetInteger(o, 100 * (f.Index + 1) + salt);
        break;
    case TValueForm::Money:
        f.SetMoney(o, f.Index + 0.25 + salt);
        break;
    }
}

bool holdsDistinct(const TOrderField& f, const TDBOrderDetailModel& o)
{
    TDBOrderDetailModel expected;
    setDistinct(f, expected);
    return f.Equal(o, expected);
}

QStringList texts(const QList<const TOrderField*>& fields, QString TOrderField::*text)
{
    QStringList result;
    for (const TOrderField* f : fields)
        result << f->*text;
    return result;
}
} // namespace

class tst_OrderFields : public QObject
{
    Q_OBJECT
private slots:
    void fieldsAreTheTablesColumns();
    void positionsCoverEachPlaceOnce_data();
    void positionsCoverEachPlaceOnce();
    void listFlagsAndSettingsEntries();
    void importNamesAreUnambiguous();
    void settingsEntries();
    void valuesRoundTripThroughTheAccessors();
};

void tst_OrderFields::fieldsAreTheTablesColumns()
{
    // The declared table is the reference: same columns in the same order, forms matching their types,
    // the primary key marked, each record member used once.
    TSqliteDatabase db;
    QVERIFY(db.Open(QStringLiteral(":memory:")));
    QVERIFY(db.Exec(CreateOrderTableStatement(QStringLiteral("T"))));
    TSqliteStatement info(db, QStringLiteral("pragma table_info(T)"));
    const auto& fields = TOrderFields::All();
    const QHash<QString, TValueForm> forms = {{"varchar", TValueForm::Text}, {"datetime", TValueForm::DateTime},
        {"int", TValueForm::Integer}, {"decimal", TValueForm::Money}};
    // Member pointers have no order or hash: a list that takes each one once.
    QList<QString TDBOrderDetailModel::*> textMembers;
    QList<int TDBOrderDetailModel::*> integerMembers;
    QList<double TDBOrderDetailModel::*> moneyMembers;
    const auto addOnce = [](auto& list, auto member) {
        if (member && !list.contains(member))
            list.append(member);
    };
    int row = 0;
    while (info.Next()) {
        QVERIFY(row < TOrderFields::Count);
        const TOrderField& f = fields[row];
        QCOMPARE(f.Index, row);
        QCOMPARE(f.Column, info.Text(1));
        QCOMPARE(f.Form, forms.value(info.Text(2).section(QLatin1Char('('), 0, 0).toLower()));
        QCOMPARE(f.Key, info.Int(5) > 0);
        QCOMPARE(TOrderFields::ByColumn(f.Column.toUpper()), &f);
        const bool text = f.Form == TValueForm::Text || f.Form == TValueForm::DateTime;
        QCOMPARE(int(f.TextMember != nullptr) + int(f.IntegerMember != nullptr) + int(f.MoneyMember != nullptr), 1);
        QCOMPARE(f.TextMember != nullptr, text);
        addOnce(textMembers, f.TextMember);
        addOnce(integerMembers, f.IntegerMember);
        addOnce(moneyMembers, f.MoneyMember);
        ++row;
    }
    QCOMPARE(row, TOrderFields::Count);
    QCOMPARE(int(textMembers.size() + integerMembers.size() + moneyMembers.size()), TOrderFields::Count);
}

void tst_OrderFields::positionsCoverEachPlaceOnce_data()
{
    QTest::addColumn<TPositionOf>("positionOf");
    QTest::addColumn<int>("places");
    QTest::addColumn<QList<const TOrderField*>>("ordered");
    QTest::newRow("list") << TPositionOf([](const TOrderField& f) { return f.ListPosition; }) << 24
                          << TOrderFields::ListOrder();
    QTest::newRow("export sort") << TPositionOf([](const TOrderField& f) { return f.SortPosition; }) << 23
                                 << TOrderFields::SortOrder();
    QTest::newRow("details") << TPositionOf([](const TOrderField& f) { return f.DetailsPosition; }) << 24
                             << TOrderFields::DetailsOrder();
}

void tst_OrderFields::positionsCoverEachPlaceOnce()
{
    QFETCH(TPositionOf, positionOf);
    QFETCH(int, places);
    QFETCH(QList<const TOrderField*>, ordered);
    QList<int> holders(places, 0);
    for (const TOrderField& f : TOrderFields::All()) {
        const int position = positionOf(f);
        QVERIFY2(position >= -1 && position < places, qPrintable(f.Column));
        if (position >= 0)
            ++holders[position];
    }
    QCOMPARE(holders, QList<int>(places, 1));
    QCOMPARE(ordered.size(), places);
    for (int i = 0; i < places; ++i)
        QCOMPARE(positionOf(*ordered[i]), i);
}

void tst_OrderFields::listFlagsAndSettingsEntries()
{
    // Every list column has its own flag, and the settings entries are the flagged columns after the
    // order number: the entry shown and the flag it sets belong to one field.
    QSet<int> flags;
    for (const TOrderField* f : TOrderFields::ListOrder()) {
        QVERIFY2(f->Flag != ListColumnCount, qPrintable(f->Column));
        flags.insert(f->Flag);
        QVERIFY(!f->ListCaption.isEmpty() && f->ListWidth > 0 && !f->ExportCaption.isEmpty());
        QCOMPARE(f->SettingsEntry.isEmpty(), f->Flag == lcOrderid);
    }
    QCOMPARE(flags.size(), int(ListColumnCount));
    QCOMPARE(TOrderFields::ListOrder().first()->Flag, lcOrderid);
    const QList<const TOrderField*> settings = TOrderFields::SettingsOrder();
    QCOMPARE(settings, TOrderFields::ListOrder().mid(1));
    QCOMPARE(settings[11]->Flag, lcActScore);
    QCOMPARE(settings[12]->Flag, lcBackScore);
    QCOMPARE(settings[12]->SettingsEntry, QStringLiteral("返点积分  "));
    for (const TOrderField& f : TOrderFields::All()) {
        if (f.ListPosition < 0)
            QVERIFY(f.Flag == ListColumnCount && f.SettingsEntry.isEmpty());
    }
}

void tst_OrderFields::importNamesAreUnambiguous()
{
    // A header name that two fields accept would fill both from one column.
    QSet<QString> names;
    int count = 0;
    for (const TOrderField* f : TOrderFields::ImportOrder()) {
        QVERIFY(!f->Derived);
        for (const QString& name : f->ImportNames) {
            names.insert(name);
            ++count;
        }
    }
    QCOMPARE(int(names.size()), count);
    QCOMPARE(TOrderFields::ImportOrder().size(), 25);
    QCOMPARE(TOrderFields::ByColumn(QStringLiteral("addressee"))->ImportNames, QStringList {"收货地址"});
}

void tst_OrderFields::settingsEntries()
{
    // The export's captions, sort entries and sort columns are pinned where they are used (tst_ExportQuery,
    // the export golden files); the settings window's entries are pinned here, trailing spaces included.
    QCOMPARE(texts(TOrderFields::SettingsOrder(), &TOrderField::SettingsEntry),
        QStringList({"宝贝标题", "订单数量", "创建时间", "付款时间", "实际支付", "总金额", "买家会员名", "支付宝账号",
            "应付货款", "应付邮费", "应付积分", "实付积分", "返点积分  ", "订单状态", "收货人姓名", "收货地址",
            "运送方式", "联系电话", "联系手机", "宝贝种类", "物流单号", "物流公司", "订单备注"}));
}

void tst_OrderFields::valuesRoundTripThroughTheAccessors()
{
    TDBOrderDetailModel set;
    for (const TOrderField& f : TOrderFields::All())
        setDistinct(f, set);
    // Each value went to a member of its own: none was overwritten by a later field.
    for (const TOrderField& f : TOrderFields::All())
        QVERIFY2(holdsDistinct(f, set), qPrintable(f.Column));
    QCOMPARE(set.OrderID, QStringLiteral("OrderID 值 0"));
    QCOMPARE(set.province, QStringLiteral("province 值 0"));
    QCOMPARE(set.ItemCount, 100 * (TOrderFields::ByColumn("ItemCount")->Index + 1));
    QCOMPARE(set.Postage, 4.25);

    TDBOrderDetailModel copy = set;
    QVERIFY(copy == set);
    for (const TOrderField& f : TOrderFields::All()) {
        QVERIFY2(!f.Equal(set, TDBOrderDetailModel()), qPrintable(f.Column));
        // A change in this one field alone makes the records differ, and only in it.
        TDBOrderDetailModel changed = set;
        setDistinct(f, changed, 1);
        QVERIFY2(changed != set, qPrintable(f.Column));
        for (const TOrderField& other : TOrderFields::All())
            QCOMPARE(other.Equal(changed, set), other.Index != f.Index);
    }
}

QTEST_GUILESS_MAIN(tst_OrderFields)
#include "tst_OrderFields.moc"
