// The title page, the About box and the help page as a user meets them: where they open, what
// they show, the About item of the system menu, the help texts and their keys, F1.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <cstdlib>

#include "app/application_pages.h"
#include "app/help.h"
#include "app/quorvelDlg.h"
#include "platform/clip_player.h"
#include "platform/controls.h"
#include "platform/dialog_units.h"
#include "records/process_records.h"
#include "tests/support/gui_kit.h"

using namespace testkit;
using platform::IDCANCEL;
using platform::IDOK;
using platform::Page;

namespace {

// initTestCase sets this as the dialog background, and the pixel checks on the title page compare
// with it.
const QColor Background(180, 180, 230);

// Where a control of a page must sit: its template position in the page's dialog units.
QPoint templatePosition(const Page& page, int x, int y)
{
    // The 1 by 1 size is there just to make a rectangle; the corner alone is used. Converting with
    // the page's own base units keeps the expected position right whatever font size the page
    // gets.
    return platform::dialogUnitsToPixels(QRect(x, y, 1, 1), page.baseUnitSize()).topLeft();
}

// Hidden help pages are left out, so a page object that has been closed but still exists does not
// count as open.
int helpPagesOpen()
{
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<help*>(widget) && widget->isVisible())
            ++count;
    return count;
}

// The box's whole window is centred over the page's, as far as the screen allows: the help page,
// wider than the title page, stays on screen. Within the nominal frame where the window system
// reports none.
bool centredOver(const QWidget& box, const QWidget& page)
{
    // frameGeometry includes the title bar and borders, geometry does not. Equal sizes therefore
    // mean that no frame was reported, and the position may then differ from the computed one by
    // up to the nominal frame. With a reported frame the slack is 0 and the match must be exact.
    const QRect frame = box.frameGeometry();
    const QPoint expected = platform::centredFramePosition(page.frameGeometry(), frame.size(),
                                                           box.screen()->availableGeometry());
    const QPoint offset = frame.topLeft() - expected;
    const bool reported = frame.size() != box.geometry().size();
    const int slackX = reported ? 0 : platform::NominalFrameWidth;
    const int slackY = reported ? 0 : platform::NominalFrameHeight;
    // Just the top left corner has to lie on the available screen area; the box may still reach
    // past the right or bottom edge.
    return std::abs(offset.x()) <= slackX && std::abs(offset.y()) <= slackY
        && box.screen()->availableGeometry().contains(frame.topLeft());
}

}  // namespace

// The tests build pages directly, without the application object. All but the last call doModal
// themselves and let the script act inside that loop; the last opens help from script steps while
// the test spins the event loop.
class ShellPagesTest : public QObject {
    Q_OBJECT

private slots:
    // Set once, before the first page is built. The text colour is a strong red so that
    // helpPageShowsTheGuide can tell if it leaks into a scroll bar.
    void initTestCase() { platform::setDialogColors(Background, QColor(200, 20, 30)); }

    // Runs after each data row as well, so a page left open by one row does not pass unnoticed
    // into the next.
    void cleanup() { verifyNoWindowLeft(); }

