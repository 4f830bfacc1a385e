#include "ColumnMap.h"

#include "CSVStream.h"
#include "ValueCleaning.h"

#include <algorithm>

namespace {
/// The address field, from which the province is worked out.
int addressIndex()
{
    static const int index = TOrderFields::ByColumn(QStringLiteral("addressee"))->Index;
    return index;
}

/// The other columns of the marketplace's order exports, which the store does not take: a name among them
/// is known, not misspelt.
const QStringList& otherExportColumns()
{
    static const QStringList names = QStringLiteral(
        "支付单号,支付详情,店铺Id,店铺名称,订单关闭原因,卖家服务费,买家服务费,发票抬头,是否手机订单,分阶段订单信息,"
        "特权订金订单id,是否上传合同照片,是否上传小票,是否代付,定金排名,修改后的sku,修改后的收货地址,异常信息,"
        "天猫卡券抵扣,集分宝抵扣,是否是O2O交易,退款金额,预约门店,新零售交易类型,新零售导购门店id,新零售导购人id,"
        "新零售发货门店id,新零售发货人id,退款状态,直播间id,主订单编号,确认收货时间,打款商家金额,省,市,区,"
        "发货时间,商品属性,商品编码,商家编码,宝贝链接,买家备注,订单类型,支付方式,备注标签,店铺ID,商品属性SKU,"
        "确认收货打款金额,总金额(旧版)")
                                         .split(QLatin1Char(','));
    return names;
}

/// Whether the reports read the field: its status, amounts, title, count and payment time (the creation
/// time is part of the key and never missing).
bool readByReports(const TOrderField& f)
{
    static const QStringList columns = {QStringLiteral("OrderStatus"), QStringLiteral("TotalAmount"),
        QStringLiteral("ActuallyPaid"), QStringLiteral("Postage"), QStringLiteral("ItemTitle"),
        QStringLiteral("ItemCount"), QStringLiteral("OrderPayDate")};
    return columns.contains(f.Column);
}

/// The first header field under any of the names; -1 for none.
int firstOf(const QStringList& cleaned, const QStringList& names)
{
    for (int i = 0; i < cleaned.size(); ++i)
        if (names.contains(cleaned.at(i)))
            return i;
    return -1;
}

/// Whether the name is one of the item report's or of the extra order columns.
bool isSideName(const QString& name)
{
    for (const TSideField& f : TItemFields::Items())
        if (f.ImportNames.contains(name))
            return true;
    for (const TSideField& f : TItemFields::OrderInfo())
        if (f.ImportNames.contains(name))
            return true;
    return false;
}

/// The item report, classic or current, by its header: the current one numbers each item (子订单编号) and
/// names its order (主订单编号); the classic one has the item's own 标题, 价格 and 购买数量 beside 订单编号.
bool isItemHeader(const QStringList& cleaned)
{
    const auto has = [&cleaned](const char16_t* name) { return cleaned.contains(QString::fromUtf16(name)); };
    return (has(u"子订单编号") && has(u"主订单编号"))
        || (has(u"订单编号") && has(u"标题") && has(u"价格") && has(u"购买数量"));
}
} // namespace

TColumnMap::TColumnMap()
{
    std::fill(std::begin(InfoPosition), std::end(InfoPosition), -1);
    std::fill(std::begin(ItemPosition), std::end(ItemPosition), -1);
}

const QStringList& TColumnMap::ColumnNames()
{
    static const QStringList names = [] {
        QStringList usual;
        for (const TOrderField* f : TOrderFields::ImportOrder())
            usual << f->ImportNames.first();
        return usual;
    }();
    return names;
}

int TColumnMap::FindColumn(const QString& headerLine, const QString& name)
{
    const QStringList fields = SplitCSVFields(headerLine, QLatin1Char(','));
    for (int i = 0; i < fields.size(); ++i)
        if (CleanValue(fields.at(i)) == name)
            return i;
    return -1;
}

TOrderFieldSet TColumnMap::Fields() const
{
    TOrderFieldSet fields;
    for (const TOrderField& f : TOrderFields::All()) {
        if (!f.ImportNames.isEmpty())
            fields.set(f.Index, Position[f.Index] >= 0);
        else if (f.Derived)
            fields.set(f.Index, HasAddress());
        else
            fields.set(f.Index);
    }
    return fields;
}

bool TColumnMap::HasAddress() const
{
    return Position[addressIndex()] >= 0;
}

