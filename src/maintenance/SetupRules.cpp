/*
 * Static helpers for the settings window: the page size text to store, its parsing, and the texts
 * of the settings messages.
 */
#include "SetupRules.h"

const QString TSetupRules::Caption = QStringLiteral("系统设置");

QString TSetupRules::PageSizeText(const QString& text)
{
    int value = 0;
    // The parse trims spaces first, so " 0 " also becomes "100"; a text that does not parse, such
    // as "abc", is returned unchanged.
    if (text.isEmpty() || (ParsePageSize(text, &value) && value == 0))
        return QStringLiteral("100");
    return text;
}

bool TSetupRules::ParsePageSize(const QString& text, int* value)
{
    bool ok = false;
    const int parsed = text.trimmed().toInt(&ok, 10);
    if (ok)
        *value = parsed;
    return ok;
}

QString TSetupRules::InvalidPageSizeMessage(const QString& text)
{
    return QStringLiteral("'%1' 不是有效的整数").arg(text);
}

QString TSetupRules::ClearQuestion(const QString& shop)
{
    return QStringLiteral("确定要清空店铺 %1 的所有订单数据吗? 此操作不能撤销。").arg(shop);
}

QString TSetupRules::ClearedText(const QString& shop, int removed)
{
    return QStringLiteral("已清空店铺 %1 的订单数据, 共删除%2条订单。").arg(shop).arg(removed);
}
