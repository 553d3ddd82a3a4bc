// The process's dialog colours and the message box drawn in them.
#include "platform/dialog_colors.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <optional>

#include "platform/placement.h"

namespace platform {

namespace {

// The process's dialog colours: set once at start-up, read by every page, box and message box.
struct DialogColors {
    QColor background;
    QColor text;
};
std::optional<DialogColors> processDialogColors;

}  // namespace

void applyDialogColors(QWidget* widget)
{
    if (!processDialogColors)
        return;
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, processDialogColors->background);
    palette.setColor(QPalette::WindowText, processDialogColors->text);
    widget->setPalette(palette);
}

void keepSystemColors(QWidget* widget)
{
    const QPalette system = QApplication::palette();
    QPalette palette = widget->palette();
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::WindowText}) {
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setColor(group, role, system.color(group, role));
    }
    widget->setPalette(palette);
}

void setDialogColors(const QColor& background, const QColor& text)
{
    processDialogColors = DialogColors{background, text};
}

QColor dialogBackgroundColor()
{
    return processDialogColors ? processDialogColors->background
                               : QApplication::palette().color(QPalette::Window);
}
QColor dialogTextColor()
{
    return processDialogColors ? processDialogColors->text
                               : QApplication::palette().color(QPalette::WindowText);
}

namespace {
// A message box whose window can be made before it is shown. Not through winId(): that marks the
// box native, and Qt then turns every child of the box's parent, each control of the page beneath,
// into a native window of its own.
class WarningBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;
    using QWidget::create;
};
}  // namespace

void messageBox(const QString& text)
{
    QWidget* beneath = pageBeneath(nullptr);
    WarningBox box(QMessageBox::Warning, QCoreApplication::applicationName(), text, QMessageBox::Ok, beneath);
    applyDialogColors(&box);
    const QPointer<QWidget> owner(beneath);
    if (beneath) {
        // Laid out and created first, so that its size is the one it shows with.
        box.adjustSize();
        box.create();
        centreOverPage(&box, beneath);
    }
    box.exec();
    // The window system gives the activation back to the owner, so the field that gets the focus
    // next takes the user's keys at once.
    if (owner && owner->isVisible())
        owner->activateWindow();
}

}  // namespace platform
