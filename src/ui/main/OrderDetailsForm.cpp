/*
 * Lays out and fills the order details dialog at fixed pixel positions. The constructor walks the
 * field list from TOrderCopy once with an empty record, only to create a label and a read-only
 * edit per field, placed by control name; the message field gets a multi-line edit instead, then
 * the extra fields and the items table follow. Fill and FillItems later take values from the same
 * lists by index, so creation order and list order must match. CopyAllText reads the texts back
 * from the widgets, so what is copied is exactly what is shown.
 */
#include "OrderDetailsForm.h"

#include "base/MessageBox.h"
#include "base/Utils2.h"
#include "browse/OrderCopy.h"
#include "store/DataModule1.h"
#include "store/OrderTable.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTextDocument>

namespace {
// Left edge, top and width of an edit in pixels; the height is always kEditHeight and the label
// sits to the left of Left.
struct TPlace
{
    int Left, Top, Width;
};

// Where each field stands, by control name. Creation order (and so the copy order) is that of the
// fields' list, with 确定 created after the 22nd edit and 复制全部 last.
TPlace placeOf(const QString& control)
{
    static const QHash<QString, TPlace> places = {
        {QStringLiteral("edtOrderId"), {80, 27, 313}},
        {QStringLiteral("edtItemTitle"), {80, 53, 313}},
        {QStringLiteral("edtItemCount"), {80, 134, 65}},
        {QStringLiteral("edtCreateDate"), {80, 80, 121}},
        {QStringLiteral("edtPayDate"), {80, 107, 121}},
        {QStringLiteral("edtActPayid"), {223, 134, 65}},
        {QStringLiteral("edtTotalAmount"), {80, 161, 65}},
        {QStringLiteral("edtUserName"), {80, 212, 161}},
        {QStringLiteral("edtPayId"), {80, 239, 161}},
        {QStringLiteral("edtPay"), {80, 265, 65}},
        {QStringLiteral("edtPostage"), {223, 266, 65}},
        {QStringLiteral("edtPayScore"), {80, 291, 65}},
        {QStringLiteral("edtActScore"), {223, 291, 65}},
        {QStringLiteral("edtBackScore"), {80, 318, 65}},
        {QStringLiteral("edtRecvName"), {80, 345, 121}},
        {QStringLiteral("edtAddress"), {80, 372, 313}},
        {QStringLiteral("edtDevli"), {80, 398, 65}},
        {QStringLiteral("edtContactTel"), {80, 425, 121}},
        {QStringLiteral("edtItemCategory"), {80, 478, 65}},
        {QStringLiteral("edtLogisId"), {80, 504, 121}},
        {QStringLiteral("edtLogisCompany"), {272, 504, 121}},
        {QStringLiteral("edtOrderRemark"), {80, 531, 313}},
        {QStringLiteral("edtContactPhone"), {80, 451, 121}},
        {QStringLiteral("edtOrderStatus"), {80, 185, 208}},
        // Beside the amounts and times they belong with, where the rows have room.
        {QStringLiteral("edtRefund"), {223, 161, 65}},
        {QStringLiteral("edtShipDate"), {272, 107, 121}},
    };
    // A control missing from the table lands at the top of the window with a default width of 121.
    return places.value(control, {80, 0, 121});
}

// Also used to centre each label vertically against its edit.
constexpr int kEditHeight = 21;
constexpr int kLabelSpacing = 8;
// The buyer's message, under the other fields: a few wrapped lines, as messages run long.
constexpr int kMessageTop = 558;
constexpr int kMessageHeight = 50;
// The items under the message: a few rows, more scroll.
constexpr int kItemsTop = kMessageTop + kMessageHeight + 8;
constexpr int kItemsHeight = 110;
constexpr int kButtonTop = kItemsTop + kItemsHeight + 8;
} // namespace

