#pragma once

#include <QString>
#include <QStringList>

struct TTitleRule;
struct TTitleUndoCounts;

/// The rules of the item title merge, apart from its window: which titles may be merged, how a title and a merge
/// rule are listed, which titles a filter text keeps, and what the seller is asked and told. Any thread.
class TItemTitleMerge
{
public:
    static const QString Caption; ///< "修改宝贝标题", every message of the merge
    static const QString RefusedMessage; ///< an empty new title, or no chosen title other than it

    /// The title without leading and trailing spaces and control characters.
    static QString CleanTitle(const QString& title);
    /// Whether a rename of oldTitle to newTitle may go ahead (both already cleaned): the new title is not
    /// empty and differs from the old one (letter case counts).
    static bool CanRename(const QString& oldTitle, const QString& newTitle);
    /// The chosen titles that a merge into newTitle renames: each once, in their order, without newTitle itself
    /// (the title merged into may be one of those chosen). Empty when the merge may not go ahead.
    static QStringList TitlesToMerge(const QStringList& chosen, const QString& newTitle);
    /// "将N个标题合并为「…」, 共M条订单, 是否继续?".
    static QString MergeQuestion(int titles, const QString& newTitle, int orders);
    /// "有%d条数据标题成功更新".
    static QString DoneMessage(int changed);
    /// A merge that could not be stored, with the reason.
    static QString FailedMessage(const QString& reason);
    /// A list entry: the title and its number of orders, "连衣裙 红色 (37)".
    static QString EntryText(const QString& title, int count);
    /// Whether the title holds every word of the filter text, without regard to case; an empty filter keeps
    /// every title.
    static bool Matches(const QString& title, const QString& filter);

    /// The question before a rule is undone: what it restores and what it leaves.
    static QString UndoQuestion(const TTitleRule& rule, const TTitleUndoCounts& counts);
    /// What an undo did.
    static QString UndoneMessage(const TTitleUndoCounts& counts);
    /// A rule's time as listed: the stored text, "yyyy-MM-dd hh:mm".
    static QString RuleTime(const QString& createdAt);
};
