// The animation page's Forces window: the motor's torque and the largest joint forces against the
// crank angle, with a marker on the row the page shows, the physical model's inputs as fields, the
// summary figures and an export of the same CSV as `quorvel curve --forces`; and the page's force
// arrows, each joint's force drawn at the joint.
#pragma once

#include "animation/crank_angle_plot.h"
#include "model/forces.h"
#include "model/kinematics.h"
#include "model/motion.h"
#include "records/process_records.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class QDoubleSpinBox;
class QLabel;
class QPainter;

namespace platform {
class Page;
}

// The window's title and the plots' titles, which are also their accessible names.
inline constexpr char ForcesWindowTitle[] = "Forces";
inline constexpr char MotorTorqueTitle[] = "Motor torque";
inline constexpr char JointForcesTitle[] = "Largest joint forces";
// The joints the joint forces plot shows: those with the largest peaks.
inline constexpr int PlottedJointCount = 3;

// The forces of a model's rows for some inputs, computed again only when a sweep or the inputs
// changed them. The window and the page's arrows each keep one.
class ForcesOfRows {
public:
    // True when it computed them again.
    bool update(const LinkageModel& model, const ForceInputs& inputs);
    const Kinematics& kinematics() const { return kinematics_; }
    const Forces& forces() const { return forces_; }

private:
    SweepWatch sweep_;
    ForceInputs inputs_{};
    Kinematics kinematics_;
    Forces forces_;
};

class ForcesWindow : public QWidget {
    Q_OBJECT
public:
    // A window of its own above `page` (its child, so that it closes with it), reading the model as
    // the page's sweeps leave it; its fields read and write records.forceInputs.
    ForcesWindow(ProcessRecords& records, QWidget* page);

    // Computes the forces again when a sweep or the inputs changed the rows, and moves the markers
    // to the row the page shows. Cheap when nothing changed, so the page calls it after every frame.
    void follow();

    const Forces& forces() const { return rows_.forces(); }
    const std::vector<double>& rowAnglesDeg() const { return angles_; }
    // The crank angle the markers stand at; NaN when there is no row.
    double markerAngleDeg() const { return markerAngle_; }
    // The joints the joint forces plot shows, largest peak first.
    const std::vector<int>& plottedJoints() const { return plottedJoints_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    CrankAnglePlot makePlot(const char* title);
    QDoubleSpinBox* makeField(const QString& name, double lowest, double highest, double ForceInputs::*value);
    void reload();
    void plotTorque();
    void plotJointForces();
    void showSummary();
    void placeMarkers();
    void exportCsv();

    ProcessRecords& records_;
    ForcesOfRows rows_;
    std::vector<double> angles_;
    std::vector<int> plottedJoints_;
    double markerAngle_;
    double lowestAngle_ = 0;
    double highestAngle_ = 0;
    CrankAnglePlot torque_;
    CrankAnglePlot joints_;
    QLabel* summary_ = nullptr;
};

// Appends "Forces..." to the page's window menu (it opens the window beside the page's Kinematics
// window, or beside the page, or brings an open one to the front) and the checkable "Force
// arrows", off on every new page. When the previous animation page was left with the window open,
// this page opens it again once it runs.
void addForcesItems(platform::Page& page, ProcessRecords& records);

// After each frame of the page: the open window follows the rows, the inputs and the shown row.
void followForcesWindow(platform::Page& page);

// Over the page's frame, when "Force arrows" is checked: each joint's force at the shown row as an
// arrow from the joint, one scale for the whole motion.
void paintForceArrows(QPainter& painter, platform::Page& page, const ProcessRecords& records);

// When the page ends: closes its window, noting in the records whether it was open.
void closeForcesWindow(platform::Page& page, ProcessRecords& records);
