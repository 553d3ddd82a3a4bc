// The process-wide dialog colours of every page, box and message box, and the message box itself.
#pragma once

#include <QColor>
#include <QString>

class QWidget;

namespace platform {

// Process-wide dialog colours of every page, box and message box (edit fields that take input keep
// the system colours). Before the first call pages use Qt's palette.
void setDialogColors(const QColor& background, const QColor& text);
QColor dialogBackgroundColor();
QColor dialogTextColor();

// Gives a page, box or menu the dialog colours (nothing before setDialogColors).
void applyDialogColors(QWidget* widget);
// Gives a control the system's window and text colours in every state, instead of the dialog
// colours its page passes down.
void keepSystemColors(QWidget* widget);

// Modal message box with an OK button, captioned with the application name, in the dialog colours,
// centred over the active page. Returns when the user closes it.
void messageBox(const QString& text);

}  // namespace platform
