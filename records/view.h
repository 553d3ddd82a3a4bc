// The view of the animation page and the pens every drawing of the linkage uses. Records that
// outlive the pages; the frame renderer draws from them and the input page's sketch uses the pens.
#pragma once

#include <QFont>
#include <QImage>
#include <QPen>
#include <QPointF>

// The view of the animation page. It outlives every page: a page opened again finds the surface
// and the origin that the previous one left.
struct ViewState {
    QImage surface;     // the off-screen square, viewWidth x viewHeight logical pixels
    int viewWidth = 0;  // the client height (logical pixels) when the surface was made
    int viewHeight = 0;
    int originX = 0;  // surface position of joint 1, the model origin
    int originY = 0;
    int panDX = 0;  // pending pan, added to the origin by the next frame
    int panDY = 0;
    int pressX = 0;  // client point of the last press that started a pan
    int pressY = 0;
    int panActive = 0;  // 1 once the page was pressed: sweeps stop re-centring the view
    double zoom = 0.0;
    double pixelScale = 0.0;  // pixels per model unit, recomputed every frame
    double jointRadius = 0.0;
    double unitLength = 0.0;
};

// Model position to logical view pixel and back: `scale` pixels per model unit, the model origin
// at pixel (originX, originY), y turned down. Every drawing over the view and every pointer on it
// goes through one of these, so that a joint, a cross and a press meet on the same pixel.
struct ViewTransform {
    double scale;
    double originX;
    double originY;

    double pixelX(double x) const { return scale * x + originX; }
    double pixelY(double y) const { return -scale * y + originY; }
    QPointF toPixel(double x, double y) const { return {pixelX(x), pixelY(y)}; }
    // The model position drawn at `pixel`; not finite at a zero scale.
    QPointF toModel(QPointF pixel) const
    {
        return {(pixel.x() - originX) / scale, -(pixel.y() - originY) / scale};
    }
};

// The transform the view draws its frame with: its scale and origin.
inline ViewTransform viewTransform(const ViewState& view)
{
    return {view.pixelScale, double(view.originX), double(view.originY)};
}

// The four solid pens shared by the animation page and the input page's sketch.
struct DrawingPens {
    QPen whitePen;  // 2 px white: outline of the white square
    QPen linkPen;   // 3 px blue: crank and links
    QPen jointPen;  // 1 px blue: outlines of the joint circles
    QPen curvePen;  // 2 px red: the coupler curve
    static DrawingPens standard();
};

// The font and colour of the frame's title line, which the input page's prompt is written in too
// (the font is the off-screen surface's default font).
QFont frameTitleFont();
inline constexpr QRgb FrameTitleColor = 0xFF00B43C;  // RGB(0, 180, 60)
