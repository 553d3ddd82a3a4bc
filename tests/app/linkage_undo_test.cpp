// Undo and redo of the entered linkage through real events: on the input page its clicks, Clear
// and a committed field; on the animation page finished drags; and Back carrying a dragged
// linkage to the input page, where its steps can be undone as well.
#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include "animation/frame_renderer.h"
#include "animation/quorvel_animation.h"
#include "files/linkage_file.h"
#include "input/quorvel1.h"
#include "tests/app/first_pages.h"
#include "tests/support/figure.h"
#include "tests/support/fresh_pages.h"
#include "tests/support/gui_kit.h"

#include <cstring>
#include <vector>

using namespace testkit;

namespace {

constexpr int DimensionFields[13]
    = {quorvel1::IDC_s3_1,  quorvel1::IDC_s3_2,  quorvel1::IDC_s3_3, quorvel1::IDC_s3_4, quorvel1::IDC_s3_5,
       quorvel1::IDC_s3_6,  quorvel1::IDC_s3_7,  quorvel1::IDC_s3_8, quorvel1::IDC_s3_9, quorvel1::IDC_s3_10,
       quorvel1::IDC_s3_11, quorvel1::IDC_s3_12, quorvel1::IDC_s3_13};

// What the input page shows: its fields, the sketch it holds and the picture of it.
struct InputSeen {
    QStringList fields;
    InputSketch sketch{};
    QImage picture;
};

InputSeen inputSeen(quorvel1& page, const ProcessRecords& records)
{
    InputSeen seen;
    for (int id : DimensionFields)
        seen.fields << page.edit(id)->text();
    seen.sketch = records.sketch;
    // The sketch area only: the fields' caret blinks.
    const int side = records.sketch.inputAreaSize;
    seen.picture = page.grab().toImage().copy(0, 0, side, side + 20);
    return seen;
}

void compareSeen(const InputSeen& actual, const InputSeen& expected)
{
    QCOMPARE(actual.fields, expected.fields);
    QCOMPARE(actual.sketch.clickCount, expected.sketch.clickCount);
    QVERIFY(std::memcmp(&actual.sketch, &expected.sketch, sizeof actual.sketch) == 0);
    QVERIFY(actual.picture == expected.picture);
}

// Chooses a window-menu item by its access letter, as the keyboard does after Shift+F10; a
// disabled item leaves the menu open, and Escape closes it.
void chooseFromMenu(platform::Page& page, Qt::Key letter)
{
    QTest::keyClick(&page, Qt::Key_F10, Qt::ShiftModifier);
    QMenu* menu = page.systemMenu();
    QTRY_VERIFY(menu->isVisible());
    QTest::keyClick(menu, letter);
    if (menu->isVisible())
        QTest::keyClick(menu, Qt::Key_Escape);
    QTRY_VERIFY(!menu->isVisible());
}

QString menuText(platform::Page& page, const QString& startingWith)
{
    for (QAction* action : page.systemMenu()->actions()) {
        QString text = action->text();
        text.remove(QLatin1Char('&'));
        if (text.startsWith(startingWith))
            return text;
    }
    return {};
}

// What the animation page shows of its linkage.
struct FrameSeen {
    QImage frame;
    DimensionSet dimensions{};
};

FrameSeen frameSeen(quorvel_animation& page, const ProcessRecords& records)
{
    page.grab();
    return {records.view.surface.copy(), assembledDimensions(records.model)};
}

void dragJoint(quorvel_animation& page, const ProcessRecords& records, int joint, QPoint by)
{
    const QPoint from = jointInFrame(records.model, records.view, joint).toPoint();
    pressAt(page, from);
    QTest::mouseMove(page.windowHandle(), from + by);
    releaseAt(page, from + by);
}

}  // namespace

class LinkageUndoTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { verifyNoWindowLeft(); }

    // After the eight clicks of the figure, Clear and an edit of a (steps 1 to 10 from the fresh
    // page, step 0), a sequence of Undo (u) and Redo (r) leaves the page as it was after `shows`.
    void inputPageStepsUndoAndRedo_data()
    {
        QTest::addColumn<QString>("sequence");
        QTest::addColumn<int>("shows");
        QTest::newRow("edit undone") << "u" << 9;
        QTest::newRow("Clear undone") << "uu" << 8;
        QTest::newRow("last click undone") << "uuu" << 7;
        QTest::newRow("back to the fresh page") << "uuuuuuuuuu" << 0;
        QTest::newRow("more undos than steps") << "uuuuuuuuuuuu" << 0;
        QTest::newRow("undo and redo") << "uuur" << 8;
        QTest::newRow("all undone and redone") << "uuuuuuuuuurrrrrrrrrr" << 10;
        QTest::newRow("redo with nothing undone") << "r" << 10;
    }
    void inputPageStepsUndoAndRedo()
    {
        QFETCH(QString, sequence);
        QFETCH(int, shows);
        FreshPages fresh;
        auto& [records, pages] = fresh;
        quorvel1 page(records, pages);
        runPage(page, [&](quorvel1& input) {
            std::vector<InputSeen> steps{inputSeen(input, records)};
            for (const QPoint joint : Figure) {
                clickAt(input, joint);
                steps.push_back(inputSeen(input, records));
            }
            clickControl(input, quorvel1::IDC_clear);
            steps.push_back(inputSeen(input, records));
            typeInto(input.edit(quorvel1::IDC_s3_1), QStringLiteral("7"));
            QTest::keyClick(input.edit(quorvel1::IDC_s3_1), Qt::Key_Tab);
            steps.push_back(inputSeen(input, records));
            QCOMPARE(menuText(input, QStringLiteral("Undo")), QStringLiteral("Undo edit of a"));

            for (const QChar step : sequence)
                chooseFromMenu(input, step == QLatin1Char('u') ? Qt::Key_U : Qt::Key_D);
            compareSeen(inputSeen(input, records), steps[std::size_t(shows)]);
        });
    }

    // A field always has the keyboard on the input page; the undo keys still reach the linkage,
    // not the field's text.
    void undoKeysReachTheLinkageFromAField()
    {
        FreshPages fresh;
        auto& [records, pages] = fresh;
        quorvel1 page(records, pages);
        runPage(page, [&](quorvel1& input) {
            for (const QPoint joint : Figure)
                clickAt(input, joint);
            clickControl(input, quorvel1::IDC_clear);
            QLineEdit* a = input.edit(quorvel1::IDC_s3_1);
            a->setFocus();
            QTRY_VERIFY(a->hasFocus());
            const struct {
                QKeyCombination key;
                int clicks;  // what the sketch then holds
            } keys[] = {{Qt::CTRL | Qt::Key_Z, JointCount}, {Qt::CTRL | Qt::SHIFT | Qt::Key_Z, 0},
                        {Qt::CTRL | Qt::Key_Z, JointCount}, {Qt::CTRL | Qt::Key_Y, 0},
                        {Qt::CTRL | Qt::Key_Z, JointCount}, {Qt::CTRL | Qt::Key_Z, JointCount - 1}};
            for (const auto& step : keys) {
                QTest::keyClick(a, step.key.key(), step.key.keyboardModifiers());
                QCOMPARE(records.sketch.clickCount, step.clicks);
                QVERIFY(a->hasFocus());
            }
            QCOMPARE(menuText(input, QStringLiteral("Redo")), QStringLiteral("Redo click of joint 8"));
        });
    }

    // A linkage whose dimensions carry more digits than a field shows (a fit's, an opened file's):
    // leaving its fields makes no step, Undo gets back past it, and Submit, a drag and Back keep it
    // bit for bit and record only the drag.
    void fieldsLeftUnchangedRecordNothingAndKeepEveryBit()
    {
        FreshPages fresh;
        auto& [records, pages] = fresh;
        InputSketch figure{};
        for (int k = 0; k < JointCount; ++k) {
            figure.clickX[k + 1] = Figure[std::size_t(k)].x();
            figure.clickY[k + 1] = Figure[std::size_t(k)].y();
        }
        figure.clickCount = JointCount;
        DimensionSet exact = dimensionsFromSketch(figure);
        exact.a *= 1 + 1e-15;  // 17 digits, one bit or so from what the field shows
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("fitted.kelvara"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray::fromStdString(writeLinkageFile(linkageFileOf(exact, figure)).bytes));
        }
        const auto sameBits
            = [](const DimensionSet& x, const DimensionSet& y) { return std::memcmp(&x, &y, sizeof x) == 0; };
        ModalScript script;
        script.on<quorvel1>("the file opened, its fields left", [&](quorvel1& input) {
            QVERIFY(input.openLinkage(path));
            QLineEdit* a = input.edit(quorvel1::IDC_s3_1);
            for (int round = 0; round < 3; ++round) {
                a->setFocus();
                QTest::keyClick(a, Qt::Key_Tab);
                QTRY_VERIFY(!a->hasFocus());
            }
            QCOMPARE(menuText(input, QStringLiteral("Undo")), QStringLiteral("Undo Open linkage"));
            chooseFromMenu(input, Qt::Key_U);
            QCOMPARE(input.dimensionSet().a, DefaultDimensions.a);
            QCOMPARE(menuText(input, QStringLiteral("Redo")), QStringLiteral("Redo Open linkage"));
            chooseFromMenu(input, Qt::Key_D);
            QVERIFY(sameBits(input.dimensionSet(), exact));
            clickControl(input, quorvel1::IDC_submit);
        });
        script.on<quorvel_animation>("a drag", [&](quorvel_animation& page) {
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            QVERIFY(sameBits(assembledDimensions(records.model), exact));
            QTest::keyClick(page.windowHandle(), Qt::Key_D, Qt::ControlModifier);
            dragJoint(page, records, 2, {6, -5});
            clickControl(page, quorvel_animation::IDC_back);
        });
        script.on<quorvel1>("Back, the menu opened", [&](quorvel1& input) {
            QVERIFY(QTest::qWaitForWindowExposed(&input));
            const DimensionSet dragged = input.dimensionSet();
            QCOMPARE(menuText(input, QStringLiteral("Undo")), QStringLiteral("Undo drag of joint 2"));
            chooseFromMenu(input, Qt::Key_U);
            QVERIFY(sameBits(input.dimensionSet(), exact));
            QCOMPARE(menuText(input, QStringLiteral("Undo")), QStringLiteral("Undo Open linkage"));
            QCOMPARE(menuText(input, QStringLiteral("Redo")), QStringLiteral("Redo drag of joint 2"));
            chooseFromMenu(input, Qt::Key_D);
            QVERIFY(sameBits(input.dimensionSet(), dragged));
            endTopModal();
        });
        script.start();
        platform::PageDriver::run(pages.input());
        QVERIFY(!script.timedOut());
        QVERIFY(script.finished());
    }

    // The points of a fit belong to the fitted linkage: a click that starts another one drops
    // them, and its Undo brings them back.
    void clickDropsTheFitsPointsAndUndoBringsThemBack()
    {
        FreshPages fresh;
        auto& [records, pages] = fresh;
        records.fitPoints = {{1.5, 2.5}, {-0.5, 3.0}};
        quorvel1 page(records, pages);
        runPage(page, [&](quorvel1& input) {
            clickAt(input, Figure[0]);
            QVERIFY(records.fitPoints.empty());
            QCOMPARE(menuText(input, QStringLiteral("Undo")), QStringLiteral("Undo click of joint 1"));
            chooseFromMenu(input, Qt::Key_U);
            QCOMPARE(records.fitPoints.size(), std::size_t(2));
            QCOMPARE(records.fitPoints[1].y, 3.0);
            QCOMPARE(records.sketch.clickCount, 0);
        });
    }

    // Two drags on the animation page, undone and redone by their keys; then Back shows the
    // dragged linkage on the input page, whose Undo takes back the last drag there too.
    void dragsUndoAndRedoAndBackCarriesTheLinkage()
    {
        FreshPages fresh;
        auto& [records, pages] = fresh;
        ModalScript script;
        apptest::submitTheFigure(script);
        std::vector<FrameSeen> steps;
        DimensionSet beforeLastDrag{};
        script.on<quorvel_animation>("drags on the animation page", [&](quorvel_animation& page) {
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            steps.push_back(frameSeen(page, records));
            QTest::keyClick(page.windowHandle(), Qt::Key_D, Qt::ControlModifier);
            dragJoint(page, records, 5, {8, -6});
            steps.push_back(frameSeen(page, records));
            beforeLastDrag = steps.back().dimensions;
            dragJoint(page, records, 8, {-9, 5});
            steps.push_back(frameSeen(page, records));
            QCOMPARE(menuText(page, QStringLiteral("Undo")), QStringLiteral("Undo drag of joint 8"));

            const struct {
                QKeyCombination key;
                int shows;
            } keys[] = {{Qt::CTRL | Qt::Key_Z, 1},
                        {Qt::CTRL | Qt::Key_Z, 0},
                        {Qt::CTRL | Qt::SHIFT | Qt::Key_Z, 1},
                        {Qt::CTRL | Qt::Key_Y, 2}};
            for (const auto& step : keys) {
                QTest::keyClick(page.windowHandle(), step.key.key(), step.key.keyboardModifiers());
                const FrameSeen seen = frameSeen(page, records);
                QVERIFY(std::memcmp(&seen.dimensions, &steps[std::size_t(step.shows)].dimensions,
                                    sizeof seen.dimensions)
                        == 0);
                QVERIFY(seen.frame == steps[std::size_t(step.shows)].frame);
            }
            clickControl(page, quorvel_animation::IDC_back);
        });
        script.on<quorvel1>("input page after Back", [&](quorvel1& input) {
            QVERIFY(QTest::qWaitForWindowExposed(&input));
            QCOMPARE(input.dimensionSet().h, steps.back().dimensions.h);
            QCOMPARE(input.edit(quorvel1::IDC_s3_12)->text().toDouble(), steps.back().dimensions.h);
            QCOMPARE(records.sketch.clickCount, JointCount);
            chooseFromMenu(input, Qt::Key_U);
            QCOMPARE(input.dimensionSet().h, beforeLastDrag.h);
            QCOMPARE(input.dimensionSet().i, beforeLastDrag.i);
            QTest::keyClick(&input, Qt::Key_Escape);
        });
        script.start();
        platform::PageDriver::run(pages.input());
        QVERIFY(!script.timedOut());
        QVERIFY(script.finished());
    }
};

QUORVEL_GUI_TEST_MAIN(LinkageUndoTest)
#include "linkage_undo_test.moc"
