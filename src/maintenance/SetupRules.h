#pragma once

#include <QString>

/// The rules of the settings window, apart from the window. Any thread.
class TSetupRules
{
public:
    static const QString Caption; ///< "系统设置"

    /// The page size text to store: "100" for an empty text or one whose digits give 0, else the text.
    static QString PageSizeText(const QString& text);
    /// The page size a text gives; false when it is not a 32-bit signed decimal integer.
    static bool ParsePageSize(const QString& text, int* value);
    /// The message for a text ParsePageSize refuses.
    static QString InvalidPageSizeMessage(const QString& text);
    /// The question asked before every order of the shop is deleted.
    static QString ClearQuestion(const QString& shop);
    /// What is said once they are deleted.
    static QString ClearedText(const QString& shop, int removed);
};
