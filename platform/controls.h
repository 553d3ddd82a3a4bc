// The controls a page is built from, where Qt's own widgets need a different behaviour: pictures
// that report clicks or let the mouse through, the trackbar with its release notification, and the
// multi-line edit box with a character limit; and the building of a page's control from its
// template.
#pragma once

#include <QLabel>
#include <QPlainTextEdit>
#include <QSlider>
#include <functional>

#include "platform/dialog_template.h"

namespace platform {

// A static picture. It takes its image's logical size; when it notifies clicks, a press and a release
// inside it emit clicked() and the press never reaches the page; otherwise it is transparent to the
// mouse so that a press on it reaches the page beneath.
class Picture : public QLabel {
    Q_OBJECT
public:
    Picture(bool notifyClicks, QWidget* parent);
    bool notifiesClicks() const { return notifyClicks_; }
    void setImage(const QPixmap& image);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool notifyClicks_;
    bool pressed_ = false;
};

// A picture's image: on a screen with a device pixel ratio above 1 the double-size `name@2x.ext`
// beside `name.ext` when there is one (with ratio 2, so it keeps the logical size), else the
// image itself.
QPixmap loadPicture(const QString& path, double devicePixelRatio);

// Horizontal trackbar, range 0..100, no ticks. released() follows a mouse release that ends a drag
// of the thumb or a click in the channel, and the release of a key (arrows, Page Up/Down, Home, End)
// that moved the thumb: a key held down moves the thumb as it repeats and releases once, when it
// is let go, or when the trackbar loses the keyboard before that. A click in the channel moves the
// thumb by pages of 20 (a fifth of the range) towards the click while the button is held, as the
// window system's trackbar does.
class Trackbar : public QSlider {
    Q_OBJECT
public:
    explicit Trackbar(QWidget* parent);

signals:
    void released();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool mouseCaptured_ = false;
    bool movedByKey_ = false;
};

// Multi-line edit box: Enter makes a new line, Tab moves the focus, Escape goes to the page, and an
// optional limit on the number of characters. Pasting or dropping something with no formats at all
// (an X11 clipboard or selection that nobody owns) inserts nothing: Qt 6.4's text control reads the
// first format of the list without looking whether there is one, and crashes.
class EditBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit EditBox(QWidget* parent);
    // Typing beyond the limit is refused; a longer text set by the program is kept as it is.
    void setMaxLength(int maxChars);  // < 0: no limit
    int maxLength() const { return maxChars_; }
    // Without want-return, Enter goes to the page (its default command) instead of making a line.
    void setWantReturn(bool wantReturn) { wantReturn_ = wantReturn; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void enforceLimit(int position, int added);
    int maxChars_ = -1;
    bool wantReturn_ = true;
    bool enforcing_ = false;
};

// Where a built control sends what the user does with it: a click of a picture or button as a
// command of its id, a trackbar release as a notification of its id.
struct ControlEvents {
    std::function<void(int id)> command;
    std::function<void(int id, int code)> notify;
};

// Makes the widget of one template control on `page`, at its template place in pixels of the
// page's dialog base units, named by its id; nullptr for a kind it does not make.
QWidget* buildControl(const ControlTemplate& control, QSize baseUnits, QWidget* page,
                      const ControlEvents& events);

}  // namespace platform
