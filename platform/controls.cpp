// Pictures, trackbar and edit box with the behaviour pages expect of them.
#include "platform/controls.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QTextCursor>

namespace platform {

Picture::Picture(bool notifyClicks, QWidget* parent) : QLabel(parent), notifyClicks_(notifyClicks)
{
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A label picture is part of the page's surface: presses on it are the page's presses.
    setAttribute(Qt::WA_TransparentForMouseEvents, !notifyClicks);
}

void Picture::setImage(const QPixmap& image)
{
    setPixmap(image);
    const int frame = 2 * frameWidth();
    // The logical size: a double-size image for a HiDPI screen covers the same part of the page.
    const QSize size = image.deviceIndependentSize().toSize();
    resize(size.width() + frame, size.height() + frame);
}

QPixmap loadPicture(const QString& path, double devicePixelRatio)
{
    if (devicePixelRatio > 1.0) {
        const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
        if (dot > path.lastIndexOf(QLatin1Char('/'))) {
            QPixmap sharp(path.left(dot) + QStringLiteral("@2x") + path.mid(dot));
            if (!sharp.isNull()) {
                sharp.setDevicePixelRatio(2.0);
                return sharp;
            }
        }
    }
    return QPixmap(path);
}

void Picture::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        pressed_ = true;
    // Accepted whatever the button, so that the press never reaches the page beneath.
    event->accept();
}

void Picture::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton || !pressed_)
        return;
    pressed_ = false;
    // Released outside the picture: the user changed their mind, as with a button.
    if (rect().contains(event->position().toPoint()))
        emit clicked();
}

Trackbar::Trackbar(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    setRange(0, 100);
    setTickPosition(QSlider::NoTicks);
    setSingleStep(1);
    setPageStep(20);
    setTracking(true);
}

void Trackbar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        mouseCaptured_ = true;
    QSlider::mousePressEvent(event);
}

void Trackbar::mouseReleaseEvent(QMouseEvent* event)
{
    QSlider::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && mouseCaptured_) {
        mouseCaptured_ = false;
        // This release also takes in whatever keys moved the thumb while the button was held.
        movedByKey_ = false;
        emit released();
    }
}

namespace {
bool movesThumb(int key)
{
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End: return true;
    default: return false;
    }
}
}  // namespace

void Trackbar::keyPressEvent(QKeyEvent* event)
{
    const int before = sliderPosition();
    QSlider::keyPressEvent(event);
    if (movesThumb(event->key()) && sliderPosition() != before)
        movedByKey_ = true;
}

void Trackbar::keyReleaseEvent(QKeyEvent* event)
{
    QSlider::keyReleaseEvent(event);
    // A held key repeats its press and release; only the real release, when it is let go, counts,
    // so that holding Right applies the new position once instead of at every step on the way. A
    // key that left the thumb where it was (Home at 0) is no change and applies nothing.
    if (event->isAutoRepeat() || !movesThumb(event->key()) || !movedByKey_ || mouseCaptured_)
        return;
    movedByKey_ = false;
    emit released();
}

void Trackbar::focusOutEvent(QFocusEvent* event)
{
    QSlider::focusOutEvent(event);
    // The key's own release now goes elsewhere; the thumb must not be left standing where its
    // position was never applied.
    if (movedByKey_ && !mouseCaptured_) {
        movedByKey_ = false;
        emit released();
    }
}

EditBox::EditBox(QWidget* parent) : QPlainTextEdit(parent)
{
    setTabChangesFocus(true);
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int position, int /*removed*/, int added) { enforceLimit(position, added); });
}

void EditBox::setMaxLength(int maxChars) { maxChars_ = maxChars < 0 ? -1 : maxChars; }

void EditBox::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Escape always belongs to the page (it cancels it), even while typing in the box.
    if (event->key() == Qt::Key_Escape || (enter && !wantReturn_)) {
        event->ignore();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

namespace {
bool hasAnyFormat(const QMimeData* source) { return source && !source->formats().isEmpty(); }
}  // namespace

bool EditBox::canInsertFromMimeData(const QMimeData* source) const
{
    return hasAnyFormat(source) && QPlainTextEdit::canInsertFromMimeData(source);
}

// Ctrl+V, Shift+Insert, the context menu's Paste, a middle click and a drop all end here.
void EditBox::insertFromMimeData(const QMimeData* source)
{
    if (!hasAnyFormat(source))
        return;
    QPlainTextEdit::insertFromMimeData(source);
}

void EditBox::enforceLimit(int position, int added)
{
    if (enforcing_ || maxChars_ < 0 || added <= 0)
        return;
    const int length = static_cast<int>(toPlainText().size());
    if (length <= maxChars_)
        return;
    // Cut the excess off the end of what was just inserted, so the earlier text stays.
    const int excess = std::min(length - maxChars_, added);
    enforcing_ = true;
    QTextCursor cursor(document());
    cursor.setPosition(position + added - excess);
    cursor.setPosition(position + added, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    enforcing_ = false;
}

}  // namespace platform
