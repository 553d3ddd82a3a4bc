// The animation page's Kinematics window as a user drives it on the offscreen platform: opened from
// the window menu, its three named plots, the marker that moves with the animation's ticks, the CSV
// export (its crank angles those of the plots) and its failure, Escape, and the window closing with
// the page and coming back for the linkage of the next Submit; and a redraw for every new sweep.
#include <QApplication>
#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QFile>
#include <QLineSeries>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "animation/frame_renderer.h"
#include "animation/kinematics_window.h"
#include "animation/quorvel_animation.h"
#include "animation_fixtures.h"
#include "app/application_pages.h"
#include "files/kinematics_csv.h"
#include "fit/path_fit.h"
#include "input/quorvel1.h"
#include "model/motion.h"
#include "platform/file_choice.h"
#include "records/process_records.h"
#include "tests/support/gui_kit.h"

using namespace testkit;

namespace {

// The save dialog answers with `path`, as a user choosing that file would.
struct ChosenFile {
    QString path;
    platform::FileChooser before = platform::saveFileChooser();
    ChosenFile()
    {
        platform::saveFileChooser() = [this](const platform::FileQuestion&) { return path; };
    }
    ~ChosenFile() { platform::saveFileChooser() = before; }
};

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opens the page's window menu from the keyboard and clicks the item with this text.
void chooseFromWindowMenu(platform::Page& page, const QString& text)
{
    QTest::keyClick(&page, Qt::Key_F10, Qt::ShiftModifier);
    QMenu* menu = page.systemMenu();
    QVERIFY(menu && menu->isVisible());
    for (QAction* action : menu->actions()) {
        if (action->text() == text) {
            QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no item %1 in the window menu").arg(text)));
}

KinematicsWindow* shownKinematicsWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<KinematicsWindow*>(widget); window && window->isVisible())
            return window;
    }
    return nullptr;
}

// The left-most column of the plot where the red marker line shows, or -1.
int markerColumn(QChartView& view)
{
    const QImage image = view.grab().toImage();
    for (int x = 0; x < image.width(); ++x) {
        int red = 0;
        for (int y = 0; y < image.height(); ++y) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 170 && c.green() < 80 && c.blue() < 80)
                ++red;
        }
        // A vertical line, not a stray pixel of a label.
        if (red > image.height() / 4)
            return x;
    }
    return -1;
}

// The changes of the model that end in a new sweep.
enum Change { StepSizeReleased, SweptAgain, AnotherLinkage };

// Every value of every row, bit for bit (NaN at a limit included).
bool sameRows(const Kinematics& a, const Kinematics& b)
{
    return a.rows.size() == b.rows.size()
        && std::memcmp(a.rows.data(), b.rows.data(), a.rows.size() * sizeof(RowKinematics)) == 0;
}

