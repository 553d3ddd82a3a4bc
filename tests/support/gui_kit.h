// What every GUI test needs to drive real pages: the page on top, clicks and keys where a user
// makes them, a script of steps that act inside modal loops, a watchdog that ends a stuck loop,
// ticks given through the page's own timer path, waits that end on an event instead of the clock,
// the "no window left" check and the application object the pages expect.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/page.h"

namespace testkit {

// --- the window on top ------------------------------------------------------------------------

// The modal window on top, once it is shown and has the keyboard (its keys and shortcuts work only
// then), if it is a T: a page class or a box such as QMessageBox.
template <class T = platform::Page> T* topPageOf()
{
    QWidget* top = QApplication::activeModalWidget();
    return top && top->isVisible() && top->isActiveWindow() ? dynamic_cast<T*>(top) : nullptr;
}

inline platform::Page* topPage() { return topPageOf<platform::Page>(); }

// The window system shows and activates a window a little after the call that shows it; keys and
// the focus need an active window, pixels an exposed one.
inline bool settle(QWidget* window)
{
    return window && QTest::qWaitForWindowExposed(window) && QTest::qWaitForWindowActive(window);
}

// The widgets a user could still see.
inline int visibleTopLevelWindows()
{
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible())
            ++count;
    return count;
}

// For each GUI test's cleanup(): a window left open would be seen by the next test.
inline void verifyNoWindowLeft()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        QVERIFY2(!widget->isVisible(),
                 qPrintable(QStringLiteral("window left open: %1 \"%2\"")
                                .arg(QString::fromLatin1(widget->metaObject()->className()),
                                     widget->windowTitle())));
}

// --- mouse and keys as a user gives them ----------------------------------------------------------

// A press and release where the user makes it: the window finds the control under the point, so
// pictures that let the mouse through pass it on to the page.
inline void clickAt(QWidget& page, QPoint at)
{
    QTest::mouseClick(page.windowHandle(), Qt::LeftButton, {}, at);
}
inline void pressAt(QWidget& page, QPoint at)
{
    QTest::mousePress(page.windowHandle(), Qt::LeftButton, {}, at);
}
inline void releaseAt(QWidget& page, QPoint at)
{
    QTest::mouseRelease(page.windowHandle(), Qt::LeftButton, {}, at);
}

// A drag on the page from one client point to another.
inline void drag(QWidget& page, QPoint from, QPoint to)
{
    QTest::mousePress(page.windowHandle(), Qt::LeftButton, {}, from);
    QTest::mouseMove(page.windowHandle(), to);
    QTest::mouseRelease(page.windowHandle(), Qt::LeftButton, {}, to);
}

// The middle of a page's control, in the page's coordinates.
inline QPoint centreOf(const platform::Page& page, int id)
{
    QWidget* control = page.control(id);
    return control ? control->mapTo(&page, control->rect().center()) : QPoint(-1, -1);
}

// A left click in the middle of a page's control, through the window as a user makes it.
inline void clickControl(platform::Page& page, int id)
{
    if (!page.control(id))
        QFAIL(qPrintable(QStringLiteral("no control %1 on the page").arg(id)));
    clickAt(page, centreOf(page, id));
}
inline void clickControl(platform::Page* page, int id)
{
    if (!page)
        QFAIL(qPrintable(QStringLiteral("no page on top to click control %1 on").arg(id)));
    clickControl(*page, id);
}

// Replaces a field's text by typing, as a user selects it and types over it.
inline void typeInto(QLineEdit* field, const QString& text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

// The centre of a trackbar's thumb where it would stand at `position`, in the trackbar's
// coordinates.
inline QPoint thumbCentre(const QSlider& slider, int position)
{
    QStyleOptionSlider option;
    option.initFrom(&slider);
    option.orientation = slider.orientation();
    option.minimum = slider.minimum();
    option.maximum = slider.maximum();
    option.sliderPosition = position;
    option.sliderValue = position;
    option.singleStep = slider.singleStep();
    option.pageStep = slider.pageStep();
    option.tickPosition = slider.tickPosition();
    option.upsideDown = false;
    option.subControls = QStyle::SC_All;
    return slider.style()
        ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider)
        .center();
}

// The centre of a trackbar's thumb where it stands.
inline QPoint thumbCentre(const QSlider& slider) { return thumbCentre(slider, slider.sliderPosition()); }

// --- ticks ------------------------------------------------------------------------------------

// One tick of a page's running timer, delivered now through the page's own timer path.
[[nodiscard]] inline bool tick(platform::Page& page, int id, int count = 1)
{
    for (int k = 0; k < count; ++k)
        if (!page.fireTimer(id))
            return false;
    return true;
}

