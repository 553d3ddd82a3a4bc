// The pages on a screen with a device pixel ratio of 2 (run with QT_SCALE_FACTOR=2): the same
// logical layout as at ratio 1, double-size pictures, and a view square drawn at device resolution.
#include <QApplication>
#include <QPixmap>
#include <QTest>

#include "animation/quorvel_animation.h"
#include "animation_fixtures.h"
#include "app/application_pages.h"
#include "app/quorvelDlg.h"
#include "device_ratio_checks.h"
#include "input/quorvel1.h"
#include "platform/clip_player.h"
#include "platform/controls.h"
#include "tests/support/fresh_pages.h"
#include "tests/support/gui_kit.h"

using namespace fixtures;
using namespace testkit;

namespace {

constexpr double Ratio = 2.0;

}  // namespace

class HiDpiTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { verifyNoWindowLeft(); }

    void inputPageKeepsItsLogicalLayoutWithSharpPictures()
    {
        FreshPages fresh;
        auto& [records, pages] = fresh;
        quorvel1 page(records, pages);
        QCOMPARE(page.devicePixelRatioF(), Ratio);
        // The dialog units stay 96-dpi based: Qt doubles the device pixels, not the template.
        QCOMPARE(page.size(), QSize(663, 466));
        checkPictures(page, Ratio);
        const QPixmap figure = qobject_cast<platform::Picture*>(page.control(1040))->pixmap();
        QCOMPARE(figure.deviceIndependentSize().toSize(), QSize(193, 193));
    }

    void titleAndAnimationPicturesAreDoubleSize()
    {
        ProcessRecords records;
        ApplicationPages pages(records);
        {
            CQuorvelDlg title(records, pages);
            checkPictures(title, Ratio);
        }
        submit(records, fullTurn);
        quorvel_animation animation(records, pages);
        checkPictures(animation, Ratio);
    }

    void titleClipKeepsHardPixelEdges()
    {
        ProcessRecords records;
        ApplicationPages pages(records);
        CQuorvelDlg title(records, pages);
        platform::ClipPlayer* player = title.clipPlayer();
        QVERIFY(player);
        // The page opens its clip once it is shown; the player itself is what is looked at here.
        QVERIFY(player->isOpen() || player->open(QStringLiteral(":/clip/1038.avi")));
        QVERIFY(player->seek(20));
        const QImage clip = player->frameImage();
        const QImage seen = player->grab().toImage();
        QCOMPARE(seen.size(), player->size() * 2);
        // Inside the one-pixel border each clip pixel is a 2 x 2 block of its own colour.
        for (int y = 0; y < clip.height(); y += 7)
            for (int x = 0; x < clip.width(); ++x) {
                const QRgb want = clip.pixel(x, y) | 0xFF000000u;
                const int dx = 2 * (x + 1);
                const int dy = 2 * (y + 1);
                for (const QPoint d : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(1, 1)})
                    if ((seen.pixel(dx + d.x(), dy + d.y()) | 0xFF000000u) != want)
                        QFAIL(qPrintable(QStringLiteral("clip pixel %1,%2 blurred").arg(x).arg(y)));
            }
    }

    void frameIsDrawnAtDeviceResolution()
    {
        ProcessRecords records;
        ApplicationPages pages(records);
        submit(records, fullTurn);
        openAnimation(records);
        constexpr int Side = 466;
        paintFrame(records.model, records.view, records.pens, Side, Ratio);
        const QImage& surface = records.view.surface;
        QCOMPARE(surface.size(), QSize(2 * Side, 2 * Side));
        QCOMPARE(surface.devicePixelRatio(), Ratio);
        QCOMPARE(records.view.viewWidth, Side);
        QCOMPARE(surface.pixel(0, 0) | 0xFF000000u, White);

        checkCrispFrame(surface);

        // Same logical place as at ratio 1: the pivot's white circle at twice its logical
        // position, its blue one-pixel outline two device pixels thick at the joint radius (seen
        // to the left and above, where no link leaves the pivot).
        const QPoint pivot(2 * records.view.originX, 2 * records.view.originY);
        QCOMPARE(surface.pixel(pivot) | 0xFF000000u, White);
        const int radius = 2 * int(records.view.jointRadius);
        for (const QPoint axis : {QPoint(-1, 0), QPoint(0, -1)}) {
            int outline = 0;
            for (int d = 0; d <= radius + 1; ++d)
                outline += (surface.pixel(pivot + axis * d) | 0xFF000000u) == Blue;
            QCOMPARE(outline, 2);
            QCOMPARE(surface.pixel(pivot + axis * radius) | 0xFF000000u, Blue);
        }

        // The surface check still reads the corner: a frame that covered it makes a new surface.
        records.view.surface.setPixel(0, 0, Blue);
        paintFrame(records.model, records.view, records.pens, Side, Ratio);
        QCOMPARE(records.view.surface.pixel(0, 0) | 0xFF000000u, White);
    }

    void animationPageShowsTheSurfaceUnscaled()
    {
        ProcessRecords records;
        ApplicationPages pages(records);
        submit(records, fullTurn);
        quorvel_animation page(records, pages);
        ModalScript script;
        QImage seen;
        script.on<quorvel_animation>("look at the page", [&](quorvel_animation& p) {
            QVERIFY(QTest::qWaitForWindowExposed(&p));
            seen = p.grab().toImage();
            QTest::keyClick(&p, Qt::Key_Escape);
        });
        script.start();
        page.doModal();
        QVERIFY(!script.timedOut());
        const QImage& surface = records.view.surface;
        QCOMPARE(surface.size(), QSize(page.height(), page.height()) * 2);
        QCOMPARE(seen.devicePixelRatio(), Ratio);
        checkSurfaceShown(seen, surface);
    }
};

QUORVEL_GUI_TEST_MAIN(HiDpiTest)
#include "hidpi_test.moc"