TOrderDetailsForm::TOrderDetailsForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("OrderDetailsForm"));
    setWindowTitle(QStringLiteral("订单详细信息"));
    QFont f = font();
    f.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("SimSun")});
    f.setPixelSize(11);
    setFont(f);
    // Height 734 + 25 + 11 = 770: the buttons' 25-pixel height plus a bottom margin; the user
    // cannot resize the dialog.
    setFixedSize(411, kButtonTop + 25 + 11);

    // The edits read like labels: no frame, on the button-face colour.
    QPalette flat = palette();
    // Base is the edit background, so the read-only edits take the colour of the buttons.
    flat.setColor(QPalette::Base, flat.color(QPalette::Button));

    auto addEdit = [this, &flat](const TOrderDetailsField& field) {
        auto* label = new QLabel(field.Label, this);
        label->adjustSize();
        const TPlace place = placeOf(field.Control);
        auto* edit = new QLineEdit(this);
        edit->setObjectName(field.Control);
        edit->setReadOnly(true);
        edit->setFrame(false);
        edit->setPalette(flat);
        edit->setGeometry(place.Left, place.Top, place.Width, kEditHeight);
        label->setBuddy(edit);
        // The label's right edge ends kLabelSpacing to the left of the edit and it is centred on
        // the edit's height: a label 13 pixels high at Top 27 goes to y = 27 + (21 - 13) / 2 = 31.
        label->move(place.Left - kLabelSpacing - label->width(), place.Top + (kEditHeight - label->height()) / 2);
        return TField {label, edit};
    };
    auto addButton = [this](const QString& name, const QString& caption, int left) {
        auto* button = new QPushButton(caption, this);
        button->setObjectName(name);
        button->setGeometry(left, kButtonTop, 75, 25);
        return button;
    };

    // A default record: only labels and control names are used here; the values come later in
    // Fill.
    const QList<TOrderDetailsField> fields = TOrderCopy::DetailsFields(TDBOrderDetailModel());
    for (int i = 0; i < fields.size(); ++i) {
        // The message is kept out of FFields, so Fill gives it the list's last value separately.
        if (fields[i].Control == TOrderCopy::MessageControl) {
            auto* label = new QLabel(fields[i].Label, this);
            label->adjustSize();
            FMessage = new QPlainTextEdit(this);
            FMessage->setObjectName(fields[i].Control);
            FMessage->setReadOnly(true);
            FMessage->setFrameShape(QFrame::NoFrame);
            FMessage->setPalette(flat);
            // Its text lines up with the single-line fields above it.
            FMessage->document()->setDocumentMargin(2);
            FMessage->setGeometry(80, kMessageTop, 313, kMessageHeight);
            label->setBuddy(FMessage);
            label->move(80 - kLabelSpacing - label->width(), kMessageTop + (kEditHeight - label->height()) / 2);
            FMessageLabel = label;
            continue;
        }
        FFields << addEdit(fields[i]);
        // The button is created as soon as the field at index 21 has its edit, so 确定 takes that
        // place in the tab order; setDefault below needs this index to be reached by a non-message
        // field, or btnClose stays null.
        if (i == 21)
            btnClose = addButton(QStringLiteral("btnClose"), QStringLiteral("确定"), 318);
    }
    btnCopyAll = addButton(QStringLiteral("btnCopyAll"), QStringLiteral("复制全部"), 223);
    btnClose->setDefault(true);
    // Created after the order's own fields, so those keep their places in the copy.
    for (const TOrderDetailsField& field : TOrderCopy::ExtraFields(TOrderExtra()))
        FExtraFields << addEdit(field);
    lvItems = new QTableWidget(0, int(TOrderCopy::ItemCaptions().size()), this);
    lvItems->setObjectName(QStringLiteral("lvItems"));
    lvItems->setHorizontalHeaderLabels(TOrderCopy::ItemCaptions());
    lvItems->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvItems->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvItems->verticalHeader()->setVisible(false);
    lvItems->verticalHeader()->setDefaultSectionSize(20);
    lvItems->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Columns fit their contents except the first, which takes the rest of the 377-pixel width.
    lvItems->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    lvItems->setGeometry(16, kItemsTop, 377, kItemsHeight);

    connect(btnClose, &QPushButton::clicked, this, &TOrderDetailsForm::btnCloseClick);
    connect(btnCopyAll, &QPushButton::clicked, this, &TOrderDetailsForm::btnCopyAllClick);
}

