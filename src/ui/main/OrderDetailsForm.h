#pragma once

#include "store/OrderDetailModel.h"

#include <QDialog>
#include <QList>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

/// One order in full: 24 read-only labelled fields, the buyer's message under them, and 复制全部. Created for each
/// double-click on the order list and destroyed when it closes. Window thread only.
class TOrderDetailsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TOrderDetailsForm(QWidget* parent = nullptr);

    /// Writes every field from the record: texts as read, counts as integers, amounts as money.
    void Fill(const TDBOrderDetailModel& order);
    /// "label:text" of each field in creation order and then the message, CR LF between lines.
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
    QPlainTextEdit* FMessage = nullptr; ///< copied last
    QPushButton* btnClose = nullptr;
    QPushButton* btnCopyAll = nullptr;
};
