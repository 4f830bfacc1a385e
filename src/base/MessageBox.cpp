/*
 * Routes every message box through Show, which hands it to a recorder when one is set, prints it
 * to stderr when QUILLMARK_MESSAGES is "stderr", and otherwise shows a modal QMessageBox.
 */
#include "MessageBox.h"

#include <QTextStream>

namespace {
TMessageBox::TRecorder gRecorder;
} // namespace

void TMessageBox::SetRecorder(TRecorder recorder)
{
    gRecorder = std::move(recorder);
}

QMessageBox::StandardButton TMessageBox::Show(QWidget* owner, const QString& text, const QString& caption, TIcon icon,
    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    // The answer when no one is asked: the default button, else Ok when offered, else Yes; e.g.
    // Yes|No with default No gives No.
    const QMessageBox::StandardButton fallback = defaultButton != QMessageBox::NoButton
        ? defaultButton
        : (buttons.testFlag(QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::Yes);
    // A recorder wins over the environment variable and chooses the button itself.
    if (gRecorder)
        return gRecorder({text, caption, icon});
    if (qEnvironmentVariable("QUILLMARK_MESSAGES") == QLatin1String("stderr")) {
        QTextStream(stderr) << caption << ": " << text << Qt::endl;
        return fallback;
    }
    QMessageBox box(owner);
    box.setWindowTitle(caption);
    box.setText(text);
    box.setStandardButtons(buttons);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    switch (icon) {
    case miInformation:
        box.setIcon(QMessageBox::Information);
        break;
    case miWarning:
        box.setIcon(QMessageBox::Warning);
        break;
    case miError:
        box.setIcon(QMessageBox::Critical);
        break;
    case miQuestion:
        box.setIcon(QMessageBox::Question);
        break;
    }
    // exec returns the pressed button's value, cast back to StandardButton.
    return QMessageBox::StandardButton(box.exec());
}

bool TMessageBox::Confirm(QWidget* owner, const QString& text, const QString& caption)
{
    // No is the default, so the stderr mode answers No.
    return Show(owner, text, caption, miQuestion, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}
