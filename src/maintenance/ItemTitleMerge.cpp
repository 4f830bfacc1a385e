#include "ItemTitleMerge.h"

#include <QStringList>

const QString TItemTitleMerge::Caption = QStringLiteral("修改宝贝标题");
const QString TItemTitleMerge::RefusedMessage = QStringLiteral("新标题不能为空且不能跟原标题相同");

QString TItemTitleMerge::CleanTitle(const QString& title)
{
    // Spaces and control characters, as the store's titles are trimmed when listed.
    int start = 0;
    int end = int(title.size());
    while (start < end && title.at(start).unicode() <= 0x20)
        ++start;
    while (end > start && title.at(end - 1).unicode() <= 0x20)
        --end;
    return title.mid(start, end - start);
}

bool TItemTitleMerge::CanRename(const QString& oldTitle, const QString& newTitle)
{
    return !newTitle.isEmpty() && newTitle != oldTitle;
}

QString TItemTitleMerge::DoneMessage(int changed)
{
    return QStringLiteral("有%1条数据标题成功更新").arg(changed);
}

QString TItemTitleMerge::EntryText(const QString& title, int count)
{
    return QStringLiteral("%1 (%2)").arg(title).arg(count);
}

bool TItemTitleMerge::Matches(const QString& title, const QString& filter)
{
    const QStringList words = filter.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& word : words)
        if (!title.contains(word, Qt::CaseInsensitive))
            return false;
    return true;
}
