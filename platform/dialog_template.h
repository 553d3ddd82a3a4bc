// Dialog templates as data: the caption, font, size and styles of a page and its controls in
// template order. Positions and sizes are in dialog units (see dialog_units.h).
#pragma once

#include <QString>
#include <vector>

namespace platform {

// Results a page is ended with, and the commands that end a page.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// Ids of the system-menu commands, as the window system numbers them.
inline constexpr int SC_SIZE = 0xF000;
inline constexpr int SC_MOVE = 0xF010;
inline constexpr int SC_MINIMIZE = 0xF020;
inline constexpr int SC_MAXIMIZE = 0xF030;
inline constexpr int SC_CLOSE = 0xF060;
inline constexpr int SC_RESTORE = 0xF120;

// Notification a trackbar sends when it lets go of the mouse.
inline constexpr int NM_RELEASEDCAPTURE = -16;

enum class ControlKind {
    ClickablePicture,  // static picture that reports a press-and-release as its command
    LabelPicture,      // static picture that lets the mouse through to the page
    Edit,              // single-line edit field
    MultiLineEdit,     // multi-line edit box
    PushButton,
    Icon,  // static icon; content is an image path
    StaticText,
    Trackbar,
    ClipPlayer,  // placeholder for the clip player; see Page::clipPlayerSlot
};

// Control styles; combine with |.
enum ControlFlag : unsigned {
    TabStop = 1u << 0,
    Border = 1u << 1,
    DoubleBorder = 1u << 2,        // a plain frame around a picture
    RaisedDoubleBorder = 1u << 3,  // a raised frame around a picture
    Sunken = 1u << 4,
    NotifyClicks = 1u << 5,
    MultiLine = 1u << 6,
    WantReturn = 1u << 7,
    VerticalScroll = 1u << 8,
    DefaultButton = 1u << 9,
    Group = 1u << 10,
    ReadOnly = 1u << 11,
};

struct ControlTemplate {
    int id = -1;  // -1 for controls the page never addresses
    ControlKind kind = ControlKind::StaticText;
    int x = 0, y = 0, w = 0, h = 0;  // dialog units
    QString content;                 // text, or ":/path" of an image in Qt resources
    unsigned flags = 0;
};

// Window styles; combine with |.
enum WindowStyle : unsigned {
    Visible = 1u << 0,  // shown at its template position; otherwise centred over the page beneath
    Caption = 1u << 1,
    SystemMenu = 1u << 2,
    SizingBorder = 1u << 3,
    MinimizeBox = 1u << 4,
    MaximizeBox = 1u << 5,
    ModalFrame = 1u << 6,  // fixed size
    Topmost = 1u << 7,
    Centered = 1u << 8,  // always centred (over the page beneath, else the screen)
};

struct DialogTemplate {
    QString caption;
    QString fontName = QStringLiteral("MS Sans Serif");
    int pointSize = 8;
    int x = 0, y = 0;           // dialog units, relative to the screen's top-left corner
    int width = 0, height = 0;  // client size in dialog units
    unsigned style = Visible | Caption | SystemMenu | ModalFrame;
    std::vector<ControlTemplate> controls;
};

}  // namespace platform