// While it lives, the pages' window timers tick only when a test gives the tick (tick() above):
// a busy machine cannot slip a tick of their own in between, so a test may count frames exactly.
// Other timers (the scripts', a clip's) run as usual.
class HeldTicks : public QObject {
public:
    HeldTicks() { qApp->installEventFilter(this); }
    ~HeldTicks() override { qApp->removeEventFilter(this); }
    HeldTicks(const HeldTicks&) = delete;
    HeldTicks& operator=(const HeldTicks&) = delete;

    [[nodiscard]] bool tick(platform::Page& page, int id, int count = 1)
    {
        giving_ = true;
        const bool ticked = testkit::tick(page, id, count);
        giving_ = false;
        return ticked;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        return event->type() == QEvent::Timer && !giving_ && qobject_cast<QTimer*>(watched)
            && qobject_cast<platform::Page*>(watched->parent());
    }

private:
    bool giving_ = false;
};

// Proof that time passed, for checks that nothing happened: waits until a timer of `period`
// started now has ticked `ticks` times. A page timer of that period that still ran would have
// ticked meanwhile.
inline bool periodsPass(int period, int ticks = 3)
{
    QTimer probe;
    QSignalSpy spy(&probe, &QTimer::timeout);
    probe.start(period);
    return QTest::qWaitFor([&] { return spy.count() >= ticks; }, 30000);
}

// --- modal loops --------------------------------------------------------------------------------

// Ends whatever modal window or popup is on top: a page with IDCANCEL, another dialog with 0.
inline void endTopModal()
{
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    if (auto* page = qobject_cast<platform::Page*>(QApplication::activeModalWidget()))
        page->endDialog(platform::IDCANCEL);
    else if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
        dialog->done(0);
}

// Ends every loop still running when a test gets stuck, so that it fails instead of hanging CI.
class Watchdog {
public:
    explicit Watchdog(int milliseconds = 30000)
    {
        timer_.setInterval(milliseconds);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            fired = true;
            timer_.setInterval(100);  // keeps unwinding nested loops one by one
            endTopModal();
        });
        timer_.start();
    }
    bool fired = false;

private:
    QTimer timer_;
};

// Acting on pages that run in modal loops: a script of steps, each waiting until its window is on
// top, then acting with real mouse and key events. Steps run from the event loop, so each acts
// inside the loop of the page it waits for; a watchdog ends every loop instead of hanging.
class ModalScript {
public:
    using Ready = std::function<bool()>;
    using Action = std::function<void()>;

    ModalScript() = default;
    ~ModalScript() { stopped = true; }
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;

    // Runs `action` once `ready` holds; steps run in order.
    ModalScript& then(QString name, Ready ready, Action action)
    {
        steps.push_back({std::move(name), std::move(ready), std::move(action)});
        return *this;
    }
    // A step that waits for a window of class T on top (a page or a box) and acts on it.
    template <class T> ModalScript& on(QString name, std::function<void(T&)> action)
    {
        return then(
            std::move(name), [] { return topPageOf<T>() != nullptr; },
            [action = std::move(action)] { action(*topPageOf<T>()); });
    }

    // Arms the first step: call just before the call that runs the first modal loop.
    void start()
    {
        sinceProgress.start();
        schedule(0);
        watchdog.setInterval(250);
        QObject::connect(&watchdog, &QTimer::timeout, [this] { checkProgress(); });
        watchdog.start();
    }

    // How long a step may wait for its window before the script gives up and closes everything.
    void setPatience(int milliseconds) { patienceMs = milliseconds; }
    // Delay between looks for the next step's window.
    void setPollInterval(int milliseconds) { pollMs = milliseconds; }

    bool finished() const { return next == steps.size(); }
    bool timedOut() const { return watchdogFired; }
    QString stuckAt() const { return next < steps.size() ? steps[next].name : QStringLiteral("(done)"); }

private:
    struct Step {
        QString name;
        Ready ready;
        Action action;
    };

    void schedule(int delay)
    {
        QTimer::singleShot(delay, qApp, [this, alive = std::weak_ptr<bool>(token)] {
            if (!alive.expired())
                poll();
        });
    }

    void poll()
    {
        if (stopped || next >= steps.size())
            return;
        if (!steps[next].ready()) {
            schedule(pollMs);
            return;
        }
        sinceProgress.restart();
        Step& step = steps[next++];
        // Armed before acting: the action may open a loop of its own, where the next step must run.
        if (next < steps.size())
            schedule(0);
        step.action();
    }

