/*
 * Table and list models for the order list window. TOrderListModel reads records through a pointer
 * to the page's list, which it does not own, and shows FItemCount rows through the column numbers
 * in FColumns, formatting each cell on request through TOrderListColumns. A change of columns or
 * row count resets the model, while a reorder only repaints. TJumpPageModel lists page numbers by
 * row without storing them.
 */
#include "OrderListModel.h"

#include "browse/OrderListColumns.h"
#include "browse/OrderListPaging.h"

#include <QColor>

TOrderListModel::TOrderListModel(const QList<TDBOrderDetailModel>* orders, QObject* parent)
    : QAbstractTableModel(parent)
    , FOrders(orders)
{ }

void TOrderListModel::SetColumns(const QList<int>& columns)
{
    beginResetModel();
    FColumns = columns;
    endResetModel();
}

void TOrderListModel::SetItemCount(int count)
{
    beginResetModel();
    // A negative count is taken as zero.
    FItemCount = qMax(0, count);
    endResetModel();
}

void TOrderListModel::Clear()
{
    SetItemCount(0);
}

void TOrderListModel::RowsReordered()
{
    // Repaints the whole grid without a reset, so selection and scrolling stay; skipped when there
    // is no cell, as index(-1, …) would be invalid.
    if (FItemCount > 0 && !FColumns.isEmpty())
        emit dataChanged(index(0, 0), index(FItemCount - 1, int(FColumns.size()) - 1));
}

QStringList TOrderListModel::RowTexts(int row) const
{
    QStringList texts;
    const bool filled = row >= 0 && row < FOrders->size();
    for (int column : FColumns)
        texts << (filled ? TOrderListColumns::Text(FOrders->at(row), column) : QString());
    return texts;
}

int TOrderListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : FItemCount;
}

int TOrderListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(FColumns.size());
}

QVariant TOrderListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() >= FColumns.size())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        // Rows past the loaded records draw blank.
        if (index.row() < FOrders->size())
            return TOrderListColumns::Text(FOrders->at(index.row()), FColumns[index.column()]);
        return QString();
    case Qt::ForegroundRole:
        // Colour goes by display position, so it stays with the position when the visible columns
        // change.
        return TOrderListColumns::IsBluePosition(index.column()) ? QColor(0, 0, 255) : QColor(0, 0, 0);
    default:
        return QVariant();
    }
}

QVariant TOrderListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= FColumns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return TOrderListColumns::Column(FColumns[section]).Caption;
    return QVariant();
}

void TJumpPageModel::SetPageCount(int pageCount)
{
    beginResetModel();
    FPageCount = qMax(0, pageCount);
    endResetModel();
}

int TJumpPageModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : FPageCount;
}

QVariant TJumpPageModel::data(const QModelIndex& index, int role) const
{
    // The display and edit roles give the same text.
    if (!index.isValid() || index.row() >= FPageCount || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    // Row 0 is page 1.
    return TOrderListPaging::JumpPageText(index.row() + 1);
}
