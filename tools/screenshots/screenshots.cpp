// Screenshots of the real pages, taken headless along the road a user takes: title page, About
// box, input page with a clicked sketch, help page, animation page mid-run.
// Usage: quorvel_screenshots <folder> [title|about|input|help|animation ...]   (default: all five)
// Run with QT_QPA_PLATFORM=offscreen; under QT_SCALE_FACTOR=2 the files are named <page>@2x.png.
// Exit code 0: every file written; 1: a file could not be written; 2: the run got stuck.
#include "animation/quorvel_animation.h"
#include "app/help.h"
#include "app/quorvel.h"
#include "app/quorvelDlg.h"
#include "app/version.h"
#include "input/quorvel1.h"
#include "platform/clip_player.h"
#include "platform/page.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QPixmap>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>

namespace {

// Joints 1 to 8 in client pixels, in the order of the reference figure: a linkage that runs a
// whole turn of its crank and traces a wide, smooth coupler curve.
constexpr std::array<QPoint, 8> Sketch{
    {{40, 380}, {110, 300}, {160, 200}, {330, 360}, {250, 150}, {330, 80}, {200, 100}, {300, 40}}};

// Ticks before the animation page is taken: far enough into the turn that the linkage stands
// clear of its start position, with the whole curve already drawn.
constexpr int AnimationTicks = 40;

// A frame of the title clip where the linkage in it is well under way.
constexpr int TitleClipFrame = 20;

const QStringList AllPages{QStringLiteral("title"), QStringLiteral("about"), QStringLiteral("input"),
                           QStringLiteral("help"), QStringLiteral("animation")};

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "screenshots: %s\n", what);
    std::exit(2);
}

template <typename PageType> PageType* topPage()
{
    auto* page = qobject_cast<platform::Page*>(QApplication::activeModalWidget());
    if (!page || !page->isVisible() || page->isEnded())
        return nullptr;
    return dynamic_cast<PageType*>(page);
}

void click(platform::Page& page, int id)
{
    QWidget* control = page.control(id);
    if (!control)
        fail("a control the road needs is missing");
    QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, control->rect().center());
}

class Road {
public:
    Road(QString folder, QSet<QString> wanted) : folder(std::move(folder)), wanted(std::move(wanted)) { }

    void start()
    {
        stepClock.start();
        // A page that never comes up would leave its modal loop waiting for ever.
        auto* watchdog = new QTimer(qApp);
        QObject::connect(watchdog, &QTimer::timeout, qApp, [this] {
            if (stepClock.elapsed() > 30000)
                fail("no page came up for 30 seconds");
        });
        watchdog->start(1000);
        whenOnTop<CQuorvelDlg>([this](CQuorvelDlg& title) { onTitle(title); });
    }

    bool allWritten() const { return written; }

private:
    // Runs act on the page of that type as soon as it is on top and has shown itself.
    template <typename PageType> void whenOnTop(std::function<void(PageType&)> act)
    {
        QTimer::singleShot(50, qApp, [this, act] {
            if (PageType* page = topPage<PageType>()) {
                stepClock.restart();
                act(*page);
            } else {
                whenOnTop<PageType>(act);
            }
        });
    }

    void save(QWidget& window, const QString& name)
    {
        if (!wanted.contains(name))
            return;
        QCoreApplication::processEvents();
        const QPixmap shot = window.grab();
        const QString suffix
            = shot.devicePixelRatio() > 1.0 ? QStringLiteral("@%1x").arg(shot.devicePixelRatio()) : QString();
        const QString path = QDir(folder).filePath(name + suffix + QStringLiteral(".png"));
        if (shot.isNull() || !shot.save(path, "PNG")) {
            std::fprintf(stderr, "screenshots: cannot write %s\n", qPrintable(path));
            written = false;
            return;
        }
        std::printf("%s  %d x %d\n", qPrintable(path), shot.width(), shot.height());
    }