bool TColumnMap::Find(const QStringList& headerFields, QString* reason)
{
    QStringList cleaned;
    cleaned.reserve(headerFields.size());
    for (const QString& field : headerFields)
        cleaned.append(CleanValue(field));
    HeaderFields = int(headerFields.size());
    FHeaderWidth = 0;
    for (int i = 0; i < cleaned.size(); ++i)
        if (!cleaned.at(i).isEmpty())
            FHeaderWidth = i + 1;
    // The first header field under any of the names the field has had.
    for (const TOrderField* f : TOrderFields::ImportOrder())
        Position[f->Index] = firstOf(cleaned, f->ImportNames);
    const bool items = isItemHeader(cleaned);
    Kind = items ? rkItems : rkOrders;
    for (const TSideField& f : TItemFields::OrderInfo())
        InfoPosition[f.Index] = items ? -1 : firstOf(cleaned, f.ImportNames);
    for (const TSideField& f : TItemFields::Items())
        ItemPosition[f.Index] = items ? firstOf(cleaned, f.ImportNames) : -1;

    Unrecognised.clear();
    for (int i = 0; i < cleaned.size(); ++i) {
        const QString& name = cleaned.at(i);
        if (name.isEmpty() || otherExportColumns().contains(name) || isSideName(name))
            continue;
        bool known = false;
        for (const TOrderField* f : TOrderFields::ImportOrder())
            known = known || f->ImportNames.contains(name);
        if (!known && !Unrecognised.contains(name))
            Unrecognised << name;
    }

    // The item report comes under the same file name, with one line per item of an order: its lines are items,
    // known by their order's number and their own number or title, which its header has by definition.
    if (items)
        return true;
    // An order is known by its number and creation time, and a file without any amount holds no sale; every
    // other column may be missing (the seller chooses the columns of an export), and its field stays empty.
    QStringList missing, amounts;
    bool hasAmount = false;
    for (const TOrderField* f : TOrderFields::ImportOrder()) {
        const bool present = Position[f->Index] >= 0;
        if (f->Key && !present)
            missing << f->ImportNames.first();
        if (f->Form == TValueForm::Money) {
            amounts << f->ImportNames.first();
            hasAmount = hasAmount || present;
        }
    }
    if (!missing.isEmpty()) {
        if (reason)
            *reason = QStringLiteral("文件的标题行缺少这些列: %1").arg(missing.join(QStringLiteral("、")));
        return false;
    }
    if (!hasAmount) {
        if (reason)
            *reason =
                QStringLiteral("文件的标题行没有金额列, 至少要有其中一列: %1").arg(amounts.join(QStringLiteral("、")));
        return false;
    }
    return true;
}

TInfoFieldSet TColumnMap::InfoFields() const
{
    TInfoFieldSet fields;
    for (int i = 0; i < TItemFields::InfoCount; ++i)
        fields.set(size_t(i), InfoPosition[i] >= 0);
    return fields;
}

TItemFieldSet TColumnMap::ItemFields() const
{
    TItemFieldSet fields;
    for (int i = 0; i < TItemFields::ItemCount; ++i)
        fields.set(size_t(i), ItemPosition[i] >= 0);
    return fields;
}

QStringList TColumnMap::Missing() const
{
    QStringList names;
    if (IsItemReport()) {
        // Of its own layout's columns: the current report numbers its items and has the amounts, the classic one
        // has neither but a remark.
        const bool current = ItemPosition[TItemFields::iSubOrderID] >= 0;
        static const QList<int> classicOnly {TItemFields::iRemark};
        static const QList<int> currentOnly {TItemFields::iSubOrderID, TItemFields::iPayable, TItemFields::iPaid,
            TItemFields::iRefundStatus, TItemFields::iRefund, TItemFields::iCreateDate, TItemFields::iPayDate};
        for (const TSideField& f : TItemFields::Items())
            if (ItemPosition[f.Index] < 0 && !(current ? classicOnly : currentOnly).contains(f.Index))
                names << f.ImportNames.first();
        return names;
    }
    for (const TOrderField* f : TOrderFields::ImportOrder())
        if (Position[f->Index] < 0)
            names << f->ImportNames.first();
    return names;
}

QStringList TColumnMap::MissingForReports() const
{
    QStringList names;
    if (IsItemReport())
        return names;
    for (const TOrderField* f : TOrderFields::ImportOrder())
        if (Position[f->Index] < 0 && readByReports(*f))
            names << f->ImportNames.first();
    return names;
}
