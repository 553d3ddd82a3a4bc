// The animation page's Forces window and force arrows as a user drives them on the offscreen
// platform: opened from the window menu beside the Kinematics window, its named plots and summary,
// a field typed in, a dragged joint and its Undo followed at once, the CSV export; the arrows off
// until their menu item is checked, then drawn at the joints.
#include <QApplication>
#include <QChartView>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <memory>

#include "animation/forces_window.h"
#include "animation/kinematics_window.h"
#include "animation/quorvel_animation.h"
#include "animation_fixtures.h"
#include "app/application_pages.h"
#include "files/forces_csv.h"
#include "model/motion.h"
#include "platform/file_choice.h"
#include "records/process_records.h"
#include "tests/support/gui_kit.h"

using namespace fixtures;
using namespace testkit;
using Page = quorvel_animation;

namespace {

struct ChosenFile {
    QString path;
    platform::FileChooser before = platform::saveFileChooser();
    ChosenFile()
    {
        platform::saveFileChooser() = [this](const platform::FileQuestion&) { return path; };
    }
    ~ChosenFile() { platform::saveFileChooser() = before; }
};

QAction* menuItem(Page& page, const QString& text)
{
    for (QAction* action : page.systemMenu()->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Opens the page's window menu from the keyboard and clicks the item with this text.
void chooseFromWindowMenu(Page& page, const QString& text)
{
    QTest::keyClick(&page, Qt::Key_F10, Qt::ShiftModifier);
    QMenu* menu = page.systemMenu();
    QVERIFY(menu && menu->isVisible());
    QAction* action = menuItem(page, text);
    QVERIFY2(action, qPrintable(text));
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
}

template <class Window> Window* shown()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<Window*>(widget); window && window->isVisible())
            return window;
    }
    return nullptr;
}

// The forces the model's rows have for the records' inputs, bit for bit with the window's.
bool showsForcesOf(const ForcesWindow& window, const ProcessRecords& records)
{
    const Forces now = analyseForces(records.model, analyseKinematics(records.model), records.forceInputs);
    const Forces& drawn = window.forces();
    return drawn.rows.size() == now.rows.size() && !now.rows.empty()
        && std::memcmp(drawn.rows.data(), now.rows.data(), now.rows.size() * sizeof(RowForces)) == 0;
}

QDoubleSpinBox* field(ForcesWindow& window, const QString& name)
{
    for (auto* box : window.findChildren<QDoubleSpinBox*>()) {
        if (box->accessibleName() == name)
            return box;
    }
    return nullptr;
}

// Pixels of the arrows' colour within `radius` of a point of the page's picture.
int arrowPixelsNear(const QImage& image, QPointF centre, int radius)
{
    int count = 0;
    for (int y = int(centre.y()) - radius; y <= int(centre.y()) + radius; ++y) {
        for (int x = int(centre.x()) - radius; x <= int(centre.x()) + radius; ++x) {
            if (!image.rect().contains(x, y))
                continue;
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - 150) < 30 && c.green() < 60 && std::abs(c.blue() - 170) < 30)
                ++count;
        }
    }
    return count;
}

}  // namespace

class ForcesWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ProcessRecords> records;
    std::unique_ptr<ApplicationPages> pages;

    void run(const std::function<void(Page&)>& action)
    {
        submit(*records, DefaultDimensions);
        Page page(*records, *pages);
        ModalScript script;
        script.on<Page>("the animation page", [&](Page& p) {
            QVERIFY(QTest::qWaitForWindowExposed(&p));
            QVERIFY(QTest::qWaitForWindowActive(&p));
            p.grab();
            action(p);
            if (!p.isEnded())
                escapeDiscardingWork(p);
        });
        script.start();
        page.doModal();
        QVERIFY(!script.timedOut());
        QVERIFY(script.finished());
    }