    void titlePageOpensTopLeftWithItsControls()
    {
        ProcessRecords records;
        ApplicationPages pages(records);
        // Declared after the records and the pages object, so it is destroyed before them and
        // never outlives what it was given.
        CQuorvelDlg page(records, pages);
        ModalScript script;
        // Every control, the clip included, stays where it is when the page grows.
        QList<QRect> before;
        // Collects the places in a fixed order so that two lists compare directly. The positions
        // are relative to the page, so moving the window, as maximising may do, does not change
        // them.
        const auto placesNow = [&] {
            QList<QRect> places;
            for (int id : {CQuorvelDlg::IDC_continue, CQuorvelDlg::IDC_title, CQuorvelDlg::IDC_help})
                places << page.picture(id)->geometry();
            places << page.clipPlayer()->geometry();
            return places;
        };
        script
            .on<CQuorvelDlg>(
                "title page shown",
                [&](CQuorvelDlg& title) {
                    QCOMPARE(title.windowTitle(),
                             QStringLiteral("Animation of Stephenson III Six-bar Linkages"));
                    // The outer frame is meant to touch the screen's corner, not the area inside
                    // the title bar and borders.
                    QCOMPARE(title.frameGeometry().topLeft(), QPoint(0, 0));
                    QVERIFY(title.windowFlags() & Qt::WindowMinimizeButtonHint);
                    QVERIFY(title.windowFlags() & Qt::WindowMaximizeButtonHint);
                    // Tall enough already: the page keeps its template size.
                    QCOMPARE(title.size(),
                             platform::dialogUnitsToPixels(QSize(314, 253), title.baseUnitSize()));

                    // Each picture takes its image's size at its template position.
                    struct Expected {
                        int id, x, y;
                        QSize size;
                    };
                    // Positions are in dialog units and sizes in pixels: the title picture sits at
                    // 7, 7 units, converted for the page's font, but must measure 600 by 40 pixels
                    // whatever the font.
                    const Expected pictures[] = {{CQuorvelDlg::IDC_title, 7, 7, {600, 40}},
                                                 {CQuorvelDlg::IDC_continue, 217, 93, {150, 40}},
                                                 {CQuorvelDlg::IDC_help, 229, 153, {100, 40}}};
                    for (const Expected& e : pictures) {
                        QWidget* picture = title.picture(e.id);
                        QVERIFY(picture && picture->isVisible());
                        QCOMPARE(picture->pos(), templatePosition(title, e.x, e.y));
                        QCOMPARE(picture->size(), e.size);
                    }
                    // The clip plays in a 1-pixel frame at its own size, corner at the template's.
                    platform::ClipPlayer* clip = title.clipPlayer();
                    QVERIFY(clip && clip->isVisible());
                    QVERIFY(clip->isPlaying());
                    QCOMPARE(clip->pos(), templatePosition(title, 14, 43));
                    // One pixel of frame on each side of a 353 by 353 clip gives 353 + 2 = 355.
                    QCOMPARE(clip->size(), QSize(355, 355));

                    const QImage shot = title.grab().toImage();
                    // Two opposite corners are sampled, three pixels in from the edges, to show
                    // that the colour reaches across the whole page.
                    QCOMPARE(QColor(shot.pixel(3, 3)), Background);
                    QCOMPARE(QColor(shot.pixel(shot.width() - 3, shot.height() - 3)), Background);

                    // Taken here and not where the list is declared, because the layout is to be
                    // compared as it stands once the page is shown.
                    before = placesNow();
                    // The window system may apply this later, so the result is not checked here;
                    // the next step polls until the page is maximised, wide enough and on top
                    // again.
                    title.showMaximized();
                })
            .then(
                "maximised", [&] { return page.isMaximized() && page.width() > 550 && topPage(); },
                [&] {
                    QCOMPARE(placesNow(), before);
                    page.showNormal();
                })
            .then(
                "restored", [&] { return !page.isMaximized() && topPage(); },
                [&] {
                    page.resize(page.width() + 300, page.height() + 200);
                    // 850 less the 300 just added means that the restored page was at least 550
                    // wide, so the growth is real and the comparison below has something to prove.
                    QVERIFY(page.width() >= 850);
                    QCOMPARE(placesNow(), before);
                    QTest::keyClick(&page, Qt::Key_Escape);
                });
        script.start();
        const int result = page.doModal();
        QVERIFY2(script.finished(), qPrintable(script.stuckAt()));
        // The watchdog ends a page with IDCANCEL, the same result as Escape. The result alone
        // would therefore not show whether the key worked or the script gave up.
        QVERIFY(!script.timedOut());
        QCOMPARE(result, IDCANCEL);
    }

