// What the reliability tests do to the real pages: type into a field, click a control or a point
// as a user does, drive the animation timer's ticks back to back, and drag a trackbar to an end.
#pragma once

#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QTimerEvent>

#include "animation/quorvel_animation.h"
#include "input/quorvel1.h"
#include "platform/controls.h"
#include "platform/page.h"
#include "tests/app/modal_script.h"

namespace reliability {

// A press and release where the user makes it: the window finds the control under the point.
inline void clickAt(QWidget& page, QPoint at) { QTest::mouseClick(page.windowHandle(), Qt::LeftButton, {}, at); }

inline void clickControl(platform::Page& page, int id) { clickAt(page, page.control(id)->geometry().center()); }

inline void typeInto(QLineEdit* field, const QString& text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

// The running animation timer: the one active timer the page owns directly.
inline QTimer* animationTimer(platform::Page& page)
{
    for (QTimer* timer : page.findChildren<QTimer*>(Qt::FindDirectChildrenOnly))
        if (timer->isActive())
            return timer;
    return nullptr;
}

// Ticks of the running timer, delivered at once rather than after its period. False when no
// timer runs.
inline bool tick(platform::Page& page, int count)
{
    QTimer* timer = animationTimer(page);
    if (!timer)
        return false;
    for (int k = 0; k < count; ++k) {
        QTimerEvent event(timer->timerId());
        QCoreApplication::sendEvent(timer, &event);
    }
    return true;
}

// Moves a trackbar's thumb to one end with the keyboard, then clicks on the thumb where it now
// sits: the click's release is the trackbar's release, without moving the thumb again.
inline void trackbarToEnd(platform::Page& page, int id, bool right)
{
    platform::Trackbar* bar = page.trackbar(id);
    bar->setFocus();
    QTest::keyClick(bar, right ? Qt::Key_End : Qt::Key_Home);
    const QPoint thumb(right ? bar->width() - 3 : 2, bar->height() / 2);
    QTest::mouseClick(bar, Qt::LeftButton, {}, thumb);
}

// A drag on the page from one client point to another.
inline void drag(QWidget& page, QPoint from, QPoint to)
{
    QTest::mousePress(page.windowHandle(), Qt::LeftButton, {}, from);
    QTest::mouseMove(page.windowHandle(), to);
    QTest::mouseRelease(page.windowHandle(), Qt::LeftButton, {}, to);
}

}  // namespace reliability