    // A step that waits too long, or a window left running after the last step, fails the script.
    void checkProgress()
    {
        if (watchdogFired || sinceProgress.elapsed() < patienceMs)
            return;
        if (finished() && !QApplication::activeModalWidget() && !QApplication::activePopupWidget())
            return;
        watchdogFired = true;
        stopped = true;
        closeEverything();
    }

    // Ends whatever runs, from the top down, until nothing modal is left.
    void closeEverything()
    {
        endTopModal();
        if (QApplication::activeModalWidget() || QApplication::activePopupWidget())
            QTimer::singleShot(10, qApp, [this, alive = std::weak_ptr<bool>(token)] {
                if (!alive.expired())
                    closeEverything();
            });
    }

    std::vector<Step> steps;
    std::size_t next = 0;
    int patienceMs = 30000;
    int pollMs = 5;
    QElapsedTimer sinceProgress;
    QTimer watchdog;
    bool watchdogFired = false;
    bool stopped = false;
    std::shared_ptr<bool> token = std::make_shared<bool>(true);
};

// The question the pages ask before unsaved work would be lost, when it is on top.
inline QMessageBox* unsavedWorkQuestion()
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    return box && box->text().startsWith(QStringLiteral("The linkage has changes")) ? box : nullptr;
}

// Answers that question with `answer` as soon as it is asked; a question never asked is never
// answered, and the answer stops looking once `stopper` is gone.
inline void answerUnsavedWorkQuestion(QObject* stopper, QMessageBox::StandardButton answer)
{
    auto* timer = new QTimer(stopper);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer] {
        if (QMessageBox* box = unsavedWorkQuestion()) {
            timer->stop();
            timer->deleteLater();
            QTest::mouseClick(box->button(answer), Qt::LeftButton);
        }
    });
    timer->start();
}

// Escape on a page, as a user ends it; work of the additions the test leaves unsaved is
// discarded when the page asks, since the test is about something else.
inline void escapeDiscardingWork(QWidget& page)
{
    QObject stopper;
    answerUnsavedWorkQuestion(&stopper, QMessageBox::Discard);
    QTest::keyClick(&page, Qt::Key_Escape);
}

// Runs `page` modally with one step that waits until it is on top, acts on it and then ends it
// with Escape unless the action ended it. Fails the test when the page never came or stuck.
template <class T> int runPage(T& page, std::type_identity_t<std::function<void(T&)>> action)
{
    ModalScript script;
    script.on<T>(QStringLiteral("act on the page"), [&](T& shown) {
        action(shown);
        if (!shown.isEnded())
            escapeDiscardingWork(shown);
    });
    script.start();
    const int result = page.doModal();
    if (!script.finished() || script.timedOut())
        qWarning("the page's loop did not end as scripted; stuck at: %s", qPrintable(script.stuckAt()));
    [&] {
        QVERIFY(!script.timedOut());
        QVERIFY(script.finished());
    }();
    return result;
}

// --- the application -----------------------------------------------------------------------------

// What the program's start-up gives every page: the application name captions the message boxes,
// and the last page to close does not end the test's application.
inline void prepareApplication()
{
    QApplication::setApplicationName(QStringLiteral("quorvel"));
    QApplication::setQuitOnLastWindowClosed(false);
}

// The exit code that CTest's SKIP_RETURN_CODE reads as "skipped".
inline constexpr int Skipped = 77;

// True where the test is run for a locale whose decimal point is a comma (QUORVEL_EXPECT_COMMA)
// but this machine does not have it: the run would prove nothing.
inline bool expectedCommaLocaleMissing()
{
    if (!std::getenv("QUORVEL_EXPECT_COMMA") || std::strcmp(std::localeconv()->decimal_point, ",") == 0)
        return false;
    std::printf("skipped: locale %s is not installed here (its decimal point would be a comma)\n",
                std::getenv("LC_ALL") ? std::getenv("LC_ALL") : "?");
    return true;
}

}  // namespace testkit

// The main() of a GUI test: a QApplication (it takes the locale from the environment, as the program
// does) prepared as the program prepares its own, then the test class's slots.
#define QUORVEL_GUI_TEST_MAIN(TestClass)                                                                     \
    int main(int argc, char** argv)                                                                          \
    {                                                                                                        \
        QApplication app(argc, argv);                                                                        \
        testkit::prepareApplication();                                                                       \
        if (testkit::expectedCommaLocaleMissing())                                                           \
            return testkit::Skipped;                                                                         \
        TestClass test;                                                                                      \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&test, argc, argv);                                                              \
    }
