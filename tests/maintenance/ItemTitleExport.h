#pragma once

// Order exports for the title merge's tests: a few orders, each with its order number and item title.
#include "base/TextCodec.h"
#include "import/CSVReader.h"
#include "store/OrderFields.h"

#include <QList>
#include <QString>

/// The creation time of every order of these exports.
const char* const ItemTitleCreated = "2024-03-01 09:00:00";

struct TTitledOrder
{
    QString Id;
    QString Title;
    QString Created = QLatin1String(ItemTitleCreated);
};

/// An order export (GBK) of the given orders, by default created at ItemTitleCreated.
inline QByteArray ItemTitleExport(const QList<TTitledOrder>& lines)
{
    const QStringList header = TCSVReader::ColumnNames();
    auto column = [&header](const char* name) {
        return int(TOrderFields::ImportOrder().indexOf(TOrderFields::ByColumn(QLatin1String(name))));
    };
    QString text = QLatin1Char('"') + header.join(QLatin1String("\",\"")) + QLatin1String("\"\n");
    for (const TTitledOrder& line : lines) {
        QStringList values;
        for (int i = 0; i < header.size(); ++i)
            values << QStringLiteral("0");
        values[column("OrderID")] = QStringLiteral("=\"%1\"").arg(line.Id);
        values[column("Username")] = QStringLiteral("买家") + line.Id;
        values[column("OrderStatus")] = QStringLiteral("交易成功");
        values[column("OrderCreateDate")] = line.Created;
        values[column("OrderPayDate")] = line.Created;
        values[column("ItemTitle")] = line.Title;
        values[column("addressee")] = QStringLiteral("浙江省 杭州市");
        text += QLatin1Char('"') + values.join(QLatin1String("\",\"")) + QLatin1String("\"\n");
    }
    return ToGbk(text);
}
