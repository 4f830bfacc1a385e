#pragma once

#include <QList>
#include <QString>
#include <QStringList>

/// The entries of the report window's sort list, in the list's order.
enum class TSortItem { OrderTime, OrderCount, OrderAmount, ItemTitle, Postage };

/// What sets one report kind apart: its window caption, template, datasets, grouping and defaults.
/// Kind numbers are 0 to 4 and 6 to 9; there is no kind 5. Plain constants: any thread.
struct TReportKindInfo
{
    int Kind;
    QString Caption; ///< the report window's caption
    QString TemplateFile; ///< file name in ReportSource
    QString MasterDataset; ///< dataset user name of the master rows
    QString DetailDataset; ///< of the detail rows; empty for kinds without detail rows
    QString KeyColumn; ///< master column that names the group of the detail rows; empty without detail
    QStringList MasterColumns; ///< result column names of the master query, in order
    QStringList DetailColumns; ///< of the detail rows, in order; empty without detail
    TSortItem DefaultSort;
    bool DefaultAscending;
    /// strftime format of the group label of the time kinds (2, 3, 4, 9); empty for the others.
    QString TimeFormat;

    bool HasDetail() const { return !DetailDataset.isEmpty(); }
    /// Whether the sort list offers 订单时间: kinds 6, 7 and 8 carry no date column to sort by.
    bool OffersOrderTime() const { return Kind < 6 || Kind > 8; }
};

/// The kind of that number; null for a number that names no report.
const TReportKindInfo* ReportKindInfo(int kind);
/// Every kind number, ascending.
QList<int> ReportKinds();

/// The sort list's caption of an entry ("订单时间", ...).
QString SortItemCaption(TSortItem item);
/// The entries the sort list offers for a kind, in order.
QList<TSortItem> SortItems(int kind);
/// The entry of a caption; false for a caption that names none.
bool SortItemFromCaption(const QString& caption, TSortItem& item);
