// Placement of pages and boxes: the nominal frame before the window system reports one, and a box
// centred over the page beneath, once at once and again when the real frame is known.
#include "platform/placement.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace platform {

bool frameKnown(const QWidget* window)
{
    return window->testAttribute(Qt::WA_WState_Created)
        && window->frameGeometry().size() != window->geometry().size();
}

QSize outerFrameSize(const QWidget* window)
{
    if (frameKnown(window))
        return window->frameGeometry().size();
    return window->size() + QSize(NominalFrameWidth, NominalFrameHeight);
}

QWidget* pageBeneath(const QWidget* self)
{
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != self && modal->isVisible())
        return modal;
    return nullptr;
}

QPoint centredFramePosition(const QRect& beneathFrame, const QSize& outer, const QRect& available)
{
    QPoint at(beneathFrame.left() + (beneathFrame.width() - outer.width()) / 2,
              beneathFrame.top() + (beneathFrame.height() - outer.height()) / 2);
    if (available.isValid()) {
        at.setX(std::max(available.left(), std::min(at.x(), available.right() + 1 - outer.width())));
        at.setY(std::max(available.top(), std::min(at.y(), available.bottom() + 1 - outer.height())));
    }
    return at;
}

namespace {

// Puts the box's frame where it belongs over the page beneath. Before the window system reports
// the frame, Qt places the client area at the point given, so the nominal frame's left border and
// caption are added to it; once the frame is known, move() places the frame itself.
void centreFrame(QWidget* box, const QWidget* beneath)
{
    const bool known = frameKnown(box);
    const QSize outer = outerFrameSize(box);
    const QScreen* screen = beneath->screen() ? beneath->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    const QPoint at = centredFramePosition(beneath->frameGeometry(), outer, available);
    const bool created = box->testAttribute(Qt::WA_WState_Created);
    box->move(known || !created
                  ? at
                  : at + QPoint(NominalFrameWidth / 2, NominalFrameHeight - NominalFrameWidth / 2));
}

// Centres the box once more when the window system first reports its real frame, which some
// report only after the window is mapped.
class FrameCentring : public QObject {
public:
    FrameCentring(QWidget* box, QWidget* beneath) : QObject(box), box_(box), beneath_(beneath)
    {
        box->installEventFilter(this);
        poll_.setInterval(10);
        QObject::connect(&poll_, &QTimer::timeout, this, [this] {
            if (++looks_ > 300)
                poll_.stop();
            recentre();
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (watched == box_ && (type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize)) {
            // A box that settles its size as it shows (a message box lays itself out) is centred again.
            if (type == QEvent::Resize && beneath_ && !frameKnown(box_))
                centreFrame(box_, beneath_);
            recentre();
            // An X window manager reports the frame some time after the map, with no event for the
            // widget: look again for a while.
            if (type == QEvent::Show) {
                looks_ = 0;
                poll_.start();
            }
        }
        return false;
    }

private:
    void recentre()
    {
        if (!box_ || !beneath_ || !frameKnown(box_))
            return;
        box_->removeEventFilter(this);
        poll_.stop();
        centreFrame(box_, beneath_);
        deleteLater();
    }

    QPointer<QWidget> box_;
    QPointer<QWidget> beneath_;
    QTimer poll_;
    int looks_ = 0;
};

}  // namespace

void centreOverPage(QWidget* box, QWidget* beneath)
{
    if (!box || !beneath)
        return;
    centreFrame(box, beneath);
    if (!frameKnown(box))
        new FrameCentring(box, beneath);
}

}  // namespace platform
