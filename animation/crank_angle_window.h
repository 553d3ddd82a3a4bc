// What the Kinematics and Forces windows share: a window of the animation page's own with plots
// over the crank angle as the sweep turned it, a marker at the row the page shows, Escape to
// close, an export of its rows as CSV; and how the page finds, opens, reopens and closes one.
#pragma once

#include "animation/crank_angle_plot.h"
#include "model/linkage.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace platform {
class Page;
}

class CrankAngleWindow : public QWidget {
    Q_OBJECT
public:
    // The crank angle each row is plotted at, sweptCrankDegrees: the direction of the exported
    // crank_deg, running on over whole turns without a jump.
    const std::vector<double>& rowAnglesDeg() const { return angles_; }
    // The crank angle the markers stand at; NaN when there is no row.
    double markerAngleDeg() const { return markerAngle_; }

protected:
    // A window of its own above `page` (its child, so that it closes with it and takes input while
    // the page runs modally), titled `title`.
    CrankAngleWindow(const char* title, QWidget* page);

    // The plots whose markers follow the shown row.
    void setPlots(std::initializer_list<CrankAnglePlot*> plots) { plots_ = plots; }
    // Reads the crank angle of rows 0 to rowCount - 1 and the span the plots show; the markers
    // are placed again by the next moveMarkers.
    void readRowAngles(const LinkageModel& model, std::size_t rowCount);
    // Moves the markers to the row the page shows, unless they already stand there.
    void moveMarkers(const LinkageModel& model);
    void placeMarkers();
    // The plots' crank angle axis over every row.
    void setAngleRangeOf(CrankAnglePlot& plot) const { setAngleRange(*plot.x, lowestAngle_, highestAngle_); }
    // Asks where to save, titled `title`, and writes `csv()` there; a failure is said in a message.
    void exportCsv(const QString& title, const std::function<std::string()>& csv);

    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    std::vector<double> angles_;
    std::vector<CrankAnglePlot*> plots_;
    double markerAngle_;
    double lowestAngle_ = 0;
    double highestAngle_ = 1;
};

// The page's window of type Window, if one is open.
template <class Window> Window* windowOf(const QWidget& page)
{
    return page.findChild<Window*>(QString(), Qt::FindDirectChildrenOnly);
}

// Brings the page's window of type Window to the front, made by `make` and placed beside the
// widget `anchor` returns when none is open yet.
template <class Window, class Make, class Anchor>
void openWindow(platform::Page& page, Make make, Anchor anchor)
{
    Window* window = windowOf<Window>(page);
    if (!window) {
        window = make();
        placeBeside(*window, anchor());
    }
    window->show();
    window->raise();
    window->activateWindow();
}

// Appends the window's item `text` to the page's window menu, which runs `open`. When the previous
// animation page was left with the window open (`wasOpen`), `open` runs once this page has been
// shown and has its place and first frame, as the menu item would.
void addWindowItem(platform::Page& page, const QString& text, bool wasOpen,
                   const std::function<void()>& open);

// After each frame of the page: its window of type Window, when shown, follows the page.
template <class Window> void followWindow(const QWidget& page)
{
    if (Window* window = windowOf<Window>(page); window && window->isVisible())
        window->follow();
}

// When the page ends: closes its window of type Window and says whether one was open. The user's
// own close deletes the window, so one still there was open when the page ended.
template <class Window> bool closeWindow(const QWidget& page)
{
    Window* window = windowOf<Window>(page);
    delete window;
    return window != nullptr;
}
