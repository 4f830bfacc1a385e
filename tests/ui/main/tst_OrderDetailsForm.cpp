#include "base/MessageBox.h"
#include "ui/main/OrderDetailsForm.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

class tst_OrderDetailsForm : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void fieldsInCreationOrder();
    void copyAll();
};

void tst_OrderDetailsForm::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
}

void tst_OrderDetailsForm::fieldsInCreationOrder()
{
    TOrderDetailsForm form;
    QCOMPARE(form.windowTitle(), QStringLiteral("订单详细信息"));
    QCOMPARE(form.width(), 411);
    QStringList order;
    for (QObject* child : form.children()) {
        if (qobject_cast<QLineEdit*>(child) || qobject_cast<QPushButton*>(child))
            order << child->objectName();
    }
    QCOMPARE(order.size(), 26);
    QCOMPARE(order.indexOf("btnClose"), 22);
    QCOMPARE(order.mid(23), QStringList({"edtContactPhone", "edtOrderStatus", "btnCopyAll"}));

    // Each label stands 8 pixels to the left of its edit.
    for (QLabel* label : form.findChildren<QLabel*>()) {
        QWidget* edit = label->buddy();
        QVERIFY(edit);
        QCOMPARE(label->geometry().right() + 1 + 8, edit->x());
        QVERIFY(edit->property("readOnly").toBool());
    }
    QCOMPARE(form.findChild<QLineEdit*>("edtOrderStatus")->geometry(), QRect(80, 185, 208, 21));

    // The buyer's message under every other field, above the buttons, inside the window.
    auto* message = form.findChild<QPlainTextEdit*>("edtLeaveMessage");
    QVERIFY(message);
    QVERIFY(message->isReadOnly());
    for (QLineEdit* edit : form.findChildren<QLineEdit*>())
        QVERIFY2(edit->geometry().bottom() < message->y(), qPrintable(edit->objectName()));
    for (QPushButton* button : form.findChildren<QPushButton*>())
        QVERIFY(message->geometry().bottom() < button->y());
    QVERIFY(form.findChild<QPushButton*>("btnCopyAll")->geometry().bottom() < form.height());
}

void tst_OrderDetailsForm::copyAll()
{
    QList<TMessageBox::TRecord> messages;
    TMessageBox::SetRecorder([&messages](const TMessageBox::TRecord& r) {
        messages << r;
        return QMessageBox::Ok;
    });
    TDBOrderDetailModel o;
    o.OrderID = "1001";
    o.ItemCount = 2;
    o.ActuallyPaid = 1234.5;
    o.Username = "张三丰";
    o.OrderStatus = "交易成功";
    o.ContactPhone = "13800000000";
    o.LeaveMessage = "请用顺丰发货\n周末不在家";
    TOrderDetailsForm form;
    form.Fill(o);
    QCOMPARE(form.findChild<QLineEdit*>("edtActPayid")->text(), QStringLiteral("¥1,234.50"));
    QCOMPARE(form.findChild<QLineEdit*>("edtItemCount")->text(), QStringLiteral("2"));

    form.findChild<QPushButton*>("btnCopyAll")->click();
    const QString text = QApplication::clipboard()->text();
    const QStringList lines = text.split("\r\n");
    QCOMPARE(form.findChild<QPlainTextEdit*>("edtLeaveMessage")->toPlainText(), o.LeaveMessage);
    QCOMPARE(lines.size(), 25);
    QCOMPARE(lines[0], QStringLiteral("订单    ID:1001"));
    QCOMPARE(lines[5], QStringLiteral("实际支付:¥1,234.50"));
    QCOMPARE(lines[7], QStringLiteral("会   员 名:张三丰"));
    QCOMPARE(lines[21], QStringLiteral("订单备注:"));
    QCOMPARE(lines[22], QStringLiteral("联系手机:13800000000"));
    QCOMPARE(lines[23], QStringLiteral("订单状态:交易成功"));
    QCOMPARE(lines[24], QStringLiteral("买家留言:请用顺丰发货\n周末不在家"));
    QVERIFY(!text.endsWith("\n"));
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].Text, QStringLiteral("数据已经成功复制,请需要的位置CTRL+V粘贴"));
    QCOMPARE(messages[0].Caption, QStringLiteral("复制数据"));
    QCOMPARE(messages[0].Icon, TMessageBox::miInformation);
    TMessageBox::SetRecorder(nullptr);
}

QTEST_MAIN(tst_OrderDetailsForm)
#include "tst_OrderDetailsForm.moc"
