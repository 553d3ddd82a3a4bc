// Pages of the dialog layer on the offscreen platform, driven with real mouse and key events:
// keys that end a page, the exchange with its refusal, pasting into an edit box, the hand-over
// chain, timers under a box, trackbar release, pictures, the system menu, placement, colours and
// the dialog-unit rule.
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "platform/controls.h"
#include "platform/dialog_units.h"
#include "platform/page.h"
#include "tests/support/gui_kit.h"

using namespace platform;
using testkit::settle;
using testkit::topPage;
using testkit::Watchdog;

namespace {

// These two differ from what the tests paint or fill themselves, so a pixel or palette entry that
// equals one of them shows that the colours given to setDialogColors() reached the widget.
const QColor Background(180, 180, 230);
const QColor Text(200, 20, 30);

// The action runs once an event loop turns again, not inside this call. Since doModal() and
// updateData(true) with a refused field block in a loop of their own, a test queues its driver
// first and then makes the blocking call. Actions capture the test's locals by reference, so those
// locals must outlive the loop that runs the action.
void later(int milliseconds, std::function<void()> action)
{
    QTimer::singleShot(milliseconds, qApp, std::move(action));
}

// Width, height and the control rectangles are in dialog units, not pixels. A caller that needs a
// place as well sets x and y on the result, as pagesOpenAtTheirTemplatePosition() does.
DialogTemplate sansTemplate(int width, int height, std::vector<ControlTemplate> controls,
                            unsigned style = Visible | Caption | SystemMenu | ModalFrame)
{
    DialogTemplate t;
    t.caption = QStringLiteral("Probe");
    t.fontName = QStringLiteral("MS Sans Serif");
    t.pointSize = 8;
    t.width = width;
    t.height = height;
    t.style = style;
    t.controls = std::move(controls);
    return t;
}

// Three edit fields, ids 11 to 13, in exchange order.
DialogTemplate threeFieldTemplate()
{
    // Each entry gives id, kind, x, y, width, height, text and style. With base units of 6 by 13,
    // the second field's y of 30 becomes 30 * 13 / 8 = 48.75, so pixel row 49.
    return sansTemplate(200, 100,
                        {{11, ControlKind::Edit, 10, 10, 60, 12, {}, TabStop | Border},
                         {12, ControlKind::Edit, 10, 30, 60, 12, {}, TabStop | Border},
                         {13, ControlKind::Edit, 10, 50, 60, 12, {}, TabStop | Border}});
}

// A page that records what reaches its hooks.
class Probe : public Page {
public:
    explicit Probe(const DialogTemplate& t) : Page(t) { ++alive; }
    ~Probe() override { --alive; }

    // Runs for both directions of updateData(), so one function both fills the controls and reads
    // them. Left empty, the exchange has nothing to refuse, and a page without fields can end on
    // OK.
    std::function<void(DataExchange&)> exchange;
    std::function<void(int)> tick;
    std::vector<QPoint> downs, ups;
    std::vector<int> sysCommands;
    int paints = 0;
    bool destroyed = false;
    // Counts this class and the ones derived from it, over the whole test run. Tests compare it
    // with 0 or 1 exactly, which holds only if each earlier test has destroyed its pages.
    static inline int alive = 0;

    void doDataExchange(DataExchange& dx) override
    {
        if (exchange)
            exchange(dx);
    }
    // The white square marks the hook's own painting: the colour test looks for it at pixel (5,
    // 5), and for the dialog background well away from it.
    void onPaint(QPainter& painter) override
    {
        ++paints;
        painter.fillRect(QRect(0, 0, 10, 10), Qt::white);
    }
    void onLButtonDown(QPoint p) override { downs.push_back(p); }
    void onLButtonUp(QPoint p) override { ups.push_back(p); }
    void onTimer(int id) override
    {
        if (tick)
            tick(id);
    }
    // The id is recorded before the base class acts on it. Passing it on is needed: without the
    // call, SC_CLOSE would be noted but the page would not end.
    void onSysCommand(int id) override
    {
        sysCommands.push_back(id);
        Page::onSysCommand(id);
    }
    void onDestroy() override { destroyed = true; }
};

// What a chain of hand-overs records as it runs.
struct ChainRecord {
    // One line per event in the order it happened, with the page's depth in it, so that the test
    // can compare the sequence of construction, handler and destruction across pages.
    std::vector<std::string> log;
    std::vector<std::uintptr_t> stackMarks;  // an address on the stack of each page's initialisation
    // The highest Probe::alive seen while a page initialises. A hand-over that kept finished pages
    // alive would push it above 2.
    int alivePeak = 0;
};

// A page that hands over to the next of the chain when its picture 100 is clicked.
struct Chain : Probe {
    // The parameters hide the members of the same names. Inside the lambda, which captures only
    // this, the members are therefore reached through this->; a bare name would mean the
    // uncaptured parameter and not compile.
    Chain(const DialogTemplate& t, int depth, ChainRecord& record) : Probe(t), depth(depth), record(record)
    {
        record.log.push_back("construct " + std::to_string(depth));
        onCommand(100, [this] {
            this->record.log.push_back("handler " + std::to_string(this->depth));
            // The factory runs inside handOver(), which is why the log has "construct 2" between
            // "handler 1" and "handler done 1". This page still exists when handOver() returns, so
            // the line after it may use the members; by then the page is already hidden.
            handOver(
                [this] { return std::make_unique<Chain>(dialogTemplate(), this->depth + 1, this->record); });
            this->record.log.push_back("handler done " + std::to_string(this->depth)
                                       + (isVisible() ? " visible" : " hidden"));
        });
    }
    bool onInitDialog() override
    {
        // The frame address, not a local's: with stack-use-after-return detection the sanitizer
        // moves locals off the stack.
        record.stackMarks.push_back(reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)));
        // The count includes this page, so a chain that runs well reads 1 or 2 here.
        record.alivePeak = std::max(record.alivePeak, alive);
        return Page::onInitDialog();
    }
    // This replaces Probe's hook and does not call it, so the destroyed flag stays false for pages
    // of a chain; the log entry takes its place.
    void onDestroy() override { record.log.push_back("destroy " + std::to_string(depth)); }
    int depth;
    ChainRecord& record;
};

// Sends a drag step: the event names no button as its cause but the left one as held, which is
// what a slider needs to follow the mouse. sendEvent() delivers it before returning and takes no
// ownership, so the event can live on the stack.
void sendMove(QWidget* widget, QPoint at)
{
    QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

}  // namespace

