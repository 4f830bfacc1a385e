/*
 * Tests TOrderDetailsForm in three areas: the layout of its read-only fields in creation order,
 * the text that Copy All puts on the clipboard, and the item table filled from a real store. Fill
 * takes an order and optionally a store. Without a store, only the order's own fields are filled.
 * With one, the items, refund and ship time are read from the item tables beside the orders. The
 * copied text joins each label and value with CRLF. It has 27 lines for the order fields, plus a
 * heading line, a column line and one line per item when items exist.
 */
#include "base/MessageBox.h"
#include "store/DataModuleFixture.h"
#include "store/ItemRows.h"
#include "ui/main/OrderDetailsForm.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

class tst_OrderDetailsForm : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void fieldsInCreationOrder();
    void copyAll();
    void itemList();
};

void tst_OrderDetailsForm::initTestCase()
{
    // Pins the default locale so that money texts such as "¥1,234.50" and locale date texts come
    // out the same on any machine.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
}

void tst_OrderDetailsForm::fieldsInCreationOrder()
{
    TOrderDetailsForm form;
    QCOMPARE(form.windowTitle(), QStringLiteral("订单详细信息"));
    QCOMPARE(form.width(), 411);
    QStringList order;
    // children() lists objects in creation order, so this records the order in which the edits and
    // buttons were made.
    for (QObject* child : form.children()) {
        if (qobject_cast<QLineEdit*>(child) || qobject_cast<QPushButton*>(child))
            order << child->objectName();
    }
    // There are 28 edits and buttons in all. The close button is the 23rd (index 22), and exactly
    // five are created after it.
    QCOMPARE(order.size(), 28);
    QCOMPARE(order.indexOf("btnClose"), 22);
    QCOMPARE(
        order.mid(23), QStringList({"edtContactPhone", "edtOrderStatus", "btnCopyAll", "edtRefund", "edtShipDate"}));
    // No field or label covers another.
    QList<QWidget*> placed;
    // Only direct children are collected, so edits and labels nested inside other widgets are not
    // compared.
    for (QWidget* w : form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QLabel*>(w))
            placed << w;
    // Each pair is checked once (i < j), which is n(n-1)/2 checks for n widgets.
    for (int i = 0; i < placed.size(); ++i)
        for (int j = i + 1; j < placed.size(); ++j)
            QVERIFY2(!placed[i]->geometry().intersects(placed[j]->geometry()),
                qPrintable(
                    placed[i]->objectName() + " " + placed[j]->objectName() + placed[j]->property("text").toString()));

    // Each label stands 8 pixels to the left of its edit.
    for (QLabel* label : form.findChildren<QLabel*>()) {
        QWidget* edit = label->buddy();
        QVERIFY(edit);
        // QRect::right() is x + width - 1, hence the + 1. A label at x 10 with width 62 ends at
        // 71, so its buddy must start at 72 + 8 = 80, as edtOrderStatus does.
        QCOMPARE(label->geometry().right() + 1 + 8, edit->x());
        QVERIFY(edit->property("readOnly").toBool());
    }
    QCOMPARE(form.findChild<QLineEdit*>("edtOrderStatus")->geometry(), QRect(80, 185, 208, 21));

    // The buyer's message under every other field, above the buttons, inside the window.
    auto* message = form.findChild<QPlainTextEdit*>("edtLeaveMessage");
    QVERIFY(message);
    QVERIFY(message->isReadOnly());
    // bottom() < y means strictly above, with no shared pixel row.
    for (QLineEdit* edit : form.findChildren<QLineEdit*>())
        QVERIFY2(edit->geometry().bottom() < message->y(), qPrintable(edit->objectName()));
    // The items under the message, above the buttons.
    auto* items = form.findChild<QTableWidget*>("lvItems");
    QVERIFY(items);
    QVERIFY(message->geometry().bottom() < items->y());
    for (QPushButton* button : form.findChildren<QPushButton*>())
        QVERIFY(items->geometry().bottom() < button->y());
    QVERIFY(form.findChild<QPushButton*>("btnCopyAll")->geometry().bottom() < form.height());
}

