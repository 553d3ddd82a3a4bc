// The animation page's Forces window: the motor's torque and the largest joint forces against the
// crank angle, with a marker on the row the page shows, the physical model's inputs as fields, the
// summary figures and an export of the same CSV as `quorvel curve --forces`.
#pragma once

#include "animation/crank_angle_window.h"
#include "animation/forces_of_rows.h"
#include "model/forces.h"
#include "records/process_records.h"

#include <QWidget>

#include <vector>

class QDoubleSpinBox;
class QLabel;

namespace platform {
class Page;
}

// The window's title and the plots' titles, which are also their accessible names.
inline constexpr char ForcesWindowTitle[] = "Forces";
inline constexpr char MotorTorqueTitle[] = "Motor torque";
inline constexpr char JointForcesTitle[] = "Largest joint forces";
// The joints the joint forces plot shows: those with the largest peaks.
inline constexpr int PlottedJointCount = 3;

class ForcesWindow : public CrankAngleWindow {
    Q_OBJECT
public:
    // A window of its own above `page`, reading the model as the page's sweeps leave it; its fields
    // read and write records.forceInputs.
    ForcesWindow(ProcessRecords& records, QWidget* page);

    // Computes the forces again when a sweep or the inputs changed the rows, and moves the markers
    // to the row the page shows. Cheap when nothing changed, so the page calls it after every frame.
    void follow();

    const Forces& forces() const { return rows_.forces(); }
    // The joints the joint forces plot shows, largest peak first.
    const std::vector<int>& plottedJoints() const { return plottedJoints_; }

private:
    CrankAnglePlot makePlot(const char* title);
    QDoubleSpinBox* makeField(const QString& name, double lowest, double highest, double ForceInputs::*value);
    void reload();
    void plotTorque();
    void plotJointForces();
    void showSummary();

    ProcessRecords& records_;
    ForcesOfRows rows_;
    std::vector<int> plottedJoints_;
    CrankAnglePlot torque_;
    CrankAnglePlot joints_;
    QLabel* summary_ = nullptr;
};

// Appends "Forces..." to the page's window menu (it opens the window beside the page's Kinematics
// window, or beside the page, or brings an open one to the front) and the checkable "Force
// arrows" (animation/force_arrows.h). When the previous animation page was left with the window
// open, this page opens it again once it runs.
void addForcesItems(platform::Page& page, ProcessRecords& records);

// After each frame of the page: the open window follows the rows, the inputs and the shown row.
void followForcesWindow(platform::Page& page);

// When the page ends: closes its window, noting in the records whether it was open.
void closeForcesWindow(platform::Page& page, ProcessRecords& records);
