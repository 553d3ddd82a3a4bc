// The forces' JSON: keys in a fixed order, numbers in shortest round-trip form.
#include "cli/forces_json.h"

#include "cli/json_number.h"
#include "cli/kinematics_json.h"
#include "model/crank_angle.h"
#include "model/motion.h"

#include <limits>

namespace cli {

// Lets appendKinematicsSummaryJson write a complete object, then reopens it to add the forces'
// keys at its end. Without forces that object stands as it is.
void appendMotionSummaryJson(std::string& out, const LinkageModel& model, const KinematicsSummary& kinematics,
                             const ForcesSummary* forces, JsonLayout layout)
{
    appendKinematicsSummaryJson(out, kinematics, layout);
    if (!forces)
        return;
    // Relies on the closing brace being the last character appended, with nothing after it; the
    // last line of this function puts it back.
    out.pop_back();  // the summary's closing brace: the forces' keys go inside it
    const char* const colon = keyEnd(layout);
    const char* const comma = entrySeparator(layout);
    // Every key here follows the kinematics' keys, so a separator always comes first. The colon
    // text begins with the key's closing quote, which is why none is added after the name.
    auto number = [&](const char* name, double value) {
        out += comma;
        out += '"';
        out += name;
        out += colon;
        appendJsonNumber(out, value);
    };
    // The crank angle of a row, or NaN (null) for the row -1 of no value.
    auto angleOf = [&](const RowExtreme& extreme) {
        // The row is checked against both ends before crankDegrees sees it, so an extreme without
        // a row becomes null.
        return extreme.row >= 0 && extreme.row < solvedSteps(model)
            ? crankDegrees(model, extreme.row)
            : std::numeric_limits<double>::quiet_NaN();
    };
    number("torque_peak_nm", forces->torquePeak.value);
    number("torque_peak_crank_deg", angleOf(forces->torquePeak));
    number("torque_rms_nm", forces->torqueRms);
    number("power_peak_w", forces->powerPeak.value);
    number("joint_force_peak_n", forces->jointForcePeak.value);
    out += comma;
    // Written out by hand because the joint is an integer and its "no value" is 0 or less, not
    // NaN. The key's closing quote comes from colon.
    out += "\"joint_force_peak_joint";
    out += colon;
    if (forces->jointForcePeakJoint > 0)
        appendNumber(out, forces->jointForcePeakJoint);
    else
        out += "null";
    number("joint_force_peak_crank_deg", angleOf(forces->jointForcePeak));
    out += '}';
}

// Takes no layout: the spaces are part of the literals, so the object always has the spaced form.
void appendForceInputsJson(std::string& out, const ForceInputs& inputs)
{
    out += "{\"density_kg_m\": ";
    appendJsonNumber(out, inputs.density);
    out += ", \"length_unit_m\": ";
    appendJsonNumber(out, inputs.lengthUnit);
    out += ", \"rpm\": ";
    appendJsonNumber(out, inputs.rpm);
    out += ", \"gravity_m_s2\": ";
    appendJsonNumber(out, inputs.gravity);
    out += ", \"load_n\": [";
    appendJsonNumber(out, inputs.loadX);
    out += ", ";
    appendJsonNumber(out, inputs.loadY);
    out += "]}";
}

}  // namespace cli