void tst_OrderDetailsForm::copyAll()
{
    QList<TMessageBox::TRecord> messages;
    // A local recorder that catches the copy's confirmation. It is reset at the end because the
    // lambda holds a reference to this local list.
    TMessageBox::SetRecorder([&messages](const TMessageBox::TRecord& r) {
        messages << r;
        return QMessageBox::Ok;
    });
    // Only some fields are set; the others keep their defaults and appear in the copy as bare
    // labels.
    TDBOrderDetailModel o;
    o.OrderID = "1001";
    o.ItemCount = 2;
    o.ActuallyPaid = 1234.5;
    o.Username = "张三丰";
    o.OrderStatus = "交易成功";
    o.ContactPhone = "13800000000";
    o.LeaveMessage = "请用顺丰发货\n周末不在家";
    TOrderDetailsForm form;
    // Fill without a store reads no items, so the copy has just the 27 order lines.
    form.Fill(o);
    // 1234.5 gets the currency sign, thousands grouping and two decimals under the locale set in
    // initTestCase.
    QCOMPARE(form.findChild<QLineEdit*>("edtActPayid")->text(), QStringLiteral("¥1,234.50"));
    QCOMPARE(form.findChild<QLineEdit*>("edtItemCount")->text(), QStringLiteral("2"));

    form.findChild<QPushButton*>("btnCopyAll")->click();
    const QString text = QApplication::clipboard()->text();
    // Split on CRLF only, so the bare "\n" inside the buyer's message does not split it: the whole
    // message stays in lines[24].
    const QStringList lines = text.split("\r\n");
    QCOMPARE(form.findChild<QPlainTextEdit*>("edtLeaveMessage")->toPlainText(), o.LeaveMessage);
    QCOMPARE(lines.size(), 27);
    QCOMPARE(lines[0], QStringLiteral("订单    ID:1001"));
    QCOMPARE(lines[5], QStringLiteral("实际支付:¥1,234.50"));
    QCOMPARE(lines[7], QStringLiteral("会   员 名:张三丰"));
    QCOMPARE(lines[21], QStringLiteral("订单备注:"));
    QCOMPARE(lines[22], QStringLiteral("联系手机:13800000000"));
    QCOMPARE(lines[23], QStringLiteral("订单状态:交易成功"));
    QCOMPARE(lines[24], QStringLiteral("买家留言:请用顺丰发货\n周末不在家"));
    // Nothing known beside the order: the labels alone, and no item lines.
    QCOMPARE(lines.mid(25), QStringList({"退款金额:", "发货时间:"}));
    // No separator follows the last line.
    QVERIFY(!text.endsWith("\n"));
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].Text, QStringLiteral("数据已经成功复制,请需要的位置CTRL+V粘贴"));
    QCOMPARE(messages[0].Caption, QStringLiteral("复制数据"));
    QCOMPARE(messages[0].Icon, TMessageBox::miInformation);
    TMessageBox::SetRecorder(nullptr);
}

