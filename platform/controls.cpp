// Pictures, trackbar and edit box with the behaviour pages expect of them.
#include "platform/controls.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QTextCursor>

#include "platform/dialog_colors.h"
#include "platform/dialog_units.h"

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

QWidget* buildControl(const ControlTemplate& c, QSize baseUnits, QWidget* page, const ControlEvents& events)
{
    const QRect geometry = dialogUnitsToPixels(QRect(c.x, c.y, c.w, c.h), baseUnits);
    const Qt::FocusPolicy focus = (c.flags & TabStop) ? Qt::StrongFocus : Qt::ClickFocus;
    QWidget* widget = nullptr;
    switch (c.kind) {
    case ControlKind::ClickablePicture:
    case ControlKind::LabelPicture:
    case ControlKind::Icon: {
        const bool clicks = c.kind == ControlKind::ClickablePicture || (c.flags & NotifyClicks);
        auto* picture = new Picture(clicks, page);
        if (c.flags & RaisedDoubleBorder) {
            picture->setFrameStyle(QFrame::WinPanel | QFrame::Raised);
        } else if (c.flags & DoubleBorder) {
            picture->setFrameStyle(QFrame::Panel | QFrame::Raised);
            picture->setLineWidth(2);
        } else if (c.flags & Border) {
            picture->setFrameStyle(QFrame::Box | QFrame::Plain);
        }
        picture->setGeometry(geometry);
        const QPixmap image = loadPicture(c.content, page->devicePixelRatioF());
        // A picture takes its image's size; a missing image leaves the template's empty rectangle,
        // and says which, since the page then lacks a button's or a label's face.
        if (!image.isNull())
            picture->setImage(image);
        else if (!c.content.isEmpty())
            qWarning("platform::Page: the image %s of control %d cannot be loaded", qUtf8Printable(c.content),
                     c.id);
        picture->setFocusPolicy(Qt::NoFocus);
        if (clicks)
            QObject::connect(picture, &Picture::clicked, page,
                             [command = events.command, id = c.id] { command(id); });
        widget = picture;
        break;
    }
    case ControlKind::Edit: {
        auto* line = new QLineEdit(page);
        line->setFrame(true);
        line->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        line->setReadOnly(c.flags & ReadOnly);
        line->setGeometry(geometry);
        line->setFocusPolicy(focus);
        widget = line;
        break;
    }
    case ControlKind::MultiLineEdit: {
        auto* box = new EditBox(page);
        box->setWantReturn(c.flags & WantReturn);
        box->setVerticalScrollBarPolicy((c.flags & VerticalScroll) ? Qt::ScrollBarAlwaysOn
                                                                   : Qt::ScrollBarAsNeeded);
        box->setReadOnly(c.flags & ReadOnly);
        // A box that takes input keeps the system colours, scroll bars included, instead of the
        // dialog colours the page passes down.
        if (!(c.flags & ReadOnly))
            keepSystemColors(box);
        box->setGeometry(geometry);
        box->setFocusPolicy(focus);
        if (!c.content.isEmpty())
            box->setPlainText(c.content);
        widget = box;
        break;
    }
    case ControlKind::PushButton: {
        auto* button = new QPushButton(c.content, page);
        // Enter is the page's to route (keyPressEvent), so buttons never take it on their own.
        button->setAutoDefault(false);
        button->setDefault(c.flags & DefaultButton);
        button->setGeometry(geometry);
        button->setFocusPolicy(focus);
        QObject::connect(button, &QPushButton::clicked, page,
                         [command = events.command, id = c.id] { command(id); });
        widget = button;
        break;
    }
    case ControlKind::StaticText: {
        auto* text = new QLabel(c.content, page);
        text->setTextFormat(Qt::PlainText);
        text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        text->setWordWrap(true);
        text->setGeometry(geometry);
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
        widget = text;
        break;
    }
    case ControlKind::Trackbar: {
        auto* bar = new Trackbar(page);
        bar->setGeometry(geometry);
        bar->setFocusPolicy(focus);
        QObject::connect(bar, &Trackbar::released, page,
                         [notify = events.notify, id = c.id] { notify(id, NM_RELEASEDCAPTURE); });
        widget = bar;
        break;
    }
    case ControlKind::ClipPlayer: {
        widget = new QWidget(page);
        widget->setGeometry(geometry);
        widget->setFocusPolicy(focus);
        break;
    }
    }
    if (widget)
        widget->setObjectName(QString::number(c.id));
    return widget;
}

}  // namespace platform
