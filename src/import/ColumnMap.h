#pragma once

#include "store/ItemFields.h"
#include "store/OrderFields.h"

#include <QString>
#include <QStringList>

/// Where the column of each field the export carries lies in the file's records, found from the header by the
/// import header names of the table of order fields (and, for the columns kept beside the orders table, of
/// TItemFields). The header also tells an order report from an item report (one line per item). Any thread.
struct TColumnMap
{
    enum TReportKind {
        rkOrders, ///< one line per order
        rkItems, ///< the item report: one line per item (sub-order) of an order
    };
    TReportKind Kind = rkOrders;
    /// By the field's index in the table of order fields (TOrderFields::ImportOrder()); -1 when the file has no
    /// such column.
    int Position[TOrderFields::Count] = {};
    /// An order report's columns kept beside the orders table, by TItemFields::TInfo; -1 when absent.
    int InfoPosition[TItemFields::InfoCount];
    /// An item report's columns, by TItemFields::TItem; -1 when absent (all of them in an order report).
    int ItemPosition[TItemFields::ItemCount];

    TColumnMap();
    int HeaderFields = 0; ///< fields of the header line; 0 when not known
    /// Header names that are neither a column the store takes nor another column of the marketplace's
    /// exports: a misspelt or damaged name, most likely.
    QStringList Unrecognised;

    /// Finds each field's column under any of its names. True when the header is that of an order export (it
    /// has the order number, the creation time and at least one amount) or of an item report (Kind rkItems: the
    /// current one with 子订单编号 and 主订单编号, the classic one with 订单编号, 标题, 价格 and 购买数量); otherwise
    /// false, with *reason (when given) naming what is missing.
    bool Find(const QStringList& headerFields, QString* reason = nullptr);
    /// The fields the file's orders carry: those whose column it has, the shop's two (always stored empty) and
    /// the province when the address is there.
    TOrderFieldSet Fields() const;
    /// The columns kept beside the orders table that the order report carries.
    TInfoFieldSet InfoFields() const;
    /// The item report's columns the file carries.
    TItemFieldSet ItemFields() const;
    bool IsItemReport() const { return Kind == rkItems; }
    /// Whether the file has the address, from which the province is worked out.
    bool HasAddress() const;
    /// Fields of the header up to its last name: a record with fewer is a broken line. 0 when not known.
    int HeaderWidth() const { return FHeaderWidth; }
    /// The usual names of the columns the store takes that the file lacks (of an item report, the columns of its
    /// layout, current or classic, that it lacks).
    QStringList Missing() const;
    /// Of those, the ones the reports read (status, amounts, title, count, payment time): without them the
    /// reports of these orders come out wrong. None for an item report.
    QStringList MissingForReports() const;

    /// The usual header names of the 25 columns the store can take, in the order of the record's fields.
    static const QStringList& ColumnNames();
    /// The 0-based position of the first field of a CSV header line whose cleaned text is the name; -1 when none
    /// is.
    static int FindColumn(const QString& headerLine, const QString& name);

private:
    int FHeaderWidth = 0;
};
