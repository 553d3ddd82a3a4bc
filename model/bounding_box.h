// The bounding box of points added one by one: the points' box the fit measures in, a linkage's
// extent over its motion, a curve's picture and a fitted linkage's sketch all take it.
#pragma once

#include <algorithm>
#include <cmath>

struct BoundingBox {
    // All zero until the first point: an empty box has no size and stands at the origin.
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool any = false;

    // A point that is not finite is left out: it is never drawn, and one NaN would make every side
    // NaN.
    void add(double x, double y)
    {
        if (!std::isfinite(x) || !std::isfinite(y))
            return;
        if (!any) {
            minX = maxX = x;
            minY = maxY = y;
            any = true;
            return;
        }
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    double width() const { return maxX - minX; }
    double height() const { return maxY - minY; }
    // The larger side.
    double span() const { return std::max(width(), height()); }
    double diagonal() const { return std::hypot(width(), height()); }
};
