// The animation page's Kinematics window: how fast and how hard the coupler point is driven and
// how well joints 3 and 6 transmit force, plotted against the crank angle, with a marker on the
// row the page shows and an export of the same CSV as `quorvel curve --kinematics`.
#pragma once

#include "animation/crank_angle_window.h"
#include "model/kinematics.h"
#include "model/motion.h"
#include "records/process_records.h"

#include <QWidget>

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

class KinematicsWindow : public CrankAngleWindow {
    Q_OBJECT
public:
    // A window of its own above `page`, reading `model` as the page's sweeps leave it.
    KinematicsWindow(const LinkageModel& model, QWidget* page);

    // Reads the rows again when a sweep has changed them, and moves the markers to the row the
    // page shows. Cheap when nothing changed, so the page calls it after every frame.
    void follow();

    const Kinematics& kinematics() const { return kinematics_; }

private:
    void reload();
    void plotMagnitude(CrankAnglePlot& plot, double (*magnitude)(const RowKinematics&), const QString& unit);
    void plotTransmission();
    void addLimitMarks(CrankAnglePlot& plot, double bottom, double top);

    const LinkageModel& model_;
    Kinematics kinematics_;
    // The sweep the plots were drawn from.
    SweepWatch drawnSweep_;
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
