// The points a linkage was fitted to travel with it through its file: opened from the menu or the
// command line, the animation page shows them with their largest distance; Save on either page
// writes them back, with joint 1's place among them as a drag of joint 1 leaves it; a linkage
// clicked anew leaves them behind.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "animation/frame_renderer.h"
#include "animation/quorvel_animation.h"
#include "app/application_pages.h"
#include "files/linkage_file.h"
#include "input/quorvel1.h"
#include "model/motion.h"
#include "platform/file_choice.h"
#include "records/view.h"
#include "tests/support/fit_points_seen.h"
#include "tests/support/gui_kit.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

using namespace testkit;

namespace {

const DimensionSet FullTurn{1, 4, 4, 4, 3, 3, 0, 4, 3, 2, 3, 6, 2};

// How far above the curve the points lie: the largest distance the page should measure.
constexpr double Shift = 0.25;

// A file as `quorvel fit -o` writes one: the linkage and twelve points along its coupler curve,
// each Shift above it, given in a frame where joint 1 sits at (originX, originY).
LinkageFile fittedFile(double originX, double originY, bool timed)
{
    auto model = std::make_unique<LinkageModel>();
    sweepLinkage(*model, FullTurn, InputSketch{}, OpeningStepPosition);
    const int rows = solvedSteps(*model);
    LinkageFile file = linkageFileOf(FullTurn, InputSketch{});
    file.fit = LinkageFilePoints{{}, {}, originX, originY};
    for (int k = 0; k < 12; ++k) {
        const int row = k * rows / 12;
        file.fit->points.push_back({model->pointX[row][CouplerPointSlot] + originX,
                                    model->pointY[row][CouplerPointSlot] + Shift + originY});
        if (timed)
            file.fit->crankDegrees.push_back(30.0 * k);
    }
    return file;
}

QString writtenFile(const QTemporaryDir& folder, const QString& name, const LinkageFile& linkage)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    const LinkageFileWriting written = writeLinkageFile(linkage);
    if (!written.error.empty() || !file.open(QIODevice::WriteOnly))
        return {};
    file.write(QByteArray::fromStdString(written.bytes));
    return path;
}

std::optional<LinkageFile> readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    return readLinkageFile(std::string_view(bytes.constData(), std::size_t(bytes.size()))).file;
}

// The file dialogs answer with the next of the given paths, as a user choosing each in turn.
struct ChosenFiles {
    std::deque<QString> paths;
    platform::FileChooser openBefore = platform::openFileChooser();
    platform::FileChooser saveBefore = platform::saveFileChooser();
    explicit ChosenFiles(std::deque<QString> chosen) : paths(std::move(chosen))
    {
        const auto answer = [this](const platform::FileQuestion&) {
            if (paths.empty())
                return QString();
            QString next = paths.front();
            paths.pop_front();
            return next;
        };
        platform::openFileChooser() = answer;
        platform::saveFileChooser() = answer;
    }
    ~ChosenFiles()
    {
        platform::openFileChooser() = openBefore;
        platform::saveFileChooser() = saveBefore;
    }
    ChosenFiles(const ChosenFiles&) = delete;
    ChosenFiles& operator=(const ChosenFiles&) = delete;
};

// Ctrl and a key where the keyboard is: a field of the input page, or the animation page.
void pressCtrl(QWidget& page, Qt::Key key)
{
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &page;
    QTest::keyClick(target, key, Qt::ControlModifier);
}

// The line under the view that states the largest distance is written in the points' green.
bool distanceLineShown(const QImage& seen, const ViewState& view)
{
    int green = 0;
    for (int y = view.viewHeight - 40; y < view.viewHeight - 20; ++y)
        for (int x = 8; x < view.viewWidth / 2; ++x) {
            const QRgb pixel = seen.pixel(x, y);
            green += qGreen(pixel) > qRed(pixel) + 60 && qGreen(pixel) > qBlue(pixel) + 60;
        }
    return green > 50;
}

// Whether any of the points' green reaches past the view into the controls beside it.
bool greenPastView(const QImage& seen, const ViewState& view)
{
    for (int y = 0; y < std::min(seen.height(), view.viewHeight); ++y)
        for (int x = view.viewWidth; x < seen.width(); ++x) {
            const QRgb pixel = seen.pixel(x, y);
            if (qGreen(pixel) > qRed(pixel) + 60 && qGreen(pixel) > qBlue(pixel) + 60)
                return true;
        }
    return false;
}

