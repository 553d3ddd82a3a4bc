// Numbers in the command line's JSON: shortest round-trip form, and null where JSON has no number.
// The rule is the files' own, so that every JSON the program writes holds its numbers alike.
#pragma once

#include "files/number_format.h"

namespace cli {

// How a JSON object is laid out: Spaced, a space after each colon and comma, as the curve
// document is; Compact, none, as the batch's lines are.
enum class JsonLayout { Spaced, Compact };
// What closes a key and what goes between two entries, in a layout.
inline const char* keyEnd(JsonLayout layout) { return layout == JsonLayout::Compact ? "\":" : "\": "; }
inline const char* entrySeparator(JsonLayout layout) { return layout == JsonLayout::Compact ? "," : ", "; }

using ::appendJsonNumber;
using ::writeJsonNumber;

}  // namespace cli
