// "Fit to points" on the offscreen platform, reached from the input page's window menu: points
// loaded, clicked, traced and removed, the requirements asked, a fit on its worker thread with its
// progress, Stop, its answers listed and previewed, and Use filling the input page as Open
// linkage... would.
#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStyleOptionButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <optional>
#include <thread>

#include "files/linkage_file.h"
#include "fit/atlas_store.h"
#include "input/fit_dialog.h"
#include "input/fit_run.h"
#include "input/quorvel1.h"
#include "model/motion.h"
#include "model/pose.h"
#include "platform/file_choice.h"
#include "tests/support/fresh_pages.h"
#include "tests/support/gui_kit.h"

using namespace testkit;

namespace {

QPushButton* button(FitDialog& dialog, const QString& name)
{
    for (QPushButton* b : dialog.findChildren<QPushButton*>())
        if (b->accessibleName() == name)
            return b;
    return nullptr;
}

QProgressBar* progressBar(FitDialog& dialog) { return dialog.findChild<QProgressBar*>(); }

QAction* menuItem(quorvel1& page, const QString& text)
{
    for (QAction* action : page.systemMenu()->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// A points file: points on the coupler curve of a full-turn linkage, or any points.
QString pointsFile(const QTemporaryDir& folder, const QString& name, const std::vector<QPointF>& points)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write("x,y\n");
    for (const QPointF& p : points)
        file.write(QByteArray::number(p.x(), 'g', 17) + ',' + QByteArray::number(p.y(), 'g', 17) + '\n');
    return path;
}

// A points file with each point's crank angle after the first's.
QString timedPointsFile(const QTemporaryDir& folder, const QString& name, const std::vector<QPointF>& points,
                        const std::vector<double>& degrees)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write("x,y,crank_deg\n");
    for (std::size_t k = 0; k < points.size(); ++k)
        file.write(QByteArray::number(points[k].x(), 'g', 17) + ','
                   + QByteArray::number(points[k].y(), 'g', 17) + ','
                   + QByteArray::number(degrees[k], 'g', 17) + '\n');
    return path;
}

QString fileWith(const QTemporaryDir& folder, const QString& name, const QByteArray& bytes)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

// The crank angles of the known curve's points, and so of every linkage that meets their timing.
const std::vector<double> KnownDegrees{0, 60, 130, 200, 290};

std::vector<QPointF> onKnownCurve()
{
    const DimensionSet fullTurn{1, 4, 4, 4, 3, 3, 0, 4, 3, 2, 3, 6, 2};
    std::vector<QPointF> points;
    for (double degrees : KnownDegrees) {
        Pose pose{};
        solvePose(fullTurn, {1, 1, 1, 1}, degrees * std::numbers::pi / 180, pose);
        points.emplace_back(pose.x[CouplerPointSlot] * 10 + 100, pose.y[CouplerPointSlot] * 10 - 50);
    }
    return points;
}

// The threads of this process: a fit's worker ends before its dialog is gone.
int threadCount()
{
    return static_cast<int>(
        QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// Seven points in a zigzag that no linkage passes through exactly: a fit of them runs on.
void clickZigzag(FitDialog& d)
{
    for (QPoint at : {QPoint(40, 40), QPoint(280, 60), QPoint(60, 120), QPoint(270, 170), QPoint(50, 220),
                      QPoint(290, 280), QPoint(160, 300)})
        QTest::mouseClick(&d.plot(), Qt::LeftButton, {}, at);
}

// The open dialog answers with the given path.
struct ChosenFile {
    platform::FileChooser before = platform::openFileChooser();
    explicit ChosenFile(QString path)
    {
        platform::openFileChooser() = [path](const platform::FileQuestion&) { return path; };
    }
    ~ChosenFile() { platform::openFileChooser() = before; }
};

// A check box clicked where a user clicks it: on its box, whatever the width of its row.
void clickCheckBox(QCheckBox* box)
{
    QStyleOptionButton option;
    option.initFrom(box);
    QTest::mouseClick(box, Qt::LeftButton, {},
                      box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box).center());
}

template <class T> T* control(FitDialog& dialog, const QString& name)
{
    for (T* c : dialog.findChildren<T*>())
        if (c->accessibleName() == name)
            return c;
    return nullptr;
}

// A spin box's text replaced by typing, as a user selects it and types over it.
void typeOver(QAbstractSpinBox* box, const QString& text)
{
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
}

QTableWidget* answerTable(FitDialog& dialog) { return control<QTableWidget>(dialog, "Answers"); }

// The clicks of a linkage as a fit gives them: its first pose on branches {1, 1, 1, 1}, scaled into
// the sketch area with a margin, y down.
std::optional<InputSketch> clicksOf(const DimensionSet& dimensions)
{
    Pose pose{};
    if (!solvePose(dimensions, {1, 1, 1, 1}, 0, pose))
        return std::nullopt;
    const auto [minX, maxX] = std::minmax_element(std::begin(pose.x), std::end(pose.x));
    const auto [minY, maxY] = std::minmax_element(std::begin(pose.y), std::end(pose.y));
    const double scale = (fit::FitSketchSize - 32) / std::max(*maxX - *minX, *maxY - *minY);
    InputSketch sketch{};
    sketch.clickCount = JointCount;
    sketch.inputAreaSize = fit::FitSketchSize;
    for (int joint = 1; joint <= JointCount; ++joint) {
        sketch.clickX[joint]
            = static_cast<int>(std::lround(16 + (pose.x[SlotOfJoint[joint]] - *minX) * scale));
        sketch.clickY[joint]
            = static_cast<int>(std::lround(16 + (*maxY - pose.y[SlotOfJoint[joint]]) * scale));
    }
    return sketch;
}

DimensionSet scaled(DimensionSet d, double by)
{
    for (const DimensionName& name : DimensionNames)
        d.*name.value *= by;
    return d;
}

// The Meets column after each of three changes of the requirements, made as a user makes them
// with the answers listed: 35 degrees of transmission, then the crank allowed to rock, then both
// as the dialog opened. Each entry holds the Meets cells, " red" after a cell drawn red, then the
// selected row and whether a fit ran meanwhile.
std::vector<QStringList> judgeAgain(FitDialog& dialog, const int& runs)
{
    QTableWidget* table = control<QTableWidget>(dialog, "Answers");
    auto* transmission = control<QSpinBox>(dialog, "Least transmission angle");
    auto* fullTurn = control<QCheckBox>(dialog, "Crank turns fully");
    const int runsBefore = runs;
    const QString before = transmission->cleanText();
    const auto meetsColumn = [&] {
        QStringList seen;
        for (int row = 0; row < table->rowCount(); ++row) {
            const QTableWidgetItem* item = table->item(row, table->columnCount() - 1);
            const bool red
                = item->foreground().color().red() > 150 && item->foreground().color().green() < 80;
            seen << item->text() + (red ? QStringLiteral(" red") : QString());
        }
        const QModelIndexList selected = table->selectionModel()->selectedRows();
        seen << QString::number(selected.size() == 1 ? selected.front().row() : -1)
                + (runs != runsBefore ? "+run" : "");
        return seen;
    };
    std::vector<QStringList> seen;
    typeOver(transmission, QStringLiteral("35"));
    seen.push_back(meetsColumn());
    clickCheckBox(fullTurn);
    seen.push_back(meetsColumn());
    typeOver(transmission, before);
    clickCheckBox(fullTurn);
    seen.push_back(meetsColumn());
    table->setFocus();
    return seen;
}

// An answer as a fit lists it, with figures the test chooses: its largest error in spans of the
// points (the stand-in fit makes it absolute).
struct ListedAnswer {
    DimensionSet dimensions;
    double errorShare;
    CrankMotion crank;
    double crankRangeDeg;
    double transmissionMinDeg;
    double size;
    std::vector<fit::Miss> misses;
};

// In the fit's place while it lives: records what the dialog asked of the fit and answers with
// the listed answers, each joint 1 at the first point; or, told to, runs until stopped and
// finds nothing.
struct StandInFit {
    FitRun::Fitter before = FitRun::fitter();
    std::vector<ListedAnswer> listed;
    bool untilStopped = false;
    // What the worker was given, read once the fit has ended (the dialog waits for the worker).
    fit::FitSettings asked;
    fit::FitResult given;
    int runs = 0;  // fits started

    explicit StandInFit(std::vector<ListedAnswer> answers = {}) : listed(std::move(answers))
    {
        FitRun::fitter() = [this](const fit::TargetPoints& targets, const fit::FitSettings& settings) {
            asked = settings;
            ++runs;
            fit::FitResult result;
            if (untilStopped) {
                while (!settings.stop->load())
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                result.stopped = fit::FitStop::Stopped;
                return result;
            }
            const double span = fit::pointSpan(targets.points);
            for (const ListedAnswer& l : listed) {
                fit::FitAnswer answer;
                answer.dimensions = l.dimensions;
                answer.clicks = clicksOf(l.dimensions).value_or(InputSketch{});
                answer.originX = targets.points.front().x;
                answer.originY = targets.points.front().y;
                answer.errorMax = l.errorShare * span;
                answer.errorRms = answer.errorMax / 2;
                answer.crank = l.crank;
                answer.crankRangeDeg = l.crankRangeDeg;
                answer.transmissionMinDeg = l.transmissionMinDeg;
                answer.size = l.size;
                answer.misses = l.misses;
                // Passed in order unless a listed miss says by how much it is not.
                answer.inOrder = true;
                for (const fit::Miss& miss : l.misses)
                    if (miss.kind == fit::Requirement::Order) {
                        answer.inOrder = false;
                        answer.roundsBeyond = miss.by;
                    }
                // What the preview draws, kept from the sweep as the fit keeps it.
                answer.figure = fit::measureAnswer(targets.points, answer.dimensions, answer.clicks,
                                                   answer.originX, answer.originY, {})
                                    .figure;
                result.answers.push_back(answer);
            }
            result.found = true;
            result.targets = targets;
            result.stopped = fit::FitStop::Settled;
            result.dimensions = result.answers.front().dimensions;
            result.clicks = result.answers.front().clicks;
            given = result;
            return result;
        };
    }
    ~StandInFit() { FitRun::fitter() = before; }
    StandInFit(const StandInFit&) = delete;
    StandInFit& operator=(const StandInFit&) = delete;
};

// Three linkages whose curves differ, each a full-turn linkage with its coupler point moved,
// scaled to a size near the clicked points'.
const DimensionSet FullTurnDimensions{1, 4, 4, 4, 3, 3, 0, 4, 3, 2, 3, 6, 2};
DimensionSet withCouplerPoint(double h, double i)
{
    DimensionSet d = FullTurnDimensions;
    d.h = h;
    d.i = i;
    return scaled(d, 15);
}

// Where the plot shows a curve: the share of its places (every few) that are drawn blue.
double blueShare(FitPlot& plot, const std::vector<fit::TargetPoint>& curve)
{
    const QImage image = plot.grab().toImage();
    int seen = 0, blue = 0;
    for (std::size_t k = 0; k < curve.size(); k += 5) {
        const QPoint at = plot.toScreen({curve[k].x, curve[k].y}).toPoint();
        if (!image.rect().adjusted(1, 1, -1, -1).contains(at))
            continue;
        ++seen;
        bool found = false;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                const QColor c = image.pixelColor(at + QPoint(dx, dy));
                found = found || (c.blue() > 180 && c.red() < 150 && c.green() < 150);
            }
        blue += found;
    }
    return seen > 0 ? double(blue) / seen : 0;
}

std::vector<fit::TargetPoint> curveOf(const fit::FitAnswer& a)
{
    return fit::drawnCurve(a.dimensions, a.clicks, a.originX, a.originY);
}

// The atlas's cache and count while it lives, as the environment says them; put back after.
struct AtlasCache {
    QByteArray before = qgetenv("XDG_CACHE_HOME");
    QByteArray entriesBefore = qgetenv("QUORVEL_ATLAS_ENTRIES");
    AtlasCache(const QString& cache, int entries)
    {
        qputenv("XDG_CACHE_HOME", cache.toUtf8());
        qputenv("QUORVEL_ATLAS_ENTRIES", QByteArray::number(entries));
    }
    ~AtlasCache()
    {
        qputenv("XDG_CACHE_HOME", before);
        qputenv("QUORVEL_ATLAS_ENTRIES", entriesBefore);
    }
    AtlasCache(const AtlasCache&) = delete;
    AtlasCache& operator=(const AtlasCache&) = delete;
};

// A loop traced on the plot: a press, moves round an egg, a release.
void traceLoop(FitPlot& plot)
{
    std::vector<QPoint> stroke;
    for (int k = 0; k <= 60; ++k) {
        const double t = 2 * std::numbers::pi * k / 60;
        stroke.emplace_back(static_cast<int>(160 + 100 * std::cos(t) + 20 * std::cos(2 * t)),
                            static_cast<int>(160 + 60 * std::sin(t)));
    }
    QTest::mousePress(&plot, Qt::LeftButton, {}, stroke.front());
    for (QPoint at : stroke)
        QTest::mouseMove(&plot, at);
    QTest::mouseRelease(&plot, Qt::LeftButton, {}, stroke.back());
}

}  // namespace

class FitDialogTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder;

private slots:
    void initTestCase() { QVERIFY(folder.isValid()); }
    void cleanup() { verifyNoWindowLeft(); }

    // Load, Fit, the preview, Use: the page's fields and sketch then show the fitted linkage.
    void loadFitAndUse()
    {
        const ChosenFile chosen(pointsFile(folder, "known.csv", onKnownCurve()));
        FreshPages fresh;
        auto& [records, pages] = fresh;
        quorvel1 page(records, pages);
        QPointer<FitDialog> dialog;
        QStringList duringFit;
        fit::FitResult fitted;
        ModalScript script;
        script.setPatience(60000);
        script
            .on<quorvel1>("input page",
                          [&](quorvel1& p) {
                              QAction* item = menuItem(p, QStringLiteral("&Fit to points..."));
                              QVERIFY(item);
                              item->trigger();
                          })
            .on<FitDialog>("dialog",
                           [&](FitDialog& d) {
                               dialog = &d;
                               QCOMPARE(d.windowTitle(), QStringLiteral("Fit to points"));
                               QVERIFY(!button(d, "Use")->isEnabled());
                               QTest::mouseClick(button(d, "Load points..."), Qt::LeftButton);
                               QCOMPARE(d.plot().points().size(), std::size_t(5));
                               QTest::mouseClick(button(d, "Fit"), Qt::LeftButton);
                               // Running: the button stops, the points and files wait.
                               duringFit << button(d, "Stop")->text()
                                         << QString::number(button(d, "Load points...")->isEnabled());
                           })
            .then(
                "fit done", [&] { return dialog && button(*dialog, "Use")->isEnabled(); },
                [&] {
                    fitted = dialog->result();
                    QCOMPARE(button(*dialog, "Fit")->text(), QStringLiteral("Fit"));
                    QCOMPARE(progressBar(*dialog)->value(), progressBar(*dialog)->maximum());
                    QVERIFY(dialog->findChild<QLabel*>()->text().startsWith("Largest error"));
                    // The preview: the fitted curve drawn in blue over the points.
                    const QImage plot = dialog->plot().grab().toImage();
                    int blue = 0;
                    for (int y = 0; y < plot.height(); ++y)
                        for (int x = 0; x < plot.width(); ++x)
                            blue += plot.pixelColor(x, y).blue() > 200 && plot.pixelColor(x, y).red() < 120;
                    QVERIFY(blue > 100);
                    QTest::mouseClick(button(*dialog, "Use"), Qt::LeftButton);
                })
            .then(
                "dialog closed", [&] { return !dialog; }, [&] { escapeDiscardingWork(page); });
        script.start();
        page.doModal();
        QVERIFY2(script.finished(), qPrintable(script.stuckAt()));
        QVERIFY(!script.timedOut());

        QCOMPARE(duringFit, QStringList({"Stop", "0"}));
        QVERIFY(fitted.found);
        std::vector<fit::TargetPoint> known;
        for (const QPointF& p : onKnownCurve())
            known.push_back({p.x(), p.y()});
        QVERIFY(fitted.errorMax <= 1e-3 * fit::pointSpan(known));
        // As Open would show the file `quorvel fit -o` writes.
        InputSketch sketch = fitted.clicks;
        sketch.inputAreaSize = fit::FitSketchSize;
        const LinkageFile file = linkageFileOf(fitted.dimensions, sketch);
        QCOMPARE(page.dimensionSet().a, file.dimensions.a);
        QCOMPARE(page.dimensionSet().Gy, file.dimensions.Gy);
        QCOMPARE(page.dimensionSet().i, file.dimensions.i);
        QCOMPARE(records.sketch.clickCount, 8);
    }

    // A refused points file is named with the reason, and the points stay as they were.
    void refusedFileChangesNothing()
    {
        QTemporaryDir local;
        const QString path = local.filePath("two.csv");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x,y\n0,0\n1,0\n");
        file.close();
        const ChosenFile chosen(path);
        FreshPages fresh;
        auto& [records, pages] = fresh;
        quorvel1 page(records, pages);
        QPointer<FitDialog> dialog;
        QString told;
        std::size_t pointsAfter = 99;
        ModalScript script;
        script
            .on<quorvel1>("input page",
                          [&](quorvel1& p) { menuItem(p, QStringLiteral("&Fit to points..."))->trigger(); })
            .on<FitDialog>("dialog",
                           [&](FitDialog& d) {
                               dialog = &d;
                               QTest::mouseClick(&d.plot(), Qt::LeftButton, {}, QPoint(50, 50));
                               QTest::mouseClick(button(d, "Load points..."), Qt::LeftButton);
                           })
            // The offscreen platform leaves a box over a plain dialog inactive: clicked, not keyed.
            .then(
                "refusal",
                [] {
                    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                    return box && box->isVisible();
                },
                [&] {
                    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                    told = box->text();
                    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
                })
            .on<FitDialog>("dialog again",
                           [&](FitDialog& d) {
                               pointsAfter = d.plot().points().size();
                               QTest::keyClick(&d, Qt::Key_Escape);
                           })
            .then(
                "dialog closed", [&] { return !dialog; }, [&] { QTest::keyClick(&page, Qt::Key_Escape); });
        script.start();
        page.doModal();
        QVERIFY2(script.finished(), qPrintable(script.stuckAt()));
        QVERIFY(!script.timedOut());
        QCOMPARE(told, QStringLiteral("Cannot load two.csv: 2 points: a fit needs at least 3."));
        QCOMPARE(pointsAfter, std::size_t(1));
    }

    // Clicks add points where they are made, Delete removes the last, "Clear points" all; Stop
    // ends a long fit at once, and Escape closes the dialog leaving the page as it was.
    void clicksDeleteClearAndStop()
    {
        FreshPages fresh;
        auto& [records, pages] = fresh;
        quorvel1 page(records, pages);
        const DimensionSet before = page.dimensionSet();
        QPointer<FitDialog> dialog;
        std::vector<std::size_t> counts;
        QElapsedTimer sinceStop;
        qint64 stopMs = -1;
        ModalScript script;
        script.setPatience(60000);
        script
            .on<quorvel1>("input page",
                          [&](quorvel1& p) { menuItem(p, QStringLiteral("&Fit to points..."))->trigger(); })
            .on<FitDialog>("dialog",
                           [&](FitDialog& d) {
                               dialog = &d;
                               // A zigzag no linkage passes through exactly: the fit runs on.
                               for (QPoint at :
                                    {QPoint(40, 40), QPoint(280, 60), QPoint(60, 120), QPoint(270, 170),
                                     QPoint(50, 220), QPoint(290, 280), QPoint(160, 300)})
                                   QTest::mouseClick(&d.plot(), Qt::LeftButton, {}, at);
                               counts.push_back(d.plot().points().size());
                               QTest::keyClick(&d, Qt::Key_Delete);
                               counts.push_back(d.plot().points().size());
                               QTest::mouseClick(button(d, "Clear points"), Qt::LeftButton);
                               counts.push_back(d.plot().points().size());
                               clickZigzag(d);
                               QTest::mouseClick(button(d, "Fit"), Qt::LeftButton);
                           })
            .then(
                "an answer so far",
                [&] { return dialog->findChild<QLabel*>()->text().contains(QStringLiteral("best error")); },
                [&] {
                    QVERIFY(button(*dialog, "Stop"));
                    sinceStop.start();
                    QTest::mouseClick(button(*dialog, "Stop"), Qt::LeftButton);
                })
            .then(
                "stopped", [&] { return button(*dialog, "Fit") && button(*dialog, "Fit")->isEnabled(); },
                [&] {
                    stopMs = sinceStop.elapsed();
                    const fit::FitResult& kept = dialog->result();
                    QCOMPARE(fit::stopName(kept.stopped), fit::stopName(fit::FitStop::Stopped));
                    // The best answer so far is kept, usable, and its figure is its drawn curve's.
                    QVERIFY(kept.found);
                    QVERIFY(button(*dialog, "Use")->isEnabled());
                    std::vector<fit::TargetPoint> points;
                    for (const QPointF& p : dialog->plot().points())
                        points.push_back({p.x(), p.y()});
                    QCOMPARE(fit::distanceToDrawnCurve(points, kept.dimensions, kept.clicks, kept.originX,
                                                       kept.originY)
                                 .max,
                             kept.errorMax);
                    QTest::keyClick(dialog, Qt::Key_Escape);
                })
            .then(
                "dialog closed", [&] { return !dialog; }, [&] { QTest::keyClick(&page, Qt::Key_Escape); });
        script.start();
        page.doModal();
        QVERIFY2(script.finished(), qPrintable(script.stuckAt()));
        QVERIFY(!script.timedOut());
        QCOMPARE(counts, std::vector<std::size_t>({7, 6, 0}));
        QVERIFY2(stopMs >= 0 && stopMs < 5000, qPrintable(QString::number(stopMs)));
        QCOMPARE(page.dimensionSet().a, before.a);
    }

    // A file's crank_deg column times the fit: each point is reached at its own crank angle after
    // the first's. Delete keeps the timing of the points left; a clicked point, which has no
    // angle, ends it, and the status line says which.
    void loadedCrankAnglesTimeTheFit()
    {
        const ChosenFile chosen(timedPointsFile(folder, "timed.csv", onKnownCurve(), KnownDegrees));
        FitDialog dialog;
        dialog.show();
        QVERIFY(settle(&dialog));
        QLabel* status = dialog.findChild<QLabel*>();
        QTest::mouseClick(button(dialog, "Load points..."), Qt::LeftButton);
        QCOMPARE(status->text(), QStringLiteral("5 points with crank angles"));
        // Only the timing is asked of the fit here: the known linkage need not meet a designer's
        // transmission angle or size, and a sanitizer build has not the time to find one that does.
        typeOver(control<QSpinBox>(dialog, QStringLiteral("Least transmission angle")), QStringLiteral("0"));
        typeOver(control<QDoubleSpinBox>(dialog, QStringLiteral("Largest size")), QStringLiteral("1000"));
        QTest::mouseClick(button(dialog, "Fit"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(button(dialog, "Use") && button(dialog, "Use")->isEnabled(), 60000);
        const fit::FitResult fitted = dialog.result();
        auto model = std::make_unique<LinkageModel>();
        sweepLinkage(*model, fitted.dimensions, fitted.clicks, fit::JudgingStepPosition);
        std::vector<double> reached;
        for (const QPointF& p : onKnownCurve()) {
            int nearest = 0;
            double best = HUGE_VAL;
            for (int row = 0; row < solvedSteps(*model); ++row) {
                const double d = std::hypot(model->pointX[row][CouplerPointSlot] + fitted.originX - p.x(),
                                            model->pointY[row][CouplerPointSlot] + fitted.originY - p.y());
                if (d < best) {
                    best = d;
                    nearest = row;
                }
            }
            reached.push_back(
                std::atan2(model->pointY[nearest][CrankTipSlot], model->pointX[nearest][CrankTipSlot]) * 180
                / std::numbers::pi);
        }
        for (std::size_t k = 1; k < reached.size(); ++k) {
            const double turned = std::remainder(reached[k] - reached[0] - KnownDegrees[k], 360.0);
            QVERIFY2(std::abs(turned) < 2.0,
                     qPrintable(QStringLiteral("point %1 off by %2 degrees").arg(k + 1).arg(turned)));
        }

        QTest::keyClick(&dialog, Qt::Key_Delete);
        QCOMPARE(status->text(), QStringLiteral("4 points with crank angles"));
        QTest::mouseClick(&dialog.plot(), Qt::LeftButton, {}, QPoint(30, 30));
        QCOMPARE(status->text(), QStringLiteral("5 points"));
        dialog.close();
    }

    // Crank angles that pass the points out of order cannot be asked to keep the order, as the
    // command line refuses: the box shows it unchecked, the status line says why, and the fit is
    // asked no order. Points that can be asked it again get the box back as the user left it.
    void crankAnglesOutOfOrderCannotAskTheOrder()
    {
        const ChosenFile chosen(timedPointsFile(folder, "out-of-order.csv",
                                                {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {0, 180, 90, 270}));
        StandInFit standIn;
        standIn.untilStopped = true;
        FitDialog dialog;
        dialog.show();
        QVERIFY(settle(&dialog));
        auto* inOrderBox = control<QCheckBox>(dialog, "Points in order");
        QVERIFY(inOrderBox && inOrderBox->isChecked());
        QTest::mouseClick(button(dialog, "Load points..."), Qt::LeftButton);
        QVERIFY(!inOrderBox->isChecked());
        QVERIFY(!inOrderBox->isEnabled());
        QLabel* status = dialog.findChild<QLabel*>();
        QVERIFY2(status->text().contains("out of order"), qPrintable(status->text()));
        QTest::mouseClick(button(dialog, "Fit"), Qt::LeftButton);
        QTest::mouseClick(button(dialog, "Stop"), Qt::LeftButton);
        QTRY_VERIFY(button(dialog, "Fit") && button(dialog, "Fit")->isEnabled());
        QVERIFY(standIn.asked.requirements.order == fit::OrderRequirement::Any);
        QVERIFY(!inOrderBox->isEnabled());
        // A clicked point has no crank angle: the points are free of their timing again.
        QTest::mouseClick(&dialog.plot(), Qt::LeftButton, {}, QPoint(30, 30));
        QVERIFY(inOrderBox->isEnabled());
        QVERIFY(inOrderBox->isChecked());
        dialog.close();
    }

    // The click past fit::MaxTargetPoints adds nothing and says so on the status line, whose text
    // a screen reader hears as the description of "Fit status".
    void clickPastTheLimitIsToldOnTheStatusLine()
    {
        FitDialog dialog;
        dialog.show();
        QVERIFY(settle(&dialog));
        QLabel* status = dialog.findChild<QLabel*>();
        QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(status);
        QVERIFY(heard);
        QCOMPARE(heard->text(QAccessible::Name), QStringLiteral("Fit status"));
        QCOMPARE(heard->text(QAccessible::Description),
                 QStringLiteral("Click or trace points on the plot, or load them."));
        // Row by row across the plot, each click apart from the one before.
        for (int k = 0; k < fit::MaxTargetPoints; ++k)
            QTest::mouseClick(&dialog.plot(), Qt::LeftButton, {},
                              QPoint(20 + 7 * (k % 40), 20 + (5 * (k / 40)) % 280));
        QCOMPARE(dialog.plot().points().size(), std::size_t(fit::MaxTargetPoints));
        QCOMPARE(heard->text(QAccessible::Description),
                 QStringLiteral("%1 points").arg(fit::MaxTargetPoints));
        QTest::mouseClick(&dialog.plot(), Qt::LeftButton, {}, QPoint(300, 300));
        QCOMPARE(dialog.plot().points().size(), std::size_t(fit::MaxTargetPoints));
        QCOMPARE(status->text(),
                 QStringLiteral("A fit takes at most %1 points: the click is not added.")
                     .arg(fit::MaxTargetPoints));
        QCOMPARE(heard->text(QAccessible::Description), status->text());
        dialog.close();
    }

    // A file of one huge line or of binary bytes is refused in a box that quotes a few dozen
    // characters of it, escaped, and fits on the screen.
    void refusedLineIsQuotedShort_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("told");
        QTest::newRow("900 KB line") << "x,y\n0,0\n" + QByteArray(900 * 1024, '1') + "\n1,1\n"
                                     << "Cannot load points.csv: line 3: two numbers expected, not \""
                + QString(40, QLatin1Char('1')) + "...\".";
        QTest::newRow("binary") << QByteArray("\x7f"
                                              "ELF\x02\x01\x01\x00\x00\x00\n",
                                              11)
                                << "Cannot load points.csv: line 1: the header must be x,y or x,y,crank_deg, "
                                   "not \"\\x7fELF\\x02\\x01\\x01\\x00\\x00\\x00\".";
    }
    void refusedLineIsQuotedShort()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, told);
        QTemporaryDir local;
        const ChosenFile chosen(fileWith(local, "points.csv", bytes));
        FitDialog dialog;
        QString shown;
        int boxWidth = -1;
        ModalScript script;
        script
            .on<FitDialog>(
                "dialog",
                [&](FitDialog& d) { QTest::mouseClick(button(d, "Load points..."), Qt::LeftButton); })
            .then(
                "refusal",
                [] {
                    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                    return box && box->isVisible();
                },
                [&] {
                    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                    shown = box->text();
                    boxWidth = box->frameGeometry().width();
                    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
                })
            .on<FitDialog>("dialog again", [&](FitDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); });
        script.start();
        dialog.exec();
        QVERIFY2(script.finished(), qPrintable(script.stuckAt()));
        QCOMPARE(shown, told);
        QVERIFY(boxWidth > 0 && boxWidth <= QGuiApplication::primaryScreen()->availableGeometry().width());
        QVERIFY(dialog.plot().points().empty());
    }

    // Closing the dialog while a fit runs ends the fit first: the worker is gone when the dialog
    // is, no late answer reaches anything, and the page is as it was.
    void closingMidFit_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Escape") << "Escape";
        QTest::newRow("the window's close box") << "close";
    }
    void closingMidFit()
    {
        QFETCH(QString, how);
        FreshPages fresh;
        auto& [records, pages] = fresh;
        quorvel1 page(records, pages);
        const DimensionSet before = page.dimensionSet();
        const InputSketch sketchBefore = records.sketch;
        QPointer<FitDialog> dialog;
        int threadsBefore = -1;
        QElapsedTimer sinceClose;
        qint64 closeMs = -1;
        ModalScript script;
        script.setPatience(60000);
        script
            .on<quorvel1>("input page",
                          [&](quorvel1& p) {
                              threadsBefore = threadCount();
                              menuItem(p, QStringLiteral("&Fit to points..."))->trigger();
                          })
            .on<FitDialog>("dialog",
                           [&](FitDialog& d) {
                               dialog = &d;
                               clickZigzag(d);
                               // The atlas is read on a thread of its own as the dialog opens:
                               // the fit starts once that thread has come and gone.
                               QTRY_COMPARE(threadCount(), threadsBefore);
                               QTest::mouseClick(button(d, "Fit"), Qt::LeftButton);
                           })
            .then(
                "fitting", [&] { return progressBar(*dialog)->value() > 0; },
                [&] {
                    sinceClose.start();
                    if (how == "Escape")
                        QTest::keyClick(dialog, Qt::Key_Escape);
                    else
                        QVERIFY(dialog->close());
                    closeMs = sinceClose.elapsed();
                    QVERIFY(!dialog || !dialog->isVisible());
                    // The worker has ended by the time the dialog is hidden.
                    QTRY_COMPARE(threadCount(), threadsBefore);
                })
            .then(
                "dialog closed", [&] { return !dialog; }, [&] { QTest::keyClick(&page, Qt::Key_Escape); });
        script.start();
        page.doModal();
        QVERIFY2(script.finished(), qPrintable(script.stuckAt()));
        QVERIFY(!script.timedOut());
        // Far below the fit's ten-second limit: the fit ended when told, not on its time.
        QVERIFY2(closeMs >= 0 && closeMs < 5000, qPrintable(QString::number(closeMs)));
        QCOMPARE(page.dimensionSet().a, before.a);
        QCOMPARE(page.dimensionSet().Gy, before.Gy);
        QCOMPARE(records.sketch.clickCount, sketchBefore.clickCount);
    }

    // What the four controls ask reaches the fit as its requirements, and while the fit runs they
    // stay as the fit read them.
    void requirementsReachTheFit_data()
    {
        QTest::addColumn<bool>("uncheckFullTurn");
        QTest::addColumn<QString>("transmission");  // typed over the field; empty: left alone
        QTest::addColumn<QString>("size");
        QTest::addColumn<bool>("uncheckOrder");
        QTest::addColumn<bool>("fullTurn");
        QTest::addColumn<double>("leastTransmission");
        QTest::addColumn<double>("largestSize");
        QTest::addColumn<bool>("inOrder");
        const QString untouched;
        QTest::newRow("as the dialog opens")
            << false << untouched << untouched << false << true << 30.0 << 5.0 << true;
        QTest::newRow("nothing asked")
            << true << QString("0") << QString("1000") << true << false << 0.0 << 1000.0 << false;
        QTest::newRow("typed figures")
            << false << QString("45") << QString("12.5") << false << true << 45.0 << 12.5 << true;
        // Past the largest each field takes, the last digit is refused.
        QTest::newRow("too large") << false << QString("95") << QString("5000") << false << true << 9.0
                                   << 500.0 << true;
    }
    void requirementsReachTheFit()
    {
        QFETCH(bool, uncheckFullTurn);
        QFETCH(QString, transmission);
        QFETCH(QString, size);
        QFETCH(bool, uncheckOrder);
        QFETCH(bool, fullTurn);
        QFETCH(double, leastTransmission);
        QFETCH(double, largestSize);
        QFETCH(bool, inOrder);
        StandInFit standIn;
        standIn.untilStopped = true;
        FitDialog dialog;
        dialog.show();
        QVERIFY(settle(&dialog));
        for (QPoint at : {QPoint(60, 60), QPoint(200, 90), QPoint(120, 240)})
            QTest::mouseClick(&dialog.plot(), Qt::LeftButton, {}, at);
        auto* fullTurnBox = control<QCheckBox>(dialog, "Crank turns fully");
        auto* transmissionBox = control<QSpinBox>(dialog, "Least transmission angle");
        auto* sizeBox = control<QDoubleSpinBox>(dialog, "Largest size");
        auto* inOrderBox = control<QCheckBox>(dialog, "Points in order");
        QVERIFY(fullTurnBox && transmissionBox && sizeBox && inOrderBox);
        if (uncheckFullTurn)
            clickCheckBox(fullTurnBox);
        if (!transmission.isEmpty())
            typeOver(transmissionBox, transmission);
        if (!size.isEmpty())
            typeOver(sizeBox, size);
        if (uncheckOrder)
            clickCheckBox(inOrderBox);
        QCOMPARE(transmissionBox->text(), QString::number(leastTransmission) + QChar(0x00b0));

        QTest::mouseClick(button(dialog, "Fit"), Qt::LeftButton);
        const std::initializer_list<QWidget*> asked{fullTurnBox, transmissionBox, sizeBox, inOrderBox};
        for (QWidget* control : asked)
            QVERIFY2(!control->isEnabled(), qPrintable(control->accessibleName()));
        QTest::mouseClick(button(dialog, "Stop"), Qt::LeftButton);
        QTRY_VERIFY(button(dialog, "Fit") && button(dialog, "Fit")->isEnabled());
        for (QWidget* control : asked)
            QVERIFY2(control->isEnabled(), qPrintable(control->accessibleName()));

        const fit::Requirements& reached = standIn.asked.requirements;
        QCOMPARE(reached.crank == fit::CrankRequirement::FullTurn, fullTurn);
        QCOMPARE(reached.minTransmissionDeg, leastTransmission);
        QCOMPARE(reached.maxSize, largestSize);
        QCOMPARE(reached.order == fit::OrderRequirement::Given, inOrder);
        dialog.close();
    }

    // The answers fill the table as a user reads them, a missed requirement's cell in red; the
    // first is selected and previewed, a click or an arrow key selects another, which the preview
    // then shows and Use hands to the input page.
    void answersListedPreviewedAndUsed()
    {
        const QString minus(QChar(0x2212));
        const std::vector<fit::Miss> threeMissed{fit::missOf(fit::Requirement::Crank, 141),
                                                 fit::missOf(fit::Requirement::Transmission, 12),
                                                 fit::missOf(fit::Requirement::Size, 1.3)};
        StandInFit standIn({
            {withCouplerPoint(3, 2), 0.0052, CrankMotion::FullTurn, 360, 34, 2.8, {}},
            {withCouplerPoint(4, 4), 0.013, CrankMotion::Rocker, 219, 18, 6.3, threeMissed},
            {withCouplerPoint(2, 4),
             0.02,
             CrankMotion::FullTurn,
             360,
             41,
             3.5,
             {fit::missOf(fit::Requirement::Order, 0.5)}},
            {withCouplerPoint(3, 3), 1e-9, CrankMotion::FullTurn, 360, 30, 1.1, {}},
        });
        for (const ListedAnswer& listed : standIn.listed)
            QVERIFY(clicksOf(listed.dimensions));
        FreshPages fresh;
        auto& [records, pages] = fresh;
        quorvel1 page(records, pages);
        QPointer<FitDialog> dialog;
        QStringList headers;
        std::vector<QStringList> cells;
        std::vector<QStringList> red;
        std::vector<double> firstShown, secondShown;
        std::vector<QStringList> judgedAgain;
        fit::FitResult taken;
        ModalScript script;
        script.setPatience(20000);
        script
            .on<quorvel1>("input page",
                          [&](quorvel1& p) { menuItem(p, QStringLiteral("&Fit to points..."))->trigger(); })
            .on<FitDialog>("dialog",
                           [&](FitDialog& d) {
                               dialog = &d;
                               for (QPoint at : {QPoint(130, 130), QPoint(190, 140), QPoint(170, 200)})
                                   QTest::mouseClick(&d.plot(), Qt::LeftButton, {}, at);
                               QTest::mouseClick(button(d, "Fit"), Qt::LeftButton);
                           })
            .then(
                "answers", [&] { return dialog && button(*dialog, "Use")->isEnabled(); },
                [&] {
                    QTableWidget* table = answerTable(*dialog);
                    QVERIFY(table);
                    for (int column = 0; column < table->columnCount(); ++column)
                        headers << table->horizontalHeaderItem(column)->text();
                    for (int row = 0; row < table->rowCount(); ++row) {
                        cells.emplace_back();
                        red.emplace_back();
                        for (int column = 0; column < table->columnCount(); ++column) {
                            const QTableWidgetItem* item = table->item(row, column);
                            cells.back() << item->text();
                            if (item->foreground().color().red() > 150
                                && item->foreground().color().green() < 80)
                                red.back() << headers[column];
                        }
                    }
                    QCOMPARE(table->selectionModel()->selectedRows().size(), 1);
                    QCOMPARE(table->selectionModel()->selectedRows().front().row(), 0);
                    // The chosen answer's error in the points' units and as the table's share.
                    QVERIFY2(control<QLabel>(*dialog, "Fit status")
                                 ->text()
                                 .startsWith("Largest error "
                                             + QString::number(standIn.given.answers[0].errorMax, 'g', 3)
                                             + " units (0.52 % of the points' span), rms "),
                             qPrintable(control<QLabel>(*dialog, "Fit status")->text()));
                    judgedAgain = judgeAgain(*dialog, standIn.runs);
                    const std::vector<fit::FitAnswer>& answers = standIn.given.answers;
                    firstShown = {blueShare(dialog->plot(), curveOf(answers[0])),
                                  blueShare(dialog->plot(), curveOf(answers[1]))};
                    // The crank turns: the preview changes by itself.
                    const QImage still = dialog->plot().grab().toImage();
                    QTRY_VERIFY_WITH_TIMEOUT(dialog->plot().grab().toImage() != still, 5000);

                    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                                      table->visualRect(table->model()->index(1, 2)).center());
                    secondShown = {blueShare(dialog->plot(), curveOf(answers[0])),
                                   blueShare(dialog->plot(), curveOf(answers[1]))};
                    QCOMPARE(dialog->result().dimensions.i, answers[1].dimensions.i);
                    QTest::keyClick(table, Qt::Key_Down);
                    QCOMPARE(dialog->result().dimensions.h, answers[2].dimensions.h);
                    QTest::keyClick(table, Qt::Key_Up);
                    taken = dialog->result();
                    QTest::mouseClick(button(*dialog, "Use"), Qt::LeftButton);
                })
            .then(
                "dialog closed", [&] { return !dialog; }, [&] { escapeDiscardingWork(page); });
        script.start();
        page.doModal();
        QVERIFY2(script.finished(), qPrintable(script.stuckAt()));
        QVERIFY(!script.timedOut());

        QCOMPARE(headers, QStringList({"Error (% of span)", "Crank", "Transmission", "Size", "Meets"}));
        QCOMPARE(cells.size(), std::size_t(4));
        QCOMPARE(cells[0], QStringList({"0.52 %", "full turn", "34\u00b0", "2.8", "yes"}));
        QCOMPARE(
            cells[1],
            QStringList({"1.30 %", "rocker, 219\u00b0", "18\u00b0", "6.3",
                         "crank " + minus + "141\u00b0, transmission " + minus + "12\u00b0, size +1.3"}));
        QCOMPARE(cells[2], QStringList({"2.00 %", "full turn", "41\u00b0", "3.5", "order +0.5 rounds"}));
        QCOMPARE(cells[3], QStringList({"< 0.01 %", "full turn", "30\u00b0", "1.1", "yes"}));
        QCOMPARE(red[0], QStringList());
        QCOMPARE(red[1], QStringList({"Crank", "Transmission", "Size", "Meets"}));
        QCOMPARE(red[2], QStringList({"Meets"}));
        // The requirements changed after the fit: each answer's Meets cell and its missed cells in
        // red follow at once, the answers, their order and the selection stay, and no fit runs.
        const QString crank = "crank " + minus + "141\u00b0, ";
        const auto transmission
            = [&](int by) { return "transmission " + minus + QString::number(by) + "\u00b0"; };
        QCOMPARE(judgedAgain.size(), std::size_t(3));
        QCOMPARE(judgedAgain[0],
                 QStringList({transmission(1) + " red", crank + transmission(17) + ", size +1.3 red",
                              "order +0.5 rounds red", transmission(5) + " red", "0"}));
        QCOMPARE(judgedAgain[1],
                 QStringList({transmission(1) + " red", transmission(17) + ", size +1.3 red",
                              "order +0.5 rounds red", transmission(5) + " red", "0"}));
        QCOMPARE(judgedAgain[2],
                 QStringList({"yes", crank + transmission(12) + ", size +1.3 red", "order +0.5 rounds red",
                              "yes", "0"}));
        // Each preview draws its own answer's curve, not the other's.
        QVERIFY2(firstShown[0] > 0.8 && firstShown[1] < 0.5, qPrintable(QString::number(firstShown[0])));
        QVERIFY2(secondShown[1] > 0.8 && secondShown[0] < 0.5, qPrintable(QString::number(secondShown[1])));
        // Use took the second answer, and the page shows it as it would show the file of it.
        const fit::FitAnswer& second = standIn.given.answers[1];
        QCOMPARE(taken.dimensions.i, second.dimensions.i);
        QCOMPARE(taken.originX, second.originX);
        InputSketch sketch = second.clicks;
        sketch.inputAreaSize = fit::FitSketchSize;
        const LinkageFile file = linkageFileOf(second.dimensions, sketch);
        for (const DimensionName& name : DimensionNames)
            QCOMPARE(page.dimensionSet().*name.value, file.dimensions.*name.value);
        QCOMPARE(records.sketch.clickX[8], sketch.clickX[8]);
        // The points the fit was given go to the page in the used linkage's frame.
        const std::vector<fit::TargetPoint>& given = standIn.given.targets.points;
        QCOMPARE(records.fitPoints.size(), given.size());
        for (std::size_t k = 0; k < given.size(); ++k) {
            QCOMPARE(records.fitPoints[k].x, given[k].x - second.originX);
            QCOMPARE(records.fitPoints[k].y, given[k].y - second.originY);
        }
    }

    // A press and drag traces points along its stroke, a few pixels apart, in the order drawn;
    // the stroke shows while the button is down. A trace stops adding at the most points a fit
    // takes, and says so.
    void aTraceAddsPointsAlongItsStroke()
    {
        FitDialog dialog;
        dialog.show();
        QVERIFY(settle(&dialog));
        FitPlot& plot = dialog.plot();
        // An L: right along y = 100, then down x = 160.
        std::vector<QPoint> stroke;
        for (int x = 40; x <= 160; x += 2)
            stroke.emplace_back(x, 100);
        for (int y = 102; y <= 160; y += 2)
            stroke.emplace_back(160, y);
        QTest::mousePress(&plot, Qt::LeftButton, {}, stroke.front());
        for (QPoint at : stroke)
            QTest::mouseMove(&plot, at);
        QTest::mouseRelease(&plot, Qt::LeftButton, {}, stroke.back());

        // Along the L in order; an empty plot shows its own pixels, y up.
        const std::vector<QPointF>& points = plot.points();
        const double length = 120 + 60;
        QVERIFY2(points.size() >= length / 12 && points.size() <= length / 4,
                 qPrintable(QString::number(points.size())));
        QCOMPARE(plot.toScreen(points.front()), QPointF(stroke.front()));
        double along = 0, lastAlong = -HUGE_VAL;
        for (const QPointF& p : points) {
            const QPointF at = plot.toScreen(p);
            QVERIFY(std::abs(at.y() - 100) < 1e-9 || std::abs(at.x() - 160) < 1e-9);
            along = at.y() == 100 ? at.x() - 40 : 120 + at.y() - 100;
            QVERIFY2(along - lastAlong >= 4,
                     qPrintable(QStringLiteral("%1 after %2").arg(along).arg(lastAlong)));
            lastAlong = along;
        }
        QVERIFY(length - along < 8);
        QCOMPARE(dialog.findChild<QLabel*>()->text(), QStringLiteral("%1 points").arg(points.size()));

        // The stroke shows while the button is down: seen halfway between two points far apart.
        QTest::mouseClick(button(dialog, "Clear points"), Qt::LeftButton);
        QTest::mousePress(&plot, Qt::LeftButton, {}, QPoint(40, 270));
        QTest::mouseMove(&plot, QPoint(80, 270));
        QTest::mouseMove(&plot, QPoint(120, 270));
        const QPoint between(60, 270);
        QVERIFY(plot.grab().toImage().pixelColor(between) != QColor(Qt::white));
        QTest::mouseRelease(&plot, Qt::LeftButton, {}, QPoint(120, 270));
        QCOMPARE(plot.grab().toImage().pixelColor(between), QColor(Qt::white));
        QCOMPARE(plot.points().size(), std::size_t(3));

        // Back and forth past the most points a fit takes.
        QTest::mousePress(&plot, Qt::LeftButton, {}, QPoint(60, 250));
        for (int k = 0;
             static_cast<int>(plot.points().size()) < fit::MaxTargetPoints && k < 10 * fit::MaxTargetPoints;
             ++k)
            QTest::mouseMove(&plot, QPoint(k % 2 ? 60 : 70, 250));
        QTest::mouseMove(&plot, QPoint(60, 250));
        QTest::mouseMove(&plot, QPoint(70, 250));
        QTest::mouseRelease(&plot, Qt::LeftButton, {}, QPoint(70, 250));
        QCOMPARE(plot.points().size(), std::size_t(fit::MaxTargetPoints));
        QCOMPARE(dialog.findChild<QLabel*>()->text(),
                 QStringLiteral("A fit takes at most %1 points: the rest of the trace is not added.")
                     .arg(fit::MaxTargetPoints));
        dialog.close();
    }

    // The preview's crank turns only while the dialog is on screen: no timer runs behind a hidden
    // one, and it turns again when shown.
    void previewTurnsOnlyWhileShown()
    {
        StandInFit standIn({{withCouplerPoint(3, 2), 0.01, CrankMotion::FullTurn, 360, 34, 2.8, {}}});
        FitDialog dialog;
        dialog.show();
        QVERIFY(settle(&dialog));
        for (QPoint at : {QPoint(130, 130), QPoint(190, 140), QPoint(170, 200)})
            QTest::mouseClick(&dialog.plot(), Qt::LeftButton, {}, at);
        QTest::mouseClick(button(dialog, "Fit"), Qt::LeftButton);
        QTRY_VERIFY(button(dialog, "Use")->isEnabled());
        auto* motion = dialog.plot().findChild<QTimer*>();
        QVERIFY(motion && motion->isActive());
        dialog.hide();
        QVERIFY(!motion->isActive());
        dialog.show();
        QVERIFY(settle(&dialog));
        QVERIFY(motion->isActive());
        // A new point is no longer the answer's: nothing turns.
        QTest::mouseClick(&dialog.plot(), Qt::LeftButton, {}, QPoint(60, 60));
        QVERIFY(!motion->isActive());
        dialog.close();
    }
    // A trace that ends is answered from the atlas at once, without Fit: the answers' rows are
    // marked quick, the first previewed and ready to Use; Fit then starts from the atlas, and its
    // answers are no longer marked.
    void aTraceIsAnsweredQuicklyFromTheAtlas()
    {
        const AtlasCache cache(folder.filePath("quick-cache"), 2000);
        fit::AtlasStore store;
        StandInFit standIn({{withCouplerPoint(3, 1), 0.01, CrankMotion::FullTurn, 360, 40, 2, {}}});
        FitDialog dialog;
        dialog.useAtlas(store);
        dialog.show();
        QVERIFY(settle(&dialog));
        QTRY_VERIFY_WITH_TIMEOUT(store.atlas() != nullptr, 120000);
        QTRY_VERIFY(!control<QProgressBar>(dialog, "Atlas progress")->isVisible());

        traceLoop(dialog.plot());
        QTableWidget* table = answerTable(dialog);
        QTRY_VERIFY(table->rowCount() > 0);
        for (int row = 0; row < table->rowCount(); ++row)
            QCOMPARE(table->verticalHeaderItem(row)->text(), QStringLiteral("Quick"));
        QCOMPARE(table->currentRow(), 0);
        QVERIFY(button(dialog, "Use")->isEnabled());
        QVERIFY(
            dialog.findChild<QLabel*>()->text().startsWith("Quick answer from the atlas, largest error "));
        QCOMPARE(dialog.result().targets.points.size(), dialog.plot().points().size());
        QVERIFY(blueShare(dialog.plot(), curveOf(dialog.result().answers.front())) > 0.5);

        QTest::mouseClick(button(dialog, "Fit"), Qt::LeftButton);
        QTRY_VERIFY(button(dialog, "Fit") && button(dialog, "Fit")->isEnabled() && table->rowCount() == 1);
        QCOMPARE(standIn.asked.atlas, store.atlas());
        QVERIFY(!table->verticalHeaderItem(0) || table->verticalHeaderItem(0)->text() != "Quick");
        QVERIFY(dialog.findChild<QLabel*>()->text().startsWith("Largest error"));
        dialog.close();
    }

    // While the atlas is built the dialog says so with a progress bar that moves, and takes clicks
    // and fits as before: a fit then starts from random linkages, and no quick answer comes.
    // Closing ends the build.
    void whileTheAtlasIsBuiltTheDialogSaysSoAndGoesOn()
    {
        const AtlasCache cache(folder.filePath("building-cache"), 1000000);
        StandInFit standIn({{withCouplerPoint(3, 1), 0.01, CrankMotion::FullTurn, 360, 40, 2, {}}});
        {
            fit::AtlasStore store;
            FitDialog dialog;
            dialog.useAtlas(store);
            dialog.show();
            QVERIFY(settle(&dialog));
            auto* bar = control<QProgressBar>(dialog, "Atlas progress");
            auto* said = control<QLabel>(dialog, "Atlas status");
            QVERIFY(bar && said);
            QTRY_VERIFY(said->text().startsWith("Building the atlas of linkages (once)"));
            QVERIFY(bar->isVisible() && said->isVisible());
            QTRY_VERIFY_WITH_TIMEOUT(bar->value() > 0, 30000);

            clickZigzag(dialog);
            QCOMPARE(dialog.plot().points().size(), std::size_t(7));
            QTest::mouseClick(button(dialog, "Fit"), Qt::LeftButton);
            QTRY_VERIFY(button(dialog, "Fit") && button(dialog, "Fit")->isEnabled()
                        && answerTable(dialog)->rowCount() == 1);
            QCOMPARE(standIn.asked.atlas, nullptr);
            QVERIFY(!answerTable(dialog)->verticalHeaderItem(0)
                    || answerTable(dialog)->verticalHeaderItem(0)->text() != "Quick");
            QVERIFY(bar->isVisible());
            dialog.close();
        }
        QVERIFY(!QFile::exists(folder.filePath("building-cache/quorvel/atlas-1000000.bin")));
    }

    // A cache that cannot be written leaves the dialog without an atlas: it says so once, on the
    // status line of the first dialog that learns of it, and fits start from random linkages.
    void aCacheThatCannotBeWrittenIsToldOnce()
    {
        const QString file = fileWith(folder, "not-a-folder", "x");
        const AtlasCache cache(file + "/cache", 2000);
        fit::AtlasStore store;
        const QString told
            = QStringLiteral("No atlas of linkages (cannot make the cache directory %1/cache/quorvel): fits "
                             "start from random linkages.")
                  .arg(file);
        for (int opening = 0; opening < 2; ++opening) {
            FitDialog dialog;
            dialog.useAtlas(store);
            dialog.show();
            QVERIFY(settle(&dialog));
            QTRY_VERIFY(store.status().phase == fit::AtlasStore::Phase::Unavailable);
            auto* status = dialog.findChild<QLabel*>();
            if (opening == 0)
                QTRY_COMPARE(status->text(), told);
            else
                QCOMPARE(status->text(), QStringLiteral("Click or trace points on the plot, or load them."));
            QVERIFY(!control<QProgressBar>(dialog, "Atlas progress")->isVisible());
            clickZigzag(dialog);
            QCOMPARE(answerTable(dialog)->rowCount(), 0);
            dialog.close();
        }
    }

    // The dialog opens again as it was left, closed with Escape or Use, on the next input page too
    // (as Back makes one): its points, what was asked and the answers with the one chosen. A
    // linkage opened from a file with other points starts it from those.
    void reopenedDialogKeepsItsPointsAndAnswers()
    {
        StandInFit standIn({{withCouplerPoint(3, 2), 0.01, CrankMotion::FullTurn, 360, 34, 2.8, {}},
                            {withCouplerPoint(4, 4), 0.02, CrankMotion::FullTurn, 360, 41, 3.5, {}}});
        const std::vector<QPointF> known = onKnownCurve();
        const std::vector<QPointF> elsewhere{{0, 0}, {2, 0.5}, {1, 3}, {-1, 1}};
        LinkageFile opened = linkageFileOf(FullTurnDimensions, {});
        opened.fit = LinkageFilePoints{{}, {}, 0.5, 0.25};
        for (const QPointF& p : elsewhere)
            opened.fit->points.push_back({p.x(), p.y()});
        const QString linkagePath = fileWith(folder, "elsewhere.kelvara",
                                             QByteArray::fromStdString(writeLinkageFile(opened).bytes));
        struct Shown {
            std::vector<QPointF> points;
            int answers;
            int chosen;
            bool usable;
            bool fullTurn;
        };
        std::vector<Shown> shown;
        const auto look = [&](FitDialog& d) {
            shown.push_back({d.plot().points(), answerTable(d)->rowCount(), answerTable(d)->currentRow(),
                             button(d, "Use")->isEnabled(),
                             control<QCheckBox>(d, "Crank turns fully")->isChecked()});
        };
        FreshPages fresh;
        auto& [records, pages] = fresh;
        {
            const ChosenFile chosen(timedPointsFile(folder, "timed.csv", known, KnownDegrees));
            quorvel1 page(records, pages);
            QPointer<FitDialog> dialog;
            ModalScript script;
            script.setPatience(20000);
            script
                .on<quorvel1>(
                    "input page",
                    [&](quorvel1& p) { menuItem(p, QStringLiteral("&Fit to points..."))->trigger(); })
                .on<FitDialog>("dialog",
                               [&](FitDialog& d) {
                                   dialog = &d;
                                   QTest::mouseClick(button(d, "Load points..."), Qt::LeftButton);
                                   clickCheckBox(control<QCheckBox>(d, "Crank turns fully"));
                                   QTest::mouseClick(button(d, "Fit"), Qt::LeftButton);
                               })
                .then(
                    "answers", [&] { return dialog && button(*dialog, "Use")->isEnabled(); },
                    [&] {
                        QTableWidget* table = answerTable(*dialog);
                        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                                          table->visualRect(table->model()->index(1, 0)).center());
                        look(*dialog);
                        QTest::keyClick(dialog, Qt::Key_Escape);
                    })
                .then(
                    "closed", [&] { return !dialog; },
                    [&] { menuItem(page, QStringLiteral("&Fit to points..."))->trigger(); })
                .then(
                    "reopened", [&] { return topPageOf<FitDialog>() != nullptr; },
                    [&] {
                        dialog = topPageOf<FitDialog>();
                        look(*dialog);
                        QTest::mouseClick(button(*dialog, "Use"), Qt::LeftButton);
                    })
                .then(
                    "used", [&] { return !dialog; }, [&] { escapeDiscardingWork(page); });
            script.start();
            page.doModal();
            QVERIFY2(script.finished(), qPrintable(script.stuckAt()));
        }
        // Use took the chosen answer with the points as loaded, crank angles and all.
        QVERIFY(records.fitGiven);
        QCOMPARE(records.fitGiven->points.size(), known.size());
        QCOMPARE(records.fitGiven->points[2].x, known[2].x());
        QCOMPARE(records.fitGiven->crankDegrees, KnownDegrees);
        QCOMPARE(records.fitGiven->originX, standIn.given.answers[1].originX);
        {
            const ChosenFile chosen(linkagePath);
            records.pageMode = PageMode::Returning;
            quorvel1 page(records, pages);
            QPointer<FitDialog> dialog;
            ModalScript script;
            script
                .on<quorvel1>(
                    "next input page",
                    [&](quorvel1& p) { menuItem(p, QStringLiteral("&Fit to points..."))->trigger(); })
                .on<FitDialog>("dialog on the next page",
                               [&](FitDialog& d) {
                                   dialog = &d;
                                   look(d);
                                   QTest::keyClick(&d, Qt::Key_Escape);
                               })
                .then(
                    "closed", [&] { return !dialog; },
                    [&] {
                        menuItem(page, QStringLiteral("&Open linkage..."))->trigger();
                        menuItem(page, QStringLiteral("&Fit to points..."))->trigger();
                    })
                .then(
                    "dialog after Open", [&] { return topPageOf<FitDialog>() != nullptr; },
                    [&] {
                        dialog = topPageOf<FitDialog>();
                        look(*dialog);
                        QTest::keyClick(dialog, Qt::Key_Escape);
                    })
                .then(
                    "closed again", [&] { return !dialog; }, [&] { escapeDiscardingWork(page); });
            script.start();
            page.doModal();
            QVERIFY2(script.finished(), qPrintable(script.stuckAt()));
        }
        QCOMPARE(shown.size(), std::size_t(4));
        for (std::size_t k = 0; k < 3; ++k) {
            QCOMPARE(shown[k].points, known);
            QCOMPARE(shown[k].answers, 2);
            QCOMPARE(shown[k].chosen, 1);
            QVERIFY(shown[k].usable);
            QVERIFY(!shown[k].fullTurn);
        }
        // The opened file's points, no answer of them yet, and what was asked as it was left.
        QCOMPARE(shown[3].points, elsewhere);
        QCOMPARE(shown[3].answers, 0);
        QVERIFY(!shown[3].usable);
        QVERIFY(!shown[3].fullTurn);
    }
};

QUORVEL_GUI_TEST_MAIN(FitDialogTest)
#include "fit_dialog_test.moc"
