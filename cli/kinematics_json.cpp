// The summary object: keys in a fixed order, numbers in shortest round-trip form.
#include "cli/kinematics_json.h"

#include "cli/json_number.h"
#include "files/number_format.h"

namespace cli {

// Appends one object to out, leaving what is already there. Its closing brace must stay the last
// character, since appendMotionSummaryJson removes it to add more keys.
void appendKinematicsSummaryJson(std::string& out, const KinematicsSummary& summary, JsonLayout layout)
{
    const char* const colon = keyEnd(layout);
    const char* const comma = entrySeparator(layout);
    // Only the first key goes without a separator before it; colon supplies the closing quote of
    // the name.
    auto key = [&](const char* name, bool first = false) {
        if (!first)
            out += comma;
        out += '"';
        out += name;
        out += colon;
    };
    // Guards the crank's motion and range only. The values further down go through
    // appendJsonNumber unconditionally, so a null there depends on the value itself.
    const bool assembled = summary.crank != CrankMotion::NotAssembled;
    out += '{';
    key("crank", true);
    if (assembled) {
        out += '"';
        out += crankMotionName(summary.crank);
        out += '"';
    } else {
        out += "null";
    }
    key("crank_range_deg");
    if (assembled)
        appendJsonNumber(out, summary.crankRangeDeg);
    else
        out += "null";
    key("limit_rows");
    out += '[';
    // With no limit rows the loop adds nothing and the result is an empty array, [], not null.
    for (std::size_t k = 0; k < summary.limitRows.size(); ++k) {
        if (k > 0)
            out += comma;
        appendNumber(out, summary.limitRows[k]);
    }
    out += ']';
    key("mu3_min_deg");
    appendJsonNumber(out, summary.mu3Min.value);
    key("mu3_max_deg");
    appendJsonNumber(out, summary.mu3Max.value);
    key("mu6_min_deg");
    appendJsonNumber(out, summary.mu6Min.value);
    key("mu6_max_deg");
    appendJsonNumber(out, summary.mu6Max.value);
    key("coupler_speed_max");
    appendJsonNumber(out, summary.couplerSpeedMax.value);
    key("coupler_acceleration_max");
    appendJsonNumber(out, summary.couplerAccelerationMax.value);
    out += '}';
}

}  // namespace cli
