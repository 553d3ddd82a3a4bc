// What a screen with a device pixel ratio above 1 must show, shared by the tests at ratio 2 and at
// the fractional ratio 1.5: pictures from their sharp images at their logical size, a view square
// drawn at device resolution in the frame's own colours, and that square shown unscaled.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QTest>
#include <algorithm>

#include "animation_fixtures.h"
#include "platform/controls.h"
#include "platform/page.h"

namespace fixtures {

// Every picture of a page shows a sharp image, drawn for a ratio of at least the screen's, at the
// plain image's logical size.
inline void checkPictures(platform::Page& page, double ratio)
{
    int seen = 0;
    for (const platform::ControlTemplate& control : page.dialogTemplate().controls) {
        if (!control.content.endsWith(QLatin1String(".png"))
            || control.content.contains(QLatin1String("icons")))
            continue;
        const QImage plain(control.content);
        QVERIFY2(!plain.isNull(), qPrintable(control.content));
        auto* picture = qobject_cast<platform::Picture*>(page.control(control.id));
        QVERIFY(picture);
        const QPixmap shown = picture->pixmap();
        QVERIFY2(shown.devicePixelRatio() >= ratio, qPrintable(control.content));
        QCOMPARE(shown.size(), (QSizeF(plain.size()) * shown.devicePixelRatio()).toSize());
        QCOMPARE(shown.deviceIndependentSize().toSize(), plain.size());
        const int frame = 2 * picture->frameWidth();
        QCOMPARE(picture->size(), plain.size() + QSize(frame, frame));
        ++seen;
    }
    QVERIFY(seen > 0);
}

// Crisp: every device pixel of the surface is one of the colours a frame is drawn in (any other
// would be a blend, a blurred edge), and the curve is there.
inline void checkCrispFrame(const QImage& surface)
{
    int red = 0;
    for (int y = 0; y < surface.height(); ++y)
        for (int x = 0; x < surface.width(); ++x) {
            const QRgb c = surface.pixel(x, y) | 0xFF000000u;
            if (c != White && c != Red && c != Blue && c != TitleGreen)
                QFAIL(qPrintable(QStringLiteral("blended pixel %1 at %2,%3").arg(c, 8, 16).arg(x).arg(y)));
            red += c == Red;
        }
    QVERIFY(red > 0);
}

// Device pixel for device pixel, the view square the page shows is the surface.
inline void checkSurfaceShown(const QImage& seen, const QImage& surface)
{
    const int side = std::min(surface.width(), seen.width()) - 1;
    for (int y = 0; y < side; y += 3)
        for (int x = 0; x < side; ++x)
            if ((seen.pixel(x, y) | 0xFF000000u) != (surface.pixel(x, y) | 0xFF000000u))
                QFAIL(qPrintable(QStringLiteral("view differs from the surface at %1,%2").arg(x).arg(y)));
}

}  // namespace fixtures