QStringList menuTexts(const platform::Page& page)
{
    QStringList texts;
    for (QAction* action : page.systemMenu()->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

}  // namespace

class KinematicsWindowTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { verifyNoWindowLeft(); }

    void plotsFollowTheAnimationAndExport()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        ProcessRecords records;
        records.pageMode = PageMode::Fresh;
        ChosenFile chosen;
        HeldTicks held;
        QString refusal;
        QByteArray exported;
        QByteArray expected;
        std::vector<double> drawnAngles;
        Kinematics reopened;
        int rowsAfterSecondSubmit = -1;

        ModalScript script;
        script.on<quorvel1>("input page", [&](quorvel1& input) { clickControl(input, quorvel1::IDC_submit); })
            .on<quorvel_animation>(
                "animation page",
                [&](quorvel_animation& page) {
                    page.grab();
                    // After the export items, and nothing shown until chosen.
                    const QStringList texts = menuTexts(page);
                    QCOMPARE(texts.mid(texts.indexOf("Co&py frame"), 2),
                             QStringList({"Co&py frame", "&Kinematics..."}));
                    QVERIFY(!shownKinematicsWindow());

                    chooseFromWindowMenu(page, QStringLiteral("&Kinematics..."));
                    QPointer<KinematicsWindow> window = shownKinematicsWindow();
                    QVERIFY(window);
                    QCOMPARE(window->windowTitle(), QStringLiteral("Kinematics"));
                    QCOMPARE(window->windowModality(), Qt::NonModal);
                    QVERIFY(QTest::qWaitForWindowExposed(window));
                    // Beside the page, not over it.
                    QVERIFY(window->frameGeometry().left() > page.frameGeometry().left());

                    QStringList names;
                    for (QChartView* view : window->findChildren<QChartView*>()) {
                        QCOMPARE(view->chart()->title(), view->accessibleName());
                        names << view->accessibleName();
                    }
                    QCOMPARE(names,
                             QStringList({"Coupler point speed", "Coupler point acceleration",
                                          "Transmission angles"}));
                    QChartView* speed = window->findChildren<QChartView*>().first();
                    // The default linkage rocks between two limit positions: dashed marks at their
                    // crank angles, and the marker at the row the page shows.
                    QCOMPARE(window->kinematics().summary.limitRows, std::vector<int>({111, 296, 481, 608}));
                    QCOMPARE(window->markerAngleDeg(), 0.0);
                    const int before = markerColumn(*speed);
                    QVERIFY(before >= 0);

                    // Each tick moves the marker with the frame.
                    clickControl(page, quorvel_animation::IDC_animate);
                    QVERIFY(held.tick(page, quorvel_animation::AnimationTimer, 10));
                    const int row = records.model.currentFrame;
                    QCOMPARE(row, 30);
                    QCOMPARE(window->markerAngleDeg(), window->rowAnglesDeg()[row]);
                    QTRY_VERIFY(markerColumn(*speed) > before);

                    // Export CSV... writes what `quorvel curve --kinematics` writes for these rows.
                    auto* exportButton = window->findChild<QPushButton*>();
                    QVERIFY(exportButton);
                    QCOMPARE(exportButton->text(), QStringLiteral("Export CSV..."));
                    chosen.path = folder.filePath(QStringLiteral("motion.csv"));
                    QTest::mouseClick(exportButton, Qt::LeftButton);
                    exported = fileBytes(chosen.path);
                    drawnAngles = window->rowAnglesDeg();
                    expected = QByteArray::fromStdString(
                        kinematicsCsv(records.model, analyseKinematics(records.model)));
                    // A folder that does not exist: the message box, and no file.
                    chosen.path = folder.filePath(QStringLiteral("missing/motion.csv"));
                    QTest::mouseClick(exportButton, Qt::LeftButton);
                    QVERIFY(!QFile::exists(chosen.path));

                    // Escape closes the window and leaves the page running.
                    QTest::keyClick(window, Qt::Key_Escape);
                    QTRY_VERIFY(window.isNull());
                    QVERIFY(page.isVisible() && !page.isEnded());

                    // Open again, then Back: it closes with the page.
                    chooseFromWindowMenu(page, QStringLiteral("&Kinematics..."));
                    QVERIFY(shownKinematicsWindow());
                    clickControl(page, quorvel_animation::IDC_back);
                })
            // The failed export's box comes inside the click, before the step above goes on.
            // The box belongs to the page beneath, while the window the click came from keeps
            // the activation on a platform without a window manager: found shown, not active.
            .then(
                "export failure",
                [] {
                    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                    return box && box->isVisible();
                },
                [&] {
                    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                    refusal = box->text();
                    QTest::keyClick(box, Qt::Key_Return);
                })
            .on<quorvel1>("input page again",
                          [&](quorvel1& input) {
                              QVERIFY(!shownKinematicsWindow());
                              typeInto(input.edit(quorvel1::IDC_s3_1), QStringLiteral("1.5"));
                              clickControl(input, quorvel1::IDC_submit);
                          })
            .then(
                "the window back for the new linkage",
                // The window has the activation now, so the page is found as the modal one.
                [] {
                    return dynamic_cast<quorvel_animation*>(QApplication::activeModalWidget())
                        && shownKinematicsWindow();
                },
                [&] {
                    auto& page = *dynamic_cast<quorvel_animation*>(QApplication::activeModalWidget());
                    KinematicsWindow* window = shownKinematicsWindow();
                    page.grab();
                    QTRY_COMPARE(window->kinematics().rows.size(), std::size_t(records.model.stepCount));
                    reopened = window->kinematics();
                    rowsAfterSecondSubmit = records.model.stepCount;
                    QTest::keyClick(&page, Qt::Key_Escape);
                });
        ApplicationPages pages(records);
        script.start();
        platform::PageDriver::run(pages.input());
        QVERIFY2(script.finished(), qPrintable(script.stuckAt()));
        QVERIFY(!script.timedOut());

        QVERIFY(exported.startsWith(QByteArray::fromStdString(kinematicsCsvHeader())));
        QCOMPARE(exported, expected);
        // The file's crank_deg is the angle each row stands at on the window's axis: the default
        // linkage rocks within a half turn of angle 0, where the two are one number.
        const QList<QByteArray> lines = exported.trimmed().split('\n');
        QCOMPARE(lines.size(), qsizetype(drawnAngles.size()) + 1);
        for (std::size_t row = 0; row < drawnAngles.size(); ++row)
            QCOMPARE(lines[qsizetype(row) + 1].split(',')[1].toDouble(), drawnAngles[row]);
        QCOMPARE(refusal.left(23), QStringLiteral("Cannot save motion.csv:"));
        // The second linkage's rows, not the first's: a shorter crank meets other limit positions.
        QVERIFY(rowsAfterSecondSubmit > 0);
        QCOMPARE(reopened.rows.size(), std::size_t(rowsAfterSecondSubmit));
        QCOMPARE(reopened.summary.limitRows, analyseKinematics(records.model).summary.limitRows);
        QVERIFY(reopened.summary.limitRows != std::vector<int>({111, 296, 481, 608}));
        // The page's Escape ended the program's pages and took the window with it.
        QVERIFY(!shownKinematicsWindow());
    }

    // Every new sweep of the model redraws the window on its next frame, also one with as many
    // rows as the last (the same linkage on its other branches).
    void followRedrawsForEveryNewSweep_data()
    {
        QTest::addColumn<int>("change");
        QTest::newRow("re-sweep at another step size") << int(StepSizeReleased);
        QTest::newRow("re-sweep on the other branches, as many rows") << int(SweptAgain);
        QTest::newRow("another linkage submitted") << int(AnotherLinkage);
    }

    void followRedrawsForEveryNewSweep()
    {
        QFETCH(int, change);
        // The default linkage turned a quarter turn: its second sweep starts on other branches.
        constexpr DimensionSet turned{2, 0, 2, 3, 3, 3, 5, 3, 3, 3, 1, -2, 7};
        auto model = std::make_unique<LinkageModel>();
        sweepLinkage(*model, turned, InputSketch{});
        QWidget page;
        auto* window = new KinematicsWindow(*model, &page);
        const Kinematics drawn = window->kinematics();
        QCOMPARE(drawn.rows.size(), std::size_t(model->stepCount));

        switch (change) {
        case StepSizeReleased: releaseStepSize(*model, 100); break;
        case SweptAgain: model->currentFrame = 0; break;
        case AnotherLinkage: sweepLinkage(*model, DefaultDimensions, InputSketch{}); break;
        }
        // The frame's own rule: a sweep when one is due.
        if (sweepDue(*model))
            runSweep(*model);
        window->follow();

        const Kinematics now = analyseKinematics(*model);
        QVERIFY(!sameRows(now, drawn));
        QVERIFY(sameRows(window->kinematics(), now));
        QCOMPARE(window->rowAnglesDeg().size(), now.rows.size());
        QCOMPARE(window->kinematics().summary.limitRows, now.summary.limitRows);
    }

    // A drag that turns the crank of a full turn into a rocker: on the frame of every move the
    // window shows the new motion, its crank-angle axis and its shaded bands spanning the rows the
    // rocker covers, not the full turn's 0 to 360, also after the page has swept in between.
    void dragRedrawsAxesAndBandsOnEveryMove()
    {
        ProcessRecords records;
        ApplicationPages pages(records);
        fixtures::submit(records, fixtures::fullTurn);
        quorvel_animation page(records, pages);
        runPage(page, [&](quorvel_animation& shown) {
            QVERIFY(QTest::qWaitForWindowExposed(&shown));
            shown.grab();
            chooseFromWindowMenu(shown, QStringLiteral("&Kinematics..."));
            KinematicsWindow* window = shownKinematicsWindow();
            QVERIFY(window);
            QChartView* transmission = window->findChildren<QChartView*>().last();
            const auto* axis = qobject_cast<QValueAxis*>(transmission->chart()->axes(Qt::Horizontal).first());
            QCOMPARE(window->kinematics().summary.crank, CrankMotion::FullTurn);
            QCOMPARE(axis->max() - axis->min(), 360.0);

            // Back to the page, as a user clicks it, for its Drag joints key.
            shown.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&shown));
            QTest::keyClick(shown.windowHandle(), Qt::Key_D, Qt::ControlModifier);
            const QPoint pivot = jointInFrame(records.model, records.view, 1).toPoint();
            const QPoint from = jointInFrame(records.model, records.view, 2).toPoint();
            // What the window shows is the motion of the model as the frame leaves it.
            const auto showsTheMotion = [&] {
                shown.grab();
                // What the screen shows of the window (the platform's copy of it) is what it draws
                // now, not old axis labels beside the new ones.
                const auto onScreen = [&] {
                    return window->screen()
                        ->grabWindow(window->winId())
                        .toImage()
                        .convertToFormat(QImage::Format_RGB32);
                };
                const auto drawnNow
                    = [&] { return window->grab().toImage().convertToFormat(QImage::Format_RGB32); };
                QTRY_VERIFY(onScreen() == drawnNow());
                const Kinematics now = analyseKinematics(records.model);
                QVERIFY(sameRows(window->kinematics(), now));
                QCOMPARE(window->kinematics().summary.crank, now.summary.crank);
                const auto [lowest, highest]
                    = std::minmax_element(window->rowAnglesDeg().begin(), window->rowAnglesDeg().end());
                QVERIFY(axis->min() <= *lowest && *lowest < axis->min() + 60);
                QVERIFY(axis->max() >= *highest && *highest > axis->max() - 60);
                std::vector<double> bandEdges;
                for (QAbstractSeries* series : transmission->chart()->series()) {
                    if (auto* band = qobject_cast<QAreaSeries*>(series)) {
                        QCOMPARE(band->upperSeries()->at(0).x(), axis->min());
                        QCOMPARE(band->upperSeries()->at(1).x(), axis->max());
                        bandEdges.push_back(band->upperSeries()->at(0).y());
                        bandEdges.push_back(band->lowerSeries()->at(0).y());
                    }
                }
                // Poor is what the fit holds its answers to by default, and its mirror.
                const double poor = fit::Requirements{}.minTransmissionDeg;
                QCOMPARE(bandEdges, std::vector<double>({poor, 0, 180, 180 - poor}));
            };
            // A drag, its Undo (a sweep of the page's own), and a drag again whose first move
            // makes the crank rock.
            const QPoint longer = pivot + (from - pivot) * 3 / 2;
            pressAt(shown, from);
            QTest::mouseMove(shown.windowHandle(), longer);
            showsTheMotion();
            releaseAt(shown, longer);
            QTest::keyClick(shown.windowHandle(), Qt::Key_Z, Qt::ControlModifier);
            showsTheMotion();
            QCOMPARE(window->kinematics().summary.crank, CrankMotion::FullTurn);
            const QPoint rocking = pivot + (from - pivot) * 3;
            pressAt(shown, from);
            QTest::mouseMove(shown.windowHandle(), rocking);
            showsTheMotion();
            QCOMPARE(window->kinematics().summary.crank, CrankMotion::Rocker);
            QVERIFY(axis->max() - axis->min() < 360.0);
            releaseAt(shown, rocking);
        });
    }

    void axisTopIgnoresAFewHugeValues()
    {
        std::vector<double> values(200, 1.0);
        values[7] = 1.4;  // within the margin: the largest value is the top, with headroom
        QCOMPARE(robustAxisTop(values).clipped, false);
        QCOMPARE(robustAxisTop(values).top, 1.4 * 1.05);
        values[100] = 1e9;  // beside a limit position
        values[101] = std::numeric_limits<double>::quiet_NaN();
        const AxisTop clipped = robustAxisTop(values);
        QVERIFY(clipped.clipped);
        QCOMPARE(clipped.top, 1.0 * ClipMargin);
        QCOMPARE(robustAxisTop({}).top, 1.0);
    }
};

QUORVEL_GUI_TEST_MAIN(KinematicsWindowTest)
#include "kinematics_window_test.moc"
