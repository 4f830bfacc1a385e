#pragma once

#include <QString>

/// The rules of the item title merge, apart from its window: which titles may be merged, how a title is
/// listed and which titles a filter text keeps. Any thread.
class TItemTitleMerge
{
public:
    static const QString Caption; ///< "修改宝贝标题", every message of the merge
    static const QString RefusedMessage; ///< an empty new title, or the old one again

    /// The title without leading and trailing spaces and control characters.
    static QString CleanTitle(const QString& title);
    /// Whether a rename of oldTitle to newTitle may go ahead (both already cleaned): the new title is not
    /// empty and differs from the old one (letter case counts).
    static bool CanRename(const QString& oldTitle, const QString& newTitle);
    /// "有%d条数据标题成功更新".
    static QString DoneMessage(int changed);
    /// A list entry: the title and its number of orders, "连衣裙 红色 (37)".
    static QString EntryText(const QString& title, int count);
    /// Whether the title holds every word of the filter text, without regard to case; an empty filter keeps
    /// every title.
    static bool Matches(const QString& title, const QString& filter);
};
