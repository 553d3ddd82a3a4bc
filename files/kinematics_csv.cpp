// The kinematics CSV, built like the coupler curve's: one std::string, std::to_chars numbers.
#include "files/kinematics_csv.h"

#include "files/coupler_curve.h"
#include "files/number_format.h"
#include "model/motion.h"

#include <algorithm>
#include <string_view>

// Lays a row's velocities, accelerations and two angles out as CSV columns and writes them behind
// the coupler curve's columns. Names and values come from separate loops that must keep one order:
// every velocity, then every acceleration, then the angles. With eight joints vx1 is at index 0,
// ax1 at 16 and mu3 at 32. The header is built apart from the rows so that a longer table can
// extend it.
const std::array<std::string, KinematicsColumnCount>& kinematicsColumnNames()
{
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid.
    static const std::array<std::string, KinematicsColumnCount> names = [] {
        std::array<std::string, KinematicsColumnCount> made;
        std::size_t column = 0;
        for (const char* quantity : {"v", "a"}) {
            for (int joint = 1; joint <= JointCount; ++joint) {
                for (const char* axis : {"x", "y"})
                    made[column++] = quantity + std::string(axis) + std::to_string(joint);
            }
        }
        made[column++] = "mu3";
        made[column++] = "mu6";
        return made;
    }();
    return names;
}

std::array<double, KinematicsColumnCount> kinematicsValues(const RowKinematics& row)
{
    std::array<double, KinematicsColumnCount> values;
    std::size_t column = 0;
    for (int joint = 1; joint <= JointCount; ++joint) {
        // The arrays are indexed by slot, not by joint number, so each joint goes through
        // SlotOfJoint.
        values[column++] = row.vx[SlotOfJoint[joint]];
        values[column++] = row.vy[SlotOfJoint[joint]];
    }
    for (int joint = 1; joint <= JointCount; ++joint) {
        values[column++] = row.ax[SlotOfJoint[joint]];
        values[column++] = row.ay[SlotOfJoint[joint]];
    }
    values[column++] = row.mu3Deg;
    values[column++] = row.mu6Deg;
    return values;
}

std::string kinematicsCsvHeader()
{
    // sizeof counts the terminating zero, so taking off 2 drops both it and the newline, and the
    // new names continue the line.
    std::string header(std::string_view(CouplerCurveCsvHeader).substr(0, sizeof CouplerCurveCsvHeader - 2));
    for (const std::string& name : kinematicsColumnNames()) {
        header += ',';
        header += name;
    }
    header += '\n';
    return header;
}

std::string kinematicsCsv(const LinkageModel& model, const Kinematics& kinematics)
{
    // Rows are written only where both the model and the kinematics have one.
    const int steps = std::min(solvedSteps(model), static_cast<int>(kinematics.rows.size()));
    std::string out = kinematicsCsvHeader();
    // Room for the longest rows, so that the text is never copied to a larger block while it grows.
    out.reserve(out.size()
                + static_cast<std::size_t>(steps)
                    * csvRowCapacity(CouplerCurveValueCount + KinematicsColumnCount));
    for (int step = 0; step < steps; ++step) {
        appendCouplerCurveFields(out, model, step);
        appendNumberFields(out, kinematicsValues(kinematics.rows[static_cast<std::size_t>(step)]));
        out += '\n';
    }
    return out;
}