// What the animation page showed of the points.
struct PointsSeen {
    std::vector<FitPoint> points;
    double distance = 0;
    bool crosses = false;
    bool distanceLine = false;
    bool pastView = false;
};

PointsSeen pointsSeen(quorvel_animation& page, const ProcessRecords& records)
{
    const QImage seen = page.grab().toImage();
    PointsSeen shown{records.fitPoints, page.fitPointsDistance(), !records.fitPoints.empty(),
                     distanceLineShown(seen, records.view), greenPastView(seen, records.view)};
    for (const FitPoint& p : records.fitPoints)
        shown.crosses = shown.crosses && crossAt(seen, records.view, p);
    return shown;
}

void expectPointsNear(const std::vector<FitPoint>& actual, const std::vector<FitPoint>& expected)
{
    QCOMPARE(actual.size(), expected.size());
    for (std::size_t k = 0; k < actual.size(); ++k) {
        QVERIFY2(std::abs(actual[k].x - expected[k].x) < 1e-12
                     && std::abs(actual[k].y - expected[k].y) < 1e-12,
                 qPrintable(QStringLiteral("point %1").arg(k)));
    }
}

// Runs an input page on the records (opening records.startupLinkage as the command line does),
// lets `onInput` act on it once the linkage is in, submits it, and lets `onAnimation` act on the
// animation page before it ends.
void runPages(ProcessRecords& records, const std::function<void(quorvel1&)>& onInput,
              const std::function<bool()>& linkageIn,
              const std::function<void(quorvel_animation&)>& onAnimation)
{
    records.pageMode = PageMode::Fresh;
    ApplicationPages pages(records);
    ModalScript script;
    script.on<quorvel1>("input page", [&](quorvel1& input) { onInput(input); })
        .then(
            "linkage in", [&] { return topPageOf<quorvel1>() && linkageIn(); },
            [&] { clickControl(topPageOf<quorvel1>(), quorvel1::IDC_submit); })
        .on<quorvel_animation>("animation page", [&](quorvel_animation& animation) {
            onAnimation(animation);
            escapeDiscardingWork(animation);
        });
    script.start();
    platform::PageDriver::run(pages.input());
    QVERIFY2(script.finished(), qPrintable(script.stuckAt()));
    QVERIFY(!script.timedOut());
}

}  // namespace

class FitPointsKeptTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder;

