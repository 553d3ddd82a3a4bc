// What a screen reader and the keyboard learn of a page's controls: each control's accessible name,
// the push-button role and press action of command pictures, their Alt+letter shortcuts, and fields
// that show their whole text in a tooltip when it does not fit.
#pragma once

#include <span>

class QLineEdit;

namespace platform {

class Page;

// One control of a page as a screen reader names it. The role follows from the control's kind: a
// picture that notifies clicks is a push button, a field editable text, a trackbar a slider, a
// multi-line box editable text, any other picture a graphic.
struct AccessibleControl {
    int id;
    const char* name;
    // A command picture's access key: Alt+key fires the command as a click does and is shown in
    // the picture's tooltip ("Submit (Alt+S)"). 0 for none.
    char key = 0;
};

// Names the page's controls and binds the shortcuts. The shortcuts belong to the page's own window
// (like F1) and leave the tab chain and every picture as they are. A control that the page does
// not have is skipped.
void describeControls(Page& page, std::span<const AccessibleControl> controls);

// Keeps the field's tooltip at its whole text while the text is wider than the field can show,
// and empty otherwise.
void showClippedTextInToolTip(QLineEdit* field);

}  // namespace platform