// Qt Test runs each private slot as a test, once per row where a slot of the same name ending in
// _data supplies rows. Most tests follow one pattern: build a Probe from a template, queue a
// driver with later(), block in doModal(), then check what the driver stored in locals.
class PageTest : public QObject {
    Q_OBJECT

private:
    // Deletes the directory and the pictures in it when the test object goes, so templates may
    // name these files during the whole run.
    QTemporaryDir dir_;
    QString image100x40_;  // a 100 x 40 picture in the page colour
    QString image20x10_;

private slots:
    // Runs once before the tests. If a check here fails, Qt Test runs none of them, so no test
    // meets a picture that could not be saved.
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        image100x40_ = dir_.filePath("wide.png");
        image20x10_ = dir_.filePath("small.png");
        QImage wide(100, 40, QImage::Format_RGB32);
        wide.fill(Qt::green);
        QVERIFY(wide.save(image100x40_));
        QImage small(20, 10, QImage::Format_RGB32);
        small.fill(Qt::blue);
        QVERIFY(small.save(image20x10_));
        setDialogColors(Background, Text);
    }

    // A box's frame is centred over the frame of the page beneath, then held inside the screen.
    void boxFramePosition_data()
    {
        // Each row gives the frame beneath, the outer size of the box and the expected top left
        // corner. The corner is the frame's corner plus half the difference of the sizes, then
        // clamped to the screen.
        QTest::addColumn<QRect>("beneath");
        QTest::addColumn<QSize>("outer");
        QTest::addColumn<QPoint>("at");
        // Nothing to clamp: x is (640 - 200) / 2 = 220 and y is (480 - 100) / 2 = 190.
        QTest::newRow("smaller box") << QRect(0, 0, 640, 480) << QSize(200, 100) << QPoint(220, 190);
        // Centring gives x = (640 - 700) / 2 = -30, which is raised to 0; y = (480 - 460) / 2 = 10
        // stays. The next row does the same for y, where -20 becomes 0 and x is 100 + 170 = 270.
        QTest::newRow("wider than the page") << QRect(0, 0, 640, 480) << QSize(700, 460) << QPoint(0, 10);
        QTest::newRow("taller than the page") << QRect(100, 0, 640, 480) << QSize(300, 520) << QPoint(270, 0);
        // Centred, x would be 1000 + 120 = 1120 and the right edge 1520, past the screen's 1280,
        // so x drops to 1280 - 400 = 880. The bottom edge, 740 + 200 = 940, still fits in 1024.
        QTest::newRow("page near the right edge")
            << QRect(1000, 600, 640, 480) << QSize(400, 200) << QPoint(880, 740);
        // Neither dimension fits, so the two limits contradict each other: the right edge asks for
        // x = 1280 - 1400 = -120, the left edge for 0. The top left corner wins, which keeps the
        // caption on the screen.
        QTest::newRow("larger than the screen") << QRect(0, 0, 640, 480) << QSize(1400, 1100) << QPoint(0, 0);
    }
    void boxFramePosition()
    {
        QFETCH(QRect, beneath);
        QFETCH(QSize, outer);
        QFETCH(QPoint, at);
        // The screen is passed in, so the result does not depend on the size of the offscreen
        // platform's own screen.
        QCOMPARE(platform::centredFramePosition(beneath, outer, QRect(0, 0, 1280, 1024)), at);
    }

    // Qt Test calls this after each test and each data row, failed ones included, so a window left
    // open is reported with the test that left it and not with a later one.
    void cleanup() { testkit::verifyNoWindowLeft(); }

    void dialogUnitsFollowTheTemplateFont()
    {
        QCOMPARE(baseUnits("MS Sans Serif", 8, 96), QSize(6, 13));
        QCOMPARE(baseUnits("Tahoma", 8, 96), QSize(6, 13));
        QCOMPARE(baseUnits("Times New Roman", 12, 96), QSize(9, 18));
        QCOMPARE(baseUnits("Times New Roman MT Extra Bold", 10, 96), QSize(8, 16));
        QCOMPARE(baseUnits("Tahoma", 8, 120), QSize(8, 16));  // 7.5 and 16.25 rounded
        // A horizontal dialog unit is a quarter of the base width and a vertical one an eighth of
        // the base height: 442 * 6 / 4 = 663, and 287 * 13 / 8 = 466.375, rounded to 466.
        QCOMPARE(dialogUnitsToPixels(QSize(442, 287), QSize(6, 13)), QSize(663, 466));
        QCOMPARE(dialogUnitsToPixels(QRect(307, 145, 36, 12), QSize(6, 13)), QRect(461, 236, 54, 20));
        // mulDiv() rounds halves away from zero, so 7.5 becomes 8 and -7.5 becomes -8. A zero
        // divisor and a quotient that does not fit in 32 bits both give -1, which cannot be told
        // from a true result of -1.
        QCOMPARE(mulDiv(5, 3, 2), 8);
        QCOMPARE(mulDiv(-5, 3, 2), -8);
        QCOMPARE(mulDiv(7, 1, 0), -1);
        QCOMPARE(mulDiv(INT32_MAX, INT32_MAX, 1), -1);

        // A page on such a template has exactly that client area at this screen's dpi.
        Probe page(
            sansTemplate(442, 287, {{1052, ControlKind::Edit, 307, 145, 36, 12, {}, TabStop | Border}}));
        // The base units follow the screen's dpi, so the general check is made against the
        // formula, and the pixel numbers are compared only where the base is the 6 by 13 of 96
        // dpi.
        const QSize base = page.baseUnitSize();
        QCOMPARE(page.size(), dialogUnitsToPixels(QSize(442, 287), base));
        if (base == QSize(6, 13)) {
            QCOMPARE(page.size(), QSize(663, 466));
            QCOMPARE(page.edit(1052)->geometry(), QRect(461, 236, 54, 20));
        }
    }

    // Enter presses the default button if there is one and otherwise ends the page with IDOK.
    // Escape and the close box give IDCANCEL whatever the default button is, and the last row
    // shows that a multi-line box keeps Enter to itself but lets Escape through.
    void keysEndThePage_data()
    {
        QTest::addColumn<int>("defaultButton");  // 0: none
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("result");
        QTest::newRow("Enter, no default button") << 0 << "enter" << IDOK;
        QTest::newRow("Escape, no default button") << 0 << "escape" << IDCANCEL;
        QTest::newRow("close box, no default button") << 0 << "close" << IDCANCEL;
        QTest::newRow("Enter, default OK button") << IDOK << "enter" << IDOK;
        QTest::newRow("Enter, default button 7") << 7 << "enter" << 7;
        QTest::newRow("Escape, default button 7") << 7 << "escape" << IDCANCEL;
        QTest::newRow("close box, default button 7") << 7 << "close" << IDCANCEL;
        QTest::newRow("Enter in an edit box, then Escape") << 0 << "editbox" << IDCANCEL;
    }
    void keysEndThePage()
    {
        QFETCH(int, defaultButton);
        QFETCH(QString, action);
        QFETCH(int, result);
        // Box 20 has no TabStop, so field 11 is the first tab stop and takes the focus on opening.
        // WantReturn is what makes Enter a line break in box 20 instead of the end of the page.
        std::vector<ControlTemplate> controls{{11, ControlKind::Edit, 10, 10, 40, 12, {}, TabStop | Border},
                                              {20,
                                               ControlKind::MultiLineEdit,
                                               10,
                                               30,
                                               80,
                                               40,
                                               {},
                                               Border | MultiLine | WantReturn | VerticalScroll}};
        if (defaultButton)
            controls.push_back(
                {defaultButton, ControlKind::PushButton, 100, 10, 50, 14, "Go", TabStop | DefaultButton});
        Probe page(sansTemplate(200, 100, controls));
        // Button 7 has no built-in meaning, so its command has to end the page itself. On rows
        // without that button the handler is simply not called.
        page.onCommand(7, [&page] { page.endDialog(7); });
        bool stayedAfterEnter = false;
        QString boxText;
        Watchdog watchdog;
        // A QVERIFY or QCOMPARE that fails inside this lambda returns from the lambda only, not
        // from the test. The page would then stay open and doModal() would not return, which is
        // why the watchdog stands beside each driver and is checked afterwards.
        later(0, [&] {
            QVERIFY(settle(&page));
            QCOMPARE(topPage(), &page);
            QCOMPARE(QApplication::focusWidget(), page.edit(11));  // the first tab stop
            if (action == "enter")
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            if (action == "escape")
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            if (action == "close")
                page.windowHandle()->close();
            if (action == "editbox") {
                page.editBox(20)->setFocus();
                QTest::keyClicks(page.editBox(20), "ab");
                QTest::keyClick(page.editBox(20), Qt::Key_Return);
                QTest::keyClicks(page.editBox(20), "c");
                // Taken while the page is still running; after doModal() has returned the page is
                // ended and hidden in any case.
                stayedAfterEnter = page.isVisible() && !page.isEnded();
                boxText = page.editBox(20)->toPlainText();
                QTest::keyClick(page.editBox(20), Qt::Key_Escape);
            }
        });
        QCOMPARE(page.doModal(), result);
        QVERIFY(!watchdog.fired);
        QVERIFY(!page.isVisible());
        if (action == "editbox") {
            QVERIFY(stayedAfterEnter);
            QCOMPARE(boxText, QString("ab\nc"));
        }
    }

    // Field 11 holds a good value, 12 a comma and 13 letters. Reading goes in exchange order and
    // stops at 12, so one box appears, and the focus goes to 12 although 13 is wrong as well.
    void exchangeShowsValuesAndRefusesTheFirstBadField()
    {
        double a = 2, b = 0.5, c = std::sqrt(7400.0);
        Probe page(threeFieldTemplate());
        page.exchange = [&](DataExchange& dx) {
            dx.text(11, a);
            dx.text(12, b);
            dx.text(13, c);
        };
        QStringList shown;
        QString boxText, boxTitle, selected;
        // Stays -1 if the box was not measured, which the range check at the end turns into a
        // failure. The distance is the horizontal plus the vertical offset of the two centres,
        // with up to 4 pixels allowed.
        int boxOffCentre = -1;
        QWidget* focusAfter = nullptr;
        bool pageStayed = false;
        Watchdog watchdog;
        later(0, [&] {
            QVERIFY(settle(&page));
            shown = {page.edit(11)->text(), page.edit(12)->text(), page.edit(13)->text()};
            page.edit(11)->setText(" 7 ");
            page.edit(12)->setText("2,5");
            page.edit(13)->setText("zz");
            // Queued before Enter is sent at the end of the driver: that key click does not return
            // until the message box is closed, so the code that closes the box has to be waiting
            // already and runs in the box's own loop.
            later(0, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                QVERIFY(box);
                QVERIFY(settle(box));
                boxOffCentre
                    = (box->frameGeometry().center() - page.frameGeometry().center()).manhattanLength();
                boxText = box->text();
                boxTitle = box->windowTitle();
                QCOMPARE(box->palette().color(QPalette::Window), Background);
                QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
                // Queued after the click on OK, so it runs when the box's loop has finished and
                // the page's loop is turning again. The box pointer is not used from here on.
                later(0, [&] {
                    QVERIFY(settle(&page));
                    focusAfter = QApplication::focusWidget();
                    // The whole refused text is selected, so the "2.5" typed below replaces "2,5"
                    // without the user having to clear the field.
                    selected = page.edit(12)->selectedText();
                    pageStayed = page.isVisible() && !page.isEnded();
                    // The user mends the field; Enter now ends the page.
                    QTest::keyClicks(page.edit(12), "2.5");
                    QTest::keyClick(page.edit(12), Qt::Key_Tab);
                    page.edit(13)->setText("1e3");
                    // This is the Enter key of the keypad, while the first attempt used the main
                    // Return key; both have to end the page.
                    QTest::keyClick(page.edit(13), Qt::Key_Enter);
                });
            });
            QTest::keyClick(page.edit(11), Qt::Key_Return);
        });
        QCOMPARE(page.doModal(), IDOK);
        QVERIFY(!watchdog.fired);
        // The square root of 7400 has more digits than a field shows: values are written with 15
        // significant digits and without trailing zeros.
        QCOMPARE(shown, QStringList({"2", "0.5", "86.0232526704263"}));
        QCOMPARE(boxText, QString("Please enter a number."));
        QCOMPARE(boxTitle, QCoreApplication::applicationName());
        QVERIFY2(boxOffCentre >= 0 && boxOffCentre <= 4, qPrintable(QString::number(boxOffCentre)));
        QCOMPARE(focusAfter, page.edit(12));
        QCOMPARE(selected, QString("2,5"));
        QVERIFY(pageStayed);
        // The second Enter reads all three fields again, so a comes from " 7 " with its blanks
        // skipped, b from the mended field and c from the exponent form.
        QCOMPARE(a, 7.0);
        QCOMPARE(b, 2.5);
        QCOMPARE(c, 1000.0);
    }

    void exchangeStopsAtTheRefusedField()
    {
        double a = 1, b = 1, c = 1;
        Probe page(threeFieldTemplate());
        page.exchange = [&](DataExchange& dx) {
            dx.text(11, a);
            dx.text(12, b);
            dx.text(13, c);
        };
        // "-0" is a number but is refused, since a zero counts only when the text starts with the
        // digit 0. The two good fields after it show that the exchange does not go on past a
        // refusal.
        page.edit(11)->setText("-0");
        page.edit(12)->setText("5");
        page.edit(13)->setText("6");
        Watchdog watchdog;
        int boxes = 0;
        later(0, [&] {
            ++boxes;
            QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Return);  // the box's OK
        });
        // The page has not been shown: updateData() works on the controls alone, and only the
        // message box runs a loop here. True reads the controls into the variables, false writes
        // the variables into the controls.
        QVERIFY(!page.updateData(true));
        QCOMPARE(boxes, 1);
        QCOMPARE(a, 1.0);
        QCOMPARE(b, 1.0);  // later fields are not read
        QCOMPARE(c, 1.0);
        // Writing stops the same way only when something failed; a write never fails.
        a = 0.25;
        QVERIFY(page.updateData(false));
        QCOMPARE(page.edit(11)->text(), QString("0.25"));
        QVERIFY(!watchdog.fired);
    }

    void stringAndTrackbarExchange()
    {
        QString text = "hello";
        int position = 30;
        Probe page(sansTemplate(
            200, 100,
            {{20, ControlKind::MultiLineEdit, 10, 10, 80, 40, {}, Border | MultiLine | WantReturn},
             {30, ControlKind::Trackbar, 10, 60, 80, 15, {}, TabStop}}));
        page.exchange = [&](DataExchange& dx) {
            // The last argument is the greatest number of characters. The writing pass also sets
            // it on the box, which is why updateData(false) has to come before the typing below.
            dx.text(20, text, 8);
            dx.slider(30, position);
        };
        QVERIFY(page.updateData(false));
        QCOMPARE(page.editBox(20)->toPlainText(), QString("hello"));
        QCOMPARE(page.trackbar(30)->value(), 30);
        // The limit holds against typing.
        page.editBox(20)->moveCursor(QTextCursor::End);
        // "hello" takes five of the eight places, so "123" gets in and "45" is dropped as it is
        // typed.
        QTest::keyClicks(page.editBox(20), "12345");
        QCOMPARE(page.editBox(20)->toPlainText(), QString("hello123"));
        page.trackbar(30)->setValue(77);
        QVERIFY(page.updateData(true));
        QCOMPARE(text, QString("hello123"));
        QCOMPARE(position, 77);
        // A longer text put there by the program is refused on reading.
        page.editBox(20)->setPlainText("much too long");
        Watchdog watchdog;
        QString message;
        // setPlainText() goes past the typing limit, so the 13 characters are caught on reading.
        // The box that reports it blocks updateData(true), hence the click is queued first.
        later(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            message = box->text();
            box->button(QMessageBox::Ok)->click();
        });
        QVERIFY(!page.updateData(true));
        QCOMPARE(message, QString("Please enter no more than 8 characters."));
        QCOMPARE(text, QString("hello123"));
        QVERIFY(!watchdog.fired);
    }

    // Ctrl+V into a multi-line box as the help page has them (2000 characters at most). An X11
    // clipboard that nobody owns comes as mime data without a single format, which the toolkit's
    // own paste would read past; offscreen, a cleared clipboard comes as no mime data at all.
    void editBoxPastesTextAndNothingFromAnEmptyClipboard_data()
    {
        QTest::addColumn<QString>("clipboard");  // "cleared", "no formats", or "text:" and the text
        QTest::addColumn<QString>("expected");
        // 1996 characters and the four of "Help" make exactly 2000. The last row pastes three
        // more, which are cut while the rest goes in.
        const QString atLimit(2000 - 4, QLatin1Char('x'));
        QTest::newRow("cleared clipboard") << "cleared"
                                           << "Help";
        QTest::newRow("mime data without formats") << "no formats"
                                                   << "Help";
        QTest::newRow("text") << "text:, pasted\nlines"
                              << "Help, pasted\nlines";
        // One Latin letter with an accent, the euro sign and a character beyond U+FFFF, which a
        // QString holds as two code units and which must not be split or lost.
        QTest::newRow("non-ASCII text") << QString::fromUtf8("text:\u00e4\u20ac\U0001F600")
                                        << QString::fromUtf8("Help\u00e4\u20ac\U0001F600");
        QTest::newRow("text beyond the limit is cut there") << "text:" + atLimit + "yyy"
                                                            << "Help" + atLimit;
    }
    void editBoxPastesTextAndNothingFromAnEmptyClipboard()
    {
        QFETCH(QString, clipboard);
        QFETCH(QString, expected);
        QString text = "Help";
        Probe page(sansTemplate(200, 100,
                                {{20,
                                  ControlKind::MultiLineEdit,
                                  10,
                                  10,
                                  80,
                                  40,
                                  {},
                                  Border | VerticalScroll | MultiLine | WantReturn}}));
        page.exchange = [&](DataExchange& dx) { dx.text(20, text, 2000); };
        // The "text:" prefix, cut off again by mid(5), keeps a pasted text apart from the two
        // marker words. The clipboard takes ownership of the mime data object given to it.
        if (clipboard == "cleared")
            QGuiApplication::clipboard()->clear();
        else if (clipboard == "no formats")
            QGuiApplication::clipboard()->setMimeData(new QMimeData);
        else
            QGuiApplication::clipboard()->setText(clipboard.mid(5));
        QString afterPaste;
        bool stillRunning = false;
        Watchdog watchdog;
        later(0, [&] {
            QVERIFY(settle(&page));
            EditBox* box = page.editBox(20);
            // The mouse goes to the viewport, which is the part of a scrolling text widget that
            // receives it. A click beyond the text puts the cursor at its end, so the paste lands
            // after "Help", and it gives the box the focus.
            QTest::mouseClick(box->viewport(), Qt::LeftButton, Qt::NoModifier,
                              QPoint(70, 30));  // after the text
            QCOMPARE(QApplication::focusWidget(), box);
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
            afterPaste = box->toPlainText();
            stillRunning = page.isVisible() && !page.isEnded();
            QTest::keyClick(box, Qt::Key_Escape);
        });
        page.doModal();
        QVERIFY(!watchdog.fired);
        QVERIFY(stillRunning);
        QCOMPARE(afterPaste, expected);
        // The clipboard belongs to the application, not to the page, so it is emptied for the rows
        // and tests that follow.
        QGuiApplication::clipboard()->clear();
    }

    // Each page of the chain hands over to the next when its picture is clicked; the innermost one
    // is cancelled. The driver runs them one after the other at the same stack depth, with at most
    // the running page and the one just made alive, and only the running page shown.
    void handOverChainRunsFlatAndEndsWithTheInnermostPage()
    {
        // The pages keep a reference to this record and write to it as late as their destruction,
        // so it has to outlive the whole run.
        ChainRecord record;
        const DialogTemplate t = sansTemplate(
            120, 60, {{100, ControlKind::ClickablePicture, 5, 5, 10, 10, image20x10_, NotifyClicks}});
        std::vector<int> visiblePages;
        Watchdog watchdog;
        // One step per page: count the shown pages, then click the picture on pages 1 to 5 and
        // press Escape on page 6. The function queues itself by name, so it must stay alive until
        // the run has ended.
        std::function<void()> step = [&] {
            int shown = 0;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<Page*>(w) && w->isVisible())
                    ++shown;
            visiblePages.push_back(shown);
            QTRY_VERIFY(topPage());
            auto* page = static_cast<Chain*>(topPage());
            if (page->depth < 6) {
                // Queued before the click so that the next step is already waiting when the next
                // page starts its loop, whichever loop that is.
                later(0, step);
                QTest::mouseClick(page->picture(100), Qt::LeftButton);
            } else {
                QTest::keyClick(page, Qt::Key_Escape);
            }
        };
        later(0, step);
        // The driver takes ownership of the first page and returns the result of the last. Page 6
        // is cancelled, so the answer is IDCANCEL even though the pages before it ended by handing
        // over.
        QCOMPARE(PageDriver::run(std::make_unique<Chain>(t, 1, record)), IDCANCEL);
        QVERIFY(!watchdog.fired);
        QCOMPARE(Probe::alive, 0);
        QVERIFY(record.alivePeak <= 2);
        QCOMPARE(visiblePages, std::vector<int>(6, 1));
        // One mark per page. Equal frame addresses mean that each page was started from the same
        // stack depth; a page run from inside the handler of the one before it would have a
        // different address.
        QCOMPARE(record.stackMarks.size(), std::size_t(6));
        for (std::uintptr_t mark : record.stackMarks)
            QCOMPARE(mark, record.stackMarks.front());
        // The next page is made before this one ends, this one is hidden when its handler finishes,
        // and it is gone before the next one opens.
        QVERIFY(record.log.size() >= 6);
        const std::vector<std::string> firstSteps(record.log.begin(), record.log.begin() + 6);
        QCOMPARE(firstSteps,
                 (std::vector<std::string>{"construct 1", "handler 1", "construct 2", "handler done 1 hidden",
                                           "destroy 1", "handler 2"}));
        QCOMPARE(record.log.back(), std::string("destroy 6"));
    }

    void handOverFromDirectRunReturnsAfterTheChain()
    {
        // Passes on a count that falls by one each time: 3, 2, 1, 0 make four pages, and the last
        // one ignores the command. Template and count are captured by value, so the factory does
        // not depend on the page that made it.
        struct Hop : Probe {
            Hop(const DialogTemplate& t, int hops) : Probe(t)
            {
                onCommand(100, [this, t, hops] {
                    if (hops > 0)
                        handOver([t, hops] { return std::make_unique<Hop>(t, hops - 1); });
                });
            }
        };
        // The template has no control 100; sendCommand() runs the handler for an id without
        // needing a control that bears it.
        const DialogTemplate t = sansTemplate(120, 60, {});
        Hop first(t, 3);
        Watchdog watchdog;
        int runs = 0;
        std::function<void()> step = [&] {
            ++runs;
            QTRY_VERIFY(topPage());
            if (runs < 4) {
                // The first page is run directly and not by a driver, so sending the command may
                // not return until later pages are done. The next step is therefore queued ahead
                // of it.
                later(0, step);
                topPage()->sendCommand(100);
            } else {
                QTest::keyClick(topPage(), Qt::Key_Escape);
            }
        };
        later(0, step);
        // Here doModal() answers for the first page alone: IDOK, although the last page of the
        // chain was cancelled. PageDriver::run() in the test above gives the last page's result
        // instead.
        QCOMPARE(first.doModal(), IDOK);  // the first page ended through its own OK
        QCOMPARE(runs, 4);
        // Only the page on this stack frame is left; the three made by the hand-overs are gone by
        // the time doModal() returns.
        QCOMPARE(Probe::alive, 1);
        QVERIFY(!watchdog.fired);
    }

    // A page whose fields are refused is not ended by the hand-over: the next page runs above it and
    // the page goes on running when that one ends.
    void handOverWithRefusedFieldsRunsTheNextPageAbove()
    {
        double value = 1;
        const DialogTemplate t
            = sansTemplate(120, 60, {{11, ControlKind::Edit, 5, 5, 40, 12, {}, TabStop | Border}});
        Probe page(t);
        page.exchange = [&](DataExchange& dx) { dx.text(11, value); };
        page.onCommand(
            100, [&] { page.handOver([&] { return std::make_unique<Probe>(sansTemplate(80, 40, {})); }); });
        Watchdog watchdog;
        bool firstVisibleBeneath = false;
        // The nested steps follow the loops. The message box is dismissed in its own loop, the
        // next page is examined and cancelled in that page's loop, and the last step waits until
        // the first page is on top again before it cancels that one. Each step is queued before
        // the loop it needs starts turning.
        later(0, [&] {
            page.edit(11)->setText("x");
            later(0, [&] {
                QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Return);  // the message box
                later(0, [&] {
                    QTRY_VERIFY(topPage());
                    Page* next = topPage();
                    QVERIFY(next != &page);
                    firstVisibleBeneath = page.isVisible();
                    QTest::keyClick(next, Qt::Key_Escape);
                    later(0, [&] {
                        QTRY_VERIFY(topPage() == &page);
                        QTest::keyClick(&page, Qt::Key_Escape);
                    });
                });
            });
            page.sendCommand(100);
        });
        QCOMPARE(page.doModal(), IDCANCEL);
        QVERIFY(firstVisibleBeneath);
        QCOMPARE(Probe::alive, 1);
        QVERIFY(!watchdog.fired);
    }

    void timerKeepsTickingUnderABoxCentredAbovePage()
    {
        Probe page(sansTemplate(300, 200, {}));
        Probe* box = nullptr;
        // -1 stands for "not yet". The tick handler relies on it: it counts towards closing only
        // after the opening count was stored, and it closes the box once only.
        int ticks = 0, ticksWhenBoxOpened = -1, ticksWhenBoxClosing = -1;
        // Four ticks of the page's timer while the box runs its own loop end the box: without them
        // the box stays open until the watchdog fails the test.
        page.tick = [&](int id) {
            if (id != 1)
                return;
            ++ticks;
            if (box && ticksWhenBoxOpened >= 0 && ticksWhenBoxClosing < 0
                && ticks >= ticksWhenBoxOpened + 4) {
                ticksWhenBoxClosing = ticks;
                // Goes to whatever has the focus, which is the box while it is open; its default
                // button OK then ends it.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            }
        };
        const DialogTemplate boxTemplate = sansTemplate(
            120, 50, {{IDOK, ControlKind::PushButton, 60, 30, 50, 14, "OK", TabStop | DefaultButton | Group}},
            Caption | SystemMenu | ModalFrame);
        int boxResult = 0;
        QPoint boxCentre, pageCentre;
        page.onCommand(16, [&] {
            Probe shown(boxTemplate);
            // The tick handler uses this pointer to know that the box is open. It is cleared as
            // soon as doModal() returns, before the box is destroyed at the end of the handler.
            box = &shown;
            later(0, [&] {
                QVERIFY(settle(&shown));
                ticksWhenBoxOpened = ticks;
                boxCentre = shown.frameGeometry().center();
                pageCentre = page.frameGeometry().center();
            });
            // The box runs its loop inside the page's command handler, so the page's own loop is
            // waiting further down the stack. Its timer has to be served by the box's loop for the
            // ticks to go on.
            boxResult = shown.doModal();
            box = nullptr;
            later(0, [&] { QTest::keyClick(&page, Qt::Key_Escape); });
        });
        Watchdog watchdog;
        later(0, [&] {
            page.setTimer(1, 20);
            page.sendCommand(16);
        });
        QCOMPARE(page.doModal(), IDCANCEL);
        QVERIFY(!watchdog.fired);
        QCOMPARE(boxResult, IDOK);
        // With the box opened at tick 3, say, the Enter is sent at tick 7. The equality shows that
        // the stored count was not overwritten by later ticks.
        QCOMPARE(ticksWhenBoxClosing, ticksWhenBoxOpened + 4);
        QVERIFY((boxCentre - pageCentre).manhattanLength() <= 4);
        QVERIFY(!page.hasTimer(1));  // stopped when the page's window went
        QVERIFY(page.destroyed);
    }

    // The controls of a page stay ordinary child widgets whatever opens above it: a native window
    // of their own for each would cost the X server a window apiece and show up in every tool that
    // lists windows, each captioned with the application's name.
    void controlsStayChildWidgetsUnderBoxesAndMenus_data()
    {
        QTest::addColumn<QString>("above");
        QTest::newRow("message box") << "message box";
        QTest::newRow("box page") << "box page";
        QTest::newRow("system menu") << "system menu";
    }
    void controlsStayChildWidgetsUnderBoxesAndMenus()
    {
        QFETCH(QString, above);
        DialogTemplate t = threeFieldTemplate();
        t.controls.push_back({20, ControlKind::Trackbar, 80, 10, 87, 17, {}, TabStop});
        t.controls.push_back({21, ControlKind::ClickablePicture, 80, 40, 40, 20, image20x10_, NotifyClicks});
        t.controls.push_back({IDOK, ControlKind::PushButton, 80, 70, 50, 14, "OK", TabStop});
        Probe page(t);
        const DialogTemplate boxTemplate = sansTemplate(
            120, 50, {{IDOK, ControlKind::PushButton, 60, 30, 50, 14, "OK", TabStop | DefaultButton}},
            Caption | SystemMenu | ModalFrame);
        page.onCommand(16, [&] {
            if (above == "message box") {
                // messageBox() below does not return while the box is open, so the click that
                // closes it is queued first.
                later(0, [] {
                    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                    QVERIFY(box && settle(box));
                    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
                });
                messageBox(QStringLiteral("Something to say."));
            } else if (above == "box page") {
                Probe box(boxTemplate);
                later(0, [&] {
                    QVERIFY(settle(&box));
                    QTest::keyClick(&box, Qt::Key_Escape);
                });
                box.doModal();
            } else {
                // The menu is looked up right after the key click, which works because the click
                // returns with the menu open and does not wait for a choice.
                QTest::keyClick(&page, Qt::Key_F10, Qt::ShiftModifier);
                QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                QVERIFY(menu);
                menu->close();
            }
        });
        QStringList native;
        Watchdog watchdog;
        later(0, [&] {
            QVERIFY(settle(&page));
            page.sendCommand(16);
            later(0, [&] {
                QVERIFY(settle(&page));
                // Searches the whole tree, so parts inside a control count too; windows such as
                // the system menu are left out, since they are native by nature. internalWinId()
                // only reports an existing handle, whereas winId() would create the native window
                // that this test looks for.
                for (QWidget* child : page.findChildren<QWidget*>()) {
                    if (!child->isWindow()
                        && (child->testAttribute(Qt::WA_NativeWindow) || child->internalWinId() != 0))
                        native << QStringLiteral("%1 %2").arg(
                            QString::fromLatin1(child->metaObject()->className()), child->objectName());
                }
                QTest::keyClick(&page, Qt::Key_Escape);
            });
        });
        page.doModal();
        QVERIFY(!watchdog.fired);
        QVERIFY2(native.isEmpty(), qPrintable(native.join(QStringLiteral(", "))));
    }

    // Timer 3 ticks to show that time passed; in that time the others show what their set and kill
    // calls left: 1 was set short and then long (replaced: it must not tick), 4 long and then short
    // (replaced: it ticks), 2 was killed, 9 was never started.
    void timersReplaceAndStopById()
    {
        Probe page(sansTemplate(100, 50, {}));
        std::map<int, int> ticks;
        page.tick = [&](int id) {
            ++ticks[id];
            // Eight ticks at 20 milliseconds give the other timers about 160 milliseconds to show
            // themselves.
            if (ticks[3] == 8)
                QTest::keyClick(&page, Qt::Key_Escape);
        };
        Watchdog watchdog;
        later(0, [&] {
            page.setTimer(1, 20);
            page.setTimer(1, 100000);
            page.setTimer(4, 100000);
            page.setTimer(4, 20);
            page.setTimer(2, 20);
            page.killTimer(2);
            page.killTimer(9);  // never started: nothing happens
            page.setTimer(3, 20);
        });
        page.doModal();
        QVERIFY(!watchdog.fired);
        QCOMPARE(ticks[3], 8);
        QCOMPARE(ticks[1], 0);
        QCOMPARE(ticks[2], 0);
        // Timer 4 has the same interval as timer 3, but only half as many ticks are asked for,
        // which leaves room for uneven timing.
        QVERIFY2(ticks[4] >= 4, qPrintable(QString::number(ticks[4])));
        // Uses count() because the [] lookups above insert a zero for an id that is not there;
        // this way the test sees that no tick with id 9 arrived.
        QCOMPARE(ticks.count(9), std::size_t(0));
        for (int id : {1, 3, 4})
            QVERIFY(!page.hasTimer(id));  // all stopped with the window
    }

    void firedTimerTicksAtOnceOnlyWhileRunning()
    {
        Probe page(sansTemplate(100, 50, {}));
        std::vector<int> ticks;
        page.tick = [&](int id) { ticks.push_back(id); };
        // The interval of 100 seconds will not run out during the test, so the ticks recorded come
        // from fireTimer() alone. Firing leaves the timer running, hence the second call succeeds
        // as well; a killed or unknown id gives false and no tick.
        page.setTimer(3, 100000);
        QVERIFY(page.fireTimer(3));
        QVERIFY(page.fireTimer(3));
        QCOMPARE(ticks, (std::vector<int>{3, 3}));
        page.killTimer(3);
        QVERIFY(!page.fireTimer(3));
        QVERIFY(!page.fireTimer(8));  // never started
        QCOMPARE(ticks.size(), std::size_t(2));
    }

    void trackbarReportsMouseReleasesAndKeyReleasesThatMovedIt()
    {
        Probe page(sansTemplate(200, 60,
                                {{30, ControlKind::Trackbar, 10, 10, 150, 17, {}, TabStop | Sunken},
                                 {31, ControlKind::Edit, 10, 40, 60, 12, {}, TabStop | Border}}));
        int releases = 0;
        page.onNotify(30, NM_RELEASEDCAPTURE, [&] { ++releases; });
        Trackbar* bar = page.trackbar(30);
        QCOMPARE(bar->minimum(), 0);
        QCOMPARE(bar->maximum(), 100);
        QCOMPARE(bar->tickPosition(), QSlider::NoTicks);
        // Moving the thumb from the program is no release: the count after the drag is expected to
        // be 1, not 2.
        bar->setValue(50);
        int afterDrag = -1, releasesAfterDrag = -1, afterChannel = -1, releasesAfterChannel = -1;
        int releasesAtTab = -1, releasesAfterTab = -1;
        // Value and releases after each key: a key that moves the thumb releases once, when it is
        // let go; one that leaves the thumb where it is releases nothing.
        struct AfterKey {
            const char* what;
            int value;
            int releases;
        };
        std::vector<AfterKey> afterKeys;
        int heldValue = -1, releasesWhileHeld = -1, releasesAfterHold = -1, releasesAfterDragWithKey = -1;
        // The last argument marks the event as a repeat made by the window system, which is how
        // the trackbar tells it from a real press or release.
        const auto autoRepeat = [&](QEvent::Type type) {
            QKeyEvent key(type, Qt::Key_Right, Qt::NoModifier, QString(), true);
            QApplication::sendEvent(bar, &key);
        };
        Watchdog watchdog;
        later(0, [&] {
            QVERIFY(settle(&page));
            // Drag the thumb to the right.
            const QPoint thumb = testkit::thumbCentre(*bar);
            QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, thumb);
            // The mouse moves in two steps with the button held, as in a drag. The final value
            // depends on the style's geometry, so the test asks only for more than 50.
            sendMove(bar, thumb + QPoint(30, 0));
            sendMove(bar, thumb + QPoint(60, 0));
            QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, thumb + QPoint(60, 0));
            afterDrag = bar->value();
            releasesAfterDrag = releases;
            // Click the channel left of the thumb.
            QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(3, bar->height() / 2));
            afterChannel = bar->value();
            releasesAfterChannel = releases;

            bar->setFocus();
            const std::pair<const char*, Qt::Key> keys[]
                = {{"Right", Qt::Key_Right},    {"Page Up", Qt::Key_PageUp},     {"Home", Qt::Key_Home},
                   {"Home at 0", Qt::Key_Home}, {"Left at 0", Qt::Key_Left},     {"A", Qt::Key_A},
                   {"End", Qt::Key_End},        {"Page Down", Qt::Key_PageDown}, {"Down", Qt::Key_Down}};
            for (const auto& [what, key] : keys) {
                QTest::keyClick(bar, key);
                afterKeys.push_back({what, bar->value(), releases});
            }

            // Right held down: the window system repeats press and release while it is held.
            const int before = releases;
            QTest::keyPress(bar, Qt::Key_Right);
            // The thumb stands at 79 after the keys above. The first press makes it 80 and the
            // three repeats 83, while the repeated releases between them must not be reported.
            for (int i = 0; i < 3; ++i) {
                autoRepeat(QEvent::KeyRelease);
                autoRepeat(QEvent::KeyPress);
            }
            heldValue = bar->value();
            releasesWhileHeld = releases - before;
            QTest::keyRelease(bar, Qt::Key_Right);
            releasesAfterHold = releases - before;

            // A key while the mouse holds the thumb: the mouse's release is the one release.
            const int beforeDrag = releases;
            const QPoint at = testkit::thumbCentre(*bar);
            QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, at);
            // The key moves the thumb and is let go while the mouse button is still down. If both
            // releases were reported, the count would be 2.
            QTest::keyClick(bar, Qt::Key_Left);
            QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, at);
            releasesAfterDragWithKey = releases - beforeDrag;

            // Tab while Left is still held: the trackbar loses the keyboard, and the move with it.
            const int beforeTab = releases;
            QTest::keyPress(bar, Qt::Key_Left);
            QTest::keyClick(bar, Qt::Key_Tab);
            releasesAtTab = releases - beforeTab;
            // Sent to the edit field because that has the keyboard after Tab. The trackbar
            // reported its move when it lost the focus, so this late release must add nothing.
            QTest::keyRelease(page.edit(31), Qt::Key_Left);
            releasesAfterTab = releases - beforeTab;
            QTest::keyClick(&page, Qt::Key_Escape);
        });
        page.doModal();
        QVERIFY(!watchdog.fired);
        QVERIFY2(afterDrag > 50, qPrintable(QString::number(afterDrag)));
        QCOMPARE(releasesAfterDrag, 1);
        QVERIFY2(afterChannel < afterDrag, qPrintable(QString::number(afterChannel)));
        QCOMPARE(releasesAfterChannel, 2);
        // Value and count of releases after each key, starting from the two releases of drag and
        // channel click. Arrows move by 1 and the page keys by 20, with Page Up raising the value;
        // the two keys at 0 and the letter leave both numbers alone.
        const std::vector<std::pair<int, int>> expected = {{afterChannel + 1, 3},
                                                           {afterChannel + 21, 4},
                                                           {0, 5},
                                                           {0, 5},
                                                           {0, 5},
                                                           {0, 5},
                                                           {100, 6},
                                                           {80, 7},
                                                           {79, 8}};
        QCOMPARE(afterKeys.size(), expected.size());
        for (std::size_t k = 0; k < expected.size(); ++k) {
            QVERIFY2(afterKeys[k].value == expected[k].first && afterKeys[k].releases == expected[k].second,
                     qPrintable(QStringLiteral("%1: value %2, releases %3")
                                    .arg(QString::fromLatin1(afterKeys[k].what))
                                    .arg(afterKeys[k].value)
                                    .arg(afterKeys[k].releases)));
        }
        QCOMPARE(heldValue, 83);
        QCOMPARE(releasesWhileHeld, 0);
        QCOMPARE(releasesAfterHold, 1);
        QCOMPARE(releasesAfterDragWithKey, 1);
        QCOMPARE(releasesAtTab, 1);
        QCOMPARE(releasesAfterTab, 1);
    }

    void picturesReportClicksOrLetThePressThrough()
    {
        Probe page(
            sansTemplate(200, 100,
                         {{100, ControlKind::ClickablePicture, 10, 10, 5, 5, image100x40_, NotifyClicks},
                          {101, ControlKind::LabelPicture, 10, 50, 80, 30, image20x10_, 0}}));
        std::vector<int> commands;
        page.onCommand(100, [&] { commands.push_back(100); });
        Picture* button = page.picture(100);
        Picture* label = page.picture(101);
        QCOMPARE(button->size(), QSize(100, 40));  // the image's size, whatever the template says
        QCOMPARE(label->size(), QSize(20, 10));
        Watchdog watchdog;
        later(0, [&] {
            QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(50, 20));
            // Pressed on the picture but let go outside it: no command.
            QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, QPoint(50, 20));
            // x = 150 lies outside the picture, which is 100 pixels wide, so the press is given
            // up; the test expects one command in all, from the full click before it.
            QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, QPoint(150, 20));
            // A press on the label lands on the page at page coordinates.
            const QPoint onLabel = label->geometry().topLeft() + QPoint(5, 4);
            // The click goes to the window and not to the label, so the toolkit finds the widget
            // under the mouse as it would for a real one. That is what shows the label letting the
            // press through to the page.
            QTest::mouseClick(page.window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, onLabel);
            QTest::keyClick(&page, Qt::Key_Escape);
        });
        page.doModal();
        QVERIFY(!watchdog.fired);
        QCOMPARE(commands, std::vector<int>{100});
        // One press and one release: those on the clickable picture stay with the picture and do
        // not reach the page's hooks.
        QCOMPARE(page.downs.size(), std::size_t(1));
        QCOMPARE(page.downs.front(), label->geometry().topLeft() + QPoint(5, 4));
        QCOMPARE(page.ups.size(), std::size_t(1));
    }

    void systemMenuCommandsReachThePage()
    {
        Probe page(sansTemplate(200, 100, {},
                                Visible | Caption | SystemMenu | MinimizeBox | MaximizeBox | SizingBorder));
        QVERIFY(page.systemMenu());
        page.systemMenu()->addSeparator();
        // The command id travels in the action's data. The page reads it from there, so an entry
        // added by the program arrives in onSysCommand() like the standard ones.
        page.systemMenu()->addAction("&About quorvel...")->setData(16);
        std::vector<int> ids;
        for (QAction* a : page.systemMenu()->actions())
            if (!a->isSeparator())
                ids.push_back(a->data().toInt());
        QCOMPARE(ids,
                 (std::vector<int>{SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_CLOSE, 16}));
        Watchdog watchdog;
        QMenu* shownByClick = nullptr;
        QMenu* shownByKey = nullptr;
        later(0, [&] {
            // Both ways of opening the menu are tried on the same running page, and the closing
            // entry is triggered last because it ends the page. Entries are found by position or
            // id, not by their text.
            QTest::mouseClick(page.windowHandle(), Qt::RightButton, Qt::NoModifier, QPoint(50, 50));
            shownByClick = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(shownByClick);
            shownByClick->actions().last()->trigger();  // About
            shownByClick->close();
            QTest::keyClick(&page, Qt::Key_F10, Qt::ShiftModifier);
            shownByKey = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(shownByKey);
            for (QAction* a : shownByKey->actions())
                if (a->data().toInt() == SC_CLOSE)
                    a->trigger();
            shownByKey->close();
        });
        QCOMPARE(page.doModal(), IDCANCEL);
        QVERIFY(!watchdog.fired);
        QCOMPARE(shownByClick, page.systemMenu());
        QCOMPARE(shownByKey, page.systemMenu());
        QCOMPARE(page.sysCommands, (std::vector<int>{16, SC_CLOSE}));
        Probe plain(sansTemplate(100, 50, {}, Visible | Caption));
        QVERIFY(!plain.systemMenu());
    }

    void shortWindowsBecome640By480OnTop()
    {
        struct Tall : Probe {
            using Probe::Probe;
            bool onInitDialog() override
            {
                // Called before the base class initialises the page. The template of 200 by 100
                // units is far below 480 pixels in height and is enlarged; the one of 442 by 287
                // units is high enough and left alone.
                keepMinimumHeight();
                return Page::onInitDialog();
            }
        };
        Tall small(sansTemplate(200, 100, {}));
        Tall input(sansTemplate(442, 287, {}));
        QSize smallOuter, inputClient;
        QPoint smallAt;
        // Both start as the opposite of what is expected, so a driver step that did not run makes
        // the checks at the end fail.
        bool onTop = false, inputOnTop = true;
        Watchdog watchdog;
        later(0, [&] {
            QVERIFY(settle(&small));
            smallOuter = small.outerSize();
            smallAt = small.frameGeometry().topLeft();
            onTop = small.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            later(0, [&] {
                QVERIFY(settle(&input));
                inputClient = input.size();
                inputOnTop = input.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
                QTest::keyClick(&input, Qt::Key_Escape);
            });
            // The second page runs inside the first one's loop. The first is told to close only
            // after this returns, so the two end in reverse order of opening.
            input.doModal();
            QTest::keyClick(&small, Qt::Key_Escape);
        });
        small.doModal();
        QVERIFY(!watchdog.fired);
        QCOMPARE(smallOuter, QSize(640, 480));
        QCOMPARE(smallAt, QPoint(0, 0));
        QVERIFY(onTop);
        QCOMPARE(inputClient, dialogUnitsToPixels(QSize(442, 287), input.baseUnitSize()));
        // 466 client pixels and the frame make at least 480: the input page keeps its size and place.
        QVERIFY(!inputOnTop);
    }

    void pagePaintsInDialogColoursAndRepaintsOnRequest()
    {
        Probe page(sansTemplate(200, 100,
                                {{11, ControlKind::Edit, 50, 10, 60, 12, {}, TabStop | Border},
                                 {-1, ControlKind::StaticText, 50, 40, 80, 10, "Kelvara", Group}}));
        QImage grab;
        int paintsBefore = 0, paintsAfterInvalidate = 0, paintsAfterIdleUpdate = 0;
        Watchdog watchdog;
        later(0, [&] {
            QVERIFY(settle(&page));
            grab = page.grab().toImage();
            // Read after grab(), because rendering the page into an image calls the paint hook too
            // and would spoil the counts below.
            paintsBefore = page.paints;
            page.invalidate();
            page.updateWindow();  // paints now, not later
            paintsAfterInvalidate = page.paints;
            page.updateWindow();  // nothing waiting: no paint
            paintsAfterIdleUpdate = page.paints;
            QTest::keyClick(&page, Qt::Key_Escape);
        });
        page.doModal();
        QVERIFY(!watchdog.fired);
        // This pixel is below the label and clear of the edit field and the white square, so the
        // page background itself shows there.
        QCOMPARE(grab.pixelColor(150, 90), Background);
        QCOMPARE(grab.pixelColor(5, 5), QColor(Qt::white));  // the page's own painting
        QCOMPARE(page.label(-1)->palette().color(QPalette::WindowText), Text);
        // Edit fields keep the application's own field colour; the dialog colours apply to the
        // page and its labels.
        QCOMPARE(page.edit(11)->palette().color(QPalette::Base),
                 QApplication::palette().color(QPalette::Base));
        QCOMPARE(paintsAfterInvalidate, paintsBefore + 1);
        QCOMPARE(paintsAfterIdleUpdate, paintsAfterInvalidate);
    }

    void pagesOpenAtTheirTemplatePosition()
    {
        DialogTemplate t = sansTemplate(100, 50, {});
        t.x = 20;
        t.y = 16;
        Probe page(t);
        QPoint at;
        Watchdog watchdog;
        later(0, [&] {
            at = page.frameGeometry().topLeft();
            QTest::keyClick(&page, Qt::Key_Escape);
        });
        page.doModal();
        QVERIFY(!watchdog.fired);
        const QSize base = page.baseUnitSize();
        // The template position is in dialog units like the sizes. With base units of 6 by 13,
        // (20, 16) becomes (30, 26) pixels.
        QCOMPARE(at, QPoint(mulDiv(20, base.width(), 4), mulDiv(16, base.height(), 8)));
    }

    void templateWithoutSizeCannotBeCreated()
    {
        Probe page(sansTemplate(0, 50, {}));
        // A width of 0 makes doModal() return -1 at once without starting a loop, so neither a
        // driver nor a watchdog is needed.
        QCOMPARE(page.doModal(), -1);
    }

    void clipPlayerSlotIsFoundById()
    {
        Probe page(sansTemplate(
            200, 200, {{1038, ControlKind::ClipPlayer, 14, 43, 139, 152, "Animate1", Border | TabStop}}));
        QWidget* slot = page.clipPlayerSlot(1038);
        QVERIFY(slot);
        // The id in decimal serves as the widget's object name, and an id without such a slot
        // gives a null pointer.
        QCOMPARE(slot->objectName(), QString("1038"));
        QCOMPARE(slot->parentWidget(), &page);
        QVERIFY(!page.clipPlayerSlot(1000));
    }

    // Mistakes in a page's code are said: a control id the template lacks, an image that is missing.
    void lookupOfAnIdOutsideTheTemplateWarns()
    {
        Probe page(threeFieldTemplate());
        QVERIFY(page.edit(11));
        // The expected message has to be announced before the call that prints it. If it did not
        // come, Qt Test would fail the test, so this line is a check as well as a filter.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no control 99 in the template"));
        QVERIFY(!page.edit(99));
    }

    void pictureWhoseImageIsMissingWarns()
    {
        // The warning comes while the page is being built, so it is announced before the
        // constructor runs. The picture widget is still created, only without an image.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("the image :/images/none.png of control 5 cannot be"));
        Probe page(
            sansTemplate(200, 100, {{5, ControlKind::LabelPicture, 10, 10, 40, 20, ":/images/none.png", 0}}));
        QVERIFY(page.picture(5));
    }
};

// The test class is declared in a .cpp file, so the meta-object code that moc makes for it is
// included right below; without it the Q_OBJECT class would not link.
QUORVEL_GUI_TEST_MAIN(PageTest)
#include "page_test.moc"
