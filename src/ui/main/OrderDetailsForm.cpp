#include "OrderDetailsForm.h"

#include "base/MessageBox.h"
#include "base/Utils2.h"
#include "browse/OrderCopy.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>

namespace {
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
    };
    return places.value(control, {80, 0, 121});
}

constexpr int kEditHeight = 21;
constexpr int kLabelSpacing = 8;
// The buyer's message, under the other fields: a few wrapped lines, as messages run long.
constexpr int kMessageTop = 558;
constexpr int kMessageHeight = 50;
constexpr int kButtonTop = kMessageTop + kMessageHeight + 8;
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
    setFixedSize(411, kButtonTop + 25 + 11);

    // The edits read like labels: no frame, on the button-face colour.
    QPalette flat = palette();
    flat.setColor(QPalette::Base, flat.color(QPalette::Button));

    auto addButton = [this](const QString& name, const QString& caption, int left) {
        auto* button = new QPushButton(caption, this);
        button->setObjectName(name);
        button->setGeometry(left, kButtonTop, 75, 25);
        return button;
    };

    const QList<TOrderDetailsField> fields = TOrderCopy::DetailsFields(TDBOrderDetailModel());
    for (int i = 0; i < fields.size(); ++i) {
        auto* label = new QLabel(fields[i].Label, this);
        label->adjustSize();
        if (fields[i].Control == TOrderCopy::MessageControl) {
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
        const TPlace place = placeOf(fields[i].Control);
        auto* edit = new QLineEdit(this);
        edit->setObjectName(fields[i].Control);
        edit->setReadOnly(true);
        edit->setFrame(false);
        edit->setPalette(flat);
        edit->setGeometry(place.Left, place.Top, place.Width, kEditHeight);
        label->setBuddy(edit);
        label->move(place.Left - kLabelSpacing - label->width(), place.Top + (kEditHeight - label->height()) / 2);
        FFields << TField {label, edit};
        if (i == 21)
            btnClose = addButton(QStringLiteral("btnClose"), QStringLiteral("确定"), 318);
    }
    btnCopyAll = addButton(QStringLiteral("btnCopyAll"), QStringLiteral("复制全部"), 223);
    btnClose->setDefault(true);

    connect(btnClose, &QPushButton::clicked, this, &TOrderDetailsForm::btnCloseClick);
    connect(btnCopyAll, &QPushButton::clicked, this, &TOrderDetailsForm::btnCopyAllClick);
}

void TOrderDetailsForm::Fill(const TDBOrderDetailModel& order)
{
    const QList<TOrderDetailsField> fields = TOrderCopy::DetailsFields(order);
    for (int i = 0; i < fields.size() && i < FFields.size(); ++i) {
        FFields[i].Edit->setText(fields[i].Value);
        FFields[i].Edit->setCursorPosition(0);
    }
    if (FMessage && !fields.isEmpty())
        FMessage->setPlainText(fields.last().Value);
}

QString TOrderDetailsForm::CopyAllText() const
{
    QList<TOrderDetailsField> fields;
    for (const TField& f : FFields)
        fields << TOrderDetailsField {f.Edit->objectName(), f.Label->text(), f.Edit->text()};
    if (FMessage)
        fields << TOrderDetailsField {FMessage->objectName(), FMessageLabel->text(), FMessage->toPlainText()};
    return TOrderCopy::CopyAllText(fields);
}

void TOrderDetailsForm::btnCopyAllClick()
{
    const QString text = CopyAllText();
    if (text.isEmpty())
        return;
    TUtils2::CopyTextToClipboard(text);
    TMessageBox::Information(this, TOrderCopy::CopiedMessage, TOrderCopy::CopiedCaption);
}

void TOrderDetailsForm::btnCloseClick()
{
    accept();
}
