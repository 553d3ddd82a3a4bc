// Numbers in the command line's JSON: shortest round-trip form, and null where JSON has no number.
#pragma once

#include "files/number_format.h"

#include <cmath>
#include <string>

namespace cli {

// JSON has no infinity or NaN; a joint that overflowed is written as null.
inline void appendJsonNumber(std::string& out, double value)
{
    if (std::isfinite(value))
        appendNumber(out, value);
    else
        out += "null";
}

}  // namespace cli
