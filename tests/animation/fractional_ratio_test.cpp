// The pages on a screen with a fractional device pixel ratio (run with QT_SCALE_FACTOR=1.5, as a
// 144-dpi desktop): pictures keep their logical size and come from the sharp images, and the view
// square is drawn at device resolution in the frame's own colours, shown unscaled.
#include <QApplication>
#include <QPixmap>
#include <QTest>
#include <cmath>

#include "animation/quorvel_animation.h"
#include "animation_fixtures.h"
#include "app/application_pages.h"
#include "input/quorvel1.h"
#include "platform/controls.h"
#include "tests/support/gui_kit.h"

using namespace fixtures;
using namespace testkit;

namespace {

constexpr double Ratio = 1.5;

// Every picture of a page shows a sharp image (drawn for a ratio of at least this screen's) at
// the plain image's logical size.
void checkPictures(platform::Page& page)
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
        QVERIFY2(shown.devicePixelRatio() >= Ratio, qPrintable(control.content));
        QCOMPARE(shown.deviceIndependentSize().toSize(), plain.size());
        const int frame = 2 * picture->frameWidth();
        QCOMPARE(picture->size(), plain.size() + QSize(frame, frame));
        ++seen;
    }
    QVERIFY(seen > 0);
}

bool frameColour(QRgb c)
{
    c |= 0xFF000000u;
    return c == White || c == Red || c == Blue || c == TitleGreen;
}

}  // namespace

class FractionalRatioTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { verifyNoWindowLeft(); }

    void picturesKeepTheirLogicalSizeFromSharpImages()
    {
        ProcessRecords records;
        ApplicationPages pages(records);
        records.pageMode = 1;
        {
            quorvel1 input(records, pages);
            QCOMPARE(input.devicePixelRatioF(), Ratio);
            QCOMPARE(input.size(), QSize(663, 466));  // the dialog units stay 96-dpi based
            checkPictures(input);
        }
        submit(records, fullTurn);
        quorvel_animation animation(records, pages);
        checkPictures(animation);
    }

    void viewIsDrawnAtDeviceResolutionAndShownUnscaled()
    {
        ProcessRecords records;
        ApplicationPages pages(records);
        submit(records, fullTurn);
        quorvel_animation page(records, pages);
        QImage seen;
        runPage<quorvel_animation>(page, [&](quorvel_animation& p) { seen = p.grab().toImage(); });
        const QImage& surface = records.view.surface;
        const int side = page.height();
        QCOMPARE(surface.devicePixelRatio(), Ratio);
        QCOMPARE(surface.width(), int(std::ceil(side * Ratio)));
        QCOMPARE(records.view.viewWidth, side);
        // Crisp: every device pixel is one of the frame's colours, and the curve is there.
        int red = 0;
        for (int y = 0; y < surface.height(); ++y)
            for (int x = 0; x < surface.width(); ++x) {
                const QRgb c = surface.pixel(x, y);
                if (!frameColour(c))
                    QFAIL(
                        qPrintable(QStringLiteral("blended pixel %1 at %2,%3").arg(c, 8, 16).arg(x).arg(y)));
                red += (c | 0xFF000000u) == Red;
            }
        QVERIFY(red > 0);
        // The pivot's white circle where the logical origin falls on the device pixels.
        const QPoint pivot(int(records.view.originX * Ratio), int(records.view.originY * Ratio));
        QCOMPARE(surface.pixel(pivot) | 0xFF000000u, White);
        // Device pixel for device pixel, the view square on the page is the surface.
        QCOMPARE(seen.devicePixelRatio(), Ratio);
        const int shown = std::min(surface.width(), seen.width()) - 1;
        for (int y = 0; y < shown; y += 3)
            for (int x = 0; x < shown; ++x)
                if ((seen.pixel(x, y) | 0xFF000000u) != (surface.pixel(x, y) | 0xFF000000u))
                    QFAIL(qPrintable(QStringLiteral("view differs from the surface at %1,%2").arg(x).arg(y)));
    }
};

QUORVEL_GUI_TEST_MAIN(FractionalRatioTest)
#include "fractional_ratio_test.moc"
