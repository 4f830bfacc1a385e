/*
 * Builds, once, one table that describes every order field: its orders-table column and record
 * member, whether it is flagged as key or derived, and where it appears in the list, the export,
 * the export sort entries, the details window, the settings and the import headers. TField is a
 * builder that fills one TOrderField through chained calls and then converts into it, so each
 * table entry reads as a single expression. All() owns the table as a function-local static.
 * ListOrder, SortOrder, DetailsOrder, SettingsOrder and ImportOrder each build a cached list of
 * pointers into that static array on their first call, so those pointers stay valid for the
 * program's whole run. StoredMoney and TOrderField::Equal hold the value rules that go with the
 * table.
 */
#include "OrderFields.h"

#include <QByteArray>
#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {
using M = TDBOrderDetailModel;

/// Fills one entry of the table, a role at a time.
class TField
{
public:
    // The member's type picks the value form. A QString member is Text unless the caller passes
    // DateTime, as OrderCreateDate and OrderPayDate do; an int member is Integer, and a double
    // member is Money. Only the member pointer that matches the form is set, and Equal reads only
    // that one.
    TField(const char* column, QString M::*member, TValueForm form = TValueForm::Text)
    {
        Start(column, form);
        F.TextMember = member;
    }
    TField(const char* column, int M::*member)
    {
        Start(column, TValueForm::Integer);
        F.IntegerMember = member;
    }
    TField(const char* column, double M::*member)
    {
        Start(column, TValueForm::Money);
        F.MoneyMember = member;
    }

    // In the table, only OrderID and OrderCreateDate are marked Key.
    TField& Key()
    {
        F.Key = true;
        return *this;
    }
    // In the table, only province is marked Derived.
    TField& Derived()
    {
        F.Derived = true;
        return *this;
    }
    // Placing a field in the list also makes its list column sortable. Unsorted therefore has to
    // come after List in the chain, because a later List call would set ListSorts back to true.
    TField& List(int position, const char16_t* caption, int width, TListColumn flag, const char* flagKey)
    {
        F.ListPosition = position;
        F.ListCaption = QString::fromUtf16(caption);
        F.ListWidth = width;
        F.Flag = flag;
        F.FlagKey = QString::fromLatin1(flagKey);
        F.ListSorts = true;
        return *this;
    }
    TField& Unsorted()
    {
        F.ListSorts = false;
        return *this;
    }
    TField& Export(const char16_t* caption)
    {
        F.ExportCaption = QString::fromUtf16(caption);
        return *this;
    }
    TField& Sort(int position, const char16_t* entry)
    {
        F.SortPosition = position;
        F.SortEntry = QString::fromUtf16(entry);
        return *this;
    }
    TField& Details(int position, const char* control, const char16_t* label)
    {
        F.DetailsPosition = position;
        F.DetailsControl = QString::fromLatin1(control);
        F.DetailsLabel = QString::fromUtf16(label);
        return *this;
    }
    TField& Settings(const char16_t* entry)
    {
        F.SettingsEntry = QString::fromUtf16(entry);
        return *this;
    }
    // Appends the names in the order given, which keeps the header order the table's comment
    // describes. A second Import call would add to the names rather than replace them.
    TField& Import(std::initializer_list<const char16_t*> names)
    {
        for (const char16_t* name : names)
            F.ImportNames << QString::fromUtf16(name);
        return *this;
    }

    // Hands over a copy of the filled entry. This is what lets a braced list of TField chains
    // initialise the std::array of TOrderField.
    operator TOrderField() const { return F; }

private:
    // Shared by the three constructors. It sets only the column and form and leaves every other
    // role at TOrderField's defaults; a bare entry such as ShopID keeps those defaults.
    void Start(const char* column, TValueForm form)
    {
        F.Column = QString::fromLatin1(column);
        F.Form = form;
    }

    TOrderField F;
};

// Returns pointers to the fields that have a place in one view, in ascending position. `position`
// names which of TOrderField's position members to read, and a field whose value there is negative
// is left out. The pointers point into All()'s static array, so they never dangle. For example,
// with DetailsPosition, OrderID (0) comes first and OrderStatus (23) comes last.
QList<const TOrderField*> ordered(int TOrderField::*position)
{
    QList<const TOrderField*> fields;
    for (const TOrderField& f : TOrderFields::All())
        if (f.*position >= 0)
            fields << &f;
    // std::sort is not stable, so two fields sharing a position would come out in an unspecified
    // order. In the table as written, each of the list, sort and details positions is distinct.
    std::sort(fields.begin(), fields.end(), [position](auto a, auto b) { return a->*position < b->*position; });
    return fields;
}
} // namespace

