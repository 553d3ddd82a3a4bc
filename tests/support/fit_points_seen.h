// What a grab of the animation page shows of the fit's points, read back from its pixels.
#pragma once

#include "records/linkage_history.h"
#include "records/view.h"

#include <QImage>
#include <QPoint>
#include <QRgb>

#include <cmath>

namespace testkit {

// A cross of the fit's points is drawn at this one: the pixel two right and two down of its place
// lies on an arm, in the points' green.
inline bool crossAt(const QImage& seen, const ViewState& view, const FitPoint& p)
{
    const double x = viewTransform(view).pixelX(p.x);
    const double y = viewTransform(view).pixelY(p.y);
    if (!(x >= 2 && y >= 2 && x < seen.width() - 4 && y < seen.height() - 4))
        return false;
    const QRgb pixel = seen.pixel(QPoint(int(std::lround(x)), int(std::lround(y))) + QPoint(2, 2));
    return qGreen(pixel) > qRed(pixel) + 60 && qGreen(pixel) > qBlue(pixel) + 60;
}

}  // namespace testkit
