// Linkages and pixel helpers shared by the animation tests: the default and full-turn six-bars
// submitted into a set of process records, and checks of what a frame shows.
#pragma once

#include "animation/frame_renderer.h"
#include "animation/session.h"
#include "model/linkage.h"
#include "records/process_records.h"

#include <QImage>
#include <QPoint>
#include <QRect>

#include <cmath>

namespace fixtures {

// Member order is the input page's: a, Bx, f, g, h, i, By, c, b, d, e, Gx, Gy.
inline constexpr DimensionSet defaults = DefaultDimensions;
inline constexpr DimensionSet fullTurn{1, 4, 4, 4, 3, 3, 0, 4, 3, 2, 3, 6, 2};

inline constexpr QRgb White = 0xFFFFFFFF;
inline constexpr QRgb Red = 0xFFFF0000;
inline constexpr QRgb Blue = 0xFF0000FF;
inline constexpr QRgb TitleGreen = 0xFF00B43C;

// What Submit leaves behind: the model assembled from the dimensions (never-clicked sketch).
inline void submit(ProcessRecords& records, const DimensionSet& dimensions)
{
    assembleModel(records.model, dimensions, records.sketch);
}

// The animation fields and the view as a newly constructed animation page sets them, for tests
// that call the renderer without a page.
inline void openAnimation(ProcessRecords& records) { ::openAnimation(records.model, records.view); }

// Surface position of joint slot `slot` at step `row`, truncated toward zero as the frame does.
inline QPoint jointPixel(const LinkageModel& model, const ViewState& view, int row, int slot)
{
    return {static_cast<int>(view.pixelScale * model.pointX[row][slot] + view.originX),
            static_cast<int>(-view.pixelScale * model.pointY[row][slot] + view.originY)};
}

inline QRgb pixelAt(const QImage& image, QPoint p)
{
    return image.rect().contains(p) ? image.pixel(p) | 0xFF000000u : 0;
}

// A blue outline at `radius` around `centre` with white just inside it, seen along at least
// `directions` of the four axis directions (links may cross the others). The outline of a circle
// of radius r lies r or r - 1 pixels from its truncated centre, depending on the side.
inline int outlineDirections(const QImage& image, QPoint centre, int radius)
{
    const QPoint axes[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    int seen = 0;
    for (const QPoint axis : axes) {
        const bool outline = pixelAt(image, centre + axis * radius) == Blue
            || pixelAt(image, centre + axis * (radius - 1)) == Blue;
        const bool inside = pixelAt(image, centre + axis * (radius - 2)) == White;
        if (outline && inside)
            ++seen;
    }
    return seen;
}

// A ground joint: a ring of twice the joint radius round a white joint circle.
inline bool showsGroundJoint(const QImage& image, QPoint centre, int jointRadius = 4)
{
    return outlineDirections(image, centre, 2 * jointRadius) >= 2
        && outlineDirections(image, centre, jointRadius) >= 2 && pixelAt(image, centre) == White;
}

// A moving joint: one white-filled joint circle that covers the link ends.
inline bool showsJointCircle(const QImage& image, QPoint centre, int jointRadius = 4)
{
    return outlineDirections(image, centre, jointRadius) >= 2 && pixelAt(image, centre) == White;
}

inline bool containsColour(const QImage& image, QRect area, QRgb colour)
{
    area = area.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if ((image.pixel(x, y) | 0xFF000000u) == colour)
                return true;
    return false;
}

// Where the title line is written: from (20, 15), one line of the title font.
inline const QRect TitleArea(20, 15, 280, 20);

}  // namespace fixtures