// The order's items and its refund and shipping time, as the store holds them, in the window and in the copy.
void tst_OrderDetailsForm::itemList()
{
    TStoreFixture f;
    QVERIFY(f.Open());
    TSqliteDatabase& db = f.Store.Database();
    // Opens an import run; the orders and items written below belong to it.
    const qint64 run = ItemRows::StartRun(db, "a.csv", "orders", "2014-04-01 09:00:00");
    // Order 1 gets two extra values, which come back below as edtRefund "¥12.50" and the shown
    // ship time. Order 2 gets neither.
    QVERIFY(ItemRows::WriteOrder(f.Store, run, MarchOrder(1), 12.5, "2014-03-02 08:30:00"));
    QVERIFY(ItemRows::WriteOrder(f.Store, run, MarchOrder(2)));
    // Builds one item row with its key made from order, place, title and sku. paid and refund are
    // QVariants, so an empty one shows as an empty cell.
    const auto item = [](const QString& order, int place, const QString& title, const QString& sku, double price,
                          qint64 quantity, const QVariant& paid, const QVariant& refund) {
        TItemRow row;
        row.Key = TItemTables::ItemKeyWithoutSubOrder(order, place, title, sku);
        row.MainOrder = order;
        row.Title = title;
        row.Sku = sku;
        row.Price = price;
        row.Quantity = quantity;
        row.Paid = paid;
        row.Refund = refund;
        return row;
    };
    // In the file's order, which is not the keys' order; an item of another order is not listed.
    QVERIFY(ItemRows::WriteItem(db, run, item("900001", 2, "羊毛围巾", "颜色分类:黑色", 25, 2, 50.0, 12.5)));
    QVERIFY(ItemRows::WriteItem(db, run, item("900001", 1, "手套", "", 3.2, 1, {}, {})));
    QVERIFY(ItemRows::WriteItem(db, run, item("900002", 1, "连衣裙", "", 10.4, 1, 10.4, {})));

    // Reads every cell's text row by row; it relies on each cell having an item.
    const auto rows = [](const QTableWidget* table) {
        QList<QStringList> cells;
        for (int r = 0; r < table->rowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < table->columnCount(); ++c)
                row << table->item(r, c)->text();
            cells << row;
        }
        return cells;
    };
    TOrderDetailsForm form;
    form.Fill(MarchOrder(1), &f.Store);
    const auto* items = form.findChild<QTableWidget*>("lvItems");
    QCOMPARE(items->horizontalHeaderItem(1)->text(), QStringLiteral("商品属性"));
    // Prices show the currency sign and two decimals. Order 900002's dress is absent, and the
    // gloves' empty paid and refund values give empty cells.
    QCOMPARE(rows(items),
        (QList<QStringList> {
            {"羊毛围巾", "颜色分类:黑色", "¥25.00", "2", "¥50.00", "¥12.50"}, {"手套", "", "¥3.20", "1", "", ""}}));
    QCOMPARE(form.findChild<QLineEdit*>("edtRefund")->text(), QStringLiteral("¥12.50"));
    // The ship time is compared through LocaleDateTimeText, so the expected text follows the
    // locale set in initTestCase.
    QCOMPARE(form.findChild<QLineEdit*>("edtShipDate")->text(),
        TDataModule1::LocaleDateTimeText(QStringLiteral("2014-03-02 08:30:00")));
    const QStringList lines = form.CopyAllText().split("\r\n");
    // The extra four lines are the heading, the column names and one line per item.
    QCOMPARE(lines.size(), 27 + 4);
    QCOMPARE(lines[25], QStringLiteral("退款金额:¥12.50"));
    QCOMPARE(lines.mid(27),
        QStringList({"宝贝明细:", "宝贝标题\t商品属性\t单价\t数量\t实付金额\t退款金额",
            "羊毛围巾\t颜色分类:黑色\t¥25.00\t2\t¥50.00\t¥12.50", "手套\t\t¥3.20\t1\t\t"}));

    // A window filled again shows the other order only; a store without the tables beside the orders (a file
    // no program of this version has written to) shows none.
    form.Fill(MarchOrder(2), &f.Store);
    // Refilling replaces the earlier rows; it does not add to them.
    QCOMPARE(rows(items), (QList<QStringList> {{"连衣裙", "", "¥10.40", "1", "¥10.40", ""}}));
    // Order 2 has no refund, so the edit is emptied instead of keeping "¥12.50".
    QCOMPARE(form.findChild<QLineEdit*>("edtRefund")->text(), QString());
    for (const QString& table :
        {TItemTables::ItemsTable(GetOrderTableName()), TItemTables::OrderInfoTable(GetOrderTableName())})
        QVERIFY(db.Exec(QStringLiteral("drop table %1").arg(table)));
    // A new form on the store without the item tables reads no items. Its copy falls back to the
    // 27 order lines, and no error is raised.
    TOrderDetailsForm older;
    older.Fill(MarchOrder(1), &f.Store);
    QCOMPARE(older.findChild<QTableWidget*>("lvItems")->rowCount(), 0);
    QCOMPARE(older.CopyAllText().split("\r\n").size(), 27);
}

QTEST_MAIN(tst_OrderDetailsForm)
#include "tst_OrderDetailsForm.moc"
