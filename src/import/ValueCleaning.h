#pragma once

#include <QString>

struct TOrderField;

/// A raw field as stored: an Excel text formula ="..." gives the text between its quotes; then every
/// apostrophe, double quote and comma goes, and so do leading and trailing blanks and control characters.
/// Any thread.
QString CleanValue(const QString& raw);

/// A raw field of one order field as stored: CleanValue, and what the later exports write differently made to
/// read as the classic ones: the text null is empty, a status keeps its comma as the full-width one, an amount
/// loses its trailing 元 and a tracking number its leading "No:". Any thread.
QString CleanFieldValue(const TOrderField& field, const QString& raw);

/// What an order number's cleaned text is.
enum TOrderNumberForm {
    onDigits, ///< the digits the marketplace gives
    onSpreadsheet, ///< a number a spreadsheet made of it: scientific notation, a decimal point, or a number cell
                   ///< too long to hold every digit
    onZeroTail, ///< digits whose end may have been zeroed by a spreadsheet (see CheckOrderNumber)
    onEmpty,
    onOther, ///< anything else: letters, blanks or a line break inside
};

/// Digits a spreadsheet keeps of a number; the rest it writes as zeros.
constexpr int SpreadsheetDigits = 15;

/// Sorts an order number as the file gives it (before cleaning): the digits, alone or in the text forms ="…"
/// and '…, blanks around them. `numberCell`: it came from a workbook's number cell, which holds at most
/// SpreadsheetDigits digits whatever it shows. A quote left over (a number broken across two lines) makes it
/// onOther. onZeroTail for more than SpreadsheetDigits + 1 digits, all of them after the first SpreadsheetDigits
/// zeros: a true order number ends so once in a hundred, so it takes a file whose lines mostly end so to tell.
/// For onDigits and onZeroTail *digits (when given) is the number's digits alone. Any thread.
TOrderNumberForm CheckOrderNumber(const QString& raw, bool numberCell = false, QString* digits = nullptr);

/// Why a line whose order number a spreadsheet changed is not stored.
QString SpreadsheetOrderNumberText();
