/*
 * Holds the checks and the seller-facing texts for merging item titles into a new title and
 * undoing a merge: trimming, choosing which titles to merge, word filtering, and the questions and
 * messages.
 */
#include "ItemTitleMerge.h"

#include "store/TitleRules.h"

#include <QStringList>

const QString TItemTitleMerge::Caption = QStringLiteral("修改宝贝标题");
const QString TItemTitleMerge::RefusedMessage = QStringLiteral("新标题不能为空且不能跟原标题相同");

QString TItemTitleMerge::CleanTitle(const QString& title)
{
    // Spaces and control characters, as the store's titles are trimmed when listed.
    int start = 0;
    int end = int(title.size());
    // Only code points up to 0x20 count, so other Unicode spaces stay; "  abc\t" becomes "abc".
    while (start < end && title.at(start).unicode() <= 0x20)
        ++start;
    while (end > start && title.at(end - 1).unicode() <= 0x20)
        --end;
    return title.mid(start, end - start);
}

bool TItemTitleMerge::CanRename(const QString& oldTitle, const QString& newTitle)
{
    // Compares the texts exactly as given, so a title differing only by surrounding spaces counts
    // as different.
    return !newTitle.isEmpty() && newTitle != oldTitle;
}

QStringList TItemTitleMerge::TitlesToMerge(const QStringList& chosen, const QString& newTitle)
{
    QStringList titles;
    if (newTitle.isEmpty())
        return titles;
    // Keeps first-seen order and drops repeats and the new title itself: ["A","B","A","N"] with
    // new title "N" gives ["A","B"].
    for (const QString& title : chosen)
        if (CanRename(title, newTitle) && !titles.contains(title))
            titles << title;
    return titles;
}

QString TItemTitleMerge::MergeQuestion(int titles, const QString& newTitle, int orders)
{
    return QStringLiteral("将%1个标题合并为「%2」, 共%3条订单, 是否继续?").arg(titles).arg(newTitle).arg(orders);
}

QString TItemTitleMerge::DoneMessage(int changed)
{
    return QStringLiteral("有%1条数据标题成功更新").arg(changed);
}

QString TItemTitleMerge::FailedMessage(const QString& reason)
{
    return QStringLiteral("标题没有修改: %1").arg(reason);
}

QString TItemTitleMerge::EntryText(const QString& title, int count)
{
    return QStringLiteral("%1 (%2)").arg(title).arg(count);
}

bool TItemTitleMerge::Matches(const QString& title, const QString& filter)
{
    const QStringList words = filter.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Every space-separated word must appear, ignoring case; an empty filter matches every title.
    for (const QString& word : words)
        if (!title.contains(word, Qt::CaseInsensitive))
            return false;
    return true;
}

QString TItemTitleMerge::UndoQuestion(const TTitleRule& rule, const TTitleUndoCounts& counts)
{
    // The two-argument arg fills both %1 markers with the old title, then %3 takes the restored
    // count.
    QString text = QStringLiteral("撤销合并「%1」→「%2」, %3条订单的标题恢复为「%1」")
                       .arg(rule.OldTitle, rule.NewTitle)
                       .arg(counts.Restored);
    if (counts.Left > 0)
        text += QStringLiteral(" (另有%1条订单的标题已被其他操作修改, 保持不变)").arg(counts.Left);
    return text + QStringLiteral(", 以后导入的订单也不再改标题, 是否继续?");
}

QString TItemTitleMerge::UndoneMessage(const TTitleUndoCounts& counts)
{
    QString text = QStringLiteral("合并已撤销, %1条订单的标题已恢复").arg(counts.Restored);
    if (counts.Left > 0)
        text += QStringLiteral(", %1条订单的标题已被其他操作修改, 保持不变").arg(counts.Left);
    return text;
}

QString TItemTitleMerge::RuleTime(const QString& createdAt)
{
    // The first 16 characters; for a text in the form yyyy-MM-dd hh:mm:ss this drops the seconds.
    return createdAt.left(16);
}
