// The dimension input page on the offscreen platform: joints taken by real presses and the sketch
// they draw, the derived dimensions, the form's defaults, restore and refusals, and Submit.
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include "animation/quorvel_animation.h"
#include "app/application_pages.h"
#include "app/help.h"
#include "input/quorvel1.h"
#include "platform/controls.h"
#include "records/process_records.h"
#include "tests/support/figure.h"
#include "tests/support/fresh_pages.h"
#include "tests/support/gui_kit.h"

using namespace testkit;

namespace {

const QColor Blue(0, 0, 255);
const QColor White(255, 255, 255);
const QColor Green(0, 180, 60);
const QColor Lavender(180, 180, 230);

// The fields in exchange order, which is also the tab order.
constexpr std::array<int, 13> FieldOrder
    = {quorvel1::IDC_s3_1,  quorvel1::IDC_s3_2,  quorvel1::IDC_s3_3, quorvel1::IDC_s3_4, quorvel1::IDC_s3_5,
       quorvel1::IDC_s3_6,  quorvel1::IDC_s3_7,  quorvel1::IDC_s3_8, quorvel1::IDC_s3_9, quorvel1::IDC_s3_10,
       quorvel1::IDC_s3_11, quorvel1::IDC_s3_12, quorvel1::IDC_s3_13};

using Joints = std::array<QPoint, 8>;
}  // namespace
Q_DECLARE_METATYPE(Joints)
namespace {

QColor pixel(const QImage& image, QPoint at) { return image.pixelColor(at); }

QStringList fieldTexts(const quorvel1& page)
{
    QStringList texts;
    for (int id : FieldOrder)
        texts << page.edit(id)->text();
    return texts;
}

void pressJoints(quorvel1& page, const Joints& joints, int count)
{
    for (int k = 0; k < count; ++k)
        clickAt(page, joints[k]);
}

// Counts the paints a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// A one-pixel opaque child in the page's corner. Its repaint, asked for after an action, comes in
// the same pass of the window's painting as any repaint the action asked of the page, so once it
// has painted, a repaint of the page that did not come was never asked for.
class PaintMarker : public QWidget {
public:
    explicit PaintMarker(QWidget* page) : QWidget(page)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setGeometry(page->width() - 1, page->height() - 1, 1, 1);
        show();
    }
    // Waits until the window has painted everything asked of it so far.
    bool passDone()
    {
        const int before = paints;
        update();
        return QTest::qWaitFor([&] { return paints > before; }, 10000);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        ++paints;
        QPainter(this).fillRect(rect(), palette().window());
    }

private:
    int paints = 0;
};

}  // namespace

class InputPageTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { platform::setDialogColors(Lavender, QColor(200, 20, 30)); }

    void cleanup() { verifyNoWindowLeft(); }

    void freshPageShowsDefaultsWithFocusInA()
    {
        FreshPages fresh;
        auto& [records, pages] = fresh;
        records.sketch.clickCount = 5;
        quorvel1 page(records, pages);
        QCOMPARE(records.sketch.clickCount, 0);
        runPage<quorvel1>(page, [](quorvel1& p) {
            QCOMPARE(p.windowTitle(), QStringLiteral("Dimensions of Stephenson III Six-bar Linkages"));
            QCOMPARE(p.size(), QSize(663, 466));
            QCOMPARE(fieldTexts(p),
                     QStringList({"2", "5", "0", "3", "3", "3", "1", "7", "2", "2", "3", "3", "3"}));
            // The tab chain runs through the thirteen fields only, in exchange order, and wraps.
            for (std::size_t k = 0; k <= FieldOrder.size(); ++k) {
                QCOMPARE(QApplication::focusWidget(), p.edit(FieldOrder[k % FieldOrder.size()]));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            }
        });
    }

    // Pixels of the sketch after 0, 1, 3 and 8 presses: circles hide the line ends drawn before them,
    // and lines drawn after a circle cross it.
    void sketchAfterPresses_data()
    {
        QTest::addColumn<int>("presses");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QColor>("expected");
        const Joints& j = Figure;
        const auto mid = [](QPoint p, QPoint q) { return (p + q) / 2; };
        struct Probe {
            const char* what;
            QPoint at;
            QColor after0, after1, after3, after8;
        };
        const Probe probes[] = {
            {"J1 ground ring", j[0] - QPoint(8, 0), White, Blue, Blue, Blue},
            {"J1 centre, line a reaches it", j[0], White, White, Blue, Blue},
            {"line a", mid(j[0], j[1]), White, White, Blue, Blue},
            {"J2 joint ring", j[1] - QPoint(4, 0), White, White, Blue, Blue},
            {"J2 centre, line c crosses the ring until step 5", j[1], White, White, Blue, White},
            {"line c", mid(j[1], j[2]), White, White, Blue, Blue},
            {"J3 ring only from step 5", j[2] - QPoint(0, 4), White, White, White, Blue},
            {"J3 centre", j[2], White, White, Blue, White},
            {"line b", mid(j[2], j[3]), White, White, White, Blue},
            {"J4 ground ring", j[3] - QPoint(8, 0), White, White, White, Blue},
            {"between J4's rings", j[3] - QPoint(6, 0), White, White, White, White},
            {"J4 joint ring", j[3] - QPoint(4, 0), White, White, White, Blue},
            {"J5 centre", j[4], White, White, White, White},
            {"J6 centre", j[5], White, White, White, White},
            {"J7 ground ring", j[6] - QPoint(8, 0), White, White, White, Blue},
            {"J7 joint ring", j[6] - QPoint(4, 0), White, White, White, Blue},
            {"J8 centre, no circle", j[7], White, White, White, Blue},
            {"line h", mid(j[4], j[7]), White, White, White, Blue},
            {"line f", mid(j[4], j[5]), White, White, White, Blue},
        };
        for (const Probe& probe : probes) {
            const std::pair<int, QColor> cases[]
                = {{0, probe.after0}, {1, probe.after1}, {3, probe.after3}, {8, probe.after8}};
            for (const auto& [presses, colour] : cases)
                QTest::addRow("%d presses: %s", presses, probe.what) << presses << probe.at << colour;
        }
    }

    void sketchAfterPresses()
    {
        QFETCH(int, presses);
        QFETCH(QPoint, at);
        QFETCH(QColor, expected);
        FreshPages fresh;
        auto& [records, pages] = fresh;
        quorvel1 page(records, pages);
        runPage<quorvel1>(page, [&](quorvel1& p) {
            pressJoints(p, Figure, presses);
            QCOMPARE(records.sketch.clickCount, presses);
            const QImage image = p.grab().toImage();
            QCOMPARE(pixel(image, at), expected);
        });
    }

    void whiteAreaAndPrompt_data()
    {
        QTest::addColumn<int>("clientHeight");
        QTest::addColumn<int>("width");
        QTest::addRow("450 pixels") << 450 << 360;
        QTest::addRow("466 pixels") << 466 << 372;
    }

    void whiteAreaAndPrompt()
    {
        QFETCH(int, clientHeight);
        QFETCH(int, width);
        FreshPages fresh;
        auto& [records, pages] = fresh;
        quorvel1 page(records, pages);
        runPage<quorvel1>(page, [&](quorvel1& p) {
            p.setFixedSize(p.width(), clientHeight);
            const QImage image = p.grab().toImage();
            QCOMPARE(records.sketch.inputAreaSize, width);
            const int height = width + 20;
            QCOMPARE(pixel(image, {width - 1, height - 1}), White);
            QCOMPARE(pixel(image, {width - 1, 30}), White);
            QCOMPARE(pixel(image, {width, 30}), Lavender);
            QCOMPARE(pixel(image, {width / 2, height}), Lavender);
            // The prompt: green text on white, starting near (5, 5).
            int green = 0;
            for (int y = 5; y < 22; ++y)
                for (int x = 5; x < 300; ++x)
                    green += pixel(image, {x, y}) == Green;
            QVERIFY(green > 100);
            QCOMPARE(pixel(image, {4, 10}), White);
        });
    }

    // The eighth press derives the thirteen dimensions and shows them at once.
    void eighthPressDerivesDimensions_data()
    {
        QTest::addColumn<Joints>("joints");
        QTest::addColumn<QStringList>("expected");  // a, Bx, By, c, b, d, e, Gx, Gy, f, g, h, i
        const QPoint p(100, 100);
        QTest::addRow("all on one point")
            << Joints{p, p, p, p, p, p, p, p} << QStringList(13, QStringLiteral("0"));
        // Joint 4 above joint 1 and joint 7 left of it; joint 2 is 70 right and 50 up from joint 1.
        QTest::addRow("signs and a rounded length")
            << Joints{QPoint(200, 300), QPoint(270, 250), QPoint(270, 200), QPoint(260, 250),
                      QPoint(230, 200), QPoint(200, 200), QPoint(150, 280), QPoint(200, 150)}
            << QStringList({"86.0232526704263", "60", "50", "50", "50.9901951359278", "64.0312423743285",
                            "40", "-50", "20", "30", "94.339811320566", "58.309518948453", "50"});
    }

    void eighthPressDerivesDimensions()
    {
        QFETCH(Joints, joints);
        QFETCH(QStringList, expected);
        FreshPages fresh;
        auto& [records, pages] = fresh;
        quorvel1 page(records, pages);
        runPage<quorvel1>(page, [&](quorvel1& p) {
            pressJoints(p, joints, 7);
            QCOMPARE(p.edit(quorvel1::IDC_s3_1)->text(), QStringLiteral("2"));
            pressJoints(p, {joints[7]}, 1);
            QCOMPARE(fieldTexts(p), expected);
        });
    }

    void ninthPressIsIgnoredWithoutRepaint()
    {
        FreshPages fresh;
        auto& [records, pages] = fresh;
        quorvel1 page(records, pages);
        runPage<quorvel1>(page, [&](quorvel1& p) {
            PaintCounter counter(&p);
            PaintMarker marker(&p);
            pressJoints(p, Figure, 8);
            QVERIFY(marker.passDone());
            QVERIFY(counter.paints > 0);
            typeInto(p.edit(quorvel1::IDC_s3_1), QStringLiteral("9"));
            QVERIFY(marker.passDone());
            counter.paints = 0;
            const InputSketch before = records.sketch;
            clickAt(p, QPoint(20, 20));
            QVERIFY(marker.passDone());
            QCOMPARE(counter.paints, 0);
            QCOMPARE(records.sketch.clickCount, 8);
            QCOMPARE(records.sketch.clickX[8], before.clickX[8]);
            QCOMPARE(records.sketch.clickY[8], before.clickY[8]);
            QCOMPARE(p.edit(quorvel1::IDC_s3_1)->text(), QStringLiteral("9"));
        });
    }

    // A double click is two presses (the second arrives as a double-click event), so it takes two
    // joints, neither one nor three.
    void doubleClickTakesTwoJoints()
    {
        FreshPages fresh;
        auto& [records, pages] = fresh;
        quorvel1 page(records, pages);
        runPage<quorvel1>(page, [&](quorvel1& p) {
            QTest::mouseDClick(p.windowHandle(), Qt::LeftButton, {}, QPoint(120, 200));
            QCOMPARE(records.sketch.clickCount, 2);
        });
    }

    void clearThenOnePress()
    {
        FreshPages fresh;
        auto& [records, pages] = fresh;
        quorvel1 page(records, pages);
        runPage<quorvel1>(page, [&](quorvel1& p) {
            pressJoints(p, Figure, 8);
            const QStringList derived = fieldTexts(p);
            clickControl(p, quorvel1::IDC_clear);
            QCOMPARE(records.sketch.clickCount, 0);
            const QImage cleared = p.grab().toImage();
            QCOMPARE(pixel(cleared, Figure[7]), White);
            QCOMPARE(pixel(cleared, Figure[0] - QPoint(8, 0)), White);

            const QPoint joint1(150, 330);
            clickAt(p, joint1);
            QCOMPARE(records.sketch.clickCount, 1);
            QCOMPARE(QPoint(records.sketch.clickX[1], records.sketch.clickY[1]), joint1);
            // The old joints stay stored but are not drawn.
            QCOMPARE(records.sketch.clickX[2], Figure[1].x());
            const QImage image = p.grab().toImage();
            QCOMPARE(pixel(image, joint1 - QPoint(8, 0)), Blue);
            QCOMPARE(pixel(image, Figure[0] - QPoint(8, 0)), White);
            QCOMPARE(pixel(image, Figure[1] - QPoint(4, 0)), White);
            QCOMPARE(fieldTexts(p), derived);
        });
    }

    // Label pictures and the reference figure let the press through; fields and command pictures
    // keep it.
    void pressesOnControls_data()
    {
        QTest::addColumn<int>("control");
        QTest::addColumn<int>("clickCount");
        QTest::addRow("label picture a =") << 1043 << 1;
        QTest::addRow("reference figure") << 1040 << 1;
        QTest::addRow("edit field of a") << int(quorvel1::IDC_s3_1) << 0;
        QTest::addRow("Submit picture") << int(quorvel1::IDC_submit) << 0;
    }

    void pressesOnControls()
    {
        QFETCH(int, control);
        QFETCH(int, clickCount);
        FreshPages fresh;
        auto& [records, pages] = fresh;
        quorvel1 page(records, pages);
        runPage<quorvel1>(page, [&](quorvel1& p) {
            const QRect where = p.control(control)->geometry();
            QWindow* window = p.windowHandle();
            // A press only: a release on a command picture would run its command.
            QTest::mousePress(window, Qt::LeftButton, {}, where.center());
            QCOMPARE(records.sketch.clickCount, clickCount);
            if (clickCount == 1)
                QCOMPARE(QPoint(records.sketch.clickX[1], records.sketch.clickY[1]), where.center());
            // Released away from the picture: the user changed their mind, nothing runs.
            QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(600, 20));
            QCOMPARE(records.sketch.clickCount, clickCount);
            QVERIFY(!p.isEnded());
        });
    }

    // Restoring: the last submitted values, typed ones included, with the stored sketch at once.
    void restoresSubmittedLinkage_data()
    {
        QTest::addColumn<int>("pageMode");
        QTest::addColumn<bool>("withSketch");
        QTest::addRow("after Back") << 3 << true;
        QTest::addRow("page mode 0, nothing pressed yet") << 0 << false;
        QTest::addRow("page mode 2") << 2 << true;
    }

    void restoresSubmittedLinkage()
    {
        QFETCH(int, pageMode);
        QFETCH(bool, withSketch);
        ProcessRecords records;
        ApplicationPages pages(records);
        const DimensionSet typed{2.5, 5.25, 2, 3, 3.125, 3, -0.5, 3, 3, 3, 1e-7, 7, 1234567.89};
        if (withSketch) {
            records.sketch.clickCount = 8;
            for (int k = 1; k <= 8; ++k) {
                records.sketch.clickX[k] = Figure[k - 1].x();
                records.sketch.clickY[k] = Figure[k - 1].y();
            }
            assembleModel(records.model, typed, records.sketch);
            records.sketch.clickCount = 0;
        }
        records.pageMode = pageMode;
        quorvel1 page(records, pages);
        QCOMPARE(records.sketch.clickCount, 8);
        runPage<quorvel1>(page, [&](quorvel1& p) {
            const QStringList expected = withSketch
                ? QStringList({"2.5", "5.25", "-0.5", "3", "3", "3", "1e-07", "7", "1234567.89", "2", "3",
                               "3.125", "3"})
                : QStringList(13, QStringLiteral("0"));
            QCOMPARE(fieldTexts(p), expected);
            const QImage image = p.grab().toImage();
            if (withSketch) {
                QCOMPARE(pixel(image, Figure[7]), Blue);
                QCOMPARE(pixel(image, Figure[6] - QPoint(8, 0)), Blue);
            } else {
                // Every circle around the client origin, on top of the prompt's white.
                QCOMPARE(pixel(image, {7, 0}), Blue);
            }
            // Presses are ignored until Clear.
            clickAt(p, QPoint(250, 330));
            QCOMPARE(records.sketch.clickCount, 8);
            QCOMPARE(fieldTexts(p), expected);
        });
    }

    // Joints far outside any client (not reachable by a press, but nothing checks the stored
    // record) draw and derive without overflow.
    void extremeStoredJoints()
    {
        ProcessRecords records;
        ApplicationPages pages(records);
        const int low = std::numeric_limits<int>::min();
        const int high = std::numeric_limits<int>::max();
        for (int k = 1; k <= 8; ++k) {
            records.sketch.clickX[k] = k % 2 ? low : high;
            records.sketch.clickY[k] = k % 4 ? high : low;
        }
        const DimensionSet d = dimensionsFromSketch(records.sketch);
        QCOMPARE(d.Bx, double(high) - double(low));
        QCOMPARE(d.By, double(high) - double(low));
        QVERIFY(std::isfinite(d.a) && d.a > 0);
        records.pageMode = 3;
        quorvel1 page(records, pages);
        runPage<quorvel1>(page, [&](quorvel1& p) {
            // Every joint and link lies far outside the client: nothing of them may wrap round
            // into the white area, which shows only its prompt.
            const QImage image = p.grab().toImage();
            const int side = records.sketch.inputAreaSize;
            QVERIFY(side > 300);
            for (int y = 30; y < side + 20; y += 3)
                for (int x = 0; x < side; x += 3)
                    if (pixel(image, {x, y}) != White)
                        QFAIL(qPrintable(QStringLiteral("not white at %1,%2").arg(x).arg(y)));
        });
    }

    // A field that holds no number: the message, the focus on the first such field in exchange
    // order with its text selected, and nothing else changes.
    void refusedInput_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addRow("empty") << QString();
        QTest::addRow("comma") << QStringLiteral("2,5");
        QTest::addRow("letters") << QStringLiteral("abc");
        QTest::addRow("minus zero") << QStringLiteral("-0");
        QTest::addRow("point zero") << QStringLiteral(".0");
    }

    void refusedInput()
    {
        QFETCH(QString, text);
        FreshPages fresh;
        auto& [records, pages] = fresh;
        quorvel1 page(records, pages);
        QString shownMessage, shownCaption;
        runPage<quorvel1>(page, [&](quorvel1& p) {
            pressJoints(p, Figure, 8);
            // c comes before Gy and after a in exchange order; a holds a good new value.
            typeInto(p.edit(quorvel1::IDC_s3_1), QStringLiteral("4.5"));
            typeInto(p.edit(quorvel1::IDC_s3_9), QStringLiteral("x"));
            typeInto(p.edit(quorvel1::IDC_s3_4), text);
            const QStringList typed = fieldTexts(p);
            const DimensionSet before = p.dimensionSet();
            const InputSketch sketch = records.sketch;

            QRect boxFrame;
            ModalScript refusal;
            refusal.on<QMessageBox>("the refusal", [&](QMessageBox& box) {
                shownMessage = box.text();
                shownCaption = box.windowTitle();
                boxFrame = box.frameGeometry();
                QTest::keyClick(&box, Qt::Key_Return);
            });
            refusal.start();
            clickControl(p, quorvel1::IDC_submit);
            QVERIFY(refusal.finished());

            QCOMPARE(shownMessage, QStringLiteral("Please enter a number."));
            QCOMPARE(shownCaption, QStringLiteral("quorvel"));
            // The box's whole window is centred over the page's.
            QCOMPARE(boxFrame.topLeft(),
                     platform::centredFramePosition(p.frameGeometry(), boxFrame.size(),
                                                    p.screen()->availableGeometry()));
            QCOMPARE(QApplication::activeModalWidget(), &p);
            QVERIFY(!p.isEnded());
            QLineEdit* c = p.edit(quorvel1::IDC_s3_4);
            // The offscreen platform leaves no window active when the box closes; a desktop gives
            // the activation back to the page, as done here.
            p.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&p));
            QCOMPARE(QApplication::focusWidget(), c);
            QCOMPARE(c->selectedText(), text);
            QCOMPARE(fieldTexts(p), typed);
            QCOMPARE(p.dimensionSet().a, before.a);
            QCOMPARE(records.model.dyadCount, 0);
            QCOMPARE(records.model.crankLength, 0.0);
            QCOMPARE(records.sketch.clickCount, sketch.clickCount);
        });
    }

    // After the eighth press, an edit survives the page being covered by the help page, opened by
    // the Help picture or by F1.
    void editedFieldSurvivesCovering_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::addRow("Help picture") << false;
        QTest::addRow("F1") << true;
    }

    void editedFieldSurvivesCovering()
    {
        QFETCH(bool, byKey);
        FreshPages fresh;
        auto& [records, pages] = fresh;
        quorvel1 page(records, pages);
        bool helpShown = false;
        runPage<quorvel1>(page, [&](quorvel1& p) {
            pressJoints(p, Figure, 8);
            QLineEdit* f = p.edit(quorvel1::IDC_s3_10);
            typeInto(f, QStringLiteral("12.5"));
            ModalScript covering;
            covering.on<help>("the help page", [&](help& h) {
                helpShown = true;
                QTest::keyClick(&h, Qt::Key_Escape);
            });
            covering.start();
            if (byKey)
                QTest::keyClick(f, Qt::Key_F1);
            else
                clickControl(p, quorvel1::IDC_help);
            QVERIFY(helpShown);
            QVERIFY(!p.isEnded());
            const QImage image = p.grab().toImage();
            QCOMPARE(pixel(image, Figure[7]), Blue);
            QCOMPARE(f->text(), QStringLiteral("12.5"));
        });
    }

    // Enter ends the page through the exchange: with numbers in every field it ends with IDOK, with
    // a field that holds none the message shows and the page stays.
    void enterKey_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("result");
        QTest::addRow("numbers") << QStringLiteral("6") << int(platform::IDOK);
        QTest::addRow("no number") << QStringLiteral("six") << int(platform::IDCANCEL);
    }

    void enterKey()
    {
        QFETCH(QString, text);
        QFETCH(int, result);
        FreshPages fresh;
        auto& [records, pages] = fresh;
        quorvel1 page(records, pages);
        int messages = 0;
        const int ended = runPage<quorvel1>(page, [&](quorvel1& p) {
            QLineEdit* g = p.edit(quorvel1::IDC_s3_11);
            typeInto(g, text);
            ModalScript refusal;
            refusal.on<QMessageBox>("the refusal", [&](QMessageBox& box) {
                ++messages;
                QTest::keyClick(&box, Qt::Key_Return);
            });
            refusal.start();
            QTest::keyClick(g, Qt::Key_Return);
            // Still open after a refusal: Exit ends it.
            if (!p.isEnded())
                clickControl(p, platform::IDCANCEL);
        });
        QCOMPARE(ended, result);
        QCOMPARE(messages, result == platform::IDOK ? 0 : 1);
        QCOMPARE(records.model.dyadCount, 0);
    }

    // Submit assembles the linkage from the fields and the sketch and hands over to the animation
    // page; blanks around a number and a plain 0 are accepted.
    void submitOpensAnimationPage()
    {
        FreshPages fresh;
        auto& [records, pages] = fresh;
        bool inputHidden = false;
        // The driver may already have destroyed the input page when the animation page shows.
        QPointer<quorvel1> input;
        ModalScript script;
        script
            .on<quorvel1>("input page",
                          [&](quorvel1& p) {
                              pressJoints(p, Figure, 8);
                              typeInto(p.edit(quorvel1::IDC_s3_1), QStringLiteral(" 40 "));
                              typeInto(p.edit(quorvel1::IDC_s3_3), QStringLiteral("0"));
                              input = &p;
                              clickControl(p, quorvel1::IDC_submit);
                          })
            .on<quorvel_animation>("animation page", [&](quorvel_animation& animation) {
                inputHidden = !input || !input->isVisible();
                animation.grab();
                QTest::keyClick(&animation, Qt::Key_Escape);
            });
        script.start();
        platform::PageDriver::run(pages.input());
        QVERIFY2(script.finished(), qPrintable(script.stuckAt()));
        QVERIFY(!script.timedOut());
        QVERIFY(inputHidden);

        const DimensionSet expected = dimensionsFromSketch(records.sketch);
        const LinkageModel& model = records.model;
        QCOMPARE(model.crankLength, 40.0);
        QCOMPARE(model.pointX[0][GroundBSlot], expected.Bx);
        QCOMPARE(model.pointY[0][GroundBSlot], 0.0);
        QCOMPARE(model.dyadCount, 4);
        QCOMPARE(model.dyads[4].secondLength, expected.i);
        QVERIFY(model.stepCount > 0);
    }

    // Submit, Back, Submit: the second animation page starts from the same linkage with the same
    // branches (the fields carry 15 significant digits, so values agree to about 1e-15).
    void submitBackSubmitKeepsLinkage()
    {
        FreshPages fresh;
        auto& [records, pages] = fresh;
        struct Start {
            std::array<double, 16> joints{};
            std::array<int, 5> branches{};
        };
        std::vector<Start> starts;
        QStringList fieldsFirst, fieldsAfterBack;
        const auto record = [&] {
            Start s;
            for (int slot = 0; slot < 8; ++slot) {
                s.joints[2 * slot] = records.model.pointX[0][slot];
                s.joints[2 * slot + 1] = records.model.pointY[0][slot];
            }
            for (int k = 1; k <= 4; ++k)
                s.branches[k] = records.model.dyads[k].branch;
            starts.push_back(s);
        };
        ModalScript script;
        script
            .on<quorvel1>("first input page",
                          [&](quorvel1& first) {
                              pressJoints(first, Figure, 8);
                              fieldsFirst = fieldTexts(first);
                              clickControl(first, quorvel1::IDC_submit);
                          })
            .on<quorvel_animation>("first animation page",
                                   [&](quorvel_animation& animation) {
                                       animation.grab();
                                       record();
                                       clickControl(animation, quorvel_animation::IDC_back);
                                   })
            .on<quorvel1>("input page after Back",
                          [&](quorvel1& second) {
                              fieldsAfterBack = fieldTexts(second);
                              clickControl(second, quorvel1::IDC_submit);
                          })
            .on<quorvel_animation>("second animation page", [&](quorvel_animation& again) {
                again.grab();
                record();
                QTest::keyClick(&again, Qt::Key_Escape);
            });
        script.start();
        platform::PageDriver::run(pages.input());
        QVERIFY2(script.finished(), qPrintable(script.stuckAt()));
        QVERIFY(!script.timedOut());

        QCOMPARE(fieldsAfterBack, fieldsFirst);
        QCOMPARE(starts.size(), std::size_t(2));
        QCOMPARE(starts[1].branches, starts[0].branches);
        for (std::size_t n = 0; n < starts[0].joints.size(); ++n) {
            const double a = starts[0].joints[n];
            const double b = starts[1].joints[n];
            QVERIFY2(std::isfinite(a) && std::abs(a - b) <= 1e-12 * std::max(1.0, std::abs(a)),
                     qPrintable(QStringLiteral("joint value %1: %2 then %3")
                                    .arg(n)
                                    .arg(a, 0, 'g', 17)
                                    .arg(b, 0, 'g', 17)));
        }
    }
};

QUORVEL_GUI_TEST_MAIN(InputPageTest)
#include "input_page_test.moc"