// Rounds an amount to what its two-decimal text parses back to. Every amount that goes through
// this function compares equal to the value read back from such text.
double StoredMoney(double value)
{
    // Most amounts already are whole cents: then the text round trip would give the same value back.
    const double cents = std::round(value * 100);
    // The check is exact: 12.5 gives cents 1250, and 1250 / 100 is 12.5 again, so the value is
    // returned without any formatting.
    if (cents / 100 == value)
        return value;
    // For example, 1.2345 gives cents 123, and 1.23 differs from 1.2345, so the value goes through
    // the text "1.23" and 1.23 is returned.
    return QByteArray::number(value, 'f', 2).toDouble();
}

// Compares only the member that the field's form points at. DateTime values are compared as text,
// so two spellings of the same moment differ. Money uses exact double equality, so amounts that
// differ below a cent count as different.
bool TOrderField::Equal(const TDBOrderDetailModel& a, const TDBOrderDetailModel& b) const
{
    switch (Form) {
    case TValueForm::Text:
    case TValueForm::DateTime:
        return a.*TextMember == b.*TextMember;
    case TValueForm::Integer:
        return a.*IntegerMember == b.*IntegerMember;
    case TValueForm::Money:
        return a.*MoneyMember == b.*MoneyMember;
    }
    // Reached only for a form value outside the cases handled above. Such a field never compares
    // equal, not even to itself.
    return false;
}