    void onTitle(CQuorvelDlg& title)
    {
        // The clip plays on its own clock, which would move on by the time the picture is taken on
        // a busy machine: opened again without autoplay it stands still at the chosen frame.
        if (platform::ClipPlayer* player = title.clipPlayer()) {
            player->setAutoplay(false);
            if (!player->open(QStringLiteral(":/clip/1038.avi")) || !player->seek(TitleClipFrame))
                fail("the title clip cannot be shown");
        }
        save(title, QStringLiteral("title"));

        whenOnTop<CAboutDlg>([this](CAboutDlg& about) {
            save(about, QStringLiteral("about"));
            click(about, platform::IDOK);
        });
        // The About item of the system menu, as the user chooses it.
        QAction* aboutItem = nullptr;
        if (QMenu* menu = title.systemMenu())
            for (QAction* item : menu->actions())
                if (item->data().toInt() == CQuorvelDlg::IDM_ABOUTBOX)
                    aboutItem = item;
        if (!aboutItem)
            fail("the title page has no About item");
        aboutItem->trigger();

        whenOnTop<quorvel1>([this](quorvel1& input) { onInput(input); });
        click(title, CQuorvelDlg::IDC_continue);
    }

    void onInput(quorvel1& input)
    {
        for (const QPoint& joint : Sketch)
            QTest::mouseClick(input.windowHandle(), Qt::LeftButton, Qt::NoModifier, joint);
        save(input, QStringLiteral("input"));

        whenOnTop<help>([this](help& guide) {
            save(guide, QStringLiteral("help"));
            click(guide, platform::IDOK);
        });
        click(input, quorvel1::IDC_help);

        whenOnTop<quorvel_animation>([this](quorvel_animation& animation) { onAnimation(animation); });
        click(input, quorvel1::IDC_submit);
    }

    void onAnimation(quorvel_animation& animation)
    {
        click(animation, quorvel_animation::IDC_animate);
        if (!animation.hasTimer(quorvel_animation::AnimationTimer))
            fail("Animate started no timer");
        // The page's own period would add ticks whenever the events are processed (while the
        // picture is taken, say) and more of them the slower the machine; held for longer than any
        // run, the timer ticks only when asked, and the frame is the same every run.
        animation.setTimer(quorvel_animation::AnimationTimer, std::numeric_limits<int>::max());
        // The timer's own ticks, delivered now rather than at its period.
        for (int t = 0; t < AnimationTicks; ++t)
            animation.fireTimer(quorvel_animation::AnimationTimer);
        save(animation, QStringLiteral("animation"));
        // Exit ends the visible page and with it the whole chain of pages.
        click(animation, platform::IDCANCEL);
    }

    QString folder;
    QSet<QString> wanted;
    bool written = true;
    QElapsedTimer stepClock;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quorvel"));
    QApplication::setApplicationVersion(QString::fromLatin1(QuorvelVersion));
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(applicationIcon());

    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: quorvel_screenshots <folder> [%s ...]\n",
                     qPrintable(AllPages.join(QLatin1Char('|'))));
        return 2;
    }
    QSet<QString> wanted;
    for (qsizetype i = 2; i < arguments.size(); ++i) {
        if (!AllPages.contains(arguments[i])) {
            std::fprintf(stderr, "screenshots: no page called %s\n", qPrintable(arguments[i]));
            return 2;
        }
        wanted.insert(arguments[i]);
    }
    if (wanted.isEmpty())
        wanted = QSet<QString>(AllPages.begin(), AllPages.end());
    if (!QDir().mkpath(arguments[1])) {
        std::fprintf(stderr, "screenshots: cannot make %s\n", qPrintable(arguments[1]));
        return 1;
    }

    Road road(arguments[1], wanted);
    road.start();
    CQuorvelApp theApp;
    theApp.initInstance();
    return road.allWritten() ? 0 : 1;
}
