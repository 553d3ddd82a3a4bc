// The pages as a screen reader and the keyboard meet them: each control's accessible role and
// name, the command pictures' Alt shortcuts and their tooltips, the tab chain they leave alone,
// the window menus' access letters and a field whose number does not fit.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <map>

#include "animation/quorvel_animation.h"
#include "app/application_pages.h"
#include "app/help.h"
#include "app/quorvelDlg.h"
#include "input/quorvel1.h"
#include "platform/clip_player.h"
#include "platform/controls.h"
#include "records/process_records.h"
#include "tests/support/gui_kit.h"

using namespace testkit;
using platform::IDCANCEL;
using platform::Page;

namespace {

enum class Which { Title, Input, Animation, Help, About };

// A page as its factory makes it; the animation page on the default linkage, as Submit leaves it.
std::unique_ptr<Page> makePage(Which which, ProcessRecords& records, ApplicationPages& pages)
{
    switch (which) {
    case Which::Title: return pages.title();
    case Which::Input: return pages.input();
    case Which::Animation:
        assembleModel(records.model, DefaultDimensions, records.sketch);
        return pages.animation();
    case Which::Help: return pages.help();
    case Which::About: return std::make_unique<CAboutDlg>();
    }
    return nullptr;
}

// The ids of the controls that Tab visits, in the order it visits them, starting from the first
// tab stop; one round and back to where it started.
QList<int> tabChain(Page& page)
{
    QList<int> ids;
    QWidget* first = page.focusWidget();
    if (!first)
        return ids;
    ids << first->objectName().toInt();
    for (int i = 0; i < 32; ++i) {
        QTest::keyClick(page.focusWidget(), Qt::Key_Tab);
        if (page.focusWidget() == first)
            return ids;
        ids << page.focusWidget()->objectName().toInt();
    }
    return ids;
}

// The tab stops of the page's template, in template order: the chain the page had before any
// shortcut was bound.
QList<int> templateTabStops(const Page& page)
{
    QList<int> ids;
    for (const platform::ControlTemplate& control : page.dialogTemplate().controls)
        if (control.flags & platform::TabStop)
            ids << control.id;
    return ids;
}

// Alt+letter as a user types it: to the widget that has the keyboard.
void altKey(Page& page, Qt::Key key)
{
    QWidget* target = page.focusWidget() ? page.focusWidget() : &page;
    QTest::keyClick(target, key, Qt::AltModifier);
}

}  // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { verifyNoWindowLeft(); }

    void controlsHaveRoleAndName_data()
    {
        QTest::addColumn<Which>("which");
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("toolTip");  // a command picture's, with its Alt key

        const int button = QAccessible::Button;
        const int field = QAccessible::EditableText;
        const int slider = QAccessible::Slider;
        QTest::newRow("title Continue")
            << Which::Title << int(CQuorvelDlg::IDC_continue) << button << "Continue"
            << "Continue (Alt+C)";
        QTest::newRow("title Help") << Which::Title << int(CQuorvelDlg::IDC_help) << button << "Help"
                                    << "Help (Alt+H)";
        QTest::newRow("title picture")
            << Which::Title << int(CQuorvelDlg::IDC_title) << int(QAccessible::Graphic)
            << "Animation of Stephenson-III Six-bar Linkages"
            << "";
        QTest::newRow("input Submit") << Which::Input << int(quorvel1::IDC_submit) << button << "Submit"
                                      << "Submit (Alt+S)";
        QTest::newRow("input Clear") << Which::Input << int(quorvel1::IDC_clear) << button << "Clear"
                                     << "Clear (Alt+C)";
        QTest::newRow("input Exit") << Which::Input << IDCANCEL << button << "Exit"
                                    << "Exit (Alt+X)";
        QTest::newRow("input Help") << Which::Input << int(quorvel1::IDC_help) << button << "Help"
                                    << "Help (Alt+H)";
        const std::pair<int, const char*> fields[]
            = {{quorvel1::IDC_s3_1, "a"},  {quorvel1::IDC_s3_2, "Bx"}, {quorvel1::IDC_s3_3, "By"},
               {quorvel1::IDC_s3_4, "c"},  {quorvel1::IDC_s3_5, "b"},  {quorvel1::IDC_s3_6, "d"},
               {quorvel1::IDC_s3_7, "e"},  {quorvel1::IDC_s3_8, "Gx"}, {quorvel1::IDC_s3_9, "Gy"},
               {quorvel1::IDC_s3_10, "f"}, {quorvel1::IDC_s3_11, "g"}, {quorvel1::IDC_s3_12, "h"},
               {quorvel1::IDC_s3_13, "i"}};
        for (const auto& [id, name] : fields)
            QTest::addRow("input field %s", name)
                << Which::Input << id << field << QString::fromLatin1(name) << "";
        QTest::newRow("animation Animate")
            << Which::Animation << int(quorvel_animation::IDC_animate) << button << "Animate"
            << "Animate (Alt+A)";
        QTest::newRow("animation Stop")
            << Which::Animation << int(quorvel_animation::IDC_stop) << button << "Stop"
            << "Stop (Alt+T)";
        QTest::newRow("animation Back")
            << Which::Animation << int(quorvel_animation::IDC_back) << button << "Back"
            << "Back (Alt+B)";
        QTest::newRow("animation Exit") << Which::Animation << IDCANCEL << button << "Exit"
                                        << "Exit (Alt+X)";
        QTest::newRow("animation Help")
            << Which::Animation << int(quorvel_animation::IDC_help) << button << "Help"
            << "Help (Alt+H)";
        QTest::newRow("animation Speed")
            << Which::Animation << int(quorvel_animation::IDC_SLIDER1) << slider << "Speed"
            << "";
        QTest::newRow("animation Step size")
            << Which::Animation << int(quorvel_animation::IDC_SLIDER2) << slider << "Step size"
            << "";
        QTest::newRow("animation Zoom")
            << Which::Animation << int(quorvel_animation::IDC_SLIDER3) << slider << "Zoom"
            << "";
        QTest::newRow("help Introduction")
            << Which::Help << int(help::IntroductionBox) << field << "Introduction"
            << "";
        QTest::newRow("help Title page") << Which::Help << int(help::TitlePageBox) << field << "Title page"
                                         << "";
        QTest::newRow("help Data input page")
            << Which::Help << int(help::InputPageBox) << field << "Data input page"
            << "";
        QTest::newRow("help Animation page")
            << Which::Help << int(help::AnimationPageBox) << field << "Animation page"
            << "";
    }

    void controlsHaveRoleAndName()
    {
        QFETCH(Which, which);
        QFETCH(int, id);
        QFETCH(int, role);
        QFETCH(QString, name);
        QFETCH(QString, toolTip);
        ProcessRecords records;
        ApplicationPages pages(records);
        const std::unique_ptr<Page> page = makePage(which, records, pages);
        QWidget* control = page->control(id);
        QVERIFY(control);
        QAccessibleInterface* access = QAccessible::queryAccessibleInterface(control);
        QVERIFY(access);
        QCOMPARE(int(access->role()), role);
        QCOMPARE(access->text(QAccessible::Name), name);
        QCOMPARE(control->toolTip(), toolTip);
        if (role == QAccessible::Button) {
            // What a screen reader offers to press, and the key it announces for it.
            QAccessibleActionInterface* actions = access->actionInterface();
            QVERIFY(actions);
            QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
            const QString keys = toolTip.section(QLatin1Char('('), 1).chopped(1);
            QCOMPARE(actions->keyBindingsForAction(QAccessibleActionInterface::pressAction()),
                     QStringList(keys));
        }
    }

    // The title page's clip replaces its template slot; the player itself carries the name.
    void clipIsNamedAnimation()
    {
        ProcessRecords records;
        ApplicationPages pages(records);
        const std::unique_ptr<Page> title = pages.title();
        auto* player = title->findChild<platform::ClipPlayer*>();
        QVERIFY(player);
        QAccessibleInterface* access = QAccessible::queryAccessibleInterface(player);
        QCOMPARE(access->role(), QAccessible::Animation);
        QCOMPARE(access->text(QAccessible::Name), QStringLiteral("Sample movie of a six-bar linkage"));
    }

    // The areas the pages paint themselves are described by the page.
    void paintedAreasAreDescribed_data()
    {
        QTest::addColumn<Which>("which");
        QTest::addColumn<QString>("area");
        QTest::newRow("sketch area") << Which::Input << "sketch area";
        QTest::newRow("view square") << Which::Animation << "view square";
    }

    void paintedAreasAreDescribed()
    {
        QFETCH(Which, which);
        QFETCH(QString, area);
        ProcessRecords records;
        ApplicationPages pages(records);
        const std::unique_ptr<Page> page = makePage(which, records, pages);
        QVERIFY(
            QAccessible::queryAccessibleInterface(page.get())->text(QAccessible::Description).contains(area));
    }

    // An assistive tool's press is a click: Clear forgets the sketch's joints.
    void pressActionFiresTheCommand()
    {
        ProcessRecords records;
        ApplicationPages pages(records);
        records.pageMode = 3;
        assembleModel(records.model, DefaultDimensions, records.sketch);
        const std::unique_ptr<Page> input = pages.input();
        QCOMPARE(records.sketch.clickCount, 8);
        QAccessibleInterface* clear
            = QAccessible::queryAccessibleInterface(input->control(quorvel1::IDC_clear));
        clear->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(records.sketch.clickCount, 0);
    }

    // Every Alt key on every page, typed while a field or trackbar has the keyboard, does what a
    // click on its picture does; the tab chain stays the template's, with no picture in it.
    void altKeysFireTheCommands()
    {
        ProcessRecords records;
        ApplicationPages pages(records);
        int helpOpenedFrom = 0;
        ModalScript script;
        script
            .on<CQuorvelDlg>("title page",
                             [&](CQuorvelDlg& title) {
                                 QCOMPARE(tabChain(title), templateTabStops(title));
                                 altKey(title, Qt::Key_H);
                             })
            .on<help>("help from Alt+H on the title page",
                      [&](help& guide) {
                          ++helpOpenedFrom;
                          QTest::keyClick(&guide, Qt::Key_Escape);
                      })
            .on<CQuorvelDlg>("title page again", [&](CQuorvelDlg& title) { altKey(title, Qt::Key_C); })
            .on<quorvel1>("input page from Alt+C",
                          [&](quorvel1& input) {
                              QCOMPARE(tabChain(input), templateTabStops(input));
                              QTest::mouseClick(input.windowHandle(), Qt::LeftButton, {}, QPoint(60, 80));
                              QCOMPARE(records.sketch.clickCount, 1);
                              altKey(input, Qt::Key_C);
                              QCOMPARE(records.sketch.clickCount, 0);
                              altKey(input, Qt::Key_H);
                          })
            .on<help>("help from Alt+H on the input page",
                      [&](help& guide) {
                          ++helpOpenedFrom;
                          QTest::keyClick(&guide, Qt::Key_Escape);
                      })
            .on<quorvel1>("input page again", [&](quorvel1& input) { altKey(input, Qt::Key_S); })
            .on<quorvel_animation>("animation page from Alt+S",
                                   [&](quorvel_animation& animation) {
                                       QCOMPARE(tabChain(animation), templateTabStops(animation));
                                       altKey(animation, Qt::Key_A);
                                       QVERIFY(animation.hasTimer(quorvel_animation::AnimationTimer));
                                       altKey(animation, Qt::Key_T);
                                       QVERIFY(!animation.hasTimer(quorvel_animation::AnimationTimer));
                                       altKey(animation, Qt::Key_H);
                                   })
            .on<help>("help from Alt+H on the animation page",
                      [&](help& guide) {
                          ++helpOpenedFrom;
                          // The page's keys are its own window's: beneath the help page they do nothing.
                          altKey(guide, Qt::Key_B);
                          QVERIFY(topPageOf<help>());
                          QTest::keyClick(&guide, Qt::Key_Escape);
                      })
            .on<quorvel_animation>("animation page again",
                                   [&](quorvel_animation& animation) { altKey(animation, Qt::Key_B); })
            .on<quorvel1>("input page from Alt+B", [&](quorvel1& input) {
                QCOMPARE(records.pageMode, 3);
                altKey(input, Qt::Key_X);
            });
        script.start();
        const int result = platform::PageDriver::run(pages.title());
        QVERIFY2(script.finished(), qPrintable(script.stuckAt()));
        QVERIFY(!script.timedOut());
        QCOMPARE(result, IDCANCEL);
        QCOMPARE(helpOpenedFrom, 3);
    }

    // Alt+X on the animation page ends it, as its Exit picture does.
    void altXEndsTheAnimationPage()
    {
        ProcessRecords records;
        ApplicationPages pages(records);
        ModalScript script;
        script.on<quorvel_animation>("animation page",
                                     [](quorvel_animation& animation) { altKey(animation, Qt::Key_X); });
        script.start();
        const int result = makePage(Which::Animation, records, pages)->doModal();
        QVERIFY2(script.finished(), qPrintable(script.stuckAt()));
        QCOMPARE(result, IDCANCEL);
    }

    // Each item of a window menu has an access letter that no other item of that menu has, the
    // window system's own items (Restore, Move, Size, Minimize, Maximize, Close) included: after
    // Shift+F10 a letter chooses one item, never Close in place of another.
    void windowMenuItemsHaveLettersOfTheirOwn_data()
    {
        QTest::addColumn<Which>("which");
        QTest::newRow("title") << Which::Title;
        QTest::newRow("input") << Which::Input;
        QTest::newRow("animation") << Which::Animation;
        QTest::newRow("help") << Which::Help;
        QTest::newRow("about") << Which::About;
    }
    void windowMenuItemsHaveLettersOfTheirOwn()
    {
        QFETCH(Which, which);
        ProcessRecords records;
        ApplicationPages pages(records);
        const std::unique_ptr<Page> page = makePage(which, records, pages);
        QStringList items;
        QStringList clashes;
        runPage(*page, [&](Page& shown) {
            // The menu as it opens on the running page: the title page adds About as it opens.
            QTest::keyClick(&shown, Qt::Key_F10, Qt::ShiftModifier);
            QMenu* menu = shown.systemMenu();
            QVERIFY(menu && menu->isVisible());
            std::map<int, QString> byLetter;
            for (QAction* action : menu->actions()) {
                if (action->isSeparator())
                    continue;
                items << action->text();
                const QKeySequence letter = QKeySequence::mnemonic(action->text());
                if (letter.isEmpty()) {
                    clashes << action->text() + QStringLiteral(" has none");
                    continue;
                }
                const auto [known, added] = byLetter.emplace(letter[0].key(), action->text());
                if (!added)
                    clashes << known->second + QStringLiteral(" and ") + action->text();
            }
            menu->close();
        });
        QVERIFY2(items.size() >= 6, qPrintable(items.join(QStringLiteral(", "))));
        QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(QStringLiteral("; "))));
    }

    // The letters chosen on the animation page: P copies the frame and the page stays; C closes it.
    void animationMenuLettersCopyAndClose()
    {
        ProcessRecords records;
        ApplicationPages pages(records);
        QGuiApplication::clipboard()->clear();
        bool stayedAfterCopy = false;
        ModalScript script;
        script.on<quorvel_animation>("animation page", [&](quorvel_animation& animation) {
            animation.grab();  // the first frame
            QTest::keyClick(&animation, Qt::Key_F10, Qt::ShiftModifier);
            QTest::keyClick(animation.systemMenu(), Qt::Key_P);
            stayedAfterCopy = !animation.isEnded() && !animation.systemMenu()->isVisible();
            QTest::keyClick(&animation, Qt::Key_F10, Qt::ShiftModifier);
            QTest::keyClick(animation.systemMenu(), Qt::Key_C);
        });
        script.start();
        const int result = makePage(Which::Animation, records, pages)->doModal();
        QVERIFY2(script.finished(), qPrintable(script.stuckAt()));
        QVERIFY(stayedAfterCopy);
        QCOMPARE(QGuiApplication::clipboard()->image(), records.view.surface);
        QCOMPARE(result, IDCANCEL);
    }

    // A number wider than its field is shown whole in the field's tooltip, which a screen reader
    // reads as the field's description; a number that fits needs none.
    void clippedFieldShowsWholeText()
    {
        ProcessRecords records;
        ApplicationPages pages(records);
        ModalScript script;
        script.on<quorvel1>("input page", [](quorvel1& input) {
            QLineEdit* a = input.edit(quorvel1::IDC_s3_1);
            QCOMPARE(a->toolTip(), QString());
            const QString longNumber = QStringLiteral("86.0232526704263");
            QVERIFY(a->fontMetrics().horizontalAdvance(longNumber) > a->width());
            a->setFocus();
            a->selectAll();
            QTest::keyClicks(a, longNumber);
            QCOMPARE(a->text(), longNumber);
            QCOMPARE(a->toolTip(), longNumber);
            QCOMPARE(QAccessible::queryAccessibleInterface(a)->text(QAccessible::Description), longNumber);
            a->selectAll();
            QTest::keyClicks(a, QStringLiteral("2.5"));
            QCOMPARE(a->toolTip(), QString());
            QTest::keyClick(&input, Qt::Key_Escape);
        });
        script.start();
        makePage(Which::Input, records, pages)->doModal();
        QVERIFY2(script.finished(), qPrintable(script.stuckAt()));
    }
};

QUORVEL_GUI_TEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
