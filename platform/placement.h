// Where a page or a box goes on the screen: the nominal frame of a window whose frame the window
// system has not reported yet, and the centring of a box over the page beneath.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace platform {

// Nominal caption + border added to the client height when the window system reports no frame
// (offscreen, a bare X server, Wayland before mapping): a 24-pixel caption and 3-pixel borders.
inline constexpr int NominalFrameWidth = 6;
inline constexpr int NominalFrameHeight = 30;

// True once the window system has reported the window's real frame.
bool frameKnown(const QWidget* window);

// Outer (frame) size as the window system reports it, with the nominal frame where it reports none.
QSize outerFrameSize(const QWidget* window);

// The visible modal page other than `self` that a new page or box opens above, or nullptr.
QWidget* pageBeneath(const QWidget* self);

// Where a box's frame goes: its top-left corner when its outer size is centred over the frame of
// the page beneath, then moved inside the screen's available area; a box larger than that area
// keeps its top-left corner on screen.
QPoint centredFramePosition(const QRect& beneathFrame, const QSize& outer, const QRect& available);

// Centres the top-level `box` over `beneath` now, with a nominal frame if the window system has not
// reported one, and once more when it has: the box's whole window, frame included, ends up centred.
void centreOverPage(QWidget* box, QWidget* beneath);

}  // namespace platform
