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
#include "device_ratio_checks.h"
#include "input/quorvel1.h"
#include "platform/controls.h"
#include "tests/support/fresh_pages.h"
#include "tests/support/gui_kit.h"

using namespace fixtures;
using namespace testkit;

namespace {

constexpr double Ratio = 1.5;

}  // namespace

class FractionalRatioTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { verifyNoWindowLeft(); }

    void picturesKeepTheirLogicalSizeFromSharpImages()
    {
        FreshPages fresh;
        auto& [records, pages] = fresh;
        {
            quorvel1 input(records, pages);
            QCOMPARE(input.devicePixelRatioF(), Ratio);
            QCOMPARE(input.size(), QSize(663, 466));  // the dialog units stay 96-dpi based
            checkPictures(input, Ratio);
        }
        submit(records, fullTurn);
        quorvel_animation animation(records, pages);
        checkPictures(animation, Ratio);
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
        checkCrispFrame(surface);
        // The pivot's white circle where the logical origin falls on the device pixels.
        const QPoint pivot(int(records.view.originX * Ratio), int(records.view.originY * Ratio));
        QCOMPARE(surface.pixel(pivot) | 0xFF000000u, White);
        QCOMPARE(seen.devicePixelRatio(), Ratio);
        checkSurfaceShown(seen, surface);
    }
};

QUORVEL_GUI_TEST_MAIN(FractionalRatioTest)
#include "fractional_ratio_test.moc"
