#pragma once

#include "store/OrderDetailModel.h"

#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QList>

/// The order list's rows: a view over the records of the current page, which the list controller owns.
/// Texts are made only when a cell is drawn. Window thread only.
class TOrderListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TOrderListModel(const QList<TDBOrderDetailModel>* orders, QObject* parent = nullptr);

    /// The columns shown (numbers of the full set), in display order.
    void SetColumns(const QList<int>& columns);
    const QList<int>& Columns() const { return FColumns; }
    /// The number of rows the list shows; rows beyond the records stay blank.
    void SetItemCount(int count);
    /// Empties the list before the page's records change.
    void Clear();
    /// The records changed order; every row is drawn again.
    void RowsReordered();

    /// The texts of a row in display order: the order number, then the visible columns after it.
    QStringList RowTexts(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const QList<TDBOrderDetailModel>* FOrders;
    QList<int> FColumns;
    int FItemCount = 0;
};

/// The page jump list: one entry per page, made only when shown, so a store of ten thousand pages costs
/// nothing to list at each load. Window thread only.
class TJumpPageModel : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    /// Replaces the entries by those of pages 1 to pageCount.
    void SetPageCount(int pageCount);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    int FPageCount = 0;
};
