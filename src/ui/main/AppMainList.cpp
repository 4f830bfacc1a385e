// The main window's list: its columns (which, in what order, how wide, the sort arrow), sorting the whole
// selection by a column, and the selected row's details and copying.
#include "AppMainForm.h"
#include "OrderDetailsForm.h"
#include "OrderListModel.h"
#include "base/MessageBox.h"
#include "base/Utils2.h"
#include "browse/OrderCopy.h"
#include "browse/OrderListColumns.h"
#include "store/Config.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QSignalBlocker>
#include <QTableView>

void TAppMainForm::BuildListColumns()
{
    ApplyColumns(TOrderListColumns::Arrange(TOrderListColumns::Visible(TConfig::Instance()), FColumnOrder));
}

void TAppMainForm::ApplyColumns(const QList<int>& columns)
{
    const int row = SelectedRow();
    FApplyingColumns = true;
    FListModel->SetColumns(columns);
    QHeaderView* header = lvData->horizontalHeader();
    for (int i = 0; i < columns.size(); ++i)
        header->resizeSection(i, FColumnWidths.value(TOrderListColumns::Key(columns[i]), DefaultColumnWidth(i)));
    FApplyingColumns = false;
    if (row >= 0 && row < FListModel->rowCount())
        lvData->selectRow(row);
    ShowSortIndicator();
}

int TAppMainForm::DefaultColumnWidth(int section) const
{
    const int column = FListModel->Columns().at(section);
    // The set width, widened for the caption with the sort arrow and for the column's longest usual value.
    int width = qMax(TOrderListColumns::Column(column).Width, lvData->horizontalHeader()->sectionSizeHint(section));
    const QString sample = TOrderListColumns::WidestSample(column);
    if (!sample.isEmpty()) {
        const int textMargin = lvData->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, lvData) + 1;
        width = qMax(width, lvData->fontMetrics().horizontalAdvance(sample) + 2 * textMargin + 8);
    }
    return width;
}

void TAppMainForm::ShowSortIndicator()
{
    const int sorted = FList.SortedColumn();
    const int section = sorted >= 0 ? int(FListModel->Columns().indexOf(sorted)) : -1;
    // Qt draws ▼ for AscendingOrder and ▲ for DescendingOrder; the seller reads ▲ as smallest first.
    lvData->horizontalHeader()->setSortIndicator(section, HeaderIndicatorOrder(FList.SortedOrder()));
}

Qt::SortOrder TAppMainForm::HeaderIndicatorOrder(Qt::SortOrder order)
{
    return order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
}

void TAppMainForm::SetHeaderFontNormal()
{
    QFont font = lvData->horizontalHeader()->font();
    font.setBold(false);
    font.setUnderline(false);
    lvData->horizontalHeader()->setFont(font);
}

void TAppMainForm::lvDataColumnClick(int section)
{
    const QString caption = FListModel->headerData(section, Qt::Horizontal).toString();
    if (FList.SortBy(caption, FListModel->Columns().value(section, -1))) {
        // Every order of the selection is sorted once, which takes a moment on a large store.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        LoadCurrentPage();
        QApplication::restoreOverrideCursor();
        return;
    }
    // Puts back the arrow the header moved by itself on a click that sorts nothing.
    ShowSortIndicator();
}

void TAppMainForm::lvDataColumnMoved(int fromPosition, int toPosition)
{
    if (FApplyingColumns)
        return;
    // The header only shows the drag; the columns move in the model, so that the blue cells, the copy menu
    // and Ctrl+C go by what stands where.
    QHeaderView* header = lvData->horizontalHeader();
    {
        const QSignalBlocker block(header);
        header->moveSection(toPosition, fromPosition);
    }
    QList<int> columns = FListModel->Columns();
    if (fromPosition == toPosition || fromPosition < 1 || toPosition < 1 || fromPosition >= columns.size()
        || toPosition >= columns.size())
        return;
    columns.move(fromPosition, toPosition);
    FColumnOrder.clear();
    for (int column : columns)
        FColumnOrder << TOrderListColumns::Key(column);
    ApplyColumns(columns);
}

int TAppMainForm::SelectedRow() const
{
    const QModelIndexList rows = lvData->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TAppMainForm::lvDataDblClick()
{
    const int row = SelectedRow();
    if (row < 0 || row >= FList.PageOrders().size())
        return;
    TOrderDetailsForm details;
    details.Fill(FList.PageOrders()[row], FDataModule);
    details.exec();
}

void TAppMainForm::CopySelectedRow()
{
    const int row = SelectedRow();
    if (row < 0 || row >= FList.PageOrders().size())
        return;
    TUtils2::CopyTextToClipboard(FListModel->RowTexts(row).join(QLatin1Char('\t')));
}

void TAppMainForm::lvDataMouseDown(const QPoint& position)
{
    PopupMenuItemPopup();
    if (!PopupMenuItem->isEmpty())
        PopupMenuItem->popup(lvData->viewport()->mapToGlobal(position));
}

void TAppMainForm::PopupMenuItemPopup()
{
    PopupMenuItem->clear();
    const int row = SelectedRow();
    if (row < 0)
        return;
    QStringList texts = FListModel->RowTexts(row);
    const QString orderId = texts.isEmpty() ? QString() : texts.takeFirst();
    for (const TCopyMenuEntry& entry : TOrderCopy::CopyMenuEntries(orderId, texts)) {
        if (entry.Separator) {
            PopupMenuItem->addSeparator();
            continue;
        }
        // Shown as it stands: an "&" in a title is no accelerator.
        QAction* action =
            PopupMenuItem->addAction(QString(entry.Caption).replace(QLatin1Char('&'), QLatin1String("&&")));
        action->setObjectName(entry.Name);
        action->setData(entry.Caption);
        action->setEnabled(entry.Enabled);
    }
}

void TAppMainForm::CopyMenuItemClick(QAction* action)
{
    if (!action || !action->isEnabled())
        return;
    const QString caption = action->data().toString();
    if (caption.isEmpty())
        return;
    TUtils2::CopyTextToClipboard(caption);
    TMessageBox::Information(this, TOrderCopy::CopiedMessage, TOrderCopy::CopiedCaption);
}
