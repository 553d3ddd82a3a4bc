// The standard pens and the title font; see view.h.
#include "records/view.h"

#include <QColor>

DrawingPens DrawingPens::standard()
{
    // Wide pens end and join round, as solid pens wider than a pixel do on a classic raster
    // device; the one-pixel pen only outlines circles.
    const auto pen = [](QColor colour, int width) {
        return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    };
    return {pen(QColor(255, 255, 255), 2), pen(QColor(0, 0, 255), 3), pen(QColor(0, 0, 255), 1),
            pen(QColor(255, 0, 0), 2)};
}

QFont frameTitleFont()
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(13);
    font.setBold(true);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}