// The initialising lambda runs once, on the first call, as C++ guarantees for a function-local
// static even when several threads call at the same time. Every later call returns the same array.
const std::array<TOrderField, TOrderFields::Count>& TOrderFields::All()
{
    // Each line: the column and record member; the key; the list column (position, caption, width, flag and
    // its settings key);
    // the export caption; the export sort entry; the details window (position, control, label); the
    // settings entry; the export file's header names (the classic one first, then the names later exports use,
    // then our own export's caption, so that the program reads back what it wrote).
    static const std::array<TOrderField, Count> fields = [] {
        // Each entry is a TField chain converted to TOrderField. The order written here is the
        // order All() returns, the order ImportOrder keeps, and what Index records.
        std::array<TOrderField, Count> table = {
            TField("OrderID", &M::OrderID)
                .Key()
                .List(0, u"订单ID", 80, lcOrderid, "Orderid")
                .Export(u"订单ID")
                .Sort(2, u"订单ID")
                .Details(0, "edtOrderId", u"订单    ID")
                .Import({u"订单编号", u"订单ID"}),
            TField("Username", &M::Username)
                .List(7, u"会员名", 120, lcUsername, "Username")
                .Export(u"买家会员名")
                .Sort(6, u"买家会员名")
                .Details(7, "edtUserName", u"会   员 名")
                .Settings(u"买家会员名")
                .Import({u"买家会员名"}),
            TField("UserPayID", &M::UserPayID)
                .List(8, u"支付宝账号", 120, lcPayId, "PayId")
                .Export(u"支付宝账号")
                .Sort(7, u"买家支付宝账号")
                .Details(8, "edtPayId", u"支  付 宝")
                .Settings(u"支付宝账号")
                .Import({u"买家支付宝账号", u"支付宝账号"}),
            TField("Payables", &M::Payables)
                .List(9, u"应付货款", 80, lcPayables, "Actpaid")
                .Export(u"应付货款")
                .Sort(8, u"应付货款")
                .Details(9, "edtPay", u"应付货款")
                .Settings(u"应付货款")
                .Import({u"买家应付货款", u"应付货款"}),
            TField("Postage", &M::Postage)
                .List(10, u"应付邮费", 80, lcPostage, "Postage")
                .Export(u"应付邮费")
                .Sort(9, u"应付邮费")
                .Details(10, "edtPostage", u"应付邮费")
                .Settings(u"应付邮费")
                .Import({u"买家应付邮费", u"应付邮费"}),
            TField("PayScore", &M::PayScore)
                .List(11, u"应付积分", 80, lcPayScore, "PayScore")
                .Export(u"应付积分")
                .Sort(10, u"应付积分")
                .Details(11, "edtPayScore", u"应付积分")
                .Settings(u"应付积分")
                .Import({u"买家支付积分", u"应付积分"}),
            TField("TotalAmount", &M::TotalAmount)
                .List(6, u"总金额", 80, lcShowTotalAmount, "ShowTotalAmount")
                .Export(u"总金额")
                .Details(6, "edtTotalAmount", u"总  金  额")
                .Settings(u"总金额")
                .Import({u"总金额"}),
            TField("BackScore", &M::BackScore)
                .List(13, u"返点积分", 80, lcBackScore, "BackScore")
                .Export(u"返点积分")
                .Sort(11, u"返点积分")
                .Details(13, "edtBackScore", u"返点积分")
                .Settings(u"返点积分  ")
                .Import({u"返点积分"}),
            TField("ActuallyPaid", &M::ActuallyPaid)
                .List(5, u"实际支付", 80, lcActalPay, "ActalPay")
                .Export(u"实际支付")
                .Sort(5, u"实际支付")
                .Details(5, "edtActPayid", u"实际支付")
                .Settings(u"实际支付")
                .Import({u"买家实际支付金额", u"买家实付金额", u"实际支付"}),
            TField("ActualScore", &M::ActualScore)
                .List(12, u"实付积分", 80, lcActScore, "ActScore")
                .Export(u"实付积分")
                .Sort(12, u"实付积分")
                .Details(12, "edtActScore", u"实付积分")
                .Settings(u"实付积分")
                .Import({u"买家实际支付积分", u"买家实付积分", u"实付积分"}),
            TField("OrderStatus", &M::OrderStatus)
                .List(14, u"订单状态", 160, lcOrderStatus, "OrderStatus")
                .Export(u"订单状态")
                .Sort(13, u"订单状态")
                .Details(23, "edtOrderStatus", u"订单状态")
                .Settings(u"订单状态")
                .Import({u"订单状态"}),
            TField("LeaveMessage", &M::LeaveMessage).Export(u"买家留言").Import({u"买家留言"}),
            TField("recvUserName", &M::recvUserName)
                .List(15, u"收货人姓名", 100, lcRecvname, "Recvname")
                .Export(u"收货人姓名")
                .Sort(14, u"收货人姓名")
                .Details(14, "edtRecvName", u"收  货  人")
                .Settings(u"收货人姓名")
                .Import({u"收货人姓名"}),
            TField("addressee", &M::addressee)
                .List(16, u"收货地址", 180, lcRecvAddr, "RecvAddr")
                .Export(u"收货地址")
                .Sort(15, u"收货地址")
                .Details(15, "edtAddress", u"收货地址")
                .Settings(u"收货地址")
                .Import({u"收货地址"}),
            TField("DeliveryType", &M::DeliveryType)
                .List(17, u"运送方式", 80, lcDeliveryType, "DeliveryType")
                .Export(u"运送方式")
                .Sort(16, u"运送方式")
                .Details(16, "edtDevli", u"运送方式")
                .Settings(u"运送方式")
                .Import({u"运送方式"}),
            TField("ContactTel", &M::ContactTel)
                .List(18, u"联系电话", 120, lcContactTel, "ContactTel")
                .Export(u"联系电话")
                .Sort(17, u"联系电话")
                .Details(17, "edtContactTel", u"联系电话")
                .Settings(u"联系电话")
                .Import({u"联系电话"}),
            TField("ContactPhone", &M::ContactPhone)
                .List(19, u"联系手机", 120, lcContactPhone, "ContactPhone")
                .Export(u"联系手机")
                .Sort(18, u"联系手机")
                .Details(22, "edtContactPhone", u"联系手机")
                .Settings(u"联系手机")
                .Import({u"联系手机"}),
            TField("OrderCreateDate", &M::OrderCreateDate, TValueForm::DateTime)
                .Key()
                .List(3, u"创建时间", 80, lcCreateDate, "CreateDate")
                .Export(u"创建时间")
                .Sort(0, u"创建时间")
                .Details(3, "edtCreateDate", u"创建时间")
                .Settings(u"创建时间")
                .Import({u"订单创建时间", u"创建时间"}),
            TField("OrderPayDate", &M::OrderPayDate, TValueForm::DateTime)
                .List(4, u"付款时间", 80, lcPayDate, "PayDate")
                .Export(u"付款时间")
                .Sort(1, u"付款时间")
                .Details(4, "edtPayDate", u"付款时间")
                .Settings(u"付款时间")
                .Import({u"订单付款时间", u"付款时间"}),
            TField("ItemTitle", &M::ItemTitle)
                .List(1, u"宝贝标题", 160, lcTitle, "Title")
                .Export(u"宝贝标题")
                .Sort(3, u"宝贝标题")
                .Details(1, "edtItemTitle", u"宝贝标题")
                .Settings(u"宝贝标题")
                .Import({u"宝贝标题", u"商品标题"}),
            // The export's item-kind value means nothing to sort the list by.
            TField("ItemCategory", &M::ItemCategory)
                .List(20, u"宝贝种类", 80, lcItemCategory, "ItemCategory")
                .Unsorted()
                .Export(u"宝贝种类")
                .Sort(19, u"宝贝种类")
                .Details(18, "edtItemCategory", u"宝贝种类")
                .Settings(u"宝贝种类")
                .Import({u"宝贝种类"}),
            TField("LogisticsID", &M::LogisticsID)
                .List(21, u"物流单号", 80, lcLogisticsID, "LogisticsID")
                .Export(u"物流单号")
                .Sort(20, u"物流单号")
                .Details(19, "edtLogisId", u"物流单号")
                .Settings(u"物流单号")
                .Import({u"物流单号"}),
            TField("LogisticsCompany", &M::LogisticsCompany)
                .List(22, u"物流公司", 120, lcLogisticsCompany, "LogisticsCompany")
                .Export(u"物流公司")
                .Sort(21, u"物流公司")
                .Details(20, "edtLogisCompany", u"物流公司")
                .Settings(u"物流公司")
                .Import({u"物流公司"}),
            TField("OrderRemark", &M::OrderRemark)
                .List(23, u"订单备注", 120, lcOrderRemark, "OrderRemark")
                .Export(u"订单备注")
                .Sort(22, u"订单备注")
                .Details(21, "edtOrderRemark", u"订单备注")
                .Settings(u"订单备注")
                .Import({u"订单备注", u"商家备注", u"商家备忘", u"主订单备注"}),
            TField("ItemCount", &M::ItemCount)
                .List(2, u"数量", 60, lcCount, "Count")
                .Export(u"订单数量")
                .Sort(4, u"数量")
                .Details(2, "edtItemCount", u"订单数量")
                .Settings(u"订单数量")
                .Import({u"宝贝总数量", u"订单数量"}),
            TField("ShopID", &M::ShopID),
            TField("ShopTitle", &M::ShopTitle),
            TField("province", &M::province).Export(u"省份").Derived(),
        };
        // Index is assigned after the table is built, so it always equals the entry's place in the
        // array, whatever order the entries are written in.
        for (int i = 0; i < Count; ++i)
            table[i].Index = i;
        return table;
    }();
    return fields;
}