    // Enter is the one way that yields IDOK; the other three must all report IDCANCEL.
    void titlePageEnds_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("result");
        QTest::newRow("Enter") << "enter" << IDOK;
        QTest::newRow("Escape") << "escape" << IDCANCEL;
        QTest::newRow("close box") << "close" << IDCANCEL;
        QTest::newRow("Close in the system menu") << "menu close" << IDCANCEL;
    }
    void titlePageEnds()
    {
        QFETCH(QString, how);
        QFETCH(int, result);
        ProcessRecords records;
        ApplicationPages pages(records);
        CQuorvelDlg page(records, pages);
        ModalScript script;
        script.on<CQuorvelDlg>("title page shown", [&](CQuorvelDlg& title) {
            if (how == "enter")
                QTest::keyClick(&title, Qt::Key_Return);
            if (how == "escape")
                QTest::keyClick(&title, Qt::Key_Escape);
            if (how == "close")
                title.close();
            // Goes through the real menu, opened from the keyboard and clicked, so the item's
            // presence and its command are tested along with the closing.
            if (how == "menu close")
                chooseFromSystemMenu(title, platform::SC_CLOSE);
        });
        script.start();
        QCOMPARE(page.doModal(), result);
        QVERIFY2(script.finished(), qPrintable(script.stuckAt()));
        QVERIFY(!script.timedOut());
        // The page object outlives its modal loop, so it can still be asked whether its window is
        // gone.
        QVERIFY(!page.isVisible());
    }

    void aboutItemOpensTheAboutBox()
    {
        ProcessRecords records;
        ApplicationPages pages(records);
        CQuorvelDlg page(records, pages);
        ModalScript script;
        script
            .on<CQuorvelDlg>("title page shown",
                             [&](CQuorvelDlg& title) {
                                 const QList<QAction*> items = title.systemMenu()->actions();
                                 // Needed before the next line, which indexes the last but one
                                 // item and would run out of range on a shorter menu.
                                 QVERIFY(items.size() >= 2);
                                 QVERIFY(items[items.size() - 2]->isSeparator());
                                 QCOMPARE(items.last()->text(), QStringLiteral("&About quorvel..."));
                                 // The command is kept in the action's data, which is what
                                 // chooseFromSystemMenu searches for.
                                 QCOMPARE(items.last()->data().toInt(), 16);
                                 chooseFromSystemMenu(title, 16);
                             })
            .on<CAboutDlg>("About box shown",
                           [&](CAboutDlg& about) {
                               QCOMPARE(about.windowTitle(), QStringLiteral("About Kelvara"));
                               // Labels without text, such as one that shows a picture, are
                               // skipped. The list must then equal a single entry, so an extra
                               // caption on the box fails as well as a wrong one.
                               QStringList texts;
                               for (QLabel* label : about.findChildren<QLabel*>())
                                   if (!label->text().isEmpty())
                                       texts << label->text();
                               QCOMPARE(texts, QStringList{QStringLiteral("Kelvara Version 1.0")});
                               QPushButton* ok = about.button(IDOK);
                               QVERIFY(ok && ok->isDefault());
                               QCOMPARE(ok->text(), QStringLiteral("OK"));
                               QCOMPARE(ok->pos(), templatePosition(about, 178, 7));
                               QVERIFY(centredOver(about, page));
                               // The icon sits at 11, 11 and shows the application icon's large image.
                               bool iconShown = false;
                               for (QLabel* label : about.findChildren<QLabel*>())
                                   if (!label->pixmap().isNull()
                                       && label->pos() == templatePosition(about, 11, 11))
                                       iconShown = label->pixmap().size() == QSize(32, 32);
                               QVERIFY(iconShown);
                               clickControl(&about, IDOK);
                           })
            .on<CQuorvelDlg>("title page again", [&](CQuorvelDlg& title) {
                QVERIFY(title.clipPlayer()->isPlaying());
                QTest::keyClick(&title, Qt::Key_Escape);
            });
        script.start();
        page.doModal();
        QVERIFY2(script.finished(), qPrintable(script.stuckAt()));
        QVERIFY(!script.timedOut());
    }

    // Any system command whose bits above the low four are the About command's opens the box; each
    // way of ending the box returns to the title page, which is still running.
    void aboutCommands_data()
    {
        // With the low four bits cleared, 16, 17 and 31 all become 16, while 32 stays 32 and 0
        // stays 0. The rows thus take both ends of the range 16 to 31, the first value above it
        // and one below.
        QTest::addColumn<int>("command");
        QTest::addColumn<bool>("opensAbout");
        QTest::addColumn<QString>("closeBy");
        QTest::newRow("16, OK clicked") << 16 << true << "click";
        QTest::newRow("17, Enter") << 17 << true << "enter";
        QTest::newRow("31, Escape") << 31 << true << "escape";
        QTest::newRow("16, close box") << 16 << true << "close";
        QTest::newRow("32 is not About") << 32 << false << "";
        QTest::newRow("0 is not About") << 0 << false << "";
    }
    void aboutCommands()
    {
        QFETCH(int, command);
        QFETCH(bool, opensAbout);
        QFETCH(QString, closeBy);
        ProcessRecords records;
        ApplicationPages pages(records);
        CQuorvelDlg page(records, pages);
        ModalScript script;
        bool aboutSeen = false;
        // The command goes straight to the page's handler, since the menu's About item carries
        // just 16 and could not send 17 or 31. When the box opens, its loop runs inside that call,
        // and the next step, armed beforehand, runs there.
        script
            .on<CQuorvelDlg>("title page shown",
                             [&](CQuorvelDlg& title) { static_cast<Page&>(title).onSysCommand(command); })
            .then(
                "About box or not", [&] { return topPage() != nullptr; },
                [&] {
                    // This step accepts whichever page is on top, so the rows that open no box do
                    // not wait for one. For them it does nothing, and the title page is still
                    // there for the last step.
                    if (auto* about = topPageOf<CAboutDlg>()) {
                        aboutSeen = true;
                        if (closeBy == "click")
                            clickControl(about, IDOK);
                        if (closeBy == "enter")
                            QTest::keyClick(about, Qt::Key_Return);
                        if (closeBy == "escape")
                            QTest::keyClick(about, Qt::Key_Escape);
                        if (closeBy == "close")
                            about->close();
                    }
                })
            .on<CQuorvelDlg>("title page runs on",
                             [&](CQuorvelDlg& title) { QTest::keyClick(&title, Qt::Key_Escape); });
        script.start();
        QCOMPARE(page.doModal(), IDCANCEL);
        QVERIFY2(script.finished(), qPrintable(script.stuckAt()));
        QVERIFY(!script.timedOut());
        // Checked for both outcomes: a box that fails to open and a box that opens for 32 or 0 are
        // both errors.
        QCOMPARE(aboutSeen, opensAbout);
    }

    // Help from the title page: centred over it, the clip playing on beneath it, OK returning to the
    // title page; F1 opens it too, and F1 on the help page or the About box opens nothing more.
    void helpFromTheTitlePage()
    {
        ProcessRecords records;
        ApplicationPages pages(records);
        CQuorvelDlg page(records, pages);
        ModalScript script;
        int frameAtOpen = -1;
        script
            .on<CQuorvelDlg>("title page shown",
                             [&](CQuorvelDlg& title) { clickControl(&title, CQuorvelDlg::IDC_help); })
            .on<help>("help page from the Help control",
                      [&](help& guide) {
                          QVERIFY(centredOver(guide, page));
                          QVERIFY(page.isVisible());
                          // The next step waits for a different frame, not a higher one, so a clip
                          // that has started over from its beginning also counts as playing.
                          frameAtOpen = page.clipPlayer()->currentFrame();
                      })
            .then(
                "clip plays on beneath the help page",
                [&] { return page.clipPlayer()->currentFrame() != frameAtOpen; },
                [&] {
                    // Shows that the frame changed while help was still on top, and not after it
                    // had closed.
                    QVERIFY(topPageOf<help>());
                    clickControl(topPage(), IDOK);
                })
            .on<CQuorvelDlg>("title page after OK",
                             [&](CQuorvelDlg& title) {
                                 QCOMPARE(helpPagesOpen(), 0);
                                 QVERIFY(title.clipPlayer()->isPlaying());
                                 QTest::keyClick(&title, Qt::Key_F1);
                             })
            .on<help>("help page from F1",
                      [&](help& guide) {
                          // F1 is sent to the page and then to one of its text boxes, because a
                          // key reaches the focused control first and could be handled differently
                          // there.
                          QTest::keyClick(&guide, Qt::Key_F1);
                          QTest::keyClick(guide.editBox(help::IntroductionBox), Qt::Key_F1);
                      })
            .on<help>("F1 on the help page opened no other",
                      [&](help& guide) {
                          // Counted in a step of its own. A second help page would run a modal
                          // loop inside the key press; this step would then run in that loop and
                          // count 2.
                          QCOMPARE(helpPagesOpen(), 1);
                          QTest::keyClick(&guide, Qt::Key_Escape);
                      })
            .on<CQuorvelDlg>("title page after Escape",
                             [&](CQuorvelDlg& title) {
                                 static_cast<Page&>(title).onSysCommand(CQuorvelDlg::IDM_ABOUTBOX);
                             })
            .on<CAboutDlg>("About box", [&](CAboutDlg& about) { QTest::keyClick(&about, Qt::Key_F1); })
            .on<CAboutDlg>("F1 on the About box opened nothing",
                           [&](CAboutDlg& about) {
                               QCOMPARE(helpPagesOpen(), 0);
                               QTest::keyClick(&about, Qt::Key_Escape);
                           })
            .on<CQuorvelDlg>("title page at the end",
                             [&](CQuorvelDlg& title) { QTest::keyClick(&title, Qt::Key_Escape); });
        script.start();
        page.doModal();
        QVERIFY2(script.finished(), qPrintable(script.stuckAt()));
        QVERIFY(!script.timedOut());
        // Neither help nor the About box may change the mode, which the input and animation pages
        // of a real run go on to use.
        QCOMPARE(records.pageMode, 0);
    }

    // All checks run in one step while the page is open, with a table of the four boxes giving
    // place, heading and words to look for. Keyboard focus is tested last, since those checks send
    // keys and the final one ends the page.
    void helpPageShowsTheGuide()
    {
        help guide;
        ModalScript script;
        script.on<help>("help page shown", [&](help& shown) {
            QCOMPARE(shown.windowTitle(), QStringLiteral("Help"));
            // The guide's known properties, read off what the boxes show: each section under its
            // heading, one paragraph the box wraps, scrolled to its start, naming the controls of its
            // page, with the guide's own spelling (its typos are the program's, not ours to mend).
            struct Box {
                int id, x, y;
                const char* heading;
                QStringList mentions;
            };
            const Box boxes[]
                = {{help::IntroductionBox, 7, 7, "1. INTRODUCTION:  ", {"six-bar", "coupler curve"}},
                   {help::TitlePageBox, 7, 98, "2. TITLE PAGE (First Page):  ", {"'Continue'"}},
                   {help::InputPageBox,
                    174,
                    7,
                    "3. DATA INPUT PAGE (Second Page):  ",
                    {"'Submit'", "'Clear'", "eight points"}},
                   {help::AnimationPageBox,
                    174,
                    98,
                    "4. ANIMATION PAGE (Last Page): ",
                    {"'Animate'", "'Stop'", "'Back'", "'Slider Control'", "bwtween", "controled"}}};
            for (const Box& box : boxes) {
                platform::EditBox* edit = shown.editBox(box.id);
                QVERIFY(edit && edit->isVisible());
                const QString text = edit->toPlainText();
                // The heading is compared with its trailing spaces. On failure the message shows
                // the first 40 characters of what the box holds.
                QVERIFY2(text.startsWith(QLatin1String(box.heading)), qPrintable(text.left(40)));
                for (const QString& word : box.mentions)
                    QVERIFY2(text.contains(word), qPrintable(word));
                // Line breaks made by wrapping do not appear in the plain text, so a newline here
                // would mean a second paragraph.
                QVERIFY(!text.contains(QLatin1Char('\n')));
                QVERIFY(text.endsWith(QLatin1Char('.')));
                QVERIFY(text.size() > 300 && text.size() < help::MaxChars);
                QCOMPARE(edit->maxLength(), 2000);
                // The boxes accept typing, which the tests of Enter in a box and of the 2000
                // character limit rely on.
                QVERIFY(!edit->isReadOnly());
                // The four boxes share one size and form two columns and two rows, 8 units apart:
                // 7 + 159 + 8 = 174 across and 7 + 83 + 8 = 98 down.
                QCOMPARE(edit->geometry(),
                         platform::dialogUnitsToPixels(QRect(box.x, box.y, 159, 83), shown.baseUnitSize()));
                QCOMPARE(edit->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
                // Wrapped to the box's width and shown from the heading on.
                QCOMPARE(edit->lineWrapMode(), QPlainTextEdit::WidgetWidth);
                QCOMPARE(edit->verticalScrollBar()->value(), 0);
                // A box that takes input keeps the system colours, which offscreen are the grey
                // Fusion palette: no pixel of its scroll bar takes the red of the dialog's text (the
                // arrows) or the blue of its lavender (groove and frame).
                const QImage bar = edit->verticalScrollBar()->grab().toImage();
                // An empty image has no pixels to count, so without this check the loop below
                // would pass having looked at nothing.
                QVERIFY(!bar.isNull());
                int tinted = 0;
                for (int y = 0; y < bar.height(); ++y)
                    for (int x = 0; x < bar.width(); ++x) {
                        const QColor c = bar.pixelColor(x, y);
                        // The widest gap between two colour channels measures how far a pixel is
                        // from grey. The background 180, 180, 230 gives 50 and the red 200, 20, 30
                        // gives 180, both above 8, while a pure grey gives 0. The comparison adds
                        // 1 or 0 to the count.
                        tinted += std::max({std::abs(c.red() - c.green()), std::abs(c.green() - c.blue()),
                                            std::abs(c.red() - c.blue())})
                            > 8;
                    }
                QCOMPARE(tinted, 0);
                // Reached only by clicking: never by Tab.
                QVERIFY(!(edit->focusPolicy() & Qt::TabFocus));
            }
            QPushButton* ok = shown.button(IDOK);
            QVERIFY(ok && ok->isDefault());
            QCOMPARE(ok->geometry(),
                     platform::dialogUnitsToPixels(QRect(158, 188, 23, 10), shown.baseUnitSize()));
            // OK has the focus from the start, which is why Enter right after opening ends the
            // page with IDOK in helpPageKeys.
            QCOMPARE(QApplication::focusWidget(), ok);
            // Tab finds no other stop: the focus stays on OK.
            QTest::keyClick(ok, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), ok);
            // Sent to the focused control, as a real key press would be, and not to the page
            // itself.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        });
        script.start();
        QCOMPARE(guide.doModal(), IDCANCEL);
        QVERIFY2(script.finished(), qPrintable(script.stuckAt()));
    }

    // Enter means two things here: with the focus on OK it ends the page, inside a text box it
    // adds a line and the page stays open.
    void helpPageKeys_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("newLineInBox");
        QTest::newRow("Enter right after opening") << "enter" << IDOK << false;
        QTest::newRow("Escape right after opening") << "escape" << IDCANCEL << false;
        QTest::newRow("OK clicked") << "click ok" << IDOK << false;
        QTest::newRow("Enter in a box, then Escape there") << "box enter escape" << IDCANCEL << true;
        QTest::newRow("Enter in a box, then OK") << "box enter ok" << IDOK << true;
    }
    void helpPageKeys()
    {
        QFETCH(QString, keys);
        QFETCH(int, result);
        // Says that a line was typed into the box, not that it is read back. For "box enter
        // escape" it is true but the result is IDCANCEL, so the final comparison expects no
        // newline in inputPageText; "box enter ok" expects one.
        QFETCH(bool, newLineInBox);
        help guide;
        ModalScript script;
        script.on<help>("help page shown", [&](help& shown) {
            platform::EditBox* box = shown.editBox(help::InputPageBox);
            if (keys == "enter")
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            if (keys == "escape")
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            if (keys == "click ok")
                clickControl(&shown, IDOK);
            if (keys.startsWith("box")) {
                // The click goes to the viewport, because in a scrolling text widget that child
                // receives the mouse events. The focus then belongs to the edit box itself, which
                // the next line checks and the key clicks depend on.
                QTest::mouseClick(box->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
                QCOMPARE(QApplication::focusWidget(), box);
                QTest::keyClick(box, Qt::Key_Return);
                QVERIFY(shown.isVisible());
                // The guide's text starts without any newline, as helpPageShowsTheGuide checks, so
                // a count of 1 is exactly the Enter just typed.
                QCOMPARE(box->toPlainText().count(QLatin1Char('\n')), 1);
                if (keys.endsWith("escape"))
                    QTest::keyClick(box, Qt::Key_Escape);
                if (keys.endsWith("ok"))
                    clickControl(&shown, IDOK);
            }
        });
        script.start();
        QCOMPARE(guide.doModal(), result);
        QVERIFY2(script.finished(), qPrintable(script.stuckAt()));
        // OK reads the boxes back; Escape reads nothing.
        QCOMPARE(guide.inputPageText.contains(QLatin1Char('\n')), newLineInBox && result == IDOK);
    }

    // Typing stops at 2000 characters; what was typed is gone at the next opening.
    void helpBoxTakesAtMost2000Characters()
    {
        // No page is run by the test itself here. The first step is ready at once and opens help
        // from the event loop, and the steps that follow act inside the loop of the page it
        // opened.
        ProcessRecords records;
        ApplicationPages pages(records);
        ModalScript script;
        QString readBack, firstShown;
        script
            .then(
                "open help", [] { return true; }, [&pages] { openHelpPage(pages); })
            .on<help>("first help page",
                      [&](help& shown) {
                          platform::EditBox* box = shown.editBox(help::IntroductionBox);
                          firstShown = box->toPlainText();
                          QTest::mouseClick(box->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
                          // The mouse click left the cursor somewhere in the guide's text. Moving
                          // it to the end makes the typing append, so the original text must
                          // survive as the beginning.
                          QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
                          // Types 25 characters more than fit. For a text of 500 characters that
                          // is 1525 keys, of which 1500 are taken and 25 refused.
                          QTest::keyClicks(box, QString(2000 - firstShown.size() + 25, QLatin1Char('x')));
                          QCOMPARE(box->toPlainText().size(), 2000);
                          QVERIFY(box->toPlainText().startsWith(firstShown));
                          clickControl(&shown, IDOK);
                          // The page still exists after the click on OK, because this step runs
                          // inside its modal loop, which cannot return before the step does. The
                          // member already holds what OK read from the box.
                          readBack = shown.introductionText;
                      })
            .then(
                "open help again", [] { return topPage() == nullptr; }, [&pages] { openHelpPage(pages); })
            .on<help>("second help page", [&](help& shown) {
                // A fresh opening must show the guide as it was first seen, without the typed
                // characters.
                QCOMPARE(shown.editBox(help::IntroductionBox)->toPlainText(), firstShown);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            });
        // Starting only arms a timer; the wait below spins the loop in which it fires. finished()
        // turns true before the last step's action runs, so the wait also asks that no page is on
        // top, or it could end with help still open.
        script.start();
        // The steps run from the event loop: the help pages open inside it, as from a page's handler.
        QTRY_VERIFY_WITH_TIMEOUT(script.finished() && topPage() == nullptr, 30000);
        QVERIFY(!script.timedOut());
        // Confirms that the limit holds for the text handed back as well as for the text on
        // screen.
        QCOMPARE(readBack.size(), 2000);
    }

private:
    // Opens the page's system menu from the keyboard and clicks the item with the given command.
    static void chooseFromSystemMenu(Page& page, int command)
    {
        QTest::keyClick(&page, Qt::Key_F10, Qt::ShiftModifier);
        QMenu* menu = page.systemMenu();
        // A failed check here leaves this helper alone, not the step that called it; the step then
        // simply ends with its page still open, and the script's own checks notice.
        QVERIFY(menu && menu->isVisible());
        for (QAction* action : menu->actions()) {
            // Items are matched by command, not by caption. Separators are passed over first,
            // since an action without data converts to 0 and would match a search for command 0.
            if (!action->isSeparator() && action->data().toInt() == command) {
                QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier,
                                  menu->actionGeometry(action).center());
                // Leaves as soon as the item has been clicked, so reaching the end of the loop
                // means that no item carried the command.
                return;
            }
        }
        QFAIL("no such item in the system menu");
    }
};

QUORVEL_GUI_TEST_MAIN(ShellPagesTest)
#include "shell_pages_test.moc"
