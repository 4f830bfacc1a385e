#include "ColumnMap.h"

#include "CSVStream.h"
#include "ValueCleaning.h"

namespace {
/// The address field, from which the province is worked out.
int addressIndex()
{
    static const int index = TOrderFields::ByColumn(QStringLiteral("addressee"))->Index;
    return index;
}
} // namespace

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
    for (const TOrderField* f : TOrderFields::ImportOrder()) {
        // The first header field under any of the names the field has had.
        int& position = Position[f->Index];
        position = -1;
        for (int i = 0; i < cleaned.size() && position < 0; ++i)
            if (f->ImportNames.contains(cleaned.at(i)))
                position = i;
    }

    // The item report comes under the same file name, with one line per item of an order: importing it as
    // orders would store each order once per item.
    if (cleaned.contains(QStringLiteral("主订单编号")) && cleaned.contains(QStringLiteral("子订单编号"))) {
        if (reason)
            *reason = QStringLiteral("这是宝贝报表(每行一个宝贝),请在卖家中心导出订单报表后再导入");
        return false;
    }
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
