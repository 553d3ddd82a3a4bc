// Extreme inputs as a user meets them, through the real pages: every dimension at 0, negative,
// tiny, huge, infinite and not a number; all eight joints clicked on one pixel; zoom at both ends
// with a pan of thousands of pixels; a step-size release while nothing assembles; Back and Submit
// while the linkage moves. Each time the animation page opens, paints and animates, and the run
// ends as the user ends it.
#include <QApplication>
#include <QtTest>
#include <array>
#include <cmath>
#include <memory>

#include "animation/quorvel_animation.h"
#include "app/application_pages.h"
#include "input/quorvel1.h"
#include "platform/controls.h"
#include "records/process_records.h"
#include "tests/support/fresh_pages.h"
#include "tests/support/gui_kit.h"

using namespace testkit;

namespace {

// Moves a trackbar's thumb to one end with the keyboard: letting go of the key is the trackbar's
// release, as the mouse's is after a drag.
void trackbarToEnd(platform::Page& page, int id, bool right)
{
    platform::Trackbar* bar = page.trackbar(id);
    bar->setFocus();
    QTest::keyClick(bar, right ? Qt::Key_End : Qt::Key_Home);
}

constexpr std::array<int, 13> Fields
    = {quorvel1::IDC_s3_1,  quorvel1::IDC_s3_2,  quorvel1::IDC_s3_3, quorvel1::IDC_s3_4, quorvel1::IDC_s3_5,
       quorvel1::IDC_s3_6,  quorvel1::IDC_s3_7,  quorvel1::IDC_s3_8, quorvel1::IDC_s3_9, quorvel1::IDC_s3_10,
       quorvel1::IDC_s3_11, quorvel1::IDC_s3_12, quorvel1::IDC_s3_13};

const QColor White(255, 255, 255);

// What the animation page showed: its corner, and whether its timer ran.
struct Seen {
    bool opened = false;
    QColor corner;
    bool ticked = false;
};

// Animate, a few ticks, a fresh grab: the page must paint every frame without falling over.
void animateAndLook(quorvel_animation& page, Seen& seen)
{
    seen.opened = true;
    clickControl(page, quorvel_animation::IDC_animate);
    seen.ticked = tick(page, quorvel_animation::AnimationTimer, 7);
    seen.corner = page.grab().toImage().pixelColor(1, 1);
}

}  // namespace

class ExtremesTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { verifyNoWindowLeft(); }

    void extremeDimensionSubmitted_data()
    {
        QTest::addColumn<int>("field");  // index into Fields; -1: every field at once
        QTest::addColumn<QString>("text");
        const char* texts[] = {"0", "-3", "1e-300", "1e300", "inf", "nan"};
        for (const char* text : texts) {
            QTest::addRow("all fields %s", text) << -1 << QString::fromLatin1(text);
            for (int k = 0; k < int(Fields.size()); ++k)
                QTest::addRow("field %d %s", k + 1, text) << k << QString::fromLatin1(text);
        }
    }

    void extremeDimensionSubmitted()
    {
        QFETCH(int, field);
        QFETCH(QString, text);
        FreshPages fresh;
        auto& [records, pages] = fresh;
        Seen seen;
        QString restored;

        ModalScript script;
        script
            .on<quorvel1>("input page",
                          [&](quorvel1& page) {
                              for (int k = 0; k < int(Fields.size()); ++k)
                                  if (field < 0 || field == k)
                                      typeInto(page.edit(Fields[k]), text);
                              clickControl(page, quorvel1::IDC_submit);
                          })
            .on<quorvel_animation>("animation page",
                                   [&](quorvel_animation& page) {
                                       animateAndLook(page, seen);
                                       clickControl(page, quorvel_animation::IDC_back);
                                   })
            .on<quorvel1>("restored input page", [&](quorvel1& page) {
                restored = page.edit(Fields[field < 0 ? 0 : field])->text();
                clickControl(page, platform::IDCANCEL);
            });
        script.start();
        platform::PageDriver::run(pages.input());

        QVERIFY2(script.finished(), qPrintable(script.stuckAt()));
        QVERIFY(seen.opened);
        QVERIFY(seen.ticked);
        QCOMPARE(seen.corner, White);
        // The form shows what was submitted, in the form's own spelling of it.
        double typed = 0, shown = 0;
        QVERIFY(platform::parseDouble(text.toStdString(), typed));
        QVERIFY2(platform::parseDouble(restored.toStdString(), shown), qPrintable(restored));
        QVERIFY(std::isnan(typed) ? std::isnan(shown) : shown == typed);
    }

    void allEightJointsOnOnePixel()
    {
        FreshPages fresh;
        auto& [records, pages] = fresh;
        Seen seen;
        QString crank;

        ModalScript script;
        script
            .on<quorvel1>("input page",
                          [&](quorvel1& page) {
                              for (int k = 0; k < 8; ++k)
                                  clickAt(page, QPoint(120, 150));
                              crank = page.edit(quorvel1::IDC_s3_1)->text();
                              clickControl(page, quorvel1::IDC_submit);
                          })
            .on<quorvel_animation>("animation page", [&](quorvel_animation& page) {
                animateAndLook(page, seen);
                clickControl(page, platform::IDCANCEL);
            });
        script.start();
        platform::PageDriver::run(pages.input());

        QVERIFY2(script.finished(), qPrintable(script.stuckAt()));
        QCOMPARE(records.sketch.clickCount, 8);
        QCOMPARE(crank, QStringLiteral("0"));
        QVERIFY(seen.opened);
        QCOMPARE(records.model.stepCount, 0);
        QCOMPARE(seen.corner, White);
    }

    void zoomAtEndsWithFarPan_data()
    {
        QTest::addColumn<bool>("zoomIn");
        QTest::addColumn<int>("dragX");
        QTest::addColumn<int>("dragY");
        // Each way takes the linkage off the square at the first drag, so no frame covers the
        // corner that makes the page start its surface, and its origin, afresh.
        QTest::addRow("zoom 0, far left and up") << false << -400 << -300;
        QTest::addRow("zoom 100, far right and down") << true << 400 << 300;
    }

    void zoomAtEndsWithFarPan()
    {
        QFETCH(bool, zoomIn);
        QFETCH(int, dragX);
        QFETCH(int, dragY);
        constexpr int Drags = 10;  // thousands of pixels in all, as a user drags again and again
        FreshPages fresh;
        auto& [records, pages] = fresh;
        Seen seen;
        int originX = 0, originY = 0;

        ModalScript script;
        script.on<quorvel1>("input page", [&](quorvel1& page) { clickControl(page, quorvel1::IDC_submit); })
            .on<quorvel_animation>("animation page", [&](quorvel_animation& page) {
                page.grab();
                trackbarToEnd(page, quorvel_animation::IDC_SLIDER3, zoomIn);
                originX = records.view.originX;
                originY = records.view.originY;
                // Both ends of every drag lie on the page, as the release must.
                const QPoint start(dragX < 0 ? 600 : 100, dragY < 0 ? 400 : 100);
                for (int k = 0; k < Drags; ++k) {
                    drag(page, start, start + QPoint(dragX, dragY));
                    page.grab();
                }
                animateAndLook(page, seen);
                clickControl(page, platform::IDCANCEL);
            });
        script.start();
        platform::PageDriver::run(pages.input());

        QVERIFY2(script.finished(), qPrintable(script.stuckAt()));
        QCOMPARE(records.view.zoom, zoomIn ? 4.25 : 0.25);
        QCOMPARE(records.view.originX, originX + Drags * dragX);
        QCOMPARE(records.view.originY, originY + Drags * dragY);
        QVERIFY(seen.ticked);
    }

    void stepReleaseWhileNothingAssembles()
    {
        FreshPages fresh;
        auto& [records, pages] = fresh;
        Seen seen;
        int framesBefore = -1;

        ModalScript script;
        script
            .on<quorvel1>("input page, a crank no dyad can follow",
                          [&](quorvel1& page) {
                              typeInto(page.edit(quorvel1::IDC_s3_1), QStringLiteral("100"));
                              clickControl(page, quorvel1::IDC_submit);
                          })
            .on<quorvel_animation>("animation page", [&](quorvel_animation& page) {
                page.grab();
                framesBefore = records.model.stepCount;
                for (bool right : {true, false}) {
                    trackbarToEnd(page, quorvel_animation::IDC_SLIDER2, right);
                    page.grab();
                }
                animateAndLook(page, seen);
                clickControl(page, platform::IDCANCEL);
            });
        script.start();
        platform::PageDriver::run(pages.input());

        QVERIFY2(script.finished(), qPrintable(script.stuckAt()));
        QCOMPARE(framesBefore, 0);
        QCOMPARE(records.model.stepCount, 0);
        QCOMPARE(records.model.stepAngle, 3.0);  // position 0, the last release
        QVERIFY(seen.ticked);
        QCOMPARE(seen.corner, White);
    }

    void backAndSubmitWhileMoving()
    {
        FreshPages fresh;
        auto& [records, pages] = fresh;
        Seen first, second;
        bool firstTimerStopped = false;
        int frameAtAnimate = -1, frameAfterRealTicks = -1;

        ModalScript script;
        script.on<quorvel1>("input page", [&](quorvel1& page) { clickControl(page, quorvel1::IDC_submit); })
            .on<quorvel_animation>("first animation page",
                                   [&](quorvel_animation& page) {
                                       animateAndLook(page, first);
                                       clickControl(page, quorvel_animation::IDC_back);
                                       firstTimerStopped = !page.hasTimer(quorvel_animation::AnimationTimer);
                                   })
            .on<quorvel1>("input page again",
                          [&](quorvel1& page) { clickControl(page, quorvel1::IDC_submit); })
            .on<quorvel_animation>("second animation page",
                                   [&](quorvel_animation& page) {
                                       animateAndLook(page, second);
                                       // Back and, before the timer could tick again, Submit at once on the next page.
                                       clickControl(page, quorvel_animation::IDC_back);
                                   })
            .on<quorvel1>("input page last",
                          [&](quorvel1& page) { clickControl(page, quorvel1::IDC_submit); })
            .on<quorvel_animation>("last animation page", [&](quorvel_animation& page) {
                clickControl(page, quorvel_animation::IDC_animate);
                // A real tick through the loop, from the page's own timer, not one given by the test.
                frameAtAnimate = records.model.currentFrame;
                QTRY_VERIFY_WITH_TIMEOUT(records.model.currentFrame != frameAtAnimate, 10000);
                frameAfterRealTicks = records.model.currentFrame;
                clickControl(page, platform::IDCANCEL);
            });
        script.start();
        platform::PageDriver::run(pages.input());

        QVERIFY2(script.finished(), qPrintable(script.stuckAt()));
        QVERIFY(first.ticked && second.ticked);
        QVERIFY(firstTimerStopped);
        QVERIFY(frameAfterRealTicks != frameAtAnimate);
        QCOMPARE(first.corner, White);
        QCOMPARE(second.corner, White);
        QVERIFY(records.model.stepCount > 0);
        QVERIFY(records.model.currentFrame >= 0 && records.model.currentFrame < records.model.stepCount);
    }
};

QUORVEL_GUI_TEST_MAIN(ExtremesTest)
#include "extremes_test.moc"
