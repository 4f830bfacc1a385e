#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>

class QWidget;

/// Every message box of the program goes through here, so tests (and unattended runs, with the
/// environment variable QUILLMARK_MESSAGES=stderr) can record messages instead of blocking on them.
/// Window thread only.
class TMessageBox
{
public:
    enum TIcon { miInformation, miWarning, miError, miQuestion };

    struct TRecord
    {
        QString Text;
        QString Caption;
        TIcon Icon;
    };
    /// Receives each message instead of a box and returns the button "pressed".
    using TRecorder = std::function<QMessageBox::StandardButton(const TRecord&)>;

    static QMessageBox::StandardButton Show(QWidget* owner, const QString& text, const QString& caption, TIcon icon,
        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    static void Information(QWidget* owner, const QString& text, const QString& caption = QStringLiteral("提示"))
    {
        Show(owner, text, caption, miInformation);
    }
    static void Warning(QWidget* owner, const QString& text, const QString& caption = QStringLiteral("提示"))
    {
        Show(owner, text, caption, miWarning);
    }
    static void Error(QWidget* owner, const QString& text, const QString& caption = QStringLiteral("提示信息"))
    {
        Show(owner, text, caption, miError);
    }
    /// Yes/No question; true for Yes.
    static bool Confirm(QWidget* owner, const QString& text, const QString& caption = QStringLiteral("提示"));

    static void SetRecorder(TRecorder recorder);
};