// Runs a linear, case-insensitive scan and returns the first match, or null when no field has that
// column. A returned pointer stays valid for the program's run.
const TOrderField* TOrderFields::ByColumn(const QString& column)
{
    for (const TOrderField& f : All())
        if (f.Column.compare(column, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

// Built once, on the first call, from ListPosition. SortOrder and DetailsOrder are cached the same
// way from their own position members.
const QList<const TOrderField*>& TOrderFields::ListOrder()
{
    static const QList<const TOrderField*> fields = ordered(&TOrderField::ListPosition);
    return fields;
}

const QList<const TOrderField*>& TOrderFields::SortOrder()
{
    static const QList<const TOrderField*> fields = ordered(&TOrderField::SortPosition);
    return fields;
}

const QList<const TOrderField*>& TOrderFields::DetailsOrder()
{
    static const QList<const TOrderField*> fields = ordered(&TOrderField::DetailsPosition);
    return fields;
}

// Follows the list's order rather than the table's and keeps only fields with a settings entry, so
// this order moves whenever list positions change. Because it calls ListOrder, that list is built
// first if it does not exist yet.
const QList<const TOrderField*>& TOrderFields::SettingsOrder()
{
    static const QList<const TOrderField*> fields = [] {
        QList<const TOrderField*> entries;
        for (const TOrderField* f : ListOrder())
            if (!f->SettingsEntry.isEmpty())
                entries << f;
        return entries;
    }();
    return fields;
}

// Returns the fields with at least one header name, in table order. Within each field, the header
// names keep the order of its Import call, so callers can try them in turn.
const QList<const TOrderField*>& TOrderFields::ImportOrder()
{
    static const QList<const TOrderField*> fields = [] {
        QList<const TOrderField*> imported;
        for (const TOrderField& f : All())
            if (!f.ImportNames.isEmpty())
                imported << &f;
        return imported;
    }();
    return fields;
}