private slots:
    void initTestCase()
    {
        QVERIFY(folder.isValid());
        prepareApplication();
    }
    void cleanup() { verifyNoWindowLeft(); }

    // The file of a fit, opened by Open linkage... or named on the command line: after Submit
    // the page shows its points where the fit put them, each Shift from the curve, and says so.
    void openedFitShowsItsPointsAndDistance_data()
    {
        QTest::addColumn<bool>("fromCommandLine");
        QTest::newRow("Open linkage...") << false;
        QTest::newRow("command line") << true;
    }
    void openedFitShowsItsPointsAndDistance()
    {
        QFETCH(bool, fromCommandLine);
        const LinkageFile fitted = fittedFile(100.25, -50.5, false);
        const QString path = writtenFile(folder, "fitted.kelvara", fitted);
        ChosenFiles chosen({path});
        ProcessRecords records;
        if (fromCommandLine)
            records.startupLinkage = path;
        PointsSeen shown;
        runPages(
            records,
            [&](quorvel1& input) {
                if (!fromCommandLine)
                    pressCtrl(input, Qt::Key_O);
            },
            [&] { return !records.fitPoints.empty(); },
            [&](quorvel_animation& page) { shown = pointsSeen(page, records); });

        std::vector<FitPoint> expected;
        for (const CurvePoint& p : fitted.fit->points)
            expected.push_back({p.x - 100.25, p.y + 50.5});
        expectPointsNear(shown.points, expected);
        QVERIFY(shown.crosses);
        QVERIFY(shown.distanceLine);
        QVERIFY(!shown.pastView);
        QVERIFY2(shown.distance > 0.5 * Shift && shown.distance <= Shift * (1 + 1e-9),
                 qPrintable(QString::number(shown.distance)));
    }

    // Save on the input page writes the points as they came, crank angles and all; Save on the
    // animation page after a drag of joint 1 writes joint 1's new place among them, and that file
    // opens onto the same picture and distance. Clicked anew, the linkage saves without them; the
    // click undone, they are back.
    void saveAndOpenKeepThePoints()
    {
        const LinkageFile fitted = fittedFile(-3.5, 7.125, true);
        const QString opened = writtenFile(folder, "timed.kelvara", fitted);
        const QString fromInput = folder.filePath("from-input.kelvara");
        const QString fromAnimation = folder.filePath("from-animation.kelvara");
        PointsSeen dragged;
        {
            ChosenFiles chosen({opened, fromInput, fromAnimation});
            ProcessRecords records;
            runPages(
                records,
                [&](quorvel1& input) {
                    pressCtrl(input, Qt::Key_O);
                    pressCtrl(input, Qt::Key_S);
                },
                [&] { return QFile::exists(fromInput); },
                [&](quorvel_animation& page) {
                    page.grab();
                    QTest::keyClick(page.windowHandle(), Qt::Key_D, Qt::ControlModifier);
                    const QPoint pivot = jointInFrame(records.model, records.view, 1).toPoint();
                    pressAt(page, pivot);
                    QTest::mouseMove(page.windowHandle(), pivot + QPoint(20, -12));
                    releaseAt(page, pivot + QPoint(20, -12));
                    dragged = pointsSeen(page, records);
                    QTest::keyClick(page.windowHandle(), Qt::Key_S, Qt::ControlModifier);
                });
        }
        const std::optional<LinkageFile> savedInput = readFile(fromInput);
        QVERIFY(savedInput && savedInput->fit);
        QVERIFY(*savedInput->fit == *fitted.fit);

        const std::optional<LinkageFile> savedAnimation = readFile(fromAnimation);
        QVERIFY(savedAnimation && savedAnimation->fit);
        const LinkageFilePoints& moved = *savedAnimation->fit;
        QCOMPARE(moved.crankDegrees, fitted.fit->crankDegrees);
        QVERIFY(
            moved.points.size() == fitted.fit->points.size()
            && std::equal(moved.points.begin(), moved.points.end(), fitted.fit->points.begin(),
                          [](const CurvePoint& a, const CurvePoint& b) { return a.x == b.x && a.y == b.y; }));
        // Right and up on the page is right and up among the points.
        QVERIFY(moved.originX > fitted.fit->originX && moved.originY > fitted.fit->originY);
        QVERIFY(dragged.crosses);
        QVERIFY(dragged.distance > Shift);

        PointsSeen reopened;
        {
            ProcessRecords records;
            records.startupLinkage = fromAnimation;
            runPages(
                records, [](quorvel1&) {}, [&] { return !records.fitPoints.empty(); },
                [&](quorvel_animation& page) { reopened = pointsSeen(page, records); });
        }
        expectPointsNear(reopened.points, dragged.points);
        QVERIFY(reopened.crosses);
        QVERIFY(std::abs(reopened.distance - dragged.distance) <= 1e-9 * dragged.distance);

        // A click starts a linkage of its own: the fit's points are no longer its.
        const QString clicked = folder.filePath("clicked.kelvara");
        {
            ChosenFiles chosen({opened, clicked});
            ProcessRecords records;
            records.pageMode = PageMode::Fresh;
            ApplicationPages pages(records);
            quorvel1 page(records, pages);
            runPage<quorvel1>(page, [&](quorvel1& input) {
                pressCtrl(input, Qt::Key_O);
                QVERIFY(records.fitGiven);
                clickControl(input, quorvel1::IDC_clear);
                clickAt(input, QPoint(40, 200));
                QVERIFY(!records.fitGiven);
                // Undone, the click gives the points back whole, origin and crank angles too.
                pressCtrl(input, Qt::Key_Z);
                QVERIFY(records.fitGiven && *records.fitGiven == *fitted.fit);
                clickAt(input, QPoint(40, 200));
                pressCtrl(input, Qt::Key_S);
            });
        }
        const std::optional<LinkageFile> savedClicked = readFile(clicked);
        QVERIFY(savedClicked);
        QVERIFY(!savedClicked->fit);
    }
};

QUORVEL_GUI_TEST_MAIN(FitPointsKeptTest)
#include "fit_points_kept_test.moc"
