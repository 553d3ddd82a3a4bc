// Numbers in the command line's JSON: shortest round-trip form, and null where JSON has no number.
#pragma once

#include "files/number_format.h"

#include <cmath>
#include <string>

namespace cli {

// Writes value at first, which has room for MaxNumberChars, and returns its end. JSON has no
// infinity or NaN; a joint that overflowed is written as null.
inline char* writeJsonNumber(char* first, double value)
{
    if (std::isfinite(value))
        return writeNumber(first, value);
    for (const char c : {'n', 'u', 'l', 'l'})
        *first++ = c;
    return first;
}

inline void appendJsonNumber(std::string& out, double value)
{
    char text[MaxNumberChars];
    out.append(text, static_cast<std::size_t>(writeJsonNumber(text, value) - text));
}

}  // namespace cli
