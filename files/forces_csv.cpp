// The forces CSV, built like the kinematics': one std::string, std::to_chars numbers.
#include "files/forces_csv.h"

#include "files/coupler_curve.h"
#include "files/kinematics_csv.h"
#include "files/number_format.h"
#include "model/motion.h"

#include <algorithm>

// Lays a row's forces out as CSV columns and writes the whole table behind the coupler curve's and
// kinematics' columns. The names and the values are filled by two separate loops in the same
// order, torque first, then x before y for each joint, so a change to one order must be made in
// the other as well. forcesCsv takes both, one for the header and one for the rows.
const std::array<std::string, ForceColumnCount>& forceColumnNames()
{
    static const std::array<std::string, ForceColumnCount> names = [] {
        std::array<std::string, ForceColumnCount> made;
        std::size_t column = 0;
        made[column++] = "torque";
        for (int joint = 1; joint <= ForceJointCount; ++joint) {
            made[column++] = "fx" + std::to_string(joint);
            made[column++] = "fy" + std::to_string(joint);
        }
        return made;
    }();
    return names;
}

std::array<double, ForceColumnCount> forceValues(const RowForces& row)
{
    std::array<double, ForceColumnCount> values;
    std::size_t column = 0;
    values[column++] = row.torque;
    // The force arrays count from 0 and the column names from 1: fx1 is row.fx[0].
    for (std::size_t k = 0; k < ForceJointCount; ++k) {
        values[column++] = row.fx[k];
        values[column++] = row.fy[k];
    }
    return values;
}

std::string forcesCsv(const LinkageModel& model, const Kinematics& kinematics, const Forces& forces)
{
    // The shortest of the three bounds the loop, so neither rows vector is read past its end.
    const int steps = std::min(
        {solvedSteps(model), static_cast<int>(kinematics.rows.size()), static_cast<int>(forces.rows.size())});
    std::string out = kinematicsCsvHeader();
    // The kinematics header ends in a newline, which comes off so that the force names continue
    // the same line.
    out.pop_back();
    for (const std::string& name : forceColumnNames()) {
        out += ',';
        out += name;
    }
    out += '\n';
    // Room for the longest rows, so that the text is never copied to a larger block while it grows.
    out.reserve(out.size()
                + static_cast<std::size_t>(steps)
                    * csvRowCapacity(CouplerCurveValueCount + KinematicsColumnCount + ForceColumnCount));
    for (int step = 0; step < steps; ++step) {
        const auto row = static_cast<std::size_t>(step);
        appendCouplerCurveFields(out, model, step);
        appendNumberFields(out, kinematicsValues(kinematics.rows[row]));
        appendNumberFields(out, forceValues(forces.rows[row]));
        out += '\n';
    }
    return out;
}
