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
