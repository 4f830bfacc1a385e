#pragma once

#include "store/ItemQuery.h"
#include "store/OrderDetailModel.h"

#include <QDialog>
#include <QList>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class TDataModule1;

/// One order in full: 24 read-only labelled fields, the buyer's message under them, the refund and shipping time
/// the store keeps beside the order, the order's items (title, SKU, price, quantity, paid, refund), and 复制全部.
/// Created for each double-click on the order list and destroyed when it closes. Window thread only.
class TOrderDetailsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TOrderDetailsForm(QWidget* parent = nullptr);

    /// Writes every field from the record: texts as read, counts as integers, amounts as money.
    void Fill(const TDBOrderDetailModel& order);
    /// The same, and the order's items and extra fields as the store holds them.
    void Fill(const TDBOrderDetailModel& order, TDataModule1* store);
    void FillItems(const QList<TOrderItem>& items, const TOrderExtra& extra);
    /// "label:text" of each field in creation order, the message, the refund and the shipping time, CR LF between
    /// lines; then the items, if any.
    QString CopyAllText() const;

    void btnCopyAllClick();
    void btnCloseClick();

private:
    struct TField
    {
        QLabel* Label;
        QLineEdit* Edit;
    };
    QList<TField> FFields; ///< in creation order, the order copying uses
    QLabel* FMessageLabel = nullptr;
    QPlainTextEdit* FMessage = nullptr; ///< copied after the 24 fields
    QList<TField> FExtraFields; ///< refund and shipping time, copied after the message
    QTableWidget* lvItems = nullptr;
    QPushButton* btnClose = nullptr;
    QPushButton* btnCopyAll = nullptr;
};