private slots:
    void init()
    {
        records = std::make_unique<ProcessRecords>();
        pages = std::make_unique<ApplicationPages>(*records);
    }
    void cleanup() { verifyNoWindowLeft(); }

    void windowFollowsFieldsDragUndoAndExports()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        ChosenFile chosen;
        QByteArray exported, expected;
        run([&](Page& page) {
            QVERIFY(menuItem(page, QStringLiteral("F&orces...")));
            QVERIFY(!shown<ForcesWindow>());
            chooseFromWindowMenu(page, QStringLiteral("&Kinematics..."));
            QVERIFY(shown<KinematicsWindow>());
            chooseFromWindowMenu(page, QStringLiteral("F&orces..."));
            QPointer<ForcesWindow> window = shown<ForcesWindow>();
            QVERIFY(window);
            QCOMPARE(window->windowTitle(), QStringLiteral("Forces"));
            QVERIFY(QTest::qWaitForWindowExposed(window));
            // Beside the page, not over it (beside the Kinematics window where the screen has room).
            QVERIFY(window->frameGeometry().left() > page.frameGeometry().left());
            QStringList names;
            for (QChartView* view : window->findChildren<QChartView*>())
                names << view->accessibleName();
            QCOMPARE(names, QStringList({"Motor torque", "Largest joint forces"}));
            QVERIFY(showsForcesOf(*window, *records));
            QCOMPARE(int(window->plottedJoints().size()), PlottedJointCount);
            QCOMPARE(window->plottedJoints().front(), window->forces().summary.jointForcePeakJoint);
            auto* summary = window->findChild<QLabel*>();
            QVERIFY(summary);
            for (const char* unit : {" N m at ", " W ", " N at joint "})
                QVERIFY2(summary->text().contains(QLatin1String(unit)), qPrintable(summary->text()));
            QCOMPARE(window->markerAngleDeg(), 0.0);

            // A load typed into its field: the forces follow at Enter.
            QDoubleSpinBox* loadY = field(*window, QStringLiteral("Load at joint 8, y (N)"));
            QVERIFY(loadY);
            const double torqueBefore = window->forces().rows[5].torque;
            loadY->selectAll();
            QTest::keyClicks(loadY, QStringLiteral("-20"));
            QTest::keyClick(loadY, Qt::Key_Return);
            QCOMPARE(records->forceInputs.loadY, -20.0);
            QVERIFY(window->forces().rows[5].torque != torqueBefore);
            QVERIFY(showsForcesOf(*window, *records));
            const Forces loaded = window->forces();

            // A dragged joint: the window shows the new linkage's forces after the frame.
            // The page takes the keys again, as a click on it would give them back.
            page.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&page));
            QTest::keyClick(page.windowHandle(), Qt::Key_D, Qt::ControlModifier);
            QVERIFY(menuItem(page, QStringLiteral("Drag &joints"))->isChecked());
            const DimensionSet before = assembledDimensions(records->model);
            const QPoint joint5 = jointInFrame(records->model, records->view, 5).toPoint();
            drag(page, joint5, joint5 + QPoint(6, -4));
            page.grab();
            QVERIFY(assembledDimensions(records->model).d != before.d);
            QVERIFY(showsForcesOf(*window, *records));
            QVERIFY(window->forces().rows.size() != loaded.rows.size()
                    || window->forces().rows[5].torque != loaded.rows[5].torque);
            // Undo: the forces of the linkage before the drag again.
            QTest::keyClick(page.windowHandle(), Qt::Key_Z, Qt::ControlModifier);
            page.grab();
            QVERIFY(showsForcesOf(*window, *records));
            QCOMPARE(window->forces().rows.size(), loaded.rows.size());
            QCOMPARE(window->forces().rows[5].torque, loaded.rows[5].torque);

            // Export CSV... writes what `quorvel curve --forces --load 0,-20` writes for these rows.
            QPushButton* exportButton = nullptr;
            for (auto* button : window->findChildren<QPushButton*>())
                if (button->text() == QStringLiteral("Export CSV..."))
                    exportButton = button;
            QVERIFY(exportButton);
            chosen.path = folder.filePath(QStringLiteral("forces.csv"));
            QTest::mouseClick(exportButton, Qt::LeftButton);
            QFile file(chosen.path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            exported = file.readAll();
            const Kinematics kinematics = analyseKinematics(records->model);
            expected = QByteArray::fromStdString(forcesCsv(
                records->model, kinematics, analyseForces(records->model, kinematics, records->forceInputs)));

            // Escape closes it and leaves the page running.
            QTest::keyClick(window, Qt::Key_Escape);
            QTRY_VERIFY(window.isNull());
            QVERIFY(page.isVisible() && !page.isEnded());
        });
        QVERIFY(!expected.isEmpty());
        QCOMPARE(exported, expected);
        QVERIFY(!records->forcesWindowOpen);
    }

    // A page left with both windows open: the next one opens them again once it runs, the Forces
    // window with the forces of its own rows, and notes them open again when it ends.
    void windowsOpenAgainOnTheNextPage()
    {
        records->kinematicsWindowOpen = true;
        records->forcesWindowOpen = true;
        Page page(*records, *pages);
        ModalScript script;
        // The windows opened take the activation: the step waits for them, not for the page.
        script.then(
            "both windows open", [] { return shown<KinematicsWindow>() && shown<ForcesWindow>(); },
            [&] {
                QVERIFY(showsForcesOf(*shown<ForcesWindow>(), *records));
                page.activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(&page));
                escapeDiscardingWork(page);
            });
        script.start();
        page.doModal();
        QVERIFY(!script.timedOut());
        QVERIFY(script.finished());
        QVERIFY(records->kinematicsWindowOpen);
        QVERIFY(records->forcesWindowOpen);
    }

    // Off on a new page; checked, an arrow starts at each joint that carries a force.
    void arrowsOnlyWhenChecked()
    {
        run([&](Page& page) {
            QAction* arrows = menuItem(page, QStringLiteral("Force arro&ws"));
            QVERIFY(arrows && arrows->isCheckable() && !arrows->isChecked());
            const QImage before = page.grab().toImage();
            for (int joint = 1; joint <= ForceJointCount; ++joint)
                QCOMPARE(arrowPixelsNear(before, jointInFrame(records->model, records->view, joint), 12), 0);

            chooseFromWindowMenu(page, QStringLiteral("Force arro&ws"));
            QVERIFY(arrows->isChecked());
            const QImage after = page.grab().toImage();
            // Gravity loads every joint of the default linkage at its first row.
            for (int joint = 1; joint <= ForceJointCount; ++joint)
                QVERIFY2(arrowPixelsNear(after, jointInFrame(records->model, records->view, joint), 12) > 0,
                         qPrintable(QStringLiteral("joint %1").arg(joint)));
        });
    }
};

QUORVEL_GUI_TEST_MAIN(ForcesWindowTest)
#include "forces_window_test.moc"
