// "Fit to points" on the offscreen platform, reached from the input page's window menu: points
// loaded, clicked and removed, a fit on its worker thread with its progress and preview, Stop,
// and Use filling the input page as Open linkage... would.
#include <QAccessible>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <numbers>

#include "files/linkage_file.h"
#include "input/fit_dialog.h"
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
                "dialog closed", [&] { return !dialog; }, [&] { QTest::keyClick(&page, Qt::Key_Escape); });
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
        QCOMPARE(heard->text(QAccessible::Description), QStringLiteral("%1 points").arg(fit::MaxTargetPoints));
        QTest::mouseClick(&dialog.plot(), Qt::LeftButton, {}, QPoint(300, 300));
        QCOMPARE(dialog.plot().points().size(), std::size_t(fit::MaxTargetPoints));
        QCOMPARE(status->text(), QStringLiteral("A fit takes at most %1 points: the click is not added.")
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
                          [&](quorvel1& p) { menuItem(p, QStringLiteral("&Fit to points..."))->trigger(); })
            .on<FitDialog>("dialog",
                           [&](FitDialog& d) {
                               dialog = &d;
                               clickZigzag(d);
                               threadsBefore = threadCount();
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
};

QUORVEL_GUI_TEST_MAIN(FitDialogTest)
#include "fit_dialog_test.moc"
