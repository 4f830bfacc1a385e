#pragma once

#include "Config.h"
#include "OrderDetailModel.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <bitset>

/// How a field's value is held, converted and shown.
enum class TValueForm {
    Text, ///< the text as it is
    DateTime, ///< a date-time text: "yyyy-MM-dd hh:mm:ss" when stored, the locale's form when read for the list
    Integer, ///< a 32-bit count or score
    Money ///< yuan, stored with two decimals
};

/// A Money value as the store keeps it and adds it up: rounded to two decimals exactly as the old statements'
/// "%f" text did.
double StoredMoney(double value);

/// One field of the order record, with everything each part of the program needs to know about it.
/// Positions a field lacks are -1, texts it lacks are empty.
struct TOrderField
{
    int Index = -1; ///< position in the record and in the orders table
    QString Column; ///< column name, spelled as the orders table declares it
    TValueForm Form = TValueForm::Text;
    bool Key = false; ///< part of the primary key (order number and creation time)
    bool Derived = false; ///< worked out from another field on import, never read back for the list

    /// The record member; the one that matches Form is set (DateTime uses TextMember).
    QString TDBOrderDetailModel::*TextMember = nullptr;
    int TDBOrderDetailModel::*IntegerMember = nullptr;
    double TDBOrderDetailModel::*MoneyMember = nullptr;

    /// The order list; its order is also the export's column order and, without the order number, the
    /// settings window's column entries.
    int ListPosition = -1;
    QString ListCaption;
    int ListWidth = 0;
    TListColumn Flag = ListColumnCount; ///< the settings flag that shows the column; ListColumnCount for none
    QString FlagKey; ///< the flag's key in dbconfig.ini's [LISTVIEW] section, spelled as every copy writes it
    bool ListSorts = false; ///< clicking the list header sorts the page by it

    QString ExportCaption; ///< the list columns' and, after them, the buyer message and the province
    int SortPosition = -1; ///< in the export window's sort entries
    QString SortEntry;

    int DetailsPosition = -1; ///< creation (and copy) order in the details window
    QString DetailsControl;
    QString DetailsLabel; ///< alignment spaces included
    QString SettingsEntry; ///< the settings window's column entry, trailing spaces included

    /// Header names of the marketplace export that carry the field, the first one the usual; our own export's
    /// caption among them.
    QStringList ImportNames;

    const QString& Text(const TDBOrderDetailModel& o) const { return o.*TextMember; }
    int Integer(const TDBOrderDetailModel& o) const { return o.*IntegerMember; }
    double Money(const TDBOrderDetailModel& o) const { return o.*MoneyMember; }
    void SetText(TDBOrderDetailModel& o, const QString& value) const { o.*TextMember = value; }
    void SetInteger(TDBOrderDetailModel& o, int value) const { o.*IntegerMember = value; }
    void SetMoney(TDBOrderDetailModel& o, double value) const { o.*MoneyMember = value; }
    bool Equal(const TDBOrderDetailModel& a, const TDBOrderDetailModel& b) const;
};

/// The order record's fields, once, in record order. The store's statements, the import, the order list,
/// its sort, the details window, the export and the settings window all read their fields from here.
/// Built on first use; read-only afterwards and safe on any thread.
class TOrderFields
{
public:
    static constexpr int Count = 28;

    static const std::array<TOrderField, Count>& All();
    /// The field of a column name (without regard to case); null for none.
    static const TOrderField* ByColumn(const QString& column);

    /// The 24 list columns, by ListPosition.
    static const QList<const TOrderField*>& ListOrder();
    /// The 23 fields the export can sort by, by SortPosition.
    static const QList<const TOrderField*>& SortOrder();
    /// The 24 fields of the details window, by DetailsPosition.
    static const QList<const TOrderField*>& DetailsOrder();
    /// The 23 column entries of the settings window, in list order.
    static const QList<const TOrderField*>& SettingsOrder();
    /// The 25 fields the marketplace export carries, in record order.
    static const QList<const TOrderField*>& ImportOrder();
};

/// Some of the order fields, by Index: those an export file carries, for instance.
using TOrderFieldSet = std::bitset<TOrderFields::Count>;

/// Every order field.
inline TOrderFieldSet AllOrderFields()
{
    return TOrderFieldSet().set();
}
