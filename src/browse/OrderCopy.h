#pragma once

#include "store/ItemQuery.h"
#include "store/OrderDetailModel.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

/// One labelled field of the order details window.
struct TOrderDetailsField
{
    QString Control; ///< the edit's object name
    QString Label; ///< caption of its label, alignment spaces included
    QString Value;
};

/// One entry of the list's copy menu.
struct TCopyMenuEntry
{
    QString Name;
    QString Caption;
    bool Separator = false;
    bool Enabled = true;
};

/// The texts of the order details window, its 复制全部 text and the list's copy menu.
class TOrderCopy
{
public:
    static inline const QString CopiedMessage = QStringLiteral("数据已经成功复制,请需要的位置CTRL+V粘贴");
    static inline const QString CopiedCaption = QStringLiteral("复制数据");

    /// The buyer's message: the last field of the details window, under the others.
    static inline const QString MessageControl = QStringLiteral("edtLeaveMessage");

    /// The 25 fields of the details window in the order the window creates them, which is also the
    /// order 复制全部 copies them in: the 24 of the order, then the buyer's message. Counts as integers,
    /// amounts in the locale's currency format.
    static QList<TOrderDetailsField> DetailsFields(const TDBOrderDetailModel& order, const QLocale& locale = QLocale());
    /// The order's fields kept beside the orders table, shown after the buyer's message: 退款金额 and 发货时间.
    /// Empty values when the store knows none.
    static QList<TOrderDetailsField> ExtraFields(const TOrderExtra& extra, const QLocale& locale = QLocale());
    /// The captions of the item list's columns: title, SKU, price, quantity, paid, refund.
    static QStringList ItemCaptions();
    /// An item's cells under those captions; an amount the file left empty stays empty.
    static QStringList ItemCells(const TOrderItem& item, const QLocale& locale = QLocale());
    /// "label:value" lines joined by CR LF, no line break after the last; then, when the order has items, a
    /// line "宝贝明细:", the captions and one line per item, their cells separated by tabs (a spreadsheet
    /// takes them as columns).
    static QString CopyAllText(const QList<TOrderDetailsField>& fields, const QList<QStringList>& itemRows = {});

    /// Bytes of the text in the Chinese ANSI code page (an ASCII character 1, a Chinese character 2).
    static int GbkLength(const QString& text);
    /// The copy menu for a selected row: a disabled title line, a separator, the order number, then each
    /// later cell of at least 5 GBK bytes, named by its display position.
    static QList<TCopyMenuEntry> CopyMenuEntries(const QString& orderId, const QStringList& subItems);
};
