// The animation page's Kinematics window: how fast and how hard the coupler point is driven and
// how well joints 3 and 6 transmit force, plotted against the crank angle, with a marker on the
// row the page shows and an export of the same CSV as `quorvel curve --kinematics`.
#pragma once

#include "animation/crank_angle_plot.h"
#include "model/kinematics.h"
#include "model/motion.h"
#include "records/process_records.h"

#include <QWidget>

#include <cstdint>
#include <vector>

namespace platform {
class Page;
}

// The window's title and the plots' titles, which are also their accessible names.
inline constexpr char KinematicsWindowTitle[] = "Kinematics";
inline constexpr char CouplerSpeedTitle[] = "Coupler point speed";
inline constexpr char CouplerAccelerationTitle[] = "Coupler point acceleration";
inline constexpr char TransmissionAnglesTitle[] = "Transmission angles";

// Transmission angles outside this band transmit force poorly (PoorTransmissionDeg, the threshold
// the fit holds its answers to); the plot shades what lies beyond.
inline constexpr double PoorTransmissionBelowDeg = PoorTransmissionDeg;
inline constexpr double PoorTransmissionAboveDeg = 180 - PoorTransmissionDeg;

// The top of a value axis that a few huge values near a limit position cannot flatten: the
// largest finite value with a little headroom, unless it lies beyond ClipMargin times the 98th
// percentile, which is then the top and the plot says so.
inline constexpr double ClipPercentile = 0.98;
inline constexpr double ClipMargin = 1.5;
struct AxisTop {
    double top;
    bool clipped;
};
AxisTop robustAxisTop(std::vector<double> values);

class KinematicsWindow : public QWidget {
    Q_OBJECT
public:
    // A window of its own above `page` (its child, so that it closes with it and takes input while
    // the page runs modally), reading `model` as the page's sweeps leave it.
    KinematicsWindow(const LinkageModel& model, QWidget* page);

    // Reads the rows again when a sweep has changed them, and moves the markers to the row the
    // page shows. Cheap when nothing changed, so the page calls it after every frame.
    void follow();

    const Kinematics& kinematics() const { return kinematics_; }
    // The crank angle each row is plotted at, sweptCrankDegrees: the direction of the exported
    // crank_deg, running on over whole turns without a jump.
    const std::vector<double>& rowAnglesDeg() const { return angles_; }
    // The crank angle the markers stand at; NaN when there is no row.
    double markerAngleDeg() const { return markerAngle_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void reload();
    void placeMarkers();
    void plotMagnitude(CrankAnglePlot& plot, double (*magnitude)(const RowKinematics&), const QString& unit);
    void plotTransmission();
    void addLimitMarks(CrankAnglePlot& plot, double bottom, double top);
    void exportCsv();

    const LinkageModel& model_;
    Kinematics kinematics_;
    std::vector<double> angles_;
    // The sweep the plots were drawn from.
    SweepWatch drawnSweep_;
    double markerAngle_;
    double lowestAngle_ = 0;
    double highestAngle_ = 0;
    CrankAnglePlot speed_;
    CrankAnglePlot acceleration_;
    CrankAnglePlot transmission_;
};

// Appends "Kinematics..." to the page's window menu: it opens the window beside the page, or
// brings an open one to the front. When the previous animation page was left with the window open,
// this page opens it again once it runs, so that the window follows a new Submit.
void addKinematicsItem(platform::Page& page, ProcessRecords& records);

// After each frame of the page: the open window follows the rows and the shown row.
void followKinematicsWindow(platform::Page& page);

// When the page ends: closes its window, noting in the records whether it was open.
void closeKinematicsWindow(platform::Page& page, ProcessRecords& records);