void TOrderDetailsForm::Fill(const TDBOrderDetailModel& order)
{
    const QList<TOrderDetailsField> fields = TOrderCopy::DetailsFields(order);
    // Stops at the shorter list; FFields index i matches field i because the message, the only
    // field skipped, is taken as the list's last entry.
    for (int i = 0; i < fields.size() && i < FFields.size(); ++i) {
        FFields[i].Edit->setText(fields[i].Value);
        // The cursor goes to the start so that long texts show their beginning rather than their
        // end.
        FFields[i].Edit->setCursorPosition(0);
    }
    if (FMessage && !fields.isEmpty())
        FMessage->setPlainText(fields.last().Value);
}

void TOrderDetailsForm::Fill(const TDBOrderDetailModel& order, TDataModule1* store)
{
    Fill(order);
    // Without a store only the record's own fields are written; the items and extra fields keep
    // what they had.
    if (!store)
        return;
    // The order table is queried by the order's ID twice: once for its items, once for its extra
    // fields.
    TItemQuery query(store->Database(), GetOrderTableName());
    FillItems(query.Items(order.OrderID), query.Extra(order.OrderID));
}

void TOrderDetailsForm::FillItems(const QList<TOrderItem>& items, const TOrderExtra& extra)
{
    const QList<TOrderDetailsField> fields = TOrderCopy::ExtraFields(extra);
    for (int i = 0; i < fields.size() && i < FExtraFields.size(); ++i)
        FExtraFields[i].Edit->setText(fields[i].Value);
    // Rows beyond the new count are dropped, and each cell set again replaces the old one, so a
    // second call replaces the items.
    lvItems->setRowCount(int(items.size()));
    for (int row = 0; row < items.size(); ++row) {
        const QStringList cells = TOrderCopy::ItemCells(items[row]);
        for (int column = 0; column < cells.size(); ++column) {
            auto* cell = new QTableWidgetItem(cells[column]);
            // Amounts and counts line up on the right, as in the order list.
            if (column >= 2)
                cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // Columns 0 and 1 hold the item's title and SKU; the tooltip repeats their full text.
            if (column <= 1)
                cell->setToolTip(cells[column]);
            lvItems->setItem(row, column, cell);
        }
    }
}

QString TOrderDetailsForm::CopyAllText() const
{
    // Rebuilt from the widgets in the order that creation and Fill use: the fields, then the
    // message, then the extra fields; the items go as rows of cell texts, with a missing cell as
    // an empty string.
    QList<TOrderDetailsField> fields;
    for (const TField& f : FFields)
        fields << TOrderDetailsField {f.Edit->objectName(), f.Label->text(), f.Edit->text()};
    if (FMessage)
        fields << TOrderDetailsField {FMessage->objectName(), FMessageLabel->text(), FMessage->toPlainText()};
    for (const TField& f : FExtraFields)
        fields << TOrderDetailsField {f.Edit->objectName(), f.Label->text(), f.Edit->text()};
    QList<QStringList> itemRows;
    for (int row = 0; row < lvItems->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < lvItems->columnCount(); ++column)
            cells << (lvItems->item(row, column) ? lvItems->item(row, column)->text() : QString());
        itemRows << cells;
    }
    return TOrderCopy::CopyAllText(fields, itemRows);
}

void TOrderDetailsForm::btnCopyAllClick()
{
    const QString text = CopyAllText();
    // Nothing is copied and no message is shown when the text is empty.
    if (text.isEmpty())
        return;
    TUtils2::CopyTextToClipboard(text);
    TMessageBox::Information(this, TOrderCopy::CopiedMessage, TOrderCopy::CopiedCaption);
}

void TOrderDetailsForm::btnCloseClick()
{
    accept();
}
